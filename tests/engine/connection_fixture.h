// A live host and engine with embedded databases made by zeloci-admin, for
// the tests of library connections. Every database has the account
// SCOTT/tiger; their aliases:
//   ORCL    the default release and character set (also the empty PATH)
//   ORA8    server release 8.1.7
//   ORA11   server release 11.2.0.4.0
//   UTF8DB  character set UTF8
//   EXPIRY  passwords about to expire: every logon succeeds with information
// The databases are made once per test program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/connection_records.h"
#include "engine/core/option_indexes.h"
#include "platform/gate/driver/suite_connect.h"
#include "tests/support/host_fixture.h"
#include "tests/support/zeloci_admin.h"

namespace conntest {

std::string hex(Status s);
void write_file(const std::string& path, const std::string& text);

class ConnectionTest : public HostTest {
protected:
    // Clears the OCI library's knobs and points it at the aliases; the
    // subclass may change `config` (trace, login script) before start().
    void SetUp() override;
    void TearDown() override;
    // Starts host and engine.
    void start();

    // Assigns and connects a library; the library stays for inspection
    // whatever the result (freed at tear-down).
    Status open(const std::string& options, SuiteLibrary** library = nullptr, const std::string& name = "MYLIB");
    // Assigns without connecting.
    SuiteLibrary* assign(const std::string& options, const std::string& name = "MYLIB");
    SuiteLibrary* last() { return libraries_.back(); }

    ConnectionRecord* record(SuiteLibrary* library) { return library->request->connection; }
    OptionEntry* lib_option(SuiteLibrary* library, int index) { return &library->options->engine_table[index]; }
    ConnectionRecord* cell_of(SuiteLibrary* library);

    // Trace and log lines so far.
    std::vector<std::string> traces() { return host_trace_lines(host); }
    std::vector<std::string> logs() { return host_log_lines(host); }
    bool traced(const std::string& line);
    bool any_line_holds(const std::string& text);  // in trace, log or target messages

    std::string root_;
    std::vector<SuiteLibrary*> libraries_;
};

}  // namespace conntest
