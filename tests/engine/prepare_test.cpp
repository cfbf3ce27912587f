// orprep and orsytxck on the embedded database: the existence-test rule for
// a missing table, Oracle's errors with their inserts, the reused constant
// bind, the DEBUG token DBMS_SELECT, the SQL-text trace with its statement
// numbers, and the prepare times.
#include <algorithm>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/read/prepare.h"
#include "tests/engine/statements_fixture.h"

namespace stmttest {
namespace {

// Supplies the table T1 and helpers to put any text into a read statement, to fix the engine's
// statement counter and to cut the trace at a given line.
class PrepareTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        if (HasFatalFailure()) return;
        make_table("T1", "(A NUMBER, B VARCHAR2(10))");
        // Drops the lines that creating the table may have left, so the tests see their own
        // output.
        host_clear_sinks(host);
    }
    // Opens a table and puts text in its read statement.
    SuiteTableOptions* with_text(const std::string& text) {
        // The table opened is T1 whatever the text names. A test can thus place a query on a
        // missing table, or a COMMIT WORK, in a valid statement.
        SuiteTableOptions* t = open_table("T1");
        EXPECT_EQ(hex(suite_table_query_text(t, text)), hex(0));
        return t;
    }
    uint32_t counter() { return engine_slot_u32(engine.engine, kSlotSqlStatementCounter); }
    void set_counter(uint32_t n) { engine_set_slot_u32(engine.engine, kSlotSqlStatementCounter, n); }
    // Gives the lines from the first match to the end, the match included. An empty result means
    // that the line was not printed, which is how the trace test detects a missing heading.
    std::vector<std::string> lines_after(const std::vector<std::string>& all, const std::string& first) {
        auto it = std::find(all.begin(), all.end(), first);
        return it == all.end() ? std::vector<std::string>{} : std::vector<std::string>(it, all.end());
    }
};

// The same statement is prepared twice. During the existence test the engine reports the table as
// absent and still fills the error block with -942, but sets no message inserts. The ordinary
// prepare that follows turns the same Oracle error into a failure with both the ORA text and the
// SQL.
TEST_F(PrepareTest, MissingTableIsAbsentOnlyDuringAnExistenceTest) {
    SuiteTableOptions* t = open_table("NOSUCH");
    ASSERT_EQ(hex(suite_table_query_all(t)), hex(0));
    const std::string sql = sql_text(t);
    host_status_text(host, 0);  // no inserts pending

    Status s = suite_table_prepare(t, /*existence_test=*/true);
    EXPECT_EQ(s, kResultTableAbsent);
    EXPECT_EQ(t->table->error.native_code, -942);
    EXPECT_EQ(host_status_text(host, kStatusPrepareFailed), "ORACLE prepare error:  SQL statement: ")
        << "no inserts are set for an absent table";

    s = suite_table_prepare(t);
    EXPECT_EQ(hex(s), hex(0x80025805));
    std::string message = host_status_text(host, s);
    EXPECT_NE(message.find("ORA-00942"), std::string::npos) << message;
    EXPECT_NE(message.find("SQL statement: " + sql), std::string::npos) << message;
    EXPECT_EQ(sql_text(t), sql) << "the text stays as it was";
}

TEST_F(PrepareTest, SyntaxCheckOfAMissingTableFollowsTheSameRule) {
    SuiteTableOptions* t = with_text("SELECT * FROM NOSUCH");
    // The syntax check call takes no existence-test argument, unlike suite_table_prepare, so the
    // field is set by hand. The 1 is just a non-null mark and does not point to anything.
    t->table->existence_test = reinterpret_cast<void*>(1);
    EXPECT_EQ(suite_table_syntax_check(t), kResultTableAbsent);
    t->table->existence_test = nullptr;
    EXPECT_EQ(hex(suite_table_syntax_check(t)), hex(0x80025805));
}

// Oracle gives the same -972 to both calls; what differs is the status made from it. The prepare
// has a separate one for this error, while the syntax check returns the general failure also used
// for a missing table.
TEST_F(PrepareTest, IdentifierTooLongIsItsOwnErrorOnlyForThePrepare) {
    SuiteTableOptions* t = with_text("SELECT * FROM " + std::string(200, 'X'));
    Status s = suite_table_prepare(t);
    EXPECT_EQ(hex(s), hex(0x801210AA));
    EXPECT_EQ(t->table->error.native_code, -972);
    std::string message = host_status_text(host, s);
    EXPECT_NE(message.find("ORA-00972"), std::string::npos) << message;
    EXPECT_EQ(hex(suite_table_syntax_check(t)), hex(0x80025805));
    EXPECT_EQ(t->table->error.native_code, -972);
}

