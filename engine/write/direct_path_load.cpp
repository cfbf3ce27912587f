// The direct-path bulk load (BL_BULKLOAD_API=YES): the set-up that fills the
// ApiLoadRecord from the options and prepares the client layer's context,
// the packing of each suite row into the insert statement's bind arrays,
// the array loads, and the end of the load with its report. The direct-path
// calls are long client calls and run without the connection lock.
#include "engine/write/direct_path_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/api_load_record.h"
#include "engine/core/date_values.h"
#include "engine/core/describe.h"
#include "engine/core/engine_globals.h"
#include "engine/core/option_values.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/sql_text_common.h"
#include "engine/write/array_execute.h"
#include "engine/write/bulk_load.h"
#include "engine/write/insert_row.h"
#include "engine/write/row_values.h"

namespace {

constexpr uint32_t kDefaultDateCache = 1000;
constexpr uint32_t kDefaultStreamBytes = 256000;
constexpr uint8_t kNotGiven = kCliDirPathNotGiven;
constexpr int32_t kDateWidth = 10;
constexpr int32_t kTimeWidth = 8;
constexpr int32_t kTimeFieldWidth = 10;     // the width of an untimed HH24:MI:SS column
constexpr int32_t kDatetimeWidth = 19;
constexpr uint32_t kRawPrefixBytes = 2;
// Finishing a load is tried this many times before the end gives up.
constexpr int kFinishAttempts = 3;
constexpr int32_t kTextRoom = 64;
constexpr int32_t kInvalidHandle = -1;
constexpr uint32_t kLongPrefixBytes = 4;

ApiLoadRecord* load_record(const TableHandle* table) { return table_state(table)->direct_path; }

// The error path of the set-up and the packing: the status becomes the
// DBMS error block's native code, and ZELGATE's own failure wins.
Status error_path(TableHandle* table, Status s) {
    Status f = table_format_dbms_error(table, static_cast<int32_t>(s));
    return f != 0 ? f : s;
}

int32_t option_number_or(const OptionEntry* entry, int32_t fallback) {
    return option_given(entry) && entry->value != nullptr ? option_value_number(entry->value) : fallback;
}

// 0 NO, 1 YES, otherwise not given.
uint8_t yes_no_byte(const OptionEntry* entry) {
    if (option_is(entry, "NO")) return 0;
    if (option_is(entry, "YES")) return 1;
    return kNotGiven;
}

// The option's text for the DBMS into a name field of the load block.
void copy_name(const OptionEntry* entry, char* field, uint16_t* length) {
    *length = 0;
    if (!option_given(entry) || entry->value == nullptr) return;
    const OptionText& text = entry->value->dbms.text != nullptr ? entry->value->dbms : entry->value->given;
    if (text.text == nullptr || text.length <= 0) return;
    const auto n = static_cast<uint16_t>(std::min(text.length, kCliDirPathNameBytes));
    std::memcpy(field, text.text, n);
    *length = n;
}

// INSERTBUFF of the data set when given, else of the library.
uint32_t insertbuff_rows(const TableHandle* table) {
    const OptionEntry* ds = engine_option(table->dataset_options, kDsInsertbuff);
    const int32_t n = option_given(ds) ? option_number_or(ds, 0)
                                       : option_number_or(engine_option(table_libname_options(table), kLibInsertbuff), 0);
    return n > 0 ? static_cast<uint32_t>(n) : 1;
}

// The suite's column of bind column i, through the column map when the
// table's columns are written by it.
const BindItem* item_of(const TableHandle* table, uint32_t i) {
    const ColumnList* list = table->columns;
    if (list == nullptr || list->items == nullptr) return nullptr;
    int32_t at = static_cast<int32_t>(i);
    if ((table_state(table)->flags & kTableInsertByIndexMap) != 0 && list->index_map != nullptr) at = list->index_map[i];
    return at >= 0 && at < list->total_count ? &list->items[at] : nullptr;
}

bool is_datetime_type(uint16_t type) {
    return type == kOracleTypeDate || type == kOracleTypeTimestamp || type == kOracleTypeTimestampLtz;
}

template <typename Keyword>
void set_mask(CliColumn& c, const Keyword& keyword) {
    c.date_mask = keyword.text;
    c.date_mask_length = static_cast<uint32_t>(keyword.length);
}

// External type, width and date mask of one column for the load.
void prepare_column(TableHandle* table, CliColumn& c, const BindItem& b) {
    const SqlKeywordTable& kw = sql_keywords(table_engine(table));
    const bool timestamp = (c.flags & kCliColTimestamp) != 0;
    if (is_datetime_type(c.oracle_type)) {
        c.external_type = kDefineTypeVarchar;
        switch (b.date_class) {
            case kDateClassDatetime:
                if (timestamp) {
                    c.buffer_length = c.scale < 1 ? kDatetimeWidth : static_cast<uint32_t>(c.scale + 20);
                    set_mask(c, kw.mask_ddmmyyyy_time_ff);
                } else {
                    set_mask(c, kw.mask_ddmmyyyy_time);
                    c.buffer_length = c.date_mask_length;
                }
                break;
            case kDateClassDate:
                set_mask(c, kw.mask_ddmmyyyy);
                c.buffer_length = kDateWidth;
                break;
            case kDateClassTime:
                if (timestamp) {
                    c.buffer_length = c.scale == 0 ? kTimeWidth : static_cast<uint32_t>(c.scale + 9);
                    set_mask(c, kw.mask_time_ff);
                } else {
                    set_mask(c, kw.mask_time);
                    c.buffer_length = kTimeFieldWidth;
                }
                break;
            default:
                break;
        }
    } else if (b.kind == kBindKindCharacter) {
        if (empty_char_is_null(table, c)) c.flags |= kCliColEngine20;
    }
    if (c.oracle_type == kOracleTypeIntervalYm) {
        c.external_type = kDefineTypeVarchar;
        c.buffer_length = c.precision == 0 ? 5u : static_cast<uint32_t>(c.precision + 4);
    } else if (c.oracle_type == kOracleTypeIntervalDs) {
        c.external_type = kDefineTypeVarchar;
        c.buffer_length = c.precision == 0 ? static_cast<uint32_t>(c.scale + 12)
                                           : static_cast<uint32_t>(c.scale + c.precision + 11);
    }
    if (c.external_type == kDefineTypeBinaryDouble) c.external_type = kDefineTypeFloat;
}

// Fields 3 to 6 and 8 to 22 of the load record.
void fill_record(TableHandle* table, CliDirPathLoad& load, CliColumnSet* set, EngineStatement* chosen) {
    const OptionSet* ds = table->dataset_options;
    if (option_is(common_option(ds, kComDsKeepNames), "YES")) load.flags |= kCliDirPathQuoteNames;
    const OptionText& name = table->name_dbms.text != nullptr ? table->name_dbms : table->name_given;
    load.table_name_length = static_cast<uint16_t>(std::clamp(name.length, 0, kCliDirPathNameBytes));
    if (load.table_name_length > 0) std::memcpy(load.table_name, name.text, load.table_name_length);
    const OptionEntry* schema = engine_option(ds, kDsSchema);
    copy_name(option_given(schema) ? schema : engine_option(table_libname_options(table), kLibSchema), load.schema_name,
              &load.schema_name_length);
    copy_name(engine_option(ds, kDsOrPartition), load.partition_name, &load.partition_name_length);
    load.column_count = static_cast<uint16_t>(set->count);
    load.rows_to_skip = static_cast<uint32_t>(option_number_or(engine_option(ds, kDsBlApiSkipRows), 0));
    load.rows_to_load = static_cast<uint32_t>(option_number_or(engine_option(ds, kDsBlApiRowsToLoad), 0));
    const OptionEntry* limit = common_option(ds, kComDsErrorLimit);
    load.errors_allowed = limit != nullptr && limit->user_given != 0
                              ? static_cast<uint32_t>(option_number_or(limit, 0))
                              : 0;
    const uint32_t rows = insertbuff_rows(table);
    chosen->rows_per_buffer = rows;
    if (trace_dbms_on()) host_trace_printf("ORACLE:  INSERTBUFF option value set to %d.", static_cast<int32_t>(rows));
    const OptionEntry* arraysize = engine_option(ds, kDsBlApiArraysize);
    load.column_array_rows = option_given(arraysize) ? static_cast<uint32_t>(option_number_or(arraysize, 0)) : rows;
    if (load.column_array_rows == 0) load.column_array_rows = 1;
    load.date_cache_size = static_cast<uint16_t>(
        option_number_or(engine_option(ds, kDsBlApiDateCachesize), static_cast<int32_t>(kDefaultDateCache)));
    load.stream_buffer_bytes = static_cast<uint32_t>(
        option_number_or(engine_option(ds, kDsBlApiStreamsize), static_cast<int32_t>(kDefaultStreamBytes)));
    load.recoverable = option_is(engine_option(ds, kDsBlRecoverable), "NO") ? 0 : 1;
    load.parallel = option_is(engine_option(ds, kDsBlApiParallel), "YES") ? 1 : 0;
    load.no_log = option_is(engine_option(ds, kDsBlApiNolog), "NO") ? 0 : 1;
    load.zero = 0;
    load.skip_index_maintenance = yes_no_byte(engine_option(ds, kDsBlApiSkipIndexMaintenance));
    load.skip_unusable_indexes = yes_no_byte(engine_option(ds, kDsBlApiSkipUnusableIndexes));
    load.no_index_errors = option_is(engine_option(ds, kDsBlApiNoIndexErrors), "YES") ? 1 : 0;
    load.bind_set = set;
}

const char* yes_no_text(uint8_t byte) { return byte == 1 ? "YES" : "NO"; }

void write_header(const CliDirPathLoad& load) {
    host_log_printf("*************************************************************");
    host_log_printf("*                 API Bulkload  log                         *");
    host_log_printf("*************************************************************\n");
    if (load.table_name_length != 0) host_log_printf("TABLE: %*s", load.table_name_length, load.table_name);
    if (load.schema_name_length != 0) host_log_printf("SCHEMA: %*s", load.schema_name_length, load.schema_name);
    if (load.partition_name_length != 0)
        host_log_printf("PARTITION: %*s", load.partition_name_length, load.partition_name);
    if (load.rows_to_load != 0) {
        host_log_printf("   Number to Load: %ld", static_cast<long>(load.rows_to_load));
    } else {
        host_log_printf("   Number to Load: ALL");
    }
    host_log_printf("   Number to skip: %ld", static_cast<long>(load.rows_to_skip));
    host_log_printf("   Errors Allowed: %ld", static_cast<long>(load.errors_allowed));
    host_log_printf("   Skip Index Maintenance: %s", yes_no_text(load.skip_index_maintenance));
    host_log_printf("   Skip Unusable Indexes: %s", yes_no_text(load.skip_unusable_indexes));
    host_log_printf("   Column array rows : %ld", static_cast<long>(load.column_array_rows));
    host_log_printf("   Column array columns : %ld", static_cast<long>(load.column_array_columns));
    host_log_printf("   Stream buffer bytes  :%ld", static_cast<long>(load.stream_buffer_bytes));
}

// ---------------------------------------------------------------------------
// Row packing.
// ---------------------------------------------------------------------------

// The date text of a value by the column's date class (the loader's own
// rules, next-day carry included); width 0 for any other class.
Status date_text(TableHandle* table, const BindItem& b, const CliColumn& c, double value, char* text,
                 int32_t* width) {
    const int32_t digits = (c.flags & kCliColTimestamp) != 0 ? std::max<int32_t>(c.scale, 0) : 0;
    return bl_date_text(table_engine(table), value, b.date_class, digits, text, width);
}

void put_text(const BindSlots& slots, const void* bytes, uint32_t n) {
    if (n > 0) std::memcpy(slots.value, bytes, n);
    if (slots.length != nullptr) *slots.length = static_cast<uint16_t>(n);
}

Status pack_column(TableHandle* table, const BindItem& b, CliColumn& c, const CliColumnSet& set, uint64_t r,
                   const uint8_t* row, const MissingText& missing) {
    const BindSlots slots = slots_of(c, set, r);
    *slots.indicator = 0;
    const SourceValue v = source_value(b, row);
    switch (c.external_type) {
        case kDefineTypeFloat:
        case kDefineTypeBinaryDouble:
            if (missing_number(v.bytes, v.length) || v.length < sizeof(double)) {
                *slots.indicator = -1;
            } else {
                std::memcpy(slots.value, v.bytes, sizeof(double));
            }
            return 0;
        case kDefineTypeVarchar:
        case kDefineTypeRaw:
        case kDefineTypeLong:
        case kDefineTypeLongRaw:
            break;
        default:
            return 0;
    }
    const bool dated = (c.flags & kCliColTimestamp) != 0 || c.oracle_type == kOracleTypeDate;
    if (dated || c.oracle_type == kOracleTypeIntervalYm || c.oracle_type == kOracleTypeIntervalDs) {
        if (v.length < sizeof(double) || missing_number(v.bytes, v.length)) {
            *slots.indicator = -1;
            return 0;
        }
        double value = 0;
        std::memcpy(&value, v.bytes, sizeof value);
        char text[kTextRoom] = {};
        int32_t width = 0;
        Status s = dated ? date_text(table, b, c, value, text, &width)
                         : interval_value_to_text(&value, text, table_engine(table), &c, &width, -1);
        if (s != 0) return s;
        put_text(slots, text, std::min<uint32_t>(static_cast<uint32_t>(width), c.buffer_length));
        return 0;
    }

    // Raw and long values carry their length in front of the bytes.
    const uint32_t prefix = c.external_type == kDefineTypeRaw                                     ? kRawPrefixBytes
                            : c.external_type == kDefineTypeLong || c.external_type == kDefineTypeLongRaw ? kLongPrefixBytes
                                                                                                  : 0;
    const bool referenced = v.by_reference && c.lengths != nullptr;
    // The prefix takes room in the slot, not in the value: a full RAW keeps
    // all of its data-size bytes.
    const uint32_t room = c.buffer_length > prefix ? c.buffer_length - prefix : 0;
    const uint32_t w = referenced || prefix == kLongPrefixBytes ? room : std::min<uint32_t>(c.data_size, room);
    const uint32_t n = referenced ? v.length : trimmed_length(v, c);
    const uint8_t* text = v.bytes;
    uint32_t copied = 0;
    if (n == 0) {
        if ((c.flags & kCliColEngine20) != 0) {
            *slots.indicator = -1;
            return 0;
        }
        text = reinterpret_cast<const uint8_t*>(missing.text);
        copied = std::min(missing.length, w);
    } else {
        copied = std::min(n, w);
    }
    if (prefix == kRawPrefixBytes) {
        const auto count = static_cast<uint16_t>(copied);
        std::memcpy(slots.value, &count, sizeof count);
    } else if (prefix == kLongPrefixBytes) {
        const auto count = static_cast<int32_t>(copied);
        std::memcpy(slots.value, &count, sizeof count);
    }
    if (prefix != 0) {
        if (copied > 0) std::memcpy(slots.value + prefix, text, copied);
        return 0;
    }
    put_text(slots, text, copied);
    return 0;
}

// The first row after the set-up: the insert statement's arrays get the
// column-array rows.
Status first_row(TableHandle* table, EngineStatement* insert) {
    insert->rows_per_buffer = load_record(table)->load.column_array_rows;
    TableState* state = table_state(table);
    if ((state->flags & kTableUserTypeTexts) != 0 &&
        option_is(common_option(table->dataset_options, kComDsCheckTypes), "YES")) {
        Status s = check_load_column_types(table);
        if (s != 0) return s;
    }
    Status s = orubuf(table, kStatementInsert, kRowArrayBindSet, kRowArrayModeBuffer);
    if (s != 0) return s;
    insert->open_flag = 0;
    return 0;
}

// Loads the pending rows of the insert statement within the error budget;
// the rows are done with whatever the outcome.
int32_t load_pending(TableHandle* table, EngineStatement* insert) {
    const uint32_t n = insert->rows_in_buffer;
    const int32_t r = direct_path_load_rows(table, insert, n, dml_error_budget(table, n));
    insert->rows_delivered += n;
    insert->rows_in_buffer = 0;
    insert->row_index = 0;
    return r;
}

void write_report(const CliDirPathLoad& load) {
    host_log_printf("%10lld Rows successfully loaded.", static_cast<long long>(load.rows_loaded));
    host_log_printf("%10lld Rows not loaded due to data errors.", static_cast<long long>(load.rows_rejected));
    if (load.rows_rejected != 0) {
        host_log_printf("\nError Details:\n");
        const uint64_t recorded = std::min<uint64_t>(load.rows_rejected, load.column_array_rows);
        for (uint64_t i = 0; load.rejected != nullptr && i < recorded; ++i) {
            const BulkLoadErrorEntry& entry = load.rejected[i];
            host_log_printf("Record %4lld: Rejected - Error on Column %d", static_cast<long long>(entry.record),
                            static_cast<int32_t>(entry.column));
            host_log_printf("%s", entry.message);
        }
    }
    host_log_printf("*************************************************************");
    host_log_printf("*                 API Bulkload  log  END                    *");
    host_log_printf("*************************************************************\n");
}

}  // namespace

