// The statements that change or probe a table itself: CREATE TABLE for the
// columns orovar mapped, DROP with its fallbacks, the existence test and
// the rename. Texts are built with ZELGATE's text buffers and keyword
// records and run through the pass-through execute.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// CREATE TABLE (slot 548), then the bulk load's set-up when SQLLDR=YES.
Status oroload(TableHandle* table);
// DROP TABLE, falling back to a view or a synonym of the name and, for a
// global temporary table in use, to TRUNCATE and a second DROP (slot 572).
Status ordelm(TableHandle* table);
// 0 when a table, view or synonym of the name exists, -12345 when none
// does, or the prepare's failure (slot 603).
Status table_exists(TableHandle* table);
// ALTER TABLE old RENAME TO new (slot 617); names[0] is the old name,
// names[1] the new one. Afterwards the TableHandle names the new table.
Status orrnmm(TableHandle* table, const MemberNameRecord* names);
