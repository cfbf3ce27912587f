// Catalogue queries: the primary keys, foreign keys, indexes and row counts
// of Oracle tables, as queries over the data-dictionary views whose result
// columns carry fixed names.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"

// Kinds of request.
constexpr int32_t kCatalogueKindPrimaryKeys = 1;
constexpr int32_t kCatalogueKindForeignKeys = 2;
constexpr int32_t kCatalogueKindIndexes = 3;
constexpr int32_t kCatalogueKindRowCounts = 4;

// Positions of the request's values; a zero length means not given.
constexpr int32_t kCatalogueQualifier = 0;
constexpr int32_t kCatalogueOwner = 1;
constexpr int32_t kCatalogueTable = 2;
constexpr int32_t kCatalogueForeignOwner = 4;
constexpr int32_t kCatalogueForeignTable = 5;
constexpr int32_t kCatalogueValueCount = 6;

// Builds the query of the kind (any other kind builds an empty text) and
// appends it to the read statement's buffer.
Status orgtkey(TableHandle* table, int32_t kind, int32_t count, const char* const* values, const int32_t* lengths);
using OrgtkeyFn = Status (*)(TableHandle* table, int32_t kind, int32_t count, const char* const* values,
                             const int32_t* lengths);

// The primary-key and index queries into the working buffer.
Status orpk(TableHandle* table, int32_t qualifier_length, const char* qualifier, int32_t owner_length,
            const char* owner, int32_t table_length, const char* table_name, SqlTextBuffer* sql);
Status oridx(TableHandle* table, int32_t qualifier_length, const char* qualifier, int32_t owner_length,
             const char* owner, int32_t table_length, const char* table_name, SqlTextBuffer* sql);
