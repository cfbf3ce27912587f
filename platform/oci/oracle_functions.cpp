// Oracle SQL functions over the kept value forms.
#include "oracle_functions.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "date_masks.h"
#include "errors.h"
#include "oracle_types.h"
#include "oracle_values.h"
#include "text_codec.h"

namespace zeloci {
namespace {

// Mask used when a text has to be read as a date, or a date written out, and the caller supplied
// no mask. store_datetime also falls back to it for a timestamp column when the longer timestamp
// mask fails.
constexpr const char* kDefaultDateMask = "DD-MON-RR";
constexpr const char* kDefaultTimestampMask = "DD-MON-RR HH.MI.SSXFF AM";
// From this magnitude on, neighbouring doubles can be more than 1 apart, so a whole-looking double
// may no longer be the exact integer that was meant. result_number keeps such values as floating
// point.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
// Interval amounts of the day-to-second kind are counted in nanoseconds, so nine fraction digits
// need no rounding. store_interval derives its rounding unit from the distance to this number.
constexpr int kMaxFractionDigits = 9;

// ---- Values ----------------------------------------------------------------------

void raise(sqlite3_context* ctx, sb4 code, std::string_view insert = {}) {
    std::string text = ora_text(code, insert);
    // The message is handed on as a single line, so a closing newline is cut off. SQLite copies
    // the text, which is why a local string is enough.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    sqlite3_result_error(ctx, text.c_str(), static_cast<int>(text.size()));
}

bool is_null(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// Gives the text form of whatever storage class the value has: numbers through the number
// formatters, a BLOB as hex digits, and NULL as the empty string. Callers that must tell NULL from
// an empty text have to test is_null first.
std::string text_of(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return integer_text(sqlite3_value_int64(v));
        case SQLITE_FLOAT: return number_text(sqlite3_value_double(v));
        case SQLITE_BLOB: return hex_text(sqlite3_value_blob(v), static_cast<size_t>(sqlite3_value_bytes(v)));
        case SQLITE_TEXT: {
            // The text must be fetched before its byte count: sqlite3_value_text may convert the
            // value to UTF-8, and sqlite3_value_bytes then reports the length of that form.
            // Building the string by length also keeps embedded zero bytes.
            const unsigned char* text = sqlite3_value_text(v);
            return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(v)));
        }
        default: return "";
    }
}

// A numeric value: an integer when it is one exactly.
struct Number {
    bool integral = false;
    // Valid only while integral is true; the floating-point branch of number_of leaves it
    // untouched. It holds all 64 bits, where real would round large values.
    int64_t integer = 0;
    double real = 0;
};

// Reads a value as a number without raising anything: false means the value is NULL, a BLOB or a
// text that is no number, and the caller picks the error. Text is parsed by number_from_text,
// which also decides whether the result counts as integral.
bool number_of(sqlite3_value* v, Number* out) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out->integral = true;
            out->integer = sqlite3_value_int64(v);
            out->real = static_cast<double>(out->integer);
            return true;
        case SQLITE_FLOAT:
            out->integral = false;
            out->real = sqlite3_value_double(v);
            return true;
        case SQLITE_TEXT: return number_from_text(text_of(v), &out->real, &out->integral, &out->integer);
        default: return false;
    }
}

void result_text(sqlite3_context* ctx, const std::string& text) {
    // Oracle's empty string is NULL.
    if (text.empty()) {
        sqlite3_result_null(ctx);
    } else {
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the string usually dies
        // when the calling function returns.
        sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

// Returns a whole double as an SQL integer, so that 3.0 comes out as 3, while 2.5 stays REAL.
// Infinity and NaN fail the isfinite test and so do not reach the integer cast, which would be
// undefined for them.
void result_number(sqlite3_context* ctx, double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kExactIntegerLimit) {
        sqlite3_result_int64(ctx, static_cast<int64_t>(value));
    } else {
        sqlite3_result_double(ctx, value);
    }
}

// Integral values bypass the double entirely, so a 64-bit integer above 2^53 comes back with every
// digit.
void result_integer_or_real(sqlite3_context* ctx, const Number& n) {
    if (n.integral) {
        sqlite3_result_int64(ctx, n.integer);
    } else {
        result_number(ctx, n.real);
    }
}

double power10(int exponent) { return std::pow(10.0, exponent); }

// Rounds halves away from zero at the given decimal place. Negative digits round to the left of
// the point: round_to(1250, -2) computes 1250 / 100 = 12.5, rounds to 13 and returns 1300.
double round_to(double value, int digits) {
    if (digits >= 0) {
        double factor = power10(digits);
        return std::round(value * factor) / factor;
    }
    // Dividing by 100 rather than multiplying by 0.01 keeps the factor a whole number, which a
    // double holds exactly; 0.01 has no exact binary form.
    double factor = power10(-digits);
    return std::round(value / factor) * factor;
}

// Same scaling as round_to, but cuts toward zero: 1567 with -2 digits gives 1500, and -1.29 with 1
// digit gives -1.2.
double trunc_to(double value, int digits) {
    if (digits >= 0) {
        double factor = power10(digits);
        return std::trunc(value * factor) / factor;
    }
    double factor = power10(-digits);
    return std::trunc(value / factor) * factor;
}

// A kept date-time, or a text in the default NLS form.
bool datetime_of(sqlite3_value* v, DateTime* out) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    std::string text = text_of(v);
    return datetime_from_kept(text, out);
}

// ---- The store conversion ---------------------------------------------------------

