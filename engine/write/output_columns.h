// The Oracle columns of a table the suite creates: every BindItem of the
// TableHandle's ColumnList gets a CliColumn with the Oracle type, size,
// external type and buffer width that CREATE TABLE, the insert call-back
// and the bulk loads use, and the user's lists of nullability, column
// types and identity texts are applied.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// Maps the suite's columns once per open (slot 554): 0, 0x80000803, or the
// status of find_column_by_name for a list item that names no column.
Status orovar(TableHandle* table);

// Longest column name orovar copies.
constexpr int32_t kOutputNameMax = 256;
