// Statement calls: deferred parse, execute modes, statement types and SQL
// function codes, binds by name, execute immediate, parameter descriptors.
#include <chrono>
#include <cstring>
#include <thread>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// Logs on as scott and gives each test an EMP table without rows. The tests add rows in the open
// transaction, and their queries see them there without a commit.
class OciStatements : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_two_schema_database();
        ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err);
        run_ok(c_, "CREATE TABLE EMP (EMPNO NUMBER(4) NOT NULL, ENAME VARCHAR2(10), SAL NUMBER(7,2))");
    }
    void TearDown() override {
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    Connection c_;
};

TEST_F(OciStatements, PrepareOfAMissingTableSucceedsAndTheExecuteGivesOra00942) {
    Statement s(c_);
    ASSERT_EQ(s.prepare("SELECT * FROM NO_SUCH_TABLE"), OCI_SUCCESS);
    ASSERT_EQ(s.prepare("SELEC garbage (((("), OCI_SUCCESS) << "a bad text is not parsed at prepare";
    // Preparing the same handle again replaces the bad text, so what follows is about the missing
    // table alone.
    ASSERT_EQ(s.prepare("SELECT * FROM NO_SUCH_TABLE"), OCI_SUCCESS);
    // The describe is the first call to look the table up, which is why the error appears here and
    // not at prepare.
    EXPECT_EQ(s.execute(1, 0, OCI_DESCRIBE_ONLY), OCI_ERROR);
    EXPECT_EQ(s.error_text(), "ORA-00942: table or view does not exist\n");
    // The failed describe does not use up the statement: a real execute looks the name up again
    // and fails alike.
    EXPECT_EQ(s.execute(0), OCI_ERROR);
    EXPECT_EQ(s.error(), 942);
}

TEST_F(OciStatements, DescribeOnlyAndParseOnlyRunNothing) {
    struct Case {
        const char* sql;
        ub4 mode;
    } cases[] = {
        {"DROP TABLE EMP", OCI_PARSE_ONLY},
        {"DROP TABLE EMP", OCI_DESCRIBE_ONLY},
        {"TRUNCATE TABLE EMP", OCI_PARSE_ONLY},
        {"ALTER TABLE EMP RENAME TO EMP2", OCI_PARSE_ONLY},
        {"INSERT INTO EMP (EMPNO) VALUES (1)", OCI_PARSE_ONLY},
        {"CREATE TABLE MADE (A NUMBER)", OCI_DESCRIBE_ONLY},
        {"LOCK TABLE EMP IN EXCLUSIVE MODE", OCI_PARSE_ONLY},
    };
    // The statements are valid and name existing tables, so OCI_SUCCESS says that the checks
    // passed. Whether something ran is seen only from the queries after the loop.
    for (const Case& k : cases) {
        Statement s(c_);
        // Parse-only is given 0 iterations, which a plain execute of an INSERT refuses with
        // ORA-24333; in this mode the count does not matter.
        EXPECT_EQ(s.run(k.sql, k.mode == OCI_DESCRIBE_ONLY ? 1 : 0, k.mode), OCI_SUCCESS) << k.sql << ": " << s.error_text();
    }
    // This one query covers several cases: EMP was neither dropped nor renamed, and the INSERT
    // added no row. The two after it cover the CREATE and the RENAME.
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM EMP"), "0");
    EXPECT_EQ(run_error(c_, "SELECT * FROM MADE"), 942);
    EXPECT_EQ(run_error(c_, "SELECT * FROM EMP2"), 942);
    // The syntax and name checks still happen.
    EXPECT_EQ(run_error(c_, "DROP TABLE GONE", OCI_PARSE_ONLY), 942);
    // Describe-only resolves column names as well and notices the condition missing after WHERE.
    EXPECT_EQ(run_error(c_, "SELECT NOPE FROM EMP", OCI_DESCRIBE_ONLY), 904);
    EXPECT_EQ(run_error(c_, "SELECT * FROM EMP WHERE", OCI_DESCRIBE_ONLY), 936);
}

