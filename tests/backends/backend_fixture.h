// The back ends through the host stand-in, loading the real modules, on an
// embedded database made once per test program. The fixture's own engine
// and library make the tables a test needs and read back what a back end
// wrote; the back ends load engines of their own.
#pragma once

#include <string>
#include <vector>

#include "platform/gate/driver/suite_procedures.h"
#include "platform/gate/driver/suite_read.h"
#include "tests/support/host_fixture.h"

class BackendTest : public HostTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A statement on the fixture's library; fails the test when it fails.
    void sql(const std::string& text);
    // The statement texts the database received in this test.
    std::vector<std::string> journal_texts() const;
    bool received(const std::string& text) const;
    // Server calls of the named OCI function in this test.
    int journal_calls(const std::string& function) const;
    // Every statement text, one a line, for a failure message.
    std::string journal_dump() const;
    // The rows of a table through the read road.
    SuiteReadResult read_back(const std::string& table);
    // Log lines that contain the text.
    int log_lines_with(const std::string& text) const;
    int trace_lines_with(const std::string& text) const;
    // References the host holds on the engine module.
    int32_t engine_references() const;

    // Ends the fixture's engine and host, and starts a host whose module
    // directory holds only the named module (no engine to load).
    void restart_with_only(const std::string& module_file);

    static SuiteProcedureLogin login();
    static const std::string& database_dir();

    std::string journal_;
    SuiteLibrary* library_ = nullptr;
};

// Trailing blanks cut.
std::string trimmed(const std::string& text);
