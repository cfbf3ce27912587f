// ZELGATE's describe services: the format hook that marks date, time and
// datetime formats (slot 217), and the describe sequence of a prepared
// query with its release (slots 227 and 232).
#pragma once

#include <cstdint>

#include "engine/core/gate_services.h"

// Non-zero when the item's format name is a date, time or datetime format,
// and then the item's date class is set; with mode kGateHookNumericToo a
// numeric format (F, BEST, or a bare width) is accepted too, without a date
// class.
int32_t gate_column_format_hook(BindItem* item, int32_t mode);
constexpr int32_t kGateHookNumericToo = 8;

// orprep, ordesci, ornvar, the ColumnList with its BindItems, ordesca,
// ordesc and ordtfmt, in this order; the first failure is returned.
Status gate_describe(TableHandle* table, int32_t mode);
// ordesct, then the ColumnList is released.
Status gate_close_statement(TableHandle* table);
