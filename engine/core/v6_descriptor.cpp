// V6 descriptors. Every block and record comes from the open table's pool.
// The connection values of a descriptor are transcoded from the host's
// stored-descriptor encoding; the password is stored in the host's own form
// and turned into plain text by the host's password service, in place.
#include "engine/core/v6_descriptor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_lock.h"
#include "engine/core/dataset_options.h"
#include "engine/core/default_formats.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/sql_text_common.h"

namespace {

constexpr uint32_t kBlockAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;
constexpr int32_t kV6LibnameEntries = 30;
constexpr int32_t kColumnRecordBytes = static_cast<int32_t>(sizeof(ACDATA));
constexpr char kPadBlank = ' ';
// A DATE column's client size.
constexpr uint16_t kDateClientSize = 7;
// A number or a date is an 8-byte double in the suite's row.
constexpr int32_t kNumberValueBytes = 8;
// LONG and LONG RAW values carry a 4-byte length before the text.
constexpr uint32_t kLongPrefixBytes = 4;
constexpr int32_t kShortNameChars = 8;
constexpr int32_t kFormatCellBytes = 16;
constexpr int32_t kRowAlign = 8;
constexpr int32_t kLargestHostLength = 32767;
constexpr char kRowidFormat[] = "$";
constexpr uint32_t kOracleTypeBinaryFloat = 100;
constexpr uint32_t kOracleTypeBinaryDouble = 101;

char pad_character(EngineHandle engine) {
    const KeywordRecord blank = gate_keyword(engine, kKwBlank);
    return blank.text != nullptr && blank.length > 0 ? blank.text[0] : kPadBlank;
}

template <typename T>
T* alloc_zeroed(HostPool* pool, size_t bytes) {
    void* block = pool_alloc(pool, bytes, kBlockAllocFlags);
    if (block != nullptr) std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}

// A block of count records of size bytes, read from the stream. A count
// that no allocation can hold is refused like a failed allocation.
template <typename T>
Status read_records(void* stream, HostPool* pool, int32_t count, int32_t size, T** out) {
    *out = nullptr;
    if (count < 0 || count > std::numeric_limits<int32_t>::max() / size) return kStatusOutOfMemory;
    const int32_t bytes = count * size;
    T* block = alloc_zeroed<T>(pool, static_cast<size_t>(bytes) + 1);
    if (block == nullptr) return kStatusOutOfMemory;
    Status s = host_stream_read(stream, block, bytes);
    if (s != 0) return s;
    *out = block;
    return 0;
}

// Up to the first NUL, at most max bytes.
int32_t bounded_length(const char* text, int32_t max) {
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(max));
    return nul != nullptr ? static_cast<int32_t>(static_cast<const char*>(nul) - text) : max;
}

bool all_blanks(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (text[i] != ' ') return false;
    return true;
}

// ---------------------------------------------------------------------------
// orv6vw
// ---------------------------------------------------------------------------

// One transcoding into an OptionText of room length bytes; a failure keeps
// the source bytes. Returns the transcoding's status.
Status transcode_into(const char* text, int32_t length, int32_t from, OptionText* out, int32_t to) {
    int32_t room = out->size - 1;
    Status s = host_transcode(text, length, from, out->text, &room, to, nullptr);
    if (s == 0 && room >= 0 && room <= out->size - 1) {
        out->length = room;
    } else {
        if (s == 0) s = kStatusTranscodeNoRoom;
        out->length = std::min(length, out->size - 1);
        std::memcpy(out->text, text, static_cast<size_t>(out->length));
    }
    out->text[out->length] = '\0';
    return s;
}

