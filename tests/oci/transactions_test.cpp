// Transactions: start modes, commit and rollback, and what sessions of one
// process and of a second process see of each other's rows.
#include "oci_fixture.h"

namespace ocitest {
namespace {

// Holds one logged-on session, a_, for each test. The tests rely on table T being there and empty
// after SetUp, because they check absolute row counts such as 0 and 1.
class OciTransactions : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_standard_database();
        ASSERT_EQ(logon(&a_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(a_.err);
    }
    void TearDown() override {
        // TearDown still runs when an assertion stops SetUp, so a_ may never have got an
        // environment; only one that did is logged off.
        if (a_.env) logoff(&a_);
        OciTest::TearDown();
    }
    // Starts on a_ alone, with a timeout of 0. Commit and rollback take a connection because a
    // second session's changes are ended through them too.
    sword start(ub4 flags) { return OCITransStart(a_.svc, a_.err, 0, flags); }
    sword commit(const Connection& c) { return OCITransCommit(c.svc, c.err, OCI_DEFAULT); }
    sword rollback(const Connection& c) { return OCITransRollback(c.svc, c.err, OCI_DEFAULT); }

    Connection a_;
};

TEST_F(OciTransactions, ReadOnlyTransactionRefusesChangesButReads) {
    ASSERT_EQ(start(OCI_TRANS_READONLY), OCI_SUCCESS) << error_text(a_.err);
    // The three statements share one transaction, so each refusal must leave it read-only for the
    // next. The lower-case delete checks that keywords are recognised in either case.
    for (const char* change : {"INSERT INTO T VALUES (1)", "UPDATE T SET N = 2", "delete from T"}) {
        EXPECT_EQ(exec_error(a_, change), 1456) << change;
    }
    // The handle still holds the message of the last refusal, that of the delete.
    EXPECT_EQ(error_text(a_.err),
              "ORA-01456: may not perform insert/delete/update operation inside a READ ONLY transaction\n");
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 0);
    ASSERT_EQ(commit(a_), OCI_SUCCESS);
    // Once it ends, changes are allowed again.
    exec_ok(a_, "INSERT INTO T VALUES (1)");
    ASSERT_EQ(commit(a_), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 1);
}

TEST_F(OciTransactions, StartWhileATransactionIsActiveGivesOra01453) {
    struct Case {
        const char* what;
        ub4 first;       // flags of a first start; kNoStart: an uncommitted change instead
        ub4 second;
    };
    // Differs from every flag value in the table, including 0, which is a real start in the
    // default mode.
    constexpr ub4 kNoStart = 0xFFFFFFFF;
    const Case cases[] = {
        {"serializable twice", OCI_TRANS_SERIALIZABLE, OCI_TRANS_SERIALIZABLE},
        {"read-only then default", OCI_TRANS_READONLY, 0},
        {"default then read-only", 0, OCI_TRANS_READONLY},
        {"uncommitted change then serializable", kNoStart, OCI_TRANS_SERIALIZABLE},
    };
    // The rounds share a_, so each must end with no transaction active, or the next first start
    // would itself fail with 1453. The last round commits a row into T, which matters to no later
    // check here.
    for (const Case& k : cases) {
        if (k.first == kNoStart) {
            exec_ok(a_, "INSERT INTO T VALUES (1)");
        } else {
            ASSERT_EQ(start(k.first), OCI_SUCCESS) << k.what << ": " << error_text(a_.err);
        }
        EXPECT_EQ(start(k.second), OCI_ERROR) << k.what;
        EXPECT_EQ(error_code(a_.err), 1453) << k.what;
        // As the engine does: commit once and retry.
        ASSERT_EQ(commit(a_), OCI_SUCCESS) << k.what;
        EXPECT_EQ(start(k.second), OCI_SUCCESS) << k.what << ": " << error_text(a_.err);
        ASSERT_EQ(rollback(a_), OCI_SUCCESS) << k.what;
    }
}

TEST_F(OciTransactions, SerializableAndReadOnlyWinInThatOrderOverOtherBits) {
    // With both bits set the insert would give 1456 if read-only won.
    ASSERT_EQ(start(OCI_TRANS_SERIALIZABLE | OCI_TRANS_READONLY), OCI_SUCCESS);
    exec_ok(a_, "INSERT INTO T VALUES (1)");  // serializable, so changes are allowed
    ASSERT_EQ(rollback(a_), OCI_SUCCESS);
    ASSERT_EQ(start(OCI_TRANS_READONLY | 0x1), OCI_SUCCESS);
    EXPECT_EQ(exec_error(a_, "INSERT INTO T VALUES (1)"), 1456);
    ASSERT_EQ(rollback(a_), OCI_SUCCESS);
}

TEST_F(OciTransactions, RollbackLosesNothingThatWasCommitted) {
    exec_ok(a_, "INSERT INTO T VALUES (1)");
    ASSERT_EQ(commit(a_), OCI_SUCCESS);
    ASSERT_EQ(start(0), OCI_SUCCESS);
    exec_ok(a_, "INSERT INTO T VALUES (2)");
    // The rows go from 1, 2 to 11, 12, and the delete then leaves only 12. The count is therefore
    // 1 both before and after the rollback, and only the final SELECT N, which must give 1 and not
    // 12, shows that the changes were undone.
    exec_ok(a_, "UPDATE T SET N = N + 10");
    exec_ok(a_, "DELETE FROM T WHERE N = 11");
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 1);
    ASSERT_EQ(rollback(a_), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 1);
    EXPECT_EQ(exec_ok(a_, "SELECT N FROM T"), 1);
}

