// The row-by-row read of an executed SELECT: fetch_next_row hands out the
// rows of the current array fetch one at a time and fetches the next batch
// when they are used up; end_read ends a read so that the statement can be
// executed again.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// 0 when a row was converted into the row buffer; 2049 at the end of data;
// kStatusFetchFailed with the DBMS text; or ZELGATE's formatting status.
Status fetch_next_row(TableHandle* table);
// Stops a read-ahead, points the statement's columns back at its own row
// arrays and resets the read counters. Always 0; further arguments are not
// read.
Status end_read(TableHandle* table, void* argument2, void* argument3);
