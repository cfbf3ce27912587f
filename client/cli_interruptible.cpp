// Interruptible execution: a long OCI call runs on a worker thread while the
// calling task waits in the host, so that a user's interrupt (a host
// attention) can break it with OCIBreak. Where the connection forbids it,
// or no worker can be made, the same call runs on the caller's thread.
//
// The task values "ORA_ENVH" and "ORA_EOT" lead the host's call-backs,
// which run on other threads, to the connection and to the caller's wait
// record. "ORA_EOT" is emptied before the handlers are registered, so that
// a call-back that comes before this call's record exists finds none
// rather than the record of an earlier call, long gone from its stack.
#include "client/cli_error.h"
#include "client/cli_operations.h"
#include "common/host_calls.h"
#include "common/trace.h"

namespace {

constexpr char kValueConnection[] = "ORA_ENVH";
constexpr int32_t kValueConnectionLength = 8;
constexpr char kValueWaitRecord[] = "ORA_EOT";
constexpr int32_t kValueWaitRecordLength = 7;
constexpr int32_t kScopeSet = 1;
constexpr int32_t kScopeGet = 2;
constexpr int32_t kAttentionFirst = 1;
constexpr int32_t kAttentionSecond = 1;
constexpr int32_t kAttentionHandled = 12302;
constexpr int32_t kWaitOneEvent = 1;
constexpr int32_t kWaitFlag = 1;

void* task_io_context() {
    const HostKernel* kernel = module_host_kernel();
    return kernel->no_task == 0 && kernel->current_task != nullptr ? kernel->current_task->io_context : nullptr;
}

CliWaitRecord* current_wait_record() {
    return static_cast<CliWaitRecord*>(host_task_value_get(kScopeGet, kValueWaitRecord, kValueWaitRecordLength));
}

CliConnection* current_connection() {
    return static_cast<CliConnection*>(host_task_value_get(kScopeGet, kValueConnection, kValueConnectionLength));
}

// Closes the worker and its done event once: the caller after its wait and
// the end-of-task call-back may both come here, and only the one that takes
// the thread out of the record closes.
void close_worker(CliWaitRecord* record) {
    HostThread* thread = __atomic_exchange_n(&record->thread, nullptr, __ATOMIC_ACQ_REL);
    if (thread == nullptr) return;
    thread->ops->close(thread);
    record->done_event->ops->close(record->done_event);
}

void unregister_handlers() {
    host_attention_unregister(kAttentionFirst, kAttentionSecond);
    host_callback_forget(reinterpret_cast<void*>(&cli_attention_handler));
    host_task_end_unregister(&cli_worker_cleanup);
    host_callback_forget(reinterpret_cast<void*>(&cli_worker_cleanup));
}

// Runs the task's worker while the caller waits, with the handlers in
// place. True with the worker's result in the task; false when no done
// event or no worker could be made, and the caller then runs the call
// itself. Either way the handlers are gone again on return.
bool run_on_worker(CliConnection* conn, CliExecTask* task, HostThreadRoutine worker, const char* trace_line) {
    HostKernelEvent storage{};
    HostKernelEvent* cell = nullptr;
    host_event_init(&cell, &storage);
    if (trace_dbms_on()) host_trace_printf("%s", trace_line);

    void* io_context = task_io_context();
    host_task_value_set(io_context, kScopeSet, kValueConnection, kValueConnectionLength, conn);
    host_task_value_set(io_context, kScopeSet, kValueWaitRecord, kValueWaitRecordLength, nullptr);
    host_attention_register(kAttentionFirst, kAttentionSecond, &cli_attention_handler);
    host_task_end_register(&cli_worker_cleanup);

    // Lives until the handlers are gone: an attention may still read it
    // after the wait.
    CliWaitRecord record{};
    bool ran = false;
    PlatformServices* platform = module_platform();
    HostEventAttributes attributes{};
    attributes.initially_set = 0;
    attributes.manual_reset = 0;
    attributes.kernel_event = cell;
    HostEvent* done = platform->ops->event_create(platform, &attributes, 0, nullptr);
    if (done != nullptr) {
        task->result = 0;
        task->done = 0;
        HostThreadStart start{worker, task, done};
        HostThread* thread = platform->ops->thread_create(platform, &start, 0, nullptr);
        if (thread == nullptr) {
            done->ops->close(done);
        } else {
            record.interrupted = 0;
            record.thread = thread;
            record.event_storage = cell;
            record.done_event = done;
            record.attention_handler = &cli_attention_handler;
            record.cleanup_handler = &cli_worker_cleanup;
            host_task_value_set(io_context, kScopeSet, kValueWaitRecord, kValueWaitRecordLength, &record);
            wtgwait(nullptr, kWaitOneEvent, kWaitFlag, &cell);
            close_worker(&record);
            ran = true;
        }
    }
    unregister_handlers();
    return ran;
}

}  // namespace

