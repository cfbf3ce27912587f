// The dictionary's tables.
#include "store/dictionary_schema.h"

namespace zeloci {
namespace {

// One statement per table; "%s" is the quoted schema.
constexpr const char* kTables[] = {
    // object_id is never reused, so that names derived from it stay unique.
    "CREATE TABLE IF NOT EXISTS %s.zeloci_objects("
    " object_id INTEGER PRIMARY KEY AUTOINCREMENT, object_name TEXT NOT NULL, object_type TEXT NOT NULL,"
    " namespace INTEGER NOT NULL, created TEXT NOT NULL, last_ddl_time TEXT NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'VALID', temporary TEXT NOT NULL DEFAULT 'N',"
    " UNIQUE(namespace, object_name))",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_columns("
    " table_name TEXT NOT NULL, column_id INTEGER NOT NULL, column_name TEXT NOT NULL,"
    " data_type INTEGER NOT NULL, type_text TEXT NOT NULL, data_length INTEGER NOT NULL,"
    " char_length INTEGER NOT NULL, data_precision INTEGER NOT NULL, data_scale INTEGER NOT NULL,"
    " char_used INTEGER NOT NULL, charset_form INTEGER NOT NULL, nullable INTEGER NOT NULL,"
    " data_default TEXT, PRIMARY KEY(table_name, column_id))",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_tables("
    " table_name TEXT PRIMARY KEY, tablespace_name TEXT, num_rows INTEGER, last_analyzed TEXT,"
    " partitioned TEXT NOT NULL DEFAULT 'NO', temporary TEXT NOT NULL DEFAULT 'N', duration TEXT)",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_views(view_name TEXT PRIMARY KEY, text TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_synonyms("
    " is_public INTEGER NOT NULL, synonym_name TEXT NOT NULL, table_owner TEXT, table_name TEXT NOT NULL,"
    " db_link TEXT, PRIMARY KEY(is_public, synonym_name))",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_indexes("
    " index_name TEXT PRIMARY KEY, table_name TEXT NOT NULL, uniqueness TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_ind_columns("
    " index_name TEXT NOT NULL, column_position INTEGER NOT NULL, column_name TEXT NOT NULL,"
    " table_name TEXT NOT NULL, PRIMARY KEY(index_name, column_position))",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_constraints("
    " constraint_name TEXT PRIMARY KEY, constraint_type TEXT NOT NULL, table_name TEXT NOT NULL,"
    " search_condition TEXT, r_owner TEXT, r_constraint_name TEXT, delete_rule TEXT, index_name TEXT,"
    " generated TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_cons_columns("
    " constraint_name TEXT NOT NULL, position INTEGER NOT NULL, column_name TEXT NOT NULL,"
    " table_name TEXT NOT NULL, PRIMARY KEY(constraint_name, position))",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_part_tables("
    " table_name TEXT PRIMARY KEY, partitioning_type TEXT NOT NULL, key_column TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_partitions("
    " table_name TEXT NOT NULL, partition_name TEXT NOT NULL, partition_position INTEGER NOT NULL,"
    " high_value TEXT, condition TEXT NOT NULL, num_rows INTEGER, PRIMARY KEY(table_name, partition_name))",
    "CREATE TABLE IF NOT EXISTS %s.zeloci_counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)",
};

// Takes zeloci_counters as the sign that the whole dictionary is there. This holds because
// dictionary_create makes all tables in one transaction, so they appear together. A table added to
// kTables is therefore not created in a file that already has zeloci_counters. A failed query also
// reads as missing, and the creation that follows then meets the storage error itself.
bool exists(sqlite3* db, const std::string& quoted) {
    // Naming the schema keeps the search within one file when the connection has several attached.
    std::string sql = "SELECT 1 FROM " + quoted + ".sqlite_master WHERE name = 'zeloci_counters'";
    sqlite3_stmt* stmt = nullptr;
    bool found = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
                 sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

}  // namespace

// The connection must not be inside a transaction: BEGIN does not nest, and the ROLLBACK on
// failure would undo the caller's work. The schema name is placed between double quotes unchanged,
// so it must not contain one.
bool dictionary_create(sqlite3* db, const std::string& schema) {
    std::string quoted = "\"" + schema + "\"";
    // Leaves early without starting a write, so calling this for a finished dictionary costs one
    // small query.
    if (exists(db, quoted)) return true;
    std::string sql = "BEGIN;";
    for (const char* table : kTables) {
        std::string statement = table;
        // Replaces the two characters of the first "%s" only: for "main" the text becomes CREATE
        // TABLE IF NOT EXISTS "main".zeloci_views and so on. Each entry must hold that marker,
        // since replace throws when find returns npos.
        statement.replace(statement.find("%s"), 2, quoted);
        sql += statement + ";";
    }
    sql += "COMMIT;";
    // Another connection may create the tables between the check above and this call; IF NOT
    // EXISTS lets the statements pass in that case.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    // After an error the transaction can still be open, because the COMMIT at the end of the text
    // was not reached. If BEGIN itself failed there is nothing to roll back, and this call's own
    // error is ignored.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace zeloci
