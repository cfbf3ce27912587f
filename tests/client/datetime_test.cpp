// TIMESTAMP and INTERVAL columns fetched into per-row descriptors and split
// into parts through the layer; the descriptors' release and renewal; the
// text-to-interval conversion.
#include <cstring>
#include <string>

#include "tests/client/oci_call_switches.h"
#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

// Stores two rows of timestamps and intervals, fetches them into descriptors and checks how the
// layer splits, frees, renews and overwrites those descriptors. SetUp creates the table, and each
// test calls fetch_all first, because the split calls read descriptors that a fetch has filled.
// Output records are filled with sentinel values before a call, so a part the layer did not write
// can be told from one it set to 0.
constexpr int32_t kSentinel = 0x5A5A5A5A;
// As one byte this is 171, which is no valid month, day, hour, minute or second, so a field still
// holding it was not written.
constexpr uint8_t kSentinelByte = 0xAB;
// Twice the number of stored rows, so one fetch reaches the end of the data and two rows of
// descriptors stay unfilled.
constexpr uint32_t kRows = 4;

// Column positions of the query below.
constexpr size_t kTs = 0;
constexpr size_t kTl = 1;
constexpr size_t kYm = 2;
constexpr size_t kDs = 3;

// The select list has to keep the order of the column positions above, and ORDER BY makes row 0
// the record with ID 1.
constexpr const char* kQuery = "SELECT TS, TL, YM, DS FROM D ORDER BY ID";

CliIntervalParts sentinel_interval() {
    return {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
}

// Fills the record bytewise, so the spare byte that expect_datetime checks holds the sentinel too.
CliDatetimeParts sentinel_datetime() {
    CliDatetimeParts p;
    std::memset(&p, kSentinelByte, sizeof p);
    return p;
}

class DatetimeTest : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(exec(
            "CREATE TABLE D (ID NUMBER, TS TIMESTAMP(9), TL TIMESTAMP(9) WITH LOCAL TIME ZONE, "
            "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY TO SECOND(9))"));
        // A leap day with all nine fraction digits. 27 months are 2 years and 3 months; 86401.5
        // seconds are 1 day, 1 second and 500000000 nanoseconds, with hours and minutes really 0.
        ASSERT_NO_FATAL_FAILURE(exec(
            "INSERT INTO D VALUES (1, "
            "TO_TIMESTAMP('29FEB2024:13:45:59.123456789','DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'), "
            "TO_TIMESTAMP('29FEB2024:13:45:59.123456789','DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'), "
            "NUMTOYMINTERVAL(27,'MONTH'), NUMTODSINTERVAL(86401.5,'SECOND'))"));
        // Dates at the far ends, years 1 and 9999, and negative intervals. -14 months are -1 year
        // and -2 months; -90061.25 seconds are minus one each of day, hour, minute and second, and
        // -250000000 nanoseconds.
        ASSERT_NO_FATAL_FAILURE(exec(
            "INSERT INTO D VALUES (2, "
            "TO_TIMESTAMP('01JAN0001:00:00:00','DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'), "
            "TO_TIMESTAMP('31DEC9999:23:59:59.5','DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'), "
            "NUMTOYMINTERVAL(-14,'MONTH'), NUMTODSINTERVAL(-90061.25,'SECOND'))"));
    }

    // Opens the query and fetches both rows.
    void fetch_all(LayerStatement* s, ColumnSet** out) {
        ColumnSet* set = nullptr;
        ASSERT_NO_FATAL_FAILURE(open_query(s, kQuery, kRows, &set));
        uint64_t total = 0;
        // -1403 is Oracle's "no data found": four rows were asked for and two exist. The rows
        // already read still count in total, so this result is the expected end and not a failure.
        ASSERT_EQ(cli_fetch(nullptr, &s->stmt, kRows, &total, nullptr), -1403) << s->text();
        ASSERT_EQ(total, 2u);
        *out = set;
    }

    void TearDown() override {
        // Repeated here so that a test that ends early cannot leave the failure switched on for
        // the next one.
        datetime_time_fails(false);
        StatementTest::TearDown();
    }
};

