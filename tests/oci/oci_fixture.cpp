// Shared pieces of the zeloci tests.
#include "oci_fixture.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace ocitest {
namespace {

// Knobs that must not leak from the caller's environment into a test.
constexpr const char* kKnobs[] = {"ZELOCI_ALIASES", "ZELOCI_JOURNAL", "ZELOCI_FAIL_AT", "ZELOCI_ROUNDTRIP_US",
                                  "ZELOCI_SERVER_RELEASE", "ZELOCI_CLIENT_VERSION", "ZELOCI_ROW_COUNT_BASE"};

}  // namespace

int run_program(const std::vector<std::string>& argv, const std::string& input, std::string* output) {
    int in_pipe[2];
    int out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        return -1;
    }
    ssize_t written = write(in_pipe[1], input.data(), input.size());
    (void)written;
    close(in_pipe[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(out_pipe[0], buffer, sizeof buffer)) > 0) {
        if (output) output->append(buffer, static_cast<size_t>(got));
    }
    close(out_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string admin_path() { return std::string(ZEL_TEST_BIN_DIR) + "/zeloci-admin"; }
std::string peer_path() { return std::string(ZEL_TEST_BIN_DIR) + "/zeloci-test-peer"; }

std::string current_os_user() {
    struct passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "";
}

std::string read_file(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

sb4 error_code(void* handle, ub4 type) {
    sb4 code = 0;
    OraText buffer[1024];
    if (OCIErrorGet(handle, 1, nullptr, &code, buffer, sizeof buffer, type) != OCI_SUCCESS) return 0;
    return code;
}

std::string error_text(void* handle, ub4 type) {
    sb4 code = 0;
    OraText buffer[1024] = {};
    if (OCIErrorGet(handle, 1, nullptr, &code, buffer, sizeof buffer, type) != OCI_SUCCESS) return "";
    return reinterpret_cast<const char*>(buffer);
}

sword logon(Connection* c, const std::string& user, const std::string& password, const std::string& alias) {
    sword status = OCIEnvCreate(&c->env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    if (status != OCI_SUCCESS) return status;
    OCIHandleAlloc(c->env, reinterpret_cast<void**>(&c->err), OCI_HTYPE_ERROR, 0, nullptr);
    OCIHandleAlloc(c->env, reinterpret_cast<void**>(&c->svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(c->env, reinterpret_cast<void**>(&c->srv), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(c->env, reinterpret_cast<void**>(&c->ses), OCI_HTYPE_SESSION, 0, nullptr);
    status = OCIServerAttach(c->srv, c->err, reinterpret_cast<const OraText*>(alias.data()),
                             static_cast<sb4>(alias.size()), OCI_DEFAULT);
    if (status != OCI_SUCCESS) return status;
    if (!user.empty()) {
        OCIAttrSet(c->ses, OCI_HTYPE_SESSION, const_cast<char*>(user.data()), static_cast<ub4>(user.size()),
                   OCI_ATTR_USERNAME, c->err);
    }
    if (!password.empty()) {
        OCIAttrSet(c->ses, OCI_HTYPE_SESSION, const_cast<char*>(password.data()),
                   static_cast<ub4>(password.size()), OCI_ATTR_PASSWORD, c->err);
    }
    OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, c->srv, 0, OCI_ATTR_SERVER, c->err);
    ub4 credentials = user.empty() && password.empty() ? OCI_CRED_EXT : OCI_CRED_RDBMS;
    sword begin = OCISessionBegin(c->svc, c->err, c->ses, credentials, OCI_DEFAULT);
    if (begin != OCI_SUCCESS && begin != OCI_SUCCESS_WITH_INFO) return begin;
    if (begin == OCI_SUCCESS_WITH_INFO) c->warning = error_text(c->err);
    OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, c->ses, 0, OCI_ATTR_SESSION, c->err);
    OCIHandleAlloc(c->env, reinterpret_cast<void**>(&c->trans), OCI_HTYPE_TRANS, 0, nullptr);
    OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, c->trans, 0, OCI_ATTR_TRANS, c->err);
    OraText scratch[100];
    status = OCIServerRelease(c->svc, c->err, scratch, sizeof scratch, OCI_HTYPE_SVCCTX, &c->release);
    if (status != OCI_SUCCESS) return status;
    return begin;
}

void logoff(Connection* c) {
    EXPECT_EQ(OCISessionEnd(c->svc, c->err, c->ses, OCI_DEFAULT), OCI_SUCCESS) << error_text(c->err);
    EXPECT_EQ(OCIServerDetach(c->srv, c->err, OCI_DEFAULT), OCI_SUCCESS) << error_text(c->err);
    EXPECT_EQ(OCIHandleFree(c->env, OCI_HTYPE_ENV), OCI_SUCCESS);
    *c = Connection{};
}

sb8 exec_ok(const Connection& c, const std::string& sql) {
    sb8 value = -1;
    EXPECT_EQ(zeloci_test_execute(c.svc, c.err, sql.c_str(), &value), OCI_SUCCESS)
        << sql << ": " << error_text(c.err);
    return value;
}

sb4 exec_error(const Connection& c, const std::string& sql) {
    sb8 value = 0;
    EXPECT_EQ(zeloci_test_execute(c.svc, c.err, sql.c_str(), &value), OCI_ERROR) << sql;
    return error_code(c.err);
}

Statement::Statement(const Connection& c) : connection(c) {
    EXPECT_EQ(OCIHandleAlloc(c.env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr), OCI_SUCCESS);
    EXPECT_EQ(OCIHandleAlloc(c.env, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
}

Statement::~Statement() {
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    OCIHandleFree(err, OCI_HTYPE_ERROR);
}

sword Statement::prepare(const std::string& sql) {
    return OCIStmtPrepare(stmt, err, reinterpret_cast<const OraText*>(sql.c_str()), static_cast<ub4>(sql.size()),
                          OCI_NTV_SYNTAX, OCI_DEFAULT);
}

sword Statement::execute(ub4 iters, ub4 rowoff, ub4 mode) {
    return OCIStmtExecute(connection.svc, stmt, err, iters, rowoff, nullptr, nullptr, mode);
}

sword Statement::run(const std::string& sql, ub4 iters, ub4 mode) {
    sword status = prepare(sql);
    if (status != OCI_SUCCESS) return status;
    return execute(iters, 0, mode);
}

sword Statement::fetch(ub4 rows) { return OCIStmtFetch2(stmt, err, rows, OCI_FETCH_NEXT, 0, OCI_DEFAULT); }

sword Statement::bind(const std::string& placeholder, void* value, sb4 size, ub2 type, sb2* indicator, ub2* length) {
    last_bind = nullptr;
    return OCIBindByName(stmt, &last_bind, err, reinterpret_cast<const OraText*>(placeholder.data()),
                         static_cast<sb4>(placeholder.size()), value, size, type, indicator, length, nullptr, 0,
                         nullptr, OCI_DEFAULT);
}

sword Statement::define(ub4 position, void* value, sb4 size, ub2 type, sb2* indicator, ub2* length) {
    last_define = nullptr;
    return OCIDefineByPos(stmt, &last_define, err, position, value, size, type, indicator, length, nullptr,
                          OCI_DEFAULT);
}

namespace {

template <typename T>
T statement_attr(OCIStmt* stmt, OCIError* err, ub4 attr) {
    T value = 0;
    EXPECT_EQ(OCIAttrGet(stmt, OCI_HTYPE_STMT, &value, nullptr, attr, err), OCI_SUCCESS) << "attribute " << attr;
    return value;
}

}  // namespace

ub4 Statement::row_count() const { return statement_attr<ub4>(stmt, err, OCI_ATTR_ROW_COUNT); }
ub8 Statement::row_count64() const { return statement_attr<ub8>(stmt, err, OCI_ATTR_UB8_ROW_COUNT); }
ub2 Statement::fncode() const { return statement_attr<ub2>(stmt, err, OCI_ATTR_SQLFNCODE); }
ub2 Statement::stmt_type() const { return statement_attr<ub2>(stmt, err, OCI_ATTR_STMT_TYPE); }
ub4 Statement::param_count() const { return statement_attr<ub4>(stmt, err, OCI_ATTR_PARAM_COUNT); }

void run_ok(const Connection& c, const std::string& sql) {
    Statement s(c);
    EXPECT_EQ(s.run(sql), OCI_SUCCESS) << sql << ": " << s.error_text();
}

sb4 run_error(const Connection& c, const std::string& sql, ub4 mode) {
    Statement s(c);
    EXPECT_EQ(s.run(sql, mode == OCI_DEFAULT ? 1 : 0, mode), OCI_ERROR) << sql;
    return s.error();
}

Rows query_rows(const Connection& c, const std::string& sql) {
    constexpr ub4 kBatch = 7;
    constexpr sb4 kWidth = 4000;
    Rows rows;
    Statement s(c);
    if (s.prepare(sql) != OCI_SUCCESS || s.execute(0, 0, OCI_DESCRIBE_ONLY) != OCI_SUCCESS) {
        ADD_FAILURE() << sql << ": " << s.error_text();
        return rows;
    }
    ub4 columns = s.param_count();
    std::vector<std::vector<char>> values(columns, std::vector<char>(kBatch * kWidth));
    std::vector<std::vector<sb2>> indicators(columns, std::vector<sb2>(kBatch));
    for (ub4 i = 0; i < columns; ++i) {
        EXPECT_EQ(s.define(i + 1, values[i].data(), kWidth, SQLT_STR, indicators[i].data()), OCI_SUCCESS);
    }
    if (s.execute(0) != OCI_SUCCESS) {
        ADD_FAILURE() << sql << ": " << s.error_text();
        return rows;
    }
    ub4 seen = 0;
    while (true) {
        sword status = s.fetch(kBatch);
        if (status != OCI_SUCCESS && status != OCI_NO_DATA) {
            ADD_FAILURE() << sql << ": " << s.error_text();
            return rows;
        }
        ub4 total = s.row_count();
        for (ub4 r = 0; r < total - seen; ++r) {
            std::vector<std::string> row;
            for (ub4 i = 0; i < columns; ++i) {
                row.push_back(indicators[i][r] == -1 ? "<null>" : std::string(values[i].data() + r * kWidth));
            }
            rows.push_back(row);
        }
        seen = total;
        if (status == OCI_NO_DATA) break;
    }
    return rows;
}

std::string query_value(const Connection& c, const std::string& sql) {
    Rows rows = query_rows(c, sql);
    if (rows.empty() || rows[0].empty()) return "<none>";
    return rows[0][0];
}

bool PeerProcess::start(const std::string& alias, const std::string& user, const std::string& password) {
    int in_pipe[2];
    int out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    std::string program = peer_path();
    char* args[] = {program.data(), const_cast<char*>(alias.c_str()), const_cast<char*>(user.c_str()), nullptr};
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
    if (rc != 0) {
        pid_ = -1;
        return false;
    }
    return call(password) == "ready";
}

std::string PeerProcess::call(const std::string& line) {
    std::string request = line + "\n";
    if (write(to_child_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return "";
    std::string reply;
    char c;
    while (read(from_child_, &c, 1) == 1 && c != '\n') reply += c;
    return reply;
}

int PeerProcess::finish() {
    if (pid_ < 0) return -1;
    call("quit");
    close(to_child_);
    close(from_child_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PeerProcess::~PeerProcess() {
    if (pid_ >= 0) finish();
}

void OciTest::SetUp() {
    // A child that exits before reading its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
    for (const char* knob : kKnobs) unsetenv(knob);
    std::string pattern = (std::filesystem::temp_directory_path() / "zeloci-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    aliases_path_ = root_ + "/aliases";
}

void OciTest::TearDown() {
    for (const char* knob : kKnobs) unsetenv(knob);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string OciTest::make_database(const std::string& name) {
    std::string dir = root_ + "/" + name;
    EXPECT_EQ(run_program({admin_path(), "init", dir}, ""), 0);
    return dir;
}

void OciTest::add_user(const std::string& dir, const std::string& name, const std::string& password) {
    EXPECT_EQ(run_program({admin_path(), "user", dir, name}, password + "\n"), 0);
}

void OciTest::add_external_user(const std::string& dir, const std::string& name, const std::string& os_user) {
    EXPECT_EQ(run_program({admin_path(), "user", dir, name, "--external", os_user}, ""), 0);
}

void OciTest::set_setting(const std::string& dir, const std::string& key, const std::string& value) {
    EXPECT_EQ(run_program({admin_path(), "set", dir, key, value}, ""), 0);
}

void OciTest::write_aliases(const std::string& text) {
    std::ofstream(aliases_path_) << text;
    setenv("ZELOCI_ALIASES", aliases_path_.c_str(), 1);
}

void OciTest::make_standard_database() {
    db_dir_ = make_database("db");
    add_user(db_dir_, "scott", "tiger");
    write_aliases("# test database\nORCL default = " + db_dir_ + "\n");
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    exec_ok(c, "CREATE TABLE T(N INTEGER)");
    logoff(&c);
}

void OciTest::make_two_schema_database() {
    db_dir_ = make_database("db");
    add_user(db_dir_, "scott", "tiger");
    add_user(db_dir_, "hr", "hr");
    set_setting(db_dir_, "db_links", "LOOPBACK");
    write_aliases("ORCL default = " + db_dir_ + "\n");
}

}  // namespace ocitest