TEST_F(OciStatements, StatementTypeAfterPrepareAndFunctionCodeAfterExecute) {
    struct Case {
        const char* sql;
        ub2 type;
        ub2 fncode;  // 0: not executed here
    } cases[] = {
        {"SELECT * FROM EMP", OCI_STMT_SELECT, OCI_FNCODE_SELECT},
        {"  select 1 from dual", OCI_STMT_SELECT, OCI_FNCODE_SELECT},
        {"UPDATE EMP SET SAL = 1", OCI_STMT_UPDATE, OCI_FNCODE_UPDATE},
        {"DELETE FROM EMP", OCI_STMT_DELETE, OCI_FNCODE_DELETE},
        {"INSERT INTO EMP (EMPNO) VALUES (7)", OCI_STMT_INSERT, OCI_FNCODE_INSERT},
        {"CREATE TABLE X1 (A NUMBER)", OCI_STMT_CREATE, 1},
        {"CREATE  GLOBAL TEMPORARY TABLE X2(\"A\" DATE) ON COMMIT PRESERVE ROWS ", OCI_STMT_CREATE, 0},
        {"DROP TABLE X1", OCI_STMT_DROP, 8},
        {"ALTER TABLE EMP RENAME TO EMP", OCI_STMT_ALTER, 0},
        {"BEGIN NULL; END;", OCI_STMT_BEGIN, 0},
        {"DECLARE X NUMBER; BEGIN NULL; END;", OCI_STMT_DECLARE, 0},
    };
    // The order matters: X1 has to be created before the case that drops it.
    for (const Case& k : cases) {
        Statement s(c_);
        ASSERT_EQ(s.prepare(k.sql), OCI_SUCCESS);
        // The type comes from the text at prepare. So the DECLARE block has one too, although the
        // procedure registry cannot run such a block.
        EXPECT_EQ(s.stmt_type(), k.type) << k.sql;
        if (k.fncode == 0) continue;
        // A query may run with 0 iterations, which fetches nothing and needs no defines. The other
        // statements need at least 1.
        EXPECT_EQ(s.execute(k.type == OCI_STMT_SELECT ? 0 : 1), OCI_SUCCESS) << k.sql << ": " << s.error_text();
        EXPECT_EQ(s.fncode(), k.fncode) << k.sql;
    }
}

