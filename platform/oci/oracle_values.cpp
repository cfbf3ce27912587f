// Kept forms of Oracle values and their conversions.
#include "oracle_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zeloci {
namespace {

// Converts dates, intervals, numbers, rowids and raw bytes between their kept forms, Oracle's
// display text and the seven-byte date. The functions share no state; readers return false on bad
// input, and most write their result only on success. Text readers move one position through small
// digit helpers and then demand that the whole text is used up. Date arithmetic goes through a day
// count and back, and intervals are single signed totals that are split into fields only for
// output.
constexpr const char* kMonthAbbrev[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char kRowidAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kRowidBitsPerChar = 6;
constexpr size_t kRowidTextLengthChars = 18;
constexpr int kMaxFractionDigits = 9;
constexpr int64_t kSecondsPerDay = 86400;
// Doubles with integral values up to this magnitude are written as integers.
constexpr double kIntegerTextLimit = 1e15;
constexpr size_t kMaxFixedNumberText = 40;

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool leap_year(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day falls at its end.
    y -= m <= 2;
    // C++ division rounds toward zero, so negative years are shifted by 399 first to round down.
    // This keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0. The term 153 * month + 2 over 5 yields the 31 and 30
    // day pattern: January is month 10 and starts at day 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 moves day 0 to 1970-01-01. That date gives era 4
    // and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Inverse of days_from_civil. The month must be set before the year, which goes up by one for
// January and February. Day 0 gives doy 306 and mp 10, hence month 1, day 1, year 1970.
void civil_from_days(int64_t z, int32_t* y, int32_t* m, int32_t* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days gathered so far before dividing by 365, so the last day of a leap
    // year is not counted into the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int32_t>(yoe + era * 400 + (*m <= 2));
}

std::string two_digits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// Pads to nine digits and keeps the first ones, so it cuts and doesn't round: 5000000 nanoseconds
// at 2 digits is "00". The digits must be within 0 to 9, or the copy runs past the text.
std::string fraction_text(uint32_t nanos, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%09u", nanos);
    return std::string(buffer, static_cast<size_t>(digits));
}

// Reads exactly `count` digits at text[*pos].
bool read_digits(std::string_view text, size_t* pos, size_t count, int32_t* out) {
    // Checked before reading. On failure neither the position nor the output changes.
    if (*pos + count > text.size()) return false;
    int32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[*pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *pos += count;
    *out = value;
    return true;
}

// Reads one or more digits (at most 18).
bool read_number(std::string_view text, size_t* pos, int64_t* out) {
    size_t start = *pos;
    int64_t value = 0;
    // Eighteen digits stay below 10^18 and can't overflow int64_t. Further digits are left unread
    // at the position.
    while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9' && *pos - start < 18) {
        value = value * 10 + (text[*pos] - '0');
        ++*pos;
    }
    *out = value;
    // False when no digit was found, though the output has then been set to 0.
    return *pos > start;
}

void skip_blanks(std::string_view text, size_t* pos) {
    while (*pos < text.size() && text[*pos] == ' ') ++*pos;
}

// The month is tested before it is used to look up the day limit. Second 60 is refused, and the
// year isn't limited here.
bool valid_datetime(const DateTime& v) {
    return v.month >= 1 && v.month <= 12 && v.day >= 1 && v.day <= days_in_month(v.year, v.month) &&
           v.hour >= 0 && v.hour < 24 && v.minute >= 0 && v.minute < 60 && v.second >= 0 && v.second < 60 &&
           v.nanos < kNanosPerSecond;
}

// Nine fraction digits or fewer after a period, as nanoseconds.
bool read_fraction(std::string_view text, size_t* pos, uint32_t* nanos) {
    size_t start = *pos;
    uint64_t value = 0;
    size_t digits = 0;
    while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
        // Digits after the ninth are read past but dropped without rounding, so longer fractions
        // are still accepted.
        if (digits < static_cast<size_t>(kMaxFractionDigits)) {
            value = value * 10 + static_cast<uint64_t>(text[*pos] - '0');
            ++digits;
        }
        ++*pos;
    }
    // Fills up to nine places so that the count is in nanoseconds: "5" becomes 500000000 and "05"
    // becomes 50000000.
    for (; digits < static_cast<size_t>(kMaxFractionDigits); ++digits) value *= 10;
    *nanos = static_cast<uint32_t>(value);
    return *pos > start;
}

}  // namespace

int32_t days_in_month(int32_t year, int32_t month) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returning 0 for a bad month makes every day of it invalid and keeps the table index in
    // range.
    if (month < 1 || month > 12) return 0;
    return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

// Writes the form that datetime_from_kept reads. Trailing zeros of the fraction are dropped, so
// 500000000 nanoseconds become ".5", and a zero fraction has no period at all.
std::string datetime_kept_text(const DateTime& v, bool with_fraction, bool with_zone) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute,
                  v.second);
    std::string text = buffer;
    if (with_fraction && v.nanos != 0) {
        std::string fraction = fraction_text(v.nanos, kMaxFractionDigits);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        text += '.';
        text += fraction;
    }
    if (with_zone) {
        // A value without a zone is written as +00:00 when a zone is asked for.
        int32_t zone = v.has_zone ? v.zone_minutes : 0;
        // The sign is written apart from the hours because -30 minutes has zero whole hours and
        // would lose it: the result is "-00:30".
        std::snprintf(buffer, sizeof buffer, " %c%02d:%02d", zone < 0 ? '-' : '+', std::abs(zone) / 60,
                      std::abs(zone) % 60);
        text += buffer;
    }
    return text;
}

