// A thread's delivery of one fetched batch into ZELGATE's row buffer, with
// the date arithmetic it uses in place of the host's date services.
#pragma once

#include <cstdint>

#include "client/cli_records.h"
#include "common/status.h"
#include "engine/read/threaded_records.h"

// Converts rows 0 to rows - 1 of the thread's arrays into rows 0 to
// rows - 1 of the row buffer (row j at j x row_length). 0, or the client's
// result when it could not split a date-time or interval descriptor.
int32_t xot_deliver_rows(XotThreadRecord* record, const CliOps* ops, uint8_t* row_buffer, int32_t row_length,
                         uint32_t rows);

// The suite's value of a calendar date and time of day by date class:
// 0 with the value, or 1 when the date is not a valid date of 1582 to
// 20000 (or, for a datetime, lies outside the suite's range).
int32_t xot_date_value(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, double second,
                       int32_t date_class, double* value);
