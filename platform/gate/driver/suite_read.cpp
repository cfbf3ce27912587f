// The read road as ZELGATE drives it, through the engine's call-back slots
// and ZELGATE's describe services.
#include "platform/gate/driver/suite_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"

namespace {

using TableFn = Status (*)(TableHandle* table);
using DescribeFn = Status (*)(TableHandle* table, int32_t mode);
using ExecuteFn = Status (*)(TableHandle* table, GateKeyRequest* keys, void* argument3, void* argument4);
using EndReadFn = Status (*)(TableHandle* table, void* argument2, void* argument3);

// A by-reference value: an 8-byte address, then a 32-bit length (-1: NULL)
// in the length slot after it.
constexpr size_t kReferenceLengthOffset = 8;
constexpr int32_t kReferenceNull = -1;

template <typename Fn>
Fn slot_fn(const SuiteTableOptions* table, int slot) {
    return engine_slot_fn<Fn>(table->engine->engine, slot);
}

// Trailing blanks are dropped, so ID followed by three blanks gives ID. A null text or a length
// below 1 gives an empty string.
std::string counted(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) return std::string();
    std::string s(text, static_cast<size_t>(length));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

SuiteValue value_of(BindItem* item) {
    SuiteValue v = suite_value_at(*item, static_cast<const uint8_t*>(item->value));
    v.cut = item->conversion_flag != 0;
    return v;
}

// Opens the table and writes its SELECT of all columns.
Status open_and_query(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                      const std::string& dataset_options, SuiteTableOptions* table) {
    // Whatever this returns, the table goes to close_table, which copes with a chain that stopped
    // at any step.
    Status s = suite_table_options(engine, library, dataset_options, table);
    if (s == 0) s = suite_table_open(table, name);
    if (s == 0) s = suite_table_query_all(table);
    return s;
}

}  // namespace

SuiteValue suite_value_at(const BindItem& item, const uint8_t* area) {
    SuiteValue v;
    if (area == nullptr) return v;
    switch (item.kind) {
    case kBindKindNumeric:
        std::memcpy(&v.number, area, sizeof v.number);
        v.missing = std::isnan(v.number);
        break;
    case kBindKindCharacter:
        v.text.assign(reinterpret_cast<const char*>(area), static_cast<size_t>(std::max(item.value_length, 0)));
        break;
    case kBindKindByReference: {
        const char* text = nullptr;
        int32_t length = 0;
        std::memcpy(&text, area, sizeof text);
        std::memcpy(&length, area + kReferenceLengthOffset, sizeof length);
        if (length == kReferenceNull) {
            v.null_reference = true;
        } else if (text != nullptr && length > 0) {
            v.text.assign(text, static_cast<size_t>(length));
        }
        break;
    }
    default:
        break;
    }
    return v;
}

Status suite_read_close_table(SuiteTableOptions* table, bool described, Status s) {
    if (described) {
        Status r = suite_read_release_columns(table);
        if (s == 0) s = r;
    }
    if (table->table != nullptr && table->table->state != nullptr) {
        Status r = suite_table_close(table);
        if (s == 0) s = r;
    }
    suite_table_free(table);
    return s;
}

Status suite_read_describe(SuiteTableOptions* table) {
    return slot_fn<DescribeFn>(table, kSlotGateDescribe)(table->table, 0);
}

std::vector<SuiteColumn> suite_read_columns(const SuiteTableOptions* table) {
    std::vector<SuiteColumn> columns;
    const ColumnList* list = table->table != nullptr ? table->table->columns : nullptr;
    if (list == nullptr || list->items == nullptr) return columns;
    // Visible items are taken from the front without gaps, so a column's index in the vector is
    // also its index in the list.
    for (int32_t i = 0; i < list->visible_count && i < list->total_count; ++i) {
        const BindItem& item = list->items[i];
        SuiteColumn c;
        if (item.column != nullptr) c.name = counted(item.column->name, static_cast<int32_t>(item.column->name_length));
        c.kind = item.kind;
        c.length = item.value_length;
        c.format = counted(item.format_name, item.format_name_length);
        c.format_width = item.format_width;
        c.format_decimals = item.format_decimals;
        c.informat = counted(item.informat_name, item.informat_name_length);
        c.informat_width = item.informat_width;
        c.informat_decimals = item.informat_decimals;
        c.dbms_type = item.dbms_type;
        c.date_class = item.date_class;
        columns.push_back(c);
    }
    return columns;
}