// Accepts a date alone, then a time, a fraction and a zone, each optional only after the one
// before it, save that the fraction may be left out before a zone. The result is built in a local
// and copied out only once it is valid.
bool datetime_from_kept(std::string_view text, DateTime* out) {
    DateTime v;
    size_t pos = 0;
    bool negative_year = !text.empty() && text[0] == '-';
    if (negative_year) pos = 1;
    if (!read_digits(text, &pos, 4, &v.year)) return false;
    if (negative_year) v.year = -v.year;
    // The length test must come first, as it guards the read at the position. The separator is
    // consumed by the same expression.
    if (pos >= text.size() || text[pos++] != '-' || !read_digits(text, &pos, 2, &v.month)) return false;
    if (pos >= text.size() || text[pos++] != '-' || !read_digits(text, &pos, 2, &v.day)) return false;
    if (pos < text.size()) {
        // Both a blank and the ISO "T" may stand between date and time.
        if (text[pos] != ' ' && text[pos] != 'T') return false;
        ++pos;
        if (!read_digits(text, &pos, 2, &v.hour)) return false;
        if (pos >= text.size() || text[pos++] != ':' || !read_digits(text, &pos, 2, &v.minute)) return false;
        if (pos >= text.size() || text[pos++] != ':' || !read_digits(text, &pos, 2, &v.second)) return false;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            if (!read_fraction(text, &pos, &v.nanos)) return false;
        }
        if (pos < text.size()) {
            // A blank here promises a zone, so a trailing blank with nothing after it is refused.
            if (text[pos] != ' ' || pos + 1 >= text.size()) return false;
            ++pos;
            char sign = text[pos++];
            if (sign != '+' && sign != '-') return false;
            int32_t hours = 0;
            int32_t minutes = 0;
            if (!read_digits(text, &pos, 2, &hours) || pos >= text.size() || text[pos++] != ':' ||
                !read_digits(text, &pos, 2, &minutes) || pos != text.size()) {
                return false;
            }
            v.has_zone = true;
            // The sign covers hours and minutes together: "-05:30" is -330.
            v.zone_minutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
        }
    }
    if (!valid_datetime(v)) return false;
    *out = v;
    return true;
}

