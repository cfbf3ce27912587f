// Dates, times, datetimes and intervals: Oracle's DATE bytes and descriptor
// parts to the suite's values (with the calendar's year rules), the texts
// made at each width, and the exact TO_DATE / TO_TIMESTAMP / NUMTO*INTERVAL
// pieces appended through ZELGATE's text buffer.
#include "engine/core/date_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "tests/support/host_fixture.h"

namespace {

// Dates count days and datetimes count seconds from the same origin, so a day constant times this
// gives the datetime value of that midnight: k1Jan2000 * kDay is 14610 * 86400 = 1262304000.
constexpr double kDay = 86400.0;
// Days from 1 January 1960 of a few dates (proleptic Gregorian, with the
// calendar's rule that years divisible by 4000 are not leap years).
constexpr double k1Jan2000 = 14610;
// 33 years of 365 days and 9 leap days make 12054 days up to 1 January 1993, and 19 October lies
// 291 days into that year: 12054 + 291 = 12345.
constexpr double k19Oct1993 = 12345;
constexpr double k1Jan1900 = -21914;
// 378 years of 365 days plus 91 leap days before 1960, with 1700, 1800 and 1900 counted as common
// years. The tests below accept this day and refuse the one before it.
constexpr double k1Jan1582 = -138061;
constexpr double k29Feb2000 = 14669;
constexpr double k29Feb2024 = 23435;
// 745095 days lead up to 1 January 4000 and 31 + 28 more reach 1 March. With a 29 February in that
// year the count would be 745155, so this constant tells the two leap rules apart.
constexpr double k1Mar4000 = 745154;
// By now the rule has dropped two leap days, those of 4000 and 8000, so the value is 2 below the
// plain Gregorian count.
constexpr double k1Mar8000 = 2206123;
// The last day the conversion accepts. Five leap days are missing by now: those of 4000, 8000,
// 12000, 16000 and 20000.
constexpr double k31Dec20000 = 6589335;

// Gives each test a started engine and one SQL text buffer that is made, reset and freed through
// the engine's slots. Appends add to what the buffer already holds, so a test that runs several
// SQL cases has to call reset_sql before each of them.
class DateValuesTest : public HostTest {
protected:
    // The configuration is filled in before start_engine.
    // FormattedTextIsTracedUnderRoutineEntryTracing depends on routine_entry being on from here.
    void SetUp() override {
        config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = "qbcli12";
        config.trace.routine_entry = 1;
        start_engine();
        auto create = engine_slot_fn<GateSqlbufCreateFn>(engine.engine, kSlotGateSqlbufCreate);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use sql without checking it again.
        ASSERT_EQ(create(engine_pool(engine.engine), &sql, 64), 0);
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and sql.text is still null if the buffer was not
        // made. The buffer is freed before the base class tears down because the free function is
        // reached through the engine's slots.
        if (sql.text != nullptr) engine_slot_fn<GateSqlbufFreeFn>(engine.engine, kSlotGateSqlbufFree)(&sql);
        HostTest::TearDown();
    }
    // The string is built from the counted length, so the comparison does not depend on a
    // terminating zero in the buffer.
    std::string sql_text() const { return std::string(sql.text, static_cast<size_t>(sql.length)); }
    // The ASSERT returns from this helper alone; a test that calls it carries on after a failed
    // reset, with the failure recorded.
    void reset_sql() { ASSERT_EQ(engine_slot_fn<GateSqlbufResetFn>(engine.engine, kSlotGateSqlbufReset)(&sql), 0); }
    // Returns the matching trace lines in the order host_trace_lines gives them. Comparing the
    // result with a one-element vector therefore checks both the text and that the line was
    // written once.
    std::vector<std::string> trace_with(const std::string& part) {
        std::vector<std::string> found;
        for (const std::string& line : host_trace_lines(host)) {
            if (line.find(part) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    SqlTextBuffer sql{};
};

// Builds a column with known starting values. External type 96 and buffer length 777 are markers:
// a test that still finds them knows that the call did not touch the column. The placeholder is
// copied without a bounds check, so it must fit CliColumn's array, and it is read by its length.
CliColumn make_column(uint32_t flags, int8_t scale, int16_t precision = 0, uint16_t oracle_type = 0,
                      const std::string& placeholder = "") {
    CliColumn c{};
    c.flags = flags;
    c.scale = scale;
    c.precision = precision;
    c.oracle_type = oracle_type;
    std::memcpy(c.placeholder, placeholder.data(), placeholder.size());
    c.placeholder_length = static_cast<uint32_t>(placeholder.size());
    c.external_type = 96;
    c.buffer_length = 777;
    return c;
}

// ---------------------------------------------------------------------------
// Oracle values to the suite's values.
// ---------------------------------------------------------------------------

TEST_F(DateValuesTest, DateBytesGiveTheValueOfTheirDateClass) {
    // The seven bytes are century + 100, year of the century + 100, month, day, then hour, minute
    // and second each + 1. So {119, 193, 10, 19, 1, 1, 1} is 19 October 1993 at 00:00:00, and a
    // clock of 24, 60, 60 is 23:59:59, or 86399 seconds. Before 1960 the clock still counts
    // forward from midnight: noon on day -1 is -86400 + 43200 = -43200.
    struct Case {
        const char* what;
        uint8_t bytes[7];
        int32_t date_class;
        Status result;
        double value;
    } const cases[] = {
        {"2000-01-01 midnight, date", {120, 100, 1, 1, 1, 1, 1}, kDateClassDate, 0, k1Jan2000},
        {"2000-01-01 midnight, datetime", {120, 100, 1, 1, 1, 1, 1}, kDateClassDatetime, 0, k1Jan2000 * kDay},
        {"2000-01-01 midnight, time", {120, 100, 1, 1, 1, 1, 1}, kDateClassTime, 0, 0},
        {"end of day, datetime", {120, 100, 1, 1, 24, 60, 60}, kDateClassDatetime, 0, k1Jan2000 * kDay + 86399},
        {"end of day, time", {120, 100, 1, 1, 24, 60, 60}, kDateClassTime, 0, 86399},
        {"end of day, date drops the clock", {120, 100, 1, 1, 24, 60, 60}, kDateClassDate, 0, k1Jan2000},
        {"19 Oct 1993", {119, 193, 10, 19, 1, 1, 1}, kDateClassDate, 0, k19Oct1993},
        {"31 Dec 1959 is day -1", {119, 159, 12, 31, 1, 1, 1}, kDateClassDate, 0, -1},
        {"31 Dec 1959 noon", {119, 159, 12, 31, 13, 1, 1}, kDateClassDatetime, 0, -kDay + 43200},
        {"1 Jan 1900 12:30", {119, 100, 1, 1, 13, 31, 1}, kDateClassDatetime, 0, k1Jan1900 * kDay + 45000},
        {"first day of 1582", {115, 182, 1, 1, 1, 1, 1}, kDateClassDate, 0, k1Jan1582},
        {"last day of 1581", {115, 181, 12, 31, 1, 1, 1}, kDateClassDate, 1, 0},
        {"century byte 99 (before year 0)", {99, 150, 1, 1, 1, 1, 1}, kDateClassDate, 1, 0},
        {"year byte 99 (before year 0)", {120, 99, 1, 1, 1, 1, 1}, kDateClassDate, 1, 0},
        {"an impossible month", {120, 100, 13, 1, 1, 1, 1}, kDateClassDate, 1, 0},
        {"hour byte 0 in a datetime", {120, 100, 1, 1, 0, 1, 1}, kDateClassDatetime, 1, 0},
        {"no date class", {120, 100, 1, 1, 1, 1, 1}, kDateClassNone, 1, 0},
    };
    for (const Case& c : cases) {
        // No case expects this value, so a call that reports success without storing a result
        // fails the comparison below. After a refusal the value is not looked at.
        double value = -12345.5;
        EXPECT_EQ(oracle_date_to_value(c.bytes, &value, c.date_class), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(value, c.value) << c.what;
        }
    }
}

// The calendar's own rules on leap years and its range, through both the
// DATE bytes and the timestamp parts.
TEST_F(DateValuesTest, YearRulesFollowTheCalendarOfTheSuite) {
    // The year is a signed 16-bit number, which is enough for the negative year and for 20001, the
    // two sides outside the accepted range.
    struct Case {
        const char* what;
        int16_t year;
        uint8_t month;
        uint8_t day;
        Status result;
        double value;
    } const cases[] = {
        {"29 Feb 2000 (divisible by 400)", 2000, 2, 29, 0, k29Feb2000},
        {"29 Feb 2024", 2024, 2, 29, 0, k29Feb2024},
        {"29 Feb 1900 (divisible by 100)", 1900, 2, 29, 1, 0},
        {"29 Feb 2023", 2023, 2, 29, 1, 0},
        {"29 Feb 4000 (divisible by 4000)", 4000, 2, 29, 1, 0},
        {"1 Mar 4000", 4000, 3, 1, 0, k1Mar4000},
        {"29 Feb 8000", 8000, 2, 29, 1, 0},
        {"1 Mar 8000", 8000, 3, 1, 0, k1Mar8000},
        {"1 Jan 1582", 1582, 1, 1, 0, k1Jan1582},
        {"31 Dec 1581", 1581, 12, 31, 1, 0},
        {"31 Dec 20000", 20000, 12, 31, 0, k31Dec20000},
        {"1 Jan 20001", 20001, 1, 1, 1, 0},
        {"year -44", -44, 3, 15, 1, 0},
    };
    for (const Case& c : cases) {
        // The clock fields stay zero, which is midnight in the parts form. The DATE bytes further
        // down need 1, 1, 1 for the same midnight.
        CliDatetimeParts parts{};
        parts.year = c.year;
        parts.month = c.month;
        parts.day = c.day;
        double value = -1.5;
        EXPECT_EQ(oracle_datetime_parts_to_value(&parts, &value, kDateClassDate), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(value, c.value) << c.what;
        }
        // A byte holds at most 255, so the highest century is 255 - 100 = 155 and the highest year
        // 15599. Year 20000 would need a century byte of 300, which the cast would cut, and a
        // negative year would give a negative remainder.
        if (c.year < 0 || c.year > 15599) continue;  // beyond what seven DATE bytes hold
        // For example, 1582 becomes 15 + 100 = 115 and 82 + 100 = 182, and 4000 becomes 140 and
        // 100.
        const uint8_t bytes[7] = {static_cast<uint8_t>(c.year / 100 + 100), static_cast<uint8_t>(c.year % 100 + 100),
                                  c.month, c.day, 1, 1, 1};
        // Set back to the marker because the first conversion has already stored the right answer;
        // without this, a second conversion that stored nothing would still pass.
        value = -1.5;
        EXPECT_EQ(oracle_date_to_value(bytes, &value, kDateClassDate), c.result) << c.what << " (DATE bytes)";
        if (c.result == 0) {
            EXPECT_EQ(value, c.value) << c.what << " (DATE bytes)";
        }
    }
}

// The last field of the parts is the nanoseconds. A tolerance of 0 asks for the exact double. At
// about 1.26e9 seconds neighbouring doubles lie some 2.4e-7 apart, so 1500 ns cannot be held
// exactly in a datetime; 3e-7 allows for that, yet is well below the 1.5e-6 that losing the
// fraction would cost. A time of day is small enough for much tighter limits.
TEST_F(DateValuesTest, TimestampPartsCarryTheirNanoseconds) {
    struct Case {
        const char* what;
        CliDatetimeParts parts;
        int32_t date_class;
        double value;
        double tolerance;
    } const cases[] = {
        {"midnight, datetime", {2000, 1, 1, 0, 0, 0, 0, 0}, kDateClassDatetime, k1Jan2000 * kDay, 0},
        {"1500 ns, datetime", {2000, 1, 1, 0, 0, 0, 0, 1500}, kDateClassDatetime, k1Jan2000 * kDay + 0.0000015, 3e-7},
        {"1500 ns, date drops the fraction", {2000, 1, 1, 0, 0, 0, 0, 1500}, kDateClassDate, k1Jan2000, 0},
        {"1500 ns, time", {2000, 1, 1, 0, 0, 0, 0, 1500}, kDateClassTime, 0.0000015, 1e-15},
        {"23:59:59.999999999, time", {1993, 10, 19, 23, 59, 59, 0, 999999999}, kDateClassTime, 86399.999999999,
         1e-9},
        {"12:30:15.5 before 1960", {1959, 12, 31, 12, 30, 15, 0, 500000000}, kDateClassDatetime,
         -kDay + 45015.5, 0},
    };
    for (const Case& c : cases) {
        double value = -7;
        ASSERT_EQ(oracle_datetime_parts_to_value(&c.parts, &value, c.date_class), 0) << c.what;
        EXPECT_NEAR(value, c.value, c.tolerance) << c.what;
    }
}

// The parts run years, months, days, hours, minutes, seconds, nanoseconds, and each filled field
// carries the sign itself. Year-month values become years * 12 + months, so 2 and 3 give 27;
// day-second values become seconds, so -1 day and -1 second give -86401. The largest cases,
// 11999999999 months and 86399999913600 seconds, do not fit in 32 bits, so the sum has to be made
// in a wider type.
TEST_F(DateValuesTest, IntervalsBecomeMonthsOrSecondsWithTheirSigns) {
    struct Case {
        const char* what;
        CliIntervalParts parts;
        int32_t type;
        double value;
    } const cases[] = {
        // The fields a kind does not fill hold leftovers that must be ignored.
        {"2 years 3 months", {2, 3, 7, 7, 7, 7, 7}, kOracleTypeIntervalYearMonth, 27},
        {"minus 2 years 3 months", {-2, -3, 0, 0, 0, 0, 0}, kOracleTypeIntervalYearMonth, -27},
        {"999999999 years", {999999999, 11, 0, 0, 0, 0, 0}, kOracleTypeIntervalYearMonth, 11999999999.0},
        {"1 day 1 second", {5, 5, 1, 0, 0, 1, 0}, kOracleTypeIntervalDaySecond, 86401},
        {"minus 1 day 1 second", {0, 0, -1, 0, 0, -1, 0}, kOracleTypeIntervalDaySecond, -86401},
        {"1:01:01.5", {0, 0, 0, 1, 1, 1, 500000000}, kOracleTypeIntervalDaySecond, 3661.5},
        {"minus half a second", {0, 0, 0, 0, 0, 0, -500000000}, kOracleTypeIntervalDaySecond, -0.5},
        {"999999999 days", {0, 0, 999999999, 0, 0, 0, 0}, kOracleTypeIntervalDaySecond, 86399999913600.0},
    };
    for (const Case& c : cases) {
        double value = 0;
        ASSERT_EQ(interval_to_number(&c.parts, c.type, &value), 0) << c.what;
        EXPECT_DOUBLE_EQ(value, c.value) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Values to text.
// ---------------------------------------------------------------------------

TEST_F(DateValuesTest, TextsHaveTheWidthOfTheirClassAndDigits) {
    // A date takes 9 characters, a datetime 20 including its two leading blanks, and a time 8. A
    // fraction adds a point and its digits, so a datetime with 3 digits is 20 + 1 + 3 = 24. Digits
    // of -1 take the column's scale instead: scale 6 turns 3661.25 into 01:01:01.250000. Dates
    // show no fraction whatever is asked for.
    struct Case {
        const char* what;
        double value;
        int32_t date_class;
        int8_t scale;
        int32_t digits;
        const char* text;
    } const cases[] = {
        {"date", k19Oct1993, kDateClassDate, 0, -1, "19OCT1993"},
        {"date ignores digits", k19Oct1993, kDateClassDate, 0, 4, "19OCT1993"},
        {"date before 1960", -1, kDateClassDate, 0, 0, "31DEC1959"},
        {"datetime", k19Oct1993 * kDay + 3661, kDateClassDatetime, 0, 0, "  19OCT1993:01:01:01"},
        {"datetime, 3 digits", k19Oct1993 * kDay + 3661.25, kDateClassDatetime, 0, 3, "  19OCT1993:01:01:01.250"},
        {"datetime, column scale 6", k19Oct1993 * kDay + 3661.25, kDateClassDatetime, 6, -1,
         "  19OCT1993:01:01:01.250000"},
        {"datetime, 9 digits", 0.123456789, kDateClassDatetime, 0, 9, "  01JAN1960:00:00:00.123456789"},
        {"datetime before 1960", -kDay + 43200, kDateClassDatetime, 0, 0, "  31DEC1959:12:00:00"},
        {"time", 3661, kDateClassTime, 0, 0, "01:01:01"},
        {"time, column scale 0", 3661, kDateClassTime, 0, -1, "01:01:01"},
        {"time, 1 digit", 3661.5, kDateClassTime, 0, 1, "01:01:01.5"},
        {"time, 9 digits", 0.123456789, kDateClassTime, 0, 9, "00:00:00.123456789"},
        {"time, column scale 2", 86399.25, kDateClassTime, 2, -1, "23:59:59.25"},
    };
    for (const Case& c : cases) {
        const CliColumn column = make_column(0, c.scale);
        char text[64];
        // The text comes back without a terminator, so the filler marks where writing stopped; the
        // check on text[width] finds one character too many.
        std::memset(text, 'X', sizeof text);
        int32_t width = -1;
        ASSERT_EQ(format_datetime_text(c.value, c.date_class, &column, text, engine.engine, &width, c.digits), 0)
            << c.what;
        // This has to be fatal: a width left at -1 would turn into a huge size_t in the string
        // built on the next line.
        ASSERT_EQ(width, static_cast<int32_t>(std::strlen(c.text))) << c.what;
        EXPECT_EQ(std::string(text, static_cast<size_t>(width)), c.text) << c.what;
        EXPECT_EQ(text[width], 'X') << c.what << ": nothing is written past the width";
    }
}

TEST_F(DateValuesTest, TextOfAnUnknownDateClassIsRefused) {
    const CliColumn column = make_column(0, 0);
    // Besides kDateClassNone, a class above and one below the known ones are tried. The refusal
    // must leave the width untouched, which the marker -1 shows.
    for (int32_t date_class : {kDateClassNone, 4, -1}) {
        char text[32] = {};
        int32_t width = -1;
        EXPECT_EQ(format_datetime_text(1.0, date_class, &column, text, engine.engine, &width, 0), kStatusBadDateClass)
            << date_class;
        EXPECT_EQ(width, -1) << date_class;
    }
}

TEST_F(DateValuesTest, FormattedTextIsTracedUnderRoutineEntryTracing) {
    const CliColumn column = make_column(0, 0);
    char text[16];
    int32_t width = 0;
    // Lines traced while the engine started are dropped first, so that the exact comparison sees
    // just this call.
    host_clear_sinks(host);
    ASSERT_EQ(format_datetime_text(k19Oct1993, kDateClassDate, &column, text, engine.engine, &width, 0), 0);
    EXPECT_EQ(trace_with("ZEL date"), std::vector<std::string>{"ORACLE: ZEL date : 19OCT1993"});
}

// The digit count is the number of places after the point in the shortest text that stands for the
// double: 86400.25 has 2 and 12345 has 0. Nine places still pass; 1.1234567891 has ten and is
// refused, with the digit count left at its starting -1.
TEST_F(DateValuesTest, FractionDigitsComeFromTheShortestText) {
    struct Case {
        double value;
        Status result;
        int32_t digits;
        const char* text;
    } const cases[] = {
        {1.5, 0, 1, "1.5"},
        {12345, 0, 0, "12345"},
        {-1.25, 0, 2, "-1.25"},
        {86400.25, 0, 2, "86400.25"},
        {0.123456789, 0, 9, "0.123456789"},
        {1.1234567891, kStatusFractionBeyondNine, -1, nullptr},
    };
    for (const Case& c : cases) {
        int32_t digits = -1;
        char text[kBestTextWidth];
        std::memset(text, 'X', sizeof text);
        int32_t length = -1;
        EXPECT_EQ(datetime_fraction_digits(c.value, &digits, text, &length), c.result) << c.value;
        EXPECT_EQ(digits, c.digits) << c.value;
        // A refused value has no agreed text or length, so its checks end here.
        if (c.text == nullptr) continue;
        ASSERT_EQ(length, static_cast<int32_t>(std::strlen(c.text))) << c.value;
        EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text) << c.value;
        // Neither output is needed.
        EXPECT_EQ(datetime_fraction_digits(c.value, nullptr, nullptr, nullptr), 0) << c.value;
    }
}

TEST_F(DateValuesTest, TenFractionDigitsAreTracedAndRefused) {
    host_clear_sinks(host);
    // Only the digit count is asked for here. The refusal and its trace line must come even though
    // the caller passes no room for the text.
    int32_t digits = 0;
    EXPECT_EQ(datetime_fraction_digits(1.1234567891, &digits, nullptr, nullptr), kStatusFractionBeyondNine);
    EXPECT_EQ(trace_with("Fractions"), std::vector<std::string>{"ORACLE: *** Fractions of a second beyond 9 "
                                                                "decimal places is not supported ***"});
}

// Both kinds start with the sign, then the years or days right-aligned in as many places as the
// column's precision, with 0 counted as one place. -27 months is 2 years and 3 months, so
// precision 2 gives "- 2- 3". -90061.5 seconds is 1 day, 1:01:01.5, so precision 3 gives "-  1
// 01:01:01.5". 1200 months is 100 years, which needs three places and overflows two.
TEST_F(DateValuesTest, IntervalTextsOfBothKinds) {
    struct Case {
        const char* what;
        double value;
        uint16_t type;
        int16_t precision;
        int8_t scale;
        // Here 0 means "take the column's scale", whereas format_datetime_text uses -1 for that.
        // 3.25 with scale 6 and 0 digits gives six decimals, and with 2 given digits it gives two.
        int32_t digits;
        Status result;
        const char* text;
    } const cases[] = {
        {"minus 27 months", -27, kOracleTypeIntervalYearMonth, 2, 0, 0, 0, "- 2- 3"},
        {"27 months, precision 0", 27, kOracleTypeIntervalYearMonth, 0, 0, 0, 0, "+2- 3"},
        {"zero months", 0, kOracleTypeIntervalYearMonth, 2, 0, 0, 0, "+ 0- 0"},
        {"fraction of a month is cut", 27.9, kOracleTypeIntervalYearMonth, 3, 0, 0, 0, "+  2- 3"},
        {"100 years in 2 places", 1200, kOracleTypeIntervalYearMonth, 2, 0, 0, kStatusFieldOverflow, nullptr},
        {"1 day 1 second", 86401, kOracleTypeIntervalDaySecond, 2, 0, 0, 0, "+ 1 00:00:01"},
        {"minus 1 day 1:01:01.5", -90061.5, kOracleTypeIntervalDaySecond, 3, 0, 1, 0, "-  1 01:01:01.5"},
        {"digits from the column's scale", 3.25, kOracleTypeIntervalDaySecond, 2, 6, 0, 0, "+ 0 00:00:03.250000"},
        {"given digits win over the scale", 3.25, kOracleTypeIntervalDaySecond, 2, 6, 2, 0, "+ 0 00:00:03.25"},
        {"precision 0 gives one place", 9 * kDay, kOracleTypeIntervalDaySecond, 0, 0, 0, 0, "+9 00:00:00"},
        {"400 days in 2 places", 400 * kDay, kOracleTypeIntervalDaySecond, 2, 0, 0, kStatusFieldOverflow, nullptr},
    };
    for (const Case& c : cases) {
        const CliColumn column = make_column(0, c.scale, c.precision, c.type);
        char text[64];
        std::memset(text, 'X', sizeof text);
        int32_t length = -1;
        ASSERT_EQ(interval_value_to_text(&c.value, text, engine.engine, &column, &length, c.digits), c.result)
            << c.what;
        // An overflow leaves no text to compare.
        if (c.text == nullptr) continue;
        ASSERT_EQ(length, static_cast<int32_t>(std::strlen(c.text))) << c.what;
        EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text) << c.what;
        EXPECT_EQ(text[length], 'X') << c.what;
    }
}

// ---------------------------------------------------------------------------
// SQL pieces.
// ---------------------------------------------------------------------------

constexpr const char* kLanguage = ",'NLS_DATE_LANGUAGE=American')";

// With a literal, the function follows from the text's length and the timestamp flag. A text
// longer than its plain form (20 characters for a datetime, 8 for a time) or a timestamp column
// selects TO_TIMESTAMP, otherwise TO_DATE is used. For datetimes and times TO_TIMESTAMP also adds
// .FF to the mask; a date keeps DDMONYYYY under either function. On Oracle 8 the function stays
// TO_DATE with no .FF, even where the text has a fraction.
TEST_F(DateValuesTest, DatetimeLiteralsChooseFunctionAndMask) {
    struct Case {
        const char* what;
        int32_t date_class;
        uint32_t column_flags;  // with a column when non-zero or with_column
        bool with_column;
        bool oracle8;
        const char* text;
        std::string sql;
    } const cases[] = {
        {"datetime of 20 characters on a DATE column", kDateClassDatetime, 0, true, false, "  19OCT1993:01:01:01",
         std::string("TO_DATE('  19OCT1993:01:01:01','DDMONYYYY:HH24:MI:SS'") + kLanguage},
        {"datetime of 24 characters", kDateClassDatetime, 0, true, false, "  19OCT1993:01:01:01.250",
         std::string("TO_TIMESTAMP('  19OCT1993:01:01:01.250','DDMONYYYY:HH24:MI:SS.FF'") + kLanguage},
        {"datetime of 20 characters on a timestamp column", kDateClassDatetime, kCliColTimestamp, true, false,
         "  19OCT1993:01:01:01",
         std::string("TO_TIMESTAMP('  19OCT1993:01:01:01','DDMONYYYY:HH24:MI:SS.FF'") + kLanguage},
        {"datetime without a column", kDateClassDatetime, 0, false, false, "  19OCT1993:01:01:01",
         std::string("TO_DATE('  19OCT1993:01:01:01','DDMONYYYY:HH24:MI:SS'") + kLanguage},
        {"datetime with a fraction, Oracle 8", kDateClassDatetime, kCliColTimestamp, true, true,
         "  19OCT1993:01:01:01.250",
         std::string("TO_DATE('  19OCT1993:01:01:01.250','DDMONYYYY:HH24:MI:SS'") + kLanguage},
        {"date", kDateClassDate, 0, false, false, "19OCT1993",
         std::string("TO_DATE('19OCT1993','DDMONYYYY'") + kLanguage},
        {"date on a timestamp column", kDateClassDate, kCliColTimestamp, true, false, "19OCT1993",
         std::string("TO_TIMESTAMP('19OCT1993','DDMONYYYY'") + kLanguage},
        {"time", kDateClassTime, 0, false, false, "01:01:01",
         std::string("TO_DATE('01:01:01','HH24:MI:SS'") + kLanguage},
        {"time with a fraction", kDateClassTime, 0, false, false, "01:01:01.5",
         std::string("TO_TIMESTAMP('01:01:01.5','HH24:MI:SS.FF'") + kLanguage},
        {"time with a fraction, Oracle 8", kDateClassTime, 0, false, true, "01:01:01.5",
         std::string("TO_DATE('01:01:01.5','HH24:MI:SS'") + kLanguage},
    };
    for (const Case& c : cases) {
        reset_sql();
        // Scale 3 is set in every case, yet the 20-character text on a DATE column still gives
        // TO_DATE, so the scale does not decide for a literal.
        CliColumn column = make_column(c.column_flags, 3);
        ConnectionRecord connection{};
        // The other cases carry a different flag rather than zero, so a test for any non-zero
        // connection flags would not pass for a test of kConnectionOracle8.
        connection.flags = c.oracle8 ? kConnectionOracle8 : kConnectionClientFixedWidth;
        ConnectRequest request{};
        request.connection = &connection;
        // The first argument is 0 for a literal and 1 for a bind. The column may be null for a
        // literal, and with_column alone decides whether it is passed.
        ASSERT_EQ(append_datetime_literal(0, c.date_class, c.with_column ? &column : nullptr, c.text,
                                          static_cast<int32_t>(std::strlen(c.text)), &sql, engine.engine, &request),
                  0)
            << c.what;
        EXPECT_EQ(sql_text(), c.sql) << c.what;
        EXPECT_EQ(column.external_type, 96) << c.what << ": a literal leaves the column alone";
        EXPECT_EQ(column.buffer_length, 777u) << c.what;
    }
}

// A bind has no text to measure, so the column's timestamp flag and scale choose the function,
// mask and width. The width is the longest text plus one byte for the C string's zero: 20 + 1 = 21
// for a datetime, 20 + 1 + 6 + 1 = 28 with six decimals, 9 + 1 = 10 for a date. A time takes 13
// with three decimals and 9 with none, but is expected at 11 on a DATE column. Oracle 8 drops the
// fraction and so falls back to 21.
TEST_F(DateValuesTest, BoundDatetimesSetTheColumnForAStringBind) {
    struct Case {
        const char* what;
        int32_t date_class;
        uint32_t column_flags;
        int8_t scale;
        bool oracle8;
        std::string sql;
        uint32_t width;
    } const cases[] = {
        {"datetime, DATE column", kDateClassDatetime, 0, 0, false,
         std::string("TO_DATE(:\"D\",'DDMONYYYY:HH24:MI:SS'") + kLanguage, 21},
        {"datetime, TIMESTAMP(6)", kDateClassDatetime, kCliColTimestamp, 6, false,
         std::string("TO_TIMESTAMP(:\"D\",'DDMONYYYY:HH24:MI:SS.FF'") + kLanguage, 28},
        {"datetime, TIMESTAMP(0)", kDateClassDatetime, kCliColTimestamp, 0, false,
         std::string("TO_TIMESTAMP(:\"D\",'DDMONYYYY:HH24:MI:SS.FF'") + kLanguage, 21},
        {"datetime, TIMESTAMP(6), Oracle 8", kDateClassDatetime, kCliColTimestamp, 6, true,
         std::string("TO_DATE(:\"D\",'DDMONYYYY:HH24:MI:SS'") + kLanguage, 21},
        {"date", kDateClassDate, 0, 0, false, std::string("TO_DATE(:\"D\",'DDMONYYYY'") + kLanguage, 10},
        {"time, DATE column", kDateClassTime, 0, 0, false, std::string("TO_DATE(:\"D\",'HH24:MI:SS'") + kLanguage,
         11},
        {"time, TIMESTAMP(3)", kDateClassTime, kCliColTimestamp, 3, false,
         std::string("TO_TIMESTAMP(:\"D\",'HH24:MI:SS.FF'") + kLanguage, 13},
        {"time, TIMESTAMP(0)", kDateClassTime, kCliColTimestamp, 0, false,
         std::string("TO_TIMESTAMP(:\"D\",'HH24:MI:SS.FF'") + kLanguage, 9},
    };
    for (const Case& c : cases) {
        reset_sql();
        // The Oracle type is 12 in every case, including the timestamp ones, so it is the flag and
        // not the type that marks a timestamp column here.
        CliColumn column = make_column(c.column_flags, c.scale, 0, 12, ":\"D\"");
        ConnectionRecord connection{};
        connection.flags = c.oracle8 ? kConnectionOracle8 : 0;
        ConnectRequest request{};
        request.connection = &connection;
        ASSERT_EQ(append_datetime_literal(1, c.date_class, &column, nullptr, 0, &sql, engine.engine, &request), 0)
            << c.what;
        EXPECT_EQ(sql_text(), c.sql) << c.what;
        EXPECT_EQ(column.external_type, kExternalTypeCString) << c.what;
        EXPECT_EQ(column.buffer_length, c.width) << c.what;
    }
}

// The text format_datetime_text makes goes out unchanged inside the quotes.
TEST_F(DateValuesTest, FormattedDatetimeGoesOutAsTimestampLiteral) {
    const CliColumn column = make_column(kCliColTimestamp, 3);
    char text[64];
    int32_t width = 0;
    ASSERT_EQ(format_datetime_text(k1Jan2000 * kDay + 0.5, kDateClassDatetime, &column, text, engine.engine, &width, -1),
              0);
    // The request has no connection at all, and that counts as a server that has TO_TIMESTAMP.
    ConnectRequest request{};
    // No column is passed, so the 24 characters of the text are what selects TO_TIMESTAMP. The
    // text has no terminator; its extent is given by the width from the call above.
    ASSERT_EQ(append_datetime_literal(0, kDateClassDatetime, nullptr, text, width, &sql, engine.engine, &request), 0);
    EXPECT_EQ(sql_text(),
              "TO_TIMESTAMP('  01JAN2000:00:00:00.500','DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American')");
}

TEST_F(DateValuesTest, LiteralOfAnUnknownDateClassAppendsNothing) {
    CliColumn column = make_column(0, 0, 0, 12, ":D");
    ConnectRequest request{};
    // The class is checked before the first append and before the column is switched to a string
    // bind, so a refusal leaves both as they were.
    EXPECT_EQ(append_datetime_literal(1, 4, &column, nullptr, 0, &sql, engine.engine, &request), kStatusBadDateClass);
    EXPECT_EQ(sql.length, 0);
    EXPECT_EQ(column.external_type, 96);
}

// The value goes in as a bare number, without quotes, in months for one kind and in seconds for
// the other. The bound form puts the placeholder in the same spot and turns the column into an
// 8-byte double; the literal form leaves the column's markers in place.
TEST_F(DateValuesTest, IntervalExpressionsAroundTextOrBind) {
    struct Case {
        const char* what;
        int32_t as_bind;
        int32_t type;
        const char* text;
        const char* sql;
    } const cases[] = {
        {"months", 0, kOracleTypeIntervalYearMonth, "-27", "NUMTOYMINTERVAL(-27,'MONTH')"},
        {"seconds", 0, kOracleTypeIntervalDaySecond, "86401.5", "NUMTODSINTERVAL(86401.5,'SECOND')"},
        {"bound months", 1, kOracleTypeIntervalYearMonth, nullptr, "NUMTOYMINTERVAL(:\"IV\",'MONTH')"},
        {"bound seconds", 1, kOracleTypeIntervalDaySecond, nullptr, "NUMTODSINTERVAL(:\"IV\",'SECOND')"},
    };
    for (const Case& c : cases) {
        reset_sql();
        CliColumn column = make_column(0, 0, 2, static_cast<uint16_t>(c.type), ":\"IV\"");
        const int32_t length = c.text != nullptr ? static_cast<int32_t>(std::strlen(c.text)) : 0;
        ASSERT_EQ(append_interval_expr(c.as_bind, c.type, &column, c.text, length, &sql, engine.engine), 0) << c.what;
        EXPECT_EQ(sql_text(), c.sql) << c.what;
        EXPECT_EQ(column.external_type, c.as_bind ? kExternalTypeDouble : 96) << c.what;
        EXPECT_EQ(column.buffer_length, c.as_bind ? 8u : 777u) << c.what;
    }
}

// An append that fails ends the piece with its status: nothing after it is
// appended and a bound column is not switched past that point.
int g_append_calls = 0;
// Counts from 1, because failing_append raises its counter before comparing. At 0 it matches no
// call, so the appends go through.
int g_fail_at = 0;
// The slot's own append, kept for forwarding and for putting back. It lives in a global, like the
// counters, because the function in the slot receives no context of the test's.
GateSqlbufAppendFn g_real_append = nullptr;
// Compared exactly below, so a piece that replaced the append's status with one of its own would
// fail.
constexpr Status kAppendFailure = static_cast<Status>(0x80000803u);
// The failing call adds nothing to the buffer. Later calls are still counted, which is how the
// tests see whether anything was tried after the failure.
Status failing_append(const char* text, int32_t length, SqlTextBuffer* buffer) {
    if (++g_append_calls == g_fail_at) return kAppendFailure;
    return g_real_append(text, length, buffer);
}

// The calls run: function name, bracket, placeholder, two for the comma and opening quote, mask,
// closing quote, and on to the final bracket as call 14. The expected columns show when each field
// changes: the external type after the placeholder has gone in, and the width after the mask has.
// A failure at call 6 therefore leaves a string bind that still has the marker width 777.
TEST_F(DateValuesTest, FirstFailingAppendEndsThePiece) {
    g_real_append = engine_slot_fn<GateSqlbufAppendFn>(engine.engine, kSlotGateSqlbufAppend);
    // The real function was read from the slot first; after this the slot no longer leads to it.
    // The checks in this test are EXPECTs, so the end of the body, where the slot is put back, is
    // reached even when one fails.
    engine_set_slot(engine.engine, kSlotGateSqlbufAppend, reinterpret_cast<void*>(&failing_append));
    struct Case {
        int fail_at;
        const char* sql_before;
        uint16_t external_type;
        uint32_t width;
    } const cases[] = {
        {1, "", 96, 777},                                        // the function name
        {3, "TO_DATE(", 96, 777},                                // the placeholder
        {6, "TO_DATE(:D,'", kExternalTypeCString, 777},          // the mask
        {7, "TO_DATE(:D,'DDMONYYYY", kExternalTypeCString, 10},  // the closing quote of the mask
        {14, "TO_DATE(:D,'DDMONYYYY','NLS_DATE_LANGUAGE=American'", kExternalTypeCString, 10},
    };
    for (const Case& c : cases) {
        reset_sql();
        // Both globals outlast a case, so they are set anew each time, after reset_sql has emptied
        // the buffer.
        g_append_calls = 0;
        g_fail_at = c.fail_at;
        CliColumn column = make_column(0, 0, 0, 12, ":D");
        ConnectRequest request{};
        EXPECT_EQ(append_datetime_literal(1, kDateClassDate, &column, nullptr, 0, &sql, engine.engine, &request),
                  kAppendFailure)
            << c.fail_at;
        EXPECT_EQ(g_append_calls, c.fail_at) << "appends after the failure";
        EXPECT_EQ(sql_text(), c.sql_before) << c.fail_at;
        EXPECT_EQ(column.external_type, c.external_type) << c.fail_at;
        EXPECT_EQ(column.buffer_length, c.width) << c.fail_at;
    }
    g_fail_at = 0;
    reset_sql();
    CliColumn column = make_column(0, 0, 2, kOracleTypeIntervalDaySecond, ":D");
    g_append_calls = 0;
    g_fail_at = 3;  // the placeholder
    EXPECT_EQ(append_interval_expr(1, kOracleTypeIntervalDaySecond, &column, nullptr, 0, &sql, engine.engine),
              kAppendFailure);
    EXPECT_EQ(g_append_calls, 3);
    EXPECT_EQ(sql_text(), "NUMTODSINTERVAL(");
    // The placeholder failed, so the column must not yet have become a double.
    EXPECT_EQ(column.external_type, 96);
    engine_set_slot(engine.engine, kSlotGateSqlbufAppend, reinterpret_cast<void*>(g_real_append));
}

}  // namespace
