// ZELGATE's row-count services (slots 266, 267). The stand-in has no count
// of its own to offer: it answers "not known", so the suite reads to the
// end of the data.
#pragma once

#include <cstdint>

#include "engine/core/gate_services.h"

// value1, when not NULL, is the suite's 64-bit count, set to
// kGateRowCountUnknown; value2 is not read.
Status gate_table_row_count(TableHandle* table, void* value1, void* value2, EngineHandle engine);
Status gate_query_row_count(TableHandle* table, void* value1, void* value2, SqlTextBuffer* buffer);

constexpr int64_t kGateRowCountUnknown = -1;