// Turns the value into seconds since 1970, adds, and splits the total again, so carries run
// through days, months and years. The seconds may be negative.
DateTime datetime_add_seconds(const DateTime& value, int64_t seconds) {
    int64_t days = days_from_civil(value.year, value.month, value.day);
    int64_t total = days * kSecondsPerDay + value.hour * 3600 + value.minute * 60 + value.second + seconds;
    // Rounds down also for negative totals, so the rest stays within 0 to 86399. A total of -1
    // gives day -1 and rest 86399, which is 1969-12-31 23:59:59.
    int64_t day = total >= 0 ? total / kSecondsPerDay : -((-total + kSecondsPerDay - 1) / kSecondsPerDay);
    int64_t rest = total - day * kSecondsPerDay;
    // Copying the input first carries over its nanoseconds and zone.
    DateTime out = value;
    civil_from_days(day, &out.year, &out.month, &out.day);
    out.hour = static_cast<int32_t>(rest / 3600);
    out.minute = static_cast<int32_t>(rest / 60 % 60);
    out.second = static_cast<int32_t>(rest % 60);
    return out;
}

DateTime datetime_round_fraction(const DateTime& value, int digits) {
    if (digits >= kMaxFractionDigits) return value;
    if (digits < 0) digits = 0;
    // The unit is the size of the last digit kept: 3 digits give 1000000 nanoseconds.
    uint64_t unit = 1;
    for (int i = digits; i < kMaxFractionDigits; ++i) unit *= 10;
    // Adding half a unit before the division rounds halves up: at 3 digits 123456789 becomes
    // 123000000.
    uint64_t rounded = (value.nanos + unit / 2) / unit * unit;
    DateTime out = value;
    // A fraction that rounds up to a whole second carries over: 23:59:59.9996 at 3 digits becomes
    // 00:00:00 of the next day.
    if (rounded >= static_cast<uint64_t>(kNanosPerSecond)) {
        out = datetime_add_seconds(value, 1);
        rounded = 0;
    }
    out.nanos = static_cast<uint32_t>(rounded);
    return out;
}

// Century and year of century are stored plus 100, and the time fields plus 1. The year 2024 gives
// 120 and 124, and midnight gives 1, 1, 1.
void datetime_to_oracle_date(const DateTime& v, ub1 out[7]) {
    out[0] = static_cast<ub1>(v.year / 100 + 100);
    out[1] = static_cast<ub1>(v.year % 100 + 100);
    out[2] = static_cast<ub1>(v.month);
    out[3] = static_cast<ub1>(v.day);
    out[4] = static_cast<ub1>(v.hour + 1);
    out[5] = static_cast<ub1>(v.minute + 1);
    out[6] = static_cast<ub1>(v.second + 1);
}

bool datetime_from_oracle_date(const ub1 in[7], DateTime* out) {
    // Lower bytes would make the century or year part negative.
    if (in[0] < 100 || in[1] < 100) return false;
    DateTime v;
    v.year = (in[0] - 100) * 100 + (in[1] - 100);
    v.month = in[2];
    v.day = in[3];
    v.hour = in[4] - 1;
    v.minute = in[5] - 1;
    v.second = in[6] - 1;
    // There is no year 0 in this form. A time byte of 0 turns into -1 above and is caught by
    // valid_datetime.
    if (v.year == 0 || !valid_datetime(v)) return false;
    *out = v;
    return true;
}

// Produces text such as "05-MAR-24 02.07.09.000000 PM" for 14:07:09 with 6 digits; a DATE stops
// after the year. The month must be 1 to 12, since it indexes the name table unchecked.
std::string datetime_default_text(const DateTime& v, bool timestamp, int digits, bool with_zone) {
    std::string text = two_digits(v.day) + "-" + kMonthAbbrev[v.month - 1] + "-" + two_digits(std::abs(v.year) % 100);
    if (!timestamp) return text;
    // Hours 0 and 12 both show as 12, and AM or PM tells them apart.
    int hour12 = v.hour % 12 == 0 ? 12 : v.hour % 12;
    text += " " + two_digits(hour12) + "." + two_digits(v.minute) + "." + two_digits(v.second);
    if (digits > 0) text += "." + fraction_text(v.nanos, digits > kMaxFractionDigits ? kMaxFractionDigits : digits);
    text += v.hour < 12 ? " AM" : " PM";
    if (with_zone) {
        int32_t zone = v.has_zone ? v.zone_minutes : 0;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, " %c%02d:%02d", zone < 0 ? '-' : '+', std::abs(zone) / 60,
                      std::abs(zone) % 60);
        text += buffer;
    }
    return text;
}

