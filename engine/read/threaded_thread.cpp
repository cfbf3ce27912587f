// oryotopn, xot_connect_execute and xot_close: one thread of a threaded
// read. Each thread has its own environment, session and statement, made
// through CliOps; only its logoff goes through the client-call interface.
// The threads share the XotReadContext and write nothing in it but the
// connection counter.
#include "engine/read/threaded_thread.h"

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/connection_records.h"
#include "engine/core/gate_services.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/prepare.h"
#include "engine/read/row_conversion.h"
#include "engine/read/select_execute.h"
#include "engine/read/sql_text_common.h"
#include "engine/read/table_open.h"
#include "engine/read/threaded_delivery.h"
#include "engine/read/threaded_records.h"

namespace {

constexpr Status kStatusXotThreadOpen = status_from_bits(0x80003817u);
constexpr int32_t kThreadDebugBytes = 11;
constexpr char kTokenDbmsSelect[] = "DBMS_SELECT";
constexpr int32_t kOracleNoData = -1403;
constexpr uint32_t kFreeKnownSize = 0;
constexpr uint16_t kLargestSqlSize = UINT16_MAX;

// The counters that number trace lines are advanced by several threads at
// once; an atomic add keeps each number whole without a lock.
int32_t next_number(int32_t* counter) { return __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED); }
uint32_t next_statement_number(EngineHandle engine) {
    auto* word = reinterpret_cast<uint32_t*>(engine_vector_base(engine) + 8 * kSlotSqlStatementCounter);
    return __atomic_fetch_add(word, 1u, __ATOMIC_RELAXED);
}

const char* pre_statement(const XotThreadRequest* thread) {
    const XotReadContext* context = thread->read->context;
    return context->pre_statement != nullptr ? context->pre_statement : thread->read->pre_statement;
}
const char* post_statement(const XotThreadRequest* thread) {
    const XotReadContext* context = thread->read->context;
    return context->post_statement != nullptr ? context->post_statement : thread->read->post_statement;
}
bool has_text(const char* text) { return text != nullptr && text[0] != '\0'; }

void point_error_block(CliErrorBlock* block, char* message, int32_t* length) {
    block->message = message;
    block->message_length = length;
}

// ZELGATE's message of a failed client call: the DBMS text in the record.
Status thread_failure(XotThreadRequest* thread, int32_t client_result, Status code,
                      int32_t kind = kXotMessageDbms) {
    XotThreadRecord* record = thread->record;
    thread->native_code = client_result;
    thread->message_kind = kind;
    thread->message = record->message;
    thread->message_length = std::clamp(record->message_length, 0, kCliMessageBytes);
    if (kind == kXotMessageDbmsWithSql) {
        thread->sql = record->sql;
        thread->sql_length = thread->sql_length > 0 ? thread->sql_length : record->sql_size;
    }
    return code;
}

// The thread's copies of the query's columns, their places in ZELGATE's row
// and the row arrays for one buffer of rows.
Status build_columns(TableHandle* table, const XotReadContext* context, XotThreadRecord* record) {
    const uint32_t count = context->column_count;
    HostPool* pool = context->pool;
    auto* columns = static_cast<CliColumn*>(pool_alloc(pool, sizeof(CliColumn) * count + 1, kPoolZeroFill));
    auto* map = columns != nullptr
                    ? static_cast<XotColumnMapEntry*>(pool_alloc(pool, sizeof(XotColumnMapEntry) * count + 1,
                                                                 kPoolZeroFill))
                    : nullptr;
    if (map == nullptr) {
        if (columns != nullptr) pool_free(pool, columns, sizeof(CliColumn) * count + 1, kFreeKnownSize);
        return kStatusOutOfMemory;
    }
    std::memset(columns, 0, sizeof(CliColumn) * count);
    std::memset(map, 0, sizeof(XotColumnMapEntry) * count);
    CliColumnSet& set = record->columns;
    set.count = count;
    set.columns = columns;
    set.owner_word = map;

    const ColumnList* list = table->alternate_columns != nullptr ? table->alternate_columns : table->columns;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = list != nullptr && list->index_map != nullptr ? list->index_map[i] : -1;
        if (index < 0 || index >= list->total_count || list->items[index].column == nullptr) {
            return kStatusUnknownRequest;
        }
        const BindItem& item = list->items[index];
        const CliColumn& source = *item.column;
        CliColumn& c = columns[i];
        copy_column_description(source, &c);
        // The thread's define makes descriptors of its own.
        c.flags = source.flags & ~kCliColDescriptorsAllocated;
        if ((c.flags & kCliColDescriptorSlots) != 0) set.flags |= kCliSetHasDescriptors;
        map[i] = XotColumnMapEntry{item.row_offset, item.value_length, item.date_class,
                                   item.kind == kBindKindByReference ? 1 : 0};
    }
    return alloc_row_arrays(&set, context->rows_per_buffer, pool);
}

