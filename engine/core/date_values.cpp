// Conversions between Oracle's date, timestamp and interval forms and the
// suite's date, time and datetime numbers, the texts the engine writes for
// them, and the SQL calls that read those texts back on the server.
#include "engine/core/date_values.h"

#include <cmath>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "engine/read/sql_text_common.h"

namespace {

// Oracle's DATE bytes: century and year of century carry an excess of 100,
// hour, minute and second an excess of 1.
constexpr int kDateByteCentury = 0;
constexpr int kDateByteYear = 1;
constexpr int kDateByteMonth = 2;
constexpr int kDateByteDay = 3;
constexpr int kDateByteHour = 4;
constexpr int kDateByteMinute = 5;
constexpr int kDateByteSecond = 6;
constexpr int kDateCenturyExcess = 100;
constexpr int kDateClockExcess = 1;

// The suite's calendar begins with this year; earlier dates have no value.
constexpr int32_t kFirstSuiteYear = 1582;

constexpr double kSecondsPerNanosecond = 1e-9;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kMonthsPerYear = 12.0;

// The point and d digits that a fraction adds to a datetime or time text.
constexpr int32_t fraction_width(int32_t digits) { return digits > 0 ? digits + 1 : 0; }

// Bind buffer widths of a value bound as a string: the text and its NUL.
constexpr uint32_t kBindWidthDatetime = kDatetimeTextWidth + 1;  // mask "DDMONYYYY:HH24:MI:SS" + 1
constexpr uint32_t kBindWidthDate = kDateTextWidth + 1;          // mask "DDMONYYYY" + 1
constexpr uint32_t kBindWidthTimeToDate = 11;                   // mask "HH24:MI:SS" + 1
constexpr uint32_t kBindWidthTime = kTimeTextWidth + 1;
constexpr uint32_t kBindWidthDouble = 8;

// Largest magnitude whose truncation fits a 64-bit count.
constexpr double kLargestCount = 9.0e18;

constexpr char kBestFormatName[] = "BEST";
constexpr int32_t kBestFormatNameLength = 4;

// The text and length of one keyword table entry.
struct Piece {
    const char* text;
    int32_t length;
};
template <size_t Chars>
Piece piece(const SqlKeyword<Chars>& entry) {
    return Piece{entry.text, entry.length};
}

bool is_oracle8(const ConnectRequest* request) {
    return request != nullptr && request->connection != nullptr &&
           (request->connection->flags & kConnectionOracle8) != 0;
}

}  // namespace

// Century or year byte below its excess means a year before 0; such dates
// and those before 1582 have no value, nor do those the host refuses.
Status oracle_date_to_value(const uint8_t* date7, double* value, int32_t date_class) {
    const int century = date7[kDateByteCentury] - kDateCenturyExcess;
    const int year_of_century = date7[kDateByteYear] - kDateCenturyExcess;
    if (century < 0 || year_of_century < 0) return kResultDateNotRepresentable;
    const int32_t year = century * 100 + year_of_century;
    if (year < kFirstSuiteYear) return kResultDateNotRepresentable;
    double date = 0.0;
    if (host_date_from_mdy(date7[kDateByteMonth], date7[kDateByteDay], year, &date) != 0) {
        return kResultDateNotRepresentable;
    }
    const int32_t hour = date7[kDateByteHour] - kDateClockExcess;
    const int32_t minute = date7[kDateByteMinute] - kDateClockExcess;
    const double second = date7[kDateByteSecond] - kDateClockExcess;
    Status s = 0;
    switch (date_class) {
        case kDateClassDate:
            *value = date;
            return 0;
        case kDateClassDatetime:
            s = host_datetime_from(date, hour, minute, second, value);
            break;
        case kDateClassTime:
            s = host_time_from(hour, minute, second, value);
            break;
        default:
            return kResultDateNotRepresentable;
    }
    return s == 0 ? 0 : kResultDateNotRepresentable;
}

// As oracle_date_to_value, from the parts of a TIMESTAMP descriptor; the
// nanoseconds become the fraction of the second.
Status oracle_datetime_parts_to_value(const CliDatetimeParts* parts, double* value, int32_t date_class) {
    if (parts->year < kFirstSuiteYear) return kResultDateNotRepresentable;
    double date = 0.0;
    if (host_date_from_mdy(parts->month, parts->day, parts->year, &date) != 0) return kResultDateNotRepresentable;
    const double second = parts->second + parts->nanoseconds * kSecondsPerNanosecond;
    Status s = 0;
    switch (date_class) {
        case kDateClassDate:
            *value = date;
            return 0;
        case kDateClassTime:
            s = host_time_from(parts->hour, parts->minute, second, value);
            break;
        case kDateClassDatetime:
            s = host_datetime_from(date, parts->hour, parts->minute, second, value);
            break;
        default:
            return kResultDateNotRepresentable;
    }
    return s == 0 ? 0 : kResultDateNotRepresentable;
}