// Keeps the printed width within 1 to 9. It is a minimum width, so a larger value still prints all
// its digits.
int leading_width(int leading) { return leading < 1 ? 1 : leading > 9 ? 9 : leading; }

std::string interval_ym_text(int64_t months, int leading) {
    char buffer[64];
    // Adding 1 before negating keeps the lowest int64_t from overflowing; the 1 is given back in
    // unsigned arithmetic. With leading 2, -14 months prints "-01-02".
    uint64_t magnitude = months < 0 ? static_cast<uint64_t>(-(months + 1)) + 1 : static_cast<uint64_t>(months);
    std::snprintf(buffer, sizeof buffer, "%c%0*llu-%02llu", months < 0 ? '-' : '+', leading_width(leading),
                  static_cast<unsigned long long>(magnitude / kMonthsPerYear),
                  static_cast<unsigned long long>(magnitude % kMonthsPerYear));
    return buffer;
}

std::string interval_ds_text(int64_t nanos, int leading, int digits) {
    // The same overflow-free magnitude as for months. All fields are cut from it and the sign is
    // written once in front: 93784.5 seconds with 2 leading digits and 1 fraction digit is "+01
    // 02:03:04.5".
    uint64_t magnitude = nanos < 0 ? static_cast<uint64_t>(-(nanos + 1)) + 1 : static_cast<uint64_t>(nanos);
    uint64_t seconds = magnitude / kNanosPerSecond;
    uint32_t fraction = static_cast<uint32_t>(magnitude % kNanosPerSecond);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%c%0*llu %02llu:%02llu:%02llu", nanos < 0 ? '-' : '+',
                  leading_width(leading), static_cast<unsigned long long>(seconds / 86400),
                  static_cast<unsigned long long>(seconds / 3600 % 24),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    std::string text = buffer;
    if (digits > 0) text += "." + fraction_text(fraction, digits > kMaxFractionDigits ? kMaxFractionDigits : digits);
    return text;
}

// Blanks are allowed around the sign and the hyphen. The months may be left out, so "3" is 36
// months, but when present must be below a full year: "1-12" is refused.
bool interval_ym_from_text(std::string_view text, int64_t* months) {
    size_t pos = 0;
    skip_blanks(text, &pos);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    skip_blanks(text, &pos);
    int64_t years = 0;
    int64_t rest = 0;
    if (!read_number(text, &pos, &years)) return false;
    skip_blanks(text, &pos);
    if (pos < text.size() && text[pos] == '-') {
        ++pos;
        skip_blanks(text, &pos);
        // The first hyphen may be a sign, but this one separates, so the months have no sign of
        // their own.
        if (!read_number(text, &pos, &rest) || rest >= kMonthsPerYear) return false;
    }
    skip_blanks(text, &pos);
    if (pos != text.size()) return false;
    // The sign applies to the sum, so "-1-2" is -14 months and not -10.
    int64_t total = years * kMonthsPerYear + rest;
    *months = negative ? -total : total;
    return true;
}

