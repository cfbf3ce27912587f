// The member list of a library: the tables, views and synonyms it can
// open, as one query over Oracle's catalogue views.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// Writes the listing query into the read statement's buffer of the listing
// statement: up to four SELECTs of the member's name and kind joined by
// UNION ALL, by the library's SHOW_SYNONYMS and DB_OBJECTS options, for the
// SCHEMA and DBLINK in force.
Status orqmem(TableHandle* table);
using OrqmemFn = Status (*)(TableHandle* table);
