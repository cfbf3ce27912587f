// Dates (epoch 1960, the leap rules with the 4000-year exception), the
// format texts the engine reads back, the format parser and catalogue, and
// the number services.
#include <cmath>
#include <cstring>

#include "tests/host/host_fixture.h"

namespace {

// Rows and literal calls run against a started host, and the results are compared with exact days,
// seconds or bytes. Each test calls start() before its first service call. Where a test must tell
// a written result from an untouched one, the output is preset with '#' or with a number that is
// not expected. To turn a number into text, a test first looks the format up by name and then
// passes the returned handle to the apply call.
struct MdyCase {
    int32_t month;
    int32_t day;
    int32_t year;
    Status status;
    // Days counted from 1 January 1960, negative before it. It is compared only when the status is
    // 0, so the refused rows carry 0 as a filler.
    double date;
};

class DateTest : public HostFixture, public ::testing::WithParamInterface<MdyCase> {};

TEST_P(DateTest, DateFromMonthDayYear) {
    const MdyCase& c = GetParam();
    start();
    // The preset has a half day and the expected dates are whole, so a date left unwritten on
    // success cannot match a row.
    double date = -12345.5;
    EXPECT_EQ(host_date_from_mdy(c.month, c.day, c.year, &date), c.status);
    if (c.status == 0) {
        EXPECT_EQ(date, c.date);
    }
}

// 1 January 2000 is 40 * 365 days plus the 10 leap days of 1960 to 1996, which gives 14610. Years
// 1582 and 20000 are the accepted ends, and the years just outside them are refused. 31 December
// 20000 is 6589335, five less than the plain Gregorian count of 6589340, because 4000, 8000,
// 12000, 16000 and 20000 each lose their 29 February.
INSTANTIATE_TEST_SUITE_P(
    Days, DateTest,
    ::testing::Values(MdyCase{1, 1, 1960, 0, 0}, MdyCase{12, 31, 1959, 0, -1}, MdyCase{10, 19, 1993, 0, 12345},
                      MdyCase{1, 1, 2000, 0, 14610}, MdyCase{2, 29, 2000, 0, 14669},
                      MdyCase{2, 29, 1900, kStatusInvalidDate, 0}, MdyCase{2, 29, 2400, 0, 160766},
                      MdyCase{2, 29, 4000, kStatusInvalidDate, 0}, MdyCase{2, 29, 8000, kStatusInvalidDate, 0},
                      MdyCase{13, 1, 2000, kStatusInvalidDate, 0}, MdyCase{0, 1, 2000, kStatusInvalidDate, 0},
                      MdyCase{4, 31, 2001, kStatusInvalidDate, 0}, MdyCase{1, 0, 2001, kStatusInvalidDate, 0},
                      MdyCase{1, 1, 1582, 0, -138061}, MdyCase{12, 31, 1581, kStatusInvalidDate, 0},
                      MdyCase{12, 31, 20000, 0, 6589335}, MdyCase{1, 1, 20001, kStatusInvalidDate, 0}));

class DateServiceTest : public HostFixture {};

// The distance from 28 February to 1 March shows the leap day without asking for it: 1 without
// one, 2 with one. Both years divide by 400, so the different results come from the 4000-year rule
// alone.
TEST_F(DateServiceTest, YearDivisibleBy4000HasNoLeapDay) {
    start();
    double feb28 = 0;
    double mar1 = 0;
    ASSERT_EQ(host_date_from_mdy(2, 28, 4000, &feb28), 0);
    ASSERT_EQ(host_date_from_mdy(3, 1, 4000, &mar1), 0);
    EXPECT_EQ(mar1 - feb28, 1);
    ASSERT_EQ(host_date_from_mdy(2, 28, 2400, &feb28), 0);
    ASSERT_EQ(host_date_from_mdy(3, 1, 2400, &mar1), 0);
    EXPECT_EQ(mar1 - feb28, 2);
}

TEST_F(DateServiceTest, DatetimeTimeAndDatepart) {
    start();
    double dt = 0;
    ASSERT_EQ(host_datetime_from(12345, 1, 2, 3.5, &dt), 0);
    // A datetime counts seconds from the epoch: 12345 whole days plus 1 * 3600 + 2 * 60 + 3.5 =
    // 3723.5.
    EXPECT_EQ(dt, 12345 * 86400.0 + 3723.5);
    // Hour 24 is refused, not carried into the next day. Minute 60 is treated the same way in the
    // time call below.
    EXPECT_EQ(host_datetime_from(12345, 24, 0, 0, &dt), kStatusInvalidDate);
    double t = 0;
    ASSERT_EQ(host_time_from(23, 59, 59.5, &t), 0);
    EXPECT_EQ(t, 86399.5);
    EXPECT_EQ(host_time_from(12, 60, 0, &t), kStatusInvalidDate);
    EXPECT_EQ(host_datepart(5 * 86400.0 + 3), 5);
    // -1 / 86400 is a tiny negative fraction, which truncates to 0, although that second belongs
    // to day -1.
    EXPECT_EQ(host_datepart(-1), 0) << "truncated toward zero; the caller corrects values before the epoch";
}

struct ApplyCase {
    // Becomes the last part of the test's name, so gtest needs it to be unique and made of
    // letters, digits and underscores.
    const char* label;
    const char* format;
    double value;
    int32_t width;
    // Digits after the decimal point, in a field whose total size is the width. Raising the digits
    // without the width leaves less room for the rest.
    int32_t digits;
    std::string expected;
};

class FormatApplyTest : public HostFixture, public ::testing::WithParamInterface<ApplyCase> {};

// The output is a fixed field without a terminator, so the test cuts it out by width and then
// looks at the byte behind it. The width of a new row must stay below the 64 bytes of the buffer,
// or that guard byte falls outside it.
TEST_P(FormatApplyTest, WritesExactlyTheWidth) {
    const ApplyCase& c = GetParam();
    start();
    void* handle = nullptr;
    ASSERT_EQ(host_format_lookup(kernel()->current_task->io_context, c.format,
                                 static_cast<int32_t>(std::strlen(c.format)), kFormatCategoryFormat, 0, &handle),
              0);
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(host_format_apply(c.value, c.width, c.digits, handle, buffer), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(c.width)), c.expected);
    EXPECT_EQ(buffer[c.width], '#') << "no NUL or anything after the field";
}

