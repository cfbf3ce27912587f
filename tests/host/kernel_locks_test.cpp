// The kernel record, locks (slow path and the engine's fast path side by
// side), task values, yield, services not offered yet, and the platform's
// thread objects.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/host/host_fixture.h"

namespace {

// Tests start a host and drive it through the host-call stubs, then check the results against the
// kernel record, the host's counters and its log. The lock tests set the slow path, a host call,
// beside local helpers that take and give back a lock by editing the kernel record directly; both
// ways must agree on who holds the lock. The sink tests work in a temporary directory and read the
// log file back. Settings go into config before start(), because the host is created from it
// there.
class KernelTest : public HostFixture {};

TEST_F(KernelTest, RecordIsFilledForTheTaskThread) {
    start();
    HostKernel* k = kernel();
    EXPECT_EQ(k->no_task, 0);
    ASSERT_NE(k->current_task, nullptr);
    EXPECT_NE(k->current_task->identity, 0u);
    EXPECT_NE(k->current_task->io_context, nullptr);
    EXPECT_NE(k->task_memory_context, nullptr);
    EXPECT_NE(k->module_context, nullptr);
    ASSERT_NE(k->current_thread, nullptr);
    EXPECT_EQ(k->lock_node_free_list, nullptr);
    ASSERT_NE(k->platform, nullptr);
    EXPECT_NE(k->platform->default_thread, nullptr);
    // Vectors with no service behind them are filled too, so a caller can go through them without
    // a null check, as the test of services not offered does with vector 100.
    for (int v = 0; v < kHostVectorCount; ++v) ASSERT_NE(k->vectors[v], nullptr) << "vector " << v;
    EXPECT_EQ(host_create(config), nullptr) << "one live host per process";
}

TEST_F(KernelTest, TraceSettingsComeFromTheConfiguration) {
    config.trace.routine_entry = 1;
    config.trace.sql_text[1] = 1;
    start();
    EXPECT_EQ(kernel()->trace.routine_entry, 1);
    EXPECT_EQ(kernel()->trace.sql_text[1], 1);
    EXPECT_EQ(kernel()->trace.dbms_call, 0);
}

TEST_F(KernelTest, YieldOnlyCounts) {
    start();
    for (int i = 0; i < 1000; ++i) host_yield();
    EXPECT_EQ(host_counters(host).yields, 1000);
    EXPECT_TRUE(host_log_lines(host).empty());
    EXPECT_EQ(host_event_term(), 0);
}

TEST_F(KernelTest, AnUnassignedServiceSaysSo) {
    start();
    auto unassigned = reinterpret_cast<Status (*)()>(kernel()->vectors[100][7]);
    EXPECT_EQ(unassigned(), kStatusUnknownRequest);
    EXPECT_EQ(host_log_lines(host), (std::vector<std::string>{"host service not assigned"}));
}

TEST_F(KernelTest, ThreadObjectsAndSystemQuery) {
    start();
    PlatformServices* ps = platform();
    HostThread* task = ps->ops->thread_current(ps);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task, ps->default_thread);
    // The status has its top bit set, so it is cast to unsigned and compared with the hex constant
    // by its bits.
    EXPECT_EQ(static_cast<uint32_t>(task->ops->wait(task, 0, nullptr, nullptr, 0, 2000)), 0x803FC006u);
    // Starts as the task thread's object, so the null seen after join() can come only from the
    // call in the new thread.
    HostThread* other = task;
    std::thread([&] { other = ps->ops->thread_current(ps); }).join();
    EXPECT_EQ(other, nullptr) << "only the creating thread is the task thread";
    int32_t value = 0;
    EXPECT_EQ(ps->ops->system_query(ps, 33, 0x10000000u, &value), 0);
    EXPECT_NE(value, 0);
    EXPECT_EQ(ps->ops->thread_create(ps, nullptr, 0, "jw_ThreadIO_RDBMS"), nullptr) << "a thread needs a routine";
}

