// The conversion of a thread's fetched rows: as the fetch converts them,
// into ZELGATE's row layout by the thread's column map. The threads do their
// own date arithmetic, which gives the values of the host's date services.
#include "engine/read/threaded_delivery.h"

#include <algorithm>
#include <cstring>

#include "engine/core/date_values.h"
#include "engine/core/describe.h"
#include "engine/read/row_conversion.h"

namespace {

constexpr int32_t kFirstYear = 1582;
constexpr int32_t kLastYear = 20000;
constexpr int64_t kDaysBeforeEpoch = 715875;  // so that 1 January 1960 is day 0
constexpr int64_t kFirstDatetimeDay = -138061;  // 1 January 1582
constexpr int64_t kDatetimeDayLimit = 6589336;  // 1 January 20001
constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerNanosecond = 1e-9;
constexpr int kDateCenturyExcess = 100;
constexpr int kDateClockExcess = 1;
constexpr int64_t kByReferenceSlotBytes = kByReferenceLengthOffset + sizeof(int32_t);

constexpr int32_t kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool is_leap(int64_t year) {
    if (year % 4000 == 0) return false;
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t month_length(int32_t year, int32_t month) {
    return month == 2 && is_leap(year) ? 29 : kDaysInMonth[month - 1];
}

int32_t day_of_year(int32_t year, int32_t month, int32_t day) {
    int32_t n = day;
    for (int32_t m = 1; m < month; ++m) n += month_length(year, m);
    return n;
}

// Where column i of row j goes, or NULL when ZELGATE's map puts it outside
// the row.
uint8_t* target(uint8_t* row, int32_t row_length, const XotColumnMapEntry& map) {
    // A reference is followed by its length slot.
    const int64_t bytes = map.by_reference != 0 ? std::max<int64_t>(map.value_length, kByReferenceSlotBytes)
                                                : map.value_length;
    if (map.value_offset < 0 || map.value_length < 0 || map.value_offset + bytes > row_length) return nullptr;
    return row + map.value_offset;
}

void deliver_number(uint8_t* area, uint32_t width, double value, int32_t failed) {
    if (failed != 0) {
        set_missing(area);
    } else {
        std::memcpy(area, &value, std::min<size_t>(width, sizeof value));
    }
}

// Where a fetched text lies in its row slot: the bytes after any length
// prefix, their count and the room the slot leaves for them, and whether
// its padding blanks may be two-byte ones.
struct TextSpan {
    const uint8_t* text;
    uint64_t length;
    uint64_t room;
    bool two_byte_blanks;
    bool by_reference;  // the type has a by-reference form
};

bool text_span(const CliColumn* column, const FetchedValue& v, TextSpan* span) {
    const bool two_byte = (column->flags & kCliColEngine100) != 0;
    const uint32_t slot = column->buffer_length;
    switch (column->external_type) {
    case kDefineTypeVarchar:
        *span = TextSpan{v.value, std::min<uint64_t>(v.length, slot), slot, two_byte, true};
        return true;
    case kDefineTypeRowidText:
        *span = TextSpan{v.value, strnlen(reinterpret_cast<const char*>(v.value), slot), slot, false, true};
        return true;
    case kDefineTypeChar:
        *span = TextSpan{v.value, slot, slot, false, false};
        return true;
    case kDefineTypeVarcharPrefixed:
    case kDefineTypeRaw: {
        const uint64_t room = room_after(column, kShortPrefixBytes);
        const uint64_t n = slot >= kShortPrefixBytes ? std::min<uint64_t>(read_u16(v.value), room) : 0;
        *span = TextSpan{v.value + kShortPrefixBytes, n, room, false,
                         column->external_type == kDefineTypeVarcharPrefixed};
        return true;
    }
    case kDefineTypeLong:
    case kDefineTypeLongRaw: {
        const uint64_t room = room_after(column, kLongPrefixBytes);
        const uint64_t n = slot >= kLongPrefixBytes ? std::min<uint64_t>(read_u32(v.value), room) : 0;
        *span = TextSpan{v.value + kLongPrefixBytes, n, room, two_byte, true};
        return true;
    }
    default:
        return false;
    }
}

bool missing_when_null(uint16_t external_type) {
    switch (external_type) {
    case kDefineTypeFloat:
    case kDefineTypeBinaryDouble:
    case kDefineTypeDate:
    case kDefineTypeTimestamp:
    case kDefineTypeTimestampTz:
    case kDefineTypeTimestampLtz:
    case kDefineTypeIntervalYm:
    case kDefineTypeIntervalDs:
        return true;
    default:
        return false;
    }
}

// One value; the client's result when a descriptor cannot be split.
int32_t deliver_value(const XotThreadRecord* record, const CliOps* ops, const CliColumn* column,
                      const XotColumnMapEntry& map, uint8_t* area, uint64_t row) {
    const FetchedValue v = fetched_value(&record->columns, column, row);
    const bool is_null = v.indicator == kIndicatorNull;
    const auto width = static_cast<uint32_t>(map.value_length);
    TextSpan span{};
    if (text_span(column, v, &span)) {
        if (map.by_reference != 0 && span.by_reference) {
            set_reference(area, span.text, is_null ? kByReferenceNull : static_cast<int32_t>(span.length));
        } else if (is_null) {
            pad_blanks(area, width, span.two_byte_blanks);
        } else {
            copy_padded(area, width, span.text, span.length, span.room, span.two_byte_blanks);
        }
        return 0;
    }
    if (is_null) {
        if (missing_when_null(column->external_type)) {
            set_missing(area);
        } else if (column->external_type == kDefineTypeUrowid) {
            pad_blanks(area, width, false);
        }
        return 0;
    }

    switch (column->external_type) {
    case kDefineTypeUrowid:
        // Never more than the value's place in the row.
        std::memcpy(area, v.value, std::min<uint32_t>(column->buffer_length, width));
        return 0;
    case kDefineTypeFloat:
    case kDefineTypeBinaryDouble:
        std::memcpy(area, v.value, std::min<size_t>(width, kNumberBytes));
        return 0;
    case kDefineTypeDate: {
        const uint8_t* d = v.value;
        const int32_t year = (d[0] - kDateCenturyExcess) * 100 + (d[1] - kDateCenturyExcess);
        double value = 0;
        int32_t failed = xot_date_value(year, d[2], d[3], d[4] - kDateClockExcess, d[5] - kDateClockExcess,
                                        d[6] - kDateClockExcess, map.date_class, &value);
        deliver_number(area, width, value, failed);
        return 0;
    }
    case kDefineTypeTimestamp:
    case kDefineTypeTimestampTz:
    case kDefineTypeTimestampLtz: {
        CliDatetimeParts parts{};
        int32_t r = cli_op<CliDatetimePartsFn>(ops, kCliOpDatetimeParts)(
            const_cast<CliStatement*>(&record->statement), reinterpret_cast<void* const*>(v.value), &parts);
        if (r != 0) return r;
        double value = 0;
        // A date alone keeps no fraction of a second.
        const double fraction = map.date_class == kDateClassDate ? 0.0 : parts.nanoseconds * kSecondsPerNanosecond;
        int32_t failed = xot_date_value(parts.year, parts.month, parts.day, parts.hour, parts.minute,
                                        parts.second + fraction, map.date_class, &value);
        deliver_number(area, width, value, failed);
        return 0;
    }
    case kDefineTypeIntervalYm:
    case kDefineTypeIntervalDs: {
        CliIntervalParts parts{};
        int32_t r = cli_op<CliIntervalPartsFn>(ops, kCliOpIntervalParts)(
            const_cast<CliStatement*>(&record->statement), reinterpret_cast<void* const*>(v.value), &parts,
            column->oracle_type);
        if (r != 0) return r;
        double value = 0;
        // Converted before the value is passed on: argument order is unspecified.
        const int32_t failed = interval_to_number(&parts, column->oracle_type, &value);
        deliver_number(area, width, value, failed);
        return 0;
    }
    default:
        // The row's bytes for a type without a conversion stay as they are.
        return 0;
    }
}

}  // namespace

int32_t xot_date_value(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, double second,
                       int32_t date_class, double* value) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > month_length(year, month))
        return 1;
    const int64_t y = year;
    const int64_t date = 365 * y - kDaysBeforeEpoch + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 - (y - 1) / 4000 +
                         day_of_year(year, month, day);
    const double time = (hour * 60.0 + minute) * 60.0 + second;
    switch (date_class) {
    case kDateClassDate:
        *value = static_cast<double>(date);
        return 0;
    case kDateClassTime:
        *value = time;
        return 0;
    case kDateClassDatetime:
        if (date < kFirstDatetimeDay || date >= kDatetimeDayLimit) return 1;
        *value = static_cast<double>(date) * kSecondsPerDay + time;
        return 0;
    default:
        return 1;
    }
}

int32_t xot_deliver_rows(XotThreadRecord* record, const CliOps* ops, uint8_t* row_buffer, int32_t row_length,
                         uint32_t rows) {
    const XotColumnMapEntry* map = xot_column_map(record);
    const CliColumnSet& set = record->columns;
    for (uint32_t j = 0; j < rows; ++j) {
        uint8_t* row = row_buffer + static_cast<size_t>(j) * static_cast<size_t>(row_length);
        for (uint32_t i = 0; i < set.count; ++i) {
            uint8_t* area = target(row, row_length, map[i]);
            if (area == nullptr) continue;
            int32_t r = deliver_value(record, ops, &set.columns[i], map[i], area, j);
            if (r != 0) return r;
        }
        --record->rows_in_buffer;
        ++record->rows_delivered;
    }
    return 0;
}
