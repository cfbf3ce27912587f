// The array execute of buffered rows, the flush, COMMIT and ROLLBACK, and
// the column lookup by name: the error budget, the outcome codes and texts,
// the TableHandle's counts, the transaction flags and ZELGATE's notices.
#include <cstring>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/core/statements.h"
#include "engine/write/array_execute.h"
#include "tests/engine/write_fixture.h"

namespace writetest {
namespace {

// The two replacements below are plain functions without a test object, so what they count and
// what they answer is kept in globals. SetUp sets the counters and the switch back; the
// replacement status is read only while the switch is on.
int g_end_of_transaction_calls = 0;
Status g_report_replacement = 0;
bool g_report_replaces = false;
int g_report_calls = 0;

// Stands in for the notice of a finished transaction. Tests read the count to see that a commit or
// rollback gave the notice once, and that a failed one gave none.
Status counting_end_of_transaction(TableHandle*) {
    ++g_end_of_transaction_calls;
    return 0;
}

// The answer goes back through result, while the function's own status stays 0. With the switch
// off, result is left as the engine set it.
Status replacing_report_error_code(TableHandle*, Status* result) {
    ++g_report_calls;
    if (g_report_replaces) *result = g_report_replacement;
    return 0;
}

class ArrayExecuteTest : public WriteTest {
protected:
    void SetUp() override {
        libname_options_ = "DBSERVER_MAX_BYTES=1";
        WriteTest::SetUp();
        // A fatal check in the base SetUp returns from that function alone, so without this test
        // the slots would be replaced in an engine that may not have started.
        if (HasFatalFailure()) return;
        g_end_of_transaction_calls = 0;
        g_report_calls = 0;
        g_report_replaces = false;
        replace_slot(kSlotGateEndOfTransaction, reinterpret_cast<void*>(&counting_end_of_transaction));
        replace_slot(kSlotGateReportErrorCode, reinterpret_cast<void*>(&replacing_report_error_code));
    }
    // An existing table N NUMBER, open for buffered inserts.
    SuiteWrite* numbers(const std::string& name, const std::string& dataset_options) {
        // The table may not exist yet, so this drop is allowed to fail. Loops that use one name
        // for several cases get an empty table each time.
        try_sql("DROP TABLE " + name);
        run_sql("CREATE TABLE " + name + " (N NUMBER)");
        return open_existing(name, dataset_options);
    }
    void insert_numbers(SuiteWrite* w, int from, int to) {
        // Both ends are included: 1 to 4 writes four rows. Rows wait in the buffer until it is
        // full, so fewer rows than INSERTBUFF cause no execute yet.
        for (int i = from; i <= to; ++i) ASSERT_EQ(hex(suite_write_row(w, {num(i)})), hex(0)) << i;
    }
    TableHandle* handle(SuiteWrite* w) { return w->table.table; }
    uint32_t flags(SuiteWrite* w) { return w->table.table->state->flags; }
};

TEST_F(ArrayExecuteTest, BudgetIsTheErrorLimitLessTheErrorsSoFar) {
    struct Case {
        const char* dataset;
        uint64_t errors_so_far;
        int32_t budget;
        bool never_line;
    };
    // A limit of 5 with 3 errors leaves 5 - 3 = 2. A limit of 0, or none given, does not restrict,
    // and the budget is the number of buffered rows, 4. A limit of 3 with 3 errors leaves 0, which
    // is the one case that writes the trace line.
    const Case cases[] = {
        {"ERROR_LIMIT=5", 3, 2, false},
        {"ERROR_LIMIT=0", 3, 4, false},
        {"", 0, 4, false},
        {"ERROR_LIMIT=3", 3, 0, true},
    };
    for (const Case& c : cases) {
        SuiteWrite* w = numbers("AE_B", std::string("INSERTBUFF=10 ") + c.dataset);
        insert_numbers(w, 1, 4);
        // Has to be set between buffering and commit: the four rows don't fill the buffer of ten,
        // so the first execute is the one that the commit causes, and it works out its budget from
        // this value.
        handle(w)->errors_so_far = c.errors_so_far;
        // Clearing the sinks and the record of executes for each case keeps the lines and calls of
        // an earlier case from satisfying the checks.
        host_clear_sinks(host);
        host_kernel(host)->trace.dbms_call = 1;
        array_executes.clear();
        ASSERT_EQ(hex(suite_write_commit(w)), hex(0)) << c.dataset;
        host_kernel(host)->trace.dbms_call = 0;
        ASSERT_EQ(array_executes.size(), 1u);
        EXPECT_EQ(array_executes[0].budget, c.budget) << c.dataset;
        EXPECT_EQ(array_executes[0].rows, 4u);
        EXPECT_EQ(traced("ORACLE:NEVER happens...ERRLIMIT has been reached but we are still trying to execute."),
                  c.never_line)
            << c.dataset;
        close(w);
        EXPECT_EQ(rows_of("AE_B").size(), 4u) << "the rows are executed, budget or not";
    }
}

TEST_F(ArrayExecuteTest, OutcomeCodesAndTexts) {
    struct Case {
        int32_t result;
        int32_t errors;
        Status status;
        bool catalogue_text;
    };
    // -1403 and -8177 give the same status, but the first takes its text from the catalogue and
    // the second keeps Oracle's. Another failure, such as -1, gives 0x8002580C with Oracle's text.
    const Case cases[] = {
        {-1403, 1, static_cast<Status>(0x80025814), true},
        {-8177, 1, static_cast<Status>(0x80025814), false},
        {-1, 2, static_cast<Status>(0x8002580C), false},
        {-1, 0, 0, false},  // no row failed: success, whatever the last result said
    };
    for (const Case& c : cases) {
        SuiteWrite* w = numbers("AE_O", "INSERTBUFF=10");
        insert_numbers(w, 1, 3);
        // A planted message that no real call would give, so the status text shows whether it came
        // from here or from the catalogue. The length of 23 counts the newline but not the closing
        // zero.
        std::strcpy(handle(w)->error.message, "ORA-99999: from Oracle\n");
        handle(w)->error.message_length = 23;
        // The prepared outcome applies to this one execute. For three rows with two errors it
        // reports 3 - 2 = 1 good row.
        fake_execute = true;
        fake = ArrayExecuteCall{0, 0, c.errors, 3 - c.errors, c.result};
        const Status s = execute_dml_array(handle(w), kDmlInsert);
        fake_execute = false;
        EXPECT_EQ(hex(s), hex(c.status)) << c.result;
        // Failed rows count as processed too, so this is 3 in each case. The buffer is emptied
        // whatever the outcome, and a failed batch is not sent again.
        EXPECT_EQ(handle(w)->rows_processed, 3u);
        EXPECT_EQ(handle(w)->errors_so_far, static_cast<uint64_t>(c.errors));
        EXPECT_EQ(insert_statement(w)->rows_in_buffer, 0u);
        EXPECT_EQ(insert_statement(w)->row_index, 0u);
        EXPECT_EQ(insert_statement(w)->rows_delivered, 3u);
        if (c.status != 0) {
            EXPECT_EQ(handle(w)->error.native_code, c.result);
            const std::string text = host_status_text(host, s);
            EXPECT_EQ(text.find("No rows were updated or deleted.") != std::string::npos, c.catalogue_text) << text;
            EXPECT_EQ(text.find("ORA-99999") != std::string::npos, !c.catalogue_text) << text;
        }
        // Closes with a rollback, so that nothing of this case is committed before the next one
        // drops the table.
        close(w, kCloseRollbackMask);
    }
}

TEST_F(ArrayExecuteTest, UpdateTouchingNoRowGivesTheCatalogueText) {
    SuiteWrite* w = numbers("AE_U", "");
    TableHandle* t = handle(w);
    ASSERT_EQ(hex(open_statement(t, kStatementUpdate)), hex(0));
    EngineStatement* update = t->state->statements[kStatementUpdate];
    const char sql[] = "UPDATE AE_U SET N = 1 WHERE 1 = 0";
    // The statement text is built through the engine's own buffer function; sizeof less 1 leaves
    // out the closing zero of the array.
    ASSERT_EQ(engine_slot_fn<GateSqlbufAppendFn>(engine.engine, kSlotGateSqlbufAppend)(sql, sizeof sql - 1,
                                                                                        &update->sql),
              0);
    // The prepare needs the engine and the connection's lock, which this context hands over.
    CliCallContext context{engine.engine, &connection()->lock};
    ASSERT_EQ(host_cli<CliPrepareFn>(kCliSlotPrepare)(&connection()->client, &update->client, update->sql.text,
                                                      &context),
              0);
    // The statement has no values to bind. The count alone makes it look like one buffered row, so
    // that the execute has something to run.
    update->rows_in_buffer = 1;
    const Status s = execute_dml_array(t, kDmlUpdate);
    // The database runs the UPDATE without an error, but it changes no row; that is turned into
    // -1403 and its failure status.
    EXPECT_EQ(hex(s), hex(0x80025814));
    EXPECT_EQ(t->error.native_code, -1403);
    EXPECT_EQ(host_status_text(host, s), "ORACLE update or delete failed: No rows were updated or deleted.");
    EXPECT_EQ(update->rows_in_buffer, 0u);
}

TEST_F(ArrayExecuteTest, CommitFlushesCommitsAndTellsZelgate) {
    SuiteWrite* w = numbers("AE_C", "INSERTBUFF=10");
    insert_numbers(w, 1, 3);
    // Both flags are set as soon as rows are buffered: three rows in a buffer of ten have not been
    // executed yet.
    EXPECT_NE(flags(w) & kTableRowsWritten, 0u);
    EXPECT_NE(flags(w) & kTableWorkToCommit, 0u);
    // Installed after the inserts, so the calls it records are those of the commit.
    probe_.install(host_kernel(host), connection());
    host_clear_sinks(host);
    host_kernel(host)->trace.sql_text[0] = 1;
    ASSERT_EQ(hex(suite_write_commit(w)), hex(0));
    host_kernel(host)->trace.sql_text[0] = 0;
    EXPECT_EQ(array_executes.size(), 1u);
    EXPECT_EQ(probe_.count(kCliSlotCommit), 1);
    // The commit must also be the last recorded call, as back() looks at that one.
    EXPECT_TRUE(probe_.calls.back().lock_held) << "the commit runs under the connection lock";
    EXPECT_EQ(g_end_of_transaction_calls, 1);
    EXPECT_NE(flags(w) & kTableTransactionEnded, 0u);
    EXPECT_EQ(flags(w) & kTableRowsWritten, 0u);
    EXPECT_NE(flags(w) & kTableWorkToCommit, 0u) << "work to commit stays";
    EXPECT_TRUE(traced("ORACLE:  *-*-*-*-*-*-* COMMIT *-*-*-*-*-*-*"));

    // Nothing buffered: only the commit.
    probe_.clear();
    // With an empty buffer the second commit makes no array execute, yet it still goes to the
    // database.
    array_executes.clear();
    ASSERT_EQ(hex(suite_write_commit(w)), hex(0));
    EXPECT_TRUE(array_executes.empty());
    EXPECT_EQ(probe_.count(kCliSlotCommit), 1);
    probe_.remove();
    close(w);
    EXPECT_EQ(rows_of("AE_C").size(), 3u);
}

TEST_F(ArrayExecuteTest, CommitOfABulkLoadOpenDoesNothing) {
    SuiteWrite* w = numbers("AE_L", "INSERTBUFF=10");
    insert_numbers(w, 1, 2);
    // The flag is set by hand on an open that has two rows buffered, to show that orforc then
    // leaves everything alone: no flush, no commit, no notice and no change of flags, with status
    // 0.
    handle(w)->state->flags |= kTableBulkLoadPrepared;
    probe_.install(host_kernel(host), connection());
    const uint32_t before = flags(w);
    EXPECT_EQ(hex(orforc(handle(w))), hex(0));
    EXPECT_EQ(probe_.count(kCliSlotCommit), 0);
    EXPECT_TRUE(array_executes.empty());
    EXPECT_EQ(flags(w), before);
    EXPECT_EQ(g_end_of_transaction_calls, 0);
    probe_.remove();
    // The flag is taken away again before the close, which then deals with an ordinary buffered
    // insert.
    handle(w)->state->flags &= ~kTableBulkLoadPrepared;
    close(w, kCloseRollbackMask);
}

TEST_F(ArrayExecuteTest, FlushFailureStopsTheCommitUnlessZelgateMakesItANote) {
    struct Case {
        bool replace;
        Status replacement;
        Status result;
        int commits;
    };
    // Left alone, the failed flush returns its status and no commit follows. When the hook changes
    // the status to 0x1234, whose top bit is clear unlike that of the failure codes, the commit
    // goes ahead and 0x1234 is what the caller gets.
    const Case cases[] = {
        {false, 0, static_cast<Status>(0x8002580C), 0},
        {true, 0x1234, 0x1234, 1},
    };
    for (const Case& c : cases) {
        SuiteWrite* w = numbers("AE_F", "INSERTBUFF=10");
        insert_numbers(w, 1, 2);
        // SetUp runs once for the whole test and not for each case, so the count starts again
        // here.
        g_report_calls = 0;
        g_report_replaces = c.replace;
        g_report_replacement = c.replacement;
        fake_execute = true;
        // One bad row and one good one with a last result of -1, which the execute turns into
        // 0x8002580C.
        fake = ArrayExecuteCall{0, 0, 1, 1, -1};
        probe_.install(host_kernel(host), connection());
        EXPECT_EQ(hex(suite_write_commit(w)), hex(c.result));
        fake_execute = false;
        EXPECT_EQ(g_report_calls, 1);
        EXPECT_EQ(probe_.count(kCliSlotCommit), c.commits);
        EXPECT_EQ((flags(w) & kTableTransactionEnded) != 0, c.commits == 1);
        probe_.remove();
        close(w, kCloseRollbackMask);
    }
}

TEST_F(ArrayExecuteTest, FlushExecutesEveryStatementThatHoldsRows) {
    SuiteWrite* w = numbers("AE_M", "INSERTBUFF=10");
    insert_numbers(w, 1, 2);
    TableHandle* t = handle(w);
    // A second statement with a row, as an update open that also inserts has.
    ASSERT_EQ(hex(open_statement(t, kStatementDelete)), hex(0));
    // Gives the table a second prepared statement beside the INSERT, built by hand, so that the
    // flush has two statements with rows to go through.
    EngineStatement* del = t->state->statements[kStatementDelete];
    const char sql[] = "DELETE FROM AE_M WHERE N = 99";
    engine_slot_fn<GateSqlbufAppendFn>(engine.engine, kSlotGateSqlbufAppend)(sql, sizeof sql - 1, &del->sql);
    CliCallContext context{engine.engine, &connection()->lock};
    ASSERT_EQ(host_cli<CliPrepareFn>(kCliSlotPrepare)(&connection()->client, &del->client, del->sql.text, &context),
              0);
    // The DELETE binds nothing; the count of one is what makes the flush take it up.
    del->rows_in_buffer = 1;
    const Status s = orflush(t);
    EXPECT_EQ(hex(s), hex(0x80025814)) << "the DELETE touched no row";
    // A fatal check, because the lines after it read both entries.
    ASSERT_EQ(array_executes.size(), 2u) << "INSERT first, then DELETE";
    EXPECT_EQ(array_executes[0].rows, 2u);
    EXPECT_EQ(array_executes[1].rows, 1u);
    // Both buffers end empty, even though the DELETE gave a failure status.
    EXPECT_EQ(insert_statement(w)->rows_in_buffer, 0u);
    EXPECT_EQ(del->rows_in_buffer, 0u);
    close(w, kCloseRollbackMask);
}

TEST_F(ArrayExecuteTest, RollbackKeepsTheBuffersAndTheWorkFlag) {
    // The sum at the end: row 0 is committed outside this open, rows 1 to 10 are executed and
    // rolled back, and rows 11 to 13 are still in the buffer. The later commit sends those three,
    // which makes 1 + 3 = 4.
    SuiteWrite* w = numbers("AE_R", "INSERTBUFF=10");
    run_sql("INSERT INTO AE_R VALUES (0)");
    insert_numbers(w, 1, 10);  // executed at the 10th row, not committed
    insert_numbers(w, 11, 13);
    probe_.install(host_kernel(host), connection());
    ASSERT_EQ(hex(suite_write_rollback(w)), hex(0));
    EXPECT_EQ(probe_.count(kCliSlotRollback), 1);
    EXPECT_TRUE(probe_.calls.back().lock_held);
    probe_.remove();
    EXPECT_EQ(g_end_of_transaction_calls, 1);
    EXPECT_NE(flags(w) & kTableRolledBack, 0u);
    EXPECT_NE(flags(w) & kTableTransactionEnded, 0u);
    // The work flag stays on after the rollback, as the buffered rows still have to be committed.
    EXPECT_NE(flags(w) & kTableWorkToCommit, 0u);
    EXPECT_EQ(insert_statement(w)->rows_in_buffer, 3u) << "buffered rows stay buffered";
    ASSERT_EQ(hex(suite_write_commit(w)), hex(0));
    close(w);
    EXPECT_EQ(rows_of("AE_R").size(), 4u) << "the committed row and the three flushed after the rollback";
}

TEST_F(ArrayExecuteTest, CommitAndRollbackFailuresHaveTheirCodes) {
    struct Case {
        int slot;
        Status result;
    };
    const Case cases[] = {{kCliSlotCommit, static_cast<Status>(0x80025804)},
                          {kCliSlotRollback, static_cast<Status>(0x80025818)}};
    for (const Case& c : cases) {
        // No rows are written, so orforc has nothing to flush and the failure can come from the
        // commit call itself.
        SuiteWrite* w = numbers("AE_X", "");
        // The planted message lets the test see that Oracle's text, and not just the code, reaches
        // the status text.
        std::strcpy(handle(w)->error.message, "ORA-03113: end-of-file on communication channel\n");
        handle(w)->error.message_length = static_cast<int32_t>(std::strlen(handle(w)->error.message));
        probe_.install(host_kernel(host), connection());
        // Makes the chosen call answer -3113 while the probe is installed. It is removed before
        // the close, so the close meets no forced failure.
        probe_.fail_slot = c.slot;
        probe_.fail_result = -3113;
        const Status s = c.slot == kCliSlotCommit ? orforc(handle(w)) : orrlbk(handle(w));
        EXPECT_EQ(hex(s), hex(c.result));
        EXPECT_EQ(handle(w)->error.native_code, -3113);
        EXPECT_NE(host_status_text(host, s).find("ORA-03113"), std::string::npos);
        // A failed commit or rollback does not count as the end of the transaction: the flag stays
        // off and no notice is given.
        EXPECT_EQ(flags(w) & kTableTransactionEnded, 0u);
        EXPECT_EQ(g_end_of_transaction_calls, 0);
        probe_.remove();
        close(w);
    }
}

TEST_F(ArrayExecuteTest, TimesAreAccumulatedAndReported) {
    // A buffer of two is full at the second row, so exactly one execute happens inside
    // insert_numbers while the timing traces are on.
    SuiteWrite* w = numbers("AE_T", "INSERTBUFF=2");
    TableHandle* t = handle(w);
    t->timing.enabled = 1;
    host_clear_sinks(host);
    host_kernel(host)->trace.timing = 1;
    host_kernel(host)->trace.timing_totals = 1;
    insert_numbers(w, 1, 2);
    host_kernel(host)->trace.timing = 0;
    host_kernel(host)->trace.timing_totals = 0;
    EXPECT_GT(t->timing.insert_total, 0.0);
    // With a single execute, the last time and the total are the same value.
    EXPECT_EQ(t->timing.insert_last, t->timing.insert_total);
    EXPECT_GE(t->reported_insert_last, t->timing.insert_last);
    EXPECT_EQ(t->timing.reported_insert, 0.0) << "reset once reported";
    bool reported = false;
    // Looks at the start of the line alone, since the seconds after it differ from run to run.
    for (const std::string& line : traces())
        reported = reported || line.rfind("ORACLE:  The insert time in seconds is  ", 0) == 0;
    EXPECT_TRUE(reported);
    t->timing.enabled = 0;
    close(w, kCloseRollbackMask);
}

TEST_F(ArrayExecuteTest, ColumnsAreFoundByCollatedNameOfEqualLength) {
    try_sql("DROP TABLE AE_N");
    // The longer name comes first on purpose. A search that accepted a mere beginning would give 0
    // for customer_id instead of 1.
    run_sql("CREATE TABLE AE_N (CUSTOMER_ID_2 NUMBER, CUSTOMER_ID NUMBER)");
    SuiteWrite* w = open_existing("AE_N");
    struct Case {
        const char* name;
        Status result;
        int32_t index;
    };
    // The lower case name is found at index 1 and the longer one at 0. CUSTOMER begins both names
    // but equals neither in length, so it is not found and the index keeps its -1.
    const Case cases[] = {{"customer_id", 0, 1}, {"CUSTOMER_ID_2", 0, 0}, {"CUSTOMER", static_cast<Status>(0x80025813), -1}};
    for (const Case& c : cases) {
        // A copy that can be written to, as the option text takes a plain pointer into it; its
        // size is given as the length plus one for the closing zero.
        std::string name = c.name;
        OptionText text{static_cast<int32_t>(name.size()), static_cast<int32_t>(name.size()) + 1, name.data(),
                        nullptr};
        int32_t index = -1;
        const Status s = find_column_by_name(handle(w), &text, &index);
        EXPECT_EQ(hex(s), hex(c.result)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        if (s != 0) {
            EXPECT_EQ(host_status_text(host, s), "Column CUSTOMER was not found.");
        }
    }
}

}  // namespace
}  // namespace writetest
