// Dates, formats and numbers. A date value counts days from 1 January 1960
// (day 0), a datetime seconds from its midnight, a time seconds from
// midnight. Years run from 1582 to 20000; a year divisible by 4000 is not a
// leap year. Format texts are written by this file's own code.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "common/host_calls.h"
#include "platform/host/host_state.h"

namespace {

// These limits bind svc_date_from_mdy and, through it, the DATE informat. Writing a date accepts a
// wider span, years 1 to 99999.
constexpr int kFirstYear = 1582;
constexpr int kLastYear = 20000;
constexpr int64_t kDaySeconds = 86400;
constexpr int64_t kHourSeconds = 3600;
constexpr int64_t kMinuteSeconds = 60;
constexpr double kSecondsPerDay = static_cast<double>(kDaySeconds);
// Held in 64 bits so that svc_text_to_int can compare against this value plus one without
// overflow.
constexpr int64_t kInt32Max = 2147483647;
constexpr const char* kMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Entry m - 1 holds the days before month m in a common year. The thirteenth entry lets December
// be measured like the others: 365 - 334 = 31.
constexpr int kDaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

constexpr bool is_leap(int64_t year) {
    // This test has to come first, because 4000 is also divisible by 400 and would pass the rule
    // below.
    if (year % 4000 == 0) return false;
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Counts the days in years 1 to year - 1, with one correction for each leap rule. For 1960, n is
// 1959: 715035 + 489 - 19 + 4 - 0 = 715509.
constexpr int64_t days_before_year(int64_t year) {
    int64_t n = year - 1;
    return 365 * n + n / 4 - n / 100 + n / 400 - n / 4000;
}

constexpr int days_in_month(int64_t year, int month) {
    int days = kDaysBeforeMonth[month] - kDaysBeforeMonth[month - 1];
    return month == 2 && is_leap(year) ? days + 1 : days;
}

// Counts from 1 January of year 1 as day 0. The month indexes a table unchecked, so callers must
// pass 1 to 12. For 1 March 1960: 715509 + 59 + 0, plus 1 for the leap day, is 715569, which is 60
// days after the epoch.
constexpr int64_t day_number(int64_t year, int month, int day) {
    int64_t n = days_before_year(year) + kDaysBeforeMonth[month - 1] + day - 1;
    if (month > 2 && is_leap(year)) ++n;
    return n;
}

constexpr int64_t kEpochDay = day_number(1960, 1, 1);

struct Civil {
    int64_t year;
    int month;
    int day;
};

// Reverses day_number for a date counted from 1960: first the year, then the month within it, then
// the day.
Civil civil_from_date(int64_t date) {
    int64_t n = date + kEpochDay;
    // The mean year length gives only an estimate, which the two loops below correct in either
    // direction. For date 0, n is 715509 and the estimate is 1959; since 1960 starts exactly at
    // 715509, the second loop moves on to 1960.
    auto year = static_cast<int64_t>(static_cast<double>(n) / 365.2425) + 1;
    while (year > 1 && days_before_year(year) > n) --year;
    while (days_before_year(year + 1) <= n) ++year;
    auto doy = static_cast<int>(n - days_before_year(year));
    // The month advances while doy, which counts from 0, has reached the start of the next month.
    // The table entry at index month is that next start, so the leap day counts from month 2 on.
    // With doy 59, a leap year stops at February and gives day 29, while a common year goes on to
    // 1 March.
    int month = 1;
    while (month < 12 && doy >= kDaysBeforeMonth[month] + (month >= 2 && is_leap(year) ? 1 : 0)) ++month;
    // Here the start is that of the month itself, so the leap day counts only after February.
    int start = kDaysBeforeMonth[month - 1] + (month > 2 && is_leap(year) ? 1 : 0);
    return Civil{year, month, doy - start + 1};
}

std::string two_digits(int64_t v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// Pads but never cuts: a year such as 20000 keeps its five digits.
std::string four_digits(int64_t v) {
    std::string s = std::to_string(v);
    while (s.size() < 4) s.insert(s.begin(), '0');
    return s;
}

// Writes text right-aligned into exactly width bytes; '*' over the whole
// field when it does not fit.
void write_field(char* buffer, int32_t width, const std::string& text) {
    if (width <= 0) return;
    auto w = static_cast<size_t>(width);
    // Callers that want the whole field starred pass a text one character longer than the width.
    // Nothing here adds a NUL, so the buffer needs just width bytes.
    if (text.size() > w) {
        std::memset(buffer, '*', w);
        return;
    }
    std::memset(buffer, ' ', w - text.size());
    std::memcpy(buffer + (w - text.size()), text.data(), text.size());
}

// Whole seconds and d fraction digits of a non-negative number of seconds,
// rounded; the fraction may carry into the seconds.
void split_seconds(double seconds, int digits, int64_t* whole, int64_t* fraction) {
    // Rounding down, not toward zero, keeps the fraction non-negative when datetime_text passes a
    // value before the epoch: -0.5 becomes whole -1 and fraction 0.5.
    double floor_part = std::floor(seconds);
    auto w = static_cast<int64_t>(floor_part);
    int64_t scale = 1;
    for (int i = 0; i < digits; ++i) scale *= 10;
    auto f = static_cast<int64_t>(std::llround((seconds - floor_part) * static_cast<double>(scale)));
    // For 59.96 with one digit, 0.96 * 10 rounds to 10, which reaches the scale, so the result is
    // 60 and 0. With no digits the scale is 1, and this carry is what rounds to the nearest
    // second.
    if (f >= scale) {
        ++w;
        f -= scale;
    }
    *whole = w;
    *fraction = f;
}

// The leading zeros matter: fraction 5 with three digits means ".005", not ".5".
std::string fraction_text(int64_t fraction, int digits) {
    if (digits <= 0) return std::string();
    std::string s = std::to_string(fraction);
    while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
    return "." + s;
}

// Hours are not wrapped at 24, so a time of 90000 seconds reads 25:00:00. Datetimes pass less than
// one day's seconds.
std::string clock_text(int64_t seconds_of_day, int64_t fraction, int digits) {
    return two_digits(seconds_of_day / kHourSeconds) + ":" +
           two_digits(seconds_of_day / kMinuteSeconds % kMinuteSeconds) + ":" +
           two_digits(seconds_of_day % kMinuteSeconds) + fraction_text(fraction, digits);
}

std::string date9_text(int64_t date) {
    Civil c = civil_from_date(date);
    return two_digits(c.day) + kMonthNames[c.month - 1] + four_digits(c.year);
}

// The value is floored so that a fraction before the epoch stays on its own day: -0.5 is day -1,
// 31DEC1959. The width picks a year of four digits, two digits or none. At width 9 a year above
// 9999 makes ten characters, and write_field then stars the field.
std::string date_text(double value, int32_t width) {
    Civil c = civil_from_date(static_cast<int64_t>(std::floor(value)));
    std::string dd = two_digits(c.day) + kMonthNames[c.month - 1];
    if (width >= 9) return dd + four_digits(c.year);
    if (width >= 7) return dd + two_digits(c.year % 100);
    return dd;
}

// Slashes need a width of 8 and a full year needs 10. The shortest form has six characters, so
// width 5 ends as stars.
std::string ddmmyy_text(double value, int32_t width) {
    Civil c = civil_from_date(static_cast<int64_t>(std::floor(value)));
    if (width >= 10) return two_digits(c.day) + "/" + two_digits(c.month) + "/" + four_digits(c.year);
    if (width >= 8) return two_digits(c.day) + "/" + two_digits(c.month) + "/" + two_digits(c.year % 100);
    return two_digits(c.day) + two_digits(c.month) + two_digits(c.year % 100);
}

// The sign is taken off first, because the clock arithmetic needs a non-negative number: -3600
// gives "-01:00:00".
std::string time_text(double value, int digits) {
    bool negative = value < 0;
    int64_t whole = 0;
    int64_t fraction = 0;
    split_seconds(std::fabs(value), digits, &whole, &fraction);
    return (negative ? "-" : "") + clock_text(whole, fraction, digits);
}

// "ddMONyyyy:hh:mm:ss[.f...]"; right-aligned at width 20 it starts with two
// blanks, so that the time begins at position 12 at every width.
std::string datetime_text(double value, int digits) {
    // Seconds are rounded before the day is split off, so with no digits 23:59:59.9 becomes
    // 00:00:00 of the next day and not 24:00:00.
    int64_t whole = 0;
    int64_t fraction = 0;
    split_seconds(value, digits, &whole, &fraction);
    // Integer division cuts toward zero, so negative values need their own form to round down. For
    // whole = -1 it gives -((1 + 86399) / 86400) = -1, leaving 86399 seconds, or 23:59:59 on 31
    // December 1959.
    int64_t day = whole >= 0 ? whole / kDaySeconds : -((-whole + kDaySeconds - 1) / kDaySeconds);
    int64_t seconds_of_day = whole - day * kDaySeconds;
    return date9_text(day) + ":" + clock_text(seconds_of_day, fraction, digits);
}

// Without a precision, std::to_chars writes the shortest digits that read back to the same double,
// and the precision argument is ignored. An empty result means the conversion failed, which
// best_text checks for.
std::string trimmed_double(double value, std::chars_format format, int precision, bool with_precision) {
    char buffer[400];
    auto result = with_precision ? std::to_chars(buffer, buffer + sizeof buffer, value, format, precision)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value, format);
    if (result.ec != std::errc()) return std::string();
    return std::string(buffer, result.ptr);
}

// The shortest text that reads back to the value, without an exponent for
// ordinary magnitudes; fewer digits when the width asks for it.
std::string best_text(double value, int32_t width) {
    if (value == 0.0) value = 0.0;  // no "-0"
    auto w = static_cast<size_t>(width > 0 ? width : 12);
    double magnitude = std::fabs(value);
    // Outside this range the fixed form would be a long run of zeros, so the general form, which
    // may use an exponent, is tried directly.
    if (magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
        std::string fixed = trimmed_double(value, std::chars_format::fixed, 0, false);
        if (!fixed.empty() && fixed.size() <= w) return fixed;
    }
    std::string shortest = trimmed_double(value, std::chars_format::general, 0, false);
    if (!shortest.empty() && shortest.size() <= w) return shortest;
    // Precision drops until the text fits, so the most digits the width allows are kept. For
    // 3.14159 at width 4, precision 4 gives "3.142", still too long, and precision 3 gives "3.14".
    for (int precision = 16; precision >= 1; --precision) {
        std::string text = trimmed_double(value, std::chars_format::general, precision, true);
        if (!text.empty() && text.size() <= w) return text;
    }
    // One character too many on purpose: write_field turns it into a field of stars.
    return std::string(w + 1, '*');
}

// When the requested decimals do not fit, decimals are given up before the value is. 123.456 with
// three digits at width 6 needs seven characters, so best_text returns "123.46".
std::string fixed_text(double value, int32_t width, int digits) {
    // Negative zero compares equal to 0.0, so this assignment drops its sign.
    if (value == 0.0) value = 0.0;
    std::string text = trimmed_double(value, std::chars_format::fixed, digits, true);
    if (text.size() > static_cast<size_t>(width)) return best_text(value, width);
    return text;
}

enum class FormatKind { kFixed, kBest, kDate, kTime, kDatetime, kDdmmyy, kCharacter, kHex };

struct FormatDef {
    const char* name;
    FormatKind kind;
    HostFormatInfo info;
};

// Every format is also an informat of the same name.
constexpr uint32_t kDollar = kFormatDecimalsMayReachWidth;
// The address of an entry is the handle that svc_format_lookup gives out and handle_format
// recognises, so the table must stay in place as long as handles are in use. Names stand in
// capitals because find_format upper-cases the name it searches for.
const FormatDef kFormats[] = {
    {"F", FormatKind::kFixed, {1, 32, 12, 0, 31, 0, 0}},
    {"BEST", FormatKind::kBest, {1, 32, 12, 0, 0, 0, 0}},
    {"DATE", FormatKind::kDate, {5, 11, 9, 0, 0, 0, 0}},
    {"TIME", FormatKind::kTime, {2, 20, 8, 0, 9, 0, 0}},
    {"DATETIME", FormatKind::kDatetime, {7, 40, 20, 0, 9, 0, 0}},
    {"DDMMYY", FormatKind::kDdmmyy, {2, 10, 8, 0, 0, 0, 0}},
    {"$", FormatKind::kCharacter, {1, 32767, 1, 0, 0, 0, kDollar}},
    {"$CHAR", FormatKind::kCharacter, {1, 32767, 1, 0, 0, 0, kDollar}},
    {"$F", FormatKind::kCharacter, {1, 32767, 1, 0, 0, 0, kDollar}},
    {"$HEX", FormatKind::kHex, {1, 32767, 4, 0, 0, 0, kDollar}},
};

// A negative length means the text ends at its NUL; a null pointer reads as an empty text.
std::string_view text_view(const char* text, int32_t length) {
    if (text == nullptr) return {};
    if (length < 0) return std::string_view(text);
    return std::string_view(text, static_cast<size_t>(length));
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Trimming lets a blank-padded name, such as the 32-character field from svc_format_parse, match
// its entry. The name must be free of width and decimals, since the comparison is exact.
const FormatDef* find_format(std::string_view name) {
    std::string key = host_ascii_upper(trim(name));
    for (const FormatDef& f : kFormats) {
        if (key == f.name) return &f;
    }
    return nullptr;
}

// The handle is compared with the address of each entry and not dereferenced, so a foreign pointer
// gives null instead of a read through it.
const FormatDef* handle_format(void* handle) {
    for (const FormatDef& f : kFormats) {
        if (handle == &f) return &f;
    }
    return nullptr;
}

void set_name_insert(std::string_view name) {
    Host* host = host_live();
    if (host == nullptr) return;
    std::string text(trim(name));
    // The NUL is pushed into the string so that it counts in the insert's size.
    text.push_back('\0');
    host_set_inserts(host, {text});
}

bool valid_category(int32_t category) {
    return category == kFormatCategoryFormat || category == kFormatCategoryInformat;
}

Status svc_date_from_mdy(int32_t month, int32_t day, int32_t year, double* date) {
    if (date == nullptr) return kStatusUnknownRequest;
    // The order matters: days_in_month indexes a table by month, so the month has to be checked
    // before the last test runs.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month)) {
        return kStatusInvalidDate;
    }
    *date = static_cast<double>(day_number(year, month, day) - kEpochDay);
    return 0;
}

// Seconds may reach just under 61. A second of 60 simply runs into the next minute in the callers'
// sums: 23:59:60 gives 86400. The finite test also refuses a missing value.
bool valid_clock(int32_t hour, int32_t minute, double second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && std::isfinite(second) && second >= 0.0 &&
           second < 61.0;
}

// The date is not floored, so a fractional date adds its part of a day. Date 1 at 01:30:00 gives
// 86400 + 5400 = 91800.
Status svc_datetime_from(double date, int32_t hour, int32_t minute, double second, double* datetime) {
    if (datetime == nullptr) return kStatusUnknownRequest;
    if (!std::isfinite(date) || !valid_clock(hour, minute, second)) return kStatusInvalidDate;
    *datetime = date * kSecondsPerDay + static_cast<double>(hour * kHourSeconds + minute * kMinuteSeconds) + second;
    return 0;
}

Status svc_time_from(int32_t hour, int32_t minute, double second, double* time) {
    if (time == nullptr) return kStatusUnknownRequest;
    if (!valid_clock(hour, minute, second)) return kStatusInvalidDate;
    *time = static_cast<double>(hour * kHourSeconds + minute * kMinuteSeconds) + second;
    return 0;
}

// The day of a datetime, truncated toward zero (callers correct values
// before the epoch themselves).
double svc_datepart(double datetime) { return std::trunc(datetime / kSecondsPerDay); }

Status svc_format_lookup(void*, const char* name, int32_t length, int32_t category, int32_t, void** handle) {
    if (handle == nullptr) return kStatusUnknownRequest;
    *handle = nullptr;
    std::string_view text = text_view(name, length);
    // An unknown category fails just like an unknown name. Both categories search the same table,
    // so a format and the informat of that name share one handle.
    const FormatDef* f = valid_category(category) ? find_format(text) : nullptr;
    if (f == nullptr) {
        set_name_insert(text);
        return kStatusFormatNotFound;
    }
    *handle = const_cast<FormatDef*>(f);
    return 0;
}

// Writes exactly width bytes (the format's default width when 0 or less),
// right-aligned; a missing value shows as ".".
Status svc_format_apply(double value, int32_t width, int32_t digits, void* handle, char* buffer) {
    const FormatDef* f = handle_format(handle);
    if (f == nullptr || buffer == nullptr) return kStatusInvalidHandle;
    // Refused before anything is written, so the buffer is unchanged on this status.
    if (f->kind == FormatKind::kCharacter || f->kind == FormatKind::kHex) return kStatusFormatNotNumeric;
    if (width <= 0) width = f->info.default_width;
    // Nine digits is the cap for the clock formats; the F format, set on the next line, may take
    // 31. A negative count means none.
    int d = digits < 0 ? 0 : std::min(digits, 9);
    if (f->kind == FormatKind::kFixed) d = digits < 0 ? 0 : std::min(digits, 31);
    // This has to come before the finite test below, which a NaN would also fail and so show as
    // stars instead of a point.
    if (std::isnan(value)) {
        write_field(buffer, width, ".");
        return 0;
    }
    if (!std::isfinite(value)) {
        write_field(buffer, width, std::string(static_cast<size_t>(width) + 1, '*'));
        return 0;
    }
    std::string text;
    // The limits keep the day number small enough for the integer casts and year search in
    // civil_from_date. The lower one is -715509, 1 January of year 1.
    double day_limit = static_cast<double>(day_number(99999, 12, 31) - kEpochDay);
    double day_floor = static_cast<double>(day_number(1, 1, 1) - kEpochDay);
    switch (f->kind) {
        case FormatKind::kFixed:
            text = fixed_text(value, width, d);
            break;
        case FormatKind::kBest:
            text = best_text(value, width);
            break;
        case FormatKind::kDate:
        case FormatKind::kDdmmyy:
            // Below width 5 not even the day and month of DATE fit, so the field is starred.
            if (value < day_floor || value > day_limit || width < 5) {
                text = std::string(static_cast<size_t>(width) + 1, '*');
            } else {
                text = f->kind == FormatKind::kDate ? date_text(value, width) : ddmmyy_text(value, width);
            }
            break;
        case FormatKind::kTime:
            text = time_text(value, d);
            break;
        case FormatKind::kDatetime:
            // The value is in seconds, so it is turned into days before being held against the
            // same limits.
            if (value / kSecondsPerDay < day_floor || value / kSecondsPerDay > day_limit) {
                text = std::string(static_cast<size_t>(width) + 1, '*');
            } else {
                text = datetime_text(value, d);
            }
            break;
        // Both kinds have already returned above; the cases only complete the switch.
        case FormatKind::kCharacter:
        case FormatKind::kHex:
            break;
    }
    write_field(buffer, width, text);
    return 0;
}

// DATE informat: "ddMONyyyy" or "ddMONyy", leading blanks and a trailing
// colon or blanks allowed (so the first 12 characters of a datetime text
// read back as its day).
Status svc_informat_date(const char* text, int32_t length, double* date) {
    if (date == nullptr) return kStatusUnknownRequest;
    std::string_view s = text_view(text, length);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // One or two digits are taken as the day, so "1JAN1960" reads as well as "01JAN1960". The
    // range of the day is left to svc_date_from_mdy, which refuses 30FEB2001.
    size_t i = 0;
    int day = 0;
    while (i < s.size() && i < 2 && s[i] >= '0' && s[i] <= '9') day = day * 10 + (s[i++] - '0');
    // Guards the three characters that the next line takes as the month.
    if (i == 0 || i + 3 > s.size()) return kStatusInvalidDate;
    std::string month_name = host_ascii_upper(s.substr(i, 3));
    i += 3;
    int month = 0;
    for (int m = 0; m < 12; ++m) {
        if (month_name == kMonthNames[m]) month = m + 1;
    }
    if (month == 0) return kStatusInvalidDate;
    size_t digits_start = i;
    int year = 0;
    while (i < s.size() && i - digits_start < 5 && s[i] >= '0' && s[i] <= '9') year = year * 10 + (s[i++] - '0');
    size_t year_digits = i - digits_start;
    // Two-digit years split at 20: 19 becomes 2019 and 20 becomes 1920. Years of four or five
    // digits are taken as written, and none, one or three digits are refused.
    if (year_digits == 2) {
        year += year < 20 ? 2000 : 1900;
    } else if (year_digits < 4) {
        return kStatusInvalidDate;
    }
    // Only one colon is skipped and nothing but blanks may follow, so "01JAN1960:" is accepted
    // while "01JAN1960:10" is not.
    if (i < s.size() && s[i] == ':') ++i;
    for (; i < s.size(); ++i) {
        if (s[i] != ' ') return kStatusInvalidDate;
    }
    return svc_date_from_mdy(month, day, year, date);
}

// "name w.d" -> the name (32 characters, blank padded), width and decimals
// (-1 when not given); 1 when the text is no format.
Status svc_format_parse(const char* text, int32_t length, char* name32, int32_t* width, int32_t* decimals) {
    // Set before any check, so both read -1 even when the text is refused.
    if (width != nullptr) *width = -1;
    if (decimals != nullptr) *decimals = -1;
    std::string_view s = trim(text_view(text, length));
    size_t i = 0;
    std::string run;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || (s[i] == '$' && i == 0))) {
        run.push_back(s[i++]);
    }
    // Digits at the end of the run belong to the width. "DATETIME20.3" splits into DATETIME, 20
    // and 3, and "8.2" has an empty name, width 8 and decimals 2.
    size_t name_end = run.size();
    while (name_end > 0 && std::isdigit(static_cast<unsigned char>(run[name_end - 1]))) --name_end;
    std::string name = run.substr(0, name_end);
    std::string width_digits = run.substr(name_end);
    std::string decimal_digits;
    bool has_point = false;
    if (i < s.size() && s[i] == '.') {
        has_point = true;
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) decimal_digits.push_back(s[i++]);
    }
    // Any leftover character refuses the text. The length limits keep the name within name32 and
    // the numbers within what std::stoi can convert.
    if (i != s.size() || name.size() > 32 || width_digits.size() > 5 || decimal_digits.size() > 5) return 1;
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) return 1;
    // The point alone is enough: "." passes with a blank name and both numbers left at -1.
    if (name.empty() && width_digits.empty() && !has_point) return 1;
    if (name32 != nullptr) {
        // The field is filled with blanks first and gets no NUL; callers must read it as exactly
        // 32 characters.
        std::memset(name32, ' ', 32);
        std::memcpy(name32, name.data(), name.size());
    }
    if (width != nullptr && !width_digits.empty()) *width = std::stoi(width_digits);
    if (decimals != nullptr && !decimal_digits.empty()) *decimals = std::stoi(decimal_digits);
    return 0;
}