// The record must come from sentinel_datetime, or the check of the spare byte fails whatever the
// layer did.
void expect_datetime(const CliDatetimeParts& p, int year, int month, int day, int hour, int minute, int second,
                     uint32_t nanoseconds) {
    EXPECT_EQ(p.year, year);
    EXPECT_EQ(p.month, month);
    EXPECT_EQ(p.day, day);
    EXPECT_EQ(p.hour, hour);
    EXPECT_EQ(p.minute, minute);
    EXPECT_EQ(p.second, second);
    EXPECT_EQ(p.nanoseconds, nanoseconds);
    EXPECT_EQ(p.unwritten, kSentinelByte) << "the spare byte is not written";
}

TEST_F(DatetimeTest, TimestampsSplitIntoDateAndTimeParts) {
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(fetch_all(&s, &set));
    struct Case {
        uint32_t row;
        size_t column;
        int year, month, day, hour, minute, second;
        uint32_t nanoseconds;
    };
    const Case cases[] = {
        {0, kTs, 2024, 2, 29, 13, 45, 59, 123456789},
        {0, kTl, 2024, 2, 29, 13, 45, 59, 123456789},
        {1, kTs, 1, 1, 1, 0, 0, 0, 0},
        {1, kTl, 9999, 12, 31, 23, 59, 59, 500000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("row " + std::to_string(k.row) + ", column " + std::to_string(k.column));
        // A fresh record for each case; parts left over from the previous one could hide a missing
        // write.
        CliDatetimeParts p = sentinel_datetime();
        EXPECT_EQ(cli_datetime_parts(&s.stmt, set->descriptor_slot(k.row, k.column), &p), 0) << s.text();
        expect_datetime(p, k.year, k.month, k.day, k.hour, k.minute, k.second, k.nanoseconds);
    }
}

TEST_F(DatetimeTest, IntervalsFillOnlyTheirOwnParts) {
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(fetch_all(&s, &set));
    EXPECT_EQ(set->column(kYm).external_type, SQLT_INTERVAL_YM);
    EXPECT_EQ(set->column(kDs).external_type, SQLT_INTERVAL_DS);
    struct Case {
        uint32_t row;
        size_t column;
        CliIntervalParts expected;
    };
    const int32_t x = kSentinel;
    const Case cases[] = {
        {0, kYm, {2, 3, x, x, x, x, x}},
        {1, kYm, {-1, -2, x, x, x, x, x}},  // a negative interval: every part negative
        {0, kDs, {x, x, 1, 0, 0, 1, 500000000}},
        {1, kDs, {x, x, -1, -1, -1, -1, -250000000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("row " + std::to_string(k.row) + ", column " + std::to_string(k.column));
        CliIntervalParts p = sentinel_interval();
        // The described type tells the split call which kind of interval the descriptor holds, and
        // so which group of parts to fill.
        uint32_t type = set->column(k.column).external_type;
        EXPECT_EQ(cli_interval_parts(&s.stmt, set->descriptor_slot(k.row, k.column), &p, type), 0) << s.text();
        // Comparing whole records also catches a write to a part of the other kind, which must
        // still hold the sentinel.
        EXPECT_EQ(std::memcmp(&p, &k.expected, sizeof p), 0)
            << p.years << " " << p.months << " " << p.days << " " << p.hours << " " << p.minutes << " "
            << p.seconds << " " << p.nanoseconds;
    }
}

// A failure in the second half of the split does not discard the first: the call returns -1, yet
// year, month and day are set, while the hour keeps its sentinel.
TEST_F(DatetimeTest, AnUnreadableTimeStillDeliversTheDate) {
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(fetch_all(&s, &set));
    CliDatetimeParts p = sentinel_datetime();
    // Switched on only around the split, so the fetch before it runs undisturbed.
    datetime_time_fails(true);
    int32_t r = cli_datetime_parts(&s.stmt, set->descriptor_slot(0, kTs), &p);
    datetime_time_fails(false);
    EXPECT_EQ(r, -1) << "the time part's failure";
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 2);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, kSentinelByte);
}

// Follows the descriptors through one life cycle: define allocates, a repeated define reuses, free
// clears the flag and the pointers, and a later define allocates again. All four rows are checked,
// although the fetch filled only two.
TEST_F(DatetimeTest, FreedDescriptorsAreMarkedFreeAndTheNextDefineMakesNewOnes) {
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(fetch_all(&s, &set));
    for (size_t i = 0; i < set->count(); ++i) {
        EXPECT_NE(set->column(i).flags & kCliColDescriptorsAllocated, 0u) << i;
        for (uint32_t r = 0; r < kRows; ++r) EXPECT_NE(set->descriptor(r, i), nullptr) << i << "/" << r;
    }
    // A second define keeps the descriptors it has.
    void* kept = set->descriptor(0, kTs);
    ASSERT_EQ(cli_define_columns(&c_.conn, &s.stmt, set->set(), 0, kRows), 0) << s.text();
    EXPECT_EQ(set->descriptor(0, kTs), kept);

    ASSERT_EQ(cli_free_descriptors(&s.stmt, set->set(), kRows), 0) << s.text();
    for (size_t i = 0; i < set->count(); ++i) {
        EXPECT_EQ(set->column(i).flags & kCliColDescriptorsAllocated, 0u) << i;
        for (uint32_t r = 0; r < kRows; ++r) EXPECT_EQ(set->descriptor(r, i), nullptr) << i << "/" << r;
    }
    // Nothing is freed twice.
    EXPECT_EQ(cli_free_descriptors(&s.stmt, set->set(), kRows), 0) << s.text();

    ASSERT_EQ(cli_define_columns(&c_.conn, &s.stmt, set->set(), 0, kRows), 0) << s.text();
    for (size_t i = 0; i < set->count(); ++i) {
        for (uint32_t r = 0; r < kRows; ++r) EXPECT_NE(set->descriptor(r, i), nullptr) << i << "/" << r;
    }
    // The earlier fetch ran the cursor to its end, so the query is executed again before the new
    // descriptors can be filled.
    ASSERT_EQ(cli_execute(&c_.conn, &s.stmt, 0, 0, nullptr), 0) << s.text();
    uint64_t total = 0;
    ASSERT_EQ(cli_fetch(nullptr, &s.stmt, kRows, &total, nullptr), -1403) << s.text();
    CliDatetimeParts p = sentinel_datetime();
    EXPECT_EQ(cli_datetime_parts(&s.stmt, set->descriptor_slot(0, kTs), &p), 0) << s.text();
    expect_datetime(p, 2024, 2, 29, 13, 45, 59, 123456789);
    EXPECT_EQ(cli_free_descriptors(&s.stmt, set->set(), kRows), 0) << s.text();
}

// The conversion writes into a descriptor that already exists, here the fetched interval of row 0,
// and reading it back proves the old value of 1 day and 1.5 seconds is gone. The status is OCI's
// own, not a negated Oracle code such as the -1403 of cli_fetch.
TEST_F(DatetimeTest, IntervalFromTextReturnsTheRawStatus) {
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(fetch_all(&s, &set));
    const std::string good = "+02 03:04:05.000000600";
    EXPECT_EQ(cli_interval_from_text(&s.stmt, set->descriptor_slot(0, kDs), good.data(),
                                     static_cast<int32_t>(good.size())),
              OCI_SUCCESS);
    CliIntervalParts p = sentinel_interval();
    EXPECT_EQ(cli_interval_parts(&s.stmt, set->descriptor_slot(0, kDs), &p, SQLT_INTERVAL_DS), 0) << s.text();
    EXPECT_EQ(p.days, 2);
    EXPECT_EQ(p.hours, 3);
    EXPECT_EQ(p.minutes, 4);
    EXPECT_EQ(p.seconds, 5);
    // The fraction .000000600 has nine digits, so it counts nanoseconds directly.
    EXPECT_EQ(p.nanoseconds, 600);

    const std::string bad = "not an interval";
    // Empties the message first, so that a length of 0 afterwards shows the failed conversion
    // wrote none.
    s.clear_message();
    EXPECT_EQ(cli_interval_from_text(&s.stmt, set->descriptor_slot(0, kDs), bad.data(),
                                     static_cast<int32_t>(bad.size())),
              OCI_ERROR);
    EXPECT_EQ(s.length, 0) << "nothing is captured";
}

}  // namespace
}  // namespace clitest
