// Dictionary writes of DDL.
#include "dictionary_write.h"

#include "date_masks.h"
#include "oracle_values.h"
#include "sql_lexer.h"

namespace zeloci {
namespace {

// Gives text such as "SCOTT".zeloci_tables. Just the database part is quoted, so the table must be
// a plain identifier, as the literals in this file are.
std::string table_of(const std::string& database, const char* table) { return db_quote(database) + "." + table; }

}  // namespace

// Runs one statement to its end and discards the rows it may return. On failure it fills *error
// and returns false; on success *error is not touched, so callers can chain calls and stop at the
// first false.
bool run_sql(sqlite3* db, const std::string& sql, const std::vector<SqlArg>& args, OraError* error) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    // SQL holding nothing but blanks or comments prepares successfully with a null statement; that
    // counts as success with nothing run.
    if (rc == SQLITE_OK && stmt) {
        for (size_t i = 0; i < args.size(); ++i) {
            // SQLite numbers parameters from 1, so args[0] is ?1. The order of each caller's
            // argument list must match the numbers in its SQL.
            int index = static_cast<int>(i + 1);
            const SqlArg& arg = args[i];
            switch (arg.kind) {
                case SqlArg::Kind::kNull: sqlite3_bind_null(stmt, index); break;
                case SqlArg::Kind::kInteger: sqlite3_bind_int64(stmt, index, arg.integer); break;
                case SqlArg::Kind::kText:
                    sqlite3_bind_text(stmt, index, arg.text.data(), static_cast<int>(arg.text.size()), SQLITE_TRANSIENT);
                    break;
            }
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        // Folding SQLITE_DONE into SQLITE_OK lets the one test below catch prepare and step
        // failures alike.
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        // Code and message belong to the connection's latest failed call, so they are read before
        // the finalize below or another call can replace them.
        int extended = sqlite3_extended_errcode(db);
        std::string message = sqlite3_errmsg(db);
        // A name clash shows up in two ways: as a unique or primary key violation when a
        // dictionary row is inserted, and as an "already exists" message from a CREATE, for which
        // SQLite has just the general error code. Both become kOraNameInUse.
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY ||
            message.find("already exists") != std::string::npos) {
            *error = ora_error(kOraNameInUse);
        } else {
            *error = ora_error_from_sqlite(db, rc);
        }
    }
    // Reached on success and failure alike; a null statement after a failed prepare is fine.
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK;
}

std::string dictionary_now() { return datetime_kept_text(datetime_now(false), false, false); }

bool dict_add_object(sqlite3* db, const std::string& database, const std::string& name, const std::string& type,
                     int name_space, bool temporary, int64_t* object_id, OraError* error) {
    // One time stamp serves ?4, which the INSERT uses twice, so a new object's created and
    // last_ddl_time are equal.
    std::string now = dictionary_now();
    if (!run_sql(db,
                 "INSERT INTO " + table_of(database, "zeloci_objects") +
                     "(object_name, object_type, namespace, created, last_ddl_time, temporary)"
                     " VALUES (?1, ?2, ?3, ?4, ?4, ?5)",
                 {name, type, name_space, now, temporary ? "Y" : "N"}, error)) {
        return false;
    }
    // The row id of the new row is the object id. It must be fetched at once, because the next
    // insert on this connection replaces it. Callers with no use for the id pass null.
    if (object_id) *object_id = sqlite3_last_insert_rowid(db);
    return true;
}

// position becomes column_id, the order in which dict_columns returns the columns. The numbers and
// 1/0 flags written here are the ones column_from_row casts back, so the two must change together.
bool dict_add_column(sqlite3* db, const std::string& database, const std::string& table, int position,
                     const DictColumn& column, OraError* error) {
    const ColumnType& t = column.type;
    return run_sql(db,
                   "INSERT INTO " + table_of(database, "zeloci_columns") +
                       "(table_name, column_id, column_name, data_type, type_text, data_length, char_length,"
                       " data_precision, data_scale, char_used, charset_form, nullable, data_default)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                   {table, position, column.name, static_cast<int>(t.code), column.type_text,
                    static_cast<int>(t.data_size), static_cast<int64_t>(t.length), static_cast<int>(t.precision),
                    static_cast<int>(t.scale), t.char_semantics ? 1 : 0, static_cast<int>(t.charset_form),
                    column.nullable ? 1 : 0, SqlArg::text_or_null(column.default_sql)},
                   error);
}