TEST_F(KernelTest, TimerMarksGiveElapsedSeconds) {
    start();
    HostTimerMark first{};
    HostTimerMark second{};
    host_timer_mark(&first);
    host_timer_mark(&second);
    EXPECT_GE(host_timer_elapsed(&first, &second), 0.0);
    // Built by hand to make the result exact: 1500000000 ns / 1000000000 = 1.5 s. The two real
    // marks are taken back to back, so for them the test asks just for a difference that is not
    // negative.
    HostTimerMark later{first.nanoseconds + 1500000000};
    EXPECT_DOUBLE_EQ(host_timer_elapsed(&first, &later), 1.5);
}

class SinkTest : public HostFixture {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelhost-sink-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The host goes first, because destroying it can still write closing lines to the log
        // file. An unlink of a name the test did not create fails harmlessly, and rmdir succeeds
        // only on an empty directory.
        HostFixture::TearDown();
        for (const std::string& path : {dir + "/log", dir + "/link", dir + "/target"}) unlink(path.c_str());
        rmdir(dir.c_str());
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir;
};

TEST_F(SinkTest, FileSinkIsOwnerOnlyAndKeepsWhatWasLeftAtTheEnd) {
    config.log = {HostSinkKind::kFile, dir + "/log"};
    start();
    void* module = nullptr;
    // Left loaded on purpose, so that host_destroy has a module to report and unload.
    ASSERT_EQ(host_module_load(&module, "hosttest", 0x100, 1, 0, nullptr), 0);
    host_log_printf("first %d", 1);
    // Destroyed early so that the closing line is in the file before it is read. Clearing host
    // keeps TearDown from destroying it a second time.
    host_destroy(host);
    host = nullptr;
    EXPECT_EQ(read(dir + "/log"), "first 1\nhost: module hosttest still loaded at the end; unloaded\n");
    struct stat info {};
    ASSERT_EQ(stat((dir + "/log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SinkTest, FileSinkNeverFollowsASymbolicLink) {
    // The target exists and is empty before the link is made, so a sink that followed the link
    // would leave its line there.
    std::ofstream(dir + "/target") << "";
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/link").c_str()), 0);
    config.log = {HostSinkKind::kFile, dir + "/link"};
    start();
    host_log_printf("secret-free line");
    EXPECT_EQ(read(dir + "/target"), "");
}

class LockTest : public HostFixture {};

TEST_F(LockTest, SlowPathInitialisesTakesAndGivesBack) {
    start();
    HostLock lock{};
    ASSERT_EQ(host_lock_acquire(&lock, 0), 0);
    EXPECT_EQ(lock.magic, kHostLockMagic);
    // Kept in a local because the release clears owner_node, while the node's own fields are
    // checked after it.
    HostLockNode* node = lock.owner_node;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->state, 0);
    EXPECT_EQ(node->locked, 1);
    EXPECT_EQ(node->owner, kernel()->current_thread->identity);
    EXPECT_EQ(node->self, node);
    EXPECT_EQ(node->lock, &lock);
    EXPECT_EQ(host_lock_acquire(&lock, 0), kStatusLockHeldBySelf) << "no silent self-deadlock";
    EXPECT_EQ(host_lock_release(&lock), 0);
    EXPECT_EQ(lock.owner_node, nullptr);
    EXPECT_EQ(node->state, 2);
    EXPECT_EQ(node->locked, 0);
    EXPECT_EQ(host_lock_release(&lock), kStatusLockNotHeld);
    // One acquire and one release were refused above, yet both counters read 2: they count calls,
    // not successes.
    HostCounters c = host_counters(host);
    EXPECT_EQ(c.lock_acquires, 2);
    EXPECT_EQ(c.lock_releases, 2);
}

// The engine's fast path, as the engine takes and gives back an
// initialised, free lock without calling the host.
void fast_take(HostKernel* k, HostLock* lock) {
    // These are plain reads and writes, so the list and the lock must not be in use by another
    // thread meanwhile.
    HostLockNode* node = k->lock_node_free_list;
    if (node != nullptr) {
        k->lock_node_free_list = node->next_free;
    } else {
        node = host_lock_node_alloc();
    }
    // The fields end up as the slow path leaves them in a held node: state 0, locked 1, and owner,
    // self and lock filled.
    node->state = 0;
    node->locked = 1;
    node->owner = k->current_thread->identity;
    node->self = node;
    node->lock = lock;
    lock->owner_node = node;
}

void fast_give_back(HostKernel* k, HostLock* lock) {
    HostLockNode* node = lock->owner_node;
    // Pushes the node on the front of the list. The old head must be saved in next_free before the
    // head is replaced, or the rest of the list is lost.
    node->next_free = k->lock_node_free_list;
    k->lock_node_free_list = node;
    node->state = 2;
    node->locked = 0;
    lock->owner_node = nullptr;
}

TEST_F(LockTest, SlowPathNeverTouchesTheKernelFreeList) {
    start();
    HostKernel* k = kernel();
    HostLock lock{};
    // fast_take does not set the lock's magic, so one slow round initialises the lock first.
    ASSERT_EQ(host_lock_acquire(&lock, 0), 0);
    ASSERT_EQ(host_lock_release(&lock), 0);
    fast_take(k, &lock);
    HostLockNode* fast_node = lock.owner_node;
    EXPECT_EQ(host_lock_acquire(&lock, 0), kStatusLockHeldBySelf) << "a fast-path holder is seen by the slow path";
    fast_give_back(k, &lock);
    EXPECT_EQ(k->lock_node_free_list, fast_node);
    // The free list holds one node now. This slow round must neither take it nor add another,
    // which the checks of the head and of next_free confirm.
    ASSERT_EQ(host_lock_acquire(&lock, 0), 0);
    EXPECT_NE(lock.owner_node, fast_node);
    ASSERT_EQ(host_lock_release(&lock), 0);
    EXPECT_EQ(k->lock_node_free_list, fast_node);
    EXPECT_EQ(fast_node->next_free, nullptr);
    fast_take(k, &lock);
    EXPECT_EQ(lock.owner_node, fast_node) << "the engine reuses its own free node";
    EXPECT_EQ(k->lock_node_free_list, nullptr);
    fast_give_back(k, &lock);
}

TEST_F(LockTest, AnotherThreadWaitsUntilTheHolderGivesBack) {
    start();
    HostLock lock{};
    ASSERT_EQ(host_lock_acquire(&lock, 0), 0);
    // Starts true, so the final check passes only if the worker has stored the false it loaded.
    std::atomic<bool> in_section{true};
    std::atomic<bool> saw_section{true};
    Status worker_status = -1;
    std::thread worker([&] {
        worker_status = host_lock_acquire(&lock, 0);
        saw_section = in_section.load();
        host_lock_release(&lock);
    });
    // The waiter marks the holder's node; then the holder leaves.
    while (__atomic_load_n(&lock.owner_node->waiters, __ATOMIC_ACQUIRE) == nullptr) std::this_thread::yield();
    // Cleared before the release, since the worker gets past its acquire only after that. In the
    // reverse order it could load true although the lock worked.
    in_section = false;
    ASSERT_EQ(host_lock_release(&lock), 0);
    worker.join();
    EXPECT_EQ(worker_status, 0);
    EXPECT_FALSE(saw_section.load());
}

class TaskValueTest : public HostFixture {};

TEST_F(TaskValueTest, ValuesAreTaskScopedAndMatchedByLength) {
    start();
    int environment = 0;
    int end_of_task = 0;
    ASSERT_EQ(host_task_value_set(kernel()->current_task->io_context, 1, "ORA_ENVH", 8, &environment), 0);
    // Length 7 cuts the name to ORA_EOT, so the lookup of those seven characters finds it and XYZ
    // plays no part.
    ASSERT_EQ(host_task_value_set(nullptr, 1, "ORA_EOTXYZ", 7, &end_of_task), 0);
    void* seen = nullptr;
    // Read on a second thread to show that the value belongs to the task and not to the thread
    // that set it.
    std::thread([&] { seen = host_task_value_get(2, "ORA_ENVH", 8); }).join();
    EXPECT_EQ(seen, &environment);
    EXPECT_EQ(host_task_value_get(2, "ORA_EOT", 7), &end_of_task);
    EXPECT_EQ(host_task_value_get(2, "ORA_NONE", 8), nullptr);
}

}  // namespace