// Searches as svc_format_lookup does but copies out the entry's limits instead of giving a handle.
// On failure info is left untouched.
Status svc_format_catalog(const char* name, int32_t length, int32_t category, HostFormatInfo* info) {
    if (info == nullptr) return kStatusUnknownRequest;
    std::string_view text = text_view(name, length);
    const FormatDef* f = valid_category(category) ? find_format(text) : nullptr;
    if (f == nullptr) {
        set_name_insert(text);
        return kStatusFormatNotFound;
    }
    *info = f->info;
    return 0;
}

// A 32-character field, right-aligned: an integer, or with flag 0x10 the
// shortest text that reads back to the value.
Status svc_num_to_text(double value, char* field32, uint32_t flags) {
    if (field32 == nullptr) return kStatusUnknownRequest;
    constexpr uint32_t kNotWhole = 0x10;
    std::string text;
    if (std::isnan(value)) {
        text = ".";
    } else if ((flags & kNotWhole) != 0 || std::fabs(value) > static_cast<double>(kInt32Max) ||
               value != std::trunc(value)) {
        // Values that are not whole or lie beyond the int32 range come here even without the flag,
        // so 2.5 keeps its fraction and the integer cast below stays in range.
        text = best_text(value, 32);
    } else {
        text = std::to_string(static_cast<int64_t>(value));
    }
    write_field(field32, 32, text);
    return 0;
}

