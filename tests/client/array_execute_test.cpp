// Array execute of bound DML through the layer: passes past failing rows up
// to the error limit, the counts it reports, and UPDATE or DELETE that touch
// no row; and the bind of a whole column set.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

// Checks how cli_array_execute turns a batch of bound rows into a result code, an error count and
// a row count. A column is described with bind_as, the set is laid out, values are copied in and
// cli_bind_columns attaches them, in that order, before the execute. Refused rows are made by
// sending a NULL ID to a NOT NULL column. Stored rows are counted by a separate query on the same
// session, and the error-limit test also reads the journal to count the executes a batch took.
constexpr int32_t kNullViolation = -1400;
// As an OCI indicator, -1 makes the bound value NULL whatever bytes its buffer holds.
constexpr int16_t kNull = -1;

// The placeholder keeps its colon and is stored by length without a terminating NUL, so ":ID" has
// length 3. It must fit the column's placeholder array.
void bind_as(CliColumn* c, const char* placeholder, uint16_t external_type, uint32_t length) {
    c->placeholder_length = static_cast<uint32_t>(std::strlen(placeholder));
    std::memcpy(c->placeholder, placeholder, c->placeholder_length);
    c->external_type = external_type;
    c->buffer_length = length;
}

class ArrayExecuteTest : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        // NOT NULL on ID is what makes chosen rows fail. There is no unique key, so repeated ids
        // would not be refused.
        ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE T (ID NUMBER NOT NULL, S VARCHAR2(10))"));
    }

    // Binds (:ID as double, :S as text) for `rows` rows of ids from `first`;
    // rows listed in `null_ids` get a NULL id, which the table refuses.
    void bind_rows(LayerStatement* s, ColumnSet* set, uint32_t rows, int first, std::vector<uint32_t> null_ids) {
        bind_as(&set->column(0), ":ID", SQLT_FLT, 8);
        bind_as(&set->column(1), ":S", SQLT_CHR, 10);
        set->lay_out(rows);
        for (uint32_t r = 0; r < rows; ++r) {
            double id = first + static_cast<int>(r);
            std::memcpy(set->value(r, 0), &id, sizeof id);
            // The entries of null_ids are row indexes from 0, not ids: with first = 1, index 2 is
            // the row that would have had ID 3.
            bool null_id = std::find(null_ids.begin(), null_ids.end(), r) != null_ids.end();
            set->indicator(r, 0) = null_id ? kNull : 0;
            // The text goes in without a NUL, so its length must be set for each row. "row9" takes
            // 4 of the 10 bytes the column is bound with.
            std::string text = "row" + std::to_string(r);
            std::memcpy(set->value(r, 1), text.data(), text.size());
            set->length(r, 1) = static_cast<uint16_t>(text.size());
        }
        ASSERT_EQ(cli_bind_columns(nullptr, &s->stmt, set->set()), 0) << s->text();
    }

    // Starting at -1 keeps a failed query from passing as an empty table, since observe_sql leaves
    // the value alone on failure.
    int64_t rows_in_t() {
        int64_t n = -1;
        EXPECT_EQ(observe_sql(&c_, "SELECT count(*) FROM T", &n), 0);
        return n;
    }

    struct Outcome {
        int32_t result;
        int32_t errors;
        int32_t rows;
    };
    // Inserts ids 1 to rows in one array execute. The set stays in scope until after the execute
    // because OCI binds refer to the caller's buffers. Checks here are EXPECT, as ASSERT cannot be
    // used in a function that returns a value.
    Outcome insert(uint32_t rows, int32_t limit, std::vector<uint32_t> null_ids) {
        LayerStatement s(&c_);
        EXPECT_EQ(cli_prepare(nullptr, &s.stmt, "INSERT INTO T (ID, S) VALUES (:ID, :S)", nullptr), 0) << s.text();
        ColumnSet set(2);
        bind_rows(&s, &set, rows, 1, std::move(null_ids));
        Outcome o{};
        o.result = cli_array_execute(&c_.conn, &s.stmt, rows, limit, &o.errors, &o.rows, nullptr);
        return o;
    }
};

