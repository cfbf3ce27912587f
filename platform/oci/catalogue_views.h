// Oracle's catalogue views (USER_ and ALL_ OBJECTS, TABLES, VIEWS,
// SYNONYMS, INDEXES, IND_COLUMNS, CONSTRAINTS, CONS_COLUMNS, PART_TABLES,
// TAB_PARTITIONS, and DUAL) as session-private views over the dictionary
// of every schema the session reaches. USER_ views carry only the columns
// Oracle's USER_ views have.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "dictionary.h"

namespace zeloci {

// Creates the views on a new session's connection.
bool catalogue_create_views(sqlite3* db, const SchemaMap& schemas);

// The catalogue view of an Oracle name (exact: "USER_TABLES"), or false.
bool catalogue_is_view(const std::string& name);
// The view's columns with their Oracle types.
bool catalogue_columns(const std::string& name, const TypeContext& types, std::vector<DictColumn>* out);

}  // namespace zeloci
