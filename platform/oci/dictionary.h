// Reading the data dictionary of a session's schemas: objects, columns,
// constraints, synonyms, views and partitions, looked up by their Oracle
// names (exact, case-sensitive comparison).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "oracle_types.h"
#include "store/dictionary_schema.h"

namespace zeloci {

// Where a session finds a schema: the SQLite name of its database.
struct SchemaMap {
    std::string session_schema;           // the user's own, SQLite's "main"
    std::vector<std::string> attached;    // other schemas, attached under their names
    // The SQLite database of an Oracle schema, or "" when the session has none.
    std::string database_of(const std::string& owner) const;
    // Every schema the session reaches, its own first.
    std::vector<std::string> all() const;
};

struct DictColumn {
    std::string name;
    ColumnType type;
    bool nullable = true;
    std::string type_text;
    std::string default_sql;  // the SQLite expression of its DEFAULT, store conversion included
};

// The duration of a global temporary table's rows.
constexpr const char* kDurationSession = "SYS$SESSION";
constexpr const char* kDurationTransaction = "SYS$TRANSACTION";

struct DictObject {
    int64_t object_id = 0;
    std::string owner;
    std::string name;
    std::string type;  // TABLE, VIEW, SYNONYM, INDEX
    bool temporary = false;
};

struct DictSynonym {
    std::string owner;  // "PUBLIC" for a public synonym
    std::string name;
    std::string table_owner;
    std::string table_name;
    std::string db_link;
};

struct DictConstraint {
    std::string owner;
    std::string name;
    std::string type;  // P, U, R, C
    std::string table_name;
    std::vector<std::string> columns;
    std::string r_owner;
    std::string r_constraint_name;
};

struct DictPartition {
    std::string name;
    int32_t position = 0;
    std::string condition;  // SQL over the word ZELOCI$KEY
};

// The word a partition condition uses for the partitioning column.
constexpr const char* kPartitionKeyWord = "ZELOCI$KEY";

// 1 found, 0 absent, -1 storage failure. Objects of the tables' name
// space (TABLE, VIEW, SYNONYM) or of the indexes'.
int dict_find_object(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& name,
                     int name_space, DictObject* out);
// A table or view SQLite has in a schema but the dictionary does not (made
// outside the front, by the test entry for one); never the library's own
// tables. Its object id is SQLite's catalogue row id, above every
// dictionary id. 1 found, 0 absent.
int dict_find_sqlite_table(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& name,
                           DictObject* out);
int dict_find_public_synonym(sqlite3* db, const SchemaMap& schemas, const std::string& name, DictSynonym* out);
int dict_find_synonym(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& name,
                      DictSynonym* out);

// Columns of a table or view in order. A table SQLite has but the
// dictionary does not (made outside the front) is described from SQLite's
// declared types.
bool dict_columns(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& table,
                  const TypeContext& types, std::vector<DictColumn>* out);

bool dict_view_text(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& view,
                    std::string* text);
// The duration of a global temporary table (kDurationSession or kDurationTransaction).
bool dict_table_duration(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& table,
                         std::string* duration);

// Constraints of a table (all kinds), with their columns in order.
bool dict_constraints(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& table,
                      std::vector<DictConstraint>* out);
// A constraint by name within a schema; 1, 0 or -1.
int dict_find_constraint(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& name,
                         DictConstraint* out);

// The partitions of a table in position order; the key column of a
// partitioned table ("" when it is not partitioned).
bool dict_partitions(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& table,
                     std::string* key_column, std::vector<DictPartition>* out);

// The next value of a schema's counter (constraint names SYS_Cnnnnnnn).
bool dict_next_counter(sqlite3* db, const std::string& database, const std::string& counter, int64_t* out);

// Quoted SQLite database name for SQL text: "main", "SCOTT", ...
std::string db_quote(const std::string& database);

// A session's instance of a global temporary table: a table of SQLite's
// temp database named after the table's object id, with "T" (rows last a
// transaction) or "S" (a session) in the name.
constexpr const char* kTemporaryPrefix = "zeloci$gtt$";
std::string temporary_instance_name(const std::string& owner, int64_t object_id, const std::string& duration);
// The instance of a table a session has made, or "" when it has none.
std::string temporary_instance_of(sqlite3* db, const std::string& owner, int64_t object_id);

}  // namespace zeloci
