// One fetched row, column by column, from Oracle's external representation
// in the row arrays into the suite's values in the row buffer. The fetch and
// the threaded reads use the same conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/cli_records.h"
#include "common/status.h"
#include "engine/core/describe.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

// The suite's missing numeric value (a NaN), written for a NULL or an
// unconvertible numeric, date or time value.
constexpr uint64_t kMissingValueBits = 0xFFFFD10000000000ull;

// Reading a fetched row failed (a fetch error, an unreadable descriptor);
// the DBMS text is the insert.
constexpr Status kStatusFetchFailed = status_from_bits(0x80025808u);

// Indicator values of a fetched value.
constexpr int16_t kIndicatorNull = -1;

// The value area of a by-reference (kind 6) column: the text's address in
// the row array, then its length (-1 for NULL).
constexpr int32_t kByReferenceNull = -1;
constexpr size_t kByReferenceLengthOffset = 8;

// Pieces of the conversion that the threaded reads' delivery shares.
constexpr uint8_t kBlank = 0x20;
constexpr uint16_t kBlankUnit = 0x0020;
constexpr size_t kNumberBytes = 8;
constexpr size_t kShortPrefixBytes = 2;
constexpr size_t kLongPrefixBytes = 4;

// Where row `row` of one column lies in the set's row arrays.
struct FetchedValue {
    uint8_t* value;
    int16_t indicator;
    uint16_t length;  // external type 1 only
};
FetchedValue fetched_value(const CliColumnSet* set, const CliColumn* column, uint64_t row);
// Blanks over `bytes` bytes, in 16-bit units of 0x0020 when the column holds
// two-byte data (an odd last byte is left as it is).
void pad_blanks(uint8_t* area, uint32_t bytes, bool two_byte);
// Copies at most `width` bytes of the text and pads the rest of the width.
// The text's length is bounded by the column's row slot, so a wrong length
// can never read past it.
void copy_padded(uint8_t* area, uint32_t width, const uint8_t* text, uint64_t text_length, uint64_t slot_room,
                 bool two_byte);
void set_missing(uint8_t* area);
void set_number(uint8_t* area, double value);
// A by-reference value: the text's address, then its length.
void set_reference(uint8_t* area, const void* text, int32_t length);
inline uint16_t read_u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t read_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Room of a row slot after a length prefix.
inline uint64_t room_after(const CliColumn* column, size_t prefix) {
    return column->buffer_length > prefix ? column->buffer_length - prefix : 0;
}

// The table's DBMS error for a failed client call: the client result
// becomes the block's native code and ZELGATE formats the DBMS text; its
// own failure is returned, else `code` with the DBMS text as the one insert.
Status read_dbms_error(TableHandle* table, int32_t client_result, Status code);

// Converts row `row` of the set's row arrays into the BindItems of the
// table's ColumnList (the i-th item takes the i-th column). A value that was
// cut or cannot be converted sets the item's conversion flag; a missing
// value is written where a number, date or time cannot be made. Descriptor
// parts are read through `client`; their failure is the table's DBMS error
// with kStatusFetchFailed.
Status convert_row(TableHandle* table, CliStatement* client, const CliColumnSet* set, uint64_t row);
