// orgbfi and orgbft on an open table: the rows of one array fetch by
// BUFFSIZE at either level and the memory rule, the suite's row pointed
// into its buffer, and the arrays given back.
#include <string>
#include <vector>

#include "engine/core/statements.h"
#include "engine/read/read_buffers.h"
#include "tests/engine/statements_fixture.h"

namespace stmttest {
namespace {

// Builds the column lists by hand so that row sizes can be chosen freely, without describing a
// real query. Two separate lists are involved: the suite's columns give the row size for the
// memory rule, and the select list gives the size of the fetch arrays.
class ReadBuffersTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        if (HasFatalFailure()) return;
        make_table("T1", "(A NUMBER, B VARCHAR2(10))");
    }

    // The suite's columns of a table, with their value lengths, and a
    // described select list of two columns for the row arrays.
    void describe_by_hand(SuiteTableOptions* t, const std::vector<int32_t>& lengths) {
        items_.assign(lengths.size(), BindItem{});
        // Columns lie one after another without padding: lengths 8, 20 and 4 give offsets 0, 8 and
        // 28, and a row of 32 bytes.
        int32_t offset = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            items_[i].value_length = lengths[i];
            items_[i].row_offset = offset;
            offset += lengths[i];
        }
        list_ = ColumnList{};
        list_.total_count = static_cast<int32_t>(items_.size());
        list_.visible_count = list_.total_count;
        list_.items = items_.data();
        t->table->columns = &list_;
        // These two columns stay the same whatever lengths are passed, so the fetch arrays have a
        // known size per row in each test.
        columns_.assign(2, CliColumn{});
        columns_[0].buffer_length = 8;
        columns_[0].external_type = 4;
        columns_[1].buffer_length = 10;
        columns_[1].external_type = 1;
        CliColumnSet& set = read_statement(t)->select_list;
        set.count = 2;
        set.columns = columns_.data();
    }

    uint32_t rows_for(SuiteTableOptions* t, const std::vector<int32_t>& lengths) {
        describe_by_hand(t, lengths);
        // 1048576 bytes, more than the widest row in the cases (200000), so each column pointer
        // falls inside it. The pointers set in items_ dangle once this returns; the next
        // describe_by_hand replaces them.
        std::vector<char> row(1 << 20);
        Status s = suite_table_buffers(t, row.data());
        EXPECT_EQ(hex(s), hex(0));
        uint32_t rows = read_statement(t)->rows_per_buffer;
        // Gives the arrays back in each case, as some of them hold thousands of rows.
        EXPECT_EQ(hex(suite_table_release_buffers(t)), hex(0));
        return rows;
    }

    // The table and its statement hold raw pointers to these three, so they live in the fixture
    // and not in describe_by_hand. Another call to it replaces their contents and makes the
    // pointers given to an earlier table stale.
    std::vector<BindItem> items_;
    ColumnList list_{};
    std::vector<CliColumn> columns_;
};

