// The call-backs that write SELECT text for ZELGATE: a whole query of all
// columns, or the pieces of ZELGATE's own query (column list, closing
// clauses, its text and sub-queries).
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"

// SELECT [hints] * FROM <table reference> [FETCH FIRST], into the read
// statement's buffer, which is emptied first.
Status orqall(TableHandle* table);
// The select list of count columns into sql; an update open adds ROWID and
// marks the read statement's hidden-ROWID flag.
Status orqacol(TableHandle* table, int32_t count, SqlTextBuffer* sql);
// FOR UPDATE [NOWAIT] of an update open and the FETCH FIRST clause, into sql.
Status orqacls(TableHandle* table, void* ignored, SqlTextBuffer* sql);
// ZELGATE's own text, appended to the read statement's buffer.
Status orqany(TableHandle* table, const char* text, int32_t length);
// ZELGATE's sub-query, written by ZELGATE into the read statement's buffer.
Status orqsub(TableHandle* table, const char* text, int32_t length);
// The request's sub-queries, joined by UNION ALL, into the read statement's
// buffer.
Status orqsub2(TableHandle* table, const char* text, int32_t length, const GateSubqueryRequest* request);

using OrqallFn = Status (*)(TableHandle* table);
using OrqacolFn = Status (*)(TableHandle* table, int32_t count, SqlTextBuffer* sql);
using OrqaclsFn = Status (*)(TableHandle* table, void* ignored, SqlTextBuffer* sql);
using OrqanyFn = Status (*)(TableHandle* table, const char* text, int32_t length);
using OrqsubFn = Status (*)(TableHandle* table, const char* text, int32_t length);
using Orqsub2Fn = Status (*)(TableHandle* table, const char* text, int32_t length,
                             const GateSubqueryRequest* request);
