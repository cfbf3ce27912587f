// Statements of an open table and their row arrays: opening and closing the
// EngineStatement of a TableState slot, and sizing the value, indicator and
// length arrays of a column set for n rows.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"
#include "engine/core/table_state.h"

// Which set of a statement orubuf and orufbuf work on.
constexpr int32_t kRowArraySelectList = 0;
constexpr int32_t kRowArrayBindSet = 1;
// orubuf mode: the statement's rows per buffer; any other mode sizes one row.
constexpr int32_t kRowArrayModeBuffer = 1;

// Widths of the row-array slots.
constexpr uint32_t kRowArraySlotAlign = 8;
constexpr uint32_t kRowArrayIndicatorBytes = 8;
constexpr uint32_t kRowArrayLengthBytes = 8;
// Only columns of this external type have a length slot.
constexpr uint16_t kExternalTypeWithLength = 1;
// No row array may exceed what a signed 32-bit size can record.
constexpr double kRowArrayLargest = 2147483647.0;

constexpr Status kStatusStatementOpenFailed = status_from_bits(0x80025807u);   // 75/7, insert: DBMS text
constexpr Status kStatusStatementCloseFailed = status_from_bits(0x8002580Au);  // 75/10, insert: DBMS text
constexpr Status kStatusRowArrayTooLarge = status_from_bits(0x80025854u);      // 75/84

// Allocates the statement of the slot (0-3) from the table's pool, stores it
// in the TableState at once, creates its SQL text buffer and allocates the
// client statement under the connection lock. A failed client allocation
// leaves the record in its slot with open flag 0, so that close_statement
// still releases what the client made.
Status open_statement(TableHandle* table, int slot);

// Releases the statement of the slot (which must hold one): its SQL text
// buffer, the row arrays of both sets, the CliColumn arrays of the write
// statements (the read statement's go with ordesct), and the client
// statement under the connection lock. A failed release keeps the record
// in its slot.
Status close_statement(TableHandle* table, int slot);

// Sizes and allocates the row arrays of one set of the slot's statement
// from the table's pool: mode kRowArrayModeBuffer for the statement's rows
// per buffer, any other mode for one row.
Status orubuf(TableHandle* table, int32_t slot, int32_t set, int32_t mode);

// Releases the per-row descriptors of a set through the client layer, for
// the row count orubuf used. The arrays themselves stay.
Status orufbuf(TableHandle* table, int32_t slot, int32_t set, int32_t mode);

// orubuf's sizing and allocation for a set outside an EngineStatement. The
// strides are stored even when the arrays are refused; on any failure the
// set's array pointers are left unchanged.
Status alloc_row_arrays(CliColumnSet* set, uint32_t rows, HostPool* pool);

// The description fields a column of another set takes over from the
// column it stands for: type, sizes, name, nullability, external type,
// flags, character-set form and substitute text (not the placeholder nor
// the row arrays).
void copy_column_description(const CliColumn& from, CliColumn* to);

// Points each column's row-0 value, indicator and length addresses into
// the three arrays by the row-array layout; the set's strides are the skips
// from row to row.
void point_row_columns(CliColumn* columns, uint32_t count, void* values, void* indicators, void* lengths);

// Stores the client's result as the native code of the table's DBMS error
// block and lets ZELGATE format its text; ZELGATE's own failure is returned.
Status table_format_dbms_error(TableHandle* table, int32_t native_code);