void free_spec(void* spec) { delete static_cast<StoreSpec*>(spec); }

// Decodes the store specification once and attaches it to argument 1 of the call, so that a
// statement storing many rows with the same constant spec need not decode it for each row. A null
// result means the spec could not be decoded or could not be cached.
const StoreSpec* spec_of(sqlite3_context* ctx, sqlite3_value* text) {
    auto* cached = static_cast<StoreSpec*>(sqlite3_get_auxdata(ctx, 1));
    if (cached) return cached;
    auto* spec = new StoreSpec();
    // A failed decode has not been handed to SQLite yet, so it is freed here by hand.
    if (!decode_store_spec(text_of(text), spec)) {
        delete spec;
        return nullptr;
    }
    sqlite3_set_auxdata(ctx, 1, spec, free_spec);
    // The pointer is read back instead of returning spec, because SQLite may discard auxiliary
    // data at once, for example when memory runs out. In that case free_spec has already deleted
    // the object and spec would dangle.
    return static_cast<StoreSpec*>(sqlite3_get_auxdata(ctx, 1));
}

// Reports the column together with both sizes. The caller passes them in the unit it measured
// with, which is characters or bytes for texts and bytes for raw values.
void too_large(sqlite3_context* ctx, const StoreSpec& spec, size_t actual, size_t maximum) {
    raise(ctx, kOraValueTooLarge,
          spec.column_label + " (actual: " + std::to_string(actual) + ", maximum: " + std::to_string(maximum) + ")");
}

// Applies the rules of a character column: empty becomes NULL, too long is an error and is not
// cut, and a fixed-length value is padded with blanks.
void store_text(sqlite3_context* ctx, const StoreSpec& spec, sqlite3_value* v) {
    std::string text = text_of(v);
    if (text.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const ColumnType& t = spec.type;
    // A length of zero means that no limit is declared, so neither the check nor the padding
    // applies.
    if (t.length > 0) {
        size_t chars = utf8_length(text);
        // The limit counts characters when the column is declared that way or the server uses a
        // single-byte character set; otherwise it counts UTF-8 bytes. "é" is 1 unit in the first
        // case and 2 in the second.
        size_t units = t.char_semantics || spec.single_byte_server ? chars : text.size();
        if (units > t.length) {
            too_large(ctx, spec, units, t.length);
            return;
        }
        // A blank is one character and one byte, so the same difference works in either unit: "ab"
        // in a CHAR of length 5 gets three blanks.
        if (t.code == kOraChar && units < t.length) text.append(t.length - units, ' ');
    }
    result_text(ctx, text);
}

// Brings a number to the column's type: single precision, double precision, or a decimal with
// optional precision and scale. BLOBs are refused first, with a type error instead of the
// invalid-number error that number_of would lead to.
void store_number(sqlite3_context* ctx, const StoreSpec& spec, sqlite3_value* v) {
    Number n;
    if (sqlite3_value_type(v) == SQLITE_BLOB) {
        raise(ctx, kOraInconsistentTypes, "NUMBER got BINARY");
        return;
    }
    if (!number_of(v, &n)) {
        raise(ctx, kOraInvalidNumber);
        return;
    }
    const ColumnType& t = spec.type;
    if (t.code == kOraBinaryFloat) {
        // Narrowing to float and back drops the digits a single-precision column cannot hold, so
        // the kept value is what a read from such a column would give.
        result_number(ctx, static_cast<double>(static_cast<float>(n.real)));
        return;
    }
    if (t.code == kOraBinaryDouble) {
        sqlite3_result_double(ctx, n.real);
        return;
    }
    bool declared_scale = t.scale != kScaleUnspecified;
    // An integer needs no rounding when the scale is zero or positive, and skipping it keeps the
    // exact 64-bit value. A negative scale does change integers: 1250 with scale -2 becomes 1300.
    if (declared_scale && !(n.integral && t.scale >= 0)) {
        n.real = round_to(n.real, t.scale);
        n.integral = false;
    }
    if (t.precision > 0 && declared_scale) {
        // Precision minus scale is the number of digits allowed before the point, so precision 5
        // and scale 2 give a limit of 1000. The check has to follow the rounding: 999.999 becomes
        // 1000 at scale 2 and is then refused.
        double limit = power10(t.precision - t.scale);
        if (std::fabs(n.real) >= limit) {
            raise(ctx, kOraPrecisionTooLarge);
            return;
        }
    }
    result_integer_or_real(ctx, n);
}

// Stores a date or timestamp in the kept text form. A text already in that form is taken as it is;
// another text is parsed with the default masks, and the error of the last mask tried is the one
// reported.
void store_datetime(sqlite3_context* ctx, const StoreSpec& spec, sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        raise(ctx, kOraInconsistentTypes, spec.type.code == kOraDate ? "DATE got NUMBER" : "TIMESTAMP got NUMBER");
        return;
    }
    std::string text = text_of(v);
    DateTime value;
    if (!datetime_from_kept(text, &value)) {
        bool date = spec.type.code == kOraDate;
        sb4 rc = datetime_parse_mask(text, date ? kDefaultDateMask : kDefaultTimestampMask, &value);
        // A timestamp column also accepts a plain date. This second attempt replaces rc, so
        // success here clears the error of the first mask.
        if (rc != 0 && !date) rc = datetime_parse_mask(text, kDefaultDateMask, &value);
        if (rc != 0) {
            raise(ctx, rc);
            return;
        }
    }
    switch (value_class(spec.type.code)) {
        case ValueClass::kDate:
            // A DATE has no fraction of a second, so one that came in with a timestamp value is
            // dropped, not rounded.
            value.nanos = 0;
            result_text(ctx, datetime_kept_text(value, false, false));
            return;
        case ValueClass::kTimestamp:
            // The fraction is rounded to the number of digits the column's scale declares, before
            // the text is built.
            result_text(ctx, datetime_kept_text(datetime_round_fraction(value, spec.type.scale), true, false));
            return;
        // Reached for timestamps with a time zone, since fn_store sends just three value classes
        // here. A value without a zone takes the current local offset, while an explicit one is
        // left alone.
        default:
            if (!value.has_zone) {
                value.has_zone = true;
                value.zone_minutes = datetime_now(true).zone_minutes;
            }
            result_text(ctx, datetime_kept_text(datetime_round_fraction(value, spec.type.scale), true, true));
            return;
    }
}

