// The pipelined read: reads through the I/O thread's ring give the rows a
// direct read gives, for tables many rings long, with the data ending in
// the middle of a slot or on its edge; a fetch error and a fault in the I/O
// thread reach the task through their slot; a read ended or a table closed
// in the middle stops the thread, also one that hangs in a fetch; a ring
// that cannot be set up leaves the read to direct fetches. Every ring gives
// back each thread, event and heap it made.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "common/host_calls.h"
#include "engine/core/engine_globals.h"
#include "engine/read/pipelined_read.h"
#include "engine/read/row_conversion.h"
#include "tests/engine/read_fixture.h"

namespace readtest {
namespace {

using EndReadFn = Status (*)(TableHandle*, void*, void*);

constexpr char kRingMade[] = "ORACLE: ThreadIO_Init, status=0, ";

// The platform objects made and given back so far.
struct Made {
    int64_t threads, threads_closed, events, events_closed, heaps, heaps_destroyed;
};
Made made_so_far(Host* host) {
    HostCounters c = host_counters(host);
    return {c.threads_created, c.threads_closed, c.events_created, c.events_closed, c.heaps_created,
            c.heaps_destroyed};
}

class RingTest : public ReadTest {
protected:
    // The engine reads ZEL_BRIDGE_PIPELINEREAD when it starts.
    void start_with(const std::optional<std::string>& pipeline, const std::optional<std::string>& debug = {}) {
        config.environment["ZEL_BRIDGE_PIPELINEREAD"] = pipeline;
        config.options["CPUCOUNT"] = std::string("4");
        config.options["DEBUG"] = debug;
        config.fatal_error_returns = true;
        ReadTest::SetUp();
    }
    void SetUp() override { start_with(std::string("ON")); }