TEST_F(OciStatements, OneBindServesEveryOccurrenceOfItsName) {
    Statement insert(c_);
    // :"EMPNO" stands twice but is bound once, and the value 7 gives EMPNO 7 and SAL 7 * 10 = 70.
    // The quoted name is bound with its quotes.
    ASSERT_EQ(insert.prepare("INSERT INTO EMP (EMPNO, ENAME, SAL) VALUES (:\"EMPNO\", :ename, :\"EMPNO\" * 10)"),
              OCI_SUCCESS);
    double empno = 7;
    char name[] = "KING";
    ASSERT_EQ(insert.bind(":\"EMPNO\"", &empno, sizeof empno, SQLT_FLT), OCI_SUCCESS) << insert.error_text();
    ASSERT_EQ(insert.bind(":ENAME", name, 4, SQLT_CHR), OCI_SUCCESS) << "an unquoted name folds to upper case";
    ASSERT_EQ(insert.execute(1), OCI_SUCCESS) << insert.error_text();
    EXPECT_EQ(query_rows(c_, "SELECT EMPNO, ENAME, SAL FROM EMP"), (Rows{{"7", "KING", "70"}}));

    Statement select(c_);
    ASSERT_EQ(select.prepare("SELECT ENAME FROM EMP WHERE EMPNO = :hv OR SAL = :hv * 10"), OCI_SUCCESS);
    // A name that the text does not contain is refused by the bind itself, not later by the
    // execute.
    EXPECT_EQ(select.bind(":nothere", &empno, sizeof empno, SQLT_FLT), OCI_ERROR);
    EXPECT_EQ(select.error(), 1036);
    // The failed bind has bound nothing, so :hv is still open here and the execute reports it.
    EXPECT_EQ(select.execute(0), OCI_ERROR) << "a placeholder without a bind";
    EXPECT_EQ(select.error(), 1008);
    // After the two errors the same statement can be bound and run without a new prepare. One bind
    // again fills both places of :hv.
    ASSERT_EQ(select.bind(":hv", &empno, sizeof empno, SQLT_FLT), OCI_SUCCESS);
    char out[16] = {};
    ASSERT_EQ(select.define(1, out, sizeof out, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(select.execute(1), OCI_SUCCESS) << select.error_text();
    EXPECT_STREQ(out, "KING");
}

TEST_F(OciStatements, ExecuteImmediateSetsRowCountAndFunctionCode) {
    run_ok(c_, "INSERT INTO EMP (EMPNO) VALUES (1)");
    run_ok(c_, "INSERT INTO EMP (EMPNO) VALUES (2)");
    struct Case {
        const char* sql;
        ub8 rows;
        ub2 fncode;
    } cases[] = {
        {"UPDATE EMP SET SAL = 5", 2, OCI_FNCODE_UPDATE},
        {"UPDATE EMP SET SAL = 1 WHERE 1=0", 0, OCI_FNCODE_UPDATE},
        {"DELETE FROM EMP WHERE 1=0", 0, OCI_FNCODE_DELETE},
        {"DELETE FROM EMP WHERE EMPNO = 2", 1, OCI_FNCODE_DELETE},
        {"COMMIT WORK", 0, 44},
        {"SELECT * FROM EMP", 1, OCI_FNCODE_SELECT},
        {"CREATE TABLE T2 (A NUMBER)", 0, 1},
    };
    // Each case builds on those before it: two rows are updated, one is deleted, and the SELECT
    // finds the one left.
    for (const Case& k : cases) {
        Statement s(c_);
        ASSERT_EQ(s.run(k.sql), OCI_SUCCESS) << k.sql << ": " << s.error_text();
        // A condition that matches nothing is a success with a count of 0, not OCI_NO_DATA. Both
        // row count attributes have to agree.
        EXPECT_EQ(s.row_count64(), k.rows) << k.sql;
        EXPECT_EQ(s.row_count(), k.rows) << k.sql;
        EXPECT_EQ(s.fncode(), k.fncode) << k.sql;
    }
}

TEST_F(OciStatements, ZeroIterationsOfNonQueriesAreRefused) {
    Statement s(c_);
    // Zero iterations are fine for a query but an error for an INSERT, and the count below shows
    // that no row slipped in.
    EXPECT_EQ(s.run("INSERT INTO EMP (EMPNO) VALUES (1)", 0), OCI_ERROR);
    EXPECT_EQ(s.error(), 24333);
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM EMP"), "0");
}

TEST_F(OciStatements, ExecuteWithOneIterationAndDefinesFetchesTheFirstRow) {
    run_ok(c_, "INSERT INTO EMP (EMPNO, ENAME) VALUES (3, 'ADAMS')");
    Statement s(c_);
    ASSERT_EQ(s.prepare("SELECT ENAME FROM EMP WHERE EMPNO = 3"), OCI_SUCCESS);
    // Ten characters for ENAME and one byte for the NUL.
    char name[11] = {};
    ASSERT_EQ(s.define(1, name, sizeof name, SQLT_STR), OCI_SUCCESS);
    // With a define in place before it, an execute with 1 iteration puts the first row into name;
    // no fetch call follows.
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    EXPECT_STREQ(name, "ADAMS");
    EXPECT_EQ(s.row_count(), 1u);

    Statement none(c_);
    ASSERT_EQ(none.prepare("SELECT ENAME FROM EMP WHERE EMPNO = 99"), OCI_SUCCESS);
    ASSERT_EQ(none.define(1, name, sizeof name, SQLT_STR), OCI_SUCCESS);
    // Without a matching row the execute itself returns OCI_NO_DATA, so a caller has to tell this
    // status from a real error.
    EXPECT_EQ(none.execute(1), OCI_NO_DATA);
    EXPECT_EQ(none.error_text(), "ORA-01403: no data found\n");
    EXPECT_EQ(none.row_count(), 0u);
}

TEST_F(OciStatements, ParameterDescriptorsStopAtTheColumnCount) {
    Statement s(c_);
    // Describe-only is enough to get the column list; no row is needed in EMP.
    ASSERT_EQ(s.run("SELECT ENAME, SAL AS \"Pay\" FROM EMP", 1, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << s.error_text();
    ASSERT_EQ(s.param_count(), 2u);
    // The quoted alias keeps its case, while a plain column name comes in upper case.
    const char* expected[] = {"ENAME", "Pay"};
    // Parameter positions count from 1, hence pos - 1 as the index into expected.
    for (ub4 pos = 1; pos <= 2; ++pos) {
        OCIParam* param = nullptr;
        ASSERT_EQ(OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, reinterpret_cast<void**>(&param), pos), OCI_SUCCESS);
        // The attribute call hands out a pointer and a length. The text is copied into a string by
        // that length, and before the descriptor is freed.
        OraText* name = nullptr;
        ub4 length = 0;
        ASSERT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &length, OCI_ATTR_NAME, s.err), OCI_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name), length), expected[pos - 1]);
        EXPECT_EQ(OCIDescriptorFree(param, OCI_DTYPE_PARAM), OCI_SUCCESS);
    }
    OCIParam* beyond = nullptr;
    // The position after the last column is an error rather than an empty descriptor, so a caller
    // can loop until the call fails.
    EXPECT_EQ(OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, reinterpret_cast<void**>(&beyond), 3), OCI_ERROR);
    EXPECT_EQ(s.error(), 24334);
}

