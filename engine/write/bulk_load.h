// The bulk-load steps that the write road hands rows to: the set-up of a
// SQL*Loader or direct-path load, the writer of one row, and the load of
// the finish that the close runs.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

// Prepares the bulk load of the open table; 0 with TableState flag 0x200.
Status bl_setup(TableHandle* table);
// Writes one suite row into the load's data file, pipe or column arrays.
Status bl_write_row(TableHandle* table, const void* row);
// Runs when a table under bulk load closes: loads or ends the load and
// reports it.
Status bulk_load_finish(TableHandle* table);