    EngineGlobals* globals() { return engine_globals(engine.engine); }
    Status end_read(OpenRead* open) {
        return engine_slot_fn<EndReadFn>(engine.engine, kSlotEndRead)(open->table->table, nullptr, nullptr);
    }
    // Opens and starts the read; the ring must have been set up.
    void start_ring(const std::string& name, uint32_t buffsize, OpenRead* open) {
        ReadSetup setup;
        setup.dataset_options = "BUFFSIZE=" + std::to_string(buffsize);
        ASSERT_EQ(hex(open_read(name, setup, open)), hex(0));
        ASSERT_NE(read_statement(open->table)->read_ahead, nullptr) << "the read reads ahead";
    }
    // Every thread, event and heap made since `before` was given back.
    void expect_all_released(const Made& before) {
        Made now = made_so_far(host);
        EXPECT_EQ(now.threads - before.threads, now.threads_closed - before.threads_closed);
        EXPECT_EQ(now.events - before.events, now.events_closed - before.events_closed);
        EXPECT_EQ(now.heaps - before.heaps, now.heaps_destroyed - before.heaps_destroyed);
    }
    void forget(OpenRead* open) {
        for (auto it = reads_.begin(); it != reads_.end(); ++it)
            if (*it == open) {
                reads_.erase(it);
                return;
            }
    }
};

// A case's description as a test name.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.what; *p != '\0'; ++p)
        name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return name;
}

// The thread has left its body once its exit event is set.
void wait_for_thread_end(ThreadIOControl* control) {
    while (control->exit_event->ops->poll(control->exit_event) == 0) std::this_thread::yield();
}

void expect_numbered(const std::vector<SuiteRow>& rows, int64_t count) {
    ASSERT_EQ(static_cast<int64_t>(rows.size()), count);
    for (int64_t i = 0; i < count; ++i) {
        ASSERT_EQ(rows[i][0].number, static_cast<double>(i + 1)) << "row " << i;
        ASSERT_EQ(trimmed(rows[i][1].text), "ROW" + std::to_string(i + 1)) << "row " << i;
    }
}

// ---------------------------------------------------------------------------
// Whole reads through the ring.
// ---------------------------------------------------------------------------

struct RingCase {
    const char* what;
    std::optional<std::string> pipeline;  // ZEL_BRIDGE_PIPELINEREAD
    std::optional<std::string> debug;     // DEBUG
    int64_t rows;
    uint32_t buffsize;                    // 0: the defaults
    int32_t slots;                        // the ring's size
    int32_t simulated;
};
void PrintTo(const RingCase& c, std::ostream* out) { *out << c.what; }

class RingReadTest : public RingTest, public ::testing::WithParamInterface<RingCase> {
protected:
    void SetUp() override { start_with(GetParam().pipeline, GetParam().debug); }
};

// The rows come in order, each once, as a direct read of the same table
// gives them, and nothing of the ring stays behind.
TEST_P(RingReadTest, TheRingGivesTheRowsOfADirectRead) {
    const RingCase& c = GetParam();
    make_numbered_table("RING", c.rows);
    ReadSetup setup;
    if (c.buffsize > 0) setup.dataset_options = "BUFFSIZE=" + std::to_string(c.buffsize);

    globals()->read_ahead_switch = 0;
    OpenRead direct;
    ASSERT_EQ(hex(open_read("RING", setup, &direct)), hex(0));
    ASSERT_EQ(read_statement(direct.table)->read_ahead, nullptr);
    std::vector<SuiteRow> expected = fetch_all(&direct);
    finish(&direct);
    expect_numbered(expected, c.rows);

    globals()->read_ahead_switch = 1;
    const Made before = made_so_far(host);
    host_clear_sinks(host);
    OpenRead open;
    ASSERT_EQ(hex(open_read("RING", setup, &open)), hex(0));
    const uint32_t per_fetch = read_statement(open.table)->rows_per_buffer;
    ASSERT_NE(read_statement(open.table)->read_ahead, nullptr);
    std::vector<std::string> lines = traces_with("ORACLE: ThreadIO_Init, ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(kRingMade) + "numRows=" + std::to_string(per_fetch) +
                            ", NumBuffers=" + std::to_string(c.slots) + ", simulated=" + std::to_string(c.simulated));
    probe_.install(host_kernel(host), connection());
    std::vector<SuiteRow> rows = fetch_all(&open);
    SuiteRow row;
    EXPECT_EQ(suite_read_next(&open.read, &row), kResultEndOfData) << "the end stays the end";
    EXPECT_EQ(probe_.count(kCliSlotFetch), 0) << "only the ring fetched";
    probe_.remove();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i][0].number, expected[i][0].number) << "row " << i;
        ASSERT_EQ(rows[i][1].text, expected[i][1].text) << "row " << i;
    }
    finish(&open);
    EXPECT_EQ(read_statement(open.table)->read_ahead, nullptr);
    expect_all_released(before);
    if (c.simulated != 0) {
        EXPECT_EQ(made_so_far(host).threads, before.threads) << "no thread in simulated mode";
    }
}

