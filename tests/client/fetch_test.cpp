// Define and fetch through the layer into row arrays laid out as the engine
// lays them out: values of each external type, NULLs, blank-padded CHAR,
// cumulative counts over several fetches, the last batch, truncation.
#include <cstring>
#include <string>
#include <vector>

#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

constexpr int16_t kNull = -1;
constexpr int32_t kNoData = -1403;

// The tests follow one path: fill makes known rows, a query is described, its columns are defined
// over the arrays of a ColumnSet, and cli_fetch writes into those arrays.
class FetchTest : public StatementTest {
protected:
    // Fills T (ID, S) with `rows` rows through one array insert.
    void fill(uint32_t rows) {
        ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE T (ID NUMBER, S VARCHAR2(12))"));
        // With no rows the table stays empty, for the case in which the very first fetch must
        // report no data.
        if (rows == 0) return;
        LayerStatement s(&c_);
        ASSERT_EQ(cli_prepare(nullptr, &s.stmt, "INSERT INTO T (ID, S) VALUES (:ID, :S)", nullptr), 0) << s.text();
        ColumnSet set(2);
        // The columns stand in the order of the placeholders, :ID at 0 and :S at 1, and the loop
        // below addresses them by these indexes.
        CliColumn& id = set.column(0);
        std::memcpy(id.placeholder, ":ID", 3);
        id.placeholder_length = 3;
        id.external_type = SQLT_FLT;
        id.buffer_length = 8;
        CliColumn& text = set.column(1);
        std::memcpy(text.placeholder, ":S", 2);
        text.placeholder_length = 2;
        text.external_type = SQLT_CHR;
        text.buffer_length = 12;
        // Comes after the types and buffer lengths, from which the slots are laid out, and before
        // the row values are written into those slots.
        set.lay_out(rows);
        // Row r gets the ID r + 1 and the text "s" with the same number, so row 0 holds 1 and
        // "s1". The fetch tests compute what they expect by this rule.
        for (uint32_t r = 0; r < rows; ++r) {
            double v = r + 1;
            std::memcpy(set.value(r, 0), &v, sizeof v);
            std::string t = "s" + std::to_string(r + 1);
            std::memcpy(set.value(r, 1), t.data(), t.size());
            // The text is copied without a terminator, so the bind needs its length for each row.
            set.length(r, 1) = static_cast<uint16_t>(t.size());
        }
        ASSERT_EQ(cli_bind_columns(nullptr, &s.stmt, set.set()), 0) << s.text();
        int32_t errors = 0;
        int32_t done = 0;
        ASSERT_EQ(cli_array_execute(&c_.conn, &s.stmt, rows, 0, &errors, &done, nullptr), 0) << s.text();
        // A result of 0 alone would not show that the whole array went in, so the count of rows
        // done is checked too.
        ASSERT_EQ(done, static_cast<int32_t>(rows));
    }
};

TEST_F(FetchTest, CumulativeCountsOverSeveralFetchesAndTheLastBatch) {
    struct Case {
        uint32_t rows;
        uint32_t per_fetch;
        std::vector<uint64_t> counts;  // after each fetch; the last one ends with -1403
    };
    // With 250 rows by 100, the third fetch brings the last 50 rows and -1403 together, so rows
    // must be read even on that result. With 200 by 100, the second fetch fills its batch and
    // returns 0. Only a third one finds the end, and the total stays at 200.
    const Case cases[] = {
        {250, 100, {100, 200, 250}},
        {200, 100, {100, 200, 200}},
        {0, 10, {0}},
        {1, 1, {1, 1}},
        {7, 50, {7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.rows) + " rows, " + std::to_string(k.per_fetch) + " per fetch");
        ASSERT_NO_FATAL_FAILURE(fill(k.rows));
        LayerStatement s(&c_);
        ColumnSet* set = nullptr;
        ASSERT_NO_FATAL_FAILURE(open_query(&s, "SELECT ID, S FROM T ORDER BY ID", k.per_fetch, &set));
        uint64_t delivered = 0;
        for (size_t call = 0; call < k.counts.size(); ++call) {
            // A marker that fits no expected total, so the empty table's 0 must really have been
            // written by the fetch.
            uint64_t total = 0xDEAD;
            int32_t r = cli_fetch(nullptr, &s.stmt, k.per_fetch, &total, nullptr);
            bool last = call + 1 == k.counts.size();
            EXPECT_EQ(r, last ? kNoData : 0) << "fetch " << call << ": " << s.text();
            EXPECT_EQ(total, k.counts[call]) << "fetch " << call;
            // The new rows of this call are in the arrays from row 0 on.
            for (uint64_t row = 0; delivered + row < total; ++row) {
                // The total is cumulative but the arrays are filled anew. After totals of 100 and
                // then 200, array row 0 holds the ID 101.
                auto r32 = static_cast<uint32_t>(row);
                EXPECT_EQ(set->number(r32, 0), static_cast<double>(delivered + row + 1));
                EXPECT_EQ(set->text(r32, 1), "s" + std::to_string(delivered + row + 1));
            }
            delivered = total;
        }
        // The next case creates the table again under the same name.
        ASSERT_NO_FATAL_FAILURE(exec("DROP TABLE T"));
    }
}

