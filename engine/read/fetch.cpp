// Fetch and end of read. The rows of one array fetch are handed out one per
// call; an empty buffer triggers the next batch, from the read-ahead ring
// when an I/O thread reads ahead, else from a fetch of our own. The
// cumulative row count less the rows already delivered gives the rows new
// in a batch. Oracle's "no more data" (-1403) comes with the last rows,
// which are delivered before 2049 is answered.
#include "engine/read/fetch.h"

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/pipelined_read.h"
#include "engine/read/row_conversion.h"

namespace {

constexpr int32_t kClientNoMoreData = -1403;

// Resets the read counters, so that the next fetch_next_row fetches afresh.
void reset_read(EngineStatement* statement) {
    statement->open_flag = 1;
    statement->rows_in_buffer = 0;
    statement->rows_delivered = 0;
    statement->row_index = 0;
    statement->end_of_data = 0;
}

// The timing of a fetch, or of the wait for a ring slot: into the
// handle's fetch time when the table is timed, and into the fetch-time
// accumulator as well when `accumulate` is asked and timings are collected.
struct FetchTimer {
    bool timed;
    bool accumulated;
};

FetchTimer start_fetch_timer(TableHandle* table, bool accumulate) {
    TableTiming& timing = table->timing;
    FetchTimer timer{timing.enabled != 0 && timing.suspended == 0, accumulate && timing.enabled != 0 && trace_timing_on()};
    if (timer.timed || timer.accumulated) host_timer_mark(&timing.mark1);
    return timer;
}

void stop_fetch_timer(TableHandle* table, const FetchTimer& timer) {
    if (!timer.timed && !timer.accumulated) return;
    TableTiming& timing = table->timing;
    host_timer_mark(&timing.mark2);
    double elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
    if (timer.timed) {
        timing.fetch_last = elapsed;
        timing.fetch_total += elapsed;
        if (timing.snapshot != 0 && sql_trace_on())
            host_trace_printf("DBMS_TIMER snapshot: %d seconds.", static_cast<int32_t>(elapsed));
    }
    if (timer.accumulated) timing.fetch_accumulator += elapsed;
}

// One array fetch of the statement's rows per buffer, without the
// connection lock.
int32_t direct_fetch(TableHandle* table, EngineStatement* statement, uint64_t* cumulative) {
    ConnectionRecord* connection = table->request->connection;
    FetchTimer timer = start_fetch_timer(table, true);
    CliCallContext context{table_engine(table), &connection->lock};
    int32_t r = host_cli<CliFetchFn>(kCliSlotFetch)(&connection->client, &statement->client,
                                                    statement->rows_per_buffer, cumulative, &context);
    stop_fetch_timer(table, timer);
    return r;
}

// ---- The task's side of the read-ahead ring ----------------------------

constexpr int32_t kWaitOneEvent = 1;
constexpr int32_t kWaitFlag = 1;
constexpr uint8_t kWaitAlertable = 1;
constexpr int32_t kWaitNoLimit = -1;
// How long end_read gives a running I/O thread to stop by itself.
constexpr int32_t kStopWaitMs = 2000;
constexpr int32_t kExceptionTextBytes = 256;
constexpr int32_t kFatalKind = 3;
constexpr Status kStatusPipelineFatal = status_from_bits(0x80000805u);

// A failed event post, wait or clear leaves the ring in no known state.
Status ring_fatal(const char* format, Status rc) {
    host_log_printf(format, "ORACLE", rc);
    host_log_flush();
    host_fatal_error(kFatalKind, kStatusPipelineFatal);
    return kStatusPipelineFatal;
}

// The next filled slot: the slot handed out last goes back to the thread,
// the task waits until the slot is done and points the statement's columns
// at its arrays. *status and *cumulative are the slot's fetch result.
Status take_ring_slot(TableHandle* table, ThreadIOControl* control, int32_t* status, uint64_t* cumulative) {
    if (control->first_buffer != 0) {
        control->first_buffer = 0;
    } else {
        HostEvent* request = control->task_slot->previous->request_event;
        if (request->ops->post(request) != 0)
            return ring_fatal("%s: Pipelined I/O fatal error on call to jwtEventPost", 0);
    }
    if (control->simulated != 0) thread_io_run_inline(control);

    ThreadIOSlot* slot = control->task_slot;
    HostKernelEvent* done = slot->kernel_cell;
    if (done->set_state.load(std::memory_order_acquire) == 0) {
        FetchTimer timer = start_fetch_timer(table, false);
        Status s = wtgwait(nullptr, kWaitOneEvent, kWaitFlag, &done);
        stop_fetch_timer(table, timer);
        if (s != 0) return ring_fatal("%s: Pipelined I/O fatal error on call to wtgwait, rc=%d", s);
    }
    // A slot the thread faulted on stays done: the thread is gone, and a
    // second call must report the fault again rather than wait for it.
    const bool faulted = (slot->flags & kThreadIOSlotException) != 0;
    if (slot->status == 0 && !faulted) {
        Status s = wtgclr(done);
        if (s != 0) return ring_fatal("%s: Pipelined I/O fatal error on call to wtgclr, rc=%d", s);
    }
    if (faulted) {
        char text[kExceptionTextBytes];
        int32_t n = host_snprintf(text, kExceptionTextBytes,
                                  "RDBMS I/O thread exception. Exception code=%d, in_RDBMS_call=%d",
                                  control->exception_code, static_cast<int32_t>(control->in_client_call.load()));
        if (n < 0) n = 0;
        if (n >= kExceptionTextBytes) n = kExceptionTextBytes - 1;
        text[n] = '\0';
        host_msg_set_inserts(1, text, n + 1);
        return kStatusFetchFailed;
    }

    *cumulative = slot->cumulative_rows;
    *status = slot->status;
    CliColumnSet* set = control->stride_set;
    for (uint32_t i = 0; i < set->count; ++i) {
        set->columns[i].value = slot->columns[i].value;
        set->columns[i].indicators = slot->columns[i].indicators;
        set->columns[i].lengths = slot->columns[i].lengths;
    }
    if (*status == 0) control->task_slot = slot->next;
    return 0;
}

// Asks the thread to stop. Every request is posted, not only the one at
// the thread's cursor: by the time the thread waits again its cursor may
// have moved on to another slot.
void ask_io_thread_to_stop(ThreadIOControl* control) {
    control->stop.store(1);
    ThreadIOSlot* slot = thread_io_slots(control);
    for (int32_t i = 0; i < control->slot_count; ++i, slot = slot->next)
        slot->request_event->ops->post(slot->request_event);
}

// Stops an I/O thread that still runs; one hanging in a fetch after the
// grace period has that fetch broken. Returns once the thread has ended.
void stop_io_thread(ThreadIOControl* control) {
    HostEvent* exit = control->exit_event;
    if (control->simulated != 0 || exit == nullptr || exit->ops->poll(exit) != 0) return;
    HostThread* waiter = control->creator;
    ask_io_thread_to_stop(control);
    if (waiter->ops->wait(waiter, 1, &exit, nullptr, kWaitAlertable, kStopWaitMs) == 0) {
        if (trace_entry_on()) host_trace_printf("%s: Pipelined I/O thread gracefully self-terminated", "ORACLE");
        return;
    }
    host_log_printf("%s: Pipelined I/O thread did not timely terminate", "ORACLE");
    host_log_flush();
    if (control->in_client_call.load() != 0) {
        host_log_printf("%s: attempting to cancel Pipelined I/O request", "ORACLE");
        host_log_flush();
        reinterpret_cast<CliBreakFn>(control->ops->ops[kCliOpBreak])(control->client_connection);
    }
    ask_io_thread_to_stop(control);
    waiter->ops->wait(waiter, 1, &exit, nullptr, kWaitAlertable, kWaitNoLimit);
    host_log_printf("%s: Pipelined I/O thread terminated on 2nd attempt", "ORACLE");
    host_log_flush();
}

// The next batch of rows into the row arrays: 0 with rows in the buffer,
// 2049 at the end of data, or the fetch failure.
Status next_batch(TableHandle* table, EngineStatement* statement) {
    if (statement->open_flag != 0) {
        statement->open_flag = 0;
    } else if (statement->end_of_data != 0) {
        return kResultEndOfData;
    }
    uint64_t cumulative = statement->rows_delivered;
    int32_t r = 0;
    if (statement->read_ahead != nullptr) {
        Status s = take_ring_slot(table, statement->read_ahead, &r, &cumulative);
        if (s != 0) return s;
    } else {
        r = direct_fetch(table, statement, &cumulative);
    }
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
    ThreadIOControl* control = statement->read_ahead;
    if (control == nullptr) return 0;
    stop_io_thread(control);
    // The statement's columns go back to its own arrays.
    if (control->flag1 == 0 && control->flag2 == 0) {
        CliColumnSet* set = control->column_set;
        set->values = control->saved_values;
        set->indicators = control->saved_indicators;
        set->lengths = control->saved_lengths;
        point_row_columns(control->stride_set->columns, control->stride_set->count, set->values, set->indicators,
                          set->lengths);
    }
    Status s = ThreadIO_Term(&statement->read_ahead);
    if (s != 0 && trace_entry_on()) host_trace_printf("%s: non-success status=%d from ThreadIO_Term", "ORACLE", s);
    return 0;
}
