// orexec on a nameless open table of a connected library: the text that
// runs (double quotes, the EXEC forms), the outcomes (done, no row touched,
// Oracle errors with their text), the SQL trace and its statement number,
// and the interrupt rule: an attention breaks a pass-through query with
// ORA-01013 and the session goes on; anything else runs on the caller's
// thread.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gate/driver/suite_pass_through.h"
#include "platform/oci/zeloci_procedures.h"
#include "tests/engine/statements_fixture.h"
#include "tests/support/procedure_registry.h"

namespace {

using stmttest::hex;

// Status of a statement that ran but touched no row. count_rows reads it as a count of zero
// instead of a failure.
constexpr Status kNoRowNote = status_from_bits(0x04025855u);
constexpr Status kOracleFailure = status_from_bits(0x8002580Cu);
// Kept as an array, not a pointer, because the no-row test takes sizeof of it: message_length is
// expected to include the terminating NUL.
constexpr const char kNoRowsText[] = "No rows were updated or deleted.";
// Environment variable that turns the no-row note into an error. SetUp unsets it, so each test
// starts with the note.
constexpr const char kGiveError[] = "ZEL_ORACLE_SQL_PT_GIVE_ERROR";

// The calls the RECORD procedure saw, one text per call.
std::vector<std::string> g_recorded;
// Joins the arguments with commas, so record('x', 2) is kept as "x,2". A call without arguments
// adds an empty text, which still differs from no call at all: the vector then has one element
// instead of none.
sb4 record_call(void*, ub4 count, const ZelociArgument* arguments, char*, size_t) {
    std::string call;
    for (ub4 i = 0; i < count; ++i) {
        if (i > 0) call += ",";
        // The cast to int drops any fraction, so that a numeric argument 2 is recorded as plain
        // "2".
        call += arguments[i].kind == ZELOCI_ARG_TEXT ? std::string(arguments[i].text)
                                                     : std::to_string(static_cast<int>(arguments[i].number));
    }
    g_recorded.push_back(call);
    return 0;
}

using Procedures = ProcedureRegistry;

// Each test starts with PT_ROWS holding the values 1 and 2, the routine RECORD defined, and table_
// open. Expected row counts in the tests below are worked out from those two rows.
class PassThroughTest : public stmttest::TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the rest would run on a fixture that is half set up.
        if (HasFatalFailure()) return;
        make_table("PT_ROWS", "(A NUMBER)");
        ASSERT_EQ(run_sql("INSERT INTO PT_ROWS VALUES (1)"), 0);
        ASSERT_EQ(run_sql("INSERT INTO PT_ROWS VALUES (2)"), 0);
        procedures_ = std::make_unique<Procedures>();
        ASSERT_TRUE(procedures_->define_routine("RECORD", &record_call));
        g_recorded.clear();
        table_ = open_table("");
        // Removed whatever an earlier test or the caller's environment left there, since the
        // no-row cases depend on it.
        host_set_env(host, kGiveError, std::nullopt);
    }
    void TearDown() override {
        // Goes first, so that the registry is cleared while the base fixture still stands.
        procedures_.reset();
        TableTest::TearDown();
    }

    // orexec as ZELGATE calls it, on a writable copy that *text receives back.
    Status exec(std::string* text, bool pass_through_query = true) {
        TableHandle* handle = table_->table;
        // The flag is set or cleared on every call, because the handle is shared by all calls of a
        // test and would otherwise keep the choice of the previous one.
        handle->request_flags = pass_through_query ? (handle->request_flags | kRequestPassThroughQuery)
                                                   : (handle->request_flags & ~kRequestPassThroughQuery);
        // The engine may write into the text, as it does for double quotes, so it gets its own
        // NUL-terminated buffer instead of the string's storage. Reading back with assign stops at
        // the first NUL.
        std::vector<char> copy(text->begin(), text->end());
        copy.push_back('\0');
        using ExecFn = Status (*)(TableHandle*, char*);
        Status s = engine_slot_fn<ExecFn>(engine.engine, kSlotOrexec)(handle, copy.data());
        text->assign(copy.data());
        return s;
    }
    // For literals and texts whose changed form does not matter; what the engine wrote into the
    // copy is dropped.
    Status exec(const std::string& text, bool pass_through_query = true) {
        std::string copy = text;
        return exec(&copy, pass_through_query);
    }
    // Replaces all the settings, so a switch that is not passed is off afterwards. The sinks are
    // cleared last, which leaves the next statement's lines at the start of the trace.
    void trace(uint8_t sql_first, uint8_t sql_second, uint8_t dbms = 0) {
        TraceSettings settings{};
        settings.sql_text[0] = sql_first;
        settings.sql_text[1] = sql_second;
        settings.dbms_call = dbms;
        host_set_trace(host, settings);
        host_clear_sinks(host);
    }
    uint32_t statement_number() { return engine_slot_u32(engine.engine, kSlotSqlStatementCounter); }
    // Counts by updating A to itself, which leaves the values alone while the statement's row
    // count tells how many rows matched. It runs through exec, so it takes a statement number and
    // obeys the give-error variable: with that set, a condition that matches nothing would come
    // back as a failure instead of 0.
    int32_t count_rows(const std::string& where) {
        std::string text = "UPDATE PT_ROWS SET A = A WHERE " + where;
        Status s = exec(text);
        if (s == kNoRowNote) return 0;
        EXPECT_EQ(hex(s), hex(0));
        return static_cast<int32_t>(read_statement(table_)->client.row_count);
    }

    std::unique_ptr<Procedures> procedures_;
    SuiteTableOptions* table_ = nullptr;
};

