// The SELECT execute: the read-ahead decision for each setting of
// ZEL_BRIDGE_PIPELINEREAD and the automatic rule, shown by its two trace
// lines; the execute's SQL trace, interrupt rule, timing, connection lock
// and failures. Every case reads all its rows, with read-ahead or without.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "common/host_calls.h"
#include "engine/core/option_indexes.h"
#include "engine/read/pipelined_read.h"
#include "engine/read/select_execute.h"
#include "tests/engine/read_fixture.h"

namespace readtest {
namespace {

using ExecuteFn = Status (*)(TableHandle*, GateKeyRequest*, void*, void*);
using EndReadFn = Status (*)(TableHandle*, void*, void*);

constexpr char kDisallowed[] = "ORACLE: ThreadIO_Init, Pipelined read disallowed, ReadAhead envvar=";
constexpr char kAttempted[] = "ORACLE: ThreadIO_Init, status=";

std::string disallowed(int32_t code, uint32_t rows) {
    return kDisallowed + std::to_string(code) + ", numRows=" + std::to_string(rows);
}
// A ring that was set up.
std::string attempted(uint32_t rows, int32_t buffers, int32_t simulated) {
    return kAttempted + std::string("0") + ", numRows=" + std::to_string(rows) +
           ", NumBuffers=" + std::to_string(buffers) + ", simulated=" + std::to_string(simulated);
}

// ---------------------------------------------------------------------------
// The decision.
// ---------------------------------------------------------------------------

struct DecisionCase {
    const char* what;
    // nullopt stands for a variable that is not set, which is what the case "absent" tests.
    std::optional<std::string> pipeline;  // ZEL_BRIDGE_PIPELINEREAD
    std::string cpus;                     // CPUCOUNT
    std::optional<std::string> debug;     // DEBUG
    bool timestamp_column;
    // Goes into the BUFFSIZE option and comes back as numRows in the trace line.
    uint32_t buffsize;
    std::string query;                    // "" the SELECT of all columns; %T the table
    int64_t row_limit;
    std::string expected;                 // the one ThreadIO_Init trace line
};

// Shown by its description in test names and messages.
void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.what; }

// Runs one read per row of kDecisionCases. The settings go into config before ReadTest::SetUp, so
// whatever the base set-up builds from config already has them; setting them in the test body
// would come too late for that.
class ReadAheadDecisionTest : public ReadTest, public ::testing::WithParamInterface<DecisionCase> {
protected:
    void SetUp() override {
        const DecisionCase& c = GetParam();
        config.environment["ZEL_BRIDGE_PIPELINEREAD"] = c.pipeline;
        config.options["CPUCOUNT"] = c.cpus;
        config.options["DEBUG"] = c.debug;
        ReadTest::SetUp();
    }
};

TEST_P(ReadAheadDecisionTest, TheTraceLineTellsTheDecisionAndEveryRowIsRead) {
    const DecisionCase& c = GetParam();
    fresh_table("AHEAD", c.timestamp_column ? "N NUMBER, TS TIMESTAMP" : "N NUMBER, S VARCHAR2(8)");
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(run_sql("INSERT INTO AHEAD (N) VALUES (" + std::to_string(i) + ")"), 0);
    OpenRead open;
    ReadSetup setup;
    setup.dataset_options = "BUFFSIZE=" + std::to_string(c.buffsize);
    setup.query = c.query;
    setup.row_limit = c.row_limit;
    host_clear_sinks(host);
    Status s = open_read("AHEAD", setup, &open);
    ASSERT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    std::vector<std::string> lines = traces_with("ORACLE: ThreadIO_Init, ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.expected);
    const bool reads_ahead = c.expected.rfind(kAttempted, 0) == 0;
    EXPECT_EQ(read_statement(open.table)->read_ahead != nullptr, reads_ahead);
    std::vector<SuiteRow> rows = fetch_all(&open);
    size_t expected = c.query.find("COUNT") != std::string::npos || c.query.find("count") != std::string::npos ? 1 : 3;
    if (c.row_limit > 0 && c.row_limit < static_cast<int64_t>(expected)) expected = static_cast<size_t>(c.row_limit);
    EXPECT_EQ(rows.size(), expected);
    finish(&open);
}

// Many cases stand in pairs on both sides of a limit: 99 and 100 rows per fetch, OBS 9999 and
// 10000, one processor and two. "COUNT(" in upper case stops the read-ahead and "count(" does not,
// so the search of the text is case-sensitive. -8 and -100 give rings of 8 and 100 buffers, but
// -150 falls back to 4. ON and the test mode use 10 rows per fetch, which the automatic rule would
// refuse, to show that they pass over it. Move a limit and both of its cases must move.
const DecisionCase kDecisionCases[] = {
    // Words of the environment switch.
    {"on", "ON", "4", std::nullopt, false, 10, "", 0, attempted(10, 4, 0)},
    {"on in a word", "Only", "4", std::nullopt, false, 10, "", 0, attempted(10, 4, 0)},
    {"on with a timestamp column", "ON", "4", std::nullopt, true, 2560, "", 0, disallowed(-100000, 2560)},
    {"off", "off", "4", std::nullopt, false, 2560, "", 0, disallowed(-100001, 2560)},
    {"on and off", "ON_OFF", "4", std::nullopt, false, 2560, "", 0, disallowed(-100001, 2560)},
    {"simulated", "PLX_SIMULATED_PIPELINEREAD_NOJW", "4", std::nullopt, false, 10, "", 0, attempted(10, 4, 1)},
    {"a number given as such", "-100010", "4", std::nullopt, false, 2560, "", 0, disallowed(-100010, 2560)},
    // The automatic rule and its ring sizes.
    {"absent", std::nullopt, "4", std::nullopt, false, 2560, "", 0, attempted(2560, 4, 0)},
    {"500 with 250 rows per fetch", "500", "4", std::nullopt, false, 250, "", 0, disallowed(500, 250)},
    {"500 with 2560 rows per fetch", "500", "4", std::nullopt, false, 2560, "", 0, attempted(2560, 4, 0)},
    {"-8", "-8", "4", std::nullopt, false, 2560, "", 0, attempted(2560, 8, 0)},
    {"-150", "-150", "4", std::nullopt, false, 2560, "", 0, attempted(2560, 4, 0)},
    {"-100", "-100", "4", std::nullopt, false, 2560, "", 0, attempted(2560, 100, 0)},
    {"99 rows per fetch", std::nullopt, "4", std::nullopt, false, 99, "", 0, disallowed(0, 99)},
    {"100 rows per fetch", std::nullopt, "4", std::nullopt, false, 100, "", 0, attempted(100, 4, 0)},
    {"a timestamp column", std::nullopt, "4", std::nullopt, true, 2560, "", 0, disallowed(0, 2560)},
    {"COUNT( in upper case", std::nullopt, "4", std::nullopt, false, 2560, "SELECT COUNT(*) FROM AHEAD", 0,
     disallowed(0, 2560)},
    {"COUNT ( in upper case", std::nullopt, "4", std::nullopt, false, 2560, "SELECT COUNT (*) FROM AHEAD", 0,
     disallowed(0, 2560)},
    {"count( in lower case", std::nullopt, "4", std::nullopt, false, 2560, "select count(*) from AHEAD", 0,
     attempted(2560, 4, 0)},
    {"OBS=9999", std::nullopt, "4", std::nullopt, false, 2560, "", 9999, disallowed(0, 2560)},
    {"OBS=10000", std::nullopt, "4", std::nullopt, false, 2560, "", 10000, attempted(2560, 4, 0)},
    {"OBS=1", std::nullopt, "4", std::nullopt, false, 2560, "", 1, disallowed(0, 2560)},
    {"one processor", std::nullopt, "1", std::nullopt, false, 2560, "", 0, disallowed(0, 2560)},
    {"2.9 processors count as 2", std::nullopt, "2.9", std::nullopt, false, 2560, "", 0, attempted(2560, 4, 0)},
    // Development test mode: the DEBUG tokens decide, found anywhere once blanks are removed.
    {"test mode without DEBUG", "DEVELOPMENT_TEST_MODE", "1", std::nullopt, false, 10, "", 0, attempted(10, 4, 0)},
    {"test mode, numbuffers = 12", "development_test_mode", "1", "x numbuffers = 12", false, 10, "", 0,
     attempted(10, 12, 0)},
    {"test mode, NUMBUFFERS without =", "DEVELOPMENT_TEST_MODE", "1", "NUMBUFFERS12", false, 10, "", 0,
     attempted(10, 4, 0)},
    {"test mode, NUMBUFFERS=0 keeps the ring size", "DEVELOPMENT_TEST_MODE", "1", "NUMBUFFERS=0", false, 10, "", 0,
     attempted(10, 4, 0)},
    {"test mode, NUMBUFFERS= without digits", "DEVELOPMENT_TEST_MODE", "1", "NUMBUFFERS=x", false, 10, "", 0,
     attempted(10, 4, 0)},
    {"test mode, disabled", "DEVELOPMENT_TEST_MODE", "4", "numbuffers = 12 disable_pipelined _read", false, 2560, "",
     0, disallowed(-100003, 2560)},
    {"test mode, simulated", "DEVELOPMENT_TEST_MODE", "4", "PLX_SIMULATED_PIPELINEREAD_NOJW", false, 10, "", 0,
     attempted(10, 4, 1)},
    {"test mode with a trailing blank is no word", "DEVELOPMENT_TEST_MODE ", "4", std::nullopt, false, 2560, "", 0,
     attempted(2560, 4, 0)},
};

// GoogleTest wants unique names of letters, digits and underscores, so every other character of
// the description becomes an underscore. The two upper-case COUNT cases differ by a single blank
// and still stay apart, with two underscores against three. A new case needs a description that is
// still unique after this change.
INSTANTIATE_TEST_SUITE_P(Settings, ReadAheadDecisionTest, ::testing::ValuesIn(kDecisionCases),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) {
                             std::string name;
                             // The characters go through unsigned char because isalnum is
                             // undefined for negative values.
                             for (const char* p = info.param.what; *p != '\0'; ++p)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

// Fixture for single executes. Four processors keep the automatic rule from refusing read-ahead
// for lack of processors, so a refusal in these tests has another cause.
class SelectExecuteTest : public ReadTest {
protected:
    void SetUp() override {
        config.options["CPUCOUNT"] = std::string("4");
        ReadTest::SetUp();
    }
    // Calls the engine's slot directly instead of going through suite_read_start. The column
    // buffers must already be set, either by an earlier start or by suite_table_buffers.
    Status execute(OpenRead* open) {
        return engine_slot_fn<ExecuteFn>(engine.engine, kSlotSelectExecute)(open->table->table, nullptr, nullptr,
                                                                             nullptr);
    }
    // Ends the read through the slot alone and does not release the columns, so the same statement
    // can be executed again.
    Status end_read(OpenRead* open) {
        return engine_slot_fn<EndReadFn>(engine.engine, kSlotEndRead)(open->table->table, nullptr, nullptr);
    }
};

// Only the first execute of a read statement may read ahead.
TEST_F(SelectExecuteTest, ASecondExecuteOfTheStatementFetchesDirectly) {
    make_numbered_table("AGAIN", 4);
    OpenRead open;
    ReadSetup setup;
    // 2560 rows per fetch are enough for the automatic rule, so the refusal of the second execute
    // cannot come from the buffer size.
    setup.dataset_options = "BUFFSIZE=2560";
    host_clear_sinks(host);
    ASSERT_EQ(hex(open_read("AGAIN", setup, &open)), hex(0));
    EXPECT_EQ(fetch_all(&open).size(), 4u);
    // The first read has to be ended before the statement runs again; its prepare and its buffers
    // are used a second time.
    ASSERT_EQ(end_read(&open), 0);
    ASSERT_EQ(hex(execute(&open)), hex(0));
    EXPECT_EQ(fetch_all(&open).size(), 4u);
    std::vector<std::string> lines = traces_with("ORACLE: ThreadIO_Init, ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], attempted(2560, 4, 0));
    // Same table, same options, but now code 0 and no ring: the execute count has made the
    // difference.
    EXPECT_EQ(lines[1], disallowed(0, 2560));
    EXPECT_EQ(read_statement(open.table)->execute_count, 2u);
    finish(&open);
}

TEST_F(SelectExecuteTest, TheExecuteIsTracedWithItsStatementNumber) {
    make_numbered_table("TRACED", 2);
    TraceSettings trace{};
    trace.sql_text[0] = 1;
    trace.dbms_call = 1;
    host_set_trace(host, trace);
    // Taken before the open, because the prepare and the execute each use up a number. Starting
    // from 7, the prepare takes 7, the execute is announced as ORACLE_8 and the counter ends at 9.
    const uint32_t counter = engine_slot_u32(engine.engine, kSlotSqlStatementCounter);
    OpenRead open;
    ASSERT_EQ(hex(open_read("TRACED", ReadSetup{}, &open)), hex(0));
    const EngineStatement* statement = read_statement(open.table);
    ASSERT_NE(statement->statement_number, 0) << "the prepare numbered the statement";
    const int32_t connection_number = library_->request->connection_number;
    // The prepare took `counter`; the execute is announced with the next.
    std::vector<std::string> lines = traces();
    const std::string executed = "ORACLE_" + std::to_string(counter + 1) + ": Executed: on connection " +
                                 std::to_string(connection_number);
    auto at = std::find(lines.begin(), lines.end(), executed);
    ASSERT_NE(at, lines.end()) << executed;
    // Makes sure there is a line before the match, since the next check reads it; the later
    // assertion does the same for the two lines after it.
    ASSERT_GE(at - lines.begin(), 1);
    EXPECT_EQ(*(at - 1), " ");
    ASSERT_LT(at + 2 - lines.begin(), static_cast<long>(lines.size()));
    // This line carries the number given at the prepare, not the execute's own, and so ties the
    // execute to the text traced earlier.
    EXPECT_EQ(*(at + 1), "SELECT statement  ORACLE_" + std::to_string(statement->statement_number));
    EXPECT_EQ(*(at + 2), " ");
    EXPECT_EQ(engine_slot_u32(engine.engine, kSlotSqlStatementCounter), counter + 2);
    const std::string readbuff =
        "ORACLE:  READBUFF option value set to " + std::to_string(statement->rows_per_buffer) + ".";
    EXPECT_NE(std::find(lines.begin(), lines.end(), readbuff), lines.end()) << readbuff;
    EXPECT_EQ(fetch_all(&open).size(), 2u);
    finish(&open);
}

TEST_F(SelectExecuteTest, TheExecuteIsTimedWhenAsked) {
    make_numbered_table("TIMEX", 1);
    TraceSettings trace{};
    trace.sql_text[0] = 1;
    host_set_trace(host, trace);
    OpenRead open;
    ReadSetup setup;
    // The execute is held back because the timing switches sit on the open table and must be set
    // before it runs.
    setup.execute = false;
    ASSERT_EQ(hex(open_read("TIMEX", setup, &open)), hex(0));
    TableTiming& timing = open.table->table->timing;
    timing.enabled = 1;
    timing.snapshot = 1;
    host_clear_sinks(host);
    ASSERT_EQ(hex(suite_read_start(open.table, &open.read)), hex(0));
    EXPECT_GT(timing.execute_total, 0.0);
    // Last and total agree because a single execute has been timed; a second one would make the
    // total larger.
    EXPECT_EQ(timing.execute_last, timing.execute_total);
    EXPECT_EQ(traces_with("DBMS_TIMER snapshot: 0 seconds.").size(), 1u);
    finish(&open);
}

// Only a pass-through query may be interrupted, and only while the library
// allows interrupts.
TEST_F(SelectExecuteTest, OnlyAPassThroughQueryRunsInterruptibly) {
    make_numbered_table("INTR", 1);
    // The four cases cover both inputs in full. Interrupts end up disabled when the connection
    // forbids them or the query is not pass-through. The trace line comes only when the query type
    // alone is the reason, so a connection that already forbids interrupts gives none.
    struct Case {
        const char* what;
        bool connection_no_interrupt;
        bool pass_through;
        bool expected_no_interrupt;
        bool traced;
    };
    const Case cases[] = {
        {"a read", false, false, true, true},
        {"a pass-through query", false, true, false, false},
        {"a pass-through query without interrupts", true, true, true, false},
        {"a read without interrupts", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRead open;
        ReadSetup setup;
        setup.execute = false;
        ASSERT_EQ(hex(open_read("INTR", setup, &open)), hex(0));
        ConnectionRecord* record = connection();
        const uint32_t saved = record->flags;
        // The bit is forced on or off rather than left as found, so a case does not depend on how
        // the connection was opened.
        record->flags = c.connection_no_interrupt ? (saved | kConnectionNoInterrupt) : (saved & ~kConnectionNoInterrupt);
        if (c.pass_through) open.table->table->request_flags |= kRequestPassThroughQuery;
        host_clear_sinks(host);
        ASSERT_EQ(hex(suite_read_start(open.table, &open.read)), hex(0));
        EXPECT_EQ((record->client.flags & kCliConnNoInterrupt) != 0, c.expected_no_interrupt);
        EXPECT_EQ(traces_with("ORACLE:---------INTERRUPT DISabled (not a Passthru' query)--------").size(),
                  c.traced ? 1u : 0u);
        // Put back before the read is finished, so the clean-up and the next case see the
        // connection's own flags.
        record->flags = saved;
        finish(&open);
    }
}

// The define is a short call under the connection lock; the execute and
// the constant bind run without it.
TEST_F(SelectExecuteTest, OnlyTheDefineHoldsTheConnectionLock) {
    make_numbered_table("LOCKED", 2);
    OpenRead open;
    ReadSetup setup;
    setup.execute = false;
    ASSERT_EQ(hex(open_read("LOCKED", setup, &open)), hex(0));
    // The buffers are set by hand and before the probe goes in, because execute() below does only
    // the engine's part and the probe should see nothing else.
    ASSERT_EQ(hex(suite_table_buffers(open.table, open.read.row.empty() ? nullptr : open.read.row.data())), hex(0));
    probe_.install(host_kernel(host), connection());
    force_slow_lock_path();
    // The counters run on from earlier calls, so only the difference across the execute counts:
    // one acquire and one release.
    const HostCounters before = host_counters(host);
    ASSERT_EQ(hex(execute(&open)), hex(0));
    const HostCounters after = host_counters(host);
    EXPECT_EQ(after.lock_acquires - before.lock_acquires, 1);
    EXPECT_EQ(after.lock_releases - before.lock_releases, 1);
    // Compares the whole list, which proves the order and that no other client call was made. It
    // must hold before calls[0] and calls[1] are read.
    ASSERT_EQ(probe_.slots(), (std::vector<int>{kCliSlotDefineColumns, kCliSlotExecuteInterruptible}));
    EXPECT_TRUE(probe_.calls[0].lock_held);
    EXPECT_FALSE(probe_.calls[1].lock_held);
    // Removed first, so the calls that end the read are not recorded.
    probe_.remove();
    // What was started by hand is ended by hand; finish then still expects a zero status for
    // open.read, which suite_read_start did not touch.
    ASSERT_EQ(end_read(&open), 0);
    EXPECT_EQ(suite_table_release_buffers(open.table), 0);
    finish(&open);
}

// A character constant of the text is bound (as a set of one) before the
// define, without the lock, when BIND_CHAR_CONSTANTS is YES.
TEST_F(SelectExecuteTest, AConstantBindIsMadeWithoutTheLock) {
    make_numbered_table("CONST", 2);
    // The empty option is the control run. Each turn opens a library of its own, because the
    // option is given when the library is opened.
    for (const char* option : {"", "BIND_CHAR_CONSTANTS=YES"}) {
        SCOPED_TRACE(option);
        SuiteLibrary* library = nullptr;
        Status s = open(std::string("USER=scott PASSWORD=tiger PATH=orcl ") + option, &library, "CONSTLIB");
        ASSERT_EQ(hex(s), hex(0));
        SuiteTableOptions* table = new SuiteTableOptions;
        tables_.push_back(table);
        ASSERT_EQ(suite_table_options(&engine, library, "", table), 0);
        ASSERT_EQ(suite_table_open(table, "CONST"), 0);
        const bool bound = option[0] != '\0';
        ASSERT_EQ(suite_table_query_text(table, bound ? "SELECT N FROM CONST WHERE S <> :C1" : "SELECT N FROM CONST"),
                  0);
        OpenRead open;
        open.table = table;
        ASSERT_EQ(hex(suite_read_describe(table)), hex(0));
        // open_read is bypassed here, so the read is entered by hand for finish and TearDown to
        // find.
        reads_.push_back(&open);
        EngineStatement* statement = table->table->state->statements[kStatementRead];
        // Describes the placeholder :C1 by hand. The name is stored with its length of 3 and not
        // as a terminated string; the data size of 2 covers the "x" and the zero after it.
        CliColumn constant{};
        std::memcpy(constant.placeholder, ":C1", 3);
        constant.placeholder_length = 3;
        constant.external_type = 5;
        constant.buffer_length = 2;
        constant.data_size = 2;
        char value[8] = "x";
        int16_t indicator = 0;
        constant.value = value;
        constant.indicators = &indicator;
        // Set in both turns, also without the option. The control run so proves that the option
        // decides about the bind and not the mere presence of a descriptor.
        statement->constant_bind = &constant;
        probe_.install(host_kernel(host), library->request->connection);
        ASSERT_EQ(hex(suite_read_start(table, &open.read)), hex(0));
        EXPECT_EQ(probe_.count(kCliSlotBindColumns), bound ? 1 : 0);
        if (bound) {
            // Being first in the list means the bind comes before the define.
            EXPECT_EQ(probe_.slots()[0], kCliSlotBindColumns);
            EXPECT_FALSE(probe_.calls[0].lock_held);
        }
        // No S value equals "x", so the bound condition keeps both rows and the two turns expect
        // the same count.
        EXPECT_EQ(fetch_all(&open).size(), 2u);
        probe_.remove();
        // The descriptor lives only for this turn of the loop, so the statement must let go of it
        // before the read is finished.
        statement->constant_bind = nullptr;
        finish(&open);
        suite_table_close(table);
        suite_library_disconnect(library);
    }
}

// The expected text is the complete message: the engine's own words for the failed step, followed
// by what write_message supplies.
struct FailureCase {
    const char* what;
    int slot;
    Status expected;
    const char* text;
};

// Plays the client's part in a failing call and leaves an error text in the statement. The copy
// includes the terminating zero and the length does not, here 54 bytes and a length of 53. The
// statement must already have a message buffer and a length field.
void write_message(void*, void* statement) {
    auto* s = static_cast<CliStatement*>(statement);
    const char text[] = "ORA-01013: user requested cancel of current operation";
    std::memcpy(s->error.message, text, sizeof text);
    *s->error.message_length = static_cast<int32_t>(sizeof text - 1);
}

TEST_F(SelectExecuteTest, DefineAndExecuteFailuresGiveTheDbmsText) {
    make_numbered_table("FAILS", 2);
    const FailureCase cases[] = {
        {"define", kCliSlotDefineColumns, kStatusSelectSetupFailed,
         "ORACLE statement could not be set up: ORA-01013: user requested cancel of current operation"},
        {"execute", kCliSlotExecuteInterruptible, kStatusSelectExecuteFailed,
         "ORACLE error: ORA-01013: user requested cancel of current operation"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRead open;
        ReadSetup setup;
        setup.execute = false;
        ASSERT_EQ(hex(open_read("FAILS", setup, &open)), hex(0));
        probe_.install(host_kernel(host), connection());
        // The probe makes just this one call fail, with the given code and message, so each turn
        // tests one failure path.
        probe_.fail_slot = c.slot;
        probe_.fail_result = -1013;
        probe_.fail_action = &write_message;
        Status s = suite_read_start(open.table, &open.read);
        EXPECT_EQ(hex(s), hex(c.expected));
        EXPECT_EQ(open.table->table->error.native_code, -1013);
        EXPECT_EQ(host_status_text(host, s), c.text);
        // Matters most for the define, which runs under the lock: an early return on its error
        // path could leave the lock taken. No owner node at all also counts as free.
        EXPECT_FALSE(connection()->lock.owner_node != nullptr && connection()->lock.owner_node->locked == 1)
            << "the lock is given back before the error is formatted";
        // Otherwise the clean-up would still run with the failure armed.
        probe_.remove();
        finish(&open);
    }
}

// In development test mode a DEBUG option that cannot be read fails the
// execute with the host's status; the query has run and can be read.
Status g_debug_failure = 0;
// The host's own function, kept in a global because a plain function pointer cannot carry state.
void* g_option_get = nullptr;
// Takes the place of the host's option lookup. It answers for DEBUG while a failure is armed and
// hands every other request on unchanged, so the remaining options keep their values.
Status failing_debug(const char* name, int32_t length, int32_t a3, int32_t a4, int32_t a5, void* buffer,
                     int32_t* size, uint32_t flags, void* context) {
    // The length is compared first, so a shorter name is not read past its end.
    if (length == 5 && std::memcmp(name, "DEBUG", 5) == 0 && g_debug_failure != 0) return g_debug_failure;
    using OptionGetFn = Status (*)(const char*, int32_t, int32_t, int32_t, int32_t, void*, int32_t*, uint32_t, void*);
    return reinterpret_cast<OptionGetFn>(g_option_get)(name, length, a3, a4, a5, buffer, size, flags, context);
}

// Puts the engine in development test mode before the base set-up runs; the tests of the DEBUG
// option depend on it.
class DevelopmentModeTest : public SelectExecuteTest {
protected:
    void SetUp() override {
        config.environment["ZEL_BRIDGE_PIPELINEREAD"] = std::string("DEVELOPMENT_TEST_MODE");
        SelectExecuteTest::SetUp();
    }
};

TEST_F(DevelopmentModeTest, AnUnreadableDebugOptionFailsTheExecuteAfterTheQueryRan) {
    make_numbered_table("DEVMODE", 3);
    OpenRead open;
    ReadSetup setup;
    setup.execute = false;
    ASSERT_EQ(hex(open_read("DEVMODE", setup, &open)), hex(0));
    void** options = host_kernel(host)->vectors[kVecOptions];
    // Saved before the replacement goes in, because failing_debug forwards through this pointer.
    g_option_get = options[kSvcOptionGet];
    g_debug_failure = status_from_bits(0x8000200Du);
    options[kSvcOptionGet] = reinterpret_cast<void*>(&failing_debug);
    host_clear_sinks(host);
    Status s = suite_read_start(open.table, &open.read);
    // Restored right after the start and before any check, so neither a failing check nor the
    // clean-up runs with the replacement in place.
    options[kSvcOptionGet] = g_option_get;
    g_debug_failure = 0;
    EXPECT_EQ(hex(s), hex(status_from_bits(0x8000200Du)));
    // The failure comes before a decision is reached, so neither kind of trace line appears.
    EXPECT_TRUE(traces_with("ORACLE: ThreadIO_Init, ").empty());
    EXPECT_EQ(read_statement(open.table)->read_ahead, nullptr);
    // The start returned an error, yet the rows can be fetched, because the option is read only
    // after the query has run.
    EXPECT_EQ(fetch_all(&open).size(), 3u) << "the query stays executed";
    finish(&open);
}

}  // namespace
}  // namespace readtest