TEST_F(PrepareTest, PrepareDescribesWithoutTheLockAndClearsTheSetFlags) {
    SuiteTableOptions* t = open_table("T1");
    ASSERT_EQ(hex(suite_table_query_all(t)), hex(0));
    // Set beforehand so that the later comparison with 0 shows the prepare cleared them, not that
    // they were never there.
    read_statement(t)->select_list.flags = kCliSetHasDescriptors | kCliSetForUpdate;
    // Installed after the query text was built, so the probe records the client calls of the
    // prepare alone.
    probe_.install(host_kernel(host), connection());
    ASSERT_EQ(hex(suite_table_prepare(t)), hex(0));
    EXPECT_EQ(read_statement(t)->select_list.flags, 0u);
    ASSERT_EQ(probe_.slots(), std::vector<int>{kCliSlotDescribeQuery});
    EXPECT_FALSE(probe_.calls[0].lock_held);
    uint32_t columns = 0;
    ASSERT_EQ(host_cli<CliParamCountFn>(kCliSlotParamCount)(nullptr, &read_statement(t)->client, &columns), 0);
    EXPECT_EQ(columns, 2u) << "the select list is described";

    // The slots are compared as a whole list, so the describe call has to be removed before the
    // syntax check is looked at.
    probe_.clear();
    ASSERT_EQ(hex(suite_table_syntax_check(t)), hex(0));
    ASSERT_EQ(probe_.slots(), std::vector<int>{kCliSlotSyntaxCheck});
    EXPECT_FALSE(probe_.calls[0].lock_held);
}

TEST_F(PrepareTest, ReusedConstantBindIsNotPreparedAgainButCheckedAnyway) {
    SuiteTableOptions* t = with_text("SELECT * FROM T1");
    read_statement(t)->flags |= kStmtConstantBindReused;
    // A prepare that really ran would clear this flag, as the test above shows. Finding it
    // unchanged proves that the call returned early.
    read_statement(t)->select_list.flags = kCliSetHasDescriptors;
    probe_.install(host_kernel(host), connection());
    EXPECT_EQ(suite_table_prepare(t), 0);
    EXPECT_TRUE(probe_.calls.empty()) << "no client call";
    EXPECT_EQ(read_statement(t)->select_list.flags, kCliSetHasDescriptors) << "nothing changes";
    EXPECT_EQ(suite_table_syntax_check(t), 0);
    EXPECT_EQ(probe_.slots(), std::vector<int>{kCliSlotSyntaxCheck});
}

// The token is matched without regard to case but against the entire value: a longer word that
// begins with it does not count, and neither does the token followed by another one.
TEST_F(PrepareTest, DbmsSelectLogsTheTextOnlyWhenTheWholeValueIsTheToken) {
    struct Case {
        const char* debug;  // nullptr: not set
        bool logged;
    } const cases[] = {
        {"DBMS_SELECT", true}, {"dbms_select", true},     {"DBMS", false},
        {"", false},           {nullptr, false},          {"DBMS_SELECT_TRACE", false},
        {"DBMS_SELECTX", false}, {"DBMS_SELECT V6_FORMATS", false},
    };
    SuiteTableOptions* t = with_text("SELECT * FROM T1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug != nullptr ? c.debug : "(not set)");
        host_set_option(host, "DEBUG", c.debug != nullptr ? std::optional<std::string>(c.debug) : std::nullopt);
        host_clear_sinks(host);
        ASSERT_EQ(hex(suite_table_prepare(t)), hex(0));
        std::vector<std::string> log = host_log_lines(host);
        // The logged line has a blank after the text, which an exact comparison must include.
        bool found = std::find(log.begin(), log.end(), "ORACLE: SELECT * FROM T1 ") != log.end();
        EXPECT_EQ(found, c.logged);
        if (!c.logged) {
            // Stricter than the search above: no line of any kind may be logged, not merely a
            // different one.
            EXPECT_TRUE(log.empty());
        }
    }
    host_set_option(host, "DEBUG", std::nullopt);
}