void free_block(HostPool* pool, void** block, int64_t size) {
    if (*block != nullptr) pool_free(pool, *block, size, kFreeKnownSize);
    *block = nullptr;
}

// Gives back everything oryotopn allocated for the thread.
void free_thread(XotThreadRequest* thread) {
    XotThreadRecord* record = thread->record;
    HostPool* pool = thread->read->context->pool;
    CliColumnSet& set = record->columns;
    free_block(pool, &set.values, set.values_size);
    free_block(pool, &set.indicators, set.indicators_size);
    free_block(pool, &set.lengths, set.lengths_size);
    void* columns = set.columns;
    free_block(pool, &columns, static_cast<int64_t>(sizeof(CliColumn)) * set.count + 1);
    free_block(pool, &set.owner_word, static_cast<int64_t>(sizeof(XotColumnMapEntry)) * set.count + 1);
    void* sql = record->sql;
    free_block(pool, &sql, static_cast<int64_t>(thread->sql_length));
    void* record_block = record;
    free_block(pool, &record_block, sizeof(XotThreadRecord));
    free_block(pool, &thread->row_buffer, thread->row_buffer_size);
    thread->record = nullptr;
    thread->row_buffer_size = 0;
}

// The traces of an open: the SQL under the DEBUG token and SQL tracing.
Status announce_thread_sql(TableHandle* table, const XotThreadRecord* record) {
    DebugValue debug{};
    Status s = read_debug_option(table->io_context, kThreadDebugBytes, &debug);
    if (s != 0) return s;
    if (debug_value_is(debug, kTokenDbmsSelect)) host_log_printf("ORACLE: %s ", record->sql);
    if (trace_settings().sql_text[0] != 0) {
        const EngineHandle engine = table_engine(table);
        host_trace_printf(" ");
        host_trace_printf("%s_%d: %s on connection %d", "ORACLE", static_cast<int32_t>(next_statement_number(engine)),
                          "Prepared:", table->request->connection_number);
        trace_sql_text(record->sql);
        host_trace_printf(" ");
    }
    return 0;
}

