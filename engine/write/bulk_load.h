// The bulk-load steps that the write road hands rows to: the set-up of a
// SQL*Loader or direct-path load, the writer of one row, and the load of
// the direct-path rows that a flush finds buffered.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

// Prepares the bulk load of the open table; 0 with TableState flag 0x200.
Status bl_setup(TableHandle* table);
// Writes one suite row into the load's data file, pipe or column arrays.
Status bl_write_row(TableHandle* table, const void* row);
// Loads `rows` rows of the insert statement's bind arrays through the
// direct-path interface within the error budget: the client layer's result
// (0, or a negated Oracle error).
int32_t direct_path_load_rows(TableHandle* table, EngineStatement* insert, uint32_t rows, int32_t budget);