// Tells whether the leading field of an interval has at most the declared number of digits: with
// leading 2, 99 fits and 100 does not. Zero or less means no limit.
bool leading_fits(int64_t magnitude, int leading) { return leading <= 0 || magnitude < static_cast<int64_t>(power10(leading)); }

// Keeps an interval as one signed integer: months for year-to-month, nanoseconds for
// day-to-second. A number is taken to be in that unit already, and a text is parsed according to
// the column type. The type's precision holds the digits of the leading field, its scale those of
// the fractional second.
void store_interval(sqlite3_context* ctx, const StoreSpec& spec, sqlite3_value* v) {
    bool year_month = spec.type.code == kOraIntervalYm;
    int64_t amount = 0;
    int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER) {
        amount = sqlite3_value_int64(v);
    } else if (type == SQLITE_FLOAT) {
        amount = std::llround(sqlite3_value_double(v));
    } else if (type == SQLITE_TEXT) {
        std::string text = text_of(v);
        bool parsed = year_month ? interval_ym_from_text(text, &amount) : interval_ds_from_text(text, &amount);
        if (!parsed) {
            raise(ctx, kOraIntervalInvalid);
            return;
        }
    } else {
        raise(ctx, kOraInconsistentTypes, "INTERVAL got BINARY");
        return;
    }
    // The checks and the rounding work on the magnitude, so a negative interval behaves as the
    // mirror image of the positive one.
    int64_t magnitude = amount < 0 ? -amount : amount;
    if (year_month) {
        if (!leading_fits(magnitude / kMonthsPerYear, spec.type.precision)) {
            raise(ctx, kOraIntervalPrecisionTooSmall);
            return;
        }
    } else {
        int digits = spec.type.scale < 0 ? 0 : spec.type.scale;
        if (digits < kMaxFractionDigits) {
            // The unit is the size in nanoseconds of the last digit kept. With 3 digits it is
            // 1,000,000: 1,499,999 becomes 1,000,000 and 1,500,000 becomes 2,000,000.
            int64_t unit = static_cast<int64_t>(power10(kMaxFractionDigits - digits));
            int64_t rounded = (magnitude + unit / 2) / unit * unit;
            amount = amount < 0 ? -rounded : rounded;
            magnitude = rounded;
        }
        // Tested after the rounding, because rounding up can carry into another day and so
        // lengthen the leading field.
        if (!leading_fits(magnitude / kNanosPerDay, spec.type.precision)) {
            raise(ctx, kOraIntervalPrecisionTooSmall);
            return;
        }
    }
    sqlite3_result_int64(ctx, amount);
}

