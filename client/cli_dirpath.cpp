// The direct-path load of one table: the context made and configured from
// the engine's CliDirPathLoad, each filled set of bind row arrays turned
// into the context's column array and stream and loaded, the rows Oracle
// rejects kept in the engine's table of rejected rows up to the error
// limit, and the finish. The layer works on the engine's row arrays in
// place: no row is copied.
#include <algorithm>
#include <cstring>

#include "client/cli_error.h"
#include "client/cli_handles.h"
#include "client/cli_operations.h"
#include "engine/core/statement_records.h"

namespace {

constexpr ub4 kNoSize = 0;

OCIDirPathCtx* context_of(const CliDirPathLoad* load) { return static_cast<OCIDirPathCtx*>(load->context); }
OCIDirPathColArray* column_array_of(const CliDirPathLoad* load) {
    return static_cast<OCIDirPathColArray*>(load->column_array);
}
OCIDirPathStream* stream_of(const CliDirPathLoad* load) { return static_cast<OCIDirPathStream*>(load->stream); }

// A number attribute of the context, passed by address with size 0.
sword set_context_number(CliDirPathLoad* load, const void* value, ub4 attribute, OCIError* error) {
    return cli_attr_set(load->context, OCI_HTYPE_DIRPATH_CTX, value, kNoSize, attribute, error);
}

// Step 2 of the prepare: names, options and sizes, each failure ending it.
int32_t configure_context(CliErrorBlock* block, CliDirPathLoad* load, OCIError* error) {
    struct Text {
        const char* text;
        uint16_t length;
        ub4 attribute;
        bool always;
    };
    const Text texts[] = {
        {load->table_name, load->table_name_length, OCI_ATTR_NAME, true},
        {load->partition_name, load->partition_name_length, OCI_ATTR_SUB_NAME, false},
        {load->schema_name, load->schema_name_length, OCI_ATTR_SCHEMA_NAME, false},
    };
    for (const Text& t : texts) {
        if (!t.always && t.length == 0) continue;
        const ub4 length = std::min<ub4>(t.length, kCliDirPathNameBytes);
        int32_t r = cli_capture(block, cli_attr_set(load->context, OCI_HTYPE_DIRPATH_CTX, t.text, length, t.attribute,
                                                    error));
        if (r != 0) return r;
    }
    const std::pair<const void*, ub4> numbers[] = {
        {&load->parallel, OCI_ATTR_DIRPATH_PARALLEL},
        {&load->no_log, OCI_ATTR_DIRPATH_NOLOG},
        {&load->no_index_errors, OCI_ATTR_DIRPATH_NO_INDEX_ERRORS},
        {&load->stream_buffer_bytes, OCI_ATTR_BUF_SIZE},
        {&load->column_array_rows, OCI_ATTR_NUM_ROWS},
        {&load->date_cache_size, OCI_ATTR_DIRPATH_DCACHE_SIZE},
    };
    for (const auto& [value, attribute] : numbers) {
        int32_t r = cli_capture(block, set_context_number(load, value, attribute, error));
        if (r != 0) return r;
    }
    return 0;
}

// Step 3: index maintenance; skipping all indexes replaces the choice made
// for unusable ones. Results are not looked at.
void configure_index_maintenance(CliDirPathLoad* load, OCIError* error) {
    ub1 method = 0;
    if (load->skip_unusable_indexes != kCliDirPathNotGiven) {
        method = load->skip_unusable_indexes == 1 ? OCI_DIRPATH_INDEX_MAINT_SKIP_UNUSABLE
                                                  : OCI_DIRPATH_INDEX_MAINT_DONT_SKIP_UNUSABLE;
        set_context_number(load, &method, OCI_ATTR_DIRPATH_SKIPINDEX_METHOD, error);
    }
    if (load->skip_index_maintenance == 1) {
        method = OCI_DIRPATH_INDEX_MAINT_SKIP_ALL;
        set_context_number(load, &method, OCI_ATTR_DIRPATH_SKIPINDEX_METHOD, error);
    }
}

bool takes_date_mask(uint16_t oracle_type) {
    return oracle_type == SQLT_DAT || oracle_type == SQLT_TIMESTAMP || oracle_type == SQLT_TIMESTAMP_LTZ;
}

// Step 5: one column-list entry a column of the bind set. Results are not
// looked at: a column Oracle cannot take shows at the prepare.
void describe_columns(CliDirPathLoad* load, OCIError* error) {
    void* list = nullptr;
    OCIAttrGet(load->context, OCI_HTYPE_DIRPATH_CTX, &list, nullptr, OCI_ATTR_LIST_COLUMNS, error);
    const CliColumnSet* set = load->bind_set;
    if (set == nullptr || set->columns == nullptr) return;
    const uint32_t count = std::min<uint32_t>(load->column_count, set->count);
    for (uint32_t i = 0; i < count; ++i) {
        const CliColumn& column = set->columns[i];
        void* parameter = nullptr;
        if (OCIParamGet(list, OCI_DTYPE_PARAM, error, &parameter, i + 1) != OCI_SUCCESS) continue;
        const ub4 name_length = std::min<ub4>(column.name_length, kCliColumnNameMax);
        if ((load->flags & kCliDirPathQuoteNames) != 0) {
            char quoted[kCliColumnNameMax + 2];
            quoted[0] = '"';
            std::memcpy(quoted + 1, column.name, name_length);
            quoted[name_length + 1] = '"';
            cli_attr_set(parameter, OCI_DTYPE_PARAM, quoted, name_length + 2, OCI_ATTR_NAME, error);
        } else {
            cli_attr_set(parameter, OCI_DTYPE_PARAM, column.name, name_length, OCI_ATTR_NAME, error);
        }
        const ub2 external_type = column.external_type;
        cli_attr_set(parameter, OCI_DTYPE_PARAM, &external_type, kNoSize, OCI_ATTR_DATA_TYPE, error);
        if (takes_date_mask(column.oracle_type) && column.date_mask != nullptr)
            cli_attr_set(parameter, OCI_DTYPE_PARAM, column.date_mask, column.date_mask_length, OCI_ATTR_DATEFORMAT,
                         error);
        const ub4 size = column.buffer_length;
        cli_attr_set(parameter, OCI_DTYPE_PARAM, &size, kNoSize, OCI_ATTR_DATA_SIZE, error);
        OCIDescriptorFree(parameter, OCI_DTYPE_PARAM);
    }
}

// Loads what the stream holds and makes it empty again.
int32_t load_stream(CliErrorBlock* block, CliDirPathLoad* load, OCIError* error) {
    int32_t r = cli_capture(block, OCIDirPathLoadStream(context_of(load), stream_of(load), error));
    if (r != 0) return r;
    return cli_capture(block, OCIDirPathStreamReset(stream_of(load), error));
}

// The rows of one rejected row's entry, while the table has room for it.
void record_rejected(CliDirPathLoad* load, const CliErrorBlock* block, int32_t result, ub4 converted,
                     ub2 last_column) {
    if (load->rejected == nullptr || load->rows_rejected >= load->column_array_rows) return;
    BulkLoadErrorEntry& entry = load->rejected[load->rows_rejected];
    entry.oracle_code = -result;
    entry.record = load->rows_processed + converted + 1;
    entry.column = static_cast<uint16_t>(last_column + 1);
    const size_t length = block->message != nullptr ? strnlen(block->message, kCliMessageBytes) : 0;
    const size_t kept = std::min(length, static_cast<size_t>(kCliRejectedMessageBytes - 1));
    if (kept > 0) std::memcpy(entry.message, block->message, kept);
    entry.message[kept] = '\0';
}

// A load of the stream failed: the rows counted as loaded that it held are
// not in the table, so they are not counted either.
int32_t stream_not_loaded(CliDirPathLoad* load, uint64_t counted, int32_t result) {
    load->rows_loaded -= counted;
    load->rows_processed = load->rows_loaded + load->rows_rejected;
    load->row_offset = 0;
    return result;
}

// The error limit is reached: what was converted is loaded and the load is
// finished, once; the conversion's result unless one of these calls fails.
int32_t finish_at_limit(CliErrorBlock* block, CliDirPathLoad* load, OCIError* error, ub4 converted,
                        uint64_t counted, int32_t rejected) {
    if ((load->flags & kCliDirPathFinished) != 0) return rejected;
    int32_t r = cli_capture(block, OCIDirPathLoadStream(context_of(load), stream_of(load), error));
    if (r != 0) return stream_not_loaded(load, counted, r);
    load->rows_loaded += converted;
    r = cli_capture(block, OCIDirPathFinish(context_of(load), error));
    if (r != 0) return r;
    load->flags |= kCliDirPathFinished;
    cli_handle_free(&load->context, OCI_HTYPE_DIRPATH_CTX);
    load->column_array = nullptr;
    load->stream = nullptr;
    return rejected;
}

// Sets the column array's entries from rows [0, rows) of the bind arrays.
int32_t set_entries(CliErrorBlock* block, CliDirPathLoad* load, const CliColumnSet* set, uint32_t rows,
                    OCIError* error) {
    OCIDirPathColArray* array = column_array_of(load);
    const uint32_t columns = std::min<uint32_t>(load->column_count, set->count);
    for (uint32_t k = 0; k < rows; ++k) {
        for (uint32_t c = 0; c < columns; ++c) {
            const CliColumn& column = set->columns[c];
            auto* value = static_cast<ub1*>(column.value) + static_cast<size_t>(k) * set->value_stride;
            ub4 length = column.buffer_length & 0xFFFFu;
            if (column.lengths != nullptr) {
                const auto* slot = reinterpret_cast<const uint8_t*>(column.lengths) +
                                   static_cast<size_t>(k) * set->length_stride;
                uint16_t actual = 0;
                std::memcpy(&actual, slot, sizeof actual);
                length = actual;
            }
            const auto* indicator_slot = reinterpret_cast<const uint8_t*>(column.indicators) +
                                         static_cast<size_t>(k) * set->indicator_stride;
            int16_t indicator = 0;
            std::memcpy(&indicator, indicator_slot, sizeof indicator);
            const ub1 flag = indicator == -1 ? OCI_DIRPATH_COL_NULL : OCI_DIRPATH_COL_COMPLETE;
            int32_t r = cli_capture(block, OCIDirPathColArrayEntrySet(array, error, k, static_cast<ub2>(c), value,
                                                                      length, flag));
            if (r != 0) return r;
        }
    }
    return 0;
}

}  // namespace

