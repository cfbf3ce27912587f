// Direct-path load through the layer: the rejected rows recorded in the
// engine's entries and skipped, the error limit that loads what was
// converted and finishes the load, the finish that commits, and a prepare
// that Oracle refuses.
#include <cstring>
#include <string>
#include <vector>

#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

constexpr int16_t kNull = -1;
constexpr uint32_t kRows = 10;

class DirPathTest : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE T (ID NUMBER NOT NULL, S VARCHAR2(10))"));
        set_.column(0).external_type = SQLT_FLT;
        set_.column(0).buffer_length = 8;
        set_.column(0).oracle_type = SQLT_NUM;
        set_.column(1).external_type = SQLT_CHR;
        set_.column(1).buffer_length = 10;
        set_.column(1).oracle_type = SQLT_CHR;
        std::memcpy(set_.column(0).name, "ID", 2);
        set_.column(0).name_length = 2;
        std::memcpy(set_.column(1).name, "S", 1);
        set_.column(1).name_length = 1;
        set_.lay_out(kRows);
        std::memset(&load_, 0, sizeof load_);
        std::memcpy(load_.table_name, "T", 1);
        load_.table_name_length = 1;
        load_.column_count = 2;
        load_.column_array_rows = kRows;
        load_.stream_buffer_bytes = 256000;
        load_.date_cache_size = 1000;
        load_.skip_index_maintenance = kCliDirPathNotGiven;
        load_.skip_unusable_indexes = kCliDirPathNotGiven;
        load_.bind_set = set_.set();
        load_.rejected = entries_.data();
    }

    // Fills the arrays with ids from `first`; rows listed get a NULL id.
    void fill(int first, const std::vector<uint32_t>& null_rows) {
        for (uint32_t r = 0; r < kRows; ++r) {
            double id = first + static_cast<int>(r);
            std::memcpy(set_.value(r, 0), &id, sizeof id);
            set_.indicator(r, 0) = 0;
            for (uint32_t n : null_rows)
                if (n == r) set_.indicator(r, 0) = kNull;
            std::string text = "s" + std::to_string(r);
            std::memcpy(set_.value(r, 1), text.data(), text.size());
            set_.length(r, 1) = static_cast<uint16_t>(text.size());
        }
    }

    int64_t rows_in_t() {
        int64_t n = -1;
        EXPECT_EQ(observe_sql(&c_, "SELECT count(*) FROM T", &n), 0);
        return n;
    }

    ColumnSet set_{2};
    CliDirPathLoad load_{};
    std::vector<BulkLoadErrorEntry> entries_ = std::vector<BulkLoadErrorEntry>(kRows);
};

