// Fault injection by function: every server call of the named OCI function
// fails with the chosen error, so that a caller's reaction to a refusal it
// meets at each try (a server without serializable transactions, a start
// that keeps meeting an open transaction) can be shown. Also the LOCK TABLE
// forms of an open table's reference.
#include <cstdlib>

#include "oci_fixture.h"

namespace ocitest {
namespace {

class OciFaultCalls : public OciTest {
protected:
    void SetUp() override {
        unsetenv("ZELOCI_FAIL_CALL");
        OciTest::SetUp();
        make_two_schema_database();
        run_setup();
    }
    void TearDown() override {
        unsetenv("ZELOCI_FAIL_CALL");
        OciTest::TearDown();
    }
    void run_setup() {
        Connection c;
        ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
        run_ok(c, "CREATE TABLE EMP (N NUMBER)");
        run_ok(c, "INSERT INTO EMP VALUES (1)");
        ASSERT_EQ(OCITransCommit(c.svc, c.err, OCI_DEFAULT), OCI_SUCCESS);
        logoff(&c);
    }
    sword start(const Connection& c, ub4 flags) { return OCITransStart(c.svc, c.err, 0, flags); }
};

TEST_F(OciFaultCalls, EveryCallOfTheNamedFunctionFailsAndNothingElse) {
    struct Case {
        const char* setting;
        sb4 code;  // 0: the setting is refused and nothing fails
    } cases[] = {
        {"OCITransStart:2178", 2178},
        {"OCITransStart:ORA-01453", 1453},
        {"OCITransStart", 3113},
        {"OCITransStart:", 0},
        {"OCITransStart:abc", 0},
        {":2178", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.setting);
        setenv("ZELOCI_FAIL_CALL", k.setting, 1);
        Connection c;
        ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
        for (ub4 flags : {static_cast<ub4>(OCI_TRANS_SERIALIZABLE), static_cast<ub4>(OCI_TRANS_SERIALIZABLE),
                          static_cast<ub4>(OCI_TRANS_READONLY)}) {
            sword status = start(c, flags);
            if (k.code == 0) {
                EXPECT_EQ(status, OCI_SUCCESS) << error_text(c.err);
                ASSERT_EQ(OCITransRollback(c.svc, c.err, OCI_DEFAULT), OCI_SUCCESS);
            } else {
                EXPECT_EQ(status, OCI_ERROR);
                EXPECT_EQ(error_code(c.err), k.code);
            }
        }
        // A refused start leaves no transaction behind; other calls go on.
        EXPECT_EQ(exec_ok(c, "SELECT count(*) FROM EMP"), 1);
        run_ok(c, "INSERT INTO EMP VALUES (2)");
        EXPECT_EQ(OCITransRollback(c.svc, c.err, OCI_DEFAULT), OCI_SUCCESS);
        EXPECT_EQ(OCITransCommit(c.svc, c.err, OCI_DEFAULT), OCI_SUCCESS);
        logoff(&c);
    }
}

TEST_F(OciFaultCalls, AnotherFunctionNameLeavesTheStartAlone) {
    setenv("ZELOCI_FAIL_CALL", "OCITransCommit:1012", 1);
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    EXPECT_EQ(start(c, OCI_TRANS_SERIALIZABLE), OCI_SUCCESS) << error_text(c.err);
    EXPECT_EQ(OCITransCommit(c.svc, c.err, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 1012);
    EXPECT_EQ(OCITransRollback(c.svc, c.err, OCI_DEFAULT), OCI_SUCCESS);
    logoff(&c);
}

// The lock statements of an open table, with every form its reference can
// take; each lock lasts until the transaction ends.
TEST_F(OciFaultCalls, LockStatementsOfEveryReferenceForm) {
    Connection c;
    Connection other;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    ASSERT_EQ(logon(&other, "hr", "hr", "ORCL"), OCI_SUCCESS) << error_text(other.err);
    for (const char* text : {"LOCK TABLE EMP IN ROW SHARE MODE", "LOCK TABLE EMP IN SHARE MODE NOWAIT",
                             "LOCK TABLE SCOTT.EMP IN EXCLUSIVE MODE", "LOCK TABLE \"SCOTT\".\"EMP\" IN SHARE MODE",
                             "LOCK TABLE EMP@LOOPBACK IN ROW SHARE MODE",
                             "LOCK TABLE \"SCOTT\".\"EMP\"@\"LOOPBACK\" IN EXCLUSIVE MODE NOWAIT"}) {
        SCOPED_TRACE(text);
        run_ok(c, text);
        // Held: another session's exclusive lock cannot be had without waiting.
        EXPECT_EQ(run_error(other, "LOCK TABLE SCOTT.EMP IN EXCLUSIVE MODE NOWAIT"), 54);
        ASSERT_EQ(OCITransRollback(other.svc, other.err, OCI_DEFAULT), OCI_SUCCESS);
        ASSERT_EQ(OCITransCommit(c.svc, c.err, OCI_DEFAULT), OCI_SUCCESS);
        run_ok(other, "LOCK TABLE SCOTT.EMP IN EXCLUSIVE MODE NOWAIT");
        ASSERT_EQ(OCITransRollback(other.svc, other.err, OCI_DEFAULT), OCI_SUCCESS);
    }
    EXPECT_EQ(run_error(c, "LOCK TABLE EMP@NOWHERE IN SHARE MODE"), 2019);
    logoff(&other);
    logoff(&c);
}

// A serializable transaction that a read-only lock statement may follow,
// and one whose later change meets a newer commit.
TEST_F(OciFaultCalls, LocksInsideStartedTransactions) {
    Connection c;
    Connection other;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    ASSERT_EQ(logon(&other, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(other.err);
    ASSERT_EQ(start(c, OCI_TRANS_READONLY), OCI_SUCCESS) << error_text(c.err);
    run_ok(c, "LOCK TABLE EMP IN SHARE MODE");
    EXPECT_EQ(exec_ok(c, "SELECT count(*) FROM EMP"), 1);
    ASSERT_EQ(OCITransCommit(c.svc, c.err, OCI_DEFAULT), OCI_SUCCESS);

    ASSERT_EQ(start(c, OCI_TRANS_SERIALIZABLE), OCI_SUCCESS) << error_text(c.err);
    EXPECT_EQ(exec_ok(c, "SELECT count(*) FROM EMP"), 1);
    run_ok(other, "UPDATE EMP SET N = 5");
    ASSERT_EQ(OCITransCommit(other.svc, other.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(c, "SELECT max(N) FROM EMP"), 1) << "the snapshot of the start";
    EXPECT_EQ(run_error(c, "UPDATE EMP SET N = 6"), 8177);
    ASSERT_EQ(OCITransRollback(c.svc, c.err, OCI_DEFAULT), OCI_SUCCESS);
    logoff(&other);
    logoff(&c);
}

}  // namespace
}  // namespace ocitest