// Accepts a BLOB as it is and a text as hex digits, so the length limit applies to decoded bytes,
// not to the digits. An empty value becomes NULL, as with texts.
void store_raw(sqlite3_context* ctx, const StoreSpec& spec, sqlite3_value* v) {
    std::string bytes;
    int type = sqlite3_value_type(v);
    if (type == SQLITE_BLOB) {
        bytes.assign(static_cast<const char*>(sqlite3_value_blob(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
    } else if (type == SQLITE_TEXT) {
        if (!bytes_from_hex(text_of(v), &bytes)) {
            raise(ctx, kOraInvalidHex);
            return;
        }
    } else {
        raise(ctx, kOraInconsistentTypes, "BINARY got NUMBER");
        return;
    }
    if (spec.type.length > 0 && bytes.size() > spec.type.length) {
        too_large(ctx, spec, bytes.size(), spec.type.length);
        return;
    }
    if (bytes.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// zeloci_store(value, spec): the value as a column of that type keeps it.
void fn_store(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The spec is resolved before the NULL test, so a bad specification is reported even when the
    // value is NULL.
    const StoreSpec* spec = spec_of(ctx, argv[1]);
    if (!spec) {
        raise(ctx, kOraInternal, "store specification");
        return;
    }
    if (is_null(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (value_class(spec->type.code)) {
        case ValueClass::kText: store_text(ctx, *spec, argv[0]); return;
        case ValueClass::kNumber:
        case ValueClass::kBinaryFloat:
        case ValueClass::kBinaryDouble: store_number(ctx, *spec, argv[0]); return;
        case ValueClass::kDate:
        case ValueClass::kTimestamp:
        case ValueClass::kTimestampTz: store_datetime(ctx, *spec, argv[0]); return;
        case ValueClass::kIntervalYm:
        case ValueClass::kIntervalDs: store_interval(ctx, *spec, argv[0]); return;
        case ValueClass::kRaw: store_raw(ctx, *spec, argv[0]); return;
        case ValueClass::kRowid: {
            int64_t rowid = 0;
            // The number is decoded only to validate the text; what gets stored is the ROWID text
            // itself.
            if (!rowid_from_text(text_of(argv[0]), &rowid)) {
                raise(ctx, kOraInvalidRowid);
                return;
            }
            result_text(ctx, text_of(argv[0]));
            return;
        }
    }
}

// ---- Dates and intervals ----------------------------------------------------------

bool nls_ok(sqlite3_context* ctx, int argc, sqlite3_value** argv, int index) {
    if (argc <= index || is_null(argv[index])) return true;
    if (nls_date_language_supported(text_of(argv[index]))) return true;
    raise(ctx, kOraNlsParameterInvalid);
    return false;
}

// Shared body of TO_DATE and TO_TIMESTAMP. The flag selects the default mask and whether the kept
// text carries a fraction; a missing mask and a NULL mask are treated alike.
void parse_to_datetime(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool timestamp) {
    if (is_null(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!nls_ok(ctx, argc, argv, 2)) return;
    std::string text = text_of(argv[0]);
    std::string mask = argc > 1 && !is_null(argv[1]) ? text_of(argv[1]) : (timestamp ? kDefaultTimestampMask : kDefaultDateMask);
    DateTime value;
    // A nonzero code from the parser is the Oracle error to report; zero means that value has been
    // filled in.
    if (sb4 rc = datetime_parse_mask(text, mask, &value)) {
        raise(ctx, rc);
        return;
    }
    if (!timestamp) value.nanos = 0;
    result_text(ctx, datetime_kept_text(value, timestamp, false));
}

void fn_to_date(sqlite3_context* ctx, int argc, sqlite3_value** argv) { parse_to_datetime(ctx, argc, argv, false); }
void fn_to_timestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv) { parse_to_datetime(ctx, argc, argv, true); }

// Formats a value as a date when its text is in the kept date-time form, and otherwise returns its
// plain text form.
void fn_to_char(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (is_null(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!nls_ok(ctx, argc, argv, 2)) return;
    DateTime value;
    if (datetime_of(argv[0], &value)) {
        std::string mask = argc > 1 && !is_null(argv[1]) ? text_of(argv[1]) : kDefaultDateMask;
        std::string out;
        if (sb4 rc = datetime_format_mask(value, mask, &out)) {
            raise(ctx, rc);
            return;
        }
        result_text(ctx, out);
        return;
    }
    result_text(ctx, text_of(argv[0]));
}

void fn_to_number(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    Number n;
    if (!number_of(argv[0], &n)) {
        raise(ctx, kOraInvalidNumber);
        return;
    }
    result_integer_or_real(ctx, n);
}

// Looks up a unit name and yields its factor. Case and trailing blanks are ignored, so "day  "
// matches DAY; leading blanks are not removed. On false, out is left unchanged.
bool unit_of(sqlite3_value* v, const std::initializer_list<std::pair<const char*, double>>& units, double* out) {
    std::string unit = text_of(v);
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!unit.empty() && unit.back() == ' ') unit.pop_back();
    for (const auto& [name, factor] : units) {
        if (unit == name) {
            *out = factor;
            return true;
        }
    }
    return false;
}

// The result is a count of months, the unit store_interval and fn_extract use for such intervals.
// 1.5 with YEAR gives 18; a fraction of a month is rounded to the nearest whole one.
void fn_numtoyminterval(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[0]) || is_null(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    Number n;
    double factor = 0;
    if (!number_of(argv[0], &n)) {
        raise(ctx, kOraInvalidNumber);
        return;
    }
    if (!unit_of(argv[1], {{"YEAR", 12.0}, {"MONTH", 1.0}}, &factor)) {
        raise(ctx, kOraIllegalArgument);
        return;
    }
    sqlite3_result_int64(ctx, std::llround(n.real * factor));
}

void fn_numtodsinterval(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[0]) || is_null(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    Number n;
    double factor = 0;
    if (!number_of(argv[0], &n)) {
        raise(ctx, kOraInvalidNumber);
        return;
    }
    // Factors are expressed in nanoseconds, the unit of day-to-second intervals. 1.5 with MINUTE
    // gives 90,000,000,000.
    constexpr double kSecond = static_cast<double>(kNanosPerSecond);
    if (!unit_of(argv[1], {{"DAY", 86400 * kSecond}, {"HOUR", 3600 * kSecond}, {"MINUTE", 60 * kSecond}, {"SECOND", kSecond}},
                 &factor)) {
        raise(ctx, kOraIllegalArgument);
        return;
    }
    if (n.integral) {
        sqlite3_result_int64(ctx, n.integer * static_cast<int64_t>(factor));
    } else {
        sqlite3_result_int64(ctx, std::llround(n.real * factor));
    }
}

// Gives the current time without fraction or zone. fn_systimestamp asks for both, so the two
// results differ in kept form as well as in detail.
void fn_sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    result_text(ctx, datetime_kept_text(datetime_now(false), false, false));
}

void fn_systimestamp(sqlite3_context* ctx, int, sqlite3_value**) {
    result_text(ctx, datetime_kept_text(datetime_now(true), true, true));
}

// TRUNC of a date (by format: DD, MM, YYYY, HH, MI) or of a number.
DateTime truncate_datetime(DateTime value, std::string format) {
    for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    value.nanos = 0;
    value.has_zone = false;
    if (format == "MI") {
        value.second = 0;
    } else if (format == "HH" || format == "HH24" || format == "HH12") {
        value.second = value.minute = 0;
    } else {
        value.second = value.minute = value.hour = 0;
        if (format == "MM" || format == "MON" || format == "MONTH" || format == "RM") {
            value.day = 1;
        } else if (format == "YYYY" || format == "YYY" || format == "YY" || format == "Y" || format == "YEAR" ||
                   format == "SYYYY" || format == "RRRR" || format == "RR") {
            value.day = 1;
            value.month = 1;
        }
    }
    return value;
}

// TRUNC or ROUND of a number to argv[1] decimals (0 when not given); an
// integer stays one at zero or more decimals.
void round_number(sqlite3_context* ctx, int argc, sqlite3_value** argv, double (*to_digits)(double, int)) {
    Number n;
    if (!number_of(argv[0], &n)) {
        raise(ctx, kOraInvalidNumber);
        return;
    }
    int digits = argc > 1 && !is_null(argv[1]) ? static_cast<int>(sqlite3_value_int64(argv[1])) : 0;
    if (n.integral && digits >= 0) {
        sqlite3_result_int64(ctx, n.integer);
        return;
    }
    result_number(ctx, to_digits(n.real, digits));
}

void fn_trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (is_null(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    DateTime value;
    if (datetime_of(argv[0], &value)) {
        std::string format = argc > 1 && !is_null(argv[1]) ? text_of(argv[1]) : "DD";
        result_text(ctx, datetime_kept_text(truncate_datetime(value, format), false, false));
        return;
    }
    round_number(ctx, argc, argv, trunc_to);
}

void fn_round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (is_null(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    DateTime value;
    if (datetime_of(argv[0], &value)) {
        DateTime day = truncate_datetime(value, "DD");
        if (value.hour >= 12) day = datetime_add_seconds(day, 86400);
        result_text(ctx, datetime_kept_text(day, false, false));
        return;
    }
    round_number(ctx, argc, argv, round_to);
}

// EXTRACT(field FROM x) of a kept date-time, or of an interval number
// (months for YEAR and MONTH, nanoseconds for the others).
void fn_extract(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Field names are compared exactly, so they have to arrive in upper case.
    std::string field = text_of(argv[0]);
    int type = sqlite3_value_type(argv[1]);
    if (type == SQLITE_INTEGER) {
        int64_t amount = sqlite3_value_int64(argv[1]);
        // Returning a void call sets the result and leaves in one statement. An integer does not
        // say which interval kind it is, so the field decides how it is read. 30 months give YEAR
        // 2 and MONTH 6; -30 give -2 and -6, because C++ division truncates toward zero.
        if (field == "YEAR") return sqlite3_result_int64(ctx, amount / kMonthsPerYear);
        if (field == "MONTH") return sqlite3_result_int64(ctx, amount % kMonthsPerYear);
        int32_t days, hours, minutes, seconds, fraction;
        interval_ds_parts(amount, &days, &hours, &minutes, &seconds, &fraction);
        if (field == "DAY") return sqlite3_result_int64(ctx, days);
        if (field == "HOUR") return sqlite3_result_int64(ctx, hours);
        if (field == "MINUTE") return sqlite3_result_int64(ctx, minutes);
        // Seconds include the fraction, so the result may be REAL; result_number returns it as an
        // integer when the fraction is zero.
        if (field == "SECOND") return result_number(ctx, seconds + fraction / static_cast<double>(kNanosPerSecond));
        return raise(ctx, kOraIllegalArgument);
    }
    DateTime value;
    if (!datetime_of(argv[1], &value)) return raise(ctx, kOraInconsistentTypes, "DATE got CHAR");
    if (field == "YEAR") return sqlite3_result_int64(ctx, value.year);
    if (field == "MONTH") return sqlite3_result_int64(ctx, value.month);
    if (field == "DAY") return sqlite3_result_int64(ctx, value.day);
    if (field == "HOUR") return sqlite3_result_int64(ctx, value.hour);
    if (field == "MINUTE") return sqlite3_result_int64(ctx, value.minute);
    if (field == "SECOND") return result_number(ctx, value.second + value.nanos / static_cast<double>(kNanosPerSecond));
    // Both parts take the sign of the offset: -330 minutes give hour -5 and minute -30.
    if (field == "TIMEZONE_HOUR") return sqlite3_result_int64(ctx, value.zone_minutes / 60);
    if (field == "TIMEZONE_MINUTE") return sqlite3_result_int64(ctx, value.zone_minutes % 60);
    raise(ctx, kOraIllegalArgument);
}

// ---- Numbers ----------------------------------------------------------------------

// MOD(m, n): the sign of m; MOD(m, 0) is m.
void fn_mod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[0]) || is_null(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    Number m;
    Number n;
    if (!number_of(argv[0], &m) || !number_of(argv[1], &n)) {
        raise(ctx, kOraInvalidNumber);
        return;
    }
    // Two integers are handled without doubles, which keeps the remainder exact for large values.
    // The C++ operator already takes the sign of the left side: -7 and 3 give -1.
    if (m.integral && n.integral) {
        if (n.integer == 0) return sqlite3_result_int64(ctx, m.integer);
        // Any integer divided by -1 leaves 0. Answering directly avoids the smallest 64-bit value
        // % -1, whose quotient overflows and is undefined in C++.
        if (n.integer == -1) return sqlite3_result_int64(ctx, 0);
        return sqlite3_result_int64(ctx, m.integer % n.integer);
    }
    if (n.real == 0) return result_number(ctx, m.real);
    // Truncating the quotient keeps the sign of m here too: 5.5 and 2 give 5.5 - 2 * 2 = 1.5.
    result_number(ctx, m.real - n.real * std::trunc(m.real / n.real));
}

void fn_bitand(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[0]) || is_null(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    Number a;
    Number b;
    if (!number_of(argv[0], &a) || !number_of(argv[1], &b)) {
        raise(ctx, kOraInvalidNumber);
        return;
    }
    // Fractions are cut toward zero before the bits are combined, so 6.9 counts as 6.
    int64_t x = a.integral ? a.integer : static_cast<int64_t>(std::trunc(a.real));
    int64_t y = b.integral ? b.integer : static_cast<int64_t>(std::trunc(b.real));
    sqlite3_result_int64(ctx, x & y);
}

// ---- Texts (positions and lengths in characters) -----------------------------------

std::u32string code_points(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow, and the shifted mask keeps just
        // its payload bits. For "é", bytes C3 A9: extra is 1, C3 & 1F is 3, and 3 << 6 combined
        // with 29 gives E9.
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra ? (c & (0x3F >> extra)) : c;
        size_t j = 1;
        // The bound on the text size ends a character that is cut off at the end of the string. j
        // then counts the bytes really consumed, so i cannot run past the end.
        for (; j <= extra && i + j < text.size(); ++j) cp = (cp << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        out += cp;
        i += j;
    }
    return out;
}

// Encodes each character in the shortest UTF-8 form for its range, with six bits in each
// continuation byte. U+20AC falls in the three-byte range and becomes E2 82 AC.
std::string from_code_points(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Used by the text functions whose result is NULL as soon as one argument is NULL. fn_replace and
// fn_concat do not use it, because they treat NULL as empty text.
bool any_null(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (is_null(argv[i])) return true;
    }
    return false;
}

// Positions start at 1, and a position outside the text gives NULL, not an error. A fractional
// position or length is cut toward zero.
void fn_substr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::u32string s = code_points(text_of(argv[0]));
    int64_t length = static_cast<int64_t>(s.size());
    Number position;
    if (!number_of(argv[1], &position)) return raise(ctx, kOraInvalidNumber);
    int64_t start = static_cast<int64_t>(std::trunc(position.real));
    if (start == 0) start = 1;
    // A negative position counts from the end: in 'ABCDE', -3 becomes 5 - 3 + 1 = 3, so a length
    // of 2 yields 'CD'. Going back beyond the first character leaves start below 1 and ends in
    // NULL.
    if (start < 0) start = length + start + 1;
    if (start < 1 || start > length) return sqlite3_result_null(ctx);
    int64_t count = length - start + 1;
    if (argc > 2) {
        Number wanted;
        if (!number_of(argv[2], &wanted)) return raise(ctx, kOraInvalidNumber);
        int64_t n = static_cast<int64_t>(std::trunc(wanted.real));
        if (n < 1) return sqlite3_result_null(ctx);
        // The wanted length can only shorten the result; asking for more than is left returns the
        // rest of the text.
        if (n < count) count = n;
    }
    result_text(ctx, from_code_points(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count))));
}

// INSTR(s, sub [, position [, occurrence]]); a negative position searches backwards.
void fn_instr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::u32string s = code_points(text_of(argv[0]));
    std::u32string sub = code_points(text_of(argv[1]));
    int64_t position = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    int64_t occurrence = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    if (position == 0 || occurrence < 1) return sqlite3_result_int64(ctx, 0);
    int64_t length = static_cast<int64_t>(s.size());
    int64_t found = 0;
    if (position > 0) {
        // The loop bound keeps i within the text, since compare throws when its start lies beyond
        // the end. Moving one character at a time lets matches overlap: the second 'AA' in 'AAA'
        // is at position 2.
        for (int64_t i = position - 1; i + static_cast<int64_t>(sub.size()) <= length; ++i) {
            if (s.compare(static_cast<size_t>(i), sub.size(), sub) == 0 && ++found == occurrence) {
                return sqlite3_result_int64(ctx, i + 1);
            }
        }
    } else {
        // Position -1 starts at the last character and the search moves left, but a match is still
        // compared forwards from i. For 'BC' in 'ABCABC', i = 5 has no room, i = 4 matches, and
        // the result is 5.
        for (int64_t i = length + position; i >= 0; --i) {
            // The order of the conditions matters: room is tested before compare, and found is
            // increased only after a real match.
            if (i + static_cast<int64_t>(sub.size()) <= length && s.compare(static_cast<size_t>(i), sub.size(), sub) == 0 &&
                ++found == occurrence) {
                return sqlite3_result_int64(ctx, i + 1);
            }
        }
    }
    sqlite3_result_int64(ctx, 0);
}

// Replaces character by character, using the position in the second text as index into the third.
// Characters not listed stay as they are.
void fn_translate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::u32string s = code_points(text_of(argv[0]));
    std::u32string from = code_points(text_of(argv[1]));
    std::u32string to = code_points(text_of(argv[2]));
    std::u32string out;
    for (char32_t c : s) {
        // find returns the first position, so a character listed twice follows its first entry.
        // One whose position lies beyond the third text is deleted: 'cab' with 'abc' and 'x' gives
        // 'x'.
        size_t at = from.find(c);
        if (at == std::u32string::npos) {
            out += c;
        } else if (at < to.size()) {
            out += to[at];
        }
    }
    result_text(ctx, from_code_points(out));
}

// Works on bytes, not characters. That is enough for valid UTF-8, where a whole character cannot
// match in the middle of another one.
void fn_replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    std::string s = text_of(argv[0]);
    std::string from = is_null(argv[1]) ? "" : text_of(argv[1]);
    std::string to = argc > 2 && !is_null(argv[2]) ? text_of(argv[2]) : "";
    // An empty search text would match at every position without moving pos forward, so the loop
    // below would not end.
    if (from.empty()) return result_text(ctx, s);
    std::string out;
    size_t pos = 0;
    size_t found;
    while ((found = s.find(from, pos)) != std::string::npos) {
        out.append(s, pos, found - pos);
        out += to;
        // The search resumes behind the match in the source, so inserted text is not searched
        // again: replacing 'aa' by 'a' in 'aaa' gives 'aa'.
        pos = found + from.size();
    }
    out.append(s, pos, std::string::npos);
    result_text(ctx, out);
}

// Shared body of the trim functions. The second argument is a set of characters, not a prefix or
// suffix: trimming 'xyxa' on the left with 'xy' leaves 'a'. Without it, blanks are removed. A text
// trimmed down to nothing becomes NULL in result_text.
void trim_sides(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::u32string s = code_points(text_of(argv[0]));
    std::u32string set = argc > 1 ? code_points(text_of(argv[1])) : std::u32string(U" ");
    size_t begin = 0;
    size_t end = s.size();
    if (left) {
        while (begin < end && set.find(s[begin]) != std::u32string::npos) ++begin;
    }
    if (right) {
        while (end > begin && set.find(s[end - 1]) != std::u32string::npos) --end;
    }
    result_text(ctx, from_code_points(s.substr(begin, end - begin)));
}

void fn_trim(sqlite3_context* ctx, int argc, sqlite3_value** argv) { trim_sides(ctx, argc, argv, true, true); }
void fn_ltrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) { trim_sides(ctx, argc, argv, true, false); }
void fn_rtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) { trim_sides(ctx, argc, argv, false, true); }

