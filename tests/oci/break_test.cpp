// OCIBreak from another thread: the running call ends with ORA-01013 and
// the session goes on normally.
#include <atomic>
#include <chrono>
#include <thread>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// The tests that run this query keep sending breaks until it has ended, so a break that never
// arrives shows up as a hang and not as a failed check.
constexpr const char* kLongCall = "SELECT zeloci_wait_for_break()";

class OciBreak : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_standard_database();
        ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err);
    }
    void TearDown() override {
        // Also runs after a failed logon, when there may be no environment to release.
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    Connection c_;
};

TEST_F(OciBreak, BreakFromASecondThreadEndsTheRunningCallWithOra01013) {
    exec_ok(c_, "INSERT INTO T VALUES (1)");  // pending while the query is broken

    std::atomic<bool> done{false};
    // A plain variable is enough: the thread writes it before it sets done, and the test reads it
    // only after the join.
    sword status = OCI_SUCCESS;
    std::thread caller([&] {
        status = zeloci_test_execute(c_.svc, c_.err, kLongCall, nullptr);
        done = true;
    });
    // The break may come before the call is under way; a break with no call
    // running changes nothing, so keep breaking until the call has ended.
    OCIError* break_err = nullptr;
    // The running call is using c_.err, so the breaks get an error handle of their own. Sharing
    // one would let a break overwrite the error that the test reads afterwards.
    ASSERT_EQ(OCIHandleAlloc(c_.env, reinterpret_cast<void**>(&break_err), OCI_HTYPE_ERROR, 0, nullptr),
              OCI_SUCCESS);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The clock starts after the sleep, so the one-second limit below measures only how long the
    // breaks take to work.
    auto first_break = std::chrono::steady_clock::now();
    while (!done) {
        EXPECT_EQ(OCIBreak(c_.svc, break_err), OCI_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto ended = std::chrono::steady_clock::now();
    caller.join();

    EXPECT_EQ(status, OCI_ERROR);
    EXPECT_EQ(error_text(c_.err), "ORA-01013: user requested cancel of current operation\n");
    EXPECT_LT(ended - first_break, std::chrono::seconds(1));
    // The session runs the next calls normally, and the broken query took
    // nothing of the pending change with it.
    EXPECT_EQ(exec_ok(c_, "SELECT count(*) FROM T"), 1);
    exec_ok(c_, "INSERT INTO T VALUES (2)");
    ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS) << error_text(c_.err);
    // Counts the row from before the broken query and the one added after it, so both were
    // committed together.
    EXPECT_EQ(exec_ok(c_, "SELECT count(*) FROM T"), 2);
}

// Calls of one session from two threads take turns, as in a threaded
// environment: a commit waits for the running call, and a break still
// reaches that call.
TEST_F(OciBreak, ACallOfASecondThreadWaitsForTheRunningCall) {
    std::atomic<bool> long_done{false};
    std::thread caller([&] {
        zeloci_test_execute(c_.svc, c_.err, kLongCall, nullptr);
        long_done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    OCIError* commit_err = nullptr;
    ASSERT_EQ(OCIHandleAlloc(c_.env, reinterpret_cast<void**>(&commit_err), OCI_HTYPE_ERROR, 0, nullptr),
              OCI_SUCCESS);
    std::atomic<bool> commit_done{false};
    sword commit_status = OCI_ERROR;
    std::thread committer([&] {
        commit_status = OCITransCommit(c_.svc, commit_err, OCI_DEFAULT);
        commit_done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(commit_done) << "the commit ran inside the other thread's call";
    OCIError* break_err = nullptr;
    ASSERT_EQ(OCIHandleAlloc(c_.env, reinterpret_cast<void**>(&break_err), OCI_HTYPE_ERROR, 0, nullptr),
              OCI_SUCCESS);
    while (!long_done) {
        EXPECT_EQ(OCIBreak(c_.svc, break_err), OCI_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    caller.join();
    committer.join();
    EXPECT_EQ(commit_status, OCI_SUCCESS) << error_text(commit_err);
}

TEST_F(OciBreak, BreakEndsAWaitForAnotherSessionsLock) {
    // A second session of the same user. Its insert stays uncommitted until after the join, so the
    // other insert cannot end by getting the lock.
    Connection holder;
    ASSERT_EQ(logon(&holder, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(holder.err);
    exec_ok(holder, "INSERT INTO T VALUES (1)");  // holds the schema's write lock

    std::atomic<bool> done{false};
    sword status = OCI_SUCCESS;
    std::thread caller([&] {
        status = zeloci_test_execute(c_.svc, c_.err, "INSERT INTO T VALUES (2)", nullptr);
        done = true;
    });
    OCIError* break_err = nullptr;
    ASSERT_EQ(OCIHandleAlloc(c_.env, reinterpret_cast<void**>(&break_err), OCI_HTYPE_ERROR, 0, nullptr),
              OCI_SUCCESS);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto first_break = std::chrono::steady_clock::now();
    while (!done) {
        // The result is not checked here. What counts is how the blocked insert ends.
        OCIBreak(c_.svc, break_err);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto ended = std::chrono::steady_clock::now();
    caller.join();
    EXPECT_EQ(status, OCI_ERROR);
    EXPECT_EQ(error_code(c_.err), 1013);
    EXPECT_LT(ended - first_break, std::chrono::seconds(1));

    ASSERT_EQ(OCITransCommit(holder.svc, holder.err, OCI_DEFAULT), OCI_SUCCESS);
    // The same insert goes through once the holder has committed. The sum 1 + 2 = 3 also shows
    // that the broken attempt left no row, since a second 2 would make it 5.
    exec_ok(c_, "INSERT INTO T VALUES (2)");
    ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS) << error_text(c_.err);
    EXPECT_EQ(exec_ok(c_, "SELECT sum(N) FROM T"), 3);
    logoff(&holder);
}

TEST_F(OciBreak, BreakWithNoCallRunningChangesNothing) {
    // No call is running, so c_.err is free and can serve the breaks too. The query below has to
    // succeed, which shows that an idle break is not kept for the next call.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(OCIBreak(c_.svc, c_.err), OCI_SUCCESS);
    ASSERT_EQ(OCIBreak(c_.srv, c_.err), OCI_SUCCESS);
    EXPECT_EQ(exec_ok(c_, "SELECT count(*) FROM T"), 0);
    exec_ok(c_, "INSERT INTO T VALUES (1)");
    ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS) << error_text(c_.err);
}

TEST_F(OciBreak, BreakThroughTheServerHandleReachesItsSession) {
    std::atomic<bool> done{false};
    sword status = OCI_SUCCESS;
    std::thread caller([&] {
        status = zeloci_test_execute(c_.svc, c_.err, kLongCall, nullptr);
        done = true;
    });
    OCIError* break_err = nullptr;
    ASSERT_EQ(OCIHandleAlloc(c_.env, reinterpret_cast<void**>(&break_err), OCI_HTYPE_ERROR, 0, nullptr),
              OCI_SUCCESS);
    // There is no sleep before the first break. One that comes too early has no effect, and the
    // loop simply sends another.
    while (!done) {
        // The break names the server handle, while the query was started through the service
        // context, so it has to find its way from the server to the session running on it.
        OCIBreak(c_.srv, break_err);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    caller.join();
    EXPECT_EQ(status, OCI_ERROR);
    EXPECT_EQ(error_code(c_.err), 1013);
}

}  // namespace
}  // namespace ocitest