// Writes the table's own row; the entry in zeloci_objects takes a separate dict_add_object call.
// The flags use two spellings, YES/NO for partitioned and Y/N for temporary.
bool dict_add_table(sqlite3* db, const std::string& database, const DictTableRow& row, OraError* error) {
    return run_sql(db,
                   "INSERT INTO " + table_of(database, "zeloci_tables") +
                       "(table_name, tablespace_name, partitioned, temporary, duration) VALUES (?1, ?2, ?3, ?4, ?5)",
                   {row.name, SqlArg::text_or_null(row.tablespace), row.partitioned ? "YES" : "NO",
                    row.temporary ? "Y" : "N", SqlArg::text_or_null(row.duration)},
                   error);
}

// Writes the constraint row and then one row per column. No transaction is opened here, so after a
// failure midway the rows already written stay until the caller rolls back.
bool dict_add_constraint(sqlite3* db, const std::string& database, const DictConstraintRow& row, OraError* error) {
    if (!run_sql(db,
                 "INSERT INTO " + table_of(database, "zeloci_constraints") +
                     "(constraint_name, constraint_type, table_name, search_condition, r_owner, r_constraint_name,"
                     " delete_rule, index_name, generated) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                 {row.name, row.type, row.table, SqlArg::text_or_null(row.search_condition),
                  SqlArg::text_or_null(row.r_owner), SqlArg::text_or_null(row.r_constraint),
                  SqlArg::text_or_null(row.delete_rule), SqlArg::text_or_null(row.index_name),
                  row.generated ? "GENERATED NAME" : "USER NAME"},
                 error)) {
        return false;
    }
    // Positions are stored from 1 in the order of row.columns, which is the order
    // constraint_columns later restores.
    for (size_t i = 0; i < row.columns.size(); ++i) {
        if (!run_sql(db,
                     "INSERT INTO " + table_of(database, "zeloci_cons_columns") +
                         "(constraint_name, position, column_name, table_name) VALUES (?1, ?2, ?3, ?4)",
                     {row.name, static_cast<int>(i + 1), row.columns[i], row.table}, error)) {
            return false;
        }
    }
    return true;
}

// Registers the index as an object itself, unlike dict_add_table and dict_add_view, so callers
// must not add the object again. As with constraints, undoing a partly written index is up to the
// caller.
bool dict_add_index(sqlite3* db, const std::string& database, const std::string& index, const std::string& table,
                    bool unique, const std::vector<std::string>& columns, OraError* error) {
    if (!dict_add_object(db, database, index, "INDEX", kNamespaceIndexes, false, nullptr, error)) return false;
    if (!run_sql(db,
                 "INSERT INTO " + table_of(database, "zeloci_indexes") +
                     "(index_name, table_name, uniqueness) VALUES (?1, ?2, ?3)",
                 {index, table, unique ? "UNIQUE" : "NONUNIQUE"}, error)) {
        return false;
    }
    // column_position starts at 1 and keeps the key order that dict_table_indexes returns.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!run_sql(db,
                     "INSERT INTO " + table_of(database, "zeloci_ind_columns") +
                         "(index_name, column_position, column_name, table_name) VALUES (?1, ?2, ?3, ?4)",
                     {index, static_cast<int>(i + 1), columns[i], table}, error)) {
            return false;
        }
    }
    return true;
}

// Stores just the text. The view's object row and its columns come from dict_add_object and
// dict_add_column, and dict_drop_view removes all three.
bool dict_add_view(sqlite3* db, const std::string& database, const std::string& view, const std::string& text,
                   OraError* error) {
    return run_sql(db, "INSERT INTO " + table_of(database, "zeloci_views") + "(view_name, text) VALUES (?1, ?2)",
                   {view, text}, error);
}

// is_public decides the kind; synonym.owner is not stored, since the database already stands for
// the schema. No object row is written here, though dict_drop_synonym deletes one for a private
// synonym.
bool dict_add_synonym(sqlite3* db, const std::string& database, bool is_public, const DictSynonym& synonym,
                      OraError* error) {
    return run_sql(db,
                   "INSERT INTO " + table_of(database, "zeloci_synonyms") +
                       "(is_public, synonym_name, table_owner, table_name, db_link) VALUES (?1, ?2, ?3, ?4, ?5)",
                   {is_public ? 1 : 0, synonym.name, SqlArg::text_or_null(synonym.table_owner), synonym.table_name,
                    SqlArg::text_or_null(synonym.db_link)},
                   error);
}

