// Statement handles through the layer: allocation and release, prepare,
// syntax check, describe-only execute, execute and the select-list count,
// against tables of the embedded database.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/client/oci_call_switches.h"
#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

// The tests run layer calls on statement records of the connection c_ and judge them by the return
// value, by the record's own message block and by the handles or tables left afterwards. Server
// errors come back negated, so ORA-00942 is -942. The handle tests force an OCI handle allocation
// to fail while a LayerStatement is constructed and switch that off before checking anything. The
// prepare tests build on table T, and the syntax check is also judged by how many journalled calls
// carry the name below.
constexpr const char* kExecute = "OCIStmtExecute";

// Counts over the whole journal read so far, so a caller after one call's share takes the
// difference of two counts.
long count_of(const std::vector<std::string>& functions, const std::string& name) {
    return std::count(functions.begin(), functions.end(), name);
}

// True while the handle is one the library still knows.
bool error_handle_alive(void* handle) {
    sb4 code = 0;
    OraText text[kCliMessageBytes];
    // Any answer but OCI_INVALID_HANDLE counts as alive, including the one for a handle that holds
    // no error record.
    return OCIErrorGet(handle, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR) != OCI_INVALID_HANDLE;
}

class StatementHandleTest : public StatementTest {
protected:
    void TearDown() override {
        handle_alloc_fails_for(0);
        handle_alloc_informs_for(0);
        StatementTest::TearDown();
    }
};

TEST_F(StatementHandleTest, AllocationMakesBothHandlesAndFreeReleasesThem) {
    LayerStatement s(&c_);
    ASSERT_EQ(s.alloc_result, 0) << s.text();
    EXPECT_EQ(s.stmt.connection, &c_.conn);
    ASSERT_NE(s.stmt.statement, nullptr);
    // The pointer is kept because the release clears the field, and the old handle is still to be
    // looked up afterwards.
    void* error = s.stmt.error.error_handle;
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error, c_.conn.error.error_handle) << "a statement has an error handle of its own";

    EXPECT_EQ(cli_stmt_free(nullptr, &s.stmt), 0) << s.text();
    // Keeps the destructor of LayerStatement from releasing the record once more.
    s.freed = true;
    EXPECT_FALSE(error_handle_alive(error));
    EXPECT_EQ(s.stmt.statement, nullptr);
    EXPECT_EQ(s.stmt.error.error_handle, nullptr);
    // A repeated release frees nothing twice.
    EXPECT_EQ(cli_stmt_free(nullptr, &s.stmt), 0);
}

TEST_F(StatementHandleTest, AFailedStatementHandleStillLetsTheErrorHandleBeFreed) {
    handle_alloc_fails_for(OCI_HTYPE_STMT);
    LayerStatement s(&c_);
    // Only the allocation inside the constructor is meant to fail. The switch goes off before the
    // first assertion, which could leave the test early.
    handle_alloc_fails_for(0);
    EXPECT_NE(s.alloc_result, 0);
    EXPECT_EQ(s.stmt.statement, nullptr);
    void* error = s.stmt.error.error_handle;
    ASSERT_NE(error, nullptr) << "the error handle stays for the message";
    ASSERT_TRUE(error_handle_alive(error));

    EXPECT_EQ(cli_stmt_free(nullptr, &s.stmt), 0) << s.text();
    s.freed = true;
    EXPECT_FALSE(error_handle_alive(error)) << "the error handle was left allocated";
    EXPECT_EQ(s.stmt.error.error_handle, nullptr);
}

TEST_F(StatementHandleTest, AFailedErrorHandleLeavesTheEnvironmentInPlaceAndUnfreed) {
    handle_alloc_fails_for(OCI_HTYPE_ERROR);
    LayerStatement s(&c_);
    handle_alloc_fails_for(0);
    EXPECT_NE(s.alloc_result, 0);
    // With no error handle made, the field holds the connection's environment instead. The release
    // must therefore tell the two apart: it clears the field but must not free the environment,
    // which the connection still uses.
    EXPECT_EQ(s.stmt.error.error_handle, c_.conn.environment);
    EXPECT_EQ(s.stmt.statement, nullptr) << "no statement handle is made without an error handle";

    EXPECT_EQ(cli_stmt_free(nullptr, &s.stmt), 0);
    s.freed = true;
    EXPECT_EQ(s.stmt.error.error_handle, nullptr);
    // The connection's environment still serves new statements.
    LayerStatement again(&c_);
    EXPECT_EQ(again.alloc_result, 0) << again.text();
}

// Success with information is no failure: the error handle just made stays
// the block's, and later failures are read from it.
TEST_F(StatementHandleTest, AnErrorHandleMadeWithInformationIsKept) {
    handle_alloc_informs_for(OCI_HTYPE_ERROR);
    LayerStatement s(&c_);
    handle_alloc_informs_for(0);
    ASSERT_EQ(s.alloc_result, 0) << s.text();
    EXPECT_NE(s.stmt.statement, nullptr);
    void* error = s.stmt.error.error_handle;
    EXPECT_NE(error, c_.conn.environment);
    EXPECT_TRUE(error_handle_alive(error));
    EXPECT_EQ(cli_describe_query(&c_.conn, &s.stmt, "SELECT * FROM NO_SUCH_TABLE", nullptr), -942) << s.text();

    EXPECT_EQ(cli_stmt_free(nullptr, &s.stmt), 0) << s.text();
    s.freed = true;
    EXPECT_FALSE(error_handle_alive(error)) << "the error handle was left allocated";
}

