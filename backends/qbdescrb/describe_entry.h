// Entry of the table-describe back end: the columns of one Oracle table as
// ACDATA records for the suite's table-describe procedure.
#pragma once

#include <cstdint>

#include "backends/procedure_records.h"
#include "common/status.h"
#include "engine/core/gate_records.h"

// 0; 1 out of memory; 0x70 with a message in the request's buffer; or the
// status of a failed gate_alloc_table_handle. Each call loads and releases
// the engine.
Status qbdescrb(void* a1, void* request);

// The value in decimal, a leading "-" when negative, no NUL; the number of
// characters written (at most 11).
int32_t int_to_text(int32_t value, char* destination);

// ACDATA record of one described column (its BindItem and CliColumn);
// number counts from 1 for the trace lines.
void fill_acdata(const BindItem& item, int32_t number, ACDATA* record);
