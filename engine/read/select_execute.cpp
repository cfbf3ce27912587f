// The SELECT execute: key values and a character constant are bound, the
// select list is defined for the rows per buffer, pending rows of an update
// open are flushed and the transaction mode set, the query runs, and the
// read-ahead decision chooses between an I/O thread and direct fetches.
#include "engine/read/select_execute.h"

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_lock.h"
#include "engine/core/engine_globals.h"
#include "engine/core/isolation_locking.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/table_state.h"
#include "engine/read/fetch.h"
#include "engine/read/keys.h"
#include "engine/read/pipeline_switch.h"
#include "engine/read/pipelined_read.h"
#include "engine/read/row_conversion.h"
#include "engine/write/array_execute.h"

namespace {

// DBMS type codes whose columns are never read ahead: 18 TIMESTAMP, 19
// TIMESTAMP WITH (LOCAL) TIME ZONE, 38, and 41 INTERVAL DAY TO SECOND. 34
// INTERVAL YEAR TO MONTH too: such values are descriptors that every fetch
// refills, so a ring slot would hand out the values of a later fetch.
constexpr uint8_t kNoReadAheadTypes[] = {18, 19, 34, 38, 41};

// The automatic rule reads ahead only with at least this many rows per
// fetch, no row limit below kSmallRowLimit and more than one processor.
constexpr uint32_t kMinReadAheadRows = 100;
constexpr int64_t kSmallRowLimit = 10000;
constexpr int32_t kMinProcessors = 2;

bool has_no_read_ahead_type(const TableHandle* table) {
    const ColumnList* list = table->columns;
    if (list == nullptr || list->items == nullptr) return false;
    for (int32_t i = 0; i < list->total_count; ++i)
        for (uint8_t code : kNoReadAheadTypes)
            if (list->items[i].dbms_type == code) return true;
    return false;
}

bool counts_rows(const EngineStatement* statement) {
    const char* text = statement->sql.text;
    int32_t length = statement->sql.length;
    if (text == nullptr || length <= 0) return false;
    return find_substring(text, length, "COUNT(", 6) >= 0 || find_substring(text, length, "COUNT (", 7) >= 0;
}

// The automatic rule: read ahead only for the first execute of a read
// statement with large fetches, no small row limit, no row count in the
// text, and a second processor.
bool automatic_read_ahead(const TableHandle* table, EngineStatement* statement, int32_t code,
                          const EngineGlobals* globals) {
    const uint32_t rows = statement->rows_per_buffer;
    if (statement->execute_count++ != 0) return false;
    if (code >= 1 && rows < static_cast<uint32_t>(code)) return false;
    if (rows < kMinReadAheadRows) return false;
    if (table->row_limit >= 1 && table->row_limit < kSmallRowLimit) return false;
    if (counts_rows(statement)) return false;
    if (globals->processor_count < kMinProcessors) return false;
    return true;
}

// Chooses read-ahead or direct fetches and sets the statement's read-ahead
// control. A non-zero result is the DEBUG option's failure in development
// test mode; the query has run all the same.
Status decide_read_ahead(TableHandle* table, ConnectionRecord* connection, EngineStatement* statement,
                         EngineGlobals* globals) {
    if (globals->read_ahead_switch == 0) {
        statement->read_ahead = nullptr;
        return 0;
    }
    const int32_t code = globals->pipelined_read_code;
    const uint32_t rows = statement->rows_per_buffer;
    bool on = false;
    int32_t buffers = code >= kPipelineMostBuffers && code <= -1 ? -code : kPipelineDefaultBuffers;
    int32_t simulated = 0;
    if (!has_no_read_ahead_type(table)) {
        switch (code) {
        case kPipelineNumberGiven:
        case kPipelineOff:
            break;
        case kPipelineOn:
            on = true;
            break;
        case kPipelineSimulated:
            on = true;
            simulated = 1;
            break;
        case kPipelineDevelopmentTest: {
            int32_t wanted = 1;
            Status s = pipeline_debug_options(&wanted, &simulated, &buffers);
            if (s != 0) return s;
            on = wanted != 0;
            break;
        }
        default:
            on = automatic_read_ahead(table, statement, code, globals);
            break;
        }
    }
    if (!on) {
        statement->read_ahead = nullptr;
        if (trace_entry_on())
            host_trace_printf("%s: ThreadIO_Init, Pipelined read disallowed, ReadAhead envvar=%d, numRows=%d",
                              "ORACLE", code, static_cast<int32_t>(rows));
        return 0;
    }
    Status s = ThreadIO_Init(&statement->read_ahead, connection, statement, &statement->select_list,
                             &statement->select_list, globals, rows, buffers, 0, &thread_io_read_loop, nullptr,
                             static_cast<uint32_t>(simulated), 0, 0);
    // A ring that cannot be set up leaves the read to direct fetches.
    if (s != 0) ThreadIO_Term(&statement->read_ahead);
    if (trace_entry_on())
        host_trace_printf("%s: ThreadIO_Init, status=%d, numRows=%d, NumBuffers=%d, simulated=%d", "ORACLE", s,
                          static_cast<int32_t>(rows), buffers, simulated);
    return 0;
}

// The connection lock around one short client call, when ZELGATE asked for
// connection locking.
int32_t define_select_list(EngineHandle engine, ConnectionRecord* connection, EngineStatement* statement,
                           Status* lock_status) {
    *lock_status = connection_lock_enter(engine, connection);
    if (*lock_status != 0) return 0;
    int32_t r = host_cli<CliDefineColumnsFn>(kCliSlotDefineColumns)(&connection->client, &statement->client,
                                                                     &statement->select_list, 0,
                                                                     statement->rows_per_buffer);
    *lock_status = connection_lock_leave(engine, connection);
    return r;
}

void trace_execute(const TableHandle* table, const EngineStatement* statement, EngineHandle engine) {
    uint32_t counter = engine_slot_u32(engine, kSlotSqlStatementCounter);
    host_trace_printf(" ");
    host_trace_printf("%s_%d: %s on connection %d", "ORACLE", static_cast<int32_t>(counter), "Executed:",
                      table->request->connection_number);
    if (statement->statement_number != 0) {
        host_trace_printf("%s %s_%d", "SELECT statement ", "ORACLE", statement->statement_number);
    } else {
        host_trace_printf("%s", "SELECT statement ");
    }
    host_trace_printf(" ");
    engine_set_slot_u32(engine, kSlotSqlStatementCounter, counter + 1);
}

}  // namespace