// A connection value of the descriptor into Libname entry: its DBMS form
// from the stored-descriptor encoding, then its form as given from the DBMS
// form. *second_failed tells that the second transcoding failed in a
// single-byte host encoding, or for want of memory.
Status put_connection_value(TableHandle* table, OptionEntry* entry, const char* field, int32_t width,
                            bool* second_failed) {
    EngineHandle engine = table_engine(table);
    const HostKernel* kernel = module_host_kernel();
    const int32_t length = length_without_trailing(field, width, pad_character(engine));
    OptionValue* value = entry->value;
    for (OptionText* text : {&value->dbms, &value->given}) {
        char* buffer = alloc_zeroed<char>(table->pool, static_cast<size_t>(length) + 1);
        if (buffer == nullptr) return kStatusOutOfMemory;
        *text = OptionText{length, length + 1, buffer, table->pool};
    }
    const int32_t dbms_encoding = static_cast<int32_t>(engine_word32(engine, kPropertyDbmsEncoding));
    transcode_into(field, length, kernel->encoding.stored_descriptor_encoding, &value->dbms, dbms_encoding);
    const Status s = transcode_into(value->dbms.text, value->dbms.length, dbms_encoding, &value->given,
                                    kernel->encoding.host_encoding);
    *second_failed = s != 0 && (kernel->multi_byte == 0 || status_same(s, static_cast<uint32_t>(kStatusOutOfMemory)));
    entry->has_value = 1;
    return 0;
}

// A table-name text of the TableHandle holding the name as it is.
Status put_table_name(TableHandle* table, OptionText* text, const char* name, int32_t length) {
    if (text->text == nullptr || text->size < length + 1) {
        char* buffer = alloc_zeroed<char>(table->pool, static_cast<size_t>(length) + 1);
        if (buffer == nullptr) return kStatusOutOfMemory;
        *text = OptionText{0, length + 1, buffer, table->pool};
    }
    std::memcpy(text->text, name, static_cast<size_t>(length));
    text->text[length] = '\0';
    text->length = length;
    return 0;
}