TEST_F(OciTransactions, CommitAndRollbackWithNothingPendingSucceed) {
    EXPECT_EQ(commit(a_), OCI_SUCCESS);
    EXPECT_EQ(rollback(a_), OCI_SUCCESS);
    ASSERT_EQ(start(OCI_TRANS_SERIALIZABLE), OCI_SUCCESS);
    // The first commit ends the serializable transaction; the second finds none and must succeed
    // all the same.
    EXPECT_EQ(commit(a_), OCI_SUCCESS);
    EXPECT_EQ(commit(a_), OCI_SUCCESS);
}

TEST_F(OciTransactions, DefinitionsCommitWhatIsPending) {
    exec_ok(a_, "INSERT INTO T VALUES (1)");
    // CREATE TABLE commits the insert before it, so the rollback below has nothing to undo and the
    // row stays.
    exec_ok(a_, "CREATE TABLE U(X INTEGER)");
    ASSERT_EQ(rollback(a_), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 1);
    // And leave no transaction behind.
    EXPECT_EQ(start(OCI_TRANS_SERIALIZABLE), OCI_SUCCESS) << error_text(a_.err);
    ASSERT_EQ(commit(a_), OCI_SUCCESS);
}

TEST_F(OciTransactions, SessionsOfOneProcessSeeCommittedRowsOnly) {
    Connection b;
    ASSERT_EQ(logon(&b, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(b.err);
    exec_ok(a_, "INSERT INTO T VALUES (1)");
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 1);
    // The same row counts as 1 for its writer and 0 for b until a_ commits. Afterwards b sees it
    // without ending anything of its own, since it started no snapshot transaction.
    EXPECT_EQ(exec_ok(b, "SELECT count(*) FROM T"), 0);
    ASSERT_EQ(commit(a_), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(b, "SELECT count(*) FROM T"), 1);
    // TearDown logs off a_ only, so a test that opens another session closes it itself.
    logoff(&b);
}

TEST_F(OciTransactions, ASecondProcessSeesCommittedRowsOnlyBothWays) {
    PeerProcess peer;
    ASSERT_TRUE(peer.start("ORCL", "scott", "tiger"));
    exec_ok(a_, "INSERT INTO T VALUES (1)");
    // The peer answers "ok" and a number: the selected value for a query, 0 for the insert, commit
    // and rollback used here.
    EXPECT_EQ(peer.call("exec SELECT count(*) FROM T"), "ok 0");
    ASSERT_EQ(commit(a_), OCI_SUCCESS);
    EXPECT_EQ(peer.call("exec SELECT count(*) FROM T"), "ok 1");

    EXPECT_EQ(peer.call("exec INSERT INTO T VALUES (2)"), "ok 0");
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 1);
    EXPECT_EQ(peer.call("commit"), "ok 0");
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 2);

    EXPECT_EQ(peer.call("exec INSERT INTO T VALUES (3)"), "ok 0");
    EXPECT_EQ(peer.call("rollback"), "ok 0");
    // Rows 1 and 2 add up to 3; had the rolled-back 3 stayed, the sum would be 6.
    EXPECT_EQ(exec_ok(a_, "SELECT sum(N) FROM T"), 3);
    EXPECT_EQ(peer.finish(), 0);
}

TEST_F(OciTransactions, SerializableReadsItsSnapshotAndConflictsGiveOra08177) {
    Connection b;
    ASSERT_EQ(logon(&b, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(b.err);
    // a_ runs no statement between this start and b's commit, so the count of 0 below shows that
    // the snapshot dates from the start and not from the first read.
    ASSERT_EQ(start(OCI_TRANS_SERIALIZABLE), OCI_SUCCESS);
    exec_ok(b, "INSERT INTO T VALUES (1)");
    ASSERT_EQ(commit(b), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 0);
    // The two sessions insert different rows, yet the change is refused because b committed to T
    // after the snapshot was taken.
    EXPECT_EQ(exec_error(a_, "INSERT INTO T VALUES (2)"), 8177);
    ASSERT_EQ(rollback(a_), OCI_SUCCESS);
    // The rollback gives up the snapshot, so b's row is now visible; a count of 1 also shows that
    // the refused row 2 was not kept.
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 1);
    logoff(&b);
}

TEST_F(OciTransactions, ReadOnlyTransactionReadsItsSnapshot) {
    Connection b;
    ASSERT_EQ(logon(&b, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(b.err);
    ASSERT_EQ(start(OCI_TRANS_READONLY), OCI_SUCCESS);
    exec_ok(b, "INSERT INTO T VALUES (1)");
    ASSERT_EQ(commit(b), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 0);
    // Nothing was changed, but the commit is still needed: it ends the snapshot, and the same
    // query then goes from 0 to 1.
    ASSERT_EQ(commit(a_), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(a_, "SELECT count(*) FROM T"), 1);
    logoff(&b);
}

}  // namespace
}  // namespace ocitest