TEST_F(ArrayExecuteTest, FailingRowsAreSkippedUntilTheErrorLimit) {
    struct Case {
        const char* what;
        uint32_t rows;
        int32_t limit;
        std::vector<uint32_t> failing;
        Outcome expected;
        int64_t stored;
        long executes;
    };
    // A limit of 0 means no limit, and a failure ends one OCIStmtExecute, with the next resuming
    // after the bad row. For {2, 5} of 10 rows, the executes store 2, 2 and 4 rows, giving 8 rows
    // in 3 executes. With {1, 4, 7} and limit 2 they store 1 and 2, then stop at the second error:
    // 3 rows, 2 executes. When the last row fails nothing is left to resume, so one execute is
    // enough.
    const Case cases[] = {
        {"no failure", 10, 0, {}, {0, 0, 10}, 10, 1},
        {"row 3 fails, no limit", 10, 0, {2}, {kNullViolation, 1, 9}, 9, 2},
        {"row 3 fails, limit 1", 10, 1, {2}, {kNullViolation, 1, 2}, 2, 1},
        {"the last row fails", 10, 0, {9}, {kNullViolation, 1, 9}, 9, 1},
        {"the first row fails", 10, 0, {0}, {kNullViolation, 1, 9}, 9, 2},
        {"two rows fail, no limit", 10, 0, {2, 5}, {kNullViolation, 2, 8}, 8, 3},
        {"three rows fail, limit 2", 10, 2, {1, 4, 7}, {kNullViolation, 2, 3}, 3, 2},
        {"neighbours fail", 6, 0, {2, 3}, {kNullViolation, 2, 4}, 4, 3},
    };
    std::string journal = journal_from_now();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Empties the table so that the stored count belongs to this case alone. It runs before
        // the journal is first read, so it stays out of the execute count.
        ASSERT_EQ(observe_sql(&c_, "DELETE FROM T"), 0);
        std::vector<std::string> earlier = journal_functions(journal);
        Outcome o = insert(k.rows, k.limit, k.failing);
        std::vector<std::string> calls = journal_functions(journal);
        // The journal keeps growing over the cases, so the entries read before the insert are cut
        // off the front, leaving just the calls this insert made.
        calls.erase(calls.begin(), calls.begin() + static_cast<long>(earlier.size()));
        EXPECT_EQ(o.result, k.expected.result);
        EXPECT_EQ(o.errors, k.expected.errors);
        EXPECT_EQ(o.rows, k.expected.rows);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "OCIStmtExecute"), k.executes);
        EXPECT_EQ(rows_in_t(), k.stored);
    }
}

TEST_F(ArrayExecuteTest, TheResultOfAPartialSuccessCarriesTheFailuresMessage) {
    LayerStatement s(&c_);
    ASSERT_EQ(cli_prepare(nullptr, &s.stmt, "INSERT INTO T (ID, S) VALUES (:ID, :S)", nullptr), 0) << s.text();
    ColumnSet set(2);
    ASSERT_NO_FATAL_FAILURE(bind_rows(&s, &set, 4, 1, {1}));
    // -7 is not a count the call could give, so the checks below also prove that both outputs were
    // written.
    int32_t errors = -7;
    int32_t rows = -7;
    EXPECT_EQ(cli_array_execute(&c_.conn, &s.stmt, 4, 0, &errors, &rows, nullptr), kNullViolation);
    // The layer returns the code negated but stores it positive in the error record. The message
    // must still be that of row index 1 although the rows after it went in.
    EXPECT_EQ(s.stmt.error.oracle_code, 1400);
    EXPECT_EQ(s.text().rfind("ORA-01400: ", 0), 0u) << s.text();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(rows, 3);
}