// The first delivery's logon, pre-statement, prepare, define and execute.
Status connect_and_execute(XotThreadRequest* thread) {
    XotThreadRecord* record = thread->record;
    const XotReadContext* context = thread->read->context;
    const CliOps* ops = context->cli_ops;
    CliConnection* connection = &record->connection;
    CliStatement* statement = &record->statement;
    CliCallContext call{};

    point_error_block(&connection->error, record->message, &record->message_length);
    int32_t r = cli_op<CliEnvCreateFn>(ops, kCliOpEnvCreate)(connection);
    if (r != 0) return r;
    r = cli_op<CliConnectFn>(ops, kCliOpConnect)(connection, context->user, context->user_length, context->password,
                                                 context->password_length, context->path, context->path_length, &call);
    if (r != 0) return thread_failure(thread, r, kStatusLogonFailed);
    r = cli_op<CliStmtAllocFn>(ops, kCliOpStmtAlloc)(connection, statement);
    if (r != 0) return thread_failure(thread, r, kStatusStatementOpenFailed);
    const char* pre = pre_statement(thread);
    if (has_text(pre)) {
        r = cli_op<CliExecImmediateFn>(ops, kCliOpExecImmediate)(connection, statement, pre);
        if (r != 0) return thread_failure(thread, r, kStatusSelectExecuteFailed);
    }
    r = cli_op<CliDescribeQueryFn>(ops, kCliOpDescribeQuery)(connection, statement, record->sql, &call);
    if (r != 0) return thread_failure(thread, r, kStatusPrepareFailed, kXotMessageDbmsWithSql);
    r = cli_op<CliDefineColumnsFn>(ops, kCliOpDefineColumns)(connection, statement, &record->columns, 0,
                                                             context->rows_per_buffer);
    if (r != 0) return thread_failure(thread, r, kStatusStatementOpenFailed);
    r = cli_op<CliExecuteFn>(ops, kCliOpExecute)(connection, statement, 0, 0, &call);
    if (r != 0) return thread_failure(thread, r, kStatusSelectExecuteFailed);
    record->state_flags &= ~kXotThreadMustConnect;
    return 0;
}

// A failure at close: ZELGATE formats the block's DBMS text, which goes
// with the thread id into the message.
Status close_failure(EngineHandle engine, DbmsErrorBlock* block, int32_t client_result, int32_t* thread_id,
                     Status code) {
    block->native_code = client_result;
    Status s = engine_slot_fn<GateFormatDbmsErrorFn>(engine, kSlotGateFormatDbmsError)(engine, block);
    if (s != 0) return s;
    host_msg_set_inserts(2, thread_id, static_cast<int32_t>(sizeof *thread_id), block->formatted,
                         block->formatted_length);
    return code;
}

}  // namespace

Status oryotopn(TableHandle* table, XotThreadRequest* thread) {
    if (trace_entry_on()) host_trace_printf("ORACLE: oryotopn() BEGIN -- %d", thread->thread_id);
    if (thread->open_marker != 0) return kStatusXotThreadOpen;
    XotReadContext* context = thread->read->context;
    const EngineStatement* read = read_statement(table);
    if (context == nullptr || read == nullptr) return kStatusUnknownRequest;
    HostPool* pool = context->pool;

    auto* record = static_cast<XotThreadRecord*>(pool_alloc(pool, sizeof(XotThreadRecord), kPoolZeroFill));
    if (record == nullptr) return kStatusOutOfMemory;
    std::memset(record, 0, sizeof *record);
    thread->record = record;
    const uint64_t buffer_bytes = static_cast<uint64_t>(context->rows_per_buffer) *
                                  static_cast<uint64_t>(std::max(thread->read->row_length, 0));
    thread->row_buffer = pool_alloc(pool, static_cast<size_t>(buffer_bytes), kPoolZeroFill | kPoolZeroFillLarge);
    if (thread->row_buffer == nullptr) return kStatusOutOfMemory;
    thread->row_buffer_size = static_cast<int64_t>(buffer_bytes);
    point_error_block(&record->statement.error, record->message, &record->message_length);
    const int32_t length = read->sql.text != nullptr ? read->sql.length : 0;
    record->sql = static_cast<char*>(pool_alloc(pool, static_cast<size_t>(length) + 1, 0));
    if (record->sql == nullptr) return kStatusOutOfMemory;
    if (length > 0) std::memcpy(record->sql, read->sql.text, static_cast<size_t>(length));
    record->sql[length] = '\0';
    thread->sql_length = length + 1;
    record->sql_size = static_cast<uint16_t>(std::min<int32_t>(length + 1, kLargestSqlSize));

    Status s = announce_thread_sql(table, record);
    if (s != 0) return s;

    s = build_columns(table, context, record);
    record->rows_in_buffer = 0;
    record->rows_delivered = 0;
    record->first_fetch = 1;
    record->end_of_data = 0;
    record->state_flags = kXotThreadMustConnect;

    const int32_t connection = next_number(&context->connection_counter);
    if (trace_threads_on()) {
        host_trace_printf("ORACLE: *** XOT CONNECTION %d (THREAD ID %d) *** ", connection, thread->thread_id);
        const char* pre = pre_statement(thread);
        if (has_text(pre)) host_trace_printf("ORACLE: SQL executed on XOT THREAD ID %d:\n%s\n", thread->thread_id, pre);
        host_trace_printf("ORACLE: SQL executed on XOT THREAD ID %d:\n%s\n", thread->thread_id, record->sql);
    }
    if (trace_entry_on()) host_trace_printf("ORACLE: oryotopn() END -- %d", thread->thread_id);
    return s;
}

