// The update and delete call-backs on the embedded database, driven as
// ZELGATE drives an open for update: the exact statement texts, rows
// addressed by the ROWID of the row read last, the extra-where comparison
// of the values read, changed-columns and rebuild modes, buffering every
// UPDATEBUFF rows, and the failures with their request flag.
#include <string>
#include <vector>

#include "engine/core/gate_services.h"
#include "engine/write/array_execute.h"
#include "engine/write/insert_row.h"
#include "engine/read/prepare.h"
#include "engine/write/update_delete.h"
#include "tests/engine/write_fixture.h"

namespace writetest {
namespace {

constexpr char kNoLocks[] = "UPDATE_LOCK_TYPE=NOLOCK OR_UPD_NOWHERE=NO";

class UpdateDeleteTest : public WriteTest {
protected:
    void SetUp() override {
        libname_options_ = "DBSERVER_MAX_BYTES=1";
        WriteTest::SetUp();
    }
    void TearDown() override {
        for (SuiteUpdate* u : updates_) {
            suite_update_close(u, kCloseRollbackMask);
            delete u;
        }
        updates_.clear();
        WriteTest::TearDown();
    }

    // Table UD (K NUMBER NOT NULL, S VARCHAR2(8), N NUMBER) with rows
    // K = 1..3, S = 'S<k>', N = 10 k.
    void make_rows() {
        fresh_table("UD", "K NUMBER NOT NULL, S VARCHAR2(8), N NUMBER");
        for (int k = 1; k <= 3; ++k)
            ASSERT_EQ(run_sql("INSERT INTO UD VALUES (" + std::to_string(k) + ", 'S" + std::to_string(k) + "', " +
                              std::to_string(10 * k) + ")"),
                      0);
    }

    SuiteUpdate* open_update(const std::string& name, const std::string& dataset_options = "",
                             uint32_t request_flags = 0) {
        auto* u = new SuiteUpdate;
        updates_.push_back(u);
        Status s = suite_update_open(&engine, library_, name, dataset_options, u, request_flags);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        return u;
    }
    Status close_update(SuiteUpdate* u, uint32_t outcome = 0) {
        std::erase(updates_, u);
        Status s = suite_update_close(u, outcome);
        delete u;
        return s;
    }
    // Reads rows until the one whose first value is k.
    SuiteRow read_to(SuiteUpdate* u, double k) {
        SuiteRow row;
        while (suite_update_next(u, &row) == 0)
            if (row[0].number == k) return row;
        ADD_FAILURE() << "no row " << k;
        return row;
    }
    static std::string text_of(const EngineStatement* s) {
        return s != nullptr && s->sql.text != nullptr ? std::string(s->sql.text, static_cast<size_t>(s->sql.length))
                                                      : std::string();
    }
    EngineStatement* statement(SuiteUpdate* u, int slot) { return u->table.table->state->statements[slot]; }
    uint32_t request_flags(SuiteUpdate* u) { return u->table.table->request_flags; }
    // K, S, N of the table's rows, by K.
    std::vector<std::string> contents() {
        std::vector<std::string> out;
        for (const SuiteRow& r : rows_of("UD", "K")) {
            std::string n = r[2].missing ? "." : std::to_string(static_cast<int>(r[2].number));
            out.push_back(std::to_string(static_cast<int>(r[0].number)) + " " + readtest::trimmed(r[1].text) + " " + n);
        }
        return out;
    }

    // The number of rows of the table that satisfy the condition.
    size_t rows_where(const std::string& name, const std::string& condition) {
        OpenRead open;
        ReadSetup setup;
        setup.query = "SELECT * FROM " + name + " WHERE " + condition;
        Status s = open_read(name, setup, &open);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        if (s != 0) return 0;
        const size_t n = fetch_all(&open).size();
        finish(&open);
        return n;
    }