// Printing and numbering are separate decisions. The first byte does both for any text, COMMIT
// WORK included. The second byte numbers the statement but prints it when the trace flag or the
// connect flag asks for it, and it passes over COMMIT WORK entirely.
TEST_F(PrepareTest, SqlTraceAndStatementNumbers) {
    struct Case {
        const char* what;
        uint8_t first_byte, second_byte;
        const char* text;
        uint32_t trace_flags, connect_flags;
        bool lines, numbered;
    } const cases[] = {
        {"first byte", 1, 0, "SELECT * FROM T1", 0, 0, true, true},
        {"no byte", 0, 0, "SELECT * FROM T1", 0, 0, false, false},
        {"second byte, connection not flagged", 0, 1, "SELECT * FROM T1", 0, 0, false, true},
        {"second byte, trace flag", 0, 1, "SELECT * FROM T1", kTraceFlagSecondSqlByte, 0, true, true},
        {"second byte, connect flag", 0, 1, "SELECT * FROM T1", 0, kConnectFlagAlternate, true, true},
        {"second byte, COMMIT WORK", 0, 1, "COMMIT WORK", kTraceFlagSecondSqlByte, 0, false, false},
        {"first byte, COMMIT WORK", 1, 0, "COMMIT WORK", 0, 0, true, true},
    };
    ConnectRequest* request = library_->request;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SuiteTableOptions* t = with_text(c.text);
        request->trace_flags = c.trace_flags;
        request->connect_flags = c.connect_flags;
        TraceSettings trace{};
        trace.sql_text[0] = c.first_byte;
        trace.sql_text[1] = c.second_byte;
        host_set_trace(host, trace);
        host_clear_sinks(host);
        set_counter(7);
        // A value the engine does not hand out here, so that an untouched field can be told from
        // one that received number 7.
        read_statement(t)->statement_number = -1;
        suite_table_syntax_check(t);  // the trace does not depend on the result

        const std::string heading =
            "ORACLE_7: Prepared: on connection " + std::to_string(request->connection_number);
        std::vector<std::string> traced = lines_after(host_trace_lines(host), heading);
        if (c.lines) {
            ASSERT_GE(traced.size(), 3u);
            EXPECT_EQ(traced[1], c.text);
            EXPECT_EQ(traced[2], " ");
            std::vector<std::string> all = host_trace_lines(host);
            auto at = std::find(all.begin(), all.end(), heading);
            // Makes sure there is a line before the heading; stepping back from the first element
            // would be undefined.
            ASSERT_NE(at, all.begin());
            EXPECT_EQ(*(at - 1), " ");
        } else {
            EXPECT_TRUE(traced.empty());
        }
        EXPECT_EQ(read_statement(t)->statement_number, c.numbered ? 7 : -1);
        // The statement receives the counter's old value and the counter then moves on, so 7 in
        // the statement goes with 8 in the engine.
        EXPECT_EQ(counter(), c.numbered ? 8u : 7u);
        suite_table_close(t);
        host_set_trace(host, TraceSettings{});
    }
    request->trace_flags = 0;
    request->connect_flags = 0;
}

// The total after the first prepare equals that prepare's time, so it must have started at zero;
// after the second it is the sum of both. Each timed prepare also writes one snapshot line, hence
// two.
TEST_F(PrepareTest, PrepareTimesAccumulateAndTheSnapshotIsTraced) {
    SuiteTableOptions* t = with_text("SELECT * FROM T1");
    TableTiming& timing = t->table->timing;
    timing.enabled = 1;
    timing.snapshot = 1;
    TraceSettings trace{};
    trace.sql_text[0] = 1;
    host_set_trace(host, trace);
    ASSERT_EQ(hex(suite_table_prepare(t)), hex(0));
    double first = timing.prepare_last;
    EXPECT_GE(first, 0.0);
    EXPECT_DOUBLE_EQ(timing.prepare_total, first);
    ASSERT_EQ(hex(suite_table_prepare(t)), hex(0));
    EXPECT_DOUBLE_EQ(timing.prepare_total, first + timing.prepare_last);
    std::vector<std::string> lines = host_trace_lines(host);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "DBMS_TIMER snapshot: 0 seconds."), 2);

    // The snapshot switch stays on, which shows that this switch alone stops the total from
    // growing.
    timing.enabled = 0;
    double total = timing.prepare_total;
    ASSERT_EQ(hex(suite_table_prepare(t)), hex(0));
    EXPECT_DOUBLE_EQ(timing.prepare_total, total) << "no timing without the switch";
    host_set_trace(host, TraceSettings{});
}

}  // namespace
}  // namespace stmttest
