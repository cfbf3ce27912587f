// One fetched row, column by column, from Oracle's external representation
// in the row arrays into the suite's values in the row buffer. The fetch and
// the threaded reads use the same conversion.
#pragma once

#include <cstdint>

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