    std::vector<SuiteUpdate*> updates_;
};

TEST_F(UpdateDeleteTest, UpdateAndDeleteTheRowsReadLast) {
    ASSERT_NO_FATAL_FAILURE(make_rows());
    SuiteUpdate* u = open_update("UD");
    read_to(u, 2);
    EXPECT_EQ(hex(suite_update_row(u, {num(2), str("TWO"), num(22)})), hex(0));
    read_to(u, 3);
    EXPECT_EQ(hex(suite_delete_row(u)), hex(0));
    EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
    EXPECT_EQ(text_of(statement(u, kStatementUpdate)), "UPDATE UD SET \"K\"=:\"K\",\"S\"=:\"S\",\"N\"=:\"N\" WHERE  (ROWID=:hv)");
    EXPECT_EQ(text_of(statement(u, kStatementDelete)), "DELETE  FROM UD  WHERE  ROWID=:hv");
    EXPECT_EQ(hex(close_update(u)), hex(0));
    EXPECT_EQ(contents(), (std::vector<std::string>{"1 S1 10", "2 TWO 22"}));
}


TEST_F(UpdateDeleteTest, StatementTextsHaveTheExactShape) {
    struct Case {
        const char* dataset;
        const char* update;
        const char* remove;
    };
    const Case cases[] = {
        {"HINTS='/*+ RULE */'", "UPDATE  /*+ RULE */ UD SET \"K\"=:\"K\",\"S\"=:\"S\",\"N\"=:\"N\" WHERE  (ROWID=:hv)",
         "DELETE  /*+ RULE */  FROM UD  WHERE  ROWID=:hv"},
        {kNoLocks,
         "UPDATE UD SET \"K\"=:\"K\",\"S\"=:\"S\",\"N\"=:\"N\" WHERE  (ROWID=:hv) AND ((\"K\"=:\"K_old\")) AND "
         "((\"S\"=:\"S_old\") OR ((\"S\" IS NULL ) AND ( :\"S_old\" IS NULL ))) AND ((\"N\"=:\"N_old\") OR ((\"N\" IS "
         "NULL ) AND ( :\"N_old\" IS NULL )))",
         "DELETE  FROM UD  WHERE  ROWID=:hv AND ((\"K\"=:\"K_old\")) AND ((\"S\"=:\"S_old\") OR ((\"S\" IS NULL ) AND "
         "( :\"S_old\" IS NULL ))) AND ((\"N\"=:\"N_old\") OR ((\"N\" IS NULL ) AND ( :\"N_old\" IS NULL )))"},
        {"AFTER_STATEMENT='-- ds'", "UPDATE UD SET \"K\"=:\"K\",\"S\"=:\"S\",\"N\"=:\"N\" WHERE  (ROWID=:hv) -- ds ",
         "DELETE  FROM UD  WHERE  ROWID=:hv -- ds "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset);
        ASSERT_NO_FATAL_FAILURE(make_rows());
        // Row 2's S was NULL when read: the extra WHERE clause still finds it.
        ASSERT_EQ(run_sql("UPDATE UD SET S = NULL WHERE K = 2"), 0);
        SuiteUpdate* u = open_update("UD", c.dataset);
        read_to(u, 2);
        EXPECT_EQ(hex(suite_update_row(u, {num(2), str("TWO"), num(22)})), hex(0));
        read_to(u, 3);
        EXPECT_EQ(hex(suite_delete_row(u)), hex(0));
        EXPECT_EQ(text_of(statement(u, kStatementUpdate)), c.update);
        EXPECT_EQ(text_of(statement(u, kStatementDelete)), c.remove);
        EXPECT_EQ(statement(u, kStatementUpdate)->binds.count, std::string(c.dataset) == kNoLocks ? 7u : 4u);
        EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
        EXPECT_EQ(hex(close_update(u)), hex(0));
        EXPECT_EQ(contents(), (std::vector<std::string>{"1 S1 10", "2 TWO 22"}));
    }
}

TEST_F(UpdateDeleteTest, DatesGoThroughTheirLiteralAndBlanksFollowTheMissingRule) {
    fresh_table("UDD", "K NUMBER, D DATE, S VARCHAR2(4)");
    ASSERT_EQ(run_sql("INSERT INTO UDD VALUES (1, NULL, 'x')"), 0);
    ASSERT_EQ(run_sql("INSERT INTO UDD VALUES (2, NULL, 'y')"), 0);
    const double day = datetime_value(2001, 2, 3, 4, 5, 6);
    for (const char* dataset : {"MISSING_CHAR_TEXT='?'", "MISSING_AS_NULL=YES MISSING_CHAR_TEXT='?'"}) {
        SCOPED_TRACE(dataset);
        SuiteUpdate* u = open_update("UDD", dataset);
        read_to(u, 1);
        EXPECT_EQ(hex(suite_update_row(u, {num(1), num(day), str("")})), hex(0));
        EXPECT_EQ(text_of(statement(u, kStatementUpdate)),
                  "UPDATE UDD SET \"K\"=:\"K\",\"D\"=TO_DATE(:\"D\",'DDMONYYYY:HH24:MI:SS','NLS_DATE_LANGUAGE=American'),"
                  "\"S\"=:\"S\" WHERE  (ROWID=:hv)");
        EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
        EXPECT_EQ(hex(close_update(u)), hex(0));
        std::vector<SuiteRow> rows = rows_of("UDD", "K");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][1].number, day);
        // Without the rule the empty value goes in as the missing text.
        const bool as_null = std::string(dataset).find("AS_NULL") != std::string::npos;
        EXPECT_EQ(rows_where("UDD", "K = 1 AND S IS NULL"), as_null ? 1u : 0u);
    }
}


