// The insert call-back: the first call of an open builds, prepares and binds
// the INSERT statement; every call converts one suite row into the next row
// of the bind arrays, which are executed every INSERTBUFF rows. With a bulk
// load on, the rows go to the bulk-load writer instead.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/write/dml_binds.h"

// Takes one row of the suite (slot 549): 0 when it was buffered, executed
// or handed to the bulk load, else a status.
Status insert_row(TableHandle* table, const void* row);

// Reconciles the insert statement's bind columns with the column types of
// the table as it now exists in Oracle (a table just created from type
// texts the user gave): a shorter character or RAW column narrows its bind
// column; a column of another type class is refused with 0x8002581A.
Status check_load_column_types(TableHandle* table);

constexpr Status kStatusTypeClassDiffers = status_from_bits(0x8002581Au);     // 75/26, insert: column name
constexpr Status kStatusColumnCountDiffers = status_from_bits(0x80025821u);   // 75/33
