// The conversion table of a fetched row: character types are copied and
// blank-padded to the suite's width (or, for by-reference columns, pointed
// at), numbers copied, dates, timestamps and intervals turned into the
// suite's date, time, datetime or duration numbers.
#include "engine/read/row_conversion.h"

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/date_values.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"

namespace {

// Converts one value; kStatusFetchFailed (with the DBMS text) when the
// client cannot read a descriptor.
Status convert_value(TableHandle* table, CliStatement* client, const CliColumnSet* set, const CliColumn* column,
                     BindItem* item, uint64_t row) {
    auto* area = static_cast<uint8_t*>(item->value);
    if (area == nullptr) return 0;
    const FetchedValue v = fetched_value(set, column, row);
    const bool is_null = v.indicator == kIndicatorNull;
    const bool truncated = v.indicator > 0;
    const bool by_reference = item->kind == kBindKindByReference;
    const bool two_byte = (column->flags & kCliColEngine100) != 0;
    const uint32_t width = item->value_length > 0 ? static_cast<uint32_t>(item->value_length) : 0;

    switch (column->external_type) {
    case kDefineTypeVarchar: {
        uint64_t n = std::min<uint64_t>(v.length, column->buffer_length);
        if (by_reference) {
            set_reference(area, v.value, is_null ? kByReferenceNull : static_cast<int32_t>(n));
        } else if (is_null) {
            pad_blanks(area, width, two_byte);
        } else {
            copy_padded(area, width, v.value, n, column->buffer_length, two_byte);
            if (truncated) item->conversion_flag = 1;
        }
        return 0;
    }
    case kDefineTypeRowidText: {
        uint64_t n = strnlen(reinterpret_cast<const char*>(v.value), column->buffer_length);
        if (by_reference) {
            set_reference(area, v.value, is_null ? kByReferenceNull : static_cast<int32_t>(n));
        } else if (is_null) {
            pad_blanks(area, width, false);
        } else {
            copy_padded(area, width, v.value, n, column->buffer_length, false);
            if (truncated) item->conversion_flag = 1;
        }
        return 0;
    }
    case kDefineTypeChar:
        if (is_null) {
            pad_blanks(area, width, false);
        } else {
            copy_padded(area, width, v.value, column->buffer_length, column->buffer_length, false);
            if (truncated) item->conversion_flag = 1;
        }
        return 0;
    case kDefineTypeVarcharPrefixed:
    case kDefineTypeRaw: {
        uint64_t room = room_after(column, kShortPrefixBytes);
        uint64_t n = column->buffer_length >= kShortPrefixBytes ? std::min<uint64_t>(read_u16(v.value), room) : 0;
        if (by_reference && column->external_type == kDefineTypeVarcharPrefixed) {
            set_reference(area, v.value + kShortPrefixBytes, is_null ? kByReferenceNull : static_cast<int32_t>(n));
        } else if (is_null) {
            pad_blanks(area, width, false);
        } else {
            copy_padded(area, width, v.value + kShortPrefixBytes, n, room, false);
            if (truncated) item->conversion_flag = 1;
        }
        return 0;
    }
    case kDefineTypeLong:
    case kDefineTypeLongRaw: {
        uint64_t room = room_after(column, kLongPrefixBytes);
        uint64_t n = column->buffer_length >= kLongPrefixBytes ? std::min<uint64_t>(read_u32(v.value), room) : 0;
        if (by_reference) {
            set_reference(area, v.value + kLongPrefixBytes, is_null ? kByReferenceNull : static_cast<int32_t>(n));
        } else if (is_null) {
            pad_blanks(area, width, two_byte);
        } else {
            copy_padded(area, width, v.value + kLongPrefixBytes, n, room, two_byte);
            if (truncated) item->conversion_flag = 1;
        }
        return 0;
    }
    case kDefineTypeUrowid:
        if (is_null) {
            pad_blanks(area, width, false);
        } else {
            std::memcpy(area, v.value, std::min<uint32_t>(column->buffer_length, width));
        }
        return 0;
    case kDefineTypeFloat:
    case kDefineTypeBinaryDouble:
        if (is_null) {
            set_missing(area);
        } else {
            std::memcpy(area, v.value, kNumberBytes);
        }
        return 0;
    case kDefineTypeDate: {
        double value = 0;
        if (is_null) {
            set_missing(area);
        } else if (oracle_date_to_value(v.value, &value, item->date_class) != 0) {
            set_missing(area);
            item->conversion_flag = 1;
        } else {
            set_number(area, value);
        }
        return 0;
    }
    case kDefineTypeTimestamp:
    case kDefineTypeTimestampTz:
    case kDefineTypeTimestampLtz: {
        if (is_null) {
            set_missing(area);
            return 0;
        }
        CliDatetimeParts parts{};
        int32_t r = host_cli<CliDatetimePartsFn>(kCliSlotDatetimeParts)(
            client, reinterpret_cast<void* const*>(v.value), &parts);
        if (r != 0) return read_dbms_error(table, r, kStatusFetchFailed);
        double value = 0;
        if (oracle_datetime_parts_to_value(&parts, &value, item->date_class) != 0) {
            set_missing(area);
            item->conversion_flag = 1;
        } else {
            set_number(area, value);
        }
        return 0;
    }
    case kDefineTypeIntervalYm:
    case kDefineTypeIntervalDs: {
        if (is_null) {
            set_missing(area);
            return 0;
        }
        CliIntervalParts parts{};
        int32_t r = host_cli<CliIntervalPartsFn>(kCliSlotIntervalParts)(
            client, reinterpret_cast<void* const*>(v.value), &parts, column->oracle_type);
        if (r != 0) return read_dbms_error(table, r, kStatusFetchFailed);
        double value = 0;
        if (interval_to_number(&parts, column->oracle_type, &value) != 0) {
            set_missing(area);
            item->conversion_flag = 1;
        } else {
            set_number(area, value);
        }
        return 0;
    }
    default:
        if (trace_dbms_on()) host_trace_printf("ORACLE: Unsupported type : %d ", column->external_type);
        return 0;
    }
}

}  // namespace

