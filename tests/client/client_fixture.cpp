// Shared pieces of the client-call layer's tests.
#include "tests/client/client_fixture.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/oci/zeloci_testing.h"
#include "tests/support/zeloci_admin.h"

// Gives the client tests their connections, their direct view of the database and their per-test
// surroundings. SetUp builds a temporary root with a database, a user and an alias file, then
// starts the host; tests connect through the layer and use observe_sql to look past it. The alias
// file and the journal are passed on through environment variables, which are state of the whole
// process, so the knobs are cleared both before and after a test.
extern char** environ;

namespace clitest {
namespace {

// When the environment cannot be created, its code is returned and no connect is tried. Anything
// already made stays in c->conn for the TestConnection destructor to release.
int32_t connect_with(TestConnection* c, const Logon& logon, bool guarded, CliCallContext* ctx) {
    int32_t r = cli_env_create(&c->conn);
    if (r != 0) return r;
    auto length = [](const std::string& s) { return static_cast<int32_t>(s.size()); };
    auto connect = guarded ? &cli_connect_guarded : &cli_connect;
    return connect(&c->conn, logon.user.data(), length(logon.user), logon.password.data(), length(logon.password),
                   logon.path.data(), length(logon.path), ctx);
}

}  // namespace

// The error record points into this same object, so a plain member-wise copy would still write to
// the original's buffer.
TestConnection::TestConnection() {
    std::memset(message, 0, sizeof message);
    conn.error.message = message;
    conn.error.message_length = &length;
}

// Runs for every TestConnection, so cli_disconnect has to cope with one that never connected or
// that the test has already disconnected.
TestConnection::~TestConnection() { cli_disconnect(&conn); }

// The error handle is copied now, so the connection must already have one; a statement made
// earlier would not pick it up later. The message buffer is its own, which keeps statement errors
// from overwriting the connection's text.
TestStatement::TestStatement(TestConnection* c) {
    std::memset(message, 0, sizeof message);
    stmt.connection = &c->conn;
    stmt.error.error_handle = c->conn.error.error_handle;
    stmt.error.message = message;
    stmt.error.message_length = &length;
}

int32_t env_and_connect(TestConnection* c, const Logon& logon) { return connect_with(c, logon, false, nullptr); }

int32_t env_and_connect_guarded(TestConnection* c, const Logon& logon, CliCallContext* ctx) {
    return connect_with(c, logon, true, ctx);
}

bool no_handles(const CliConnection& conn) {
    return conn.environment == nullptr && conn.service_context == nullptr && conn.server == nullptr &&
           conn.session == nullptr && conn.transaction == nullptr && conn.error.error_handle == nullptr;
}

// A file that cannot be opened yields an empty string, so a journal not yet written reads as no
// calls.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Takes the second tab-separated field of each line and skips lines without a tab. For
// "7\tOCIBreak\t0" the tabs are at 1 and 10, so 8 characters from position 2 give "OCIBreak".
// Without a second tab the field runs to the end of the line.
std::vector<std::string> journal_functions(const std::string& path) {
    std::vector<std::string> functions;
    std::istringstream lines(read_file(path));
    std::string line;
    while (std::getline(lines, line)) {
        size_t first = line.find('\t');
        if (first == std::string::npos) continue;
        size_t second = line.find('\t', first + 1);
        functions.push_back(line.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                 : second - first - 1));
    }
    return functions;
}

std::string current_os_user() {
    struct passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "";
}

// Runs on the connection's own session, so it sees changes not yet committed. Returns 0, the
// positive Oracle error number, or -1 when no error record can be read; *value is set only on
// success.
int32_t observe_sql(TestConnection* c, const std::string& sql, int64_t* value) {
    auto* svc = static_cast<OCISvcCtx*>(c->conn.service_context);
    auto* err = static_cast<OCIError*>(c->conn.error.error_handle);
    sb8 first = 0;
    if (zeloci_test_execute(svc, err, sql.c_str(), &first) == OCI_SUCCESS) {
        if (value != nullptr) *value = first;
        return 0;
    }
    sb4 code = 0;
    OraText text[kCliMessageBytes];
    if (OCIErrorGet(err, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR) != OCI_SUCCESS) return -1;
    return code;
}

void ClientTest::SetUp() {
    // A child that exits before reading its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
    clear_zeloci_knobs();
    root_ = make_temp_dir();
    ASSERT_FALSE(root_.empty());
    aliases_path_ = root_ + "/aliases";
    db_dir_ = make_database("db");
    add_user(db_dir_, "scott", "tiger");
    write_aliases("ORCL default = " + db_dir_ + "\n");
    // Started last, when the database, its user and ZELOCI_ALIASES are in place.
    start_host();
}

void ClientTest::TearDown() {
    HostTest::TearDown();
    clear_zeloci_knobs();
}

std::string ClientTest::make_database(const std::string& name) {
    std::string dir = root_ + "/" + name;
    EXPECT_EQ(zeloci_init(dir), 0) << dir;
    return dir;
}

void ClientTest::add_user(const std::string& dir, const std::string& name, const std::string& password) {
    EXPECT_EQ(zeloci_user(dir, name, password), 0) << name;
}

void ClientTest::add_external_user(const std::string& dir, const std::string& name, const std::string& os_user) {
    EXPECT_EQ(zeloci_external_user(dir, name, os_user), 0) << name;
}

void ClientTest::set_setting(const std::string& dir, const std::string& key, const std::string& value) {
    EXPECT_EQ(zeloci_set(dir, key, value), 0) << key << "=" << value;
}

void ClientTest::write_aliases(const std::string& text) {
    // Replaces the whole file, so a test that still needs ORCL must write that line again. The
    // temporary stream closes at the end of this statement, before the path is published.
    std::ofstream(aliases_path_) << text;
    setenv("ZELOCI_ALIASES", aliases_path_.c_str(), 1);
}

std::string ClientTest::start_journal() {
    std::string path = root_ + "/journal";
    // Removing the old file makes a second call in the same test start from an empty journal; a
    // missing file is no error here.
    std::remove(path.c_str());
    setenv("ZELOCI_JOURNAL", path.c_str(), 1);
    return path;
}

}  // namespace clitest
