// Attention and task-end handlers: registration, forgetting, and the test
// triggers that deliver them from another thread while the task waits.
#include <atomic>
#include <thread>

#include "tests/host/host_fixture.h"

namespace {

// Registers attention and task-end handlers with the host, sets them off and checks which ran, how
// often and on which thread. Handlers report through variables at file level, which SetUp resets;
// the counters and the thread flag are atomic because a trigger runs handlers on another thread.
// One test raises the events by direct calls, the other sets a wait number in the configuration
// before start and lets the host deliver during wtgwait.
constexpr int32_t kAttentionAnswer = 12302;

std::atomic<int> g_attention_calls{0};
std::atomic<int> g_task_end_calls{0};
std::atomic<bool> g_called_on_task_thread{false};
// Written in SetUp alone, before the handlers of that round are registered, so they can compare
// against it without a lock.
std::thread::id g_task_thread;
HostKernelEvent* g_to_post = nullptr;  // what a handler posts, when set

int32_t attention(void*) {
    g_attention_calls.fetch_add(1);
    if (std::this_thread::get_id() == g_task_thread) g_called_on_task_thread = true;
    if (g_to_post != nullptr) host_event_post(g_to_post);
    return kAttentionAnswer;
}

// A second routine, so that forgetting one handler can be told from forgetting them all.
int32_t other_attention(void*) { return 1; }

int32_t task_end(void*) {
    g_task_end_calls.fetch_add(1);
    if (std::this_thread::get_id() == g_task_thread) g_called_on_task_thread = true;
    // A task-end handler may unregister itself while it runs.
    host_task_end_unregister(&task_end);
    host_callback_forget(reinterpret_cast<void*>(&task_end));
    if (g_to_post != nullptr) host_event_post(g_to_post);
    return 0;
}

class AttentionTest : public HostFixture {
protected:
    void SetUp() override {
        g_attention_calls = 0;
        g_task_end_calls = 0;
        g_called_on_task_thread = false;
        g_task_thread = std::this_thread::get_id();
        g_to_post = nullptr;
    }
    void TearDown() override {
        g_to_post = nullptr;
        HostFixture::TearDown();
    }
};

TEST_F(AttentionTest, HandlersAreRegisteredUnregisteredAndForgotten) {
    start();
    EXPECT_EQ(host_raise_attention(host), -1) << "no handler yet";
    ASSERT_EQ(host_attention_register(1, 1, &attention), 0);
    EXPECT_EQ(host_registered_handlers(host).attention, 1);
    EXPECT_EQ(host_raise_attention(host), kAttentionAnswer);
    EXPECT_EQ(host_counters(host).last_attention_result, kAttentionAnswer);
    EXPECT_EQ(host_attention_unregister(1, 1), 0);
    EXPECT_EQ(host_raise_attention(host), -1);

    ASSERT_EQ(host_attention_register(1, 1, &attention), 0);
    ASSERT_EQ(host_attention_register(2, 1, &other_attention), 0);
    // Forgetting goes by the routine's address, while unregistering goes by the two numbers, so
    // the handler under 2, 1 stays.
    EXPECT_EQ(host_callback_forget(reinterpret_cast<void*>(&attention)), 0);
    EXPECT_EQ(host_registered_handlers(host).attention, 1) << "only the forgotten routine goes";
    EXPECT_EQ(host_attention_unregister(2, 1), 0);

    ASSERT_EQ(host_task_end_register(&task_end), 0);
    ASSERT_EQ(host_task_end_register(&task_end), 0);
    EXPECT_EQ(host_registered_handlers(host).task_end, 1) << "a routine is held once";
    // The first end runs the one handler and returns 1. That handler took itself off, so the next
    // end returns 0 and the call count stays at 1.
    EXPECT_EQ(host_end_task(host), 1);
    EXPECT_EQ(host_registered_handlers(host).task_end, 0) << "it unregistered itself";
    EXPECT_EQ(host_end_task(host), 0);
    EXPECT_EQ(g_task_end_calls, 1);
    EXPECT_EQ(g_attention_calls, 1);
}

// The triggers act at the Nth wait of the task thread, from a thread of
// their own; the handler here ends the wait by posting the kernel event,
// as a broken call ends its worker.
TEST_F(AttentionTest, TriggersDeliverFromAnotherThreadWhileTheTaskWaits) {
    // A wait number of 0 leaves that trigger off.
    struct Case {
        const char* name;
        int64_t attention_at;
        int64_t task_end_at;
        int attentions_after_first_wait;  // the first wait finds its event set
        bool attention_expected;
        bool task_end_expected;
    };
    const Case cases[] = {
        {"attention at the second wait", 2, 0, 0, true, false},
        {"task end at the second wait", 0, 2, 0, false, true},
        {"attention at the first wait", 1, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs a fresh host, because the triggers are set before start. The framework
        // makes its own SetUp and TearDown calls around the loop, so both must bear being run
        // twice in a row.
        SetUp();
        config.attention_at_wait = c.attention_at;
        config.task_end_at_wait = c.task_end_at;
        start();
        ASSERT_EQ(host_attention_register(1, 1, &attention), 0);
        ASSERT_EQ(host_task_end_register(&task_end), 0);
        HostKernelEvent storage{};
        HostKernelEvent* cell = nullptr;
        ASSERT_EQ(host_event_init(&cell, &storage), 0);

        ASSERT_EQ(host_event_post(&storage), 0);
        EXPECT_EQ(wtgwait(nullptr, 1, 1, &cell), 0);
        EXPECT_EQ(g_attention_calls, c.attentions_after_first_wait) << "at least one attention comes";
        // Without the clear, the second wait would find the event still set and return before any
        // handler had posted it. The counter restarts so that only the second wait is judged.
        ASSERT_EQ(wtgclr(&storage), 0);
        g_attention_calls = 0;

        g_to_post = &storage;
        // In the third case the trigger was spent on the first wait, so no handler will post
        // during the second and the test must do it, or the wait would not end.
        if (c.attention_at != 2 && c.task_end_at != 2) {
            ASSERT_EQ(host_event_post(&storage), 0);
        }
        EXPECT_EQ(wtgwait(nullptr, 1, 1, &cell), 0);
        EXPECT_EQ(g_attention_calls > 0, c.attention_expected);
        EXPECT_EQ(g_task_end_calls, c.task_end_expected ? 1 : 0);
        EXPECT_FALSE(g_called_on_task_thread);
        // Both wtgwait calls are counted, including the one that found its event set, which is why
        // trigger number 2 means the second call.
        EXPECT_EQ(host_counters(host).task_waits, 2);
        host_attention_unregister(1, 1);
        host_task_end_unregister(&task_end);
        TearDown();
    }
}

}  // namespace
