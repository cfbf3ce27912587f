/*
 * Drives a table through open, query and describe for the tests, then reads back the resulting
 * columns, bind names and log lines. Each step builds on the one before: described() calls
 * opened() and then describe() on the same handle. The status checks there are non-fatal, so the
 * handle comes back even after a failed step.
 */
#include "tests/engine/describe_fixture.h"

namespace desctest {

using TableCallback = Status (*)(TableHandle*);

void EngineDescribeTest::create(const std::string& name, const std::string& columns) {
    // A fatal assertion leaves only this function; the calling test runs on unless it checks for
    // the failure itself.
    ASSERT_EQ(run_sql("CREATE TABLE " + name + " (" + columns + ")"), 0);
}

SuiteTableOptions* EngineDescribeTest::opened(const std::string& table, const std::string& query,
                                        const std::string& dataset_options) {
    SuiteTableOptions* t = open_table(table, dataset_options);
    Status s = query.empty() ? suite_table_query_all(t) : suite_table_query_text(t, query);
    EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    return t;
}

// Returns the raw status unchecked, so a test can also expect an error.
Status EngineDescribeTest::describe(SuiteTableOptions* t) {
    return callback<GateDescribeFn>(kSlotGateDescribe)(t->table, 9);
}

SuiteTableOptions* EngineDescribeTest::described(const std::string& table, const std::string& query,
                                           const std::string& dataset_options) {
    SuiteTableOptions* t = opened(table, query, dataset_options);
    Status s = describe(t);
    EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s) << " describing " << table;
    return t;
}

Status EngineDescribeTest::release(SuiteTableOptions* t) {
    return callback<GateTableFn>(kSlotGateCloseStatement)(t->table);
}

// Zero-based index of the first exact match; -1 if the list is null or nothing matches. Entries
// with a null column are skipped but still counted.
int EngineDescribeTest::position(SuiteTableOptions* t, const std::string& name) {
    const ColumnList* list = columns(t);
    for (int i = 0; list != nullptr && i < list->total_count; ++i)
        if (list->items[i].column != nullptr && name_of(*list->items[i].column) == name) return i;
    return -1;
}

std::vector<std::string> EngineDescribeTest::logged(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : logs())
        if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
}

std::string name_of(const CliColumn& c) { return std::string(c.name, c.name_length); }

// A null pointer and a zero length both give an empty string.
std::string format_name(const BindItem& b) {
    return b.format_name != nullptr ? std::string(b.format_name, b.format_name_length) : std::string();
}

std::string informat_name(const BindItem& b) {
    return b.informat_name != nullptr ? std::string(b.informat_name, b.informat_name_length) : std::string();
}

}  // namespace desctest
