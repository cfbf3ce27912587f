// The guarded logon: ZELGATE's logon section around cli_connect, reached
// through the EngineHandle of the call context.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/gate_services.h"
#include "tests/client/client_fixture.h"

namespace clitest {
namespace {

// One call of a section service, with what the logon had done by then.
struct SectionCall {
    // Either "enter" or "leave", as given by the recorder that was called.
    std::string service;
    int32_t code;
    EngineHandle engine;
    int32_t reserved;
    // This flag and the two after it are read from the watched connection at the moment of the
    // call. They show how far the logon had come.
    bool error_handle_made;
    bool logged_on;
    bool message_written;
};

// The section services are plain functions without a user pointer, so the recorders reach the
// test's list and connection through these two globals. Both must be set before a logon can call a
// service, since record dereferences them unchecked.
std::vector<SectionCall>* g_calls = nullptr;
const CliConnection* g_watched = nullptr;

void record(const char* service, int32_t code, EngineHandle engine, int32_t reserved) {
    g_calls->push_back({service, code, engine, reserved, g_watched->error.error_handle != nullptr,
                        g_watched->service_context != nullptr, *g_watched->error.message_length != 0});
}
Status enter_recorder(int32_t code, EngineHandle engine, int32_t reserved) {
    record("enter", code, engine, reserved);
    return 0;
}
// A failing service must not change the logon's result.
Status leave_recorder(int32_t code, EngineHandle engine, int32_t reserved) {
    // Recorded before the failing status is returned, so the call is seen whatever the logon makes
    // of that status.
    record("leave", code, engine, reserved);
    return kStatusUnknownRequest;
}

class GuardedConnectTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // The vector gets its full size before the handle is made from its data. Resizing it later
        // could move the slots away from under the handle.
        vector_.assign(kEngineVectorSlots, 0);
        engine_ = engine_handle_of(vector_.data());
        // Only the two section slots are filled and the others stay zero, so a call through
        // another slot would have no routine behind it.
        engine_set_slot(engine_, kSlotGateSectionEnter, reinterpret_cast<void*>(&enter_recorder));
        engine_set_slot(engine_, kSlotGateSectionLeave, reinterpret_cast<void*>(&leave_recorder));
        g_calls = &calls_;
    }
    void TearDown() override {
        // The list belongs to the fixture object, so the global pointer must not outlive the test.
        g_calls = nullptr;
        g_watched = nullptr;
        ClientTest::TearDown();
    }
    std::vector<uint64_t> vector_;
    EngineHandle engine_ = nullptr;
    std::vector<SectionCall> calls_;
};

TEST_F(GuardedConnectTest, TheLogonRunsInsideSectionSixtyFourWhateverItsResult) {
    struct Case {
        Logon logon;
        int32_t result;
    };
    // The second logon has a wrong password and fails with ORA-01017. The section must be left on
    // that path too.
    for (const Case& k : {Case{{"scott", "tiger", "ORCL"}, 0}, Case{{"scott", "lion", "ORCL"}, -1017}}) {
        calls_.clear();
        TestConnection c;
        // Set before the guarded logon, because the enter recorder already reads the connection.
        g_watched = &c.conn;
        CliCallContext ctx{engine_, nullptr};
        EXPECT_EQ(env_and_connect_guarded(&c, k.logon, &ctx), k.result) << c.text();
        // An assertion that ends the test, since the two elements are accessed right below.
        ASSERT_EQ(calls_.size(), 2u) << k.result;
        const SectionCall& enter = calls_[0];
        const SectionCall& leave = calls_[1];
        EXPECT_EQ(enter.service, "enter");
        EXPECT_EQ(leave.service, "leave");
        for (const SectionCall& call : calls_) {
            EXPECT_EQ(call.code, kGateSectionLogon);
            EXPECT_EQ(call.engine, engine_);
            EXPECT_EQ(call.reserved, 0);
        }
        // The order is proven by state. At enter no error handle exists yet. At leave a good logon
        // has its service context, and a failed one has its message written, so the leave came
        // after the capture.
        EXPECT_FALSE(enter.error_handle_made) << "entered before the logon began";
        EXPECT_EQ(leave.logged_on, k.result == 0) << "left after the logon ended";
        EXPECT_EQ(leave.message_written, k.result != 0) << "left after the failure was captured";
        // The connection ends with this pass of the loop, so the pointer to it is dropped.
        g_watched = nullptr;
    }
}

TEST_F(GuardedConnectTest, TheUnguardedConnectTakesNoSection) {
    TestConnection c;
    g_watched = &c.conn;
    // The same engine as in the guarded test, so a section call would be recorded if the connect
    // made one.
    CliCallContext ctx{engine_, nullptr};
    ASSERT_EQ(cli_env_create(&c.conn), 0);
    EXPECT_EQ(cli_connect(&c.conn, "scott", 5, "tiger", 5, "ORCL", 4, &ctx), 0) << c.text();
    EXPECT_TRUE(calls_.empty());
}

// With the ZELGATE stand-in's own section service: after the guarded logon
// another thread can take and leave the section.
class GuardedConnectEngineTest : public ClientTest {};

TEST_F(GuardedConnectEngineTest, TheGateSectionIsFreeAgainAfterTheLogon) {
    start_engine();
    for (const Logon& logon : {Logon{"scott", "tiger", "ORCL"}, Logon{"scott", "lion", "ORCL"}}) {
        TestConnection c;
        CliCallContext ctx{engine.engine, nullptr};
        env_and_connect_guarded(&c, logon, &ctx);
        EngineHandle handle = engine.engine;
        // Shared with the thread, which may outlive this function when the wait below times out.
        // The handle is copied for the same reason.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> taken = done->get_future();
        // Detached and not joined: if the section were still held, a join would hang the test
        // instead of letting the timed wait fail it.
        std::thread([handle, done] {
            engine_slot_fn<GateSectionFn>(handle, kSlotGateSectionEnter)(kGateSectionLogon, handle, 0);
            engine_slot_fn<GateSectionFn>(handle, kSlotGateSectionLeave)(kGateSectionLogon, handle, 0);
            done->set_value();
        }).detach();
        // Only a guard against a hang; the section is free at once.
        ASSERT_EQ(taken.wait_for(std::chrono::seconds(60)), std::future_status::ready) << logon.password;
    }
}

}  // namespace
}  // namespace clitest