Status select_execute(TableHandle* table, GateKeyRequest* keys, void* argument3, void* argument4) {
    EngineHandle engine = table_engine(table);
    EngineGlobals* globals = engine_globals(engine);
    ConnectionRecord* connection = table->request->connection;
    EngineStatement* statement = table_state(table)->statements[kStatementRead];

    // A read that was not ended may still have its I/O thread fetching on
    // the statement: it must stop before the statement is bound and run again.
    if (statement->read_ahead != nullptr) end_read(table, nullptr, nullptr);

    if (keys != nullptr && keys->new_key_values != 0) {
        Status s = ordxgti(table, keys, argument3, argument4);
        if (s != 0) return s;
    }

    // A character constant of the text is bound as a set of one column; no
    // lock is taken for it.
    if (statement->constant_bind != nullptr &&
        option_is(common_option(table->request->options, kComLibBindCharConstants), "YES")) {
        CliColumnSet constant{};
        constant.count = 1;
        constant.columns = statement->constant_bind;
        int32_t r = host_cli<CliBindColumnsFn>(kCliSlotBindColumns)(&connection->client, &statement->client,
                                                                     &constant);
        if (r != 0) return read_dbms_error(table, r, kStatusSelectSetupFailed);
    }

    Status lock_status = 0;
    int32_t r = define_select_list(engine, connection, statement, &lock_status);
    if (lock_status != 0) return lock_status;
    if (r != 0) return read_dbms_error(table, r, kStatusSelectSetupFailed);

    if (is_update_open(table)) {
        Status s = orflush(table);
        if (s < 0) return s;
    }
    Status s = orlock(table);
    if (s != 0) return s;

    TableTiming& timing = table->timing;
    if (timing.enabled != 0) host_timer_mark(&timing.mark1);

    // Only a pass-through query may be interrupted, unless interrupts are
    // off for the whole connection.
    connection->client.flags |= kCliConnNoInterrupt;
    if ((connection->flags & kConnectionNoInterrupt) == 0) {
        if ((table->request_flags & kRequestPassThroughQuery) != 0) {
            connection->client.flags &= ~kCliConnNoInterrupt;
        } else if (trace_dbms_on()) {
            host_trace_printf("ORACLE:---------INTERRUPT DISabled (not a Passthru' query)--------");
        }
    }

    CliCallContext context{engine, &connection->lock};
    r = host_cli<CliExecuteFn>(kCliSlotExecuteInterruptible)(&connection->client, &statement->client, 0, 0,
                                                             &context);

    if (timing.enabled != 0) {
        host_timer_mark(&timing.mark2);
        double elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
        timing.execute_last = elapsed;
        timing.execute_total += elapsed;
        if (timing.snapshot != 0 && sql_trace_on())
            host_trace_printf("DBMS_TIMER snapshot: %d seconds.", static_cast<int32_t>(elapsed));
    }
    if (sql_trace_on()) trace_execute(table, statement, engine);
    if (r != 0) return read_dbms_error(table, r, kStatusSelectExecuteFailed);

    statement->open_flag = 1;
    statement->rows_in_buffer = 0;
    statement->rows_delivered = 0;
    statement->row_index = 0;
    statement->end_of_data = 0;

    s = decide_read_ahead(table, connection, statement, globals);
    if (s != 0) return s;
    if (trace_dbms_on())
        host_trace_printf("ORACLE:  READBUFF option value set to %d.", static_cast<int32_t>(statement->rows_per_buffer));
    return 0;
}
