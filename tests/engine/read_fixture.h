// Reads of real tables of the embedded database through the engine vector,
// as ZELGATE drives them (platform/gate/driver/suite_read.h), with helpers
// that make and fill the tables and look at a read while it runs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gate/driver/suite_read.h"
#include "tests/engine/statements_fixture.h"

namespace readtest {

using conntest::hex;

class ReadTest : public stmttest::TableTest {
protected:
    // Drops the table when it exists (the database lives as long as the
    // test program), then creates it with the column list.
    void fresh_table(const std::string& name, const std::string& columns);
    // Creates table NAME (N NUMBER, S VARCHAR2(12)) with rows N = 1..rows
    // and S = 'ROW<n>'.
    void make_numbered_table(const std::string& name, int64_t rows);

    // The whole read road for the table.
    Status read_all(const std::string& name, const std::string& dataset_options, SuiteReadResult* result);

    // The road up to a described table whose buffers are set and whose
    // SELECT has run; the table stays open (closed at tear-down).
    struct OpenRead {
        SuiteTableOptions* table = nullptr;
        SuiteRead read;
    };
    // What ZELGATE sets on the open table before its SELECT is written.
    struct ReadSetup {
        std::string dataset_options;
        std::string query;              // ZELGATE's own text instead of the SELECT of all columns
        int64_t row_limit = 0;          // OBS
        bool character_semantics = false;
        bool execute = true;            // run select_execute after the buffers
    };
    // Opens, writes the SELECT, describes and sets the buffers, and runs the
    // SELECT when asked.
    Status open_read(const std::string& name, const ReadSetup& setup, OpenRead* open);
    // Fetches until 2049; the rows read (a failure fails the test).
    std::vector<SuiteRow> fetch_all(OpenRead* open);
    // end_read, orgbft and the release of the columns; the table stays open.
    void finish(OpenRead* open);

    // Trace lines that contain `part`.
    std::vector<std::string> traces_with(const std::string& part);

    std::vector<OpenRead*> reads_;
    void TearDown() override;
};

// The suite's text of a character value without its trailing blanks.
std::string trimmed(const std::string& text);

}  // namespace readtest
