// Entry of the table-load back end.
#pragma once

#include "common/status.h"

// Stores dblct, dblet and dblint in the procedure's call-back table, loads
// the engine and, once per run, sets up the back end's records.
Status qbtblldr(void* a1, void* request);