// partition.position is stored as given and sets the order in dict_partitions, which reads back
// the condition but not high_value.
bool dict_add_partition(sqlite3* db, const std::string& database, const std::string& table,
                        const DictPartition& partition, const std::string& high_value, OraError* error) {
    return run_sql(db,
                   "INSERT INTO " + table_of(database, "zeloci_partitions") +
                       "(table_name, partition_name, partition_position, high_value, condition)"
                       " VALUES (?1, ?2, ?3, ?4, ?5)",
                   {table, partition.name, partition.position, high_value, partition.condition}, error);
}

// The single row that makes a table partitioned: dict_partitions takes the key column from here,
// and without it reports "" even if partition rows exist.
bool dict_add_partitioning(sqlite3* db, const std::string& database, const std::string& table,
                           const std::string& type, const std::string& key_column, OraError* error) {
    return run_sql(db,
                   "INSERT INTO " + table_of(database, "zeloci_part_tables") +
                       "(table_name, partitioning_type, key_column) VALUES (?1, ?2, ?3)",
                   {table, type, key_column}, error);
}

// Removes the dictionary rows of a table; the SQLite table itself is not dropped here. A table
// with no rows in the dictionary also gives true, since a DELETE that matches nothing succeeds.
bool dict_drop_table(sqlite3* db, const std::string& database, const std::string& table, OraError* error) {
    // Tables cleared by table name alone. zeloci_indexes is missing from the list because it has
    // to be handled earlier, in step with the index objects.
    const std::vector<std::pair<const char*, const char*>> owned = {
        {"zeloci_columns", "table_name"},         {"zeloci_tables", "table_name"},
        {"zeloci_cons_columns", "table_name"},    {"zeloci_constraints", "table_name"},
        {"zeloci_ind_columns", "table_name"},     {"zeloci_part_tables", "table_name"},
        {"zeloci_partitions", "table_name"},
    };
    // The index objects go first, while zeloci_indexes still tells which ones belong to the table.
    // With the first two deletes swapped, the subquery would find nothing and the index objects
    // would stay behind.
    if (!run_sql(db,
                 "DELETE FROM " + table_of(database, "zeloci_objects") +
                     " WHERE namespace = ?1 AND object_name IN (SELECT index_name FROM " +
                     table_of(database, "zeloci_indexes") + " WHERE table_name = ?2)",
                 {kNamespaceIndexes, table}, error) ||
        !run_sql(db, "DELETE FROM " + table_of(database, "zeloci_indexes") + " WHERE table_name = ?1", {table},
                 error) ||
        !run_sql(db, "DELETE FROM " + table_of(database, "zeloci_objects") + " WHERE namespace = ?1 AND object_name = ?2",
                 {kNamespaceTables, table}, error)) {
        return false;
    }
    for (auto [name, column] : owned) {
        // Table and column names come from the literals above and can be spliced into the SQL; the
        // user's table name is bound.
        if (!run_sql(db, "DELETE FROM " + table_of(database, name) + " WHERE " + column + " = ?1", {table}, error)) {
            return false;
        }
    }
    return true;
}

// Views share the tables' name space and keep their columns in zeloci_columns under the view's
// name, hence the third delete. The chain stops at the first failure, leaving the earlier deletes
// for the caller to roll back.
bool dict_drop_view(sqlite3* db, const std::string& database, const std::string& view, OraError* error) {
    return run_sql(db, "DELETE FROM " + table_of(database, "zeloci_objects") + " WHERE namespace = ?1 AND object_name = ?2",
                   {kNamespaceTables, view}, error) &&
           run_sql(db, "DELETE FROM " + table_of(database, "zeloci_views") + " WHERE view_name = ?1", {view}, error) &&
           run_sql(db, "DELETE FROM " + table_of(database, "zeloci_columns") + " WHERE table_name = ?1", {view}, error);
}

