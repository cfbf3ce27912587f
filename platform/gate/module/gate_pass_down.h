// The ZELGATE stand-in's side of generated SQL: where an operand's column
// is, how a bind placeholder enters the clause being built, and the default
// text of a data set's piece.
#pragma once

#include "engine/core/gate_services.h"

// The BindItem of the operand's column: the query's column list is the open
// table's, in its order; NULL outside it.
BindItem* gate_query_column(PassDownOperand* operand, PassDownContext* context, void* query, BindItem* items);
// Appends the placeholder to the clause; 1 when the buffer cannot grow.
int32_t gate_register_bind(void* context, const char* placeholder, int32_t length, int32_t reserved);
// The stand-in has no default text: length 0, result 0.
Status gate_default_dataset_sql(SqlPiece* piece);
