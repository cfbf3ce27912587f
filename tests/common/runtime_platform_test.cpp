// The wrappers over the platform's thread wait and system query.
#include <gtest/gtest.h>

#include "common/runtime.h"
#include "tests/common/fake_host.h"

namespace {

// The three threads share one operations table, so only the address recorded by the fake wait
// tells which of them was chosen. The constructor leaves the platform's current and default
// threads unset; a test sets those it needs.
class PlatformCallTest : public ::testing::Test {
protected:
    PlatformCallTest() : host_(true) {
        current_.ops = &fake_host::kThreadOps;
        fallback_.ops = &fake_host::kThreadOps;
        given_.ops = &fake_host::kThreadOps;
        // A distinctive answer shows that platform_call hands back the wait's own status.
        fake_host::g_wait_answer = 0x1234;
    }

    // Waits through platform_call and checks that every argument but the
    // thread reached the wait unchanged.
    Status wait_with(void* object) {
        const Status status = platform_call(object, 2, events_, &argument_, 1, 250);
        // A refused call never reaches the wait, so there are no recorded arguments to check.
        if (fake_host::g_wait_call.calls > 0) {
            EXPECT_EQ(fake_host::g_wait_call.count, 2);
            EXPECT_EQ(fake_host::g_wait_call.events, events_);
            EXPECT_EQ(fake_host::g_wait_call.argument, &argument_);
            EXPECT_EQ(fake_host::g_wait_call.alertable, 1);
            EXPECT_EQ(fake_host::g_wait_call.timeout_ms, 250);
        }
        return status;
    }

    fake_host::Host host_;
    HostThread current_{};
    HostThread fallback_{};
    HostThread given_{};
    HostEvent* events_[2] = {};
    int argument_ = 0;
};

// Both threads are set, so this also shows that the current one wins over the default.
TEST_F(PlatformCallTest, NullObjectWaitsOnCurrentThread) {
    host_.platform().current_thread = &current_;
    host_.platform().services.default_thread = &fallback_;
    EXPECT_EQ(wait_with(nullptr), 0x1234);
    EXPECT_EQ(fake_host::g_wait_call.calls, 1);
    EXPECT_EQ(fake_host::g_wait_call.thread, &current_);
}

// The platform's own address is treated like a null object, not used as a thread.
TEST_F(PlatformCallTest, PlatformObjectWaitsOnCurrentThread) {
    host_.platform().current_thread = &current_;
    EXPECT_EQ(wait_with(module_platform()), 0x1234);
    EXPECT_EQ(fake_host::g_wait_call.thread, &current_);
}

TEST_F(PlatformCallTest, NoCurrentThreadFallsBackToDefault) {
    host_.platform().services.default_thread = &fallback_;
    EXPECT_EQ(wait_with(nullptr), 0x1234);
    EXPECT_EQ(fake_host::g_wait_call.thread, &fallback_);
}

// Neither thread is set, so the call must end before any wait is made.
TEST_F(PlatformCallTest, NoThreadAtAllIsRefused) {
    EXPECT_EQ(wait_with(nullptr), kStatusNoThreadObject);
    EXPECT_EQ(fake_host::g_wait_call.calls, 0);
}

// A current thread exists, yet the platform must not even be asked for it when the caller names
// one.
TEST_F(PlatformCallTest, GivenThreadIsUsedAsIs) {
    host_.platform().current_thread = &current_;
    EXPECT_EQ(wait_with(&given_), 0x1234);
    EXPECT_EQ(fake_host::g_wait_call.thread, &given_);
    EXPECT_EQ(host_.platform().thread_current_calls, 0);
}

// This uses no fixture, because the fixture's host would supply a platform.
TEST(PlatformCall, WithoutPlatformNullObjectIsRefused) {
    ASSERT_EQ(module_platform(), nullptr);
    EXPECT_EQ(platform_call(nullptr, 0, nullptr, nullptr, 0, 0), kStatusNoThreadObject);
}

// The entry value is what the output held when the query was called, so 0 shows it was cleared
// beforehand.
TEST(PlatformQuery33, AsksItem33WithFlagIntoZeroedValue) {
    fake_host::Host host(true);
    host.platform().query_answer = 8;
    EXPECT_EQ(platform_query33(), 8);
    EXPECT_EQ(host.platform().query_item, 33);
    EXPECT_EQ(host.platform().query_flags, 0x10000000u);
    EXPECT_EQ(host.platform().query_value_on_entry, 0);
}

TEST(PlatformQuery33, WithoutPlatformGivesZero) {
    ASSERT_EQ(module_platform(), nullptr);
    EXPECT_EQ(platform_query33(), 0);
}

}  // namespace