// The cases share the rows and run in order: the first turns 1 into 3 and the second turns it
// back, so swapping them would give the no-row note instead of 0. A double quote becomes a blank
// in the caller's buffer, with or without a closing one. An EXEC word is dropped and the rest
// wrapped in a block, but that block shows in the trace and not in the buffer. For "exec
// record(2)" in quotes, the blank left by the closing quote gives the two blanks before the
// semicolon.
TEST_F(PassThroughTest, TheTextRunsAsGivenOrAsTheBlockOfItsExecForm) {
    struct Case {
        std::string given;
        std::string buffer_after;  // the caller's buffer
        std::string ran;           // the text the SQL trace shows
        Status status;
        std::vector<std::string> recorded;
    };
    const Case cases[] = {
        {"\"UPDATE PT_ROWS SET A = 3 WHERE A = 1\"", " UPDATE PT_ROWS SET A = 3 WHERE A = 1 ",
         " UPDATE PT_ROWS SET A = 3 WHERE A = 1 ", 0, {}},
        {"\"UPDATE PT_ROWS SET A = 1 WHERE A = 3", " UPDATE PT_ROWS SET A = 1 WHERE A = 3",
         " UPDATE PT_ROWS SET A = 1 WHERE A = 3", 0, {}},
        {"exec record(1)", "exec record(1)", "begin  record(1) ; end ;", 0, {"1"}},
        {"  EXECUTE record", "  EXECUTE record", "begin  record ; end ;", 0, {""}},
        {"Execute_now record('x', 2)", "Execute_now record('x', 2)", "begin  record('x', 2) ; end ;", 0, {"x,2"}},
        {"\"exec record(2)\"", " exec record(2) ", "begin  record(2)  ; end ;", 0, {"2"}},
        {"EXEC", "EXEC", "begin  ; end ;", kOracleFailure, {}},
        {"COMMIT", "COMMIT", "COMMIT", 0, {}},
        {"ROLLBACK WORK", "ROLLBACK WORK", "ROLLBACK WORK", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        trace(1, 0);
        g_recorded.clear();
        std::string text = c.given;
        // Read before the call, because the heading carries the number the statement took and the
        // counter has moved on by the time exec returns.
        uint32_t number = statement_number();
        Status s = exec(&text);
        EXPECT_EQ(hex(s), hex(c.status)) << host_status_text(host, s);
        EXPECT_EQ(text, c.buffer_after);
        std::vector<std::string> expected = {" ", "ORACLE_" + std::to_string(number) + ": Executed: on connection " +
                                                      std::to_string(library_->request->connection_number),
                                             c.ran, " "};
        std::vector<std::string> lines = host_trace_lines(host);
        // Compares just the blank line, the heading, the text and the closing blank; later lines,
        // such as a row count, are cut off. The min keeps resize from padding a short trace with
        // empty lines.
        lines.resize(std::min<size_t>(lines.size(), 4));
        EXPECT_EQ(lines, expected);
        // Holds for the failing EXEC case too: a statement uses up its number even when Oracle
        // rejects it.
        EXPECT_EQ(statement_number(), number + 1);
        EXPECT_EQ(g_recorded, c.recorded);
    }
}

// The variable changes the status and nothing else: the error block holds the same code, text and
// length in every case. Both "1" and "yes please" turn the note into an error, so the value is not
// read as a number or a yes/no word.
TEST_F(PassThroughTest, AStatementThatTouchesNoRowIsANoteUnlessTheVariableAsksForAnError) {
    struct Case {
        const char* sql;
        std::optional<std::string> give_error;
        Status status;
    };
    const Case cases[] = {
        {"UPDATE PT_ROWS SET A = 1 WHERE 1 = 0", std::nullopt, kNoRowNote},
        {"DELETE FROM PT_ROWS WHERE 1 = 0", std::nullopt, kNoRowNote},
        {"DELETE FROM PT_ROWS WHERE 1 = 0", std::string(""), kNoRowNote},
        {"UPDATE PT_ROWS SET A = 1 WHERE 1 = 0", std::string("1"), kOracleFailure},
        {"DELETE FROM PT_ROWS WHERE 1 = 0", std::string("yes please"), kOracleFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + (c.give_error ? " with \"" + *c.give_error + "\"" : " without"));
        host_set_env(host, kGiveError, c.give_error);
        Status s = exec(c.sql);
        EXPECT_EQ(hex(s), hex(c.status));
        const DbmsErrorBlock& block = table_->table->error;
        EXPECT_EQ(block.native_code, -1403);
        EXPECT_STREQ(block.message, kNoRowsText);
        EXPECT_EQ(block.message_length, static_cast<int32_t>(sizeof kNoRowsText));
        // The text is looked for in the status message for the error cases alone; for the note,
        // the error block checked above is the evidence.
        if (c.status == kOracleFailure) {
            EXPECT_NE(host_status_text(host, s).find(kNoRowsText), std::string::npos) << host_status_text(host, s);
        }
    }
    // The variable still holds the last case's value here. That does no harm because the condition
    // matches both rows, so the no-row path is not taken.
    EXPECT_EQ(count_rows("1 = 1"), 2) << "nothing was changed";
}

TEST_F(PassThroughTest, OracleErrorsComeWithTheirTextAsTheInsert) {
    struct Case {
        const char* sql;
        // The ORA number with its sign turned: ORA-00942 is expected as -942. For the undeclared
        // procedure the code is that of the enclosing ORA-06550, while the text searched for is
        // the PLS line inside the message.
        int32_t native;
        const char* text;
    };
    const Case cases[] = {
        {"SELECT * FROM PT_NOPE", -942, "ORA-00942: table or view does not exist"},
        {"INSERT INTO PT_ROWS VALUES ('abc')", -1722, "ORA-01722: invalid number"},
        {"exec nope(1)", -6550, "PLS-00201: identifier 'NOPE' must be declared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Status s = exec(c.sql);
        EXPECT_EQ(hex(s), hex(kOracleFailure));
        EXPECT_EQ(table_->table->error.native_code, c.native);
        std::string message = host_status_text(host, s);
        EXPECT_NE(message.find(c.text), std::string::npos) << message;
    }
    EXPECT_EQ(hex(exec("UPDATE PT_ROWS SET A = A")), hex(0)) << "the session goes on";
}

// The cases build on each other: the insert makes a third row, so the update reports 3, and the
// later DELETE removes the 9 again. A number can be taken without any lines: with the second byte
// on and a connection that does not ask, COMMIT moves the counter by 1 and prints nothing. COMMIT
// WORK under the second byte, and any statement without a trace, leave the counter alone. The row
// count line is expected with the first byte, and not for the DDL.
TEST_F(PassThroughTest, TheSqlTraceCountsRowsAndTheSecondTraceByteSkipsACommitWork) {
    struct Case {
        const char* name;
        uint8_t first, second;
        uint32_t request_trace_flags;
        const char* sql;
        bool lines;
        uint32_t number_step;
        const char* rows_line;  // or nullptr
    };
    const Case cases[] = {
        {"insert, SQL trace", 1, 0, 0, "INSERT INTO PT_ROWS VALUES (9)", true, 1,
         "ORACLE: 1 rows inserted/updated/deleted."},
        {"update, SQL trace", 1, 0, 0, "UPDATE PT_ROWS SET A = A", true, 1, "ORACLE: 3 rows inserted/updated/deleted."},
        {"ddl, SQL trace", 1, 0, 0, "CREATE TABLE PT_OTHER (B NUMBER)", true, 1, nullptr},
        {"commit work, second byte", 0, 1, kTraceFlagSecondSqlByte, "COMMIT WORK", false, 0, nullptr},
        {"statement, second byte, connection asks", 0, 1, kTraceFlagSecondSqlByte, "DELETE FROM PT_ROWS WHERE A = 9",
         true, 1, nullptr},
        {"statement, second byte, connection does not ask", 0, 1, 0, "COMMIT", false, 1, nullptr},
        {"no SQL trace", 0, 0, kTraceFlagSecondSqlByte, "COMMIT", false, 0, nullptr},
    };
    // Creating and dropping it leaves the name free, which the ddl case needs for its CREATE TABLE
    // to succeed.
    make_table("PT_OTHER", "(B NUMBER)");
    ASSERT_EQ(run_sql("DROP TABLE PT_OTHER"), 0);
    // The flags belong to the library's connect request, which outlives the single case, so they
    // are put back after the loop.
    uint32_t saved_flags = library_->request->trace_flags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library_->request->trace_flags = c.request_trace_flags;
        trace(c.first, c.second);
        uint32_t number = statement_number();
        EXPECT_EQ(hex(exec(c.sql)), hex(0)) << c.sql;
        std::vector<std::string> lines = host_trace_lines(host);
        // The text stands at index 2, after the blank line and the heading. The size test comes
        // first so that a short trace yields false instead of an access past the end.
        bool has_lines = !lines.empty() && lines.size() >= 4 && lines[2] == c.sql;
        EXPECT_EQ(has_lines, c.lines);
        EXPECT_EQ(statement_number(), number + c.number_step);
        bool has_rows_line = false;
        for (const std::string& line : lines) has_rows_line = has_rows_line || line.find("rows inserted") != std::string::npos;
        EXPECT_EQ(has_rows_line, c.rows_line != nullptr);
        if (c.rows_line != nullptr) {
            // The count is known once the statement has run, so its line follows the four lines of
            // the text.
            EXPECT_EQ(lines.back(), c.rows_line);
        }
    }
    library_->request->trace_flags = saved_flags;
    ASSERT_EQ(run_sql("DROP TABLE PT_OTHER"), 0);
}

// Interrupts: a pass-through query on a connection that allows interrupts
// runs on a worker; any other statement on the caller's thread.
class PassThroughInterruptTest : public PassThroughTest {
protected:
    // The option has to be in place before the base SetUp, which already opens a table on the
    // library; set later, it would come too late for that connection.
    void SetUp() override {
        libname_options_ = "OR_ENABLE_INTERRUPT=YES";
        PassThroughTest::SetUp();
    }
};

// A worker needs both the connection's consent and the pass-through flag. The "DISabled" line
// belongs to the case where the connection allows interrupts but the statement is not a
// pass-through query; with interrupts off for the connection, neither line appears.
TEST_F(PassThroughInterruptTest, OnlyAPassThroughQueryMayBeInterrupted) {
    struct Case {
        const char* name;
        bool connection_allows;
        bool pass_through_query;
        bool on_worker;
        bool disabled_line;
    };
    const Case cases[] = {
        {"pass-through query", true, true, true, false},
        {"engine's own statement", true, false, false, true},
        {"interrupts off for the connection", false, true, false, false},
    };
    ConnectionRecord* record = connection();
    const uint32_t saved = record->flags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bit has the opposite sense, so allowing interrupts means clearing it. Starting from
        // the saved value each time keeps one case's choice out of the next.
        record->flags = c.connection_allows ? (saved & ~kConnectionNoInterrupt) : (saved | kConnectionNoInterrupt);
        // The interrupt lines come with the DBMS call trace, so the SQL text bytes stay off.
        trace(0, 0, 1);
        HostCounters before = host_counters(host);
        EXPECT_EQ(hex(exec("UPDATE PT_ROWS SET A = A", c.pass_through_query)), hex(0));
        HostCounters after = host_counters(host);
        EXPECT_EQ(after.threads_created - before.threads_created, c.on_worker ? 1 : 0);
        // The client's own no-interrupt flag has to agree with the thread choice: clear for the
        // call on the worker, set for both calls on the caller's thread.
        EXPECT_EQ((record->client.flags & kCliConnNoInterrupt) == 0, c.on_worker);
        std::vector<std::string> lines = host_trace_lines(host);
        auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
        EXPECT_EQ(has("ORACLE:---------INTERRUPT DISabled (not a Passthru' query)--------"), c.disabled_line);
        EXPECT_EQ(has("ORACLE:---------INTERRUPT ENABLED-----------"), c.on_worker);
    }
    record->flags = saved;
}