// With UPDATEBUFF=1 every call executes at once: a row changed since it was
// read (extra-where mode) or gone is not touched and the call answers
// 0x80025814, without the failure flag and with the statement kept.
TEST_F(UpdateDeleteTest, ChangedOrVanishedRowsAreNotTouched) {
    ASSERT_NO_FATAL_FAILURE(make_rows());
    SuiteUpdate* u = open_update("UD", kNoLocks);
    read_to(u, 1);
    ASSERT_EQ(run_sql("UPDATE UD SET N = 99 WHERE K = 1"), 0);
    EXPECT_EQ(hex(suite_update_row(u, {num(1), str("ONE"), num(11)})), hex(kStatusNoRowOrConflict));
    read_to(u, 2);
    ASSERT_EQ(run_sql("DELETE FROM UD WHERE K = 2"), 0);
    EXPECT_EQ(hex(suite_delete_row(u)), hex(kStatusNoRowOrConflict));
    read_to(u, 3);
    EXPECT_EQ(hex(suite_update_row(u, {num(3), str("THREE"), num(33)})), hex(0));
    EXPECT_EQ(request_flags(u) & (kRequestRowCallbackFailed | kRequestRowsBuffered), 0u);
    EXPECT_NE(statement(u, kStatementUpdate), nullptr);
    EXPECT_NE(statement(u, kStatementDelete), nullptr);
    EXPECT_EQ(u->table.table->errors_so_far, 2u);
    EXPECT_EQ(u->table.table->rows_processed, 1u);
    EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
    EXPECT_EQ(hex(close_update(u)), hex(0));
    EXPECT_EQ(contents(), (std::vector<std::string>{"1 S1 99", "3 THREE 33"}));
}

TEST_F(UpdateDeleteTest, LongColumnsCannotBeComparedInTheExtraWhereMode) {
    fresh_table("UDL", "K NUMBER, C CLOB");
    ASSERT_EQ(run_sql("INSERT INTO UDL VALUES (1, 'long text')"), 0);
    SuiteUpdate* u = open_update("UDL", kNoLocks);
    read_to(u, 1);
    EXPECT_EQ(hex(suite_update_row(u, {num(1), str("other")})), hex(kStatusLongColumnInExtraWhere));
    EXPECT_EQ(statement(u, kStatementUpdate), nullptr);
    EXPECT_NE(request_flags(u) & kRequestRowCallbackFailed, 0u);
    u->table.table->request_flags &= ~kRequestRowCallbackFailed;
    EXPECT_EQ(hex(suite_delete_row(u)), hex(kStatusLongColumnInExtraWhere));
    EXPECT_EQ(statement(u, kStatementDelete), nullptr);
    EXPECT_NE(request_flags(u) & kRequestRowCallbackFailed, 0u);
    EXPECT_EQ(hex(close_update(u)), hex(0));

    // With row locks the ROWID alone addresses the row.
    u = open_update("UDL");
    read_to(u, 1);
    EXPECT_EQ(hex(suite_delete_row(u)), hex(0));
    EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
    EXPECT_EQ(hex(close_update(u)), hex(0));
    EXPECT_EQ(rows_where("UDL", "K = 1"), 0u);
}