// Midnight at the start of 19OCT1993 in seconds; adding 3723 gives 01:02:03 on that day.
constexpr double kDay12345 = 12345 * 86400.0;

// A datetime field is two blanks, nine for the date, a colon and eight for the time, 20 in total;
// a fraction adds its point and digits, so six digits need 27. Rounding comes before the split
// into day and time: 86399.9996 at three digits becomes 86400.000 and moves to 02JAN1960. BEST
// gives up decimals to fit, so 1.1234567891 in 6 columns is 1.1235, while a whole number too long
// for F is replaced by stars. NaN is written as a right-aligned dot.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormatApplyTest,
    ::testing::Values(
        ApplyCase{"date9", "DATE", 12345, 9, 0, "19OCT1993"}, ApplyCase{"date_epoch", "DATE", 0, 9, 0, "01JAN1960"},
        ApplyCase{"date7", "DATE", 12345, 7, 0, "19OCT93"}, ApplyCase{"date11", "DATE", 12345, 11, 0, "  19OCT1993"},
        ApplyCase{"datetime20", "DATETIME", kDay12345 + 3723, 20, 0, "  19OCT1993:01:02:03"},
        ApplyCase{"datetime_fraction", "DATETIME", kDay12345 + 3723.5, 22, 1, "  19OCT1993:01:02:03.5"},
        ApplyCase{"datetime_six_digits", "DATETIME", kDay12345 + 3723.25, 27, 6, "  19OCT1993:01:02:03.250000"},
        ApplyCase{"datetime_before_epoch", "DATETIME", -1, 20, 0, "  31DEC1959:23:59:59"},
        ApplyCase{"datetime_rounds_into_next_day", "DATETIME", 86399.9996, 24, 3, "  02JAN1960:00:00:00.000"},
        ApplyCase{"time8", "TIME", 3723, 8, 0, "01:02:03"},
        ApplyCase{"time_fraction", "TIME", 3723.25, 11, 2, "01:02:03.25"},
        ApplyCase{"time_midnight", "TIME", 0, 8, 0, "00:00:00"},
        ApplyCase{"ddmmyy10", "DDMMYY", 12345, 10, 0, "19/10/1993"},
        ApplyCase{"ddmmyy8", "DDMMYY", 12345, 8, 0, "19/10/93"},
        ApplyCase{"best_short", "BEST", 1.5, 32, 0, std::string(29, ' ') + "1.5"},
        ApplyCase{"best_ten_digits", "BEST", 1.1234567891, 32, 0, std::string(20, ' ') + "1.1234567891"},
        ApplyCase{"best_whole", "BEST", 100, 12, 0, "         100"},
        ApplyCase{"best_tenth", "BEST", 0.1, 12, 0, "         0.1"},
        ApplyCase{"best_negative", "BEST", -2.25, 12, 0, "       -2.25"},
        ApplyCase{"best_narrow", "BEST", 1.1234567891, 6, 0, "1.1235"},
        ApplyCase{"fixed", "F", 3.14159, 8, 2, "    3.14"}, ApplyCase{"fixed_too_wide", "F", 123456789, 4, 0, "****"},
        ApplyCase{"missing_value", "BEST", std::nan(""), 6, 0, "     ."}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.label); });

