/*
 * Gives the connection tests their databases, their engine settings and the handling of their
 * libraries. The databases are made once per process and reached through an alias file; SetUp
 * points the environment at it and switches tracing on, and start() then starts the engine.
 * Libraries made by assign() or open() belong to the fixture, and TearDown logs them off and frees
 * them before the base class cleans up.
 */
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
#include "tests/support/zeloci_admin.h"

extern char** environ;

namespace conntest {
namespace {


// Makes a database with the user scott and, when a key is given, one setting. Failures are
// reported without stopping, and the path is returned regardless.
std::string make_database(const std::string& root, const std::string& name, const std::string& key,
                          const std::string& value) {
    std::string dir = root + "/" + name;
    EXPECT_EQ(zeloci_init(dir), 0) << dir;
    EXPECT_EQ(zeloci_user(dir, "scott", "tiger"), 0);
    if (!key.empty()) {
        EXPECT_EQ(zeloci_set(dir, key, value), 0) << key;
    }
    return dir;
}

// The databases and their alias file, made on first use.
std::string aliases_file() {
    // Static, so all tests of the process share these databases: what one test changes in them,
    // later tests see.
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
    // Room for "0x", eight digits and the terminator; the cast prints a negative status as its 32
    // bits, -1 as 0xFFFFFFFF.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(s));
    return text;
}

void write_file(const std::string& path, const std::string& text) { write_text_file(path, text); }

void ConnectionTest::SetUp() {
    // Writing to a pipe whose reader has gone then returns an error instead of ending the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    clear_zeloci_knobs();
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
        // The request is null when the assignment failed, the connection when the library is not
        // connected.
        if (library->request != nullptr && library->request->connection != nullptr)
            suite_library_disconnect(library);
        suite_library_free(library);
        delete library;
    }
    libraries_.clear();
    HostTest::TearDown();
    clear_zeloci_knobs();
}

Status ConnectionTest::open(const std::string& options, SuiteLibrary** library, const std::string& name) {
    SuiteLibrary* made = assign(options, name);
    // Handed out before connecting, so a test can inspect a library whose logon failed.
    if (library != nullptr) *library = made;
    if (made->request == nullptr) return kStatusOutOfMemory;
    return suite_library_connect(made);
}

SuiteLibrary* ConnectionTest::assign(const std::string& options, const std::string& name) {
    auto* library = new SuiteLibrary;
    // Registered before the assignment, so TearDown frees it even if that fails.
    libraries_.push_back(library);
    Status s = suite_library_assign(&engine, name, options, library);
    EXPECT_EQ(s, 0) << hex(s) << " " << host_status_text(host, s) << " for " << options;
    return library;
}

ConnectionRecord* ConnectionTest::cell_of(SuiteLibrary* library) {
    auto* table = static_cast<ConnectionRecord***>(engine_slot(engine.engine, kSlotConnectionSlotTable));
    // The table holds pointers to cells, and a cell holds the record or null.
    return *table[library->request->connection_number];
}

// Matches a whole trace line, whereas any_line_holds() looks for a part of one in the trace, the
// log and the target messages.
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