Status direct_path_setup(TableHandle* table) {
    TableState* state = table_state(table);
    auto* record = static_cast<ApiLoadRecord*>(pool_alloc(table->pool, sizeof(ApiLoadRecord), kPoolZeroFill));
    if (record == nullptr) return error_path(table, kStatusOutOfMemory);
    std::memset(record, 0, sizeof *record);
    state->direct_path = record;
    CliDirPathLoad& load = record->load;

    const bool existing = (state->flags & kTableBulkIntoExisting) != 0;
    EngineStatement* chosen = state->statements[existing ? kStatementInsert : kStatementRead];
    if (chosen == nullptr) return error_path(table, kStatusUnknownRequest);
    CliColumnSet* set = existing ? &chosen->binds : &chosen->select_list;
    for (uint32_t i = 0; i < set->count; ++i) {
        const BindItem* b = item_of(table, i);
        if (b != nullptr) prepare_column(table, set->columns[i], *b);
    }
    fill_record(table, load, set, chosen);

    const size_t entries = sizeof(BulkLoadErrorEntry) * load.column_array_rows;
    load.rejected = static_cast<BulkLoadErrorEntry*>(pool_alloc(table->pool, entries, kPoolZeroFill));
    if (load.rejected == nullptr) return error_path(table, kStatusOutOfMemory);
    std::memset(load.rejected, 0, entries);

    ConnectionRecord* connection = table->request->connection;
    const int32_t r = host_cli<CliDirPathPrepareFn>(kCliSlotDirpathPrepare)(&connection->client, &chosen->client,
                                                                            &load, nullptr);
    if (r != 0) {
        // The Oracle error is what ZELGATE formats; the call-back answers
        // with the engine's code for a failed direct-path load.
        Status s = table_format_dbms_error(table, r);
        if (s != 0) return s;
        host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
        return kStatusDirectPathFailed;
    }
    state->flags |= kTableBulkLoadPrepared | kTableDirectPath;
    write_header(load);
    return 0;
}