TEST_F(PassThroughInterruptTest, AnAttentionBreaksALongPassThroughAndTheSessionGoesOn) {
    HostCounters before = host_counters(host);
    // Armed in advance because exec does not return until the statement is over, which leaves this
    // thread no chance to send the attention itself.
    host_arm_trigger(host, HostTrigger::kAttentionAtWait, 1);
    Status s = exec("SELECT zeloci_wait_for_break() FROM DUAL");
    EXPECT_EQ(hex(s), hex(kOracleFailure));
    EXPECT_EQ(table_->table->error.native_code, -1013);
    std::string message = host_status_text(host, s);
    EXPECT_NE(message.find("ORA-01013: user requested cancel of current operation"), std::string::npos) << message;
    HostCounters after = host_counters(host);
    EXPECT_GT(after.attentions_delivered, before.attentions_delivered);
    EXPECT_EQ(after.threads_closed - before.threads_closed, 1);
    // With the worker closed, both handlers must be gone as well; one left behind could still be
    // called for an attention that arrives during a later statement.
    EXPECT_EQ(host_registered_handlers(host).attention, 0);
    EXPECT_EQ(host_registered_handlers(host).task_end, 0);

    // The rows go from 1 and 2 to 11 and 12, so the count for A > 10 below is 2 if the broken
    // query left the session usable.
    EXPECT_EQ(hex(exec("UPDATE PT_ROWS SET A = A + 10")), hex(0));
    EXPECT_EQ(hex(exec("COMMIT")), hex(0));
    EXPECT_EQ(count_rows("A > 10"), 2);
}

