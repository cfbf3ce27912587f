// Statements of an open table: open and close of the EngineStatement in a
// TableState slot, and the row arrays of its column sets. This is the one
// place that fixes the row-array layout: row-interleaved value slots of the
// column's buffer length rounded up to 8, an 8-byte indicator slot for every
// column, an 8-byte length slot for each column of external type 1 only.
#include "engine/core/statements.h"

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/connection_lock.h"
#include "engine/core/gate_services.h"

namespace {

// Records of an open table are allocated zero-filled from its pool.
constexpr uint32_t kRecordAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;
constexpr uint32_t kRecordFreeFlags = 0;

uint64_t rounded_width(uint32_t width) {
    return (static_cast<uint64_t>(width) + kRowArraySlotAlign - 1) & ~static_cast<uint64_t>(kRowArraySlotAlign - 1);
}

CliColumnSet* statement_set(EngineStatement* statement, int32_t set) {
    return set == kRowArraySelectList ? &statement->select_list : &statement->binds;
}

uint32_t rows_for_mode(const EngineStatement* statement, int32_t mode) {
    return mode == kRowArrayModeBuffer ? statement->rows_per_buffer : 1;
}

// Frees one row array through the pool and forgets it.
void free_row_array(HostPool* pool, void** array, int32_t* size) {
    if (*array != nullptr) pool_free(pool, *array, *size, kRecordFreeFlags);
    *array = nullptr;
    *size = 0;
}

// The engine's code for a failed client call, with the DBMS text as its
// one insert.
Status client_failure(TableHandle* table, int32_t native_code, Status code) {
    Status s = table_format_dbms_error(table, native_code);
    if (s != 0) return s;
    host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
    return code;
}

}  // namespace

Status table_format_dbms_error(TableHandle* table, int32_t native_code) {
    EngineHandle engine = table_engine(table);
    table->error.native_code = native_code;
    return engine_slot_fn<GateFormatDbmsErrorFn>(engine, kSlotGateFormatDbmsError)(engine, &table->error);
}

Status open_statement(TableHandle* table, int slot) {
    TableState* state = table_state(table);
    EngineHandle engine = table_engine(table);
    auto* statement =
        static_cast<EngineStatement*>(pool_alloc(table->pool, sizeof(EngineStatement), kRecordAllocFlags));
    if (statement == nullptr) return kStatusOutOfMemory;
    state->statements[slot] = statement;
    // Every client error of the statement lands in the table's error block.
    statement->client.error.message = table->error.message;
    statement->client.error.message_length = &table->error.message_length;

    auto create = engine_slot_fn<GateSqlbufCreateFn>(engine, kSlotGateSqlbufCreate);
    Status s = create(table->pool, &statement->sql,
                      static_cast<int32_t>(engine_word32(engine, kPropertyInitialSqlBufferSize)));
    if (s != 0) return s;

    ConnectionRecord* connection = table->request->connection;
    if (connection == nullptr) return kStatusUnknownRequest;
    // A lock that cannot be taken must not be given back, nor the call made.
    s = connection_lock_enter(engine, connection);
    if (s != 0) return s;
    int32_t r = host_cli<CliStmtAllocFn>(kCliSlotStmtAlloc)(&connection->client, &statement->client);
    connection_lock_leave(engine, connection);
    if (r != 0) return client_failure(table, r, kStatusStatementOpenFailed);
    statement->open_flag = 1;
    statement->rows_in_buffer = 0;
    return 0;
}

Status close_statement(TableHandle* table, int slot) {
    TableState* state = table_state(table);
    EngineHandle engine = table_engine(table);
    EngineStatement* statement = state->statements[slot];
    Status s = engine_slot_fn<GateSqlbufFreeFn>(engine, kSlotGateSqlbufFree)(&statement->sql);
    if (s != 0) return s;

    for (CliColumnSet* set : {&statement->select_list, &statement->binds}) {
        // The read statement's columns belong to ordesct and the end of read.
        if (set->columns != nullptr && slot != kStatementRead) {
            if ((set->flags & kCliSetHasDescriptors) != 0)
                host_cli<CliFreeDescriptorsFn>(kCliSlotFreeDescriptors)(&statement->client, set,
                                                                        statement->rows_per_buffer);
            pool_free(table->pool, set->columns, static_cast<int64_t>(set->count) * sizeof(CliColumn),
                      kRecordFreeFlags);
            set->columns = nullptr;
        }
        free_row_array(table->pool, &set->values, &set->values_size);
        free_row_array(table->pool, &set->indicators, &set->indicators_size);
        free_row_array(table->pool, &set->lengths, &set->lengths_size);
    }

    ConnectionRecord* connection = table->request->connection;
    if (connection == nullptr) return kStatusUnknownRequest;
    s = connection_lock_enter(engine, connection);
    if (s != 0) return s;
    int32_t r = host_cli<CliStmtFreeFn>(kCliSlotStmtFree)(&connection->client, &statement->client);
    connection_lock_leave(engine, connection);
    if (r != 0) return client_failure(table, r, kStatusStatementCloseFailed);
    pool_free(table->pool, statement, sizeof(EngineStatement), kRecordFreeFlags);
    state->statements[slot] = nullptr;
    return 0;
}

