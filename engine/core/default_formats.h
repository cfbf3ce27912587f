// The suite's view of described columns: kind, length and place in the
// suite's row, default format and informat, and the DBMS type code; the
// user's type overrides (DBZELTYPE), column formats and nullability.
#pragma once

#include <cstdint>

#include "common/host_kernel.h"
#include "common/status.h"
#include "engine/core/gate_records.h"

constexpr Status kStatusFormatColumnUnknown = status_from_bits(0x80025813u);    // 75/19, insert: column
constexpr Status kStatusTypeCharLength = status_from_bits(0x80025825u);         // 75/37
constexpr Status kStatusTypeTextUnknown = status_from_bits(0x80025826u);        // 75/38, inserts: column, type
constexpr Status kStatusTypeDateOnOther = status_from_bits(0x80025828u);        // 75/40, insert: column
constexpr Status kStatusTypeCharOnDate = status_from_bits(0x80025829u);         // 75/41, insert: column
constexpr Status kStatusColumnFormatRefused = status_from_bits(0x8012102Au);    // 578/42
constexpr Status kStatusTypeColumnNotFound = status_from_bits(0x04121095u);     // 578/149, a warning

// check_format_text: the host's message has been written.
constexpr Status kResultFormatMessageWritten = 2001;
// Format category that skips the catalogue lookup.
constexpr int32_t kFormatCategoryNoLookup = 32;
constexpr int32_t kFormatNameBytes = 32;

// Types and formats of every described column (slot 575).
Status ordtfmt(TableHandle* table);
// The data set's DBZELTYPE pairs, applied to the visible columns.
Status apply_dbzeltype(TableHandle* table);
// The common data-set column formats, applied to DATE and timestamp
// columns; also used for columns from a stored descriptor record.
Status apply_column_formats(TableHandle* table);

// Parses a format text into a 32-character name, width and decimals (-1 =
// not given) and checks them against the host's format catalogue for the
// category ('F', 'I', or kFormatCategoryNoLookup). Returns 0,
// kResultFormatMessageWritten after the host's message, or the parser's
// negative status. The outputs with defaults carry the catalogue defaults
// in place of -1.
Status check_format_text(const char* text, int32_t length, char* name32, HostFormatInfo* info, int32_t* width,
                         int32_t* decimals, int32_t category, int32_t* width_defaulted, int32_t* decimals_defaulted);
