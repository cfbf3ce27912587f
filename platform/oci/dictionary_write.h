// Writing the data dictionary: what DDL records about the objects it
// makes, renames and drops. Every routine runs inside the caller's
// transaction and reports an SQLite failure as an Oracle error.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary.h"
#include "errors.h"

namespace zeloci {

// One value of a dictionary statement.
struct SqlArg {
    enum class Kind : uint8_t { kNull, kInteger, kText } kind = Kind::kNull;
    int64_t integer = 0;
    std::string text;
    SqlArg() = default;
    SqlArg(int64_t value) : kind(Kind::kInteger), integer(value) {}
    SqlArg(int value) : kind(Kind::kInteger), integer(value) {}
    SqlArg(std::string value) : kind(Kind::kText), text(std::move(value)) {}
    SqlArg(const char* value) : kind(value ? Kind::kText : Kind::kNull), text(value ? value : "") {}
    static SqlArg text_or_null(const std::string& value) { return value.empty() ? SqlArg() : SqlArg(value); }
};

// Runs one statement with its values; false with the mapped error.
bool run_sql(sqlite3* db, const std::string& sql, const std::vector<SqlArg>& args, OraError* error);

// The current time in the kept DATE form.
std::string dictionary_now();

bool dict_add_object(sqlite3* db, const std::string& database, const std::string& name, const std::string& type,
                     int name_space, bool temporary, int64_t* object_id, OraError* error);
bool dict_add_column(sqlite3* db, const std::string& database, const std::string& table, int position,
                     const DictColumn& column, OraError* error);

struct DictTableRow {
    std::string name;
    std::string tablespace;
    bool partitioned = false;
    bool temporary = false;
    std::string duration;
};
bool dict_add_table(sqlite3* db, const std::string& database, const DictTableRow& row, OraError* error);

struct DictConstraintRow {
    std::string name;
    std::string type;  // P, U, R, C
    std::string table;
    std::vector<std::string> columns;
    std::string search_condition;
    std::string r_owner;
    std::string r_constraint;
    std::string delete_rule;
    std::string index_name;
    bool generated = false;
};
bool dict_add_constraint(sqlite3* db, const std::string& database, const DictConstraintRow& row, OraError* error);

bool dict_add_index(sqlite3* db, const std::string& database, const std::string& index, const std::string& table,
                    bool unique, const std::vector<std::string>& columns, OraError* error);
bool dict_add_view(sqlite3* db, const std::string& database, const std::string& view, const std::string& text,
                   OraError* error);
bool dict_add_synonym(sqlite3* db, const std::string& database, bool is_public, const DictSynonym& synonym,
                      OraError* error);
bool dict_add_partition(sqlite3* db, const std::string& database, const std::string& table,
                        const DictPartition& partition, const std::string& high_value, OraError* error);
bool dict_add_partitioning(sqlite3* db, const std::string& database, const std::string& table,
                           const std::string& type, const std::string& key_column, OraError* error);

// Removes a table (or view) and everything the dictionary keeps of it:
// columns, constraints, indexes, partitions.
bool dict_drop_table(sqlite3* db, const std::string& database, const std::string& table, OraError* error);
bool dict_drop_view(sqlite3* db, const std::string& database, const std::string& view, OraError* error);
bool dict_drop_synonym(sqlite3* db, const std::string& database, bool is_public, const std::string& name,
                       OraError* error);
bool dict_drop_index(sqlite3* db, const std::string& database, const std::string& index, OraError* error);
bool dict_rename_table(sqlite3* db, const std::string& database, const std::string& from, const std::string& to,
                       OraError* error);

// Names of the indexes of a table with their columns.
bool dict_table_indexes(sqlite3* db, const std::string& database, const std::string& table,
                        std::vector<std::pair<std::string, std::vector<std::string>>>* out);
// The index a key constraint enforces, or "".
bool dict_index_constraint(sqlite3* db, const std::string& database, const std::string& index, std::string* out);

}  // namespace zeloci