TEST_F(UpdateDeleteTest, ChangedColumnsModeWritesTheMarkedColumnsOnly) {
    ASSERT_NO_FATAL_FAILURE(make_rows());
    const std::vector<bool> s_only = {false, true, false};
    const std::vector<bool> n_only = {false, false, true};
    SuiteUpdate* u = open_update("UD", "", kRequestChangedColumnsOnly);
    read_to(u, 1);
    EXPECT_EQ(hex(suite_update_row(u, {num(1), str("ONE"), num(999)}, &s_only)), hex(0));
    EXPECT_EQ(text_of(statement(u, kStatementUpdate)), "UPDATE UD SET \"S\"=:\"S\" WHERE  (ROWID=:hv)");
    EXPECT_EQ(statement(u, kStatementUpdate)->binds.count, 2u);
    // Marks that no longer fit the statement built for them are refused.
    read_to(u, 2);
    EXPECT_EQ(hex(suite_update_row(u, {num(2), str("TWO"), num(222)}, &n_only)), hex(kStatusColumnCountDiffers));
    EXPECT_NE(request_flags(u) & kRequestRowCallbackFailed, 0u);
    EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
    EXPECT_EQ(hex(close_update(u)), hex(0));

    // Rebuild mode makes the statement afresh for every row.
    array_executes.clear();
    u = open_update("UD", "UPDATEBUFF=5", kRequestChangedColumnsOnly | kRequestRebuildUpdate);
    read_to(u, 2);
    EXPECT_EQ(hex(suite_update_row(u, {num(2), str("TWO"), num(222)}, &n_only)), hex(0));
    EXPECT_EQ(text_of(statement(u, kStatementUpdate)), "UPDATE UD SET \"N\"=:\"N\" WHERE  (ROWID=:hv)");
    read_to(u, 3);
    EXPECT_EQ(hex(suite_update_row(u, {num(3), str("THREE"), num(333)}, &s_only)), hex(0));
    EXPECT_EQ(text_of(statement(u, kStatementUpdate)), "UPDATE UD SET \"S\"=:\"S\" WHERE  (ROWID=:hv)");
    // Each rebuilt statement runs its row at once.
    EXPECT_EQ(array_executes.size(), 2u);
    EXPECT_EQ(request_flags(u) & kRequestRowsBuffered, 0u);
    EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
    EXPECT_EQ(hex(close_update(u)), hex(0));
    EXPECT_EQ(contents(), (std::vector<std::string>{"1 ONE 10", "2 S2 222", "3 THREE 30"}));
}

TEST_F(UpdateDeleteTest, UpdatebuffRowsAreExecutedTogether) {
    ASSERT_NO_FATAL_FAILURE(make_rows());
    SuiteUpdate* u = open_update("UD", "UPDATEBUFF=2");
    for (int k = 1; k <= 3; ++k) {
        read_to(u, k);
        EXPECT_EQ(hex(suite_update_row(u, {num(k), str("U" + std::to_string(k)), num(k)})), hex(0));
    }
    ASSERT_EQ(array_executes.size(), 1u);
    EXPECT_EQ(array_executes[0].rows, 2u);
    EXPECT_NE(request_flags(u) & kRequestRowsBuffered, 0u);
    EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
    ASSERT_EQ(array_executes.size(), 2u);
    EXPECT_EQ(array_executes[1].rows, 1u);
    EXPECT_EQ(hex(close_update(u)), hex(0));
    EXPECT_EQ(contents(), (std::vector<std::string>{"1 U1 1", "2 U2 2", "3 U3 3"}));
}