FetchedValue fetched_value(const CliColumnSet* set, const CliColumn* column, uint64_t row) {
    FetchedValue v{};
    v.value = static_cast<uint8_t*>(column->value) + row * set->value_stride;
    if (column->indicators != nullptr) {
        std::memcpy(&v.indicator, reinterpret_cast<const uint8_t*>(column->indicators) + row * set->indicator_stride,
                    sizeof v.indicator);
    }
    if (column->lengths != nullptr) {
        std::memcpy(&v.length, reinterpret_cast<const uint8_t*>(column->lengths) + row * set->length_stride,
                    sizeof v.length);
    }
    return v;
}

// Blanks over `bytes` bytes, in 16-bit units of 0x0020 when the column holds
// two-byte data (an odd last byte is left as it is).
void pad_blanks(uint8_t* area, uint32_t bytes, bool two_byte) {
    if (!two_byte) {
        std::memset(area, kBlank, bytes);
        return;
    }
    for (uint32_t i = 0; i + sizeof kBlankUnit <= bytes; i += sizeof kBlankUnit)
        std::memcpy(area + i, &kBlankUnit, sizeof kBlankUnit);
}

void copy_padded(uint8_t* area, uint32_t width, const uint8_t* text, uint64_t text_length, uint64_t slot_room,
                 bool two_byte) {
    uint64_t n = std::min<uint64_t>({width, text_length, slot_room});
    std::memcpy(area, text, static_cast<size_t>(n));
    pad_blanks(area + n, static_cast<uint32_t>(width - n), two_byte);
}

// The bit pattern is copied as an integer, so no floating-point operation can alter the NaN's
// payload. The area must hold 8 bytes.
void set_missing(uint8_t* area) { std::memcpy(area, &kMissingValueBits, sizeof kMissingValueBits); }

void set_number(uint8_t* area, double value) { std::memcpy(area, &value, sizeof value); }

// A by-reference value: the text's address, then its length.
void set_reference(uint8_t* area, const void* text, int32_t length) {
    // Only the address is stored, so the text is readable just as long as the row array keeps this
    // row. The length's fixed offset of 8 leaves room for a 64-bit pointer.
    std::memcpy(area, &text, sizeof text);
    std::memcpy(area + kByReferenceLengthOffset, &length, sizeof length);
}

Status read_dbms_error(TableHandle* table, int32_t client_result, Status code) {
    Status s = table_format_dbms_error(table, client_result);
    // If formatting itself fails, that status replaces the caller's code and no insert is set.
    if (s != 0) return s;
    host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
    return code;
}

Status convert_row(TableHandle* table, CliStatement* client, const CliColumnSet* set, uint64_t row) {
    const ColumnList* list = table->columns;
    if (list == nullptr || set->columns == nullptr) return 0;
    // The shorter list decides: 12 items against 10 defined columns convert 10, and the last 2
    // items stay untouched.
    const auto count = static_cast<int32_t>(std::min<int64_t>(list->total_count, set->count));
    for (int32_t i = 0; i < count; ++i) {
        Status s = convert_value(table, client, set, &set->columns[i], &list->items[i], row);
        // The first failure stops the row, leaving earlier items with new values and later ones
        // with their old content.
        if (s != 0) return s;
    }
    return 0;
}