int32_t cli_exec_worker(void* parameter) {
    auto* task = static_cast<CliExecTask*>(parameter);
    task->result = cli_execute(task->connection, task->statement, task->argument.execute.iterations,
                               task->argument.execute.fourth, nullptr);
    __atomic_store_n(&task->done, 1, __ATOMIC_RELEASE);
    return 0;
}

int32_t cli_exec_immediate_worker(void* parameter) {
    auto* task = static_cast<CliExecTask*>(parameter);
    task->result = cli_exec_immediate(task->connection, task->statement, task->argument.sql);
    __atomic_store_n(&task->done, 1, __ATOMIC_RELEASE);
    return 0;
}

int32_t cli_execute_interruptible(CliConnection* conn, CliStatement* stmt, uint32_t iterations, uint32_t fourth,
                                  CliCallContext* ctx) {
    if ((conn->flags & kCliConnNoInterrupt) != 0) return cli_execute(conn, stmt, iterations, fourth, ctx);
    CliExecTask task{};
    task.connection = conn;
    task.statement = stmt;
    task.argument.execute.iterations = iterations;
    task.argument.execute.fourth = fourth;
    if (run_on_worker(conn, &task, &cli_exec_worker, "ORACLE:---------SELECT INTERRUPT ENABLED-----------"))
        return task.result;
    return cli_execute(conn, stmt, iterations, fourth, ctx);
}

int32_t cli_exec_immediate_interruptible(CliConnection* conn, CliStatement* stmt, const char* sql,
                                         CliCallContext*) {
    if ((conn->flags & kCliConnNoInterrupt) != 0) return cli_exec_immediate(conn, stmt, sql);
    CliExecTask task{};
    task.connection = conn;
    task.statement = stmt;
    task.argument.sql = sql;
    if (run_on_worker(conn, &task, &cli_exec_immediate_worker, "ORACLE:---------INTERRUPT ENABLED-----------"))
        return task.result;
    return cli_exec_immediate(conn, stmt, sql);
}

// The user's interrupt: the worker's OCI call ends with a failure, which
// becomes the operation's result.
int32_t cli_attention_handler(void*) {
    CliConnection* conn = current_connection();
    if (conn != nullptr) cli_break(conn);
    CliWaitRecord* record = current_wait_record();
    if (record != nullptr) __atomic_store_n(&record->interrupted, 1, __ATOMIC_RELEASE);
    return kAttentionHandled;
}

// The task ends while a caller still waits: the call is broken (once: not
// again after an attention), the worker is waited for and released, and
// the handlers are dropped. Before the call's record exists there is no
// worker to wait for, and nothing is done.
int32_t cli_worker_cleanup(void*) {
    CliWaitRecord* record = current_wait_record();
    CliConnection* conn = current_connection();
    if (record == nullptr) return 0;
    if (__atomic_load_n(&record->interrupted, __ATOMIC_ACQUIRE) == 0 && conn != nullptr) cli_break(conn);
    wtgwait(nullptr, kWaitOneEvent, kWaitFlag, &record->event_storage);
    if (__atomic_load_n(&record->thread, __ATOMIC_ACQUIRE) != nullptr) {
        close_worker(record);
        host_attention_unregister(kAttentionFirst, kAttentionSecond);
        host_callback_forget(reinterpret_cast<void*>(record->attention_handler));
        host_callback_forget(reinterpret_cast<void*>(record->cleanup_handler));
    }
    return 0;
}

int32_t cli_break(CliConnection* conn) {
    return cli_capture(&conn->error,
                       OCIBreak(conn->service_context, static_cast<OCIError*>(conn->error.error_handle)));
}
