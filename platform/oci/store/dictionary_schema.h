// The data dictionary's tables in each schema file: the Oracle view of
// the schema's objects, which SQLite itself does not keep (Oracle types of
// columns, constraints with their names, synonyms, views' texts,
// partitions, statistics).
#pragma once

#include <sqlite3.h>

#include <string>

namespace zeloci {

// Name spaces of object names: tables, views and synonyms share one,
// indexes have their own.
constexpr int kNamespaceTables = 1;
constexpr int kNamespaceIndexes = 4;

// Makes the dictionary's tables in a schema of a connection ("main" or an
// attached schema's name) when they are missing. False on a storage error.
bool dictionary_create(sqlite3* db, const std::string& schema);

}  // namespace zeloci
