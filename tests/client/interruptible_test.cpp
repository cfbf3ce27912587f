// Interruptible execution: the call runs on a worker while the task waits,
// an attention breaks it with ORA-01013 and the session goes on; with the
// connection's no-interrupt flag, or without a worker, it runs on the
// caller's thread; the handlers of the end of the task break only once.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/host_calls.h"
#include "platform/oci/zeloci_procedures.h"
#include "tests/client/oci_call_probes.h"
#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

// Stays in its call until a break arrives, so a test that uses it must arrange for one.
constexpr const char* kLongQuery = "SELECT zeloci_wait_for_break() FROM DUAL";
constexpr const char* kCancelled = "ORA-01013: user requested cancel of current operation";
// What the attention handler returns to the host. It is checked both through the host's record of
// the last answer and by a direct call.
constexpr int32_t kAttentionAnswer = 12302;

// The attention handlers registered when the probe runs (before an execute).
Host* g_probed_host = nullptr;
// One entry for each execute: 1 when the call runs with the attention handler registered, 0 when
// it runs directly after the handlers are gone. The worker may append while the task waits, so the
// test reads the list only after the operation has returned.
std::vector<int32_t> g_handlers_at_execute;
void note_handlers() { g_handlers_at_execute.push_back(host_registered_handlers(g_probed_host).attention); }

// A procedure that runs until a break has come (it cannot see the break
// itself: it watches the count of OCIBreak calls), and the trigger's gate
// that lets the end of the task come only once the procedure runs.
constexpr const char* kHeldBlock = "BEGIN hold; END;";
constexpr auto kPoll = std::chrono::milliseconds(1);
// With the poll of one millisecond this bounds each wait at no less than ten seconds, so a break
// that never comes fails a test instead of hanging it.
constexpr int kPollLimit = 10000;
std::atomic<bool> g_hold_running{false};
sb4 hold_until_broken(void*, ub4, const ZelociArgument*, char*, size_t) {
    // The count is taken before the flag is raised. In the other order, a break that came in
    // between would already be part of the starting count, and the loop would run to its limit.
    int64_t breaks = oci_break_count();
    g_hold_running = true;
    // Ends on the first change of the count. The routine returns 0 in either case, so the -1013
    // that the test expects comes from the break and not from here.
    for (int i = 0; i < kPollLimit && oci_break_count() == breaks; ++i) std::this_thread::sleep_for(kPoll);
    return 0;
}
// Called as the host's trigger gate, it holds back the end of the task until the procedure has
// raised its flag. It gives up at the limit, so a procedure that never starts cannot block the
// host for good.
void until_hold_runs() {
    for (int i = 0; i < kPollLimit && !g_hold_running; ++i) std::this_thread::sleep_for(kPoll);
}

// The two ways to run a statement interruptibly. Most tests go through both, since each has its
// own entry point in the layer.
enum class Operation { kExecute, kExecImmediate };

