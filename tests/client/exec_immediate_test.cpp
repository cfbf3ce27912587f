// Execute immediate through the layer: the row count and SQL function code
// it leaves in the statement record, no data found for an UPDATE or DELETE
// that touches no row, and the statement's own handle left alone.
#include <string>

#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

// Planted in row_count before each call, so that a count of 0 written by the layer can be told
// from a count it never wrote.
constexpr uint64_t kUnwritten = 0xC0FFEE;
constexpr uint16_t kUnwrittenCode = 0xBEEF;

class ExecImmediateTest : public StatementTest {};

TEST_F(ExecImmediateTest, RowCountsFunctionCodesAndNoDataFound) {
    struct Case {
        const char* sql;
        int32_t result;
        uint64_t rows;
        uint16_t function_code;  // 0: not checked (DDL)
    };
    // The order matters, because the cases share one table. The two inserts leave two rows, so the
    // UPDATE without a condition counts 2, and WHERE 1=0 then matches none and gives -1403. DELETE
    // of ID 1 finds one row.
    const Case cases[] = {
        {"CREATE TABLE T (ID NUMBER, S VARCHAR2(10))", 0, 0, 0},
        {"INSERT INTO T (ID, S) VALUES (1, 'a')", 0, 1, 3},
        {"INSERT INTO T (ID, S) VALUES (2, 'b')", 0, 1, 3},
        {"UPDATE T SET S = 'c'", 0, 2, 5},
        {"UPDATE T SET S = 'd' WHERE 1=0", -1403, 0, 5},
        {"DELETE FROM T WHERE 1=0", -1403, 0, 9},
        {"DELETE FROM T WHERE ID = 1", 0, 1, 9},
        {"DROP TABLE T", 0, 0, 0},
    };
    // Each case gets a fresh statement record, so a count or code cannot carry over from the case
    // before.
    for (const Case& k : cases) {
        LayerStatement s(&c_);
        s.stmt.row_count = kUnwritten;
        int32_t r = cli_exec_immediate(&c_.conn, &s.stmt, k.sql);
        EXPECT_EQ(r, k.result) << k.sql << ": " << s.text();
        EXPECT_EQ(s.stmt.row_count, k.rows) << k.sql;
        if (k.function_code != 0) {
            EXPECT_EQ(s.stmt.function_code, k.function_code) << k.sql;
        }
        // The layer itself turns a row count of 0 into -1403 here, so the result is negative while
        // the message stays empty.
        if (k.result == -1403) {
            EXPECT_EQ(s.length, 0) << "no OCI call failed: " << s.text();
        }
    }
}

TEST_F(ExecImmediateTest, AFailingTextLeavesTheCountsAsTheyWere) {
    LayerStatement s(&c_);
    s.stmt.row_count = kUnwritten;
    s.stmt.function_code = kUnwrittenCode;
    // The result is the negated Oracle code, ORA-00942 for the missing table.
    EXPECT_EQ(cli_exec_immediate(&c_.conn, &s.stmt, "DELETE FROM NOPE"), -942);
    EXPECT_EQ(s.text(), "ORA-00942: table or view does not exist");
    EXPECT_EQ(s.stmt.row_count, kUnwritten);
    EXPECT_EQ(s.stmt.function_code, kUnwrittenCode);
}

TEST_F(ExecImmediateTest, TheStatementsOwnHandleStaysPrepared) {
    ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE T (ID NUMBER)"));
    LayerStatement s(&c_);
    // Leaves a SELECT prepared on the record's own handle. The INSERT below must run without
    // touching it.
    ASSERT_EQ(cli_describe_query(&c_.conn, &s.stmt, "SELECT ID FROM T", nullptr), 0) << s.text();
    void* handle = s.stmt.statement;
    EXPECT_EQ(cli_exec_immediate(&c_.conn, &s.stmt, "INSERT INTO T (ID) VALUES (7)"), 0) << s.text();
    EXPECT_EQ(s.stmt.statement, handle);
    uint32_t count = 0;
    EXPECT_EQ(cli_param_count(nullptr, &s.stmt, &count), 0) << s.text();
    // One column is the SELECT's ID. An INSERT prepared on this handle would have no select list
    // to count.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(cli_execute(&c_.conn, &s.stmt, 0, 0, nullptr), 0) << s.text();
}

}  // namespace
}  // namespace clitest