TEST_F(ArrayExecuteTest, AnUpdateOrDeleteThatTouchesNoRowIsNoDataFound) {
    ASSERT_EQ(insert(3, 0, {}).result, 0);
    struct Case {
        const char* sql;
        double key;  // the bound :ID of the one row
        Outcome expected;
    };
    // The cases share the ids 1 to 3 inserted above and run in order: the update of ID 2 must come
    // before its delete, or it would find no row. ID 99 matches nothing, which counts as one error
    // and gives -1 as the row count, not 0.
    const Case cases[] = {
        {"UPDATE T SET S = 'new' WHERE ID = :ID", 99, {-1403, 1, -1}},
        {"DELETE FROM T WHERE ID = :ID", 99, {-1403, 1, -1}},
        {"UPDATE T SET S = 'new' WHERE ID = :ID", 2, {0, 0, 1}},
        {"DELETE FROM T WHERE ID = :ID", 2, {0, 0, 1}},
        // An INSERT of no row is not "no data found": only UPDATE and DELETE.
        {"INSERT INTO T (ID, S) SELECT ID + 100, S FROM T WHERE ID = :ID", 99, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        LayerStatement s(&c_);
        ASSERT_EQ(cli_prepare(nullptr, &s.stmt, k.sql, nullptr), 0) << s.text();
        ColumnSet set(1);
        bind_as(&set.column(0), ":ID", SQLT_FLT, 8);
        set.lay_out(1);
        std::memcpy(set.value(0, 0), &k.key, sizeof k.key);
        ASSERT_EQ(cli_bind_columns(nullptr, &s.stmt, set.set()), 0) << s.text();
        Outcome o{};
        o.result = cli_array_execute(&c_.conn, &s.stmt, 1, 0, &o.errors, &o.rows, nullptr);
        EXPECT_EQ(o.result, k.expected.result) << s.text();
        EXPECT_EQ(o.errors, k.expected.errors);
        EXPECT_EQ(o.rows, k.expected.rows);
    }
}

TEST_F(ArrayExecuteTest, BindAllSkipsColumnsWrittenAsSubstituteText) {
    LayerStatement s(&c_);
    ASSERT_EQ(cli_prepare(nullptr, &s.stmt, "INSERT INTO T (ID, S) VALUES (:ID, 'fixed')", nullptr), 0) << s.text();
    ColumnSet set(2);
    bind_as(&set.column(0), ":ID", SQLT_FLT, 8);
    // Its placeholder is not in the text: binding it would fail.
    bind_as(&set.column(1), ":S", SQLT_CHR, 10);
    // The flag makes cli_bind_columns pass over this column, so its values can stay unfilled
    // below.
    set.column(1).flags = kCliColNotBound;
    set.lay_out(2);
    for (uint32_t r = 0; r < 2; ++r) {
        double id = 40 + r;
        std::memcpy(set.value(r, 0), &id, sizeof id);
    }
    ASSERT_EQ(cli_bind_columns(nullptr, &s.stmt, set.set()), 0) << s.text();
    int32_t errors = 0;
    int32_t rows = 0;
    EXPECT_EQ(cli_array_execute(&c_.conn, &s.stmt, 2, 0, &errors, &rows, nullptr), 0) << s.text();
    EXPECT_EQ(rows, 2);

    // Without the flag the same column fails the bind: the text has no such
    // placeholder.
    set.column(1).flags = 0;
    // A fresh statement has no binds from the first attempt, so -1036 (ORA-01036) can come only
    // from binding :S now that its flag is cleared.
    LayerStatement again(&c_);
    ASSERT_EQ(cli_prepare(nullptr, &again.stmt, "INSERT INTO T (ID, S) VALUES (:ID, 'fixed')", nullptr), 0);
    EXPECT_EQ(cli_bind_columns(nullptr, &again.stmt, set.set()), -1036) << again.text();
}

}  // namespace
}  // namespace clitest