const RingCase kRingCases[] = {
    {"ends in the middle of a slot", "ON", std::nullopt, 100, 7, 4, 0},
    {"ends on the edge of a slot", "ON", std::nullopt, 84, 7, 4, 0},
    {"one row a slot", "DEVELOPMENT_TEST_MODE", "NUMBUFFERS=3", 20, 1, 3, 0},
    {"a ring of one slot", "-1", std::nullopt, 1050, 100, 1, 0},
    {"a ring of 8 slots", "-8", std::nullopt, 2000, 100, 8, 0},
    {"an empty table", "ON", std::nullopt, 0, 10, 4, 0},
    {"the automatic rule", std::nullopt, std::nullopt, 30000, 0, 4, 0},
    {"simulated", "PLX_SIMULATED_PIPELINEREAD_NOJW", std::nullopt, 100, 7, 4, 1},
    {"simulated, ends on the edge of a burst", "PLX_SIMULATED_PIPELINEREAD_NOJW", std::nullopt, 56, 7, 4, 1},
    {"test mode, simulated ring of 3", "DEVELOPMENT_TEST_MODE", "plx_simulated_pipelineread_nojw numbuffers = 3",
     40, 6, 3, 1},
    {"test mode, ring of 2", "DEVELOPMENT_TEST_MODE", "NUMBUFFERS=2", 40, 6, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Rings, RingReadTest, ::testing::ValuesIn(kRingCases),
                         case_name<RingCase>);

// An INTERVAL YEAR TO MONTH value is a descriptor that each fetch refills:
// such a select list is read directly, so every row keeps its own value.
TEST_F(RingTest, AnIntervalYearToMonthColumnIsNotReadAhead) {
    make_numbered_table("MONTHS_SOURCE", 60);
    fresh_table("MONTHS", "N NUMBER, YM INTERVAL YEAR TO MONTH");
    ASSERT_EQ(run_sql("INSERT INTO MONTHS SELECT N, NUMTOYMINTERVAL(N, 'MONTH') FROM MONTHS_SOURCE"), 0);
    OpenRead open;
    ReadSetup setup;
    setup.dataset_options = "BUFFSIZE=7";
    setup.query = "SELECT N, YM FROM MONTHS ORDER BY N";
    ASSERT_EQ(hex(open_read("MONTHS", setup, &open)), hex(0));
    EXPECT_EQ(read_statement(open.table)->read_ahead, nullptr);
    std::vector<SuiteRow> rows = fetch_all(&open);
    ASSERT_EQ(rows.size(), 60u);
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i][1].number, rows[i][0].number) << "row " << i;
    finish(&open);
}

// ---------------------------------------------------------------------------
// Fetches of the I/O thread that fail, fault or hang. The thread fetches
// through the CliOps table of the EngineGlobals, where these stand in.
// ---------------------------------------------------------------------------

CliFetchFn g_fetch = nullptr;
std::atomic<int> g_fetches{0};
int g_fail_at = 0;      // the Nth fetch fails
int g_fault_at = 0;     // the Nth fetch faults
int g_hang_at = 0;      // the Nth fetch waits for a break
Host* g_host = nullptr;
std::mutex g_hang_mutex;
std::condition_variable g_hang_changed;
bool g_broken = false;
std::atomic<int> g_breaks{0};
constexpr uint32_t kFaultCode = 0xC0000005u;

int32_t standing_fetch(void* connection, CliStatement* statement, uint32_t rows, uint64_t* cumulative,
                       CliCallContext* context) {
    const int n = g_fetches.fetch_add(1) + 1;
    if (n == g_fail_at) {
        const char text[] = "ORA-03113: end-of-file on communication channel";
        std::memcpy(statement->error.message, text, sizeof text);
        *statement->error.message_length = static_cast<int32_t>(sizeof text - 1);
        return -3113;
    }
    if (n == g_fault_at) host_raise_thread_exception(g_host, kFaultCode);
    if (n == g_hang_at) {
        std::unique_lock<std::mutex> lock(g_hang_mutex);
        g_hang_changed.notify_all();
        g_hang_changed.wait(lock, [] { return g_broken; });
        return -1013;
    }
    return g_fetch(connection, statement, rows, cumulative, context);
}

int32_t standing_break(CliConnection*) {
    g_breaks.fetch_add(1);
    std::lock_guard<std::mutex> lock(g_hang_mutex);
    g_broken = true;
    g_hang_changed.notify_all();
    return 0;
}

class RingFailureTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        g_host = host;
        g_fetches = 0;
        g_fail_at = g_fault_at = g_hang_at = 0;
        g_broken = false;
        g_breaks = 0;
        CliOps& ops = globals()->cli_ops;
        g_fetch = reinterpret_cast<CliFetchFn>(ops.ops[kCliOpFetch]);
        saved_break_ = ops.ops[kCliOpBreak];
        ops.ops[kCliOpFetch] = reinterpret_cast<void*>(&standing_fetch);
        ops.ops[kCliOpBreak] = reinterpret_cast<void*>(&standing_break);
    }
    void TearDown() override {
        CliOps& ops = globals()->cli_ops;
        ops.ops[kCliOpFetch] = reinterpret_cast<void*>(g_fetch);
        ops.ops[kCliOpBreak] = saved_break_;
        RingTest::TearDown();
    }
    // Rows until the first non-zero answer, which is returned.
    Status read_until_failure(OpenRead* open, int64_t* delivered) {
        SuiteRow row;
        Status s = 0;
        *delivered = 0;
        while ((s = suite_read_next(&open->read, &row)) == 0) ++*delivered;
        return s;
    }
    void* saved_break_ = nullptr;
};

// The rows of the slots before the failing one are delivered; then the
// DBMS text, again on the next call, and the read ends without a wait.
TEST_F(RingFailureTest, AFetchErrorOfTheThreadReachesTheTaskAfterTheRowsBeforeIt) {
    make_numbered_table("FAILS", 60);
    g_fail_at = 3;
    const Made before = made_so_far(host);
    OpenRead open;
    start_ring("FAILS", 10, &open);
    int64_t delivered = 0;
    Status s = read_until_failure(&open, &delivered);
    EXPECT_EQ(delivered, 20);
    EXPECT_EQ(hex(s), hex(kStatusFetchFailed));
    EXPECT_EQ(open.table->table->error.native_code, -3113);
    EXPECT_EQ(host_status_text(host, s), "ORACLE fetch error: ORA-03113: end-of-file on communication channel");
    SuiteRow row;
    EXPECT_EQ(hex(suite_read_next(&open.read, &row)), hex(kStatusFetchFailed)) << "the failure stays";
    ThreadIOControl* control = read_statement(open.table)->read_ahead;
    wait_for_thread_end(control);
    EXPECT_EQ(control->thread_state.load(), -3113);
    finish(&open);
    EXPECT_EQ(g_fetches.load(), 3) << "the thread stopped at the failure";
    expect_all_released(before);
    EXPECT_TRUE(logs().empty()) << logs()[0];
}

// A fault inside the thread's fetch marks its slot: the task answers the
// exception text when it reaches that slot, and again when asked again.
TEST_F(RingFailureTest, AFaultInTheThreadIsReportedOnItsSlot) {
    make_numbered_table("FAULTS", 60);
    g_fault_at = 2;
    const Made before = made_so_far(host);
    OpenRead open;
    start_ring("FAULTS", 10, &open);
    int64_t delivered = 0;
    Status s = read_until_failure(&open, &delivered);
    EXPECT_EQ(delivered, 10);
    ASSERT_EQ(hex(s), hex(kStatusFetchFailed));
    const std::string text = "ORACLE fetch error: RDBMS I/O thread exception. Exception code=" +
                             std::to_string(static_cast<int32_t>(kFaultCode)) + ", in_RDBMS_call=1";
    EXPECT_EQ(host_status_text(host, s), text);
    ThreadIOControl* control = read_statement(open.table)->read_ahead;
    wait_for_thread_end(control);
    EXPECT_EQ(control->thread_state.load(), kThreadIOStateException);
    SuiteRow row;
    s = suite_read_next(&open.read, &row);
    EXPECT_EQ(host_status_text(host, s), text) << "asked again, the fault is told again";
    finish(&open);
    expect_all_released(before);
}

// orclose of a table whose read still runs stops the I/O thread before the
// statement and its arrays go.
TEST_F(RingFailureTest, ClosingTheTableInTheMiddleOfTheReadStopsTheThread) {
    make_numbered_table("CLOSED", 500);
    const Made before = made_so_far(host);
    OpenRead open;
    start_ring("CLOSED", 10, &open);
    SuiteRow row;
    for (int i = 0; i < 15; ++i) ASSERT_EQ(suite_read_next(&open.read, &row), 0);
    ASSERT_EQ(row[0].number, 15.0);
    forget(&open);
    EXPECT_EQ(hex(suite_table_close(open.table)), hex(0));
    EXPECT_EQ(open.table->table->state, nullptr);
    expect_all_released(before);
    EXPECT_LT(g_fetches.load(), 50) << "the thread stopped early";
}