Status set_buffer_defaults(OptionSet* set) {
    if (set->engine_table == nullptr) {
        Status s = build_dataset_option_table(set);
        if (s != 0) return s;
    }
    for (int index : {kDsInsertbuff, kDsUpdatebuff}) {
        OptionEntry& entry = set->engine_table[index];
        if (entry.value == nullptr) {
            entry.value = option_value_alloc(set);
            if (entry.value == nullptr) return kStatusOutOfMemory;
        }
        option_value_set_number(entry.value, 1);
        entry.has_value = 1;
        entry.defaulted = 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// or6ivar
// ---------------------------------------------------------------------------

bool unsupported_in_v6(uint32_t type) {
    switch (type) {
        case kOracleTypeRowid:
        case kOracleTypeBinaryFloat:
        case kOracleTypeBinaryDouble:
        case kOracleTypeUrowid:
        case kOracleTypeMlslabel:
        case kOracleTypeClob:
        case kOracleTypeBlob:
        case kOracleTypeTimestamp:
        case kOracleTypeTimestampTz:
        case kOracleTypeIntervalYm:
        case kOracleTypeIntervalDs:
        case kOracleTypeTimestampLtz: return true;
        default: return false;
    }
}

uint16_t clamp16(int64_t n) { return static_cast<uint16_t>(std::clamp<int64_t>(n, 0, UINT16_MAX)); }
int16_t clamp_s16(int64_t n) { return static_cast<int16_t>(std::clamp<int64_t>(n, INT16_MIN, INT16_MAX)); }

void set_value_lengths(BindItem* item, int32_t length) {
    item->value_length = length;
    item->declared_length = length;
    item->transfer_length = clamp16(length);
}

void set_host_length(BindItem* item, int32_t length) {
    item->format_width = clamp16(length);
    item->informat_width = clamp_s16(length);
}

void describe_column(TableHandle* table, ACDATA& r, BindItem* b, CliColumn* k, char* formats) {
    EngineHandle engine = table_engine(table);
    const char pad = pad_character(engine);

    std::memcpy(formats, r.format, kAcdataFormatBytes);
    std::memcpy(formats + kAcdataFormatBytes, r.format, kAcdataFormatBytes);
    const auto format_length = static_cast<uint16_t>(trim_trailing_blanks(r.format, kAcdataFormatBytes));
    b->format_name = formats;
    b->informat_name = formats + kAcdataFormatBytes;
    b->format_name_length = format_length;
    b->informat_name_length = format_length;
    b->kind = r.type_letter == kAcdataNumeric ? kBindKindNumeric : kBindKindCharacter;

    const int32_t name_length = length_without_trailing(r.name, bounded_length(r.name, kAcdataNameBytes), pad);
    const int32_t short_chars = bounded_length(r.format2, kAcdataFormatBytes) < kAcdataFormatBytes
                                    ? bounded_length(r.format2, kAcdataFormatBytes)
                                    : kShortNameChars;
    b->name_length = static_cast<int16_t>(length_without_trailing(r.name, std::min(short_chars, name_length), pad));
    b->label_length = static_cast<int16_t>(name_length);

    if (r.oracle_type == kOracleTypeNumber || r.oracle_type == kOracleTypeDate) {
        set_value_lengths(b, kNumberValueBytes);
    } else {
        set_value_lengths(b, r.host_length);
        if (r.length == 0) r.length = static_cast<uint32_t>(std::max(r.host_length, 0));
    }
    set_host_length(b, r.host_length);
    b->format_decimals = clamp_s16(r.host_decimals);
    b->informat_decimals = clamp_s16(r.host_decimals);
    if (r.nullable == 0) b->flags |= kBindNotNull;

    std::memcpy(k->name, r.name, static_cast<size_t>(name_length));
    k->name_length = static_cast<uint32_t>(name_length);
    k->oracle_type = clamp16(r.oracle_type);
    k->data_size = clamp16(r.length);
    k->precision = clamp_s16(r.length);
    k->scale = static_cast<int8_t>(std::clamp(r.scale, -128, 127));
    k->nullable = r.nullable != 0 ? 1 : 0;
    if (r.oracle_type == kOracleTypeDate) {
        // The hook marks a date format of the host with the item's date
        // class; its answer is not a failure.
        engine_slot_fn<GateColumnFormatHookFn>(engine, kSlotGateColumnFormatHook)(b, 0);
        k->data_size = kDateClientSize;
    }
    if (unsupported_in_v6(r.oracle_type)) b->second_flags |= kBindSecondUnsupported;
    choose_define_type(k);

    if (r.oracle_type == kOracleTypeLong || r.oracle_type == kOracleTypeLongRaw) {
        const OptionEntry* long_length = common_option(table->dataset_options, kComDsLongCharLength);
        if (option_given(long_length) && long_length->user_given != 0 && long_length->value != nullptr) {
            const int32_t n = std::max(option_value_number(long_length->value), 0);
            k->data_size = clamp16(n);
            set_host_length(b, n);
            b->value_length = n;
            b->declared_length = n;
            k->buffer_length = static_cast<uint32_t>(n) + kLongPrefixBytes;
        } else {
            k->data_size = clamp16(b->value_length);
            k->buffer_length = static_cast<uint32_t>(std::max(b->value_length, 0)) + kLongPrefixBytes;
        }
    }
    b->column = k;
}

// ---------------------------------------------------------------------------
// orv6fmt
// ---------------------------------------------------------------------------

// The read column takes the description, named by its own name.
void take_column(const CliColumn& from, CliColumn* to) {
    copy_column_description(from, to);
    std::memcpy(to->placeholder, to->name, to->name_length);
    to->placeholder[to->name_length] = '\0';
    to->placeholder_length = to->name_length;
}

int32_t aligned(int32_t bytes) { return (std::max(bytes, 0) + kRowAlign - 1) / kRowAlign * kRowAlign; }

// The hidden ROWID: described through the client layer, then given the
// BindItem after the copied ones, at the end of the suite's row.
Status add_rowid_item(TableHandle* table, EngineStatement* read, BindItem* item, int32_t row_width) {
    EngineHandle engine = table_engine(table);
    ConnectionRecord* connection = table->request->connection;
    CliColumnSet& set = read->select_list;
    CliColumn& rowid = set.columns[set.count - 1];
    rowid.flags |= kCliColForUpdate;
    Status s = connection_lock_enter(engine, connection);
    if (s != 0) return s;
    const int32_t r = host_cli<CliDescribeColumnFn>(kCliSlotDescribeColumn)(&connection->client, &read->client,
                                                                            set.count, &rowid);
    connection_lock_leave(engine, connection);
    if (r != 0) {
        s = table_format_dbms_error(table, r);
        if (s != 0) return s;
        host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
        return kStatusDescribeFailed;
    }

    if (item->format_name == nullptr) {
        char* cell = alloc_zeroed<char>(table->pool, kFormatCellBytes);
        if (cell == nullptr) return kStatusOutOfMemory;
        item->format_name = cell;
    }
    char* format = const_cast<char*>(item->format_name);
    std::memset(format, ' ', kAcdataFormatBytes);
    std::memcpy(format, kRowidFormat, sizeof kRowidFormat - 1);
    item->format_name_length = static_cast<uint16_t>(sizeof kRowidFormat - 1);
    const int32_t host_length = std::min<int32_t>(static_cast<int32_t>(rowid.buffer_length) - 1, kLargestHostLength);
    item->kind = kBindKindCharacter;
    item->format_width = clamp16(host_length);
    item->format_decimals = 0;
    item->name_length = static_cast<int16_t>(rowid.name_length);
    item->label_length = static_cast<int16_t>(rowid.name_length);
    item->value_length = host_length;
    item->row_offset = row_width;
    item->column = &rowid;
    return 0;
}

void name_out(const char* text, int32_t length, ColumnNameOut* out) {
    out->length = trim_trailing_blanks(text, length);
    out->zero = 0;
    out->name = text;
}

}  // namespace

Status stream_read_block(void* stream, TableHandle* table, char** clause_text, int32_t* clause_length,
                         V6Block** block) {
    *clause_text = nullptr;
    *clause_length = 0;
    auto* b = alloc_zeroed<V6Block>(table->pool, sizeof(V6Block));
    *block = b;
    if (b == nullptr) return kStatusOutOfMemory;
    Status s = read_records(stream, table->pool, 1, kV6HeaderBytes, &b->header);
    if (s == 0) s = read_records(stream, table->pool, 1, static_cast<int32_t>(sizeof(V6DescriptorRecord)), &b->record);
    if (s == 0) s = read_records(stream, table->pool, b->record->column_count, kColumnRecordBytes, &b->columns);
    if (s != 0) return s;

    const int32_t lines = b->header->clause_lines;
    if (lines <= 0) return 0;
    char* text = nullptr;
    s = read_records(stream, table->pool, lines, kV6ClauseLineBytes, &text);
    if (s != 0) return s;
    *clause_text = text;
    *clause_length = lines * kV6ClauseLineBytes;
    SqlTextSummary summary{};
    return engine_slot_fn<GateAnalyseSqlTextFn>(table_engine(table), kSlotGateAnalyseSqlText)(text, *clause_length,
                                                                                              &summary);
}

Status orv6vw(TableHandle* table, V6Block* block) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orv6vw()");
    OptionSet* library = table->request != nullptr ? table->request->options : nullptr;
    if (library == nullptr || block == nullptr || block->record == nullptr) return kStatusUnknownRequest;
    V6DescriptorRecord& record = *block->record;

    auto* entries = alloc_zeroed<OptionEntry>(table->pool, sizeof(OptionEntry) * kV6LibnameEntries);
    if (entries == nullptr) return kStatusOutOfMemory;
    library->engine_table = entries;
    library->engine_count = kV6LibnameEntries;
    auto* values = alloc_zeroed<OptionValue>(table->pool, sizeof(OptionValue) * kV6LibnameEntries);
    if (values == nullptr) return kStatusOutOfMemory;
    for (int32_t i = 0; i < kV6LibnameEntries; ++i) entries[i].value = &values[i];

    // Only the PATH's transcoding failure is reported.
    bool failed = false;
    Status s = put_connection_value(table, &entries[kLibUser], record.user, kV6UserBytes, &failed);
    if (s != 0) return s;
    if (!all_blanks(record.password, kV6PasswordPlainBytes)) {
        s = host_password_decode(record.password, kV6PasswordBytes, kV6PasswordPlainBytes);
        if (s != 0) return s;
    }
    s = put_connection_value(table, &entries[kLibPassword], record.password, kV6PasswordPlainBytes, &failed);
    if (s != 0) return s;
    bool path_failed = false;
    s = put_connection_value(table, &entries[kLibPath], record.path, kV6PathBytes, &path_failed);
    if (s != 0) return s;

    const int32_t name_length =
        length_without_trailing(record.table_name, kV6TableNameBytes, pad_character(table_engine(table)));
    s = put_table_name(table, &table->name_given, record.table_name, name_length);
    if (s == 0) s = put_table_name(table, &table->name_dbms, record.table_name, name_length);
    if (s != 0) return s;

    if (table->columns != nullptr) {
        table->columns->visible_count = record.column_count;
        table->columns->total_count = record.column_count;
    }
    if (table->dataset_options != nullptr) {
        s = set_buffer_defaults(table->dataset_options);
        if (s != 0) return s;
    }
    return path_failed ? kStatusKeywordTranscode : 0;
}

