// The reference to an open table's Oracle table that every statement built
// on it carries.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// Appends [schema.]table[@link][ partition (name)] to the buffer, each part
// quoted under the table-reference rule; a name with a period that is to be
// used verbatim goes in as it stands. Advances the PartitionList's next index
// when it names a partition from that list.
Status append_table_reference(TableHandle* table, SqlTextBuffer* sql);
using AppendTableReferenceFn = Status (*)(TableHandle* table, SqlTextBuffer* sql);
