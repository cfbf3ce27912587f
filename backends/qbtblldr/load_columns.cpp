// dbl_setup_columns: the loaded ACDATA records become the main handle's
// ColumnList, BindItems and CliColumns, described to the engine as a
// describe would have left them, with the TABLESPACE statement option.
#include <cstdint>
#include <cstring>

#include "backends/qbtblldr/load_internal.h"
#include "backends/shared/backend_records.h"
#include "common/host_calls.h"
#include "common/runtime.h"
#include "engine/core/describe.h"
#include "engine/core/option_indexes.h"
#include "engine/core/table_state.h"

namespace {

constexpr char kTablespaceWord[] = "TABLESPACE ";
constexpr int32_t kTablespaceWordLength = sizeof kTablespaceWord - 1;
constexpr char kDateWord[] = "DATE";
constexpr int32_t kFormatCellBytes = 16;
constexpr int32_t kColumnNameMax = 30;
constexpr int32_t kNumericValueBytes = 8;
constexpr char kPeriod = '.';

// The widest value an ACDATA record may describe: widths and data sizes
// are 16-bit in the column records.
constexpr int64_t kWidestColumn = UINT16_MAX;

using FormatHookFn = int32_t (*)(BindItem* item, int32_t mode);
constexpr int32_t kHookNumericToo = 8;

// "TABLESPACE " and the name in both texts of the statement-options entry.
// The name is one identifier; anything else is quoted whole.
Status tablespace_option(LoadContext* context, TableHandle* handle) {
    const char* field = context->options->tablespace;
    int32_t length = static_cast<int32_t>(strnlen(field, kLoadTablespaceBytes));
    length = trim_trailing_blanks(field, length);
    if (length <= 0) return 0;
    char text[kTablespaceWordLength + 2 * kLoadTablespaceBytes + 3];
    std::memcpy(text, kTablespaceWord, kTablespaceWordLength);
    int32_t used = kTablespaceWordLength;
    if (backend_name_well_formed(field, length) && find_byte(field, length, kPeriod) < 0) {
        std::memcpy(text + used, field, static_cast<size_t>(length));
        used += length;
    } else {
        used += backend_quote_whole_name(field, length, text + used, static_cast<int32_t>(sizeof text) - used);
    }
    OptionSet* set = handle->dataset_options;
    return backend_option_value(set, &set->common_table[kComDsStatementOptions], text, used, true);
}

// The sizes of the first count loaded records fit the column records, and
// the row they make fits a row offset; otherwise the records are refused
// before anything is sized from them. The back end has no code of its own
// for a bad record, so the refusal is that of a size it cannot allocate.
Status check_sizes(const LoadContext* context, int32_t count) {
    int64_t row = 0;
    int32_t seen = 0;
    for (int32_t i = 0; i < context->acdata_count && seen < count; ++i) {
        const ACDATA& a = context->columns[i];
        if (a.load != kAcdataLoad) continue;
        ++seen;
        if (a.host_length < 0 || a.host_length > kWidestColumn || a.length > kWidestColumn) return kStatusOutOfMemory;
        row += round_up8(a.type_letter == kAcdataNumeric ? kNumericValueBytes : a.host_length);
        if (row > INT32_MAX) return kStatusOutOfMemory;
    }
    return 0;
}

// The ACDATA's column name: at most 30 bytes up to a NUL, without trailing
// pad characters.
int32_t column_name_length(const ACDATA& a, char pad) {
    const int32_t length = static_cast<int32_t>(strnlen(a.name, kColumnNameMax));
    return length_without_trailing(a.name, length, pad);
}

Status fill_column(LoadContext* context, ACDATA& a, BindItem& item, CliColumn& column, char* format_cell,
                   int32_t row_offset, char pad) {
    const EngineHandle engine = load_engine(context);
    const bool numeric = a.type_letter == kAcdataNumeric;
    item.kind = numeric ? kBindKindNumeric : kBindKindCharacter;
    item.value_length = numeric ? kNumericValueBytes : a.host_length;
    item.format_width = static_cast<uint16_t>(a.host_length);
    item.format_decimals = static_cast<int16_t>(a.host_decimals);
    std::memcpy(format_cell, a.format, kAcdataFormatBytes);
    item.format_name = format_cell;
    item.format_name_length = static_cast<uint16_t>(trim_trailing_blanks(a.format, kAcdataFormatBytes));
    item.row_offset = row_offset;
    item.column = &column;
    if (numeric && engine_slot_fn<FormatHookFn>(engine, kSlotGateColumnFormatHook)(&item, kHookNumericToo) != 0)
        engine_slot_fn<GateMarkBindItemFn>(engine, kSlotGateMarkBindItem)(&item);

    const int32_t type_length = static_cast<int32_t>(strnlen(a.type_text, kAcdataTypeTextBytes));
    if (find_substring(a.type_text, type_length, kDateWord, sizeof kDateWord - 1) >= 0) {
        a.oracle_type = kOracleTypeDate;
        if (item.date_class == kDateClassNone) {
            item.date_class = kDateClassDate;
            item.format_kind = 0;
        }
    }
    const int32_t text_length = trim_trailing_blanks(a.type_text, type_length);
    if (text_length > 0) {
        auto* text = static_cast<char*>(load_alloc(context, static_cast<size_t>(text_length) + 1));
        if (text == nullptr) return kStatusOutOfMemory;
        std::memcpy(text, a.type_text, static_cast<size_t>(text_length));
        column.type_text = text;
        column.type_text_length = text_length;
    }

    column.oracle_type = static_cast<uint16_t>(a.oracle_type);
    column.precision = 0;
    column.scale = 0;
    if (item.format_kind == kFormatKindNumericWidthDecimals) {
        column.precision = static_cast<int16_t>(a.length - 1);
        column.scale = static_cast<int8_t>(a.scale);
    }
    column.data_size = static_cast<uint16_t>(a.length);
    column.nullable = static_cast<uint8_t>(a.nullable);
    const int32_t name_length = column_name_length(a, pad);
    std::memcpy(column.name, a.name, static_cast<size_t>(name_length));
    column.name_length = static_cast<uint32_t>(name_length);
    item.name = column.name;
    item.name_length = static_cast<int16_t>(name_length);
    choose_define_type(&column);
    return 0;
}

}  // namespace