class InterruptibleTest : public StatementTest {
protected:
    // The table is made through the plain exec of the base class, so it adds no worker, event or
    // handler to the host's counters.
    void SetUp() override {
        StatementTest::SetUp();
        exec("CREATE TABLE T (N NUMBER)");
        g_handlers_at_execute.clear();
        g_probed_host = host;
    }
    // The defined procedures, the execute hook and the probed host are global, so they are reset
    // here, or they would reach into the next test.
    void TearDown() override {
        zeloci_procedures_clear();
        set_execute_hook(nullptr);
        g_probed_host = nullptr;
        StatementTest::TearDown();
    }
    void dbms_trace() {
        TraceSettings trace{};
        trace.dbms_call = 1;
        host_set_trace(host, trace);
    }
    // Runs the statement through one of the interruptible operations: the
    // execute immediate of the text, or the prepare of the text and its
    // execute (once, for a change; without iterations, for a query).
    int32_t run(Operation operation, LayerStatement* s, const std::string& sql) {
        // The record may have served before, and a text left in it would be taken for this call's
        // message.
        s->clear_message();
        if (operation == Operation::kExecImmediate)
            return cli_exec_immediate_interruptible(&c_.conn, &s->stmt, sql.c_str(), nullptr);
        // Not interruptible itself. Only the execute goes to a worker, so a failed prepare returns
        // before any thread or event exists.
        int32_t r = cli_prepare(nullptr, &s->stmt, sql.c_str(), nullptr);
        if (r != 0) return r;
        // Decided by the first letters of the text: "SELECT" gives 0, which opens the query
        // without fetching, and anything else gives 1. A query in lower case would be run as a
        // change.
        uint32_t iterations = sql.rfind("SELECT", 0) == 0 ? 0 : 1;
        return cli_execute_interruptible(&c_.conn, &s->stmt, iterations, 0, nullptr);
    }
    int64_t rows_in_t() {
        // A failed query leaves -1, which matches no expected count.
        int64_t n = -1;
        // Counts over the session that did the inserts, so rows not yet committed are seen.
        EXPECT_EQ(observe_sql(&c_, "SELECT count(*) FROM T", &n), 0);
        return n;
    }
    bool traced(const std::string& part) {
        for (const std::string& line : host_trace_lines(host))
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

const Operation kBoth[] = {Operation::kExecute, Operation::kExecImmediate};
const char* name_of(Operation operation) { return operation == Operation::kExecute ? "execute" : "execute immediate"; }

TEST_F(InterruptibleTest, ACallRunsOnAWorkerWithTheHandlersInPlaceOnlyMeanwhile) {
    dbms_trace();
    set_execute_hook(&note_handlers);
    for (Operation operation : kBoth) {
        SCOPED_TRACE(name_of(operation));
        LayerStatement s(&c_);
        g_handlers_at_execute.clear();
        // The counters run on over the host's life, so each pass compares the values before and
        // after its own call.
        HostCounters before = host_counters(host);
        ASSERT_EQ(run(operation, &s, "INSERT INTO T VALUES (1)"), 0) << s.text();
        HostCounters after = host_counters(host);
        // Each thread, event and wait made for the call is matched by its release, so repeated
        // calls leave nothing open in the host.
        EXPECT_EQ(after.threads_created - before.threads_created, 1);
        EXPECT_EQ(after.threads_closed - before.threads_closed, 1);
        EXPECT_EQ(after.events_created - before.events_created, 1);
        EXPECT_EQ(after.events_closed - before.events_closed, 1);
        EXPECT_EQ(after.task_waits - before.task_waits, 1);
        // A single entry of 1 says two things: the statement was executed once, and one attention
        // handler was registered at that moment.
        EXPECT_EQ(g_handlers_at_execute, std::vector<int32_t>{1}) << "the attention handler is there during the call";
        EXPECT_EQ(host_registered_handlers(host).attention, 0);
        EXPECT_EQ(host_registered_handlers(host).task_end, 0);
    }
    // Both lines are looked for after the loop, when both operations have written to the trace.
    EXPECT_TRUE(traced("ORACLE:---------SELECT INTERRUPT ENABLED-----------"));
    EXPECT_TRUE(traced("ORACLE:---------INTERRUPT ENABLED-----------"));
    EXPECT_EQ(rows_in_t(), 2);
}

TEST_F(InterruptibleTest, TheNoInterruptFlagKeepsTheCallOnTheCallersThreadUntouched) {
    dbms_trace();
    // The flag lies in the connection, so it governs both operations and any statement run over
    // it.
    c_.conn.flags |= kCliConnNoInterrupt;
    for (Operation operation : kBoth) {
        SCOPED_TRACE(name_of(operation));
        LayerStatement s(&c_);
        ASSERT_EQ(run(operation, &s, "INSERT INTO T VALUES (1)"), 0) << s.text();
    }
    HostCounters c = host_counters(host);
    // Compared with zero and not with an earlier value, since nothing in this test, its set-up
    // included, may have used a worker.
    EXPECT_EQ(c.threads_created, 0);
    EXPECT_EQ(c.events_created, 0);
    EXPECT_EQ(c.attention_registrations, 0);
    EXPECT_EQ(c.task_end_registrations, 0);
    // The bare word is part of both trace lines of the interruptible path, so one search rules out
    // either.
    EXPECT_FALSE(traced("INTERRUPT"));
    EXPECT_EQ(rows_in_t(), 2);
}

TEST_F(InterruptibleTest, WithoutAWorkerTheCallRunsDirectlyOnceTheHandlersAreGone) {
    set_execute_hook(&note_handlers);
    for (HostTrigger refusal : {HostTrigger::kEventCreateFails, HostTrigger::kThreadCreateFails}) {
        for (Operation operation : kBoth) {
            SCOPED_TRACE(std::string(name_of(operation)) +
                         (refusal == HostTrigger::kEventCreateFails ? ", no event" : ", no thread"));
            LayerStatement s(&c_);
            g_handlers_at_execute.clear();
            // What an earlier call left: its record, long gone. No handler
            // of this call may find it.
            CliWaitRecord stale{};
            // The record is kept as a named value of the current task, which is where the handlers
            // look for it.
            void* io = module_host_kernel()->current_task->io_context;
            ASSERT_EQ(host_task_value_set(io, 1, "ORA_EOT", 7, &stale), 0);
            HostCounters before = host_counters(host);
            // Armed after the counters are read and disarmed straight after the run, so the
            // refusal touches only the call under test.
            host_arm_trigger(host, refusal, 1);
            int32_t r = run(operation, &s, "INSERT INTO T VALUES (1)");
            host_arm_trigger(host, refusal, 0);
            EXPECT_EQ(r, 0) << s.text();
            // The stale record would otherwise be taken for this call's own by a handler that ran
            // before a new one was stored.
            EXPECT_EQ(host_task_value_get(2, "ORA_EOT", 7), nullptr) << "emptied before the handlers came";
            HostCounters after = host_counters(host);
            EXPECT_EQ(after.threads_created, before.threads_created);
            // Compares the two differences instead of fixed numbers, because the event may or may
            // not exist by the time the worker is refused. An event that was made must be closed
            // again.
            EXPECT_EQ(after.events_created - before.events_created, after.events_closed - before.events_closed);
            // The handlers did get registered once. Together with the 0 noted at the execute, this
            // shows they were removed before the direct call.
            EXPECT_EQ(after.attention_registrations - before.attention_registrations, 1);
            EXPECT_EQ(g_handlers_at_execute, std::vector<int32_t>{0}) << "unregistered before the direct call";
            EXPECT_EQ(host_registered_handlers(host).task_end, 0);
        }
    }
    // Two refusals times two operations, with one row each: the fallback runs the statement
    // exactly once.
    EXPECT_EQ(rows_in_t(), 4);
}

TEST_F(InterruptibleTest, AnAttentionBreaksTheLongCallAndTheSessionGoesOn) {
    for (Operation operation : kBoth) {
        SCOPED_TRACE(name_of(operation));
        LayerStatement s(&c_);
        HostCounters before = host_counters(host);
        // Armed before the call, since the attention must arrive while the task is waiting for its
        // worker.
        host_arm_trigger(host, HostTrigger::kAttentionAtWait, 1);
        EXPECT_EQ(run(operation, &s, kLongQuery), -1013);
        EXPECT_EQ(s.text(), kCancelled);
        HostCounters after = host_counters(host);
        // At least one delivery is asked for, not an exact number.
        EXPECT_GT(after.attentions_delivered, before.attentions_delivered);
        EXPECT_EQ(after.last_attention_result, kAttentionAnswer);
        EXPECT_EQ(after.threads_closed - before.threads_closed, 1);
        EXPECT_EQ(host_registered_handlers(host).attention, 0);
        EXPECT_EQ(host_registered_handlers(host).task_end, 0);

        // A new statement over the same connection shows that the break ended the call and not the
        // session. One insert for each operation gives the two rows counted at the end.
        LayerStatement next(&c_);
        EXPECT_EQ(run(operation, &next, "INSERT INTO T VALUES (1)"), 0) << next.text();
    }
    EXPECT_EQ(rows_in_t(), 2);
}

TEST_F(InterruptibleTest, AnEndOfTheTaskBreaksTheCallOnceAndReleasesTheWorkerOnce) {
    // Makes the name used in the held block known to the OCI library of the test. It has to be
    // defined before the first run.
    ASSERT_EQ(zeloci_procedure_define_routine("HOLD", &hold_until_broken, nullptr), OCI_SUCCESS);
    // Without the gate the task could end before the procedure had taken its starting count, and
    // the break would then go unseen by its loop.
    host_set_trigger_gate(host, &until_hold_runs);
    for (Operation operation : kBoth) {
        SCOPED_TRACE(name_of(operation));
        LayerStatement s(&c_);
        // Lowered for each pass. Left raised by the first operation, it would open the gate at
        // once for the second.
        g_hold_running = false;
        HostCounters before = host_counters(host);
        int64_t breaks = oci_break_count();
        host_arm_trigger(host, HostTrigger::kTaskEndAtWait, 1);
        EXPECT_EQ(run(operation, &s, kHeldBlock), -1013);
        EXPECT_EQ(s.text(), kCancelled);
        HostCounters after = host_counters(host);
        EXPECT_EQ(after.task_ends_delivered - before.task_ends_delivered, 1);
        // Exactly one break, although more than one handler could send it while the task ends.
        EXPECT_EQ(oci_break_count() - breaks, 1);
        EXPECT_EQ(after.threads_created - before.threads_created, 1);
        EXPECT_EQ(after.threads_closed - before.threads_closed, 1) << "closed by the end of the task alone";
        EXPECT_EQ(after.events_closed - before.events_closed, 1);
        EXPECT_EQ(host_registered_handlers(host).attention, 0);
        EXPECT_EQ(host_registered_handlers(host).task_end, 0);
    }
}

// The call-backs as the host calls them, with the wait record of a call
// whose worker has ended (its kernel event set, its thread released).
TEST_F(InterruptibleTest, TheCallBacksBreakOnlyWhereTheyShouldAndWriteOnlyARecordOfTheCall) {
    HostKernelEvent storage{};
    HostKernelEvent* cell = nullptr;
    // Sets up the event and gives back the cell that the wait record will carry.
    ASSERT_EQ(host_event_init(&cell, &storage), 0);
    // Posted beforehand, so a handler that waits for the worker on this event returns at once. No
    // worker exists here that could post it.
    ASSERT_EQ(host_event_post(&storage), 0);
    void* io = module_host_kernel()->current_task->io_context;
    // The handlers get no connection as an argument. They find the one to break under this name in
    // the task's values.
    ASSERT_EQ(host_task_value_set(io, 1, "ORA_ENVH", 8, &c_.conn), 0);

    struct Case {
        const char* name;
        bool record;
        int32_t interrupted;
        int64_t cleanup_breaks;
    };
    // With interrupted at 1 a break has already gone out, so the cleanup sends none. At 0 it sends
    // one. With no record there is no call to end, and it sends none either.
    for (Case k : {Case{"after an attention", true, 1, 0}, Case{"without one", true, 0, 1},
                   Case{"before the record exists", false, 0, 0}}) {
        SCOPED_TRACE(k.name);
        CliWaitRecord record{};
        record.interrupted = k.interrupted;
        record.event_storage = cell;
        // In the last case a null is stored, which also takes away the pointer to the previous
        // pass's record, gone by then.
        ASSERT_EQ(host_task_value_set(io, 1, "ORA_EOT", 7, k.record ? &record : nullptr), 0);
        int64_t breaks = oci_break_count();
        EXPECT_EQ(cli_worker_cleanup(nullptr), 0);
        EXPECT_EQ(oci_break_count() - breaks, k.cleanup_breaks);

        // Counted anew, so the cleanup's own break does not mix with the attention's.
        breaks = oci_break_count();
        EXPECT_EQ(cli_attention_handler(nullptr), kAttentionAnswer);
        EXPECT_EQ(oci_break_count() - breaks, 1) << "an attention always breaks";
        // The handler marks the record it finds, which is what keeps a later cleanup from breaking
        // again. In the case without a record, the local one must stay at 0, since nothing pointed
        // the handler to it.
        EXPECT_EQ(record.interrupted, k.record ? 1 : k.interrupted);
    }
}

// CliOps index 27 of each built module: the break that also ends a fetch
// that does not come back, here a call running on another thread.
TEST_F(InterruptibleTest, TheBreakOperationOfEachModuleEndsARunningCall) {
    for (const char* name : {"qbcli11", "qbcli12"}) {
        SCOPED_TRACE(name);
        void* module = nullptr;
        ASSERT_EQ(host_load_module(host, std::string(name), &module), 0);
        std::string name8 = name;
        name8.resize(8, ' ');
        ASSERT_EQ(host_vector_bind(kCliInterfaceId, name8.c_str(), 1), 0);
        CliOps ops{};
        ASSERT_EQ(host_cli<CliOpsInitFn>(kCliSlotOpsInit)(&ops), 0);
        // Only the break comes from the module. The running call is made by the layer linked into
        // the test, so the connection is all that the two share.
        auto break_call = reinterpret_cast<CliBreakFn>(ops.ops[kCliOpBreak]);

        LayerStatement s(&c_);
        // Atomic because the loop below reads it while the other thread writes it. The plain
        // result needs no such care, as it is read only after the join.
        std::atomic<bool> done{false};
        int32_t result = 0;
        std::thread caller([&] {
            result = cli_exec_immediate(&c_.conn, &s.stmt, kLongQuery);
            done = true;
        });
        // A break before the call is under way changes nothing: break until it ends.
        while (!done) {
            // Must succeed even when no call is running yet, since the first breaks may come
            // before the other thread has reached the server.
            EXPECT_EQ(break_call(&c_.conn), 0) << c_.text();
            std::this_thread::sleep_for(kPoll);
        }
        caller.join();
        EXPECT_EQ(result, -1013);
        EXPECT_EQ(s.text(), kCancelled);
        // Comes last, because the break routine lies in the module and its address is of no use
        // after the unload.
        host_unload_module(host, module);
    }
}

}  // namespace
}  // namespace clitest