// Computed in doubles: the 32-bit parts of a long interval overflow 32 bits
// once scaled.
Status interval_to_number(const CliIntervalParts* parts, int32_t oracle_type, double* value) {
    if (oracle_type == kOracleTypeIntervalYearMonth) {
        *value = parts->years * kMonthsPerYear + parts->months;
        return 0;
    }
    *value = parts->days * kSecondsPerDay + parts->hours * kSecondsPerHour + parts->minutes * kSecondsPerMinute +
             parts->seconds + parts->nanoseconds * kSecondsPerNanosecond;
    return 0;
}

// The text is left in the host's encoding; callers transcode it for the
// connection.
Status format_datetime_text(double value, int32_t date_class, const CliColumn* column, char* text,
                            EngineHandle engine, int32_t* width, int32_t fraction_digits) {
    int32_t digits = fraction_digits;
    if (digits == -1) digits = column != nullptr ? column->scale : 0;
    if (digits < 0) digits = 0;
    void* handle = nullptr;
    int32_t w = 0;
    switch (date_class) {
        case kDateClassDatetime:
            handle = engine_slot(engine, kSlotDatetimeFormatHandle);
            w = kDatetimeTextWidth + fraction_width(digits);
            break;
        case kDateClassDate:
            handle = engine_slot(engine, kSlotDateFormatHandle);
            w = kDateTextWidth;
            break;
        case kDateClassTime:
            handle = engine_slot(engine, kSlotTimeFormatHandle);
            w = kTimeTextWidth + fraction_width(digits);
            break;
        default:
            return kStatusBadDateClass;
    }
    Status s = host_format_apply(value, w, digits, handle, text);
    if (s != 0) return s;
    if (trace_entry_on()) host_trace_printf("ORACLE: ZEL date : %*s", w, text);
    *width = w;
    return 0;
}

// The host's shortest text of the value tells how many fraction digits a
// literal must carry; Oracle's timestamps stop at nine.
Status datetime_fraction_digits(double value, int32_t* digits, char* text, int32_t* text_length) {
    void* best = nullptr;
    Status s = host_format_lookup(nullptr, kBestFormatName, kBestFormatNameLength, kFormatCategoryFormat, 0, &best);
    if (s != 0) return s;
    char field[kBestTextWidth];
    s = host_format_apply(value, kBestTextWidth, 0, best, field);
    if (s != 0) return s;
    int32_t used = 0;
    int32_t offset = 0;
    justify_field(field, kBestTextWidth, 'L', &used, &offset);
    int32_t count = 0;
    const int32_t point = find_byte(field, used, '.');
    if (point >= 0) {
        for (int32_t i = point + 1; i < used && field[i] >= '0' && field[i] <= '9'; ++i) ++count;
    }
    if (count > kMaxFractionDigits) {
        if (trace_entry_on()) {
            host_trace_printf("ORACLE: *** Fractions of a second beyond 9 decimal places is not supported ***");
        }
        return kStatusFractionBeyondNine;
    }
    if (digits != nullptr) *digits = count;
    if (text != nullptr) {
        std::memcpy(text, field, static_cast<size_t>(used));
        if (text_length != nullptr) *text_length = used;
    }
    return 0;
}

// Year-to-month: sign, years in the leading width, '-', months in 2.
// Day-to-second: sign, days in the leading width, a blank, then the time
// part of the value written as a datetime (whose day the DATE informat
// reads back from the first 12 characters).
Status interval_value_to_text(const double* value, char* text, EngineHandle engine, const CliColumn* column,
                              int32_t* length, int32_t fraction_digits) {
    const int32_t lead = column->precision > 0 ? column->precision : 1;
    double v = *value;
    char sign = '+';
    if (!(v >= 0)) {
        sign = '-';
        v = -v;
    }
    if (!(v < kLargestCount)) return kStatusFieldOverflow;
    text[0] = sign;
    if (column->oracle_type == kOracleTypeIntervalYearMonth) {
        const double years = std::trunc(v / kMonthsPerYear);
        const double months = std::trunc(v - kMonthsPerYear * years);
        Status s = format_int64_right(static_cast<int64_t>(years), text + 1, lead);
        if (s != 0) return s;
        text[1 + lead] = '-';
        s = format_int64_right(static_cast<int64_t>(months), text + 2 + lead, 2);
        if (s != 0) return s;
        *length = lead + 4;
        return 0;
    }
    int32_t digits = fraction_digits > 0 ? fraction_digits : column->scale;
    if (digits < 0) digits = 0;
    if (digits > kMaxFractionDigits) digits = kMaxFractionDigits;
    const int32_t datetime_width = kDatetimeTextWidth + fraction_width(digits);
    const int32_t time_width = kTimeTextWidth + fraction_width(digits);
    char datetime[kDatetimeTextWidth + kMaxFractionDigits + 1];
    Status s = host_format_apply(v, datetime_width, digits, engine_slot(engine, kSlotDatetimeFormatHandle), datetime);
    if (s != 0) return s;
    double days = 0.0;
    s = host_informat_date(datetime, kDatetimeDayChars, &days);
    if (s != 0) return s;
    s = format_int64_right(static_cast<int64_t>(days), text + 1, lead);
    if (s != 0) return s;
    text[1 + lead] = ' ';
    std::memcpy(text + 2 + lead, datetime + kDatetimeDayChars, static_cast<size_t>(time_width));
    *length = lead + time_width + 2;
    return 0;
}

