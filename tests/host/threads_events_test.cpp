// Platform threads, events and heaps, and the host kernel events: a thread
// ends by posting its exit event, waits end by an event or a time-out,
// manual and automatic reset, events bound to a kernel event cell, the
// creation knobs, and leaving a thread's routine by a long jump.
#include <atomic>
#include <cstring>
#include <thread>

#include "tests/host/host_fixture.h"

namespace {

// Passed as the time-out when a wait should end only by its event.
constexpr int32_t kNoLimit = -1;

// Short forms for the platform's function tables. Each table function takes the object it belongs
// to as its first argument, so the helpers pass the same pointer twice.
class ThreadsTest : public HostFixture {
protected:
    // Returns null when the host refuses the event, which the tests for the creation knobs and for
    // stray kernel storage rely on. The caller closes what it gets.
    HostEvent* event(bool manual, bool set = false, HostKernelEvent* kernel_event = nullptr) {
        HostEventAttributes attributes{};
        attributes.initially_set = set ? 1 : 0;
        attributes.manual_reset = manual ? 1 : 0;
        attributes.kernel_event = kernel_event;
        return platform()->ops->event_create(platform(), &attributes, 0, nullptr);
    }
    // exit_event may be null when nobody needs to know that the routine has ended. The parameter
    // is used by the new thread, so it has to outlive that thread and not just this call.
    HostThread* thread(HostThreadRoutine routine, void* parameter, HostEvent* exit_event) {
        HostThreadStart start{routine, parameter, exit_event};
        return platform()->ops->thread_create(platform(), &start, 0, nullptr);
    }
    HostThread* task() { return platform()->ops->thread_current(platform()); }
    // Waits on one event from the calling thread: &e serves as an array of length 1.
    Status wait(HostEvent* e, int32_t timeout_ms) { return task()->ops->wait(task(), 1, &e, nullptr, 1, timeout_ms); }
};

// Passed to a thread as its parameter. The plain fields that a routine writes are read by the
// tests only after a wait on the exit event, which orders the two threads.
struct Shared {
    PlatformServices* platform = nullptr;
    Host* host = nullptr;
    HostThread* seen_current = nullptr;
    HostEvent* go = nullptr;     // the routine waits for it when set
    HostEvent* post = nullptr;   // the routine posts it when set
    std::atomic<bool> after_raise{false};
    uint32_t handled_code = 0;
    void* handled_data = nullptr;
};

// seen_current is stored before the wait, and post comes after it, so a test can hold the routine
// in the middle through go. No test here checks the return value 7.
int32_t routine(void* parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    HostThread* self = shared->platform->ops->thread_current(shared->platform);
    shared->seen_current = self;
    if (shared->go != nullptr) self->ops->wait(self, 1, &shared->go, nullptr, 1, kNoLimit);
    if (shared->post != nullptr) shared->post->ops->post(shared->post);
    return 7;
}

TEST_F(ThreadsTest, AThreadRunsItsRoutineAndPostsItsExitEvent) {
    start();
    Shared shared;
    shared.platform = platform();
    HostEvent* exit_event = event(true);
    ASSERT_NE(exit_event, nullptr);
    HostThread* t = thread(&routine, &shared, exit_event);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(wait(exit_event, kNoLimit), 0);
    EXPECT_EQ(shared.seen_current, t) << "inside its routine the thread is the current platform thread";
    EXPECT_NE(t, task());
    // Thread and event are both closed by the test before the counters are read, otherwise created
    // and closed would not match.
    t->ops->close(t);
    exit_event->ops->close(exit_event);
    HostCounters c = host_counters(host);
    // The task's own thread, which task() returned above as a different object, is not in this
    // count.
    EXPECT_EQ(c.threads_created, 1);
    EXPECT_EQ(c.threads_closed, 1);
    EXPECT_EQ(c.events_created, c.events_closed);
}

TEST_F(ThreadsTest, AThreadClosedWhileItRunsIsJoinedWhenTheHostEnds) {
    start();
    Shared shared;
    shared.platform = platform();
    shared.go = event(true);
    HostThread* t = thread(&routine, &shared, nullptr);
    ASSERT_NE(t, nullptr);
    // The routine cannot get past its wait before go is posted on the next line, so this close is
    // certain to meet a thread that has not finished.
    t->ops->close(t);
    shared.go->ops->post(shared.go);
    host_destroy(host);  // joins the thread before anything it may use goes
    host = nullptr;
}

TEST_F(ThreadsTest, WaitsEndByAnEventOrATimeOut) {
    start();
    HostEvent* never = event(true);
    // A time-out of 0 returns at once when the event is not set. The status has its top bit set,
    // so it is compared as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(wait(never, 0)), 0x803FC006u);
    // Zero events without a time limit would otherwise block for good, so the call has to answer
    // with the time-out status.
    EXPECT_EQ(static_cast<uint32_t>(task()->ops->wait(task(), 0, nullptr, nullptr, 1, kNoLimit)), 0x803FC006u)
        << "nothing to wait for";
    HostEvent* set = event(true, true);
    EXPECT_EQ(wait(set, kNoLimit), 0);
    never->ops->close(never);
    set->ops->close(set);
}

TEST_F(ThreadsTest, ManualResetStaysSetAutomaticResetIsTakenByTheWait) {
    start();
    struct Case {
        bool manual;
        int32_t poll_after_wait;
        Status second_wait;
    };
    // After one post and one wait, a manual event still polls 1 and lets a second wait through
    // with 0. An automatic one was used up by the first wait, so it polls 0 and the second wait
    // times out.
    for (Case c : {Case{true, 1, 0}, Case{false, 0, kStatusWaitTimeout}}) {
        SCOPED_TRACE(c.manual ? "manual" : "automatic");
        HostEvent* e = event(c.manual);
        EXPECT_EQ(e->ops->poll(e), 0);
        EXPECT_EQ(e->ops->post(e), 0);
        EXPECT_EQ(e->ops->poll(e), 1) << "a poll takes nothing";
        EXPECT_EQ(wait(e, 0), 0);
        EXPECT_EQ(e->ops->poll(e), c.poll_after_wait);
        EXPECT_EQ(wait(e, 0), c.second_wait);
        // Post followed by reset has to end at 0 for both kinds, whatever state the waits above
        // left.
        EXPECT_EQ(e->ops->post(e), 0);
        EXPECT_EQ(e->ops->reset(e), 0);
        EXPECT_EQ(e->ops->poll(e), 0);
        e->ops->close(e);
    }
}

TEST_F(ThreadsTest, AnEventBoundToAKernelEventSetsItWhenPosted) {
    start();
    // storage is the event itself and cell a pointer to it. wtgwait takes the address of the cell
    // pointer, while wtgclr and host_event_post take the storage.
    HostKernelEvent storage{};
    HostKernelEvent* cell = nullptr;
    ASSERT_EQ(host_event_init(&cell, &storage), 0);
    EXPECT_EQ(cell, &storage) << "the cell refers to its storage";
    EXPECT_EQ(storage.set_state.load(), 0u);

    Shared shared;
    shared.platform = platform();
    // The routine posts only this platform event. Nothing else sets the kernel event before the
    // first wtgwait, so that wait ends through the binding alone.
    shared.post = event(false, false, cell);
    ASSERT_NE(shared.post, nullptr);
    HostEvent* exit_event = event(true);
    HostThread* t = thread(&routine, &shared, exit_event);
    ASSERT_NE(t, nullptr);
    // The thread may post before or after this line is reached. Both orders work, because the
    // kernel event stays set until it is cleared.
    EXPECT_EQ(wtgwait(nullptr, 1, 1, &cell), 0);
    EXPECT_NE(storage.set_state.load(), 0u);
    EXPECT_EQ(wtgwait(nullptr, 1, 1, &cell), 0) << "a wait does not clear the kernel event";
    EXPECT_EQ(wtgclr(&storage), 0);
    EXPECT_EQ(storage.set_state.load(), 0u);
    EXPECT_EQ(host_event_post(&storage), 0);
    EXPECT_EQ(wtgwait(nullptr, 1, 1, &cell), 0);

    // The first wtgwait can return while the routine is still inside its post call, so the thread
    // has to be over before shared.post is closed.
    EXPECT_EQ(wait(exit_event, kNoLimit), 0);
    t->ops->close(t);
    exit_event->ops->close(exit_event);
    shared.post->ops->close(shared.post);
    // Only the three wtgwait calls count. The platform wait on the exit event just above does not.
    EXPECT_EQ(host_counters(host).task_waits, 3);

    HostKernelEvent stray{};
    EXPECT_EQ(event(false, false, &stray), nullptr) << "storage that host_event_init never saw";
}

TEST_F(ThreadsTest, CreationKnobsRefuseTheNthThreadOrEvent) {
    // A position of 0 turns a knob off. The two lists say, for three creations in a row, which
    // ones succeed: event_at 2 with repeat gives true, false, false.
    struct Case {
        const char* name;
        int64_t thread_at;
        bool thread_repeat;
        int64_t event_at;
        bool event_repeat;
        std::vector<bool> threads_made;
        std::vector<bool> events_made;
    };
    const Case cases[] = {
        {"second thread", 2, false, 0, false, {true, false, true}, {true, true, true}},
        {"every thread from the first", 1, true, 0, false, {false, false, false}, {true, true, true}},
        {"third event", 0, false, 3, false, {true, true, true}, {true, true, false}},
        {"every event from the second", 0, false, 2, true, {true, true, true}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.thread_create_fail_at = c.thread_at;
        config.thread_create_fail_repeat = c.thread_repeat;
        config.event_create_fail_at = c.event_at;
        config.event_create_fail_repeat = c.event_repeat;
        start();
        for (bool made : c.events_made) {
            HostEvent* e = event(true);
            EXPECT_EQ(e != nullptr, made);
            if (e != nullptr) e->ops->close(e);
        }
        Shared shared;
        shared.platform = platform();
        // The threads get no exit event, so the events made above are the only ones that the event
        // knob meets.
        for (bool made : c.threads_made) {
            HostThread* t = thread(&routine, &shared, nullptr);
            EXPECT_EQ(t != nullptr, made);
            if (t != nullptr) t->ops->close(t);
        }
        // The next case calls start() again with its own knobs, so the fixture is torn down by
        // hand. shared is still in scope here, which matters because the threads were closed
        // without waiting for them to end.
        TearDown();
    }
}

TEST_F(ThreadsTest, HeapBlocksComeZeroedAndGoWithTheHeap) {
    start();
    HostHeap* heap = platform()->ops->heap_create(platform(), "jw_ThreadIO_RDBMS", nullptr);
    ASSERT_NE(heap, nullptr);
    EXPECT_NE(heap->ops->alloc(heap, 0, 0x80000000u), nullptr) << "0 bytes is a valid block";
    auto* block = static_cast<unsigned char*>(heap->ops->alloc(heap, 64, 0x80000000u));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);
    std::memset(block, 0xAB, 64);
    // Neither block was freed on its own, so the heap has to release both, the 0-byte one
    // included.
    heap->ops->destroy(heap);  // the sanitizer build reports any block left
    HostCounters c = host_counters(host);
    EXPECT_EQ(c.heaps_created, 1);
    EXPECT_EQ(c.heaps_destroyed, 1);
}

// Lets fault_handler find the record without relying on its data argument, which is itself under
// test. It has to be set before the faulting thread starts.
Shared* g_faulting = nullptr;

// Notes what it was given before it jumps, since nothing after the jump is expected to run on a
// thread that has a jump buffer.
int32_t fault_handler(HostThread* thread, void* data, uint32_t code) {
    g_faulting->handled_code = code;
    g_faulting->handled_data = data;
    thread->ops->long_jump(thread);
    return 2;
}

int32_t faulting_routine(void* parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    HostThread* self = shared->platform->ops->thread_current(shared->platform);
    // If the handler cannot be registered, the routine leaves early, handled_code stays 0 and the
    // test fails on its comparison.
    if (self->ops->register_exception_handler(self, &fault_handler, shared) != 0) return 1;
    host_raise_thread_exception(shared->host, 0xC0000005u);
    // Reached only if the raise returns, so the flag staying false shows that the routine was left
    // by the jump.
    shared->after_raise = true;
    return 0;
}

TEST_F(ThreadsTest, AFaultLeavesTheRoutineThroughTheLongJumpAndTheExitEventComes) {
    start();
    Shared shared;
    shared.platform = platform();
    shared.host = host;
    g_faulting = &shared;
    HostEvent* exit_event = event(true);
    HostThread* t = thread(&faulting_routine, &shared, exit_event);
    ASSERT_NE(t, nullptr);
    // The routine never reaches its own return, yet the exit event must still be posted, or this
    // wait without a limit would hang.
    EXPECT_EQ(wait(exit_event, kNoLimit), 0);
    EXPECT_EQ(shared.handled_code, 0xC0000005u);
    EXPECT_EQ(shared.handled_data, &shared);
    EXPECT_FALSE(shared.after_raise) << "the routine was left at the fault";
    t->ops->close(t);
    exit_event->ops->close(exit_event);

    // The task thread has no jump buffer: the long jump does nothing.
    task()->ops->long_jump(task());
    EXPECT_TRUE(log_has("host: long jump without a jump buffer"));
    // The handler was registered by the other thread for itself and does not serve this one.
    EXPECT_EQ(host_raise_thread_exception(host, 1), -1) << "no handler on the task thread";
    // The pointer refers to a local of this test, so it is cleared before that local goes away.
    g_faulting = nullptr;
}

}  // namespace