int32_t cli_dirpath_prepare(CliConnection* conn, CliStatement* stmt, CliDirPathLoad* load, void*) {
    CliErrorBlock* block = &stmt->error;
    OCIError* error = cli_error_of(stmt);
    int32_t r = cli_capture(block, cli_handle_alloc(conn->environment, &load->context, OCI_HTYPE_DIRPATH_CTX));
    if (r != 0) return r;
    r = configure_context(block, load, error);
    if (r != 0) return r;
    configure_index_maintenance(load, error);
    const ub2 columns = load->column_count;
    r = cli_capture(block, set_context_number(load, &columns, OCI_ATTR_NUM_COLS, error));
    if (r != 0) return r;
    describe_columns(load, error);
    r = cli_capture(block, OCIDirPathPrepare(context_of(load), cli_service_of(conn), error));
    if (r != 0) return r;

    void* array = nullptr;
    r = cli_capture(block, cli_handle_alloc(load->context, &array, OCI_HTYPE_DIRPATH_COLUMN_ARRAY));
    if (r != 0) return r;
    ub2 array_columns = 0;
    cli_attr_get(array, OCI_HTYPE_DIRPATH_COLUMN_ARRAY, &array_columns, OCI_ATTR_NUM_COLS, error);
    load->column_array_columns = array_columns;
    void* stream = nullptr;
    r = cli_capture(block, cli_handle_alloc(load->context, &stream, OCI_HTYPE_DIRPATH_STREAM));
    if (r != 0) return r;
    load->column_array = array;
    load->stream = stream;
    r = cli_capture(block, OCIDirPathColArrayReset(column_array_of(load), error));
    if (r != 0) return r;
    r = cli_capture(block, OCIDirPathStreamReset(stream_of(load), error));
    if (r != 0) return r;
    load->row_offset = load->rows_to_skip;
    return 0;
}