// Only the days are required. "3" is three days, and "1 2:3" leaves the seconds at 0. The fields
// after the days have upper limits, while the days may be of any size that read_number takes.
bool interval_ds_from_text(std::string_view text, int64_t* nanos) {
    size_t pos = 0;
    skip_blanks(text, &pos);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    skip_blanks(text, &pos);
    int64_t days = 0;
    int64_t parts[3] = {0, 0, 0};
    uint32_t fraction = 0;
    if (!read_number(text, &pos, &days)) return false;
    skip_blanks(text, &pos);
    if (pos < text.size()) {
        if (!read_number(text, &pos, &parts[0]) || parts[0] > 23) return false;
        // Stops at the first missing colon, leaving the later parts at their initial 0.
        for (int i = 1; i < 3 && pos < text.size() && text[pos] == ':'; ++i) {
            ++pos;
            if (!read_number(text, &pos, &parts[i]) || parts[i] > 59) return false;
        }
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            read_fraction(text, &pos, &fraction);
        }
    }
    skip_blanks(text, &pos);
    if (pos != text.size()) return false;
    int64_t total = interval_ds_from_parts(days, parts[0], parts[1], parts[2], fraction);
    *nanos = negative ? -total : total;
    return true;
}

// Splits the total so that each field has the sign of the whole: minus 90061 seconds gives -1 day,
// -1 hour, -1 minute and -1 second. Passing the fields to interval_ds_from_parts restores the
// total.
void interval_ds_parts(int64_t nanos, int32_t* days, int32_t* hours, int32_t* minutes, int32_t* seconds,
                       int32_t* fraction) {
    int64_t sign = nanos < 0 ? -1 : 1;
    uint64_t magnitude = nanos < 0 ? static_cast<uint64_t>(-(nanos + 1)) + 1 : static_cast<uint64_t>(nanos);
    uint64_t whole = magnitude / kNanosPerSecond;
    *fraction = static_cast<int32_t>(sign * static_cast<int64_t>(magnitude % kNanosPerSecond));
    *days = static_cast<int32_t>(sign * static_cast<int64_t>(whole / 86400));
    *hours = static_cast<int32_t>(sign * static_cast<int64_t>(whole / 3600 % 24));
    *minutes = static_cast<int32_t>(sign * static_cast<int64_t>(whole / 60 % 60));
    *seconds = static_cast<int32_t>(sign * static_cast<int64_t>(whole % 60));
}

// Plain signed sums with no range checks, so fields that are all negative work as well as positive
// ones. One day, 2 hours, 3 minutes and 4 seconds make 93784 seconds' worth of nanoseconds.
int64_t interval_ds_from_parts(int64_t days, int64_t hours, int64_t minutes, int64_t seconds, int64_t fraction) {
    return ((days * 24 + hours) * 60 + minutes) * 60 * kNanosPerSecond + seconds * kNanosPerSecond + fraction;
}

std::string integer_text(int64_t value) { return std::to_string(value); }

std::string number_text(double value) {
    if (std::isnan(value)) return "Nan";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    // Also catches negative zero, which would otherwise be able to print a sign.
    if (value == 0) return "0";
    // Whole values below this limit convert to long long exactly, so no digits are lost on the
    // way.
    if (std::fabs(value) < kIntegerTextLimit && value == std::trunc(value)) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[128];
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, fixed.ec == std::errc() ? fixed.ptr : buffer);
    // Taken when the buffer was too small, as for 1e300, or when the text is too long to read:
    // 1e50 needs 51 characters, while 1e20 with 21 stays in fixed form.
    if (fixed.ec != std::errc() || text.size() > kMaxFixedNumberText) {
        auto sci = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        text.assign(buffer, sci.ptr);
        size_t e = text.find('e');
        if (e != std::string::npos) {
            std::string mantissa = text.substr(0, e);
            std::string exponent = text.substr(e + 1);
            char sign = '+';
            if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
                sign = exponent[0];
                exponent.erase(0, 1);
            }
            while (exponent.size() > 2 && exponent[0] == '0') exponent.erase(0, 1);
            // The exponent is brought to at least two digits, and the text uses a capital E, so
            // 1e50 comes out as "1E+50".
            if (exponent.size() < 2) exponent.insert(0, "0");
            text = mantissa + "E" + sign + exponent;
        }
        return text;
    }
    // Oracle writes no zero before the decimal point.
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    // The negative case removes the zero behind the sign: -0.25 becomes "-.25".
    if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
    return text;
}

