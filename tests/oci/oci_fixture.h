// Shared pieces of the zeloci tests: a private temporary directory with
// databases made by zeloci-admin, an alias file, the logon sequence of the
// client layer, and error readers.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <vector>

#include "oci.h"
#include "zeloci_testing.h"

namespace ocitest {

// Runs a program with an argument vector, feeding `input` to its standard
// input and collecting its standard output. Returns the exit status.
int run_program(const std::vector<std::string>& argv, const std::string& input, std::string* output = nullptr);

std::string admin_path();
std::string peer_path();
std::string current_os_user();
std::string read_file(const std::string& path);

// The code and text an error handle (or environment) holds.
sb4 error_code(void* handle, ub4 type = OCI_HTYPE_ERROR);
std::string error_text(void* handle, ub4 type = OCI_HTYPE_ERROR);

// The handles of one logon, as the client layer holds them.
struct Connection {
    OCIEnv* env = nullptr;
    OCIError* err = nullptr;
    OCISvcCtx* svc = nullptr;
    OCIServer* srv = nullptr;
    OCISession* ses = nullptr;
    OCITrans* trans = nullptr;
    ub4 release = 0;
    std::string warning;  // the message of a session begin that succeeded with information
};

// The client layer's logon: environment, handles, attach, credentials
// (each only when not empty; external when both are), session begin,
// transaction handle, server release. Returns the status of the first step
// that did not succeed (OCI_SUCCESS_WITH_INFO from session begin included,
// in which case the logon goes on and the message is kept in `warning`).
// Handles stay for the caller to free.
sword logon(Connection* c, const std::string& user, const std::string& password, const std::string& alias);

// Session end, detach and the environment free; each must succeed.
void logoff(Connection* c);

// Runs SQL through the test entry; expects success and returns the first
// column of the first row.
sb8 exec_ok(const Connection& c, const std::string& sql);
// Runs SQL expecting a failure; returns the Oracle code.
sb4 exec_error(const Connection& c, const std::string& sql);

// A second process logged on to a database (zeloci-test-peer), driven line
// by line: "exec SQL", "commit", "rollback"; each answers "ok VALUE" or
// "err CODE".
class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess();
    // Starts the peer and logs it on; true when it reports "ready".
    bool start(const std::string& alias, const std::string& user, const std::string& password);
    std::string call(const std::string& line);
    int finish();

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

// A statement handle with its own error handle, driven through the OCI calls
// as the client layer drives them.
class Statement {
public:
    explicit Statement(const Connection& c);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sword prepare(const std::string& sql);
    sword execute(ub4 iters, ub4 rowoff = 0, ub4 mode = OCI_DEFAULT);
    // Prepare and execute with one iteration.
    sword run(const std::string& sql, ub4 iters = 1, ub4 mode = OCI_DEFAULT);
    sword fetch(ub4 rows);
    sword bind(const std::string& placeholder, void* value, sb4 size, ub2 type, sb2* indicator = nullptr,
               ub2* length = nullptr);
    sword define(ub4 position, void* value, sb4 size, ub2 type, sb2* indicator = nullptr, ub2* length = nullptr);

    ub4 row_count() const;
    ub8 row_count64() const;
    ub2 fncode() const;
    ub2 stmt_type() const;
    ub4 param_count() const;
    sb4 error() const { return error_code(err); }
    std::string error_text() const { return ocitest::error_text(err); }

    const Connection& connection;
    OCIStmt* stmt = nullptr;
    OCIError* err = nullptr;
    OCIBind* last_bind = nullptr;
    OCIDefine* last_define = nullptr;
};

// Runs one text with one iteration; expects success.
void run_ok(const Connection& c, const std::string& sql);
// Runs one text expecting OCI_ERROR; returns the Oracle code.
sb4 run_error(const Connection& c, const std::string& sql, ub4 mode = OCI_DEFAULT);

// The rows of a query as texts (every column defined as SQLT_STR of 4000
// bytes; NULL as "<null>"), fetched 7 rows at a time.
using Rows = std::vector<std::vector<std::string>>;
Rows query_rows(const Connection& c, const std::string& sql);
// The first column of the first row, or "<none>".
std::string query_value(const Connection& c, const std::string& sql);

class OciTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A database DIR under the temporary directory, by zeloci-admin.
    std::string make_database(const std::string& name);
    void add_user(const std::string& dir, const std::string& name, const std::string& password);
    void add_external_user(const std::string& dir, const std::string& name, const std::string& os_user);
    void set_setting(const std::string& dir, const std::string& key, const std::string& value);
    // Writes the alias file and points ZELOCI_ALIASES at it.
    void write_aliases(const std::string& text);

    // One database "db" with SCOTT/tiger and an alias ORCL (also the
    // default entry) and a table T(N INTEGER) in SCOTT's schema.
    void make_standard_database();
    // One database "db" with SCOTT/tiger and HR/hr, aliases ORCL (default)
    // and a loopback database link LOOPBACK; no tables.
    void make_two_schema_database();

    std::string root_;
    std::string db_dir_;
    std::string aliases_path_;
};

}  // namespace ocitest
