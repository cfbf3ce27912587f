// The select-list description of a prepared query: the front's columns
// where it could type them, SQLite's column origins and declared types
// where it could not.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "dictionary.h"
#include "sql_front.h"

namespace zeloci {

// Completes `columns` for a prepared statement: untyped entries (or all,
// when the front's count differs from SQLite's) are typed from the origin
// column in the dictionary, else from SQLite's declared type, else as
// VARCHAR2(4000).
void describe_select(sqlite3* db, sqlite3_stmt* stmt, const SchemaMap& schemas, const TypeContext& types,
                     std::vector<SelectColumn>* columns);

}  // namespace zeloci