TEST_F(OciStatements, ANewPrepareReplacesTextBindsAndDefines) {
    Statement s(c_);
    ASSERT_EQ(s.prepare("SELECT ENAME FROM EMP WHERE EMPNO = :A"), OCI_SUCCESS);
    double value = 1;
    ASSERT_EQ(s.bind(":A", &value, sizeof value, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(s.prepare("SELECT count(*) FROM EMP WHERE EMPNO = :B"), OCI_SUCCESS);
    // Names are looked up in the current text, which knows :B alone.
    EXPECT_EQ(s.bind(":A", &value, sizeof value, SQLT_FLT), OCI_ERROR) << "the old text's names are gone";
    // The value bound to :A is not carried over to :B by position, so the statement counts as
    // unbound.
    EXPECT_EQ(s.execute(0), OCI_ERROR);
    EXPECT_EQ(s.error(), 1008) << "the old bind is gone";
}

TEST_F(OciStatements, TablesMadeOutsideTheFrontCanBeRead) {
    // Made through exec_ok, not run_ok like the other tables, and with the types INTEGER and TEXT.
    // The front still has to insert into it and describe its columns.
    exec_ok(c_, "CREATE TABLE RAW_T (N INTEGER NOT NULL, S TEXT)");
    run_ok(c_, "INSERT INTO RAW_T (N, S) VALUES (1, 'one')");
    EXPECT_EQ(query_rows(c_, "SELECT N, S FROM RAW_T"), (Rows{{"1", "one"}}));
    // Both internal tables give the same error as a table that does not exist, so the reply does
    // not reveal them.
    EXPECT_EQ(run_error(c_, "SELECT * FROM zeloci_objects"), 942) << "the dictionary itself is not reachable";
    EXPECT_EQ(run_error(c_, "SELECT * FROM sqlite_master"), 942);
}

TEST_F(OciStatements, ABreakEndsAWaitingFetchWithOra01013AndTheSessionGoesOn) {
    // Three rows: the wait condition EMPNO > 1 is false for the first and true for the second, so
    // the first fetch returns and the second one blocks.
    for (int n : {1, 2, 3}) run_ok(c_, "INSERT INTO EMP (EMPNO) VALUES (" + std::to_string(n) + ")");
    Statement s(c_);
    // The first row comes with the execute; the second fetch waits until broken.
    ASSERT_EQ(s.prepare("SELECT EMPNO, zeloci_wait_for_break(EMPNO > 1) FROM EMP"), OCI_SUCCESS);
    double number = 0;
    ASSERT_EQ(s.define(1, &number, sizeof number, SQLT_FLT), OCI_SUCCESS);
    // Zero iterations put no row into number; the fetch that follows delivers the first one.
    ASSERT_EQ(s.execute(0), OCI_SUCCESS) << s.error_text();
    ASSERT_EQ(s.fetch(1), OCI_SUCCESS);
    EXPECT_EQ(number, 1);
    // The main thread will be blocked in the fetch, so the break has to come from another one. The
    // pause gives the fetch time to get under way first. The thread uses its own error handle,
    // apart from the statement's.
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        OCIError* err = nullptr;
        OCIHandleAlloc(c_.env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
        OCIBreak(c_.svc, err);
        OCIHandleFree(err, OCI_HTYPE_ERROR);
    });
    // Taken before the blocking fetch, so the limit of one second covers the breaker's pause of
    // 100 ms as well as the time the break takes to work.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(s.fetch(1), OCI_ERROR);
    breaker.join();
    EXPECT_EQ(s.error(), 1013);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    // The break ends the cursor, not just the one call: fetching on gives ORA-01002 until the
    // statement is executed again.
    EXPECT_EQ(s.fetch(1), OCI_ERROR) << "the broken cursor is gone";
    EXPECT_EQ(s.error(), 1002);
    // The rows were never committed, so a count of 3 shows that the break left the transaction as
    // it was.
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM EMP"), "3");
}

TEST_F(OciStatements, TextsAreConvertedForTheClientCharacterSet) {
    Connection latin;
    latin.env = nullptr;
    // The last two arguments set the client's character set and national character set when the
    // environment is created. That is why the handles are allocated here by hand, from this
    // environment.
    ASSERT_EQ(OCIEnvNlsCreate(&latin.env, 3, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 31, 31), OCI_SUCCESS);
    // The rest of the logon, on that environment.
    OCIHandleAlloc(latin.env, reinterpret_cast<void**>(&latin.err), OCI_HTYPE_ERROR, 0, nullptr);
    OCIHandleAlloc(latin.env, reinterpret_cast<void**>(&latin.svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(latin.env, reinterpret_cast<void**>(&latin.srv), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(latin.env, reinterpret_cast<void**>(&latin.ses), OCI_HTYPE_SESSION, 0, nullptr);
    ASSERT_EQ(OCIServerAttach(latin.srv, latin.err, reinterpret_cast<const OraText*>("ORCL"), 4, OCI_DEFAULT), OCI_SUCCESS);
    // The order is fixed: the service context needs its attached server before OCISessionBegin,
    // and the session is put into it afterwards, before the first statement.
    OCIAttrSet(latin.svc, OCI_HTYPE_SVCCTX, latin.srv, 0, OCI_ATTR_SERVER, latin.err);
    OCIAttrSet(latin.ses, OCI_HTYPE_SESSION, const_cast<char*>("scott"), 5, OCI_ATTR_USERNAME, latin.err);
    OCIAttrSet(latin.ses, OCI_HTYPE_SESSION, const_cast<char*>("tiger"), 5, OCI_ATTR_PASSWORD, latin.err);
    ASSERT_EQ(OCISessionBegin(latin.svc, latin.err, latin.ses, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_SUCCESS);
    OCIAttrSet(latin.svc, OCI_HTYPE_SVCCTX, latin.ses, 0, OCI_ATTR_SESSION, latin.err);

    Statement insert(latin);
    ASSERT_EQ(insert.prepare("INSERT INTO EMP (EMPNO, ENAME) VALUES (1, :N)"), OCI_SUCCESS);
    // Four bytes for four characters; the bind passes that length and so leaves out the NUL.
    char name[] = "Jos\xE9";  // Latin-1
    ASSERT_EQ(insert.bind(":N", name, 4, SQLT_CHR), OCI_SUCCESS);
    ASSERT_EQ(insert.execute(1), OCI_SUCCESS) << insert.error_text();
    // Read back through the same environment, the last character is again the single byte E9.
    EXPECT_EQ(query_value(latin, "SELECT ENAME FROM EMP"), "Jos\xE9");
    // The length counts characters. In bytes the stored UTF-8 text would give 5.
    EXPECT_EQ(query_value(latin, "SELECT length(ENAME) FROM EMP"), "4");
    // c_ is a separate session and sees the row only after this commit.
    ASSERT_EQ(OCITransCommit(latin.svc, latin.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(query_value(c_, "SELECT ENAME FROM EMP"), "Jos\xC3\xA9") << "stored as the database's AL32UTF8";
    // This connection is local to the test, so TearDown, which logs off c_, does not cover it.
    logoff(&latin);
}

}  // namespace
}  // namespace ocitest
