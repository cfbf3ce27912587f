#include "tests/engine/connection_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "engine/core/gate_services.h"

extern char** environ;

namespace conntest {
namespace {

constexpr const char* kKnobs[] = {"ZELOCI_ALIASES",        "ZELOCI_JOURNAL",        "ZELOCI_FAIL_AT",
                                  "ZELOCI_ROUNDTRIP_US",   "ZELOCI_SERVER_RELEASE", "ZELOCI_CLIENT_VERSION"};

std::string admin_path() { return std::string(ZEL_TEST_BIN_DIR) + "/zeloci-admin"; }

std::string make_database(const std::string& root, const std::string& name, const std::string& key,
                          const std::string& value) {
    std::string dir = root + "/" + name;
    EXPECT_EQ(run_program({admin_path(), "init", dir}, ""), 0) << dir;
    EXPECT_EQ(run_program({admin_path(), "user", dir, "scott"}, "tiger\n"), 0);
    if (!key.empty()) {
        EXPECT_EQ(run_program({admin_path(), "set", dir, key, value}, ""), 0) << key;
    }
    return dir;
}

// The databases and their alias file, made on first use.
std::string aliases_file() {
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] {
        std::string root = make_temp_dir();
        std::string text = "ORCL default = " + make_database(root, "orcl", "", "") + "\n";
        text += "ORA8 = " + make_database(root, "ora8", "server_release", "8.1.7") + "\n";
        text += "ORA11 = " + make_database(root, "ora11", "server_release", "11.2.0.4.0") + "\n";
        text += "UTF8DB = " + make_database(root, "utf8", "charset", "UTF8") + "\n";
        text += "EXPIRY = " + make_database(root, "expiry", "password_expiry_days", "5") + "\n";
        path = root + "/aliases";
        write_file(path, text);
    });
    return path;
}

}  // namespace

std::string hex(Status s) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(s));
    return text;
}

int run_program(const std::vector<std::string>& argv, const std::string& input) {
    int in_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    if (rc != 0) {
        close(in_pipe[1]);
        return -1;
    }
    ssize_t written = write(in_pipe[1], input.data(), input.size());
    (void)written;
    close(in_pipe[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void ConnectionTest::SetUp() {
    signal(SIGPIPE, SIG_IGN);
    for (const char* knob : kKnobs) unsetenv(knob);
    std::string aliases = aliases_file();
    setenv("ZELOCI_ALIASES", aliases.c_str(), 1);
    root_ = make_temp_dir();
    config.trace.dbms_call = 1;
    config.trace.routine_entry = 1;
}

void ConnectionTest::start() { start_engine(); }

void ConnectionTest::TearDown() {
    // Whatever a test left connected is logged off before its pool goes.
    for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) {
        SuiteLibrary* library = *it;
        if (library->request != nullptr && library->request->connection != nullptr)
            suite_library_disconnect(library);
        suite_library_free(library);
        delete library;
    }
    libraries_.clear();
    HostTest::TearDown();
    for (const char* knob : kKnobs) unsetenv(knob);
}

Status ConnectionTest::open(const std::string& options, SuiteLibrary** library, const std::string& name) {
    SuiteLibrary* made = assign(options, name);
    if (library != nullptr) *library = made;
    if (made->request == nullptr) return kStatusOutOfMemory;
    return suite_library_connect(made);
}

SuiteLibrary* ConnectionTest::assign(const std::string& options, const std::string& name) {
    auto* library = new SuiteLibrary;
    libraries_.push_back(library);
    Status s = suite_library_assign(&engine, name, options, library);
    EXPECT_EQ(s, 0) << hex(s) << " " << host_status_text(host, s) << " for " << options;
    return library;
}

ConnectionRecord* ConnectionTest::cell_of(SuiteLibrary* library) {
    auto* table = static_cast<ConnectionRecord***>(engine_slot(engine.engine, kSlotConnectionSlotTable));
    return *table[library->request->connection_number];
}

bool ConnectionTest::traced(const std::string& line) {
    std::vector<std::string> lines = traces();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool ConnectionTest::any_line_holds(const std::string& text) {
    for (const auto& lines : {host_trace_lines(host), host_log_lines(host), host_target_messages(host)})
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace conntest