// ---- NULL handling ----------------------------------------------------------------

void fn_nvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The chosen argument is passed through as a value, so its storage class is kept and no text
    // conversion takes place.
    sqlite3_result_value(ctx, is_null(argv[0]) ? argv[1] : argv[0]);
}

void fn_nvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, is_null(argv[0]) ? argv[2] : argv[1]);
}

// Equality as fn_decode needs it. Two NULLs are equal, and a NULL differs from everything else.
bool same_value(sqlite3_value* a, sqlite3_value* b) {
    if (is_null(a) || is_null(b)) return is_null(a) && is_null(b);
    Number x;
    Number y;
    int ta = sqlite3_value_type(a);
    int tb = sqlite3_value_type(b);
    // One numeric side is enough to compare as numbers, so 1 matches the text '01'. If the other
    // side is no number, the text forms are compared; two texts are compared as texts, so '1' and
    // '01' differ.
    bool numeric = (ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) || (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT);
    if (numeric && number_of(a, &x) && number_of(b, &y)) return x.real == y.real;
    return text_of(a) == text_of(b);
}

// DECODE(e, s1, r1, ..., [default]): NULL matches NULL.
void fn_decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The table registers decode for any number of arguments, so SQLite does not check the minimum
    // and it has to be done here.
    if (argc < 3) return raise(ctx, kOraNotEnoughArguments);
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (same_value(argv[0], argv[i])) return sqlite3_result_value(ctx, argv[i + 1]);
    }
    // Leaving the loop with one argument over means that it is the default. With 4 arguments i
    // stops at 3, which is the default; with 5 it stops at 5, and the result is NULL.
    if (i < argc) return sqlite3_result_value(ctx, argv[i]);
    sqlite3_result_null(ctx);
}