Status suite_read_release_columns(SuiteTableOptions* table) {
    return slot_fn<TableFn>(table, kSlotGateCloseStatement)(table->table);
}

Status suite_read_start(SuiteTableOptions* table, SuiteRead* read) {
    *read = SuiteRead{};
    read->table = table;
    const ColumnList* list = table->table->columns;
    if (list == nullptr || list->items == nullptr) return kStatusUnknownRequest;
    read->row.assign(suite_row_bytes(list) / sizeof(uint64_t) + 1, 0);
    Status s = suite_table_buffers(table, read->row.data());
    if (s != 0) return s;
    read->buffers = true;
    s = slot_fn<ExecuteFn>(table, kSlotSelectExecute)(table->table, nullptr, nullptr, nullptr);
    // A failing execute may have run the query all the same; end_read
    // resets it either way.
    read->executed = true;
    return s;
}

Status suite_read_next(SuiteRead* read, SuiteRow* row) {
    ColumnList* list = read->table->table->columns;
    // A flag left from the previous row would otherwise mark this row's value as cut.
    for (int32_t i = 0; i < list->total_count; ++i) list->items[i].conversion_flag = 0;
    Status s = slot_fn<TableFn>(read->table, kSlotFetchNextRow)(read->table->table);
    // End of data also arrives here as a nonzero status, and row then keeps its former content.
    if (s != 0) return s;
    row->clear();
    for (int32_t i = 0; i < list->visible_count && i < list->total_count; ++i) row->push_back(value_of(&list->items[i]));
    return 0;
}

// end_read comes before the release of the buffers, so the statement is done with them. Clearing
// the flags makes a repeated call do nothing.
Status suite_read_end(SuiteRead* read) {
    Status s = 0;
    if (read->executed) {
        s = slot_fn<EndReadFn>(read->table, kSlotEndRead)(read->table->table, nullptr, nullptr);
        read->executed = false;
    }
    if (read->buffers) {
        Status r = suite_table_release_buffers(read->table);
        if (s == 0) s = r;
        read->buffers = false;
    }
    return s;
}

Status suite_read_all(SuiteTableOptions* table, SuiteReadResult* result) {
    result->columns = suite_read_columns(table);
    SuiteRead read;
    Status s = suite_read_start(table, &read);
    SuiteRow row;
    while (s == 0 && (s = suite_read_next(&read, &row)) == 0) result->rows.push_back(row);
    if (s == kResultEndOfData) s = 0;
    Status r = suite_read_end(&read);
    return s != 0 ? s : r;
}

Status suite_read_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                        const std::string& dataset_options, SuiteReadResult* result) {
    *result = SuiteReadResult{};
    SuiteTableOptions table;
    Status s = open_and_query(engine, library, name, dataset_options, &table);
    bool described = false;
    if (s == 0) {
        s = suite_read_describe(&table);
        described = true;
    }
    if (s == 0) s = suite_read_all(&table, result);
    return suite_read_close_table(&table, described, s);
}

Status suite_describe_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                            const std::string& dataset_options, std::vector<SuiteColumn>* columns) {
    columns->clear();
    SuiteTableOptions table;
    Status s = open_and_query(engine, library, name, dataset_options, &table);
    bool described = false;
    if (s == 0) {
        s = suite_read_describe(&table);
        described = true;
    }
    if (s == 0) *columns = suite_read_columns(&table);
    return suite_read_close_table(&table, described, s);
}
