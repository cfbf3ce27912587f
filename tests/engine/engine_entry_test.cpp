// Engine creation and termination through the host: which client module is
// chosen, and that every failure leaves nothing loaded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/cli_records.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "tests/support/host_fixture.h"

namespace {

// The tests start the engine in two ways, through the fixture's start_engine or by calling the
// entry of "qbengine" directly with raw_entry, and then compare the host's counts of loads,
// unloads and live pools. The config values and environment variables must be set before the host
// or engine starts. Tests that run several full cases end the host inside the loop, so that one
// case's counts do not reach the next. An engine started through raw_entry has to be ended and its
// module unloaded by the test itself.
class EngineEntryTest : public HostTest {
protected:
    // The client version is set with setenv in the process environment, not in the host's config,
    // so it would outlive the test and steer later ones.
    void TearDown() override {
        HostTest::TearDown();
        unsetenv("ZELOCI_CLIENT_VERSION");
    }

    // Calls the engine module's entry directly, so its outputs can be seen.
    Status raw_entry(EngineLoadRequest* request, int32_t status_word, void** module) {
        // Static because the request still points at this word after the function returns; a local
        // would leave that pointer dangling. Each call overwrites the word of the one before.
        static int32_t word;
        word = status_word;
        request->status_word = &word;
        EXPECT_EQ(host_load_module(host, std::string("qbengine"), module), 0);
        void* entry = nullptr;
        EXPECT_EQ(host_module_entry(host, *module, &entry), 0);
        auto fn = reinterpret_cast<Status (*)(void*, EngineLoadRequest*)>(entry);
        Status s = fn(nullptr, request);
        // The entry reports its result twice, as return value and through the status word, and the
        // two must agree.
        EXPECT_EQ(*request->status_word, s);
        return s;
    }