// a || b: NULL joins as the empty string; the empty result is NULL.
void fn_concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out;
    for (int i = 0; i < argc; ++i) {
        if (!is_null(argv[i])) out += text_of(argv[i]);
    }
    result_text(ctx, out);
}

// A ROWID is handled as text already, so there is nothing to convert.
void fn_rowidtochar(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, argv[0]); }

// ---- ROWID --------------------------------------------------------------------------

void fn_rowid(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    result_text(ctx, rowid_text(sqlite3_value_int64(argv[0])));
}

void fn_rowid_value(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    int64_t rowid = 0;
    if (!rowid_from_text(text_of(argv[0]), &rowid)) return raise(ctx, kOraInvalidRowid);
    sqlite3_result_int64(ctx, rowid);
}

// ---- Aggregates ----------------------------------------------------------------------

struct Moments {
    int64_t count;
    double mean;
    double m2;
};

void moments_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL rows are skipped before the state is allocated, so a group of nothing but NULLs has no
    // state and the final functions return NULL.
    if (is_null(argv[0])) return;
    Number n;
    if (!number_of(argv[0], &n)) return raise(ctx, kOraInvalidNumber);
    auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, sizeof(Moments)));
    if (!m) return sqlite3_result_error_nomem(ctx);
    ++m->count;
    // Welford's method: mean and squared deviations are updated in one pass without keeping the
    // rows. After 2 and 4 the mean is 3 and m2 is 2, so the variance is 2 / 1 = 2.
    double delta = n.real - m->mean;
    m->mean += delta / static_cast<double>(m->count);
    // Uses the old distance times the new one, so mean has to be updated between the two lines.
    m->m2 += delta * (n.real - m->mean);
}