Status direct_path_write_row(TableHandle* table, const void* row) {
    TableState* state = table_state(table);
    EngineStatement* insert = state->statements[kStatementInsert];
    if (insert == nullptr || load_record(table) == nullptr || row == nullptr) return kStatusUnknownRequest;
    if (insert->open_flag != 0) {
        Status s = first_row(table, insert);
        if (s != 0) return error_path(table, s);
    }
    const MissingText missing = missing_text(table);
    CliColumnSet& binds = insert->binds;
    for (uint32_t i = 0; i < binds.count; ++i) {
        const BindItem* b = item_of(table, i);
        if (b == nullptr) return error_path(table, kStatusColumnCountDiffers);
        Status s = pack_column(table, *b, binds.columns[i], binds, insert->row_index, static_cast<const uint8_t*>(row),
                               missing);
        if (s != 0) return error_path(table, s);
    }
    insert->rows_in_buffer += 1;
    insert->row_index += 1;
    if (insert->rows_in_buffer == insert->rows_per_buffer && load_pending(table, insert) != 0)
        return error_path(table, kStatusDirectPathFailed);
    state->flags |= kTableRowsWritten;
    return 0;
}

Status direct_path_finish(TableHandle* table) {
    TableState* state = table_state(table);
    ApiLoadRecord* record = load_record(table);
    if (record == nullptr) return 0;
    CliDirPathLoad& load = record->load;
    EngineStatement* insert = state->statements[kStatementInsert];
    // The remainder's failure is not reported: the finish still runs.
    if (insert != nullptr && insert->rows_in_buffer != 0) load_pending(table, insert);

    ConnectionRecord* connection = table->request->connection;
    CliStatement* statement = insert != nullptr ? &insert->client : nullptr;
    int32_t r = 0;
    for (int attempt = 0; attempt < kFinishAttempts; ++attempt) {
        r = host_cli<CliDirPathFinishFn>(kCliSlotDirpathFinish)(&connection->client, statement, &load, nullptr);
        if (r == 0) break;
    }
    write_report(load);
    state->direct_path = nullptr;
    if (r == 0) return 0;
    // The load could not be committed: its rows are not in the table.
    Status s = table_format_dbms_error(table, r);
    if (s != 0) return s;
    host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
    return kStatusDirectPathFailed;
}

int32_t direct_path_load_rows(TableHandle* table, EngineStatement* insert, uint32_t rows, int32_t budget) {
    ApiLoadRecord* record = load_record(table);
    if (record == nullptr || insert == nullptr) return kInvalidHandle;
    ConnectionRecord* connection = table->request->connection;
    return host_cli<CliDirPathLoadFn>(kCliSlotDirpathLoad)(&connection->client, &insert->client, &record->load,
                                                           &insert->binds, rows, budget, nullptr);
}
