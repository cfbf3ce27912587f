/*
 * Brings up a test's host and engine and takes them down in reverse order, since the engine runs
 * on the host. Temporary directories are shared by the whole process and outlive the single test.
 */
#include "tests/support/host_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "common/module_shape.h"

void HostTest::start_host() {
    if (config.module_dir.empty()) config.module_dir = ZEL_TEST_MODULE_DIR;
    host = host_create(config);
    ASSERT_NE(host, nullptr) << "another host is still live";
    mcn_main(host_kernel(host), 0);
}

void HostTest::start_engine(bool no_client) {
    if (host == nullptr) start_host();
    Status s = suite_engine_start(host, &engine, no_client);
    ASSERT_EQ(s, 0) << std::hex << "status 0x" << static_cast<uint32_t>(s) << ": " << host_status_text(host, s);
}

void HostTest::end_engine() {
    // No module means no engine was started, so TearDown can call this for a test that used the
    // host alone.
    if (engine.module != nullptr) {
        EXPECT_EQ(suite_engine_end(&engine), 0);
    }
}

void HostTest::TearDown() {
    if (host == nullptr) return;
    end_engine();
    host_destroy(host);
    host = nullptr;
}

std::string module_path(const std::string& file) { return std::string(ZEL_TEST_MODULE_DIR) + "/" + file; }

namespace {
std::mutex g_dirs_lock;
std::vector<std::string>* g_dirs = nullptr;
void remove_dirs() {
    for (const std::string& d : *g_dirs) {
        // With an error code, a directory that can't be removed doesn't throw during exit.
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
    }
}
}  // namespace

std::string make_temp_dir() {
    char pattern[] = "/tmp/zeltest-XXXXXX";
    char* dir = mkdtemp(pattern);
    if (dir == nullptr) return "";
    std::lock_guard<std::mutex> hold(g_dirs_lock);
    if (g_dirs == nullptr) {
        g_dirs = new std::vector<std::string>();
        // Registered once, with the first directory. The vector is never deleted, so it still
        // exists when remove_dirs runs.
        atexit(remove_dirs);
    }
    g_dirs->push_back(dir);
    return dir;
}