Status alloc_row_arrays(CliColumnSet* set, uint32_t rows, HostPool* pool) {
    uint64_t value_stride = 0;
    uint64_t length_columns = 0;
    for (uint32_t i = 0; i < set->count; ++i) {
        value_stride += rounded_width(set->columns[i].buffer_length);
        if (set->columns[i].external_type == kExternalTypeWithLength) ++length_columns;
    }
    uint64_t indicator_stride = static_cast<uint64_t>(kRowArrayIndicatorBytes) * set->count;
    uint64_t length_stride = kRowArrayLengthBytes * length_columns;
    // A stride beyond 32 bits is stored as the largest, which the size check
    // below refuses anyway.
    auto stored = [](uint64_t stride) { return static_cast<uint32_t>(std::min<uint64_t>(stride, UINT32_MAX)); };
    set->value_stride = stored(value_stride);
    set->indicator_stride = stored(indicator_stride);
    set->length_stride = stored(length_stride);

    // Every array's size must fit the set's signed 32-bit size fields; a
    // wrapped size would describe a smaller array than the strides address.
    const double r = static_cast<double>(rows);
    if (r * static_cast<double>(value_stride) > kRowArrayLargest ||
        r * static_cast<double>(indicator_stride) > kRowArrayLargest ||
        r * static_cast<double>(length_stride) > kRowArrayLargest)
        return kStatusRowArrayTooLarge;

    const size_t value_bytes = static_cast<size_t>(rows * value_stride);
    const size_t length_bytes = static_cast<size_t>(rows * length_stride);
    const size_t indicator_bytes = static_cast<size_t>(rows * indicator_stride);
    void* values = pool_alloc(pool, value_bytes, kRecordAllocFlags);
    void* lengths = values != nullptr ? pool_alloc(pool, length_bytes, kRecordAllocFlags) : nullptr;
    void* indicators = lengths != nullptr ? pool_alloc(pool, indicator_bytes, kRecordAllocFlags) : nullptr;
    if (indicators == nullptr) {
        pool_free(pool, values, static_cast<int64_t>(value_bytes), kRecordFreeFlags);
        pool_free(pool, lengths, static_cast<int64_t>(length_bytes), kRecordFreeFlags);
        return kStatusOutOfMemory;
    }
    set->values = values;
    set->values_size = static_cast<int32_t>(value_bytes);
    set->indicators = indicators;
    set->indicators_size = static_cast<int32_t>(indicator_bytes);
    set->lengths = lengths;
    set->lengths_size = static_cast<int32_t>(length_bytes);

    point_row_columns(set->columns, set->count, values, indicators, lengths);
    return 0;
}

void point_row_columns(CliColumn* columns, uint32_t count, void* values, void* indicators, void* lengths) {
    uint64_t value_offset = 0;
    uint32_t length_index = 0;
    for (uint32_t i = 0; i < count; ++i) {
        CliColumn& column = columns[i];
        column.value = static_cast<char*>(values) + value_offset;
        value_offset += rounded_width(column.buffer_length);
        column.indicators =
            reinterpret_cast<int16_t*>(static_cast<char*>(indicators) + kRowArrayIndicatorBytes * i);
        if (column.external_type == kExternalTypeWithLength) {
            column.lengths =
                reinterpret_cast<uint16_t*>(static_cast<char*>(lengths) + kRowArrayLengthBytes * length_index);
            ++length_index;
        } else {
            column.lengths = nullptr;
        }
    }
}

Status orubuf(TableHandle* table, int32_t slot, int32_t set, int32_t mode) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orubuf()");
    EngineStatement* statement = table_state(table)->statements[slot];
    return alloc_row_arrays(statement_set(statement, set), rows_for_mode(statement, mode), table->pool);
}

Status orufbuf(TableHandle* table, int32_t slot, int32_t set, int32_t mode) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orufbuf()");
    EngineStatement* statement = table_state(table)->statements[slot];
    CliColumnSet* columns = statement_set(statement, set);
    if ((columns->flags & kCliSetHasDescriptors) == 0) return 0;
    return host_cli<CliFreeDescriptorsFn>(kCliSlotFreeDescriptors)(&statement->client, columns,
                                                                   rows_for_mode(statement, mode));
}

void copy_column_description(const CliColumn& from, CliColumn* to) {
    to->scale = from.scale;
    to->oracle_type = from.oracle_type;
    to->nullable = from.nullable;
    to->data_size = from.data_size;
    to->external_type = from.external_type;
    to->buffer_length = from.buffer_length;
    to->precision = from.precision;
    std::memcpy(to->name, from.name, sizeof to->name);
    to->name_length = std::min<uint32_t>(from.name_length, kCliColumnNameMax);
    to->substitute = from.substitute;
    to->substitute_length = from.substitute_length;
    to->flags = from.flags;
    to->charset_form = from.charset_form;
}