// In the extra-where mode a TIMESTAMP or INTERVAL value read lives in a
// descriptor that the next fetch fills again: rows comparing such values
// run at once, so that no buffered row compares the values of a later one.
TEST_F(UpdateDeleteTest, ExtraWhereRowsWithDescriptorValuesRunAtOnce) {
    fresh_table("UDT", "K NUMBER, T TIMESTAMP, I INTERVAL DAY TO SECOND");
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(run_sql("INSERT INTO UDT VALUES (" + std::to_string(k) + ", TO_TIMESTAMP('0" + std::to_string(k) +
                          "012000 10:11:12.5', 'DDMMYYYY HH24:MI:SS.FF'), NUMTODSINTERVAL(" + std::to_string(k) +
                          ", 'SECOND'))"),
                  0);
    SuiteUpdate* u = open_update("UDT", std::string("READBUFF=1 UPDATEBUFF=2 ") + kNoLocks);
    read_to(u, 1);
    EXPECT_EQ(hex(suite_update_row(u, {num(11)})), hex(0));
    read_to(u, 2);
    EXPECT_EQ(hex(suite_delete_row(u)), hex(0));
    read_to(u, 3);
    EXPECT_EQ(hex(suite_update_row(u, {num(13)})), hex(0));
    EXPECT_EQ(request_flags(u) & kRequestRowsBuffered, 0u);
    EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
    EXPECT_EQ(hex(close_update(u)), hex(0));
    EXPECT_EQ(rows_where("UDT", "K IN (11, 13)"), 2u);
    EXPECT_EQ(rows_where("UDT", "K < 11"), 0u);
}

// The delete takes the ROWID and the old values from the read, never from
// the row it is handed.
TEST_F(UpdateDeleteTest, DeleteTakesTheRowReadLast) {
    ASSERT_NO_FATAL_FAILURE(make_rows());
    SuiteUpdate* u = open_update("UD", kNoLocks);
    read_to(u, 2);
    std::vector<uint64_t> garbage(64, 0x4141414141414141ull);
    using RowFn = Status (*)(TableHandle*, const void*);
    EXPECT_EQ(hex(engine_slot_fn<RowFn>(engine.engine, kSlotOrdel)(u->table.table, garbage.data())), hex(0));
    EXPECT_EQ(hex(suite_update_commit(u)), hex(0));
    EXPECT_EQ(hex(close_update(u)), hex(0));
    EXPECT_EQ(contents(), (std::vector<std::string>{"1 S1 10", "3 S3 30"}));
}

TEST_F(UpdateDeleteTest, FailedFirstCallsMarkTheCallAndCloseTheStatement) {
    ASSERT_NO_FATAL_FAILURE(make_rows());
    // Nothing read yet: no row to address.
    SuiteUpdate* u = open_update("UD", kNoLocks);
    EXPECT_EQ(hex(suite_delete_row(u)), hex(kStatusUnknownRequest));
    EXPECT_EQ(statement(u, kStatementDelete), nullptr);
    EXPECT_NE(request_flags(u) & kRequestRowCallbackFailed, 0u);
    EXPECT_EQ(hex(close_update(u)), hex(0));

    // A refused prepare or bind; the next call starts afresh.
    const struct {
        int cli_slot;
        Status result;
    } cases[] = {{kCliSlotPrepare, kStatusPrepareFailed}, {kCliSlotBindColumns, kStatusBindFailed}};
    for (const auto& c : cases) {
        u = open_update("UD");
        read_to(u, 2);
        for (int slot : {kStatementUpdate, kStatementDelete}) {
            SCOPED_TRACE(std::to_string(c.cli_slot) + " " + std::to_string(slot));
            auto call = [&] {
                return slot == kStatementUpdate ? suite_update_row(u, {num(2), str("TWO"), num(22)})
                                                : suite_delete_row(u);
            };
            u->table.table->request_flags = 0;
            probe_.install(host_kernel(host), connection());
            probe_.fail_slot = c.cli_slot;
            probe_.fail_result = -1;
            EXPECT_EQ(hex(call()), hex(c.result));
            probe_.remove();
            EXPECT_EQ(statement(u, slot), nullptr);
            EXPECT_NE(request_flags(u) & kRequestRowCallbackFailed, 0u);
            EXPECT_EQ(hex(call()), hex(0));
        }
        EXPECT_EQ(hex(close_update(u, kCloseRollbackMask)), hex(0));
    }
    EXPECT_EQ(contents(), (std::vector<std::string>{"1 S1 10", "2 S2 20", "3 S3 30"}));
}

}  // namespace
}  // namespace writetest
