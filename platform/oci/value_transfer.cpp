// Values between the caller's row arrays and SQLite, by external type:
// binds read row r of the arrays, defines write it.
#include <cmath>
#include <cstring>

#include "date_masks.h"
#include "oracle_types.h"
#include "oracle_values.h"
#include "statement_internal.h"
#include "text_codec.h"

namespace zeloci {
namespace {

constexpr sb2 kIndicatorNull = -1;
constexpr sb2 kIndicatorTooLong = -2;  // the original length does not fit an sb2
constexpr ub2 kRcodeNull = 1405;
constexpr ub2 kRcodeTruncated = 1406;
constexpr size_t kShortPrefix = sizeof(ub2);
constexpr size_t kLongPrefix = sizeof(sb4);
constexpr size_t kOracleDateBytes = 7;
constexpr const char* kDefaultDateMask = "DD-MON-RR";
// From 2^53 on, doubles cannot tell neighbouring integers apart (2^53 + 1 reads as 2^53), so
// larger whole numbers stay doubles.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

// Row slots lie at whatever offset the caller's skip gives, so they may be misaligned; memcpy can
// read them where a cast pointer could not.
template <typename T>
T read_at(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void write_at(char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

void bind_text(sqlite3_stmt* cursor, int index, const std::string& text) {
    // A text of length 0 is NULL (Oracle's rule).
    if (text.empty()) {
        sqlite3_bind_null(cursor, index);
    } else {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since bind_value passes temporaries that
        // are gone before the cursor is stepped.
        sqlite3_bind_text(cursor, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

// A length of 0 is NULL for bytes as for text, so an empty blob is never bound. The bytes lie in
// the caller's array, which may change after the call, hence the copy.
void bind_bytes(sqlite3_stmt* cursor, int index, const char* bytes, size_t length) {
    if (length == 0) {
        sqlite3_bind_null(cursor, index);
    } else {
        sqlite3_bind_blob(cursor, index, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
    }
}

// Returning false lets a bool function set the error and leave in one statement; define_value has
// another result type and sets its errors itself.
bool fail(OraError* error, sb4 code, std::string_view insert = {}) {
    *error = ora_error(code, insert);
    return false;
}

// The descriptor a value slot points to, when it is a live one of the kinds given.
template <typename T>
T* descriptor_at(const char* slot, std::initializer_list<ub4> types) {
    // The slot holds a pointer to the descriptor, not the descriptor. The kinds are tried in turn
    // and the first match wins; null tells the caller to report an error.
    void* pointer = read_at<void*>(slot);
    for (ub4 type : types) {
        if (auto* found = find_handle<T>(pointer, type)) return found;
    }
    return nullptr;
}

DateTime from_descriptor(const OCIDateTime& d) {
    DateTime v;
    v.year = d.year;
    v.month = d.month;
    v.day = d.day;
    v.hour = d.hour;
    v.minute = d.minute;
    v.second = d.second;
    v.nanos = d.fraction_ns;
    v.has_zone = true;
    v.zone_minutes = d.tz_offset_minutes;
    return v;
}

void to_descriptor(const DateTime& v, OCIDateTime* d) {
    d->year = static_cast<sb2>(v.year);
    d->month = static_cast<ub1>(v.month);
    d->day = static_cast<ub1>(v.day);
    d->hour = static_cast<ub1>(v.hour);
    d->minute = static_cast<ub1>(v.minute);
    d->second = static_cast<ub1>(v.second);
    d->fraction_ns = v.nanos;
    d->tz_offset_minutes = static_cast<sb2>(v.has_zone ? v.zone_minutes : 0);
}

int64_t signed_integer(const char* p, sb4 size) {
    switch (size) {
        case 1: return read_at<int8_t>(p);
        case 2: return read_at<int16_t>(p);
        case 4: return read_at<int32_t>(p);
        // Any size but 1, 2 and 4 reads eight bytes, so the slot must hold that many.
        default: return read_at<int64_t>(p);
    }
}

// Widens without a sign: the byte 0xFF is 255 here and -1 in signed_integer.
uint64_t unsigned_integer(const char* p, sb4 size) {
    switch (size) {
        case 1: return read_at<uint8_t>(p);
        case 2: return read_at<uint16_t>(p);
        case 4: return read_at<uint32_t>(p);
        default: return read_at<uint64_t>(p);
    }
}

}  // namespace

// NULL is settled first, then the length, then the external type picks the reading. When it
// returns false, error is set and the parameter keeps its earlier binding, so the cursor must not
// be stepped.
bool bind_value(sqlite3_stmt* cursor, int index, const RowArrays& a, ub4 row, ub2 client_charset, OraError* error) {
    const char* indicator = row_slot(a.indicator, a.indicator_skip, row);
    // Any negative indicator means NULL. It is tested first, so the value slot is then not read at
    // all.
    if (indicator && read_at<sb2>(indicator) < 0) {
        sqlite3_bind_null(cursor, index);
        return true;
    }
    const char* value = row_slot(a.value, a.value_skip, row);
    if (!value) {
        sqlite3_bind_null(cursor, index);
        return true;
    }
    const ub2* length_slot = reinterpret_cast<const ub2*>(row_slot(a.length, a.length_skip, row));
    size_t size = a.value_size > 0 ? static_cast<size_t>(a.value_size) : 0;
    // The length array, when there is one, overrides the declared size; a value_size of 0 or less
    // counts as 0.
    size_t given = length_slot ? read_at<ub2>(reinterpret_cast<const char*>(length_slot)) : size;
    switch (a.type) {
        case SQLT_CHR:
        case SQLT_AFC:
        case SQLT_LNG:
            bind_text(cursor, index, text_from_client(std::string_view(value, given), client_charset));
            return true;
        case SQLT_STR:
            // strnlen stops at the declared size, so a text without its terminator is not read
            // beyond its slot.
            bind_text(cursor, index, text_from_client(std::string_view(value, strnlen(value, size)), client_charset));
            return true;
        case SQLT_VCS: {
            // The first two bytes hold the length and the text follows them; neither value_size
            // nor the length array is consulted.
            size_t n = read_at<ub2>(value);
            bind_text(cursor, index, text_from_client(std::string_view(value + kShortPrefix, n), client_charset));
            return true;
        }
        case SQLT_LVC: {
            // The four-byte length is signed; 0 or less gives an empty text, which bind_text turns
            // into NULL.
            sb4 n = read_at<sb4>(value);
            bind_text(cursor, index,
                      text_from_client(std::string_view(value + kLongPrefix, n > 0 ? static_cast<size_t>(n) : 0),
                                       client_charset));
            return true;
        }
        case SQLT_INT:
            sqlite3_bind_int64(cursor, index, signed_integer(value, a.value_size));
            return true;
        case SQLT_UIN:
            sqlite3_bind_int64(cursor, index, static_cast<int64_t>(unsigned_integer(value, a.value_size)));
            return true;
        case SQLT_FLT:
        case SQLT_BFLOAT:
        case SQLT_BDOUBLE:
        case SQLT_IBFLOAT:
        case SQLT_IBDOUBLE: {
            // The size, not the type code, tells float from double. Every size but that of a float
            // reads a double.
            double number = a.value_size == static_cast<sb4>(sizeof(float)) ? read_at<float>(value) : read_at<double>(value);
            // A whole number is bound as one, so that it compares, joins and
            // prints as Oracle's NUMBER does ("E" || 1 is "E1").
            if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < kExactIntegerLimit) {
                sqlite3_bind_int64(cursor, index, static_cast<int64_t>(number));
            } else {
                sqlite3_bind_double(cursor, index, number);
            }
            return true;
        }
        case SQLT_DAT: {
            DateTime date;
            if (!datetime_from_oracle_date(reinterpret_cast<const ub1*>(value), &date)) return fail(error, kOraNonNumeric);
            bind_text(cursor, index, datetime_kept_text(date, false, false));
            return true;
        }
        case SQLT_VBI:
            bind_bytes(cursor, index, value + kShortPrefix, read_at<ub2>(value));
            return true;
        case SQLT_BIN:
        case SQLT_LBI:
            bind_bytes(cursor, index, value, given);
            return true;
        case SQLT_LVB: {
            sb4 n = read_at<sb4>(value);
            bind_bytes(cursor, index, value + kLongPrefix, n > 0 ? static_cast<size_t>(n) : 0);
            return true;
        }
        case SQLT_TIMESTAMP:
        case SQLT_TIMESTAMP_TZ:
        case SQLT_TIMESTAMP_LTZ: {
            // Any of the three timestamp descriptor kinds is accepted for each of the three types;
            // only the last flag below depends on a.type.
            auto* d = descriptor_at<OCIDateTime>(value, {OCI_DTYPE_TIMESTAMP, OCI_DTYPE_TIMESTAMP_TZ, OCI_DTYPE_TIMESTAMP_LTZ});
            if (!d) return fail(error, kOraInconsistentTypes, "TIMESTAMP got no descriptor");
            bind_text(cursor, index, datetime_kept_text(from_descriptor(*d), true, a.type == SQLT_TIMESTAMP_TZ));
            return true;
        }
        case SQLT_INTERVAL_YM: {
            auto* d = descriptor_at<OCIInterval>(value, {OCI_DTYPE_INTERVAL_YM});
            if (!d) return fail(error, kOraInconsistentTypes, "INTERVAL got no descriptor");
            // An interval is bound as one number of months, so 2 years and 3 months become 27;
            // define_value divides it back.
            sqlite3_bind_int64(cursor, index, static_cast<int64_t>(d->years) * kMonthsPerYear + d->months);
            return true;
        }
        case SQLT_INTERVAL_DS: {
            auto* d = descriptor_at<OCIInterval>(value, {OCI_DTYPE_INTERVAL_DS});
            if (!d) return fail(error, kOraInconsistentTypes, "INTERVAL got no descriptor");
            sqlite3_bind_int64(cursor, index, interval_ds_from_parts(d->days, d->hours, d->minutes, d->seconds, d->fraction_ns));
            return true;
        }
        case SQLT_RDD: {
            auto* d = descriptor_at<OCIRowid>(value, {OCI_DTYPE_ROWID});
            if (!d) return fail(error, kOraInvalidRowid);
            bind_text(cursor, index, rowid_text(d->rowid));
            return true;
        }
        default:
            return fail(error, kOraInconsistentTypes, "a supported external type");
    }
}

namespace {

// The text form of a column value: Oracle's default texts for numbers,
// dates, timestamps and intervals, hexadecimal for RAW.
std::string value_text(sqlite3_stmt* cursor, int column, const ParamInfo& described, ValueClass kind) {
    // The storage class decides before the column's declared kind does. NULL must have been dealt
    // with already, as define_value does, because sqlite3_column_text would give a null pointer
    // for it.
    int type = sqlite3_column_type(cursor, column);
    if (type == SQLITE_BLOB) {
        return hex_text(sqlite3_column_blob(cursor, column), static_cast<size_t>(sqlite3_column_bytes(cursor, column)));
    }
    if (type == SQLITE_INTEGER) {
        int64_t value = sqlite3_column_int64(cursor, column);
        if (kind == ValueClass::kIntervalYm) return interval_ym_text(value, described.precision);
        if (kind == ValueClass::kIntervalDs) return interval_ds_text(value, described.precision, described.scale);
        return integer_text(value);
    }
    if (type == SQLITE_FLOAT) return number_text(sqlite3_column_double(cursor, column));
    std::string text(reinterpret_cast<const char*>(sqlite3_column_text(cursor, column)),
                     static_cast<size_t>(sqlite3_column_bytes(cursor, column)));
    DateTime value;
    switch (kind) {
        case ValueClass::kDate:
            // A text that is not in the stored date form falls through and is delivered unchanged
            // rather than refused.
            if (datetime_from_kept(text, &value)) return datetime_default_text(value, false, 0, false);
            break;
        case ValueClass::kTimestamp:
        case ValueClass::kTimestampTz:
            if (datetime_from_kept(text, &value)) {
                return datetime_default_text(value, true, described.scale, kind == ValueClass::kTimestampTz);
            }
            break;
        default:
            break;
    }
    return text;
}

// A column may hold text where the client asks for a number: what number_from_text can read is
// converted, other text is kOraInvalidNumber, and bytes are refused.
bool value_number(sqlite3_stmt* cursor, int column, double* out, OraError* error) {
    int type = sqlite3_column_type(cursor, column);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        *out = sqlite3_column_double(cursor, column);
        return true;
    }
    if (type == SQLITE_TEXT) {
        bool integral = false;
        int64_t integer = 0;
        std::string text(reinterpret_cast<const char*>(sqlite3_column_text(cursor, column)));
        if (number_from_text(text, out, &integral, &integer)) return true;
        return fail(error, kOraInvalidNumber);
    }
    return fail(error, kOraInconsistentTypes, "NUMBER got BINARY");
}

bool value_datetime(sqlite3_stmt* cursor, int column, DateTime* out, OraError* error) {
    if (sqlite3_column_type(cursor, column) != SQLITE_TEXT) return fail(error, kOraInconsistentTypes, "DATE got NUMBER");
    std::string text(reinterpret_cast<const char*>(sqlite3_column_text(cursor, column)));
    if (datetime_from_kept(text, out)) return true;
    // Text that is not in the stored form gets a second chance under the default mask, such as
    // 05-MAR-24. The parser's return code is itself the error code to report.
    sb4 rc = datetime_parse_mask(text, kDefaultDateMask, out);
    if (rc != 0) return fail(error, rc);
    return true;
}

// Copies a text or byte value into a buffer of `capacity` bytes; a longer
// one is cut and the indicator gets its original length.
struct Delivery {
    // The count that the length slot will report; a prefix or terminator is not included.
    size_t copied = 0;
    bool truncated = false;
    // Full size before any cut, which set_indicator reports.
    size_t original = 0;
};

Delivery deliver(char* to, size_t capacity, const std::string& bytes) {
    Delivery d;
    d.original = bytes.size();
    // With a capacity of 4, "hello" gives copied 4, truncated true and original 5.
    d.copied = bytes.size() <= capacity ? bytes.size() : capacity;
    d.truncated = bytes.size() > capacity;
    if (d.copied > 0) std::memcpy(to, bytes.data(), d.copied);
    return d;
}

void set_indicator(char* indicator, const Delivery& d) {
    if (!indicator) return;
    sb2 value = 0;
    // 0 means whole, a positive value is the original length: 40 bytes cut to 10 give 40. A length
    // over 32767, such as 40000, gives -2.
    if (d.truncated) value = d.original <= 32767 ? static_cast<sb2>(d.original) : kIndicatorTooLong;
    write_at<sb2>(indicator, value);
}

}  // namespace

// NULL is settled first, then the external type picks the conversion, and the common end writes
// indicator, length and return code. The failing paths set error and return before that end, so
// those three slots keep their old contents.
DefineOutcome define_value(sqlite3_stmt* cursor, int column, const ParamInfo& described, uint8_t value_class_code,
                           const RowArrays& a, ub4 row, ub2 client_charset, OraError* error) {
    ValueClass kind = static_cast<ValueClass>(value_class_code);
    char* value = row_slot(a.value, a.value_skip, row);
    char* indicator = row_slot(a.indicator, a.indicator_skip, row);
    char* length = row_slot(a.length, a.length_skip, row);
    char* rcode = row_slot(a.rcode, a.rcode_skip, row);
    size_t size = a.value_size > 0 ? static_cast<size_t>(a.value_size) : 0;
    if (sqlite3_column_type(cursor, column) == SQLITE_NULL) {
        // Without an indicator the caller could not tell NULL from data, so the fetch fails. In
        // both cases the value buffer is left as it was.
        if (!indicator) {
            *error = ora_error(kOraNullFetched);
            return DefineOutcome::kFailed;
        }
        write_at<sb2>(indicator, kIndicatorNull);
        if (length) write_at<ub2>(length, 0);
        if (rcode) write_at<ub2>(rcode, kRcodeNull);
        return DefineOutcome::kDone;
    }
    // With no value array there is nowhere to deliver to, and the indicator is not written either.
    if (!value) return DefineOutcome::kDone;
    Delivery d;
    switch (a.type) {
        case SQLT_CHR:
        case SQLT_AFC:
        case SQLT_STR:
        case SQLT_VCS:
        case SQLT_LVC:
        case SQLT_LNG: {
            // Converted before it is measured, so capacity, length and indicator all count client
            // bytes.
            std::string text = text_to_client(value_text(cursor, column, described, kind), client_charset);
            if (a.type == SQLT_STR) {
                // One byte is kept for the terminator: "hello" in a slot of 5 arrives as "hell"
                // and sets the indicator to 5. A size of 0 writes nothing, not even the
                // terminator.
                d = deliver(value, size > 0 ? size - 1 : 0, text);
                if (size > 0) value[d.copied] = '\0';
            } else if (a.type == SQLT_VCS) {
                // value_size includes the two-byte prefix, so 12 leaves room for 10. The prefix is
                // written afterwards because it holds the count actually copied.
                d = deliver(value + kShortPrefix, size > kShortPrefix ? size - kShortPrefix : 0, text);
                write_at<ub2>(value, static_cast<ub2>(d.copied));
            } else if (a.type == SQLT_LVC) {
                d = deliver(value + kLongPrefix, size > kLongPrefix ? size - kLongPrefix : 0, text);
                write_at<sb4>(value, static_cast<sb4>(d.copied));
            } else {
                d = deliver(value, size, text);
                // Fixed-width text is padded with blanks, and the padding counts in the reported
                // length: "AB" in 5 bytes reports 5.
                if (a.type == SQLT_AFC && d.copied < size) std::memset(value + d.copied, ' ', size - d.copied);
                if (a.type == SQLT_AFC && !d.truncated) d.copied = size;
            }
            break;
        }
        case SQLT_FLT:
        case SQLT_BFLOAT:
        case SQLT_BDOUBLE:
        case SQLT_IBFLOAT:
        case SQLT_IBDOUBLE: {
            // Dates are stored as text, so value_number would try to parse them as numbers; this
            // test names the real mismatch first.
            if (kind == ValueClass::kDate || kind == ValueClass::kTimestamp || kind == ValueClass::kTimestampTz) {
                *error = ora_error(kOraInconsistentTypes, "NUMBER got DATE");
                return DefineOutcome::kFailed;
            }
            double number = 0;
            if (!value_number(cursor, column, &number, error)) return DefineOutcome::kFailed;
            if (size == sizeof(float)) {
                write_at<float>(value, static_cast<float>(number));
            } else {
                write_at<double>(value, number);
            }
            d.copied = size;
            break;
        }
        case SQLT_INT:
        case SQLT_UIN: {
            double number = 0;
            if (!value_number(cursor, column, &number, error)) return DefineOutcome::kFailed;
            // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
            int64_t integer = static_cast<int64_t>(std::llround(number));
            switch (size) {
                // The signed writes serve SQLT_UIN as well, since the bits are the same: 200 in
                // one byte is C8 either way.
                case 1: write_at<int8_t>(value, static_cast<int8_t>(integer)); break;
                case 2: write_at<int16_t>(value, static_cast<int16_t>(integer)); break;
                case 4: write_at<int32_t>(value, static_cast<int32_t>(integer)); break;
                default: write_at<int64_t>(value, integer); break;
            }
            d.copied = size;
            break;
        }
        case SQLT_DAT: {
            DateTime date;
            if (!value_datetime(cursor, column, &date, error)) return DefineOutcome::kFailed;
            // A date cannot be cut like a text, so a slot below seven bytes fails before anything
            // is written to it.
            if (size < kOracleDateBytes) {
                *error = ora_error(kOraTruncated);
                return DefineOutcome::kFailed;
            }
            datetime_to_oracle_date(date, reinterpret_cast<ub1*>(value));
            d.copied = kOracleDateBytes;
            break;
        }
        case SQLT_VBI:
        case SQLT_BIN:
        case SQLT_LBI:
        case SQLT_LVB: {
            // Taken as raw bytes: a text column gives its stored form here, without conversion to
            // the client's character set.
            std::string bytes(static_cast<const char*>(sqlite3_column_blob(cursor, column)),
                              static_cast<size_t>(sqlite3_column_bytes(cursor, column)));
            if (a.type == SQLT_VBI) {
                d = deliver(value + kShortPrefix, size > kShortPrefix ? size - kShortPrefix : 0, bytes);
                write_at<ub2>(value, static_cast<ub2>(d.copied));
            } else if (a.type == SQLT_LVB) {
                d = deliver(value + kLongPrefix, size > kLongPrefix ? size - kLongPrefix : 0, bytes);
                write_at<sb4>(value, static_cast<sb4>(d.copied));
            } else {
                d = deliver(value, size, bytes);
            }
            break;
        }
        case SQLT_TIMESTAMP:
        case SQLT_TIMESTAMP_TZ:
        case SQLT_TIMESTAMP_LTZ: {
            auto* descriptor = descriptor_at<OCIDateTime>(value, {OCI_DTYPE_TIMESTAMP, OCI_DTYPE_TIMESTAMP_TZ, OCI_DTYPE_TIMESTAMP_LTZ});
            if (!descriptor) {
                *error = ora_error(kOraInconsistentTypes, "TIMESTAMP got no descriptor");
                return DefineOutcome::kFailed;
            }
            DateTime stamp;
            if (!value_datetime(cursor, column, &stamp, error)) return DefineOutcome::kFailed;
            to_descriptor(stamp, descriptor);
            // The slot holds a pointer, so the pointer's size is the length reported; the
            // descriptor itself was filled in place.
            d.copied = sizeof(void*);
            break;
        }
        case SQLT_INTERVAL_YM:
        case SQLT_INTERVAL_DS: {
            // Here the descriptor's kind must match the type exactly, unlike the timestamps above.
            auto* descriptor = descriptor_at<OCIInterval>(
                value, {a.type == SQLT_INTERVAL_YM ? OCI_DTYPE_INTERVAL_YM : OCI_DTYPE_INTERVAL_DS});
            if (!descriptor || sqlite3_column_type(cursor, column) != SQLITE_INTEGER) {
                *error = ora_error(kOraInconsistentTypes, "INTERVAL");
                return DefineOutcome::kFailed;
            }
            int64_t amount = sqlite3_column_int64(cursor, column);
            if (a.type == SQLT_INTERVAL_YM) {
                // Division truncates toward zero, so -27 gives -2 years and -3 months: both parts
                // carry the sign.
                descriptor->years = static_cast<sb4>(amount / kMonthsPerYear);
                descriptor->months = static_cast<sb4>(amount % kMonthsPerYear);
            } else {
                interval_ds_parts(amount, &descriptor->days, &descriptor->hours, &descriptor->minutes,
                                  &descriptor->seconds, &descriptor->fraction_ns);
            }
            d.copied = sizeof(void*);
            break;
        }
        case SQLT_RDD: {
            auto* descriptor = descriptor_at<OCIRowid>(value, {OCI_DTYPE_ROWID});
            int64_t rowid = 0;
            std::string text = value_text(cursor, column, described, kind);
            if (!descriptor || !rowid_from_text(text, &rowid)) {
                *error = ora_error(kOraInvalidRowid);
                return DefineOutcome::kFailed;
            }
            // Reached only when the descriptor and the text both proved valid, so a failure leaves
            // the descriptor unchanged.
            descriptor->rowid = rowid;
            d.copied = sizeof(void*);
            break;
        }
        default:
            *error = ora_error(kOraInconsistentTypes, "a supported external type");
            return DefineOutcome::kFailed;
    }
    set_indicator(indicator, d);
    if (length) write_at<ub2>(length, static_cast<ub2>(d.copied));
    if (rcode) write_at<ub2>(rcode, d.truncated ? kRcodeTruncated : 0);
    // A cut value is still delivered; kTruncated lets the caller tell it from a failure, for which
    // error would be set.
    return d.truncated ? DefineOutcome::kTruncated : DefineOutcome::kDone;
}

}  // namespace zeloci