// Without a BUFFSIZE the fetch takes as many rows as fit the memory budget, but not fewer than
// 250. The default budget is 102400 bytes: 40-byte rows give 2560, while 1000-byte rows would give
// 102 and so stay at 250. With READBUFF_MEMORYSIZE=1 the budget is 1024 bytes, and 1024 / 10 is
// again below 250. A BUFFSIZE that is given wins even for wide rows, the data set's before the
// library's, and 0 is raised to 1.
TEST_F(ReadBuffersTest, RowsPerFetchByBuffsizeAndTheMemoryRule) {
    struct Case {
        const char* what;
        const char* libname;   // extra Libname options
        const char* dataset;   // data-set options
        std::vector<int32_t> lengths;
        uint32_t rows;
    } const cases[] = {
        {"10-byte row, defaults", "", "", {8, 2}, 10240},
        {"40-byte row, defaults", "", "", {8, 32}, 2560},
        {"1000-byte row keeps the default", "", "", {1000}, 250},
        {"row of the whole budget", "", "", {102400}, 250},
        {"row just inside the budget", "", "", {102399}, 250},
        {"row larger than the budget", "", "", {200000}, 250},
        {"library BUFFSIZE=1", "BUFFSIZE=1", "", {10}, 1},
        {"data set BUFFSIZE=1", "", "BUFFSIZE=1", {10}, 1},
        {"data set READBUFF=500 over the library", "BUFFSIZE=20", "READBUFF=500", {10}, 500},
        {"library BUFF=300, wide row", "BUFF=300", "", {5000}, 300},
        {"smaller budget", "READBUFF_MEMORYSIZE=1", "", {10}, 250},
        {"budget with narrow rows", "READBUFF_MEMORYSIZE=10", "", {4}, 2560},
        {"budget off", "READBUFF_MEMORYSIZE=0", "", {10}, 250},
        {"BUFFSIZE=0 still fetches a row", "BUFFSIZE=0", "", {10}, 1},
        {"data set BUFFSIZE=0", "", "BUFFSIZE=0", {10}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SuiteLibrary* lib = library_;
        // A case with Libname options needs its own connection; the others share the fixture's
        // library.
        if (c.libname[0] != '\0') {
            ASSERT_EQ(hex(open(std::string("USER=scott PASSWORD=tiger PATH=orcl ") + c.libname, &lib, "LIB2")),
                      hex(0));
        }
        SuiteTableOptions* t = open_table("T1", c.dataset, kOpenRead, lib);
        EXPECT_EQ(rows_for(t, c.lengths), c.rows);
        suite_table_close(t);
        // Disconnected after its table is closed, so that the next case can use LIB2 again.
        if (lib != library_) suite_library_disconnect(lib);
    }
}

// Without a row buffer the memory rule is left out: 10-byte rows would otherwise give 10240, as in
// the table above.
TEST_F(ReadBuffersTest, NoRowBufferLeavesTheBuffsizeValue) {
    SuiteTableOptions* t = open_table("T1");
    describe_by_hand(t, {10});
    ASSERT_EQ(hex(suite_table_buffers(t, nullptr)), hex(0));
    EXPECT_EQ(read_statement(t)->rows_per_buffer, 250u);
    EXPECT_EQ(items_[0].value, nullptr) << "nothing to point into";
}

// The budget is computed in 64 bits: 3000000 KB does not fit 32 bits.
TEST_F(ReadBuffersTest, LargeMemoryBudgetDoesNotWrap) {
    SuiteLibrary* lib = nullptr;
    ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=orcl READBUFF_MEMORYSIZE=3000000", &lib, "LIB2")), hex(0));
    SuiteTableOptions* t = open_table("T1", "", kOpenRead, lib);
    // The budget is 3000000 * 1024 = 3072000000 bytes, above the largest signed 32-bit value.
    // Divided by 1000000 it gives 3072 rows, and by 2 it gives 1536000000, which still fits. A row
    // size of 1 gives a quotient above the row limit, so the default of 250 stands.
    EXPECT_EQ(read_rows_per_buffer(t->table, 1000000), 3072u);
    EXPECT_EQ(read_rows_per_buffer(t->table, 2), 1536000000u);
    EXPECT_EQ(read_rows_per_buffer(t->table, 1), 250u) << "a quotient past 2147483647 rows is not taken";
}

TEST_F(ReadBuffersTest, OnlyEmptyValuePointersArePointedIntoTheRow) {
    SuiteTableOptions* t = open_table("T1");
    describe_by_hand(t, {8, 20, 4});
    char preset = 0;
    // Plays a column whose target was chosen elsewhere. It keeps its pointer, yet its 20 bytes
    // still hold their place in the row, so the third column starts at 28 and the row size stays
    // 32.
    items_[1].value = &preset;
    std::vector<char> row(32);
    ASSERT_EQ(hex(suite_table_buffers(t, row.data())), hex(0));
    EXPECT_EQ(items_[0].value, row.data());
    EXPECT_EQ(items_[1].value, &preset) << "ZELGATE's pointer stays";
    EXPECT_EQ(items_[2].value, row.data() + 28);
    EXPECT_EQ(read_statement(t)->rows_per_buffer, 102400u / 32) << "every column counts towards the row size";
}

TEST_F(ReadBuffersTest, BuffersOfTheSelectListAndTheirRelease) {
    SuiteTableOptions* t = open_table("T1", "BUFFSIZE=7");
    describe_by_hand(t, {8, 10});
    std::vector<char> row(18);
    ASSERT_EQ(hex(suite_table_buffers(t, row.data())), hex(0));
    const CliColumnSet& set = read_statement(t)->select_list;
    ASSERT_NE(set.values, nullptr);
    // The values take 24 bytes a row for columns of 8 and 10 bytes, so they are not packed
    // tightly. With 7 rows the three arrays come to 168, 112 and 56 bytes.
    EXPECT_EQ(set.values_size, 7 * 24);
    EXPECT_EQ(set.indicators_size, 7 * 16);
    EXPECT_EQ(set.lengths_size, 7 * 8);
    EXPECT_EQ(columns_[0].value, set.values);

    ASSERT_EQ(hex(suite_table_release_buffers(t)), hex(0));
    EXPECT_EQ(set.values, nullptr);
    EXPECT_EQ(set.indicators, nullptr);
    EXPECT_EQ(set.lengths, nullptr);
    EXPECT_EQ(set.values_size, 0);
    EXPECT_EQ(set.indicators_size, 0);
    EXPECT_EQ(set.lengths_size, 0);
}

TEST_F(ReadBuffersTest, DuringAReadNothingChanges) {
    SuiteTableOptions* t = open_table("T1", "BUFFSIZE=7");
    describe_by_hand(t, {8, 10});
    ASSERT_EQ(hex(suite_table_buffers(t, nullptr)), hex(0));
    EngineStatement* read = read_statement(t);
    const void* values = read->select_list.values;
    read->open_flag = 0;  // the fetch has started
    // A mark that neither BUFFSIZE=7 nor the default of 250 would produce, so a recalculation
    // would show.
    read->rows_per_buffer = 99;
    // Success without work: during a read both calls return 0 and leave the row count and arrays
    // alone, since the running fetch still uses them.
    EXPECT_EQ(suite_table_buffers(t, nullptr), 0);
    EXPECT_EQ(read->rows_per_buffer, 99u);
    EXPECT_EQ(read->select_list.values, values);
    EXPECT_EQ(suite_table_release_buffers(t), 0);
    EXPECT_EQ(read->select_list.values, values) << "the arrays stay while the read runs";
}

// At 24 bytes a row, this row count goes far past the size limit. The call fails with its own
// status and leaves no array behind.
TEST_F(ReadBuffersTest, RowArraysTooLargeForOneFetch) {
    SuiteTableOptions* t = open_table("T1", "BUFFSIZE=2147483647");
    describe_by_hand(t, {8, 10});
    EXPECT_EQ(hex(suite_table_buffers(t, nullptr)), hex(0x80025854));
    EXPECT_EQ(read_statement(t)->select_list.values, nullptr);
    EXPECT_EQ(host_status_text(host, 0x80025854), "The row buffer would be larger than 2147483647 bytes.");
}

}  // namespace
}  // namespace stmttest