Status or6ivar(TableHandle* table, V6Block* block, ACDATA** column_records) {
    if (trace_entry_on()) host_trace_printf("ORACLE: or6ivar()");
    if (block == nullptr || block->record == nullptr) return kStatusUnknownRequest;
    const int32_t n = block->record->column_count;
    ColumnList* list = table->columns;
    if (n < 0 || (n > 0 && (block->columns == nullptr || list == nullptr || list->items == nullptr ||
                            list->total_count < n)))
        return kStatusUnknownRequest;
    auto* columns = alloc_zeroed<CliColumn>(table->pool, sizeof(CliColumn) * static_cast<size_t>(n) + 1);
    auto* formats = alloc_zeroed<char>(table->pool, static_cast<size_t>(n) * kFormatCellBytes + 1);
    if (columns == nullptr || formats == nullptr) return kStatusOutOfMemory;
    for (int32_t i = 0; i < n; ++i)
        describe_column(table, block->columns[i], &list->items[i], &columns[i], formats + i * kFormatCellBytes);

    Status s = 0;
    if ((table->request_flags & kRequestNoTypesNoFormats) == 0 &&
        option_given(common_option(table->dataset_options, kComDsColumnFormats)))
        s = apply_column_formats(table);
    *column_records = block->columns;
    return s;
}

