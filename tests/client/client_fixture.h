// Pieces shared by the client-call layer's tests: a live host, a private
// directory with a database made by zeloci-admin and an alias file, and
// connection and statement records with their caller-owned message buffers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cli_operations.h"
#include "client/cli_records.h"
#include "platform/oci/oci.h"
#include "tests/support/host_fixture.h"

namespace clitest {

// A connection record as the engine holds it: zero-filled, its error block
// pointing at a 1024-byte buffer and a length field of the caller's.
struct TestConnection {
    TestConnection();
    ~TestConnection();  // logs off whatever a test left connected
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    std::string text() const { return message; }

    CliConnection conn{};
    char message[kCliMessageBytes];
    int32_t length = 0;
};

// A statement record for the transaction calls. Until statements are
// allocated through the layer, it borrows its connection's error handle.
struct TestStatement {
    explicit TestStatement(TestConnection* c);
    TestStatement(const TestStatement&) = delete;
    TestStatement& operator=(const TestStatement&) = delete;

    std::string text() const { return message; }

    CliStatement stmt{};
    char message[kCliMessageBytes];
    int32_t length = 0;
};

// Credentials and connect identifier of one logon; lengths are the texts'.
struct Logon {
    std::string user;
    std::string password;
    std::string path;
};

// cli_env_create, then cli_connect (or cli_connect_guarded with ctx) on the
// record; the first result that is not 0.
int32_t env_and_connect(TestConnection* c, const Logon& logon);
int32_t env_and_connect_guarded(TestConnection* c, const Logon& logon, CliCallContext* ctx);

// True when none of the record's handle fields is set (error handle
// included).
bool no_handles(const CliConnection& conn);

// The function column of every journal line, in order.
std::vector<std::string> journal_functions(const std::string& path);
std::string read_file(const std::string& path);
std::string current_os_user();

// Runs the SQL on the record's session through the OCI library's test
// entry (an observer only; the layer has no statement calls yet). Returns
// the Oracle code of a failure, 0 on success; *value gets the first column.
int32_t observe_sql(TestConnection* c, const std::string& sql, int64_t* value = nullptr);

class ClientTest : public HostTest {
protected:
    // Clears the OCI library's knobs, makes database "db" with SCOTT/tiger,
    // the alias ORCL (also the default entry), and starts the host. A
    // subclass may change `config` before calling it.
    void SetUp() override;
    void TearDown() override;

    std::string make_database(const std::string& name);
    void add_user(const std::string& dir, const std::string& name, const std::string& password);
    void add_external_user(const std::string& dir, const std::string& name, const std::string& os_user);
    void set_setting(const std::string& dir, const std::string& key, const std::string& value);
    // Writes the alias file and points ZELOCI_ALIASES at it.
    void write_aliases(const std::string& text);
    // Points ZELOCI_JOURNAL at a new file and returns its path.
    std::string start_journal();

    std::string root_;
    std::string db_dir_;
    std::string aliases_path_;
};

}  // namespace clitest