void var_samp_final(sqlite3_context* ctx) {
    // A size of 0 asks for the existing state without creating one; null means that no row was
    // counted.
    auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, 0));
    // The divisor is count - 1, so a single row has no sample variance and gives NULL.
    // variance_final and stddev_final differ from the two sample functions just in this case.
    if (!m || m->count < 2) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, m->m2 / static_cast<double>(m->count - 1));
}

void stddev_samp_final(sqlite3_context* ctx) {
    auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, 0));
    if (!m || m->count < 2) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, std::sqrt(m->m2 / static_cast<double>(m->count - 1)));
}

// Oracle's VARIANCE and STDDEV give 0 for one row.
void variance_final(sqlite3_context* ctx) {
    auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, 0));
    if (!m || m->count == 0) return sqlite3_result_null(ctx);
    if (m->count == 1) return sqlite3_result_int64(ctx, 0);
    sqlite3_result_double(ctx, m->m2 / static_cast<double>(m->count - 1));
}

void stddev_final(sqlite3_context* ctx) {
    auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, 0));
    if (!m || m->count == 0) return sqlite3_result_null(ctx);
    if (m->count == 1) return sqlite3_result_int64(ctx, 0);
    sqlite3_result_double(ctx, std::sqrt(m->m2 / static_cast<double>(m->count - 1)));
}

