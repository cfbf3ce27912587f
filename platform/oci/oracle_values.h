// Oracle values as the library keeps them in SQLite, and their other forms:
// date-time texts, the 7-byte DATE, interval numbers and texts, Oracle's
// number texts and the 18-character ROWID.
//
// Kept forms (they sort and compare correctly as SQLite values):
//   DATE           "YYYY-MM-DD HH:MM:SS"
//   TIMESTAMP      "YYYY-MM-DD HH:MM:SS[.fraction]" (fraction without trailing zeros)
//   WITH TIME ZONE the same + " +HH:MM"
//   INTERVAL YEAR TO MONTH   integer months
//   INTERVAL DAY TO SECOND   integer nanoseconds
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "oci.h"

namespace zeloci {

struct DateTime {
    int32_t year = 1;
    int32_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    uint32_t nanos = 0;
    bool has_zone = false;
    int32_t zone_minutes = 0;  // offset east of UTC
};

constexpr int64_t kNanosPerSecond = 1000000000LL;
constexpr int64_t kNanosPerDay = 86400LL * kNanosPerSecond;
constexpr int32_t kMonthsPerYear = 12;

int32_t days_in_month(int32_t year, int32_t month);

// The kept form. fraction_digits < 0: as many as the value needs (up to 9).
std::string datetime_kept_text(const DateTime& value, bool with_fraction, bool with_zone);
// Parses a kept form, also "YYYY-MM-DD" alone. False for anything else or
// an impossible date.
bool datetime_from_kept(std::string_view text, DateTime* out);
// Rounds the fraction to `digits` (0-9), carrying into the seconds.
DateTime datetime_round_fraction(const DateTime& value, int digits);
// Adds whole seconds (may be negative), for carries and zone shifts.
DateTime datetime_add_seconds(const DateTime& value, int64_t seconds);

// The 7-byte DATE: century + 100, year of century + 100, month, day,
// hour + 1, minute + 1, second + 1.
void datetime_to_oracle_date(const DateTime& value, ub1 out[7]);
bool datetime_from_oracle_date(const ub1 in[7], DateTime* out);

// Oracle's default texts (NLS American): "DD-MON-RR", and for timestamps
// "DD-MON-RR HH.MI.SSXFF AM" with `digits` fraction digits (and " +HH:MM").
std::string datetime_default_text(const DateTime& value, bool timestamp, int digits, bool with_zone);

// Intervals: "+YY-MM" and "+DD HH:MM:SS.FFFFFF" as Oracle writes them
// with the given leading precision and fraction digits.
std::string interval_ym_text(int64_t months, int leading);
std::string interval_ds_text(int64_t nanos, int leading, int digits);
// Parses "[+-]Y-M" and "[+-]D HH:MI:SS[.F]" (blanks allowed after the sign
// and around the parts); a bare number is years or days.
bool interval_ym_from_text(std::string_view text, int64_t* months);
bool interval_ds_from_text(std::string_view text, int64_t* nanos);
// Splits nanoseconds into parts that all carry the sign of the whole.
void interval_ds_parts(int64_t nanos, int32_t* days, int32_t* hours, int32_t* minutes, int32_t* seconds,
                       int32_t* fraction);
int64_t interval_ds_from_parts(int64_t days, int64_t hours, int64_t minutes, int64_t seconds, int64_t fraction);

// Oracle's text of a number: "12", "12.5", ".5", "-.5", "1.0E+125".
std::string number_text(double value);
std::string integer_text(int64_t value);
// Parses a number text as Oracle's implicit conversion does (blanks
// around, a sign, digits with one period, an exponent). False when it is
// not a number.
bool number_from_text(std::string_view text, double* out, bool* integral, int64_t* integer);

// ROWIDs: 18 characters of A-Z a-z 0-9 + / that encode the SQLite row id.
std::string rowid_text(int64_t rowid);
bool rowid_from_text(std::string_view text, int64_t* rowid);

// Hexadecimal text of bytes (upper case), and back.
std::string hex_text(const void* bytes, size_t length);
bool bytes_from_hex(std::string_view hex, std::string* out);

}  // namespace zeloci