class PrepareTest : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        // The three columns are the 3 that SELECT * is expected to count. A fatal failure inside
        // exec returns only from exec, so the wrapper is needed to end SetUp too.
        ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE T (A NUMBER, B VARCHAR2(10), C DATE)"));
    }
    bool table_exists(const char* name) {
        LayerStatement s(&c_);
        std::string sql = std::string("SELECT * FROM ") + name;
        // Any failure of the describe reads as a missing table, not just -942.
        return cli_describe_query(&c_.conn, &s.stmt, sql.c_str(), nullptr) == 0;
    }
};

TEST_F(PrepareTest, DescribeQueryCountsTheSelectList) {
    struct Case {
        const char* sql;
        uint32_t count;
    };
    const Case cases[] = {
        {"SELECT * FROM T", 3},
        {"SELECT B FROM T", 1},
        {"SELECT A, B, C, A FROM T", 4},
    };
    for (const Case& k : cases) {
        LayerStatement s(&c_);
        ASSERT_EQ(cli_describe_query(&c_.conn, &s.stmt, k.sql, nullptr), 0) << k.sql << ": " << s.text();
        uint32_t count = 0;
        // The count comes from the statement that was just described. A column named twice counts
        // twice, so A, B, C, A gives 4.
        EXPECT_EQ(cli_param_count(nullptr, &s.stmt, &count), 0) << s.text();
        EXPECT_EQ(count, k.count) << k.sql;
    }
}

TEST_F(PrepareTest, PrepareRunsNothingAndTheExecuteReportsTheServersError) {
    LayerStatement s(&c_);
    EXPECT_EQ(cli_prepare(nullptr, &s.stmt, "SELECT * FROM NOPE", nullptr), 0) << s.text();
    // The missing table goes unnoticed here, since a prepare does not ask the server about it.
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(cli_execute(&c_.conn, &s.stmt, 0, 0, nullptr), -942);
    EXPECT_EQ(s.text(), "ORA-00942: table or view does not exist");
    EXPECT_EQ(s.stmt.error.oracle_code, 942);
    // The length includes the terminating zero: the message has 39 characters and the length is
    // 40.
    EXPECT_EQ(s.length, static_cast<int32_t>(s.text().size()) + 1);
    EXPECT_EQ(c_.length, 0) << "the statement's block receives the error, not the connection's";
}

TEST_F(PrepareTest, DescribeQueryFailureKeepsTheStatementPrepared) {
    LayerStatement s(&c_);
    EXPECT_EQ(cli_describe_query(&c_.conn, &s.stmt, "SELECT * FROM LATER", nullptr), -942);
    EXPECT_EQ(s.text(), "ORA-00942: table or view does not exist");
    // Runs on a scratch statement, so s keeps the text it was given before the table existed.
    ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE LATER (X NUMBER)"));
    // The text is still prepared: executing it now finds the table.
    EXPECT_EQ(cli_execute(&c_.conn, &s.stmt, 0, 0, nullptr), 0) << s.text();
}

TEST_F(PrepareTest, SyntaxCheckParsesWithoutRunningAndNeverParsesACreate) {
    struct Case {
        const char* sql;
        int32_t result;      // 1: any failure
        bool parse_execute;  // a parse-only execute reaches the server
    };
    const Case cases[] = {
        {"SELECT A FROM T", 0, true},
        {"DROP TABLE T", 0, true},
        {"ALTER TABLE T RENAME TO U", 0, true},
        {"SELECT * FROM NOPE", -942, true},
        {"SELEC A FROM T", 1, true},
        {"CREATE TABLE NEWT (X NUMBER)", 0, false},
        {"CREATE GLOBAL TEMPORARY TABLE GT (X NUMBER) ON COMMIT PRESERVE ROWS", 0, false},
        {"CREATE TABLE BROKEN (", 0, false},  // a CREATE is not even parsed
    };
    std::string journal = journal_from_now();
    for (const Case& k : cases) {
        LayerStatement s(&c_);
        // Earlier cases have left their executes in the same journal, so each case is measured
        // from its own starting count.
        long before = count_of(journal_functions(journal), kExecute);
        int32_t r = cli_syntax_check(&c_.conn, &s.stmt, k.sql, nullptr);
        if (k.result == 1) {
            EXPECT_LT(r, 0) << k.sql;
        } else {
            EXPECT_EQ(r, k.result) << k.sql << ": " << s.text();
        }
        long executes = count_of(journal_functions(journal), kExecute) - before;
        EXPECT_EQ(executes, k.parse_execute ? 1 : 0) << k.sql;
    }
    // One look at T covers both statements: a DROP that ran would remove the table and an ALTER
    // that ran would rename it to U.
    EXPECT_TRUE(table_exists("T")) << "a checked DROP or ALTER ran";
    EXPECT_FALSE(table_exists("NEWT")) << "a checked CREATE ran";
}

}  // namespace
}  // namespace clitest
