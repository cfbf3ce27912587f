// The direct-path side of a bulk load (BL_BULKLOAD_API=YES): the set-up that
// bl_setup hands over to, the packing of one row into the column arrays, and
// the end of the load that the bulk-load finish runs first.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

// Continues bl_setup once the bulk-load state exists; 0 with TableState
// flags 0x200 and 0x200000 set.
Status direct_path_setup(TableHandle* table);
// Packs one suite row into the insert statement's bind arrays, loading them
// when they are full.
Status direct_path_write_row(TableHandle* table, const void* row);
// Loads the rows still buffered and ends the direct-path load.
Status direct_path_finish(TableHandle* table);
// Loads `rows` rows of the insert statement's bind arrays through the
// direct-path interface within the error budget: the client layer's result
// (0, or a negated Oracle error).
int32_t direct_path_load_rows(TableHandle* table, EngineStatement* insert, uint32_t rows, int32_t budget);