    // The request must start zeroed, or null outputs prove nothing. The paired counts also match
    // when a module was never loaded (0 and 0). The engine module itself is not compared, since
    // the caller still holds it and unloads it afterwards.
    void expect_nothing_left(const EngineLoadRequest& request) {
        EXPECT_EQ(request.out_slot17, nullptr);
        EXPECT_EQ(request.out_vector, nullptr);
        EXPECT_EQ(request.out_handle, nullptr);
        HostCounters c = host_counters(host);
        EXPECT_EQ(c.pools_alive, 0);
        EXPECT_EQ(host_module_load_count(host, "zelgate"), host_module_unload_count(host, "zelgate"));
        EXPECT_EQ(host_module_load_count(host, "qbcli11"), host_module_unload_count(host, "qbcli11"));
        EXPECT_EQ(host_module_load_count(host, "qbcli12"), host_module_unload_count(host, "qbcli12"));
    }
};

struct LowerImageCase {
    const char* value;
    const char* module;
};

TEST_F(EngineEntryTest, LowerImageVariableNamesTheClientModuleAndOciIsNeverLoaded) {
    // Trailing blanks do not count towards the length: "qbcli11" with three blanks is ten
    // characters and is accepted, while the nine characters of "qbcli12xy" are refused in the next
    // test.
    const LowerImageCase cases[] = {{"qbcli11", "qbcli11"}, {"qbcli11   ", "qbcli11"}, {"qbcli12", "qbcli12"}};
    for (const LowerImageCase& c : cases) {
        config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = c.value;
        start_engine();
        EXPECT_EQ(suite_client_module_name(engine), c.module) << "value '" << c.value << "'";
        EXPECT_EQ(host_counters(host).libraries_loaded, 0) << "oci.dll was loaded for '" << c.value << "'";
        // Called by hand to end this case's host; the test framework calls it once more after the
        // loop, so it must bear being run twice.
        TearDown();
    }
}

TEST_F(EngineEntryTest, LowerImageTooLongIsRefusedWithItsTwoInserts) {
    config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = "qbcli12xy";
    start_host();
    EngineLoadRequest request{};
    void* module = nullptr;
    Status s = raw_entry(&request, 0, &module);
    EXPECT_EQ(static_cast<uint32_t>(s), 0x80025C48u);
    std::string text = host_status_text(host, s);
    EXPECT_NE(text.find("ZEL_BRIDGE_ORACLE_LOWER_IMAGE"), std::string::npos) << text;
    EXPECT_NE(text.find("qbcli12xy"), std::string::npos) << text;
    expect_nothing_left(request);
    host_unload_module(host, module);
}

TEST_F(EngineEntryTest, LowerImageSetButEmptyTriesEightBlanksAndFails) {
    config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = "";
    start_host();
    EngineLoadRequest request{};
    void* module = nullptr;
    Status s = raw_entry(&request, 0, &module);
    EXPECT_EQ(static_cast<uint32_t>(s), 0x8002584Fu);
    EXPECT_EQ(host_counters(host).libraries_loaded, 0);
    host_status_text(host, s);
    expect_nothing_left(request);
    host_unload_module(host, module);
}

// The module name stays empty for a refused version because only the successful branch compares
// it.
struct ClientVersionCase {
    const char* version;
    Status status;
    const char* module;
};

TEST_F(EngineEntryTest, InstalledClientVersionChoosesTheModule) {
    // The leading number decides: 10 is refused, 11 takes qbcli11, and both 12 and 19 take
    // qbcli12.
    const ClientVersionCase cases[] = {
        {"10.2.0.5.0", kStatusClientTooOld, ""},
        {"11.2.0.4.0", 0, "qbcli11"},
        {"12.1.0.2.0", 0, "qbcli12"},
        {"19.3.0.0.0", 0, "qbcli12"},
    };
    for (const ClientVersionCase& c : cases) {
        // The variable must be unset here, since a module named by it is used without loading the
        // client library.
        config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = std::nullopt;
        setenv("ZELOCI_CLIENT_VERSION", c.version, 1);
        start_host();
        EngineLoadRequest request{};
        void* module = nullptr;
        Status s = raw_entry(&request, 0, &module);
        EXPECT_EQ(s, c.status) << c.version;
        // Checked while the engine is still running: a client library loaded to choose the module
        // is released before the entry returns, on success too.
        EXPECT_EQ(host_counters(host).libraries_loaded, host_counters(host).libraries_released) << c.version;
        if (s == 0) {
            SuiteEngine e;
            e.host = host;
            e.engine = request.out_handle;
            EXPECT_EQ(suite_client_module_name(e), c.module) << c.version;
            // This engine was not started by the fixture, so it is ended through its own slot.
            // That must come before the module is unloaded, because the slot's code lives there.
            auto yheterm = engine_slot_fn<Status (*)(EngineHandle)>(request.out_handle, kSlotYheterm);
            EXPECT_EQ(yheterm(request.out_handle), 0);
        } else {
            std::string text = host_status_text(host, s);
            EXPECT_NE(text.find("10"), std::string::npos) << text;
            expect_nothing_left(request);
        }
        host_unload_module(host, module);
        HostCounters counters = host_counters(host);
        EXPECT_EQ(counters.modules_loaded, counters.modules_unloaded) << c.version;
        EXPECT_EQ(counters.pools_alive, 0) << c.version;
        // The pointer is cleared so that neither the next case nor TearDown meets a destroyed
        // host.
        host_destroy(host);
        host = nullptr;
    }
}

TEST_F(EngineEntryTest, ClientLibraryProblemsAreReported) {
    struct Case {
        std::string library;
        uint32_t status;
    } const cases[] = {
        {module_path("libnoversion.so"), 0x80025C4Au},
        {module_path("no-such-library.so"), 0x80025C49u},
    };
    for (const Case& c : cases) {
        config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = std::nullopt;
        // The host maps the name oci.dll to this path, so the engine asks for its usual library
        // and meets the failure there.
        config.native_libraries["oci.dll"] = c.library;
        start_host();
        EngineLoadRequest request{};
        void* module = nullptr;
        Status s = raw_entry(&request, 0, &module);
        EXPECT_EQ(static_cast<uint32_t>(s), c.status) << c.library;
        host_status_text(host, s);
        expect_nothing_left(request);
        EXPECT_EQ(host_counters(host).libraries_loaded, host_counters(host).libraries_released);
        host_unload_module(host, module);
        host_destroy(host);
        host = nullptr;
    }
}

TEST_F(EngineEntryTest, EngineWithoutClientLayerHasNoGlobalsAndEndsWithGateStatus) {
    // Set before the start, so that the routine names searched for below are written to the trace.
    config.trace.routine_entry = 1;
    start_engine(/*no_client=*/true);
    EXPECT_EQ(engine_globals(engine.engine), nullptr);
    EXPECT_NE(engine_flags(engine.engine) & kEngineFlagNoClientLayer, 0u);
    EXPECT_NE(engine_flags(engine.engine) & kEngineFlagConnectionLocking, 0u);
    EXPECT_EQ(host_module_load_count(host, "qbcli11") + host_module_load_count(host, "qbcli12"), 0);
    EXPECT_EQ(suite_engine_end(&engine), 0);
    bool orterm_traced = false, yheterm_traced = false;
    for (const std::string& line : host_trace_lines(host)) {
        if (line == "ORACLE: orterm()") orterm_traced = true;
        if (line == "ORACLE: yheterm()") yheterm_traced = true;
    }
    // Without a client layer the end passes through yheterm but does not enter orterm.
    EXPECT_TRUE(yheterm_traced);
    EXPECT_FALSE(orterm_traced);
    EXPECT_EQ(host_counters(host).pools_alive, 0);
}

TEST_F(EngineEntryTest, FullEngineFillsItsVectorAndUnloadsEverythingAtTheEnd) {
    config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = "qbcli12";
    start_engine();
    EngineHandle e = engine.engine;
    uint8_t* base = engine_vector_base(e);
    // A slot is eight bytes wide and this one holds the name itself, not a pointer to it. The name
    // fills it without a terminator, hence the explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(base + 8 * kSlotEngineModuleName), 8), "QBENGINE");
    EXPECT_EQ(engine_slot(e, kSlotVectorAddress), base);
    EXPECT_NE(engine_slot(e, kSlotEnginePool), nullptr);
    EXPECT_EQ(engine_word16(e, kCapabilityField34), 0x20);
    EXPECT_NE(engine_word16(e, kCapabilityField48) & 0x20, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(base + kEngineTagOffset), 4), "EORA");
    // Filled with 9 so that the expected 0 in the second place cannot be mistaken for an untouched
    // word.
    int32_t answer[4] = {9, 9, 9, 9};
    engine_slot_fn<Status (*)(void*, int32_t*)>(e, kSlotFixedCapabilityAnswer)(nullptr, answer);
    EXPECT_EQ(answer[0], 3);
    EXPECT_EQ(answer[1], 0);
    EXPECT_EQ(answer[2], 1);
    EXPECT_EQ(answer[3], 2);
    EXPECT_EQ(suite_engine_end(&engine), 0);
    HostCounters c = host_counters(host);
    EXPECT_EQ(c.modules_loaded, c.modules_unloaded);
    EXPECT_EQ(c.pools_alive, 0);
}

}  // namespace
