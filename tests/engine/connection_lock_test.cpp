// The ConnectionLock's fast and slow paths, counted through the host's lock
// services: the first take sets the lock up through the host, later takes
// and give-backs of a free lock stay in the engine, and every other case
// goes through the host.
#include <cstring>

#include "common/host_calls.h"
#include "engine/core/connection_lock.h"
#include "tests/engine/connection_fixture.h"

namespace conntest {
namespace {

// Takes and gives back locks and reads from the host's acquire and release counters whether a call
// stayed in the engine. The slow cases change kernel fields that influence this choice, so SetUp
// saves those fields and TearDown restores them before the base class shuts down on the same
// kernel. The first two tests use a bare HostLock; the later ones reach the lock inside a
// ConnectionRecord, through enter and leave and through a real disconnect.
class ConnectionLockTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        start();
        kernel = host_kernel(host);
        saved_no_task = kernel->no_task;
        saved_threads = kernel->threads_active;
        saved_task = kernel->current_task;
    }
    void TearDown() override {
        kernel->no_task = saved_no_task;
        kernel->threads_active = saved_threads;
        kernel->current_task = saved_task;
        ConnectionTest::TearDown();
    }
    int64_t acquires() { return host_counters(host).lock_acquires; }
    int64_t releases() { return host_counters(host).lock_releases; }

    HostKernel* kernel = nullptr;
    uint8_t saved_no_task = 0, saved_threads = 0;
    HostTask* saved_task = nullptr;
    // All zeros means not yet set up: magic is still 0, which sends the first take to the host.
    HostLock lock{};
};

TEST_F(ConnectionLockTest, FirstTakeGoesThroughTheHostThenTheFastPath) {
    ASSERT_EQ(connection_lock_take(&lock), 0);
    EXPECT_EQ(acquires(), 1) << "a zero lock is set up by the host";
    EXPECT_EQ(lock.magic, kHostLockMagic);
    ASSERT_NE(lock.owner_node, nullptr);
    ASSERT_EQ(connection_lock_give_back(&lock), 0);
    EXPECT_EQ(releases(), 0) << "a free, uncontended lock is given back on the spot";
    EXPECT_EQ(lock.owner_node, nullptr);
    // The node that the host supplied is not returned to it but goes to the head of the kernel's
    // free list, marked with state 2.
    HostLockNode* pushed = kernel->lock_node_free_list;
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->state, 2);
    EXPECT_EQ(pushed->locked, 0);

    ASSERT_EQ(connection_lock_take(&lock), 0);
    EXPECT_EQ(acquires(), 1) << "taken on the spot";
    // The second take removes that node from the list and fills it in again, so its state, links
    // and owner are checked field by field.
    EXPECT_EQ(lock.owner_node, pushed) << "with the node of the free list";
    EXPECT_EQ(pushed->state, 0);
    EXPECT_EQ(pushed->locked, 1);
    EXPECT_EQ(pushed->self, pushed);
    EXPECT_EQ(pushed->lock, &lock);
    EXPECT_EQ(pushed->owner, kernel->current_thread->identity);
    ASSERT_EQ(connection_lock_give_back(&lock), 0);
    EXPECT_EQ(releases(), 0);
}

TEST_F(ConnectionLockTest, SlowPathCases) {
    struct Case {
        const char* what;
        // A null function means that nothing is changed at that point of the case.
        void (*before_take)(HostKernel*, HostLock*);
        void (*before_give)(HostKernel*, HostLock*);
        // Expected increases of the counters during the case, not totals, since the set-up take
        // has already counted once.
        int64_t acquires, releases;
    } const cases[] = {
        {"threads active outside a task", [](HostKernel* k, HostLock*) { k->no_task = 1, k->threads_active = 1; },
         nullptr, 1, 1},
        {"a waiter on the node", nullptr, [](HostKernel*, HostLock* l) { l->owner_node->waiters = l; }, 0, 1},
        {"another owner", nullptr, [](HostKernel* k, HostLock*) { k->no_task = 1; }, 0, 1},
    };
    // Set the lock up once, so that only the case decides the path.
    ASSERT_EQ(connection_lock_take(&lock), 0);
    ASSERT_EQ(connection_lock_give_back(&lock), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the last two cases the kernel or node changes only after the take, so the take costs
        // no host call and the give-back costs one. In the first case the change comes earlier and
        // both go through the host.
        int64_t a = acquires(), r = releases();
        if (c.before_take != nullptr) c.before_take(kernel, &lock);
        ASSERT_EQ(connection_lock_take(&lock), 0);
        if (c.before_give != nullptr) c.before_give(kernel, &lock);
        ASSERT_EQ(connection_lock_give_back(&lock), 0);
        EXPECT_EQ(acquires() - a, c.acquires);
        EXPECT_EQ(releases() - r, c.releases);
        EXPECT_EQ(lock.owner_node, nullptr);
        // The next case must start from the saved fields, or its take would already go the slow
        // way.
        kernel->no_task = saved_no_task;
        kernel->threads_active = saved_threads;
    }
}

TEST_F(ConnectionLockTest, LockingFollowsTheEngineFlag) {
    ConnectionRecord record{};
    ASSERT_TRUE(connection_locking_on(engine.engine)) << "ZELGATE switches connection locking on";
    ASSERT_EQ(connection_lock_enter(engine.engine, &record), 0);
    EXPECT_NE(record.lock.owner_node, nullptr);
    ASSERT_EQ(connection_lock_leave(engine.engine, &record), 0);

    uint32_t flags = engine_flags(engine.engine);
    // Only the locking bit is removed; the other engine flags keep their values.
    engine_set_slot_u32(engine.engine, kSlotEngineFlags, flags & ~kEngineFlagConnectionLocking);
    int64_t a = acquires();
    // A fresh record is needed because the first one already carries a lock that was set up, so
    // its magic would prove nothing.
    ConnectionRecord untouched{};
    EXPECT_EQ(connection_lock_enter(engine.engine, &untouched), 0);
    EXPECT_EQ(untouched.lock.magic, 0u) << "without the flag the lock is never used";
    EXPECT_EQ(connection_lock_leave(engine.engine, &untouched), 0);
    EXPECT_EQ(acquires(), a);
    // Restored so that tear-down runs with the flags the engine started with.
    engine_set_slot_u32(engine.engine, kSlotEngineFlags, flags);
}

// The logoff is a short client call under the lock: set up through the
// host on its first use, given back on the spot.
TEST_F(ConnectionLockTest, LogoffRunsUnderTheConnectionLock) {
    SuiteLibrary* lib = nullptr;
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl", &lib), 0);
    EXPECT_EQ(record(lib)->lock.magic, 0u) << "the logon does not take the lock";
    int64_t a = acquires(), r = releases();
    ASSERT_EQ(suite_library_disconnect(lib), 0);
    // The record's lock is still zero, so its first take counts one acquire, while the uncontended
    // give-back counts no release.
    EXPECT_EQ(acquires() - a, 1);
    EXPECT_EQ(releases() - r, 0);
}

}  // namespace
}  // namespace conntest
