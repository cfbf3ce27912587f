// The ZELGATE stand-in's services for the engine's SQL generation: its
// sub-queries and the analysis of a text for ORDER BY and GROUP BY.
#pragma once

#include "engine/core/gate_services.h"

// The stand-in's sub-query is the text it handed to the engine: both
// services append it unchanged to the buffer. The repeat's first flag starts
// a new series; the stand-in keeps nothing per series.
Status gate_subquery(TableHandle* table, SqlTextBuffer* buffer, const char* text, int32_t length);
Status gate_subquery_repeat(TableHandle* table, SqlTextBuffer* buffer, const char* text, int32_t length,
                            int32_t first);

// Looks for the words ORDER BY and GROUP BY, in any letter case, outside
// quoted texts and quoted names; any run of white space may stand between
// the two words.
Status gate_analyse_sql_text(const char* text, int32_t length, SqlTextSummary* summary);
