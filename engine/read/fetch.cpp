// Fetch and end of read. The rows of one array fetch are handed out one per
// call; an empty buffer triggers the next fetch, whose cumulative row count
// less the rows already delivered gives the rows new in it. Oracle's "no
// more data" (-1403) comes with the last rows, which are delivered before
// 2049 is answered.
#include "engine/read/fetch.h"

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/table_state.h"
#include "engine/read/pipelined_read.h"
#include "engine/read/row_conversion.h"

namespace {

constexpr int32_t kClientNoMoreData = -1403;

bool sql_trace_on() { return trace_settings().sql_text[0] != 0; }

// Resets the read counters, so that the next fetch_next_row fetches afresh.
void reset_read(EngineStatement* statement) {
    statement->open_flag = 1;
    statement->rows_in_buffer = 0;
    statement->rows_delivered = 0;
    statement->row_index = 0;
    statement->end_of_data = 0;
}

// One array fetch of the statement's rows per buffer, without the
// connection lock, timed when the table asks for it.
int32_t direct_fetch(TableHandle* table, EngineStatement* statement, uint64_t* cumulative) {
    ConnectionRecord* connection = table->request->connection;
    TableTiming& timing = table->timing;
    const bool timed = timing.enabled != 0 && timing.suspended == 0;
    const bool accumulated = timing.enabled != 0 && trace_timing_on();
    if (timed || accumulated) host_timer_mark(&timing.mark1);
    CliCallContext context{table_engine(table), &connection->lock};
    int32_t r = host_cli<CliFetchFn>(kCliSlotFetch)(&connection->client, &statement->client,
                                                    statement->rows_per_buffer, cumulative, &context);
    if (timed || accumulated) {
        host_timer_mark(&timing.mark2);
        double elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
        if (timed) {
            timing.fetch_last = elapsed;
            timing.fetch_total += elapsed;
            if (timing.snapshot != 0 && sql_trace_on())
                host_trace_printf("DBMS_TIMER snapshot: %d seconds.", static_cast<int32_t>(elapsed));
        }
        if (accumulated) timing.fetch_accumulator += elapsed;
    }
    return r;
}

// The next batch of rows into the row arrays: 0 with rows in the buffer,
// 2049 at the end of data, or the fetch failure.
Status next_batch(TableHandle* table, EngineStatement* statement) {
    if (statement->open_flag != 0) {
        statement->open_flag = 0;
    } else if (statement->end_of_data != 0) {
        return kResultEndOfData;
    }
    // The read-ahead ring is not built yet: ThreadIO_Init never leaves a
    // control, so every batch comes from a fetch of our own.
    uint64_t cumulative = statement->rows_delivered;
    int32_t r = direct_fetch(table, statement, &cumulative);
    if (r == kClientNoMoreData) {
        statement->end_of_data = 1;
    } else if (r != 0) {
        return read_dbms_error(table, r, kStatusFetchFailed);
    }
    // Never more rows than the arrays hold, whatever count came back.
    uint64_t fresh = cumulative > statement->rows_delivered ? cumulative - statement->rows_delivered : 0;
    if (fresh > statement->rows_per_buffer) fresh = statement->rows_per_buffer;
    if (trace_timing_on()) {
        if (trace_totals_on())
            host_trace_printf("%s:  The fetch time in seconds for %d rows is   %10.6f", "ORACLE",
                              static_cast<int32_t>(fresh), table->timing.fetch_accumulator);
        table->timing.fetch_accumulator = 0;
    }
    if (fresh == 0) return kResultEndOfData;
    if (trace_dbms_on()) host_trace_printf("ORACLE:  Rows fetched : %u", static_cast<uint32_t>(fresh));
    statement->rows_in_buffer = static_cast<uint32_t>(fresh);
    statement->row_index = 0;
    return 0;
}

}  // namespace

Status fetch_next_row(TableHandle* table) {
    EngineStatement* statement = table_state(table)->statements[kStatementRead];
    if (statement->rows_in_buffer == 0) {
        Status s = next_batch(table, statement);
        if (s != 0) return s;
    }
    Status s = convert_row(table, &statement->client, &statement->select_list, statement->row_index);
    if (s != 0) return s;
    statement->rows_in_buffer -= 1;
    statement->rows_delivered += 1;
    statement->row_index += 1;
    host_yield();
    return 0;
}

Status end_read(TableHandle* table, void*, void*) {
    TableState* state = table_state(table);
    EngineStatement* statement = state != nullptr ? state->statements[kStatementRead] : nullptr;
    if (statement == nullptr) return 0;
    reset_read(statement);
    if (statement->read_ahead == nullptr) return 0;
    Status s = ThreadIO_Term(&statement->read_ahead);
    if (s != 0 && trace_entry_on()) host_trace_printf("%s: non-success status=%d from ThreadIO_Term", "ORACLE", s);
    return 0;
}