TEST_F(FetchTest, ValuesOfEachExternalTypeLandInTheirSlots) {
    ASSERT_NO_FATAL_FAILURE(exec(
        "CREATE TABLE V (N NUMBER, C CHAR(6), V VARCHAR2(8), D DATE, R RAW(4), BD BINARY_DOUBLE, TZ TIMESTAMP(2) "
        "WITH TIME ZONE)"));
    ASSERT_NO_FATAL_FAILURE(exec(
        "INSERT INTO V VALUES (12.5, 'ab', 'xyz', TO_DATE('05MAR2021:07:08:09','DDMONYYYY:HH24:MI:SS',"
        "'NLS_DATE_LANGUAGE=American'), '0A0B0C', 0.25, NULL)"));
    // Gives a row of NULLs in all columns. NULLS LAST in the query makes it array row 1, after the
    // row with values.
    ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO V (N) VALUES (NULL)"));
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    // The batch of 4 is larger than the two rows, so the single fetch below delivers both and
    // reports no data at once.
    ASSERT_NO_FATAL_FAILURE(open_query(&s, "SELECT N, C, V, D, R, BD, TZ FROM V ORDER BY N NULLS LAST", 4, &set));
    // Strides as the engine computes them: 8 + 8 + 8 + 8 + 8 + 8 + 96 value
    // bytes, 7 indicator slots, 3 length slots (C, V and TZ travel as text).
    EXPECT_EQ(set->set()->value_stride, 144u);
    EXPECT_EQ(set->set()->indicator_stride, 56u);
    EXPECT_EQ(set->set()->length_stride, 24u);
    // A number has a fixed size, so its column gets no length array.
    EXPECT_EQ(set->column(0).lengths, nullptr);
    uint64_t total = 0;
    EXPECT_EQ(cli_fetch(nullptr, &s.stmt, 4, &total, nullptr), kNoData) << s.text();
    ASSERT_EQ(total, 2u);

    EXPECT_EQ(set->number(0, 0), 12.5);
    EXPECT_EQ(set->text(0, 1), "ab    ") << "CHAR comes blank-padded";
    EXPECT_EQ(set->text(0, 2), "xyz");
    // Oracle's seven-byte DATE: century and year each plus 100, month, day, then hour, minute and
    // second each plus 1. The year 2021 gives 120 and 121, and 07:08:09 gives 8, 9, 10.
    const unsigned char date[7] = {120, 121, 3, 5, 8, 9, 10};
    EXPECT_EQ(std::memcmp(set->value(0, 3), date, 7), 0);
    // The RAW slot begins with a two-byte length, and the data follows from offset 2.
    uint16_t raw_length = 0;
    std::memcpy(&raw_length, set->value(0, 4), 2);
    EXPECT_EQ(raw_length, 3);
    EXPECT_EQ(std::memcmp(set->value(0, 4) + 2, "\x0A\x0B\x0C", 3), 0);
    EXPECT_EQ(set->number(0, 5), 0.25);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(set->indicator(0, i), 0) << i;
    EXPECT_EQ(set->indicator(0, 6), kNull);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(set->indicator(1, i), kNull) << i;
}

TEST_F(FetchTest, ATruncatedValueIsDeliveredCutAndTheFetchSucceeds) {
    ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE T (S VARCHAR2(20))"));
    ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO T VALUES ('abcdefghij')"));
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(describe(&s, "SELECT S FROM T", &set));
    set->column(0).buffer_length = 4;  // as the engine may narrow it for a format
    // The slots are laid out again after the narrowing and before the define, which hands their
    // addresses to the statement.
    set->lay_out(10);
    ASSERT_EQ(cli_define_columns(&c_.conn, &s.stmt, set->set(), 0, 10), 0) << s.text();
    ASSERT_EQ(cli_execute(&c_.conn, &s.stmt, 0, 0, nullptr), 0) << s.text();
    uint64_t total = 0;
    // The truncation is not a failure: the result is 0 and the row is counted, while the error
    // block still carries ORA-01406.
    EXPECT_EQ(cli_fetch(nullptr, &s.stmt, 1, &total, nullptr), 0) << s.text();
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(s.stmt.error.oracle_code, 1406);
    EXPECT_EQ(s.text().rfind("ORA-01406: ", 0), 0u) << s.text();
    EXPECT_EQ(set->text(0, 0), "abcd");
    EXPECT_EQ(set->indicator(0, 0), 10) << "the indicator holds the original length";
    // The cut row was consumed, so the next fetch finds the end and the cumulative total stays at
    // 1.
    EXPECT_EQ(cli_fetch(nullptr, &s.stmt, 1, &total, nullptr), kNoData) << s.text();
    EXPECT_EQ(total, 1u);
}

TEST_F(FetchTest, AReExecuteStartsTheCumulativeCountAgain) {
    ASSERT_NO_FATAL_FAILURE(fill(3));
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_query(&s, "SELECT ID FROM T ORDER BY ID", 2, &set));
    uint64_t total = 0;
    EXPECT_EQ(cli_fetch(nullptr, &s.stmt, 2, &total, nullptr), 0) << s.text();
    EXPECT_EQ(total, 2u);
    // A re-execute starts the count again.
    ASSERT_EQ(cli_execute(&c_.conn, &s.stmt, 0, 0, nullptr), 0) << s.text();
    // Asks for fewer rows than the arrays hold. The total is 1, not 3, and row 0 is the first ID
    // again, so both the count and the cursor have started over.
    EXPECT_EQ(cli_fetch(nullptr, &s.stmt, 1, &total, nullptr), 0) << s.text();
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(set->number(0, 0), 1.0);
}

}  // namespace
}  // namespace clitest