// Each row holds name, argument count, a flag, then the scalar function or the step and final
// pair. Every accepted argument count needs its own row, and -1 stands for any number. A handler
// that reads an optional argument has to test argc first, as one handler serves several rows. The
// flag is false for the two clock functions, whose result changes between calls without any
// argument changing.
const SqlFunction kFunctions[] = {
    {"zeloci_store", 2, true, fn_store, nullptr, nullptr},
    {"zeloci_sysdate", 0, false, fn_sysdate, nullptr, nullptr},
    {"zeloci_systimestamp", 0, false, fn_systimestamp, nullptr, nullptr},
    {"zeloci_extract", 2, true, fn_extract, nullptr, nullptr},
    {"zeloci_rowid", 1, true, fn_rowid, nullptr, nullptr},
    {"zeloci_concat", -1, true, fn_concat, nullptr, nullptr},
    {"zeloci_rowid_value", 1, true, fn_rowid_value, nullptr, nullptr},
    {"to_date", 1, true, fn_to_date, nullptr, nullptr},
    {"to_date", 2, true, fn_to_date, nullptr, nullptr},
    {"to_date", 3, true, fn_to_date, nullptr, nullptr},
    {"to_timestamp", 1, true, fn_to_timestamp, nullptr, nullptr},
    {"to_timestamp", 2, true, fn_to_timestamp, nullptr, nullptr},
    {"to_timestamp", 3, true, fn_to_timestamp, nullptr, nullptr},
    {"to_char", 1, true, fn_to_char, nullptr, nullptr},
    {"to_char", 2, true, fn_to_char, nullptr, nullptr},
    {"to_char", 3, true, fn_to_char, nullptr, nullptr},
    {"to_number", 1, true, fn_to_number, nullptr, nullptr},
    {"numtoyminterval", 2, true, fn_numtoyminterval, nullptr, nullptr},
    {"numtodsinterval", 2, true, fn_numtodsinterval, nullptr, nullptr},
    {"trunc", 1, true, fn_trunc, nullptr, nullptr},
    {"trunc", 2, true, fn_trunc, nullptr, nullptr},
    {"round", 1, true, fn_round, nullptr, nullptr},
    {"round", 2, true, fn_round, nullptr, nullptr},
    {"mod", 2, true, fn_mod, nullptr, nullptr},
    {"bitand", 2, true, fn_bitand, nullptr, nullptr},
    {"substr", 2, true, fn_substr, nullptr, nullptr},
    {"substr", 3, true, fn_substr, nullptr, nullptr},
    {"instr", 2, true, fn_instr, nullptr, nullptr},
    {"instr", 3, true, fn_instr, nullptr, nullptr},
    {"instr", 4, true, fn_instr, nullptr, nullptr},
    {"translate", 3, true, fn_translate, nullptr, nullptr},
    {"replace", 2, true, fn_replace, nullptr, nullptr},
    {"replace", 3, true, fn_replace, nullptr, nullptr},
    {"trim", 1, true, fn_trim, nullptr, nullptr},
    {"ltrim", 1, true, fn_ltrim, nullptr, nullptr},
    {"ltrim", 2, true, fn_ltrim, nullptr, nullptr},
    {"rtrim", 1, true, fn_rtrim, nullptr, nullptr},
    {"rtrim", 2, true, fn_rtrim, nullptr, nullptr},
    {"nvl", 2, true, fn_nvl, nullptr, nullptr},
    {"nvl2", 3, true, fn_nvl2, nullptr, nullptr},
    {"decode", -1, true, fn_decode, nullptr, nullptr},
    {"rowidtochar", 1, true, fn_rowidtochar, nullptr, nullptr},
    {"var_samp", 1, true, nullptr, moments_step, var_samp_final},
    {"stddev_samp", 1, true, nullptr, moments_step, stddev_samp_final},
    {"variance", 1, true, nullptr, moments_step, variance_final},
    {"stddev", 1, true, nullptr, moments_step, stddev_final},
};

}  // namespace

// Hands out the table itself, not a copy. It has static lifetime, so the caller must not free it,
// and count must point to a valid variable.
const SqlFunction* oracle_functions(size_t* count) {
    *count = sizeof kFunctions / sizeof kFunctions[0];
    return kFunctions;
}

}  // namespace zeloci
