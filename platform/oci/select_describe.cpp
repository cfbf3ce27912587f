// Select-list description from SQLite where the front could not type.
#include "select_describe.h"

#include <cctype>

namespace zeloci {
namespace {

// A null text becomes an empty string, as sqlite3_column_name can return null when memory runs
// out.
std::string upper(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The schema an SQLite database name stands for.
std::string owner_of(const SchemaMap& schemas, const char* database) {
    if (!database) return "";
    std::string name = database;
    if (name == "main") return schemas.session_schema;
    return schemas.database_of(name).empty() ? "" : name;
}

// Tries the dictionary first, since it knows the column's type and nullability. SQLite gives no
// origin or table for an expression such as "a + 1", so that goes to the fallback below, as does a
// column whose database maps to no owner or whose name the dictionary lacks.
SelectColumn from_sqlite(sqlite3* db, sqlite3_stmt* stmt, int i, const SchemaMap& schemas, const TypeContext& types) {
    SelectColumn column;
    const char* origin = sqlite3_column_origin_name(stmt, i);
    const char* table = sqlite3_column_table_name(stmt, i);
    std::string owner = owner_of(schemas, sqlite3_column_database_name(stmt, i));
    if (origin && table && !owner.empty()) {
        std::vector<DictColumn> columns;
        if (dict_columns(db, schemas, owner, table, types, &columns)) {
            for (const DictColumn& entry : columns) {
                if (entry.name != origin) continue;
                column.name = entry.name;
                column.type = entry.type;
                column.nullable = entry.nullable;
                return column;
            }
        }
    }
    column.name = upper(sqlite3_column_name(stmt, i));
    const char* declared = sqlite3_column_decltype(stmt, i);
    // An expression has no declared type; it and any declaration that does not parse become the
    // widest standard VARCHAR.
    if (!declared || parse_column_type(declared, types, &column.type) != 0) {
        column.type = varchar_type(kMaxVarcharStandard);
    }
    return column;
}

}  // namespace

void describe_select(sqlite3* db, sqlite3_stmt* stmt, const SchemaMap& schemas, const TypeContext& types,
                     std::vector<SelectColumn>* columns) {
    int count = sqlite3_column_count(stmt);
    // With differing counts the front's entries cannot be matched by position, so the whole list
    // is rebuilt from SQLite.
    if (static_cast<int>(columns->size()) != count) {
        columns->clear();
        for (int i = 0; i < count; ++i) columns->push_back(from_sqlite(db, stmt, i, schemas, types));
        return;
    }
    for (int i = 0; i < count; ++i) {
        SelectColumn& column = (*columns)[static_cast<size_t>(i)];
        if (column.typed) continue;
        SelectColumn found = from_sqlite(db, stmt, i, schemas, types);
        // The front's column name is kept; only type and nullability are filled in. Marking the
        // column typed makes a repeated call skip it.
        column.type = found.type;
        column.nullable = found.nullable;
        column.typed = true;
    }
}

}  // namespace zeloci
