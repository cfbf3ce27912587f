// Oracle date format masks.
#include "date_masks.h"

#include <sys/time.h>

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "errors.h"

namespace zeloci {
namespace {

// Compiles a date mask into a list of items, each a field with its written text and width, and
// walks that list either to read a text into a DateTime or to write one out. Parsing moves a
// single position through the text, collects the fields in a local value seeded with the current
// year and month, and runs the combined range checks after the last field. Both directions return
// 0 or an Oracle error and set their output only on success. Two smaller functions check a
// language parameter and read the clock.
constexpr const char* kMonthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                       "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr const char* kDayNames[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
constexpr int kMaxFractionDigits = 9;
// Nine is the length of SEPTEMBER, and for days of WEDNESDAY, so padded names come out at one
// width.
constexpr int kMonthNamePad = 9;
constexpr int kDayNamePad = 9;
constexpr int kRrPivot = 50;

// Several mask spellings can share a field, such as SYYYY and YYYY, or AM and PM. A kLiteral must
// be present in the parsed text, while a kSeparator is optional. Parser and formatter both switch
// over this list without a default, so a new value needs a case in each.
enum class Field {
    kYear4, kYear3, kYear2, kYear1, kRoundYear2, kRoundYear4, kMonth, kMonthAbbrev, kMonthName, kDay,
    kDayAbbrev, kDayName, kHour24, kHour12, kMinute, kSecond, kFraction, kMeridian, kMeridianDots,
    kZoneHour, kZoneMinute, kSeparator, kLiteral,
};

struct MaskItem {
    Field field;
    std::string text;  // separators and literals; fraction digits for FFn
    // Only the year and fraction fields consult it, as the most digits to read and, for fractions,
    // the digits to write. FFn puts its n here.
    int width = 0;
};

struct Element {
    const char* name;
    Field field;
    int width;
};

// Longest names first, so that "HH24" is not read as "HH".
constexpr Element kElements[] = {
    {"SYYYY", Field::kYear4, 4}, {"YYYY", Field::kYear4, 4},  {"RRRR", Field::kRoundYear4, 4},
    {"HH24", Field::kHour24, 2}, {"HH12", Field::kHour12, 2}, {"MONTH", Field::kMonthName, 9},
    {"A.M.", Field::kMeridianDots, 4}, {"P.M.", Field::kMeridianDots, 4},
    {"YYY", Field::kYear3, 3},   {"MON", Field::kMonthAbbrev, 3}, {"DAY", Field::kDayName, 9},
    {"TZH", Field::kZoneHour, 2}, {"TZM", Field::kZoneMinute, 2},
    {"YY", Field::kYear2, 2},    {"RR", Field::kRoundYear2, 2}, {"MM", Field::kMonth, 2},
    {"DD", Field::kDay, 2},      {"DY", Field::kDayAbbrev, 3}, {"HH", Field::kHour12, 2},
    {"MI", Field::kMinute, 2},   {"SS", Field::kSecond, 2},     {"AM", Field::kMeridian, 2},
    {"PM", Field::kMeridian, 2}, {"FF", Field::kFraction, 9},   {"Y", Field::kYear1, 1},
};

// pos must not exceed text.size(), because the subtraction is unsigned and would wrap to a huge
// length. The length test comes first so that strncasecmp, working on a view without a terminator,
// stays inside the text.
bool starts_with_nocase(std::string_view text, size_t pos, std::string_view word) {
    return text.size() - pos >= word.size() && strncasecmp(text.data() + pos, word.data(), word.size()) == 0;
}

// strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
// separately.
bool is_separator(char c) { return std::strchr("-/,.;: ", c) != nullptr && c != '\0'; }

// Splits a mask from left to right and fails at an unclosed quote or at the first character that
// starts no element. "HH24:MI:SSXFF3" becomes kHour24, ":", kMinute, ":", kSecond, "." and a
// kFraction of width 3. The list may be partly filled on failure, so callers drop it.
bool compile_mask(std::string_view mask, std::vector<MaskItem>* items) {
    size_t pos = 0;
    while (pos < mask.size()) {
        char c = mask[pos];
        if (c == '"') {
            size_t end = mask.find('"', pos + 1);
            if (end == std::string_view::npos) return false;
            items->push_back({Field::kLiteral, std::string(mask.substr(pos + 1, end - pos - 1))});
            pos = end + 1;
            continue;
        }
        // Neither is in the element table, so without this skip they would make the whole mask
        // unknown.
        if (starts_with_nocase(mask, pos, "FM") || starts_with_nocase(mask, pos, "FX")) {
            pos += 2;  // fill and exact modes change nothing here
            continue;
        }
        if (c == 'X' || c == 'x') {
            items->push_back({Field::kSeparator, "."});
            ++pos;
            continue;
        }
        if (is_separator(c)) {
            items->push_back({Field::kSeparator, std::string(1, c)});
            ++pos;
            continue;
        }
        bool matched = false;
        for (const Element& element : kElements) {
            if (!starts_with_nocase(mask, pos, element.name)) continue;
            size_t length = std::strlen(element.name);
            // The element is kept as spelled in the mask, since datetime_format_mask takes the
            // letter case of names from it.
            MaskItem item{element.field, std::string(mask.substr(pos, length)), element.width};
            pos += length;
            if (element.field == Field::kFraction && pos < mask.size() && mask[pos] >= '1' && mask[pos] <= '9') {
                item.width = mask[pos] - '0';
                ++pos;
            }
            items->push_back(item);
            matched = true;
            break;
        }
        if (!matched) return false;
    }
    return true;
}

void skip_blanks(std::string_view text, size_t* pos) {
    while (*pos < text.size() && (text[*pos] == ' ' || text[*pos] == '\t')) ++*pos;
}

// Up to `width` digits, optionally signed; false when there is none.
bool read_digits(std::string_view text, size_t* pos, int width, bool allow_sign, int64_t* out, int* count) {
    bool negative = false;
    // The sign does not count towards width, so "-4712" fits a width of 4.
    if (allow_sign && *pos < text.size() && (text[*pos] == '-' || text[*pos] == '+')) negative = text[(*pos)++] == '-';
    int64_t value = 0;
    int n = 0;
    // Stopping at width lets adjacent fields share one run of digits: "0704" by "MMDD" gives 7 and
    // then 4. The widest caller takes 9 digits, so value cannot overflow.
    while (*pos < text.size() && n < width && std::isdigit(static_cast<unsigned char>(text[*pos]))) {
        value = value * 10 + (text[*pos] - '0');
        ++*pos;
        ++n;
    }
    *out = negative ? -value : value;
    if (count) *count = n;
    return n > 0;
}

// A month or day name (full or abbreviated) at text[*pos]; its index or -1.
int read_name(std::string_view text, size_t* pos, const char* const* names, int count, bool abbreviated_ok) {
    for (int i = 0; i < count; ++i) {
        // Full names go first, as "MARCH" would otherwise match as "MAR" and leave "CH" in front
        // of the next field.
        if (starts_with_nocase(text, *pos, names[i])) {
            *pos += std::strlen(names[i]);
            return i;
        }
    }
    if (abbreviated_ok) {
        for (int i = 0; i < count; ++i) {
            // The first three letters differ between all months and between all days, so the first
            // hit is the only possible one.
            if (starts_with_nocase(text, *pos, std::string_view(names[i], 3))) {
                *pos += 3;
                return i;
            }
        }
    }
    return -1;
}

int current_year_month(int* month) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    *month = local.tm_mon + 1;
    // struct tm counts years from 1900 and months from 0, hence both offsets.
    return local.tm_year + 1900;
}

// The month is checked before the day, because days_in_month needs a real month to give the limit.
// There is no year 0 between -1 and 1, so it is refused along with years outside -4712 to 9999.
int32_t check_ranges(const DateTime& v) {
    if (v.year == 0 || v.year < -4712 || v.year > 9999) return kOraYearOutOfRange;
    if (v.month < 1 || v.month > 12) return kOraInvalidMonth;
    if (v.day < 1 || v.day > days_in_month(v.year, v.month)) return kOraInvalidDay;
    if (v.hour < 0 || v.hour > 23) return kOraHourOutOfRange;
    if (v.minute < 0 || v.minute > 59) return kOraMinuteOutOfRange;
    if (v.second < 0 || v.second > 59) return kOraSecondOutOfRange;
    return 0;
}

int day_of_week(const DateTime& v) {
    // Zeller-free: days since a known Sunday (1970-01-04 was a Sunday).
    int64_t y = v.year, m = v.month, d = v.day;
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the very end.
    y -= m <= 2;
    // era is the 400-year block, 146097 days long. Subtracting 399 first makes the division round
    // down for negative years as well.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // March becomes month 0, and (153 * month + 2) / 5 gives the days before each month: 0, 31, 61
    // and so on.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Days since 1970-01-01. For 1970-01-04, y is 1969, era 4, yoe 369 and doy 309, so the sum is
    // 584388 + 134685 + 92 - 3 + 309 - 719468 = 3.
    int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    // Day 0 was a Thursday, index 4 in kDayNames, so day 3 gives 7 % 7 = 0, Sunday. The remainder
    // can be negative before 1970, which the next line moves back into 0 to 6.
    int64_t w = (days + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Only the first two letters of the element count, and a mix such as "mONTH" keeps the capitals.
// Blanks fill the name up to pad; abbreviations pass 0 and are cut to three letters by the caller.
std::string capitalised(const char* upper, std::string_view mask_case, int pad) {
    std::string text = upper;
    // "Month" gives "January", "MONTH" gives "JANUARY", "month" gives "january".
    bool all_lower = mask_case.size() > 1 && std::islower(static_cast<unsigned char>(mask_case[0])) &&
                     std::islower(static_cast<unsigned char>(mask_case[1]));
    bool initial = mask_case.size() > 1 && std::isupper(static_cast<unsigned char>(mask_case[0])) &&
                   std::islower(static_cast<unsigned char>(mask_case[1]));
    for (size_t i = 0; i < text.size(); ++i) {
        if (all_lower || (initial && i > 0)) text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    while (static_cast<int>(text.size()) < pad) text += ' ';
    return text;
}

}  // namespace

int32_t datetime_parse_mask(std::string_view text, std::string_view mask, DateTime* out) {
    std::vector<MaskItem> items;
    if (!compile_mask(mask, &items)) return kOraDateFormatUnknown;
    int month_now = 1;
    int year_now = current_year_month(&month_now);
    DateTime v;
    v.year = year_now;
    v.month = month_now;
    v.day = 1;
    // Both flags are kept until the loop ends, since AM or PM may stand before or after the hour
    // in the mask.
    bool pm = false;
    bool twelve_hour = false;
    int zone_sign = 1;
    size_t pos = 0;
    for (const MaskItem& item : items) {
        // "2024/07/04" and "20240704" both parse by "YYYY-MM-DD": the first has its slashes
        // skipped, and in the second no separator is found and pos stays put.
        if (item.field == Field::kSeparator) {
            // Separators need not match: one of the text's own is skipped.
            skip_blanks(text, &pos);
            if (pos < text.size() && is_separator(text[pos])) ++pos;
            continue;
        }
        skip_blanks(text, &pos);
        // A text that ends early is accepted and the remaining fields keep their starting values;
        // only a quoted literal that is still due makes it an error.
        if (pos >= text.size()) {
            if (item.field == Field::kLiteral) return kOraLiteralMismatch;
            continue;
        }
        int64_t number = 0;
        int digits = 0;
        switch (item.field) {
            case Field::kLiteral:
                if (!starts_with_nocase(text, pos, item.text)) return kOraLiteralMismatch;
                pos += item.text.size();
                break;
            case Field::kYear4:
            case Field::kRoundYear4:
            case Field::kYear3:
            case Field::kYear2:
            case Field::kRoundYear2:
            case Field::kYear1:
                if (!read_digits(text, &pos, item.width, item.field == Field::kYear4, &number, &digits)) {
                    return kOraNonNumeric;
                }
                // In 2024, "49" becomes 2049 and "50" becomes 1950; in 2050, "49" would become
                // 2149 and "50" would become 2050. RRRR does the same for one or two digits and
                // takes a longer year as it stands.
                if ((item.field == Field::kRoundYear2 || item.field == Field::kRoundYear4) && digits <= 2) {
                    int century = year_now / 100;
                    int now_yy = year_now % 100;
                    if (now_yy < kRrPivot) {
                        number += (number < kRrPivot ? century : century - 1) * 100;
                    } else {
                        number += (number < kRrPivot ? century + 1 : century) * 100;
                    }
                } else if (item.field == Field::kYear2 || item.field == Field::kYear1 ||
                           item.field == Field::kYear3) {
                    // The missing leading digits come from the current year. In 2024, "7" by Y
                    // gives 2027, "99" by YY gives 2099 and "123" by YYY gives 2123. YYYY has no
                    // such step, so "24" stays the year 24.
                    int64_t unit = item.field == Field::kYear1 ? 10 : item.field == Field::kYear2 ? 100 : 1000;
                    number += year_now / unit * unit;
                }
                v.year = static_cast<int32_t>(number);
                break;
            case Field::kMonth:
                if (!read_digits(text, &pos, 2, false, &number, nullptr)) return kOraNonNumeric;
                if (number < 1 || number > 12) return kOraInvalidMonth;
                v.month = static_cast<int32_t>(number);
                break;
            case Field::kMonthAbbrev:
            case Field::kMonthName: {
                // MON and MONTH are read alike: either takes the full or the three-letter name.
                int index = read_name(text, &pos, kMonthNames, 12, true);
                if (index < 0) return kOraInvalidMonth;
                v.month = index + 1;
                break;
            }
            case Field::kDayAbbrev:
            case Field::kDayName:
                if (read_name(text, &pos, kDayNames, 7, true) < 0) return kOraLiteralMismatch;
                break;
            case Field::kDay:
                if (!read_digits(text, &pos, 2, false, &number, nullptr)) return kOraNonNumeric;
                // Only a coarse limit, as month and year may come later in the mask. 31 April
                // passes here and is refused by check_ranges after the loop.
                if (number < 1 || number > 31) return kOraInvalidDay;
                v.day = static_cast<int32_t>(number);
                break;
            case Field::kHour24:
                if (!read_digits(text, &pos, 2, false, &number, nullptr)) return kOraNonNumeric;
                if (number > 23) return kOraHourOutOfRange;
                v.hour = static_cast<int32_t>(number);
                break;
            case Field::kHour12:
                if (!read_digits(text, &pos, 2, false, &number, nullptr)) return kOraNonNumeric;
                if (number < 1 || number > 12) return kOraHour12OutOfRange;
                // 12 becomes 0, so that 12 AM is hour 0 and 12 PM, with 12 added after the loop,
                // is hour 12.
                v.hour = static_cast<int32_t>(number % 12);
                twelve_hour = true;
                break;
            case Field::kMinute:
                if (!read_digits(text, &pos, 2, false, &number, nullptr)) return kOraNonNumeric;
                if (number > 59) return kOraMinuteOutOfRange;
                v.minute = static_cast<int32_t>(number);
                break;
            case Field::kSecond:
                if (!read_digits(text, &pos, 2, false, &number, nullptr)) return kOraNonNumeric;
                if (number > 59) return kOraSecondOutOfRange;
                v.second = static_cast<int32_t>(number);
                break;
            case Field::kFraction: {
                // Zero digits are allowed: the fraction is then 0.
                int64_t value = 0;
                int n = 0;
                read_digits(text, &pos, item.width, false, &value, &n);
                // Scales what was read to nanoseconds: "25" is multiplied by ten seven times and
                // gives 250000000.
                for (int i = n; i < kMaxFractionDigits; ++i) value *= 10;
                v.nanos = static_cast<uint32_t>(value);
                break;
            }
            case Field::kMeridian:
            case Field::kMeridianDots:
                // Both spellings are accepted whichever of them the mask uses, and the letter in
                // the text decides, not the one in the mask.
                if (starts_with_nocase(text, pos, "A.M.") || starts_with_nocase(text, pos, "P.M.")) {
                    pm = text[pos] == 'P' || text[pos] == 'p';
                    pos += 4;
                } else if (starts_with_nocase(text, pos, "AM") || starts_with_nocase(text, pos, "PM")) {
                    pm = text[pos] == 'P' || text[pos] == 'p';
                    pos += 2;
                } else {
                    return kOraLiteralMismatch;
                }
                break;
            case Field::kZoneHour:
                if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) zone_sign = text[pos++] == '-' ? -1 : 1;
                if (!read_digits(text, &pos, 2, false, &number, nullptr)) return kOraNonNumeric;
                v.has_zone = true;
                v.zone_minutes = zone_sign * static_cast<int32_t>(number) * 60;
                break;
            case Field::kZoneMinute:
                if (!read_digits(text, &pos, 2, false, &number, nullptr)) return kOraNonNumeric;
                v.has_zone = true;
                // TZH has assigned the hours, and the minutes are added with the sign it read: -05
                // and then 30 give -300 - 30 = -330.
                v.zone_minutes += zone_sign * static_cast<int32_t>(number);
                break;
            case Field::kSeparator:
                // Separators were dealt with before the switch and do not arrive here.
                break;
        }
    }
    skip_blanks(text, &pos);
    // Trailing blanks are forgiven, but any other text left over means the mask was too short.
    if (pos < text.size()) return kOraFormatPictureEnds;
    // Needs an hour read by HH or HH12: 7 PM becomes 19, while an hour from HH24 is not shifted by
    // a meridian.
    if (twelve_hour && pm) v.hour += 12;
    if (int32_t rc = check_ranges(v)) return rc;
    *out = v;
    return 0;
}

int32_t datetime_format_mask(const DateTime& v, std::string_view mask, std::string* out) {
    std::vector<MaskItem> items;
    if (!compile_mask(mask, &items)) return kOraDateFormatUnknown;
    std::string result;
    char buffer[32];
    for (const MaskItem& item : items) {
        // Names follow the letter case of the element as written.
        std::string_view written = item.text;
        switch (item.field) {
            case Field::kSeparator: result += item.text; break;
            case Field::kLiteral: result += item.text; break;
            case Field::kYear4:
            case Field::kRoundYear4: std::snprintf(buffer, sizeof buffer, "%04d", v.year); result += buffer; break;
            case Field::kYear3: std::snprintf(buffer, sizeof buffer, "%03d", v.year % 1000); result += buffer; break;
            case Field::kYear2:
            case Field::kRoundYear2: std::snprintf(buffer, sizeof buffer, "%02d", v.year % 100); result += buffer; break;
            case Field::kYear1: std::snprintf(buffer, sizeof buffer, "%d", v.year % 10); result += buffer; break;
            case Field::kMonth: std::snprintf(buffer, sizeof buffer, "%02d", v.month); result += buffer; break;
            case Field::kMonthAbbrev:
                // v is not range-checked on this path, so the caller must supply a month from 1 to
                // 12, which indexes the name table.
                result += capitalised(kMonthNames[v.month - 1], written, 0).substr(0, 3);
                break;
            case Field::kMonthName: result += capitalised(kMonthNames[v.month - 1], written, kMonthNamePad); break;
            case Field::kDayAbbrev: result += capitalised(kDayNames[day_of_week(v)], written, 0).substr(0, 3); break;
            case Field::kDayName: result += capitalised(kDayNames[day_of_week(v)], written, kDayNamePad); break;
            case Field::kDay: std::snprintf(buffer, sizeof buffer, "%02d", v.day); result += buffer; break;
            case Field::kHour24: std::snprintf(buffer, sizeof buffer, "%02d", v.hour); result += buffer; break;
            case Field::kHour12:
                // Hours 0 and 12 are both written as 12, and 13 as 01.
                std::snprintf(buffer, sizeof buffer, "%02d", v.hour % 12 == 0 ? 12 : v.hour % 12);
                result += buffer;
                break;
            case Field::kMinute: std::snprintf(buffer, sizeof buffer, "%02d", v.minute); result += buffer; break;
            case Field::kSecond: std::snprintf(buffer, sizeof buffer, "%02d", v.second); result += buffer; break;
            case Field::kFraction: {
                // All nine digits are written with leading zeros and then cut, not rounded:
                // 123456789 ns by FF3 gives "123".
                std::snprintf(buffer, sizeof buffer, "%09u", v.nanos);
                int width = item.width >= 1 && item.width <= kMaxFractionDigits ? item.width : kMaxFractionDigits;
                result.append(buffer, static_cast<size_t>(width));
                break;
            }
            // The hour decides, so "PM" in the mask still writes AM for 9 o'clock.
            case Field::kMeridian: result += v.hour < 12 ? "AM" : "PM"; break;
            case Field::kMeridianDots: result += v.hour < 12 ? "A.M." : "P.M."; break;
            case Field::kZoneHour:
                // The sign comes from the whole offset rather than the hours, so -30 minutes gives
                // "-00" here and "30" from TZM.
                std::snprintf(buffer, sizeof buffer, "%c%02d", v.zone_minutes < 0 ? '-' : '+',
                              std::abs(v.zone_minutes) / 60);
                result += buffer;
                break;
            case Field::kZoneMinute:
                std::snprintf(buffer, sizeof buffer, "%02d", std::abs(v.zone_minutes) % 60);
                result += buffer;
                break;
        }
    }
    *out = result;
    return 0;
}

// Blanks are dropped and letters raised before the comparison, so "nls_date_language = American"
// passes. The whole text must match, so a second parameter in it makes the answer false.
bool nls_date_language_supported(std::string_view parameter) {
    std::string compact;
    for (char c : parameter) {
        if (c != ' ') compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return compact == "NLS_DATE_LANGUAGE=AMERICAN" || compact == "NLS_DATE_LANGUAGE=ENGLISH";
}

// Seconds and fraction come from one clock reading, so they belong to the same instant. The
// fraction has microsecond resolution, scaled to nanoseconds, and is set only with with_fraction,
// which also marks the value as having a zone.
DateTime datetime_now(bool with_fraction) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    DateTime v;
    v.year = local.tm_year + 1900;
    v.month = local.tm_mon + 1;
    v.day = local.tm_mday;
    v.hour = local.tm_hour;
    v.minute = local.tm_min;
    v.second = local.tm_sec;
    if (with_fraction) v.nanos = static_cast<uint32_t>(now.tv_usec) * 1000u;
    v.has_zone = with_fraction;
    // tm_gmtoff is in seconds east of UTC, so 7200 gives 120 minutes.
    v.zone_minutes = static_cast<int32_t>(local.tm_gmtoff / 60);
    return v;
}

}  // namespace zeloci