TEST_F(PassThroughInterruptTest, WithoutAWorkerTheStatementStillRuns) {
    for (HostTrigger refusal : {HostTrigger::kThreadCreateFails, HostTrigger::kEventCreateFails}) {
        HostCounters before = host_counters(host);
        host_arm_trigger(host, refusal, 1);
        EXPECT_EQ(hex(exec("UPDATE PT_ROWS SET A = A + 1")), hex(0));
        // Zero disarms the trigger, so this refusal does not reach into the next round.
        host_arm_trigger(host, refusal, 0);
        HostCounters after = host_counters(host);
        EXPECT_EQ(after.threads_created, before.threads_created);
        EXPECT_EQ(after.task_waits, before.task_waits) << "the caller did not wait: it ran the call";
        EXPECT_EQ(host_registered_handlers(host).attention, 0);
    }
    // Two rounds add 1 each, taking 1 and 2 to 3 and 4. A statement that was lost, or run once on
    // the worker path and again on the caller's thread, would give other values.
    EXPECT_EQ(count_rows("A = 3 OR A = 4"), 2);
}

TEST_F(PassThroughInterruptTest, TheSuiteSideRunsAStatementOnANamelessTable) {
    EXPECT_EQ(hex(suite_execute_sql(library_, "exec record('suite')")), hex(0));
    // Comparing the whole vector also proves that the procedure ran exactly once. The single
    // quotes are SQL syntax and so are not part of the recorded argument.
    EXPECT_EQ(g_recorded, std::vector<std::string>{"suite"});
    EXPECT_EQ(hex(suite_execute_sql(library_, "DELETE FROM PT_ROWS WHERE 1 = 0")), hex(kNoRowNote));
    Status s = suite_execute_sql(library_, "DROP TABLE PT_NOPE");
    EXPECT_EQ(hex(s), hex(kOracleFailure));
    EXPECT_NE(suite_status_message(host, s).find("ORA-00942"), std::string::npos);
}

}  // namespace