Status dbl_setup_columns(LoadContext* context, TableHandle* handle) {
    // Columns that fail to set up leave the run without columns.
    context->state->prepared = 0;
    // The columns go into the read statement, which the connection opened.
    const TableState* state = table_state(handle);
    if (state == nullptr || state->statements[kStatementRead] == nullptr) return kLoadNotSetUp;
    const int32_t count = context->loaded_count > 0 ? context->loaded_count : 0;
    Status s = check_sizes(context, count);
    if (s == 0) s = dbl_set_table_name(context, handle);
    if (s == 0) s = tablespace_option(context, handle);
    if (s != 0) return s;

    auto* list = static_cast<ColumnList*>(load_alloc(context, sizeof(ColumnList)));
    if (list == nullptr) return kStatusOutOfMemory;
    list->visible_count = count;
    list->total_count = count;
    const size_t n = static_cast<size_t>(count > 0 ? count : 1);
    list->items = static_cast<BindItem*>(load_alloc(context, sizeof(BindItem) * n));
    auto* cells = static_cast<char*>(load_alloc(context, kFormatCellBytes * n));
    auto* columns = static_cast<CliColumn*>(load_alloc(context, sizeof(CliColumn) * n));
    if (list->items == nullptr || cells == nullptr || columns == nullptr) return kStatusOutOfMemory;
    handle->columns = list;
    EngineStatement* read = table_state(handle)->statements[kStatementRead];
    read->select_list.columns = columns;
    read->select_list.count = static_cast<uint32_t>(count);

    const KeywordRecord blank = gate_keyword(load_engine(context), kKwBlank);
    const char pad = blank.length > 0 ? blank.text[0] : ' ';
    int32_t next = 0;
    int32_t row_offset = 0;
    for (int32_t i = 0; i < context->acdata_count && next < count; ++i) {
        ACDATA& a = context->columns[i];
        if (a.load != kAcdataLoad) continue;
        s = fill_column(context, a, list->items[next], columns[next], cells + kFormatCellBytes * next, row_offset, pad);
        if (s != 0) return s;
        row_offset += round_up8(list->items[next].value_length);
        ++next;
    }
    // A loaded count above the records flagged for loading would leave
    // columns without a description and rows read past the values given.
    if (next != count) return kLoadNotSetUp;
    context->state->prepared = 1;
    return 0;
}