int32_t cli_dirpath_load(void*, CliStatement* stmt, CliDirPathLoad* load, CliColumnSet* set, uint32_t rows, int32_t,
                         void*) {
    CliErrorBlock* block = &stmt->error;
    OCIError* error = cli_error_of(stmt);
    if (load->context == nullptr || set == nullptr) return kCliResultInvalidHandle;
    int32_t r = cli_capture(block, OCIDirPathColArrayReset(column_array_of(load), error));
    if (r == 0) r = set_entries(block, load, set, rows, error);
    if (r != 0) {
        load->row_offset = 0;
        return r;
    }

    // Rows counted as loaded while the stream still holds them (those before
    // a rejected row).
    uint64_t counted_in_stream = 0;
    for (;;) {
        const sword converted_status = OCIDirPathColArrayToStream(column_array_of(load), context_of(load),
                                                                  stream_of(load), error, rows, load->row_offset);
        // The failure's message is read before the counts, whose reads
        // clear the error handle. Success with information is success.
        const bool stream_full = converted_status == OCI_CONTINUE;
        const int32_t rejected = stream_full ? 0 : cli_capture(block, converted_status);
        ub4 converted = 0;
        ub2 last_column = 0;
        cli_attr_get(load->column_array, OCI_HTYPE_DIRPATH_COLUMN_ARRAY, &converted, OCI_ATTR_ROW_COUNT, error);
        cli_attr_get(load->column_array, OCI_HTYPE_DIRPATH_COLUMN_ARRAY, &last_column, OCI_ATTR_COL_COUNT, error);

        if (rejected == 0) {
            r = load_stream(block, load, error);
            if (r != 0) return stream_not_loaded(load, counted_in_stream, r);
            counted_in_stream = 0;
            load->rows_loaded += converted;
            load->rows_processed = load->rows_loaded + load->rows_rejected;
            if (!stream_full) {
                load->row_offset = 0;
                return 0;
            }
            load->row_offset += converted;
            if (load->row_offset >= rows) {
                load->row_offset = 0;
                return 0;
            }
            continue;
        }

        // A row that Oracle does not take: recorded, counted and skipped.
        if (rejected == kCliResultInvalidHandle) {
            load->row_offset = 0;
            return rejected;
        }
        record_rejected(load, block, rejected, converted, last_column);
        load->rows_rejected += 1;
        if (load->errors_allowed != 0 && load->rows_rejected == load->errors_allowed)
            return finish_at_limit(block, load, error, converted, counted_in_stream, rejected);
        load->rows_loaded += converted;
        counted_in_stream += converted;
        load->rows_processed = load->rows_loaded + load->rows_rejected;
        load->row_offset += converted + 1;
        if (load->row_offset >= rows) {
            // The rejected row was the last one: the rows converted before
            // it are loaded now, so that every row counted reaches the table.
            load->row_offset = 0;
            r = load_stream(block, load, error);
            return r == 0 ? 0 : stream_not_loaded(load, counted_in_stream, r);
        }
    }
}

int32_t cli_dirpath_finish(CliConnection* conn, CliStatement* stmt, CliDirPathLoad* load, void*) {
    if (load->context == nullptr) return 0;
    CliErrorBlock* block = stmt != nullptr ? &stmt->error : &conn->error;
    OCIError* error = static_cast<OCIError*>(block->error_handle);
    int32_t r = cli_capture(block, OCIDirPathFinish(context_of(load), error));
    if (r != 0) return r;
    cli_handle_free(&load->context, OCI_HTYPE_DIRPATH_CTX);
    load->column_array = nullptr;
    load->stream = nullptr;
    return 0;
}