// Checks the whole syntax itself before converting, as strtod would also accept hex, "inf" or a
// valid prefix of bad text. The integer output is written only when integral is true.
bool number_from_text(std::string_view text, double* out, bool* integral, int64_t* integer) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    std::string_view body = text.substr(begin, end - begin);
    if (body.empty()) return false;
    size_t pos = 0;
    if (body[pos] == '+' || body[pos] == '-') ++pos;
    size_t digits = 0;
    bool point = false;
    bool exponent = false;
    while (pos < body.size() && body[pos] >= '0' && body[pos] <= '9') ++pos, ++digits;
    if (pos < body.size() && body[pos] == '.') {
        point = true;
        ++pos;
        while (pos < body.size() && body[pos] >= '0' && body[pos] <= '9') ++pos, ++digits;
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "." fails.
    if (digits == 0) return false;
    if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
        exponent = true;
        ++pos;
        if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) ++pos;
        size_t exp_digits = 0;
        while (pos < body.size() && body[pos] >= '0' && body[pos] <= '9') ++pos, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    if (pos != body.size()) return false;
    std::string copy(body);
    *out = std::strtod(copy.c_str(), nullptr);
    *integral = false;
    // Up to 18 digits fit int64_t, so the integer is exact where the double may not be. A point or
    // an exponent rules this out even for whole values such as "1.0" or "1e3".
    if (!point && !exponent && digits <= 18) {
        *integral = true;
        *integer = std::strtoll(copy.c_str(), nullptr, 10);
    }
    return true;
}

// Writes the 64 bits in base 64 from the right, six bits a character, padded in front with "A",
// the zero digit. Rowid 64 ends in "BA". Working unsigned lets a negative rowid end the loop and
// keep its bits.
std::string rowid_text(int64_t rowid) {
    uint64_t bits = static_cast<uint64_t>(rowid);
    std::string text(kRowidTextLengthChars, 'A');
    for (size_t i = 0; i < text.size() && bits != 0; ++i) {
        text[text.size() - 1 - i] = kRowidAlphabet[bits & 63u];
        bits >>= kRowidBitsPerChar;
    }
    return text;
}

bool rowid_from_text(std::string_view text, int64_t* rowid) {
    if (text.size() != kRowidTextLengthChars) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The search covers 64 characters, so the terminating null of the alphabet can't match as
        // a digit.
        const char* found = std::char_traits<char>::find(kRowidAlphabet, 64, text[i]);
        if (!found) return false;
        uint64_t digit = static_cast<uint64_t>(found - kRowidAlphabet);
        // The leading characters beyond 64 bits must be zero.
        if (i < kRowidTextLengthChars - 11 && digit != 0) return false;
        // Eleven characters hold 66 bits, two more than fit, so the first of them may use only its
        // low four bits. Rowid -1 has "P", digit 15, in this place.
        if (i == kRowidTextLengthChars - 11 && digit > 15) return false;
        bits = (bits << kRowidBitsPerChar) | digit;
    }
    *rowid = static_cast<int64_t>(bits);
    return true;
}

// Two capital digits per byte, high half first. A length of 0 gives an empty text.
std::string hex_text(const void* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[p[i] >> 4];
        text += kDigits[p[i] & 15];
    }
    return text;
}

bool bytes_from_hex(std::string_view hex, std::string* out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Bytes are appended as they are decoded, so after a failure the output may hold the part
    // before the bad digit.
    out->clear();
    size_t i = 0;
    // An odd count starts with one digit: "ABC" is 0A BC.
    if (hex.size() % 2 == 1) {
        int d = digit(hex[0]);
        if (d < 0) return false;
        *out += static_cast<char>(d);
        i = 1;
    }
    // What remains has an even length, so the second digit of each pair is in range. Empty input
    // skips the loop and succeeds with no bytes.
    for (; i < hex.size(); i += 2) {
        int hi = digit(hex[i]);
        int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

}  // namespace zeloci