// end_read in the middle: the thread waits for a request, sees the stop
// flag and ends; after a new execute the statement reads again from the
// start.
TEST_F(RingFailureTest, EndReadInTheMiddleStopsTheThreadGracefully) {
    make_numbered_table("MIDDLE", 500);
    TraceSettings trace{};
    trace.routine_entry = 1;
    host_set_trace(host, trace);
    OpenRead open;
    start_ring("MIDDLE", 10, &open);
    SuiteRow row;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(suite_read_next(&open.read, &row), 0);
    host_clear_sinks(host);
    ASSERT_EQ(end_read(&open), 0);
    EXPECT_EQ(traces_with("ORACLE: Pipelined I/O thread gracefully self-terminated").size(), 1u);
    EXPECT_TRUE(traces_with("non-success status").empty());
    EXPECT_TRUE(logs().empty());
    EngineStatement* statement = read_statement(open.table);
    EXPECT_EQ(statement->read_ahead, nullptr);
    EXPECT_EQ(statement->select_list.columns[0].value, statement->select_list.values)
        << "the columns point at the statement's own arrays again";
    using ExecuteFn = Status (*)(TableHandle*, GateKeyRequest*, void*, void*);
    ASSERT_EQ(engine_slot_fn<ExecuteFn>(engine.engine, kSlotSelectExecute)(open.table->table, nullptr, nullptr,
                                                                            nullptr),
              0);
    expect_numbered(fetch_all(&open), 500);
    finish(&open);
}