// TO_TIMESTAMP is used for a timestamp column or a text with a fraction,
// except on an Oracle 8 server, which has only TO_DATE.
Status append_datetime_literal(int32_t as_bind, int32_t date_class, CliColumn* column, const char* text,
                               int32_t text_length, SqlTextBuffer* sql, EngineHandle engine,
                               const ConnectRequest* request) {
    const SqlKeywordTable& kw = engine_globals(engine)->keywords;
    if (as_bind != 0 && column == nullptr) return kStatusUnknownRequest;
    bool fraction = false;
    if (date_class == kDateClassDatetime) {
        fraction = text_length > kw.mask_ddmonyyyy_time.length;
    } else if (date_class == kDateClassTime) {
        fraction = text_length >= kw.mask_time.length;
    }
    const bool timestamp =
        !is_oracle8(request) && ((column != nullptr && (column->flags & kCliColTimestamp) != 0) || fraction);
    const int32_t scale = column != nullptr ? column->scale : 0;
    Piece mask{};
    uint32_t bind_width = 0;
    switch (date_class) {
        case kDateClassDatetime:
            mask = timestamp ? piece(kw.mask_ddmonyyyy_time_ff) : piece(kw.mask_ddmonyyyy_time);
            bind_width = timestamp && scale > 0 ? kBindWidthDatetime + 1 + static_cast<uint32_t>(scale)
                                                : kBindWidthDatetime;
            break;
        case kDateClassDate:
            mask = piece(kw.mask_ddmonyyyy);
            bind_width = kBindWidthDate;
            break;
        case kDateClassTime:
            mask = timestamp ? piece(kw.mask_time_ff) : piece(kw.mask_time);
            bind_width = !timestamp  ? kBindWidthTimeToDate
                         : scale > 0 ? kBindWidthTime + 1 + static_cast<uint32_t>(scale)
                                     : kBindWidthTime;
            break;
        default:
            return kStatusBadDateClass;
    }
    const KeywordRecord quote = gate_keyword(engine, kKwQuote);
    const KeywordRecord comma = gate_keyword(engine, kKwComma);
    SqlAppender out(engine, sql);
    const Piece function = timestamp ? piece(kw.to_timestamp) : piece(kw.to_date);
    out.add(function.text, function.length);
    out.add(gate_keyword(engine, kKwOpenParen));
    if (as_bind != 0) {
        out.add(column->placeholder, static_cast<int32_t>(column->placeholder_length));
        if (out.status() != 0) return out.status();
        column->external_type = kExternalTypeCString;
    } else {
        out.add(quote);
        out.add(text, text_length);
        out.add(quote);
    }
    out.add(comma);
    out.add(quote);
    out.add(mask.text, mask.length);
    if (out.status() != 0) return out.status();
    if (as_bind != 0) column->buffer_length = bind_width;
    out.add(quote);
    out.add(comma);
    out.add(quote);
    out.add(kw.nls_date_language);
    out.add(gate_keyword(engine, kKwEquals));
    out.add(kw.american);
    out.add(quote);
    out.add(gate_keyword(engine, kKwCloseParen));
    return out.status();
}

// The number is months for YEAR TO MONTH and seconds for DAY TO SECOND; a
// bound value goes as a double.
Status append_interval_expr(int32_t as_bind, int32_t oracle_type, CliColumn* column, const char* text,
                            int32_t text_length, SqlTextBuffer* sql, EngineHandle engine) {
    const SqlKeywordTable& kw = engine_globals(engine)->keywords;
    if (as_bind != 0 && column == nullptr) return kStatusUnknownRequest;
    const bool year_month = oracle_type == kOracleTypeIntervalYearMonth;
    const KeywordRecord quote = gate_keyword(engine, kKwQuote);
    SqlAppender out(engine, sql);
    if (year_month) {
        out.add(kw.numtoyminterval);
    } else {
        out.add(kw.numtodsinterval);
    }
    out.add(gate_keyword(engine, kKwOpenParen));
    if (as_bind != 0) {
        out.add(column->placeholder, static_cast<int32_t>(column->placeholder_length));
        if (out.status() != 0) return out.status();
        column->external_type = kExternalTypeDouble;
        column->buffer_length = kBindWidthDouble;
    } else {
        out.add(text, text_length);
    }
    out.add(gate_keyword(engine, kKwComma));
    out.add(quote);
    if (year_month) {
        out.add(kw.month);
    } else {
        out.add(kw.second);
    }
    out.add(quote);
    out.add(gate_keyword(engine, kKwCloseParen));
    return out.status();
}