TEST_F(DirPathTest, RejectedRowsAreRecordedAndSkippedUntilTheLimit) {
    struct Case {
        const char* what;
        uint32_t limit;
        std::vector<uint32_t> failing;
        int32_t result;
        uint64_t loaded;
        bool finished;
        std::vector<uint64_t> records;
    };
    const Case cases[] = {
        {"no failure", 0, {}, 0, 10, false, {}},
        {"a row in the middle", 0, {4}, 0, 9, false, {5}},
        {"the last row", 0, {9}, 0, 9, false, {10}},
        {"three rows, limit 3", 3, {1, 3, 6}, -1400, 4, true, {2, 4, 7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(observe_sql(&c_, "DELETE FROM T"), 0);
        ASSERT_EQ(observe_sql(&c_, "COMMIT"), 0);
        LayerStatement s(&c_);
        load_.errors_allowed = k.limit;
        load_.flags = 0;
        load_.rows_loaded = load_.rows_rejected = load_.rows_processed = 0;
        ASSERT_EQ(cli_dirpath_prepare(&c_.conn, &s.stmt, &load_, nullptr), 0) << s.text();
        EXPECT_EQ(load_.column_array_columns, 2u);
        fill(1, k.failing);
        EXPECT_EQ(cli_dirpath_load(nullptr, &s.stmt, &load_, set_.set(), kRows, 0, nullptr), k.result) << s.text();
        EXPECT_EQ(load_.rows_loaded, k.loaded);
        EXPECT_EQ(load_.rows_rejected, k.failing.size());
        EXPECT_EQ((load_.flags & kCliDirPathFinished) != 0, k.finished);
        for (size_t i = 0; i < k.records.size(); ++i) {
            EXPECT_EQ(entries_[i].record, k.records[i]);
            EXPECT_EQ(entries_[i].column, 1);
            EXPECT_EQ(entries_[i].oracle_code, 1400);
            EXPECT_EQ(std::string(entries_[i].message).rfind("ORA-01400: cannot insert NULL", 0), 0u)
                << entries_[i].message;
        }
        EXPECT_EQ(cli_dirpath_finish(&c_.conn, &s.stmt, &load_, nullptr), 0) << s.text();
        EXPECT_EQ(load_.context, nullptr);
        EXPECT_EQ(rows_in_t(), static_cast<int64_t>(k.loaded));
    }
}

TEST_F(DirPathTest, AFailingStreamLoadOrFinishIsReturnedAndItsRowsAreNotCounted) {
    struct Case {
        const char* what;
        const char* fail_call;
        uint32_t limit;
        std::vector<uint32_t> failing;
        uint64_t loaded;
        bool finished;
    };
    const Case cases[] = {
        {"every row converted", "OCIDirPathLoadStream:1031", 0, {}, 0, false},
        {"rows before a rejected one", "OCIDirPathLoadStream:1031", 0, {4}, 0, false},
        {"rows before the last row", "OCIDirPathLoadStream:1031", 0, {9}, 0, false},
        {"the load at the error limit", "OCIDirPathLoadStream:1031", 1, {4}, 0, false},
        {"the finish at the error limit", "OCIDirPathFinish:1031", 1, {4}, 4, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setenv("ZELOCI_FAIL_CALL", k.fail_call, 1);
        ASSERT_EQ(cli_disconnect(&c_.conn), 0) << c_.text();
        ASSERT_EQ(env_and_connect(&c_, {"scott", "tiger", "ORCL"}), 0) << c_.text();
        unsetenv("ZELOCI_FAIL_CALL");
        LayerStatement s(&c_);
        load_.errors_allowed = k.limit;
        load_.flags = 0;
        load_.rows_loaded = load_.rows_rejected = load_.rows_processed = 0;
        ASSERT_EQ(cli_dirpath_prepare(&c_.conn, &s.stmt, &load_, nullptr), 0) << s.text();
        fill(1, k.failing);
        EXPECT_EQ(cli_dirpath_load(nullptr, &s.stmt, &load_, set_.set(), kRows, 0, nullptr), -1031) << s.text();
        EXPECT_EQ(load_.rows_loaded, k.loaded);
        EXPECT_EQ(load_.rows_rejected, k.failing.size());
        EXPECT_EQ((load_.flags & kCliDirPathFinished) != 0, k.finished);
        EXPECT_NE(load_.context, nullptr);
    }
}

TEST_F(DirPathTest, LoadsAccumulateAndOnlyTheFirstSkipsRows) {
    LayerStatement s(&c_);
    load_.rows_to_skip = 3;
    ASSERT_EQ(cli_dirpath_prepare(&c_.conn, &s.stmt, &load_, nullptr), 0) << s.text();
    EXPECT_EQ(load_.row_offset, 3u);
    fill(1, {});
    ASSERT_EQ(cli_dirpath_load(nullptr, &s.stmt, &load_, set_.set(), kRows, 0, nullptr), 0) << s.text();
    fill(11, {});
    ASSERT_EQ(cli_dirpath_load(nullptr, &s.stmt, &load_, set_.set(), 4, 0, nullptr), 0) << s.text();
    EXPECT_EQ(load_.rows_loaded, 11u);
    EXPECT_EQ(load_.rows_processed, 11u);
    ASSERT_EQ(cli_dirpath_finish(&c_.conn, nullptr, &load_, nullptr), 0);
    EXPECT_EQ(rows_in_t(), 11);
    EXPECT_EQ(cli_dirpath_finish(&c_.conn, nullptr, &load_, nullptr), 0) << "a finished load finishes at once";
}

TEST_F(DirPathTest, APrepareOracleRefusesReturnsItsError) {
    LayerStatement s(&c_);
    std::memcpy(load_.table_name, "NOPE", 4);
    load_.table_name_length = 4;
    EXPECT_EQ(cli_dirpath_prepare(&c_.conn, &s.stmt, &load_, nullptr), -942);
    EXPECT_EQ(s.text().rfind("ORA-00942", 0), 0u) << s.text();
    EXPECT_EQ(cli_dirpath_finish(&c_.conn, &s.stmt, &load_, nullptr), 0) << "the context goes with the finish";
    EXPECT_EQ(load_.context, nullptr);
}

}  // namespace
}  // namespace clitest