Status xot_connect_execute(XotThreadRequest* thread) {
    XotThreadRecord* record = thread->record;
    if (record == nullptr) return kStatusUnknownRequest;
    const XotReadContext* context = thread->read->context;
    if ((record->state_flags & kXotThreadMustConnect) != 0) {
        Status s = connect_and_execute(thread);
        if (s != 0) return s;
    }

    if (record->rows_in_buffer == 0) {
        if (record->first_fetch != 0) {
            record->first_fetch = 0;
        } else if (record->end_of_data != 0) {
            thread->rows_delivered = 0;
            return kStatusXotNoMoreRows;
        }
        CliCallContext call{};
        int32_t r = cli_op<CliFetchFn>(context->cli_ops, kCliOpFetch)(nullptr, &record->statement,
                                                                     context->rows_per_buffer, &record->rows_fetched,
                                                                     &call);
        if (r == kOracleNoData) {
            record->end_of_data = 1;
        } else if (r != 0) {
            thread->rows_delivered = 0;
            return thread_failure(thread, r, kStatusFetchFailed);
        }
        record->rows_in_buffer = static_cast<uint32_t>(record->rows_fetched - record->rows_delivered);
        if (record->rows_in_buffer == 0) {
            thread->rows_delivered = 0;
            return kStatusXotNoMoreRows;
        }
    }

    const uint32_t n = std::min(record->rows_in_buffer, context->rows_per_buffer);
    int32_t r = xot_deliver_rows(record, context->cli_ops, static_cast<uint8_t*>(thread->row_buffer),
                                 thread->read->row_length, n);
    if (r != 0) {
        thread->rows_delivered = 0;
        return thread_failure(thread, r, kStatusFetchFailed);
    }
    thread->rows_delivered = static_cast<int32_t>(n);
    return 0;
}

Status xot_close(TableHandle* table, XotThreadRequest* thread) {
    XotThreadRecord* record = thread->record;
    if (record == nullptr) return 0;
    const XotReadContext* context = thread->read->context;
    const EngineHandle engine = table_engine(table);

    // A thread that never logged on has no session to run a statement on.
    int32_t post_result = 0;
    const char* post = post_statement(thread);
    DbmsErrorBlock* post_error = thread->read->post_error;
    if (has_text(post) && record->connection.service_context != nullptr && post_error != nullptr) {
        point_error_block(&record->statement.error, post_error->message, &post_error->message_length);
        if (trace_threads_on())
            host_trace_printf("ORACLE: SQL executed on XOT THREAD ID %d:\n%s\n", thread->thread_id, post);
        post_result = cli_op<CliExecImmediateFn>(context->cli_ops, kCliOpExecImmediate)(&record->connection,
                                                                                        &record->statement, post);
    }

    point_error_block(&record->connection.error, table->error.message, &table->error.message_length);
    const int32_t logoff_result = host_cli<CliDisconnectFn>(kCliSlotDisconnect)(&record->connection);

    Status s = 0;
    int32_t thread_id = thread->thread_id;
    if (post_result != 0) {
        s = close_failure(engine, post_error, post_result, &thread_id, kStatusXotPostStatementFailed);
    } else if (logoff_result != 0) {
        s = close_failure(engine, &table->error, logoff_result, &thread_id, kStatusXotLogoffFailed);
    }
    free_thread(thread);
    return s;
}
