/*
 * Makes and fills tables with SQL and drives reads of them step by step: open, write the SELECT,
 * describe, start, fetch, end. open_read enters a read in reads_ once it is described, and finish
 * takes it out again. TearDown ends the reads still listed before the base fixture tears down.
 */
#include "tests/engine/read_fixture.h"

#include "common/host_calls.h"
#include "engine/core/table_state.h"

namespace readtest {

// The drop's result is ignored because a missing table makes it fail; the create must succeed.
void ReadTest::fresh_table(const std::string& name, const std::string& columns) {
    char message[kCliMessageBytes] = {};
    int32_t length = 0;
    CliStatement statement{};
    statement.error.message = message;
    statement.error.message_length = &length;
    CliConnection* client = &connection()->client;
    if (host_cli<CliStmtAllocFn>(kCliSlotStmtAlloc)(client, &statement) == 0) {
        CliCallContext context{engine.engine, &connection()->lock};
        const std::string drop = "DROP TABLE " + name;
        host_cli<CliExecImmediateSlotFn>(kCliSlotExecImmediateInterruptible)(client, &statement, drop.c_str(),
                                                                             &context);
    }
    host_cli<CliStmtFreeFn>(kCliSlotStmtFree)(client, &statement);
    ASSERT_EQ(run_sql("CREATE TABLE " + name + " (" + columns + ")"), 0);
}

void ReadTest::make_numbered_table(const std::string& name, int64_t rows) {
    fresh_table(name, "N NUMBER, S VARCHAR2(12)");
    // An empty table is complete here; going on would insert the first row.
    if (rows == 0) return;
    ASSERT_EQ(run_sql("INSERT INTO " + name + " VALUES (1, 'ROW1')"), 0);
    // Doubling: every pass copies the rows so far with N raised by their count.
    for (int64_t have = 1; have < rows; have *= 2) {
        // With rows = 5 the passes add 2, then 3 and 4, then only 5, because the WHERE cuts the
        // last pass at the row count.
        std::string k = std::to_string(have);
        ASSERT_EQ(run_sql("INSERT INTO " + name + " SELECT N + " + k + ", 'ROW' || (N + " + k + ") FROM " + name +
                          " WHERE N + " + k + " <= " + std::to_string(rows)),
                  0);
    }
}

Status ReadTest::read_all(const std::string& name, const std::string& dataset_options, SuiteReadResult* result) {
    return suite_read_table(&engine, library_, name, dataset_options, result);
}

Status ReadTest::open_read(const std::string& name, const ReadSetup& setup, OpenRead* open) {
    open->table = open_table(name, setup.dataset_options);
    TableHandle* handle = open->table->table;
    // A handle without state is not entered in reads_, so TearDown leaves it alone.
    if (handle->state == nullptr) return kStatusUnknownRequest;
    handle->row_limit = setup.row_limit;
    if (setup.character_semantics) handle->length_flags |= kLengthFlagCharacters;
    Status s = setup.query.empty() ? suite_table_query_all(open->table) : suite_table_query_text(open->table, setup.query);
    if (s == 0) s = suite_read_describe(open->table);
    if (s != 0) return s;
    // Entered before the start, so a read whose execute fails is still ended at tear-down.
    reads_.push_back(open);
    if (!setup.execute) return 0;
    return suite_read_start(open->table, &open->read);
}

std::vector<SuiteRow> ReadTest::fetch_all(OpenRead* open) {
    std::vector<SuiteRow> rows;
    SuiteRow row;
    Status s = 0;
    while ((s = suite_read_next(&open->read, &row)) == 0) rows.push_back(row);
    // Every nonzero status ends the loop, but only the end-of-data one passes. The rows read so
    // far are returned either way.
    EXPECT_EQ(hex(s), hex(kResultEndOfData)) << host_status_text(host, s);
    return rows;
}

void ReadTest::finish(OpenRead* open) {
    EXPECT_EQ(suite_read_end(&open->read), 0);
    EXPECT_EQ(suite_read_release_columns(open->table), 0);
    // Found by address, so TearDown does not end the same read twice.
    for (auto it = reads_.begin(); it != reads_.end(); ++it) {
        if (*it == open) {
            reads_.erase(it);
            break;
        }
    }
}

std::vector<std::string> ReadTest::traces_with(const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : traces())
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

// Statuses are not checked here, so one failed clean-up does not keep the next read from being
// ended.
void ReadTest::TearDown() {
    for (OpenRead* open : reads_) {
        suite_read_end(&open->read);
        suite_read_release_columns(open->table);
    }
    reads_.clear();
    TableTest::TearDown();
}

// Only blanks are cut, not tabs or zeros; a text of blanks alone becomes empty.
std::string trimmed(const std::string& text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

}  // namespace readtest
