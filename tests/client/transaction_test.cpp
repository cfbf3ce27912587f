// Transaction start, commit and rollback through the layer. What kind of
// transaction a start made is seen from its effects: whether another
// session's later commit is visible, and whether changes are allowed.
#include <cstring>

#include "tests/client/client_fixture.h"

namespace clitest {
namespace {

// Two sessions of the same database share table T: a_ runs the transaction under test, while b_
// commits rows behind its back or reads what a_ has made permanent. Each transaction has to be
// ended by a commit or rollback before the next start on that session, or the start is refused.
// The two helpers report errors differently: observe_sql gives the plain ORA number, as in this
// constant, while the layer's calls give it negated, as in -1453.
constexpr int32_t kReadOnlyRefusesChanges = 1456;

class TransactionTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(env_and_connect(&a_, {"scott", "tiger", "ORCL"}), 0) << a_.text();
        ASSERT_EQ(env_and_connect(&b_, {"scott", "tiger", "ORCL"}), 0) << b_.text();
        ASSERT_EQ(observe_sql(&a_, "CREATE TABLE T (N INTEGER)"), 0);
    }
    int64_t count(TestConnection* c) {
        // Starts at -1 so that a failed query cannot pass for an empty table.
        int64_t n = -1;
        EXPECT_EQ(observe_sql(c, "SELECT count(*) FROM T", &n), 0);
        return n;
    }
    TestConnection a_;
    TestConnection b_;
};

TEST_F(TransactionTest, ModeBitsChooseTheKindOfTransaction) {
    struct Case {
        uint32_t mode;
        bool snapshot;      // a commit made after the start stays unseen
        bool changes_ok;
    };
    const Case cases[] = {
        {0, false, true},  // default
        {4, false, true},  // other bits do not count
        {1, true, true},   // serializable
        {3, true, true},   // serializable wins over read-only
        {2, true, false},  // read-only
        {6, true, false},
    };
    for (const Case& k : cases) {
        TestStatement sa(&a_);
        TestStatement sb(&b_);
        // Taken afresh for each case because the row b_ commits stays in T. The first case starts
        // from 0 rows and the second from 1.
        int64_t before = count(&a_);
        ASSERT_EQ(cli_trans_start(&a_.conn, &sa.stmt, k.mode), 0) << "mode " << k.mode << ": " << sa.text();
        // The insert and commit must fall between the start and the count of a_. In the third
        // case, mode 1, before is 2 and a_ still counts 2, whereas mode 0 counts one more than
        // before.
        ASSERT_EQ(observe_sql(&b_, "INSERT INTO T VALUES (1)"), 0);
        ASSERT_EQ(cli_commit(&b_.conn, &sb.stmt), 0) << sb.text();
        EXPECT_EQ(count(&a_), k.snapshot ? before : before + 1) << "mode " << k.mode;
        // Ends the transaction so that the second start with the same mode is again the first
        // statement of one.
        ASSERT_EQ(cli_rollback(&a_.conn, &sa.stmt), 0) << sa.text();

        ASSERT_EQ(cli_trans_start(&a_.conn, &sa.stmt, k.mode), 0) << "mode " << k.mode << ": " << sa.text();
        // Mode 6 is 4 + 2: the 4 is ignored and the 2 refuses the insert with 1456. Mode 3 is 1 +
        // 2 and the insert goes through, which tells it from read-only.
        EXPECT_EQ(observe_sql(&a_, "INSERT INTO T VALUES (2)"), k.changes_ok ? 0 : kReadOnlyRefusesChanges)
            << "mode " << k.mode;
        // Takes the inserted 2 away again, so T grows by just one row per case.
        ASSERT_EQ(cli_rollback(&a_.conn, &sa.stmt), 0) << sa.text();
    }
}

TEST_F(TransactionTest, ASecondStartGivesOra01453InTheStatementsBlock) {
    for (uint32_t first : {0u, 1u, 2u}) {
        TestStatement s(&a_);
        ASSERT_EQ(cli_trans_start(&a_.conn, &s.stmt, first), 0) << s.text();
        // The first start opens a transaction even with mode 0, so the second is refused whatever
        // the first mode was.
        EXPECT_EQ(cli_trans_start(&a_.conn, &s.stmt, kCliTransModeSerializable), -1453) << "after " << first;
        EXPECT_EQ(s.text(), "ORA-01453: SET TRANSACTION must be first statement of transaction");
        EXPECT_EQ(s.stmt.error.oracle_code, 1453);
        EXPECT_EQ(a_.length, 0) << "the connection's block is not the one reported into";
        // The engine's recovery: commit and start again.
        ASSERT_EQ(cli_commit(&a_.conn, &s.stmt), 0) << s.text();
        EXPECT_EQ(cli_trans_start(&a_.conn, &s.stmt, kCliTransModeSerializable), 0) << s.text();
        // Without this the next round's first start would meet an open transaction and fail
        // itself.
        ASSERT_EQ(cli_rollback(&a_.conn, &s.stmt), 0) << s.text();
    }
}

TEST_F(TransactionTest, CommitKeepsAndRollbackLosesTheChanges) {
    TestStatement s(&a_);
    ASSERT_EQ(observe_sql(&a_, "INSERT INTO T VALUES (1)"), 0);
    ASSERT_EQ(cli_commit(&a_.conn, &s.stmt), 0) << s.text();
    // Read from the other session, which sees only committed rows.
    EXPECT_EQ(count(&b_), 1);
    ASSERT_EQ(observe_sql(&a_, "INSERT INTO T VALUES (2)"), 0);
    ASSERT_EQ(cli_rollback(&a_.conn, &s.stmt), 0) << s.text();
    EXPECT_EQ(count(&b_), 1);
    EXPECT_EQ(count(&a_), 1);
    // Nothing pending: both succeed.
    EXPECT_EQ(cli_commit(&a_.conn, &s.stmt), 0) << s.text();
    EXPECT_EQ(cli_rollback(&a_.conn, &s.stmt), 0) << s.text();
}

TEST_F(TransactionTest, CallsOnALoggedOffConnectionAnswerInvalidHandle) {
    TestStatement s(&a_);
    ASSERT_EQ(cli_disconnect(&a_.conn), 0);
    // Without an error handle there is no message to fetch, so the calls below answer a bare -1
    // instead of a negated ORA number and leave the length at 0.
    s.stmt.error.error_handle = nullptr;
    EXPECT_EQ(cli_commit(&a_.conn, &s.stmt), -1);
    EXPECT_EQ(cli_rollback(&a_.conn, &s.stmt), -1);
    EXPECT_EQ(cli_trans_start(&a_.conn, &s.stmt, 0), -1);
    EXPECT_EQ(s.length, 0);
}

}  // namespace
}  // namespace clitest
