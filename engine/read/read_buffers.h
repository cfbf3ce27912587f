// The read statement's row arrays around a read: orgbfi points the suite's
// row at its buffer and sizes one array fetch, orgbft gives the arrays back.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"

// Rows per fetch from BUFFSIZE (data set, else library), raised by the
// READBUFF_MEMORYSIZE budget for narrow rows when the user gave neither
// BUFFSIZE, and never below 1; then the select list's row arrays (slot 538).
Status orgbfi(TableHandle* table, void** row_buffer);
// Releases the select list's descriptors and row arrays (slot 542); 0.
Status orgbft(TableHandle* table);

// The rows of one array fetch for a row of row_size bytes; the threaded
// reads size their buffers by the same rule.
uint32_t read_rows_per_buffer(const TableHandle* table, int64_t row_size);