bool dict_drop_synonym(sqlite3* db, const std::string& database, bool is_public, const std::string& name,
                       OraError* error) {
    // Just a private synonym has an object row to remove. Without this test, dropping a public
    // synonym EMP would delete the object row of a table EMP in the same database.
    if (!is_public &&
        !run_sql(db, "DELETE FROM " + table_of(database, "zeloci_objects") + " WHERE namespace = ?1 AND object_name = ?2",
                 {kNamespaceTables, name}, error)) {
        return false;
    }
    return run_sql(db,
                   "DELETE FROM " + table_of(database, "zeloci_synonyms") + " WHERE is_public = ?1 AND synonym_name = ?2",
                   {is_public ? 1 : 0, name}, error);
}

// Removes the object, the index row and its columns. A constraint that names the index in
// index_name is not changed; dict_index_constraint finds such a constraint beforehand.
bool dict_drop_index(sqlite3* db, const std::string& database, const std::string& index, OraError* error) {
    return run_sql(db, "DELETE FROM " + table_of(database, "zeloci_objects") + " WHERE namespace = ?1 AND object_name = ?2",
                   {kNamespaceIndexes, index}, error) &&
           run_sql(db, "DELETE FROM " + table_of(database, "zeloci_indexes") + " WHERE index_name = ?1", {index},
                   error) &&
           run_sql(db, "DELETE FROM " + table_of(database, "zeloci_ind_columns") + " WHERE index_name = ?1", {index},
                   error);
}

// The object row is updated in place and keeps its object_id, so the name built by
// temporary_instance_name, which uses the id and not the table name, stays valid after a rename.
bool dict_rename_table(sqlite3* db, const std::string& database, const std::string& from, const std::string& to,
                       OraError* error) {
    // Each dictionary table that repeats the table name has to be listed, or its rows would stay
    // under the old name. Synonyms that point to the table are not among them and keep the old
    // name.
    const std::vector<std::pair<const char*, const char*>> named = {
        {"zeloci_columns", "table_name"},      {"zeloci_tables", "table_name"},
        {"zeloci_cons_columns", "table_name"}, {"zeloci_constraints", "table_name"},
        {"zeloci_indexes", "table_name"},      {"zeloci_ind_columns", "table_name"},
        {"zeloci_part_tables", "table_name"},  {"zeloci_partitions", "table_name"},
    };
    if (!run_sql(db,
                 "UPDATE " + table_of(database, "zeloci_objects") +
                     " SET object_name = ?1, last_ddl_time = ?2 WHERE namespace = ?3 AND object_name = ?4",
                 {to, dictionary_now(), kNamespaceTables, from}, error)) {
        return false;
    }
    for (auto [name, column] : named) {
        // ?1 is the new name and ?2 the old one, the reverse of the order of this function's
        // parameters.
        if (!run_sql(db, "UPDATE " + table_of(database, name) + " SET " + column + " = ?1 WHERE " + column + " = ?2",
                     {to, from}, error)) {
            return false;
        }
    }
    return true;
}

bool dict_table_indexes(sqlite3* db, const std::string& database, const std::string& table,
                        std::vector<std::pair<std::string, std::vector<std::string>>>* out) {
    out->clear();
    sqlite3_stmt* stmt = nullptr;
    // Sorting by index name first puts the rows of one index next to each other, which the
    // grouping below relies on. The inner join leaves out an index that has no column rows.
    std::string sql = "SELECT i.index_name, c.column_name FROM " + table_of(database, "zeloci_indexes") + " i JOIN " +
                      table_of(database, "zeloci_ind_columns") +
                      " c ON c.index_name = i.index_name WHERE i.table_name = ?1 ORDER BY i.index_name, c.column_position";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // The pointer is null after a failed prepare, so this does nothing; it keeps the exits
        // alike.
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string index = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string column = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        // A new entry starts when the index name changes: rows (A, X), (A, Y), (B, Z) become A
        // with X and Y, then B with Z.
        if (out->empty() || out->back().first != index) out->push_back({index, {}});
        out->back().second.push_back(column);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// True means the query worked, not that a constraint was found: an index without one gives true
// and "". If several constraints name the index, one of them is returned, in no fixed order.
bool dict_index_constraint(sqlite3* db, const std::string& database, const std::string& index, std::string* out) {
    out->clear();
    sqlite3_stmt* stmt = nullptr;
    std::string sql = "SELECT constraint_name FROM " + table_of(database, "zeloci_constraints") + " WHERE index_name = ?1";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_bind_text(stmt, 1, index.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) *out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // Finalizing invalidates the column text, so it comes after the copy into *out.
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

}  // namespace zeloci