class FormatTest : public HostFixture {};

TEST_F(FormatTest, DatetimeTextReadsBackThroughTheDateInformat) {
    start();
    void* datetime = nullptr;
    ASSERT_EQ(host_format_lookup(nullptr, "DATETIME", 8, kFormatCategoryFormat, 0, &datetime), 0);
    // Width 20 has no fraction; 24 and 30 leave 3 and 9 digits after the 21 columns that the text
    // and decimal point take.
    for (int32_t width : {20, 21 + 3, 21 + 9}) {
        char text[40];
        ASSERT_EQ(host_format_apply(86401.0, width, width == 20 ? 0 : width - 21, datetime, text), 0);
        double days = -1;
        // The first 12 characters are two blanks, the date and the colon, so the informat has to
        // accept both the leading blanks and the trailing colon. 86401 seconds is one second into
        // day 1.
        ASSERT_EQ(host_informat_date(text, 12, &days), 0) << std::string(text, width);
        EXPECT_EQ(days, 1);
        EXPECT_EQ(std::string(text + 12, 8), "00:00:01") << "the time starts at position 12 at width " << width;
    }
}

TEST_F(FormatTest, DateInformat) {
    start();
    struct InformatCase {
        const char* text;
        Status status;
        double date;
    };
    // A two-digit 93 is read as 1993, and month names match in either case. A colon may follow the
    // date but a letter may not, and a well-formed text still fails when the day does not exist,
    // as with 31FEB2000.
    const InformatCase cases[] = {
        {"19OCT1993", 0, 12345},     {"  19OCT1993:", 0, 12345},           {"19oct93", 0, 12345},
        {"1JAN1960", 0, 0},          {"19XYZ1993", kStatusInvalidDate, 0}, {"31FEB2000", kStatusInvalidDate, 0},
        {"", kStatusInvalidDate, 0}, {"19OCT1993x", kStatusInvalidDate, 0}};
    for (const InformatCase& c : cases) {
        double date = -99;
        EXPECT_EQ(host_informat_date(c.text, static_cast<int32_t>(std::strlen(c.text)), &date), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(date, c.date) << c.text;
        }
    }
}

TEST_F(FormatTest, ParserSplitsNameWidthAndDecimals) {
    start();
    struct ParseCase {
        const char* text;
        Status status;
        std::string name;
        // -1 stands for a width or decimals that the text does not give, which keeps it apart from
        // a written 0.
        int32_t width;
        int32_t decimals;
    };
    // Digits at the end of the name are the width, so DDMMYY10. splits into DDMMYY and 10. The
    // name may be empty, as in 12.2, and surrounding blanks are dropped. The parser keeps the case
    // it was given; it is the lookup that treats DDMMYY and ddmmyy alike.
    const ParseCase cases[] = {{"DATE9.", 0, "DATE", 9, -1},
                               {"$CHAR8.", 0, "$CHAR", 8, -1},
                               {"F12.2", 0, "F", 12, 2},
                               {"BEST.", 0, "BEST", -1, -1},
                               {"12.2", 0, "", 12, 2},
                               {"$", 0, "$", -1, -1},
                               {"DDMMYY10.", 0, "DDMMYY", 10, -1},
                               {" DATETIME20.6 ", 0, "DATETIME", 20, 6},
                               {"date9.", 0, "date", 9, -1},
                               {"DATE9.x", 1, "", -1, -1},
                               {"9A.", 1, "", -1, -1},
                               {"a-b", 1, "", -1, -1},
                               {"", 1, "", -1, -1}};
    for (const ParseCase& c : cases) {
        char name[32];
        std::memset(name, '#', sizeof name);
        int32_t width = 0;
        int32_t decimals = 0;
        Status s = host_format_parse(c.text, static_cast<int32_t>(std::strlen(c.text)), name, &width, &decimals);
        EXPECT_EQ(s, c.status) << c.text;
        // On failure the outputs are not checked, so the name and numbers in those rows mean
        // nothing.
        if (s != 0) continue;
        std::string padded = c.name;
        // The name comes back padded with blanks to 32 characters and has no NUL, so the whole
        // field is compared.
        padded.resize(32, ' ');
        EXPECT_EQ(std::string(name, 32), padded) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(decimals, c.decimals) << c.text;
    }
}

