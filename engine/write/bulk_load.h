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
// The text of a date, time or datetime value as a load writes it:
// dd/mm/yyyy, hh:mm:ss[.f] or dd/mm/yyyy:hh:mm:ss[.f] with f fraction
// digits (a datetime that would print as 24:00:00 counts as the next day's
// midnight). *width receives the text's length, 0 for any other class; the
// text needs room for 40 bytes.
Status bl_date_text(EngineHandle engine, double value, int32_t date_class, int32_t fraction_digits, char* text,
                    int32_t* width);
// Runs when a table under bulk load closes: loads or ends the load and
// reports it.
Status bulk_load_finish(TableHandle* table);