// A new execute, or the release of the row arrays, while the thread still
// reads ahead: the thread is stopped and its ring released first.
TEST_F(RingTest, AnExecuteOrABufferReleaseWithoutEndReadStopsTheThreadFirst) {
    make_numbered_table("AGAIN", 500);
    const Made before = made_so_far(host);
    OpenRead open;
    start_ring("AGAIN", 10, &open);
    SuiteRow row;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(suite_read_next(&open.read, &row), 0);
    using ExecuteFn = Status (*)(TableHandle*, GateKeyRequest*, void*, void*);
    auto execute = engine_slot_fn<ExecuteFn>(engine.engine, kSlotSelectExecute);
    ASSERT_EQ(execute(open.table->table, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(read_statement(open.table)->read_ahead, nullptr);
    expect_numbered(fetch_all(&open), 500);
    ASSERT_EQ(execute(open.table->table, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(suite_table_release_buffers(open.table), 0);
    EXPECT_EQ(read_statement(open.table)->read_ahead, nullptr);
    EXPECT_EQ(read_statement(open.table)->select_list.values, nullptr);
    expect_all_released(before);
    finish(&open);
}

// A thread that hangs in a fetch is given 2000 ms, then its fetch is
// broken and the task waits for its end.
TEST_F(RingFailureTest, AThreadHangingInAFetchIsBrokenAfterTheGracePeriod) {
    make_numbered_table("HANGS", 100);
    g_hang_at = 2;
    const Made before = made_so_far(host);
    OpenRead open;
    start_ring("HANGS", 10, &open);
    SuiteRow row;
    ASSERT_EQ(suite_read_next(&open.read, &row), 0);
    {
        std::unique_lock<std::mutex> lock(g_hang_mutex);
        g_hang_changed.wait(lock, [] { return g_fetches.load() >= 2; });
    }
    host_clear_sinks(host);
    ASSERT_EQ(end_read(&open), 0);
    EXPECT_EQ(g_breaks.load(), 1);
    EXPECT_EQ(logs(), (std::vector<std::string>{"ORACLE: Pipelined I/O thread did not timely terminate",
                                                "ORACLE: attempting to cancel Pipelined I/O request",
                                                "ORACLE: Pipelined I/O thread terminated on 2nd attempt"}));
    finish(&open);
    expect_all_released(before);
}

// ---------------------------------------------------------------------------
// Rings that cannot be set up.
// ---------------------------------------------------------------------------

struct SetupCase {
    const char* what;
    std::optional<std::string> pipeline;
    uint32_t buffsize;
    HostTrigger trigger;
    int64_t nth;        // 0: no trigger
    int32_t expected;   // the set-up status
};
void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.what; }

class RingSetupTest : public RingTest, public ::testing::WithParamInterface<SetupCase> {
protected:
    void SetUp() override { start_with(GetParam().pipeline); }
};

// The set-up's status is traced, what it made is given back, and the read
// fetches directly with the statement's own arrays.
TEST_P(RingSetupTest, AFailedSetUpLeavesTheReadToDirectFetches) {
    const SetupCase& c = GetParam();
    make_numbered_table("NORING", 45);
    TraceSettings trace{};
    trace.routine_entry = 1;
    host_set_trace(host, trace);
    OpenRead open;
    ReadSetup setup;
    setup.dataset_options = "BUFFSIZE=" + std::to_string(c.buffsize);
    setup.execute = false;
    ASSERT_EQ(hex(open_read("NORING", setup, &open)), hex(0));
    const Made before = made_so_far(host);
    if (c.nth > 0) host_arm_trigger(host, c.trigger, c.nth);
    host_clear_sinks(host);
    ASSERT_EQ(hex(suite_read_start(open.table, &open.read)), hex(0));
    if (c.nth > 0) host_arm_trigger(host, c.trigger, 0);
    std::vector<std::string> lines = traces_with("ORACLE: ThreadIO_Init, status=");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ORACLE: ThreadIO_Init, status=" + std::to_string(c.expected) + ",", 0), 0u)
        << lines[0];
    EXPECT_EQ(read_statement(open.table)->read_ahead, nullptr);
    expect_all_released(before);
    probe_.install(host_kernel(host), connection());
    expect_numbered(fetch_all(&open), 45);
    EXPECT_GT(probe_.count(kCliSlotFetch), 0);
    probe_.remove();
    finish(&open);
}

const SetupCase kSetupCases[] = {
    {"no thread", "ON", 10, HostTrigger::kThreadCreateFails, 1, kThreadIONoThread},
    {"no request event", "ON", 10, HostTrigger::kEventCreateFails, 1, kThreadIONoRequestEvent},
    {"no done event for the second slot", "ON", 10, HostTrigger::kEventCreateFails, 4, kThreadIONoDoneEvent},
    {"no exit event", "ON", 10, HostTrigger::kEventCreateFails, 9, kThreadIONoExitEvent},
    // 100 slots of a million rows of 24 bytes are more than a ring may hold.
    {"slot arrays too large", "-100", 1000000, HostTrigger::kThreadCreateFails, 0, kThreadIOSlotArraysTooLarge},
};

INSTANTIATE_TEST_SUITE_P(Failures, RingSetupTest, ::testing::ValuesIn(kSetupCases),
                         case_name<SetupCase>);

TEST(ThreadIOInitTest, RefusesTwoBodiesAndTermFindsNothingInANullControl) {
    ThreadIOControl* control = reinterpret_cast<ThreadIOControl*>(&control);
    EXPECT_EQ(ThreadIO_Init(&control, nullptr, nullptr, nullptr, nullptr, nullptr, 10, 4, 0, &thread_io_read_loop,
                            &thread_io_read_loop, 0, 0, 0),
              kThreadIOBothRoutines);
    EXPECT_EQ(control, nullptr);
    EXPECT_EQ(ThreadIO_Term(&control), -1);
    EXPECT_EQ(control, nullptr);
}

}  // namespace
}  // namespace readtest