TEST_F(FormatTest, CatalogueKnowsTheFormatsInBothCategories) {
    start();
    for (const char* name : {"F", "BEST", "DATE", "TIME", "DATETIME", "DDMMYY", "$", "$CHAR", "$F", "$HEX"}) {
        for (int32_t category : {kFormatCategoryFormat, kFormatCategoryInformat}) {
            HostFormatInfo info{};
            ASSERT_EQ(host_format_catalog(name, static_cast<int32_t>(std::strlen(name)), category, &info), 0) << name;
            EXPECT_LE(info.min_width, info.default_width) << name;
            EXPECT_LE(info.default_width, info.max_width) << name;
            // The flag must be set for exactly those names that begin with a dollar sign, in both
            // categories.
            EXPECT_EQ((info.flags & kFormatDecimalsMayReachWidth) != 0, name[0] == '$') << name;
        }
    }
    HostFormatInfo info{};
    EXPECT_EQ(host_format_catalog("NOSUCH", 6, kFormatCategoryFormat, &info), kStatusFormatNotFound);
    char text[100];
    // Only the status is passed in, yet the message names NOSUCH, so the host remembers the name
    // from the failed catalogue call. The text is therefore read straight after that call.
    host_rc_text(nullptr, text, kStatusFormatNotFound, sizeof text, 0, 0);
    EXPECT_STREQ(text, "Format NOSUCH was not found.");
    // DATE exists, but a category that is neither format nor informat finds nothing.
    EXPECT_EQ(host_format_catalog("DATE", 4, 'X', &info), kStatusFormatNotFound);
}

TEST_F(FormatTest, LookupGivesStableHandlesAndCharacterFormatsWriteNoNumbers) {
    start();
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(host_format_lookup(nullptr, "DDMMYY", 6, kFormatCategoryFormat, 0, &a), 0);
    ASSERT_EQ(host_format_lookup(nullptr, "ddmmyy", 6, kFormatCategoryFormat, 0, &b), 0);
    EXPECT_EQ(a, b);
    ASSERT_EQ(host_format_lookup(nullptr, "$CHAR", 5, kFormatCategoryFormat, 0, &a), 0);
    char buffer[8];
    EXPECT_EQ(host_format_apply(1, 8, 0, a, buffer), kStatusFormatNotNumeric);
    EXPECT_EQ(host_format_lookup(nullptr, "NOPE", 4, kFormatCategoryFormat, 0, &a), kStatusFormatNotFound);
    // The variable still held the $CHAR handle, so null here proves that a failed lookup clears
    // it.
    EXPECT_EQ(a, nullptr);
}

TEST_F(FormatTest, TextToIntStopsAtTheFirstNonDigit) {
    start();
    struct IntCase {
        const char* text;
        // With 1 a leading plus or minus is accepted; with 0 the same sign makes the text not a
        // number.
        int32_t flag;
        Status status;
        int32_t value;
    };
    // Leading blanks are skipped and reading ends at the first character that is not a digit, but
    // at least one digit is needed. The limits are checked with the sign applied: 2147483648
    // overflows, while -2147483648 still fits.
    const IntCase cases[] = {{"20)", 0, 0, 20},
                             {"-8", 1, 0, -8},
                             {"+5", 1, 0, 5},
                             {"-8", 0, kStatusNotANumber, 0},
                             {"", 0, kStatusNotANumber, 0},
                             {"  42x", 0, 0, 42},
                             {"abc", 1, kStatusNotANumber, 0},
                             {"2147483647", 0, 0, 2147483647},
                             {"2147483648", 0, kStatusNumberOverflow, 0},
                             {"-2147483648", 1, 0, INT32_MIN},
                             {"99999999999999999999", 0, kStatusNumberOverflow, 0}};
    for (const IntCase& c : cases) {
        int32_t value = 12345;
        EXPECT_EQ(host_text_to_int(c.text, static_cast<int32_t>(std::strlen(c.text)), c.flag, &value), c.status)
            << c.text;
        // Checked for failures too: the preset 12345 must have been replaced by 0.
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(FormatTest, NumberTextsAndConversion) {
    start();
    struct NumCase {
        double value;
        uint32_t flags;
        std::string text;
    };
    const NumCase cases[] = {{42, 0, "42"}, {-7, 0, "-7"}, {1.5, 0x10, "1.5"}, {3e9, 0x10, "3000000000"}};
    for (const NumCase& c : cases) {
        char field[33];
        // The text fills 32 characters, right-aligned and without a NUL; this 33rd byte catches a
        // write past them.
        field[32] = '#';
        ASSERT_EQ(host_num_to_text(c.value, field, c.flags), 0);
        EXPECT_EQ(std::string(field, 32), std::string(32 - c.text.size(), ' ') + c.text);
        EXPECT_EQ(field[32], '#');
    }
    double number = 2.75;
    EXPECT_EQ(host_num_convert(&number), 2.75);
}

}  // namespace