// Host numbers are IEEE doubles in native order.
double svc_num_convert(const void* host_number) {
    double value = 0.0;
    // Copying the bytes puts no alignment demand on the caller's pointer; a null pointer gives 0.
    if (host_number != nullptr) std::memcpy(&value, host_number, sizeof value);
    return value;
}

// Skips leading blanks, takes a sign when flag is 1, reads digits and stops
// at the first non-digit; no digit or overflow is a failure.
Status svc_text_to_int(const char* text, int32_t length, int32_t flag, int32_t* value) {
    if (value == nullptr) return kStatusUnknownRequest;
    *value = 0;
    std::string_view s = text_view(text, length);
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    // With another flag a sign counts as a non-digit, so "-5" stops at once and is reported as not
    // a number.
    if (flag == 1 && i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t number = 0;
    size_t first_digit = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        number = number * 10 + (s[i++] - '0');
        // One more than the maximum is let through because -2147483648 needs it. Leaving as soon
        // as that is passed also keeps the 64-bit sum from overflowing on long digit runs.
        if (number > kInt32Max + 1) return kStatusNumberOverflow;
    }
    if (i == first_digit) return kStatusNotANumber;
    if (negative) number = -number;
    // Catches 2147483648 without a minus sign, which the loop let pass.
    if (number > kInt32Max) return kStatusNumberOverflow;
    *value = static_cast<int32_t>(number);
    return 0;
}

}  // namespace

// The services above have internal linkage, so other files reach them only through these slots; a
// new service needs its own line here.
void host_install_date_services(Host* host) {
    host_set(host, kVecDates, kSvcDateFromMdy, &svc_date_from_mdy);
    host_set(host, kVecDates, kSvcDatetimeFrom, &svc_datetime_from);
    host_set(host, kVecDates, kSvcTimeFrom, &svc_time_from);
    host_set(host, kVecDates, kSvcDatepart, &svc_datepart);
    host_set(host, kVecDates, kSvcFormatLookup, &svc_format_lookup);
    host_set(host, kVecDates, kSvcFormatApply, &svc_format_apply);
    host_set(host, kVecDates, kSvcInformatDate, &svc_informat_date);
    host_set(host, kVecDates, kSvcFormatParse, &svc_format_parse);
    host_set(host, kVecDates, kSvcFormatCatalog, &svc_format_catalog);
    host_set(host, kVecDates, kSvcNumToText, &svc_num_to_text);
    host_set(host, kVecDates, kSvcNumConvert, &svc_num_convert);
    host_set(host, kVecDates, kSvcTextToInt, &svc_text_to_int);
}
