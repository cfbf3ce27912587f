// Modules, interfaces, engine images and native libraries: name
// resolution inside the module directory only, reference counting,
// interface binding to vector 326 and the native-library map.
#include <cstring>

#include "engine/core/engine_vector.h"
#include "tests/host/host_fixture.h"

namespace {

// The tests load small test modules by name and follow them through entry lookup, interface
// binding and engine start until they are unloaded. A successful load gives a handle and adds a
// reference; the host's map of loaded modules and its load and unload counts show whether each
// reference was given back. The name tests run from a table whose rows hold an eight-character
// name, the expected status and the name it is listed under, which is null when the load fails.
// Native libraries go another way, through the platform's services and a map of configured names.
struct NameCase {
    const char* label;
    std::string name8;
    Status status;
    const char* loaded;  // lower-case name when it loads
};

class ModuleNameTest : public HostFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ModuleNameTest, ResolvesOnlyInsideTheModuleDirectory) {
    const NameCase& c = GetParam();
    start();
    // The name is passed as a bare pointer to a blank-padded field, so a blank lost in the table
    // should stop the test here and not turn up as a puzzling load result.
    ASSERT_EQ(c.name8.size(), 8u);
    // Not null at the start, so that a null after a failed load proves the load cleared it.
    void* module = reinterpret_cast<void*>(1);
    Status s = host_module_load(&module, c.name8.data(), 0x100, 1, 0, kernel()->module_context);
    EXPECT_EQ(s, c.status) << std::hex << s;
    if (c.status != 0) {
        EXPECT_EQ(module, nullptr);
        EXPECT_TRUE(host_loaded_modules(host).empty());
        // The checks below use c.loaded, which is null in the failing cases, so the test has to
        // end here.
        return;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(host_loaded_modules(host), (std::map<std::string, int32_t>{{c.loaded, 1}}));
    EXPECT_EQ(host_module_unload(module, 0), 0);
    EXPECT_TRUE(host_loaded_modules(host).empty());
    // The counts outlast the module: the map is empty by now, yet one load and one unload are
    // still on record.
    EXPECT_EQ(host_module_load_count(host, c.loaded), 1);
    EXPECT_EQ(host_module_unload_count(host, c.loaded), 1);
}

// Path parts and a blank name are refused, while a well-formed name without a module is "not
// found". " htcli  " belongs to the second group because only trailing blanks are dropped and the
// leading one stays in the name. The labels become test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, ModuleNameTest,
    ::testing::Values(NameCase{"lower", "hosttest", 0, "hosttest"}, NameCase{"upper", "HOSTTEST", 0, "hosttest"},
                      NameCase{"mixed", "HostTest", 0, "hosttest"},
                      NameCase{"trailing_blanks", "htcli   ", 0, "htcli"},
                      NameCase{"trailing_blanks_upper", "HTCLI   ", 0, "htcli"},
                      NameCase{"eight_blanks", "        ", kStatusModuleNameRefused, nullptr},
                      NameCase{"parent", "../htcli", kStatusModuleNameRefused, nullptr},
                      NameCase{"dots_alone", "..      ", kStatusModuleNameRefused, nullptr},
                      NameCase{"slash", "a/htcli ", kStatusModuleNameRefused, nullptr},
                      NameCase{"absolute", "/tmp/x  ", kStatusModuleNameRefused, nullptr},
                      NameCase{"backslash", "a\\htcli ", kStatusModuleNameRefused, nullptr},
                      NameCase{"leading_blank_kept", " htcli  ", kStatusModuleNotFound, nullptr},
                      NameCase{"missing", "nosuch  ", kStatusModuleNotFound, nullptr}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

class ModuleTest : public HostFixture {};

TEST_F(ModuleTest, AFailedLoadLeavesItsNameAsInsert) {
    start();
    void* module = nullptr;
    EXPECT_EQ(host_module_load(&module, "nosuch  ", 0x100, 1, 0, nullptr), kStatusModuleNotFound);
    char text[1024];
    // The failed load left its name pending with the padding removed, so "nosuch  " reads as
    // nosuch. Another message call in between could use the insert up.
    host_rc_text(nullptr, text, kStatusModuleNotFound, sizeof text, 0, 0);
    EXPECT_STREQ(text, "Module nosuch was not found in the module directory.");
}

TEST_F(ModuleTest, LoadedTwiceIsOneModuleWithTwoReferences) {
    start();
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(host_module_load(&a, "hosttest", 0x100, 1, 0, nullptr), 0);
    // This load goes through the host's own function, in upper case. Getting the same handle shows
    // that both ways in share one table and that case does not matter.
    ASSERT_EQ(host_load_module(host, std::string("HOSTTEST"), &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(host_loaded_modules(host)["hosttest"], 2);
    EXPECT_EQ(host_module_unload(a, 0), 0);
    EXPECT_EQ(host_loaded_modules(host)["hosttest"], 1);
    // The references are interchangeable: either unload function may give back either one, and the
    // count goes 2, 1, 0.
    EXPECT_EQ(host_unload_module(host, b), 0);
    EXPECT_TRUE(host_loaded_modules(host).empty());
    EXPECT_EQ(host_module_unload(a, 0), kStatusInvalidHandle) << "a handle is not used after its unload";
}

TEST_F(ModuleTest, EntryIsTheFirstDescriptorsEntry) {
    start();
    void* module = nullptr;
    ASSERT_EQ(host_module_load(&module, "hosttest", 0x100, 1, 0, nullptr), 0);
    const ImageInformation* image = host_module_image(host, module);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->magic, kImageMagic);
    void* entry = nullptr;
    ASSERT_EQ(host_module_entry(module, &entry), 0);
    EXPECT_EQ(entry, image->descriptor_list[0]->entry);
    // Built with a length of eight because the name fills all eight characters, so a NUL after it
    // cannot be relied on.
    EXPECT_EQ(std::string(image->descriptor_list[0]->name, 8), "hosttest");
    // The address of a local is readable memory but not a handle the host gave out, and it must be
    // turned down with a status.
    EXPECT_EQ(host_module_entry(reinterpret_cast<void*>(&entry), &entry), kStatusInvalidHandle);
    host_module_unload(module, 0);
}

using TestSlot5 = int32_t (*)(int32_t);
using TestRelease = Status (*)(void*, void*, void*, void*);

TEST_F(ModuleTest, VectorBindRunsTheEntryAndBindsSlotsAfterTheHostWords) {
    start();
    void* module = nullptr;
    ASSERT_EQ(host_module_load(&module, "htcli   ", 0x100, 1, 0, nullptr), 0);
    // Binding does not load the module, so the load has to come first. It runs the module's entry,
    // which registers the interface record.
    ASSERT_EQ(host_vector_bind(kCliInterfaceId, "htcli   ", 1), 0);
    // The record begins with three host words, so with 8-byte pointers slot 5 lies at byte 24 + 5
    // * 8 = 64. Calling it with 40 gives 40 + 42 = 82, which shows that the host words were
    // skipped.
    EXPECT_EQ(host_cli<TestSlot5>(5)(40), 82);
    EXPECT_EQ(kernel()->vector_in_use[kVecCliInterface], 1);
    // The module's unload drops the binding: slot 5 is "not available" again.
    host_module_unload(module, 0);
    // The slot is fetched again after the unload, since a pointer kept from before would lead into
    // the unloaded module. The host's own routine answers now, hence the type without arguments.
    EXPECT_EQ(host_cli<Status (*)()>(5)(), kStatusUnknownRequest);
    EXPECT_TRUE(log_has("host service 326/5 not available"));
}

TEST_F(ModuleTest, InterfaceReleaseThroughSlotOneUnbinds) {
    start();
    void* module = nullptr;
    ASSERT_EQ(host_module_load(&module, "htcli   ", 0x100, 1, 0, nullptr), 0);
    ASSERT_EQ(host_vector_bind(kCliInterfaceId, "HTCLI   ", 1), 0);
    // Slot 1 is the module's release function, which passes the call on to host_interface_release.
    // This drops the binding but not the load reference, so the module still needs its unload
    // below.
    EXPECT_EQ(host_cli<TestRelease>(1)(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(host_cli<Status (*)()>(5)(), kStatusUnknownRequest);
    host_module_unload(module, 0);
}

TEST_F(ModuleTest, VectorBindRefusals) {
    start();
    EXPECT_EQ(host_vector_bind(kCliInterfaceId, "htcli   ", 1), kStatusModuleNotLoadedHost) << "not loaded";
    void* module = nullptr;
    ASSERT_EQ(host_module_load(&module, "hosttest", 0x100, 1, 0, nullptr), 0);
    // The module is loaded by now, so the refusal comes from the interface id and not from a
    // missing module.
    EXPECT_EQ(host_vector_bind(0xB0003u, "hosttest", 1), kStatusUnknownRequest) << "a host vector is never bound over";
    host_module_unload(module, 0);
}

TEST_F(ModuleTest, EngineImagesAreSharedByNameAndEndWithTheLastRelease) {
    // Trace lines are kept in memory so that the test can read back when the entry and the
    // termination slot ran.
    config.trace_sink.kind = HostSinkKind::kMemory;
    start();
    void* record = nullptr;
    void* module = nullptr;
    ASSERT_EQ(host_load_engine_image(nullptr, "HOSTTEST", 0, &record, &module), 0);
    auto* image = static_cast<HostEngineImage*>(record);
    ASSERT_NE(image->engine_handle, nullptr);
    EXPECT_EQ(image->module, module);
    EXPECT_EQ(std::string(image->name, 8), "HOSTTEST");
    void* record2 = nullptr;
    void* module2 = nullptr;
    // Differs from the first load only in case. It must return the same record without running the
    // entry again, so the trace below still has a single entry line.
    ASSERT_EQ(host_load_engine_image(nullptr, "hosttest", 0, &record2, &module2), 0);
    EXPECT_EQ(record2, record);
    EXPECT_EQ(image->references, 2);
    EXPECT_EQ(host_release_engine_image(module), 0);
    EXPECT_EQ(host_trace_lines(host), (std::vector<std::string>{"hosttest: entry"}));
    // The count reaches zero here. The termination slot's code lies in the module, so it has to
    // run before the module is unloaded. The test does not read image after this call.
    EXPECT_EQ(host_release_engine_image(module), 0);
    EXPECT_EQ(host_trace_lines(host), (std::vector<std::string>{"hosttest: entry", "hosttest: yheterm"}));
    EXPECT_TRUE(host_loaded_modules(host).empty());
    EXPECT_EQ(host_release_engine_image(module), kStatusInvalidHandle);
}

TEST_F(ModuleTest, AFailedEngineLogsItsMessageAndUnloads) {
    start();
    HostEngineImage* image = nullptr;
    void* module = nullptr;
    Status engine_status = 0;
    // This status word makes the test module's entry fail. The caller gets the general status, the
    // engine's own one comes back through the last argument, and the message built from its
    // inserts goes to the log.
    EXPECT_EQ(host_engine_load(host, "hosttest", &image, &module, kEngineRequestNoClient, &engine_status),
              kStatusEngineNotCreated);
    EXPECT_EQ(engine_status, kStatusModuleNotLoaded);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(log_has("ERROR: Module ZELGATE could not be loaded: no such module"));
    EXPECT_TRUE(host_loaded_modules(host).empty());
    // One load and one unload show that the failed start gave back the reference it had taken.
    EXPECT_EQ(host_module_load_count(host, "hosttest"), 1);
    EXPECT_EQ(host_module_unload_count(host, "hosttest"), 1);
    // The status the back ends get takes exactly one insert, the name.
    char text[288];
    // The status is split into set and number, the form host_msg_format takes, and the name is
    // passed as a plain string without a length.
    int32_t n = host_msg_format(text, sizeof text, status_message_set(kStatusEngineNotCreated),
                                status_message_number(kStatusEngineNotCreated), "QBENGINE");
    EXPECT_STREQ(text, "Engine QBENGINE could not be created; the log holds the reason.");
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(text)));
}

class NativeLibraryTest : public HostFixture {
protected:
    std::string noversion() { return config.module_dir + "/libnoversion.so"; }
};

TEST_F(NativeLibraryTest, MapsOnlyConfiguredNamesWithoutRegardToCase) {
    config.native_libraries["oci.dll"] = noversion();
    start();
    PlatformServices* ps = platform();
    // The map holds the lower-case name alone, so the second round shows that case is ignored.
    // Each round loads and releases once, which brings both counters to 2.
    for (const char16_t* name : {u"oci.dll", u"OCI.DLL"}) {
        void* library = ps->ops->library_load(ps, name, 7, 1, nullptr);
        ASSERT_NE(library, nullptr);
        // A missing symbol gives null and leaves the library usable for the next lookup. The
        // lengths 16 and 15 count characters without the NUL.
        EXPECT_EQ(ps->ops->library_symbol(ps, library, u"OCIClientVersion", 16), nullptr);
        auto marker = reinterpret_cast<int (*)()>(ps->ops->library_symbol(ps, library, u"zel_test_marker", 15));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker(), 7);
        ps->ops->library_release(ps, library);
    }
    HostCounters c = host_counters(host);
    EXPECT_EQ(c.libraries_loaded, 2);
    EXPECT_EQ(c.libraries_released, 2);
}

TEST_F(NativeLibraryTest, NeverUsesASearchPath) {
    config.native_libraries["oci.dll"] = config.module_dir + "/no-such-client.so";
    start();
    PlatformServices* ps = platform();
    EXPECT_EQ(ps->ops->library_load(ps, u"oci.dll", 7, 1, nullptr), nullptr);
    // libnoversion.so lies in the module directory and libc.so.6 is a name the system loader
    // knows, yet both are refused because the map has no entry for them.
    EXPECT_EQ(ps->ops->library_load(ps, u"libnoversion.so", 15, 1, nullptr), nullptr);
    EXPECT_EQ(ps->ops->library_load(ps, u"libc.so.6", 9, 1, nullptr), nullptr);
    EXPECT_EQ(host_counters(host).libraries_loaded, 0);
}

TEST_F(NativeLibraryTest, OciDefaultsToTheStandInBesideTheModules) {
    // With the map empty, the path for oci.dll can come only from the host's default.
    config.native_libraries.clear();
    start();
    PlatformServices* ps = platform();
    // Either the stand-in beside the modules loads, or its path is what failed.
    void* library = ps->ops->library_load(ps, u"oci.dll", 7, 1, nullptr);
    if (library != nullptr) {
        ps->ops->library_release(ps, library);
        return;
    }
    std::string expected = "host: cannot load " + config.module_dir + "/libzeloci.so: ";
    bool named = false;
    // Only the start of the line is compared, because the loader's reason follows the colon and
    // differs between systems. Once a line has matched, named stays true.
    for (const std::string& line : host_log_lines(host)) named = named || line.rfind(expected, 0) == 0;
    EXPECT_TRUE(named);
}

}  // namespace