Status orv6fmt(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orv6fmt()");
    ColumnList* list = table->columns;
    const ColumnList* source = table->alternate_columns;
    EngineStatement* read = read_statement(table);
    if (list == nullptr || list->items == nullptr || source == nullptr || source->items == nullptr ||
        source->index_map == nullptr || read == nullptr || table->request == nullptr ||
        table->request->connection == nullptr)
        return kStatusUnknownRequest;
    const bool writes = is_update_open(table);
    const int32_t c = std::max(list->visible_count, 0);
    const uint32_t needed = static_cast<uint32_t>(c) + (writes ? 1 : 0);
    CliColumnSet& set = read->select_list;
    if (set.columns == nullptr) {
        set.columns = alloc_zeroed<CliColumn>(table->pool, sizeof(CliColumn) * needed + 1);
        if (set.columns == nullptr) return kStatusOutOfMemory;
        set.count = needed;
    }
    if (set.count != needed || list->total_count < static_cast<int32_t>(needed)) return kStatusUnknownRequest;

    int32_t row_width = 0;
    for (int32_t i = 0; i < c; ++i) {
        const int32_t at = source->index_map[i];
        if (at < 0 || at >= source->total_count || source->items[at].column == nullptr) return kStatusUnknownRequest;
        const BindItem& s = source->items[at];
        BindItem& b = list->items[i];
        b = s;
        take_column(*s.column, &set.columns[i]);
        b.column = &set.columns[i];
        row_width += aligned(b.value_length);
    }
    if (!writes) return 0;
    return add_rowid_item(table, read, &list->items[c], row_width);
}

Status acdata_format_name(const ACDATA* records, int32_t n, ColumnNameOut* text) {
    const char* name = records[n].format2;
    name_out(name, bounded_length(name, kAcdataFormatBytes), text);
    return 0;
}

Status acdata_column_name(const ACDATA* records, int32_t n, ColumnNameOut* text) {
    const char* name = records[n].name;
    name_out(name, bounded_length(name, kAcdataNameBytes), text);
    return 0;
}
