// The update and delete call-backs of a table open for update. Both address
// the row the read delivered last by its ROWID, the hidden last column of
// the read statement; the first call of each builds, prepares and binds its
// statement, and every call puts one row into the bind arrays, which are
// executed every UPDATEBUFF rows. In the extra-where mode (TableState flag
// 0x1) both also compare every column with the value that was read.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// Updates the current row from the suite's row (slot 550): 0 when the row
// was buffered or executed, else a status.
Status update_row(TableHandle* table, const void* row);

// Deletes the current row (slot 551); the row argument is not used.
Status ordel(TableHandle* table, const void* row);

// A LONG, LONG RAW, CLOB or BLOB column cannot be compared in the
// extra-where mode.
constexpr Status kStatusLongColumnInExtraWhere = status_from_bits(0x80025820u);  // 75/32
