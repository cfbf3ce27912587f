// Dictionary lookups.
#include "dictionary.h"

#include "sql_lexer.h"

namespace zeloci {
namespace {

// Reads a column as a string, with NULL turned into "", so callers cannot tell the two apart. The
// copy matters because SQLite's pointer dies at the next step or finalize.
std::string column_text(sqlite3_stmt* stmt, int column) {
    const unsigned char* value = sqlite3_column_text(stmt, column);
    return value ? reinterpret_cast<const char*>(value) : "";
}

// A prepared lookup with text parameters, finalized on scope exit.
class Query {
public:
    // Binds the parameters in list order to ?1, ?2 and so on. A failed prepare is kept in ok_ and
    // comes out as SQLITE_ERROR from step(), so callers check one result for both.
    Query(sqlite3* db, const std::string& sql, std::initializer_list<std::string> params) {
        ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) == SQLITE_OK;
        int index = 1;
        for (const std::string& param : params) {
            // SQLITE_TRANSIENT makes SQLite copy the text. The strings of the initializer list are
            // temporaries that are gone before the first step().
            if (ok_) sqlite3_bind_text(stmt_, index++, param.data(), static_cast<int>(param.size()), SQLITE_TRANSIENT);
        }
    }
    // After a failed prepare stmt_ is null, which sqlite3_finalize accepts as a no-op.
    ~Query() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement a second time.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // Column values may be read from this after step() has returned SQLITE_ROW, and until the next
    // step().
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

// Turns a step result into the lookups' code: a row is 1, a clean end is 0, everything else is -1.
int found_code(int rc) { return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1; }

// The indexes 0 to 10 follow the order of the SELECT in dict_columns; a change to one needs the
// same change in the other.
DictColumn column_from_row(sqlite3_stmt* row) {
    DictColumn column;
    column.name = column_text(row, 0);
    column.type.code = static_cast<ub2>(sqlite3_column_int(row, 1));
    column.type_text = column_text(row, 2);
    column.type.data_size = static_cast<ub2>(sqlite3_column_int(row, 3));
    column.type.length = static_cast<ub4>(sqlite3_column_int(row, 4));
    column.type.precision = static_cast<sb2>(sqlite3_column_int(row, 5));
    column.type.scale = static_cast<sb1>(sqlite3_column_int(row, 6));
    column.type.char_semantics = sqlite3_column_int(row, 7) != 0;
    column.type.charset_form = static_cast<ub1>(sqlite3_column_int(row, 8));
    column.nullable = sqlite3_column_int(row, 9) != 0;
    column.default_sql = column_text(row, 10);
    return column;
}

// Columns of a table SQLite knows but the dictionary does not.
bool sqlite_columns(sqlite3* db, const std::string& database, const std::string& table, const TypeContext& types,
                    std::vector<DictColumn>* out) {
    std::string sql = "SELECT name, type, \"notnull\" FROM pragma_table_info(?1, ?2)";
    Query query(db, sql, {table, database});
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) {
        DictColumn column;
        column.name = column_text(query.get(), 0);
        column.type_text = column_text(query.get(), 1);
        // SQLite reports the opposite sense: notnull 0 means nullable.
        column.nullable = sqlite3_column_int(query.get(), 2) == 0;
        // SQLite accepts columns with no declared type or with a type name the parser refuses.
        // These are described as the longest standard varchar instead of failing the whole table.
        if (column.type_text.empty() || parse_column_type(column.type_text, types, &column.type) != 0) {
            column.type = varchar_type(kMaxVarcharStandard);
        }
        out->push_back(std::move(column));
    }
    // A table SQLite does not know gives no rows, so the result is true with nothing added to out.
    return rc == SQLITE_DONE;
}

}  // namespace

// The session's own schema is tested first and maps to "main"; an attached schema is its own
// database name. The lookups below take "" to mean the schema is out of reach.
std::string SchemaMap::database_of(const std::string& owner) const {
    if (owner == session_schema) return "main";
    for (const std::string& schema : attached) {
        if (schema == owner) return schema;
    }
    return "";
}

// The order counts: dict_find_public_synonym takes the first match, so the session's own schema
// has precedence.
std::vector<std::string> SchemaMap::all() const {
    std::vector<std::string> out{session_schema};
    out.insert(out.end(), attached.begin(), attached.end());
    return out;
}

// SQL does not allow a bound parameter in place of a database name, so the queries splice it into
// their text in this form.
std::string db_quote(const std::string& database) { return quote_identifier(database); }

// Owner SCOTT, object 42 and the session duration give zeloci$gtt$S$SCOTT$42; a duration other
// than kDurationSession gives T. The owner is part of the name because each schema's database
// numbers its objects itself, while the temp database is shared.
std::string temporary_instance_name(const std::string& owner, int64_t object_id, const std::string& duration) {
    return std::string(kTemporaryPrefix) + (duration == kDurationSession ? "S" : "T") + "$" + owner + "$" +
           std::to_string(object_id);
}

std::string temporary_instance_of(sqlite3* db, const std::string& owner, int64_t object_id) {
    // The caller does not pass the duration, so both possible names are tried, the session one
    // first.
    for (const char* duration : {kDurationSession, kDurationTransaction}) {
        std::string name = temporary_instance_name(owner, object_id, duration);
        Query query(db, "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?1", {name});
        if (query.step() == SQLITE_ROW) return name;
    }
    return "";
}

int dict_find_object(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& name,
                     int name_space, DictObject* out) {
    std::string database = schemas.database_of(owner);
    // A schema the session cannot reach counts as absent, not as a failure.
    if (database.empty()) return 0;
    Query query(db,
                "SELECT object_id, object_type, temporary FROM " + db_quote(database) +
                    ".zeloci_objects WHERE namespace = ?1 AND object_name = ?2",
                {std::to_string(name_space), name});
    int rc = query.step();
    // *out is written just when a row is found; on 0 or -1 it keeps what the caller had in it.
    if (rc == SQLITE_ROW) {
        out->object_id = sqlite3_column_int64(query.get(), 0);
        out->type = column_text(query.get(), 1);
        out->temporary = column_text(query.get(), 2) == "Y";
        out->owner = owner;
        out->name = name;
    }
    return found_code(rc);
}

int dict_find_sqlite_table(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& name,
                           DictObject* out) {
    // 2^40 is 1099511627776, so catalogue row 5 becomes object id 1099511627781. The offset keeps
    // these ids apart from those the dictionary hands out from its own row ids.
    constexpr int64_t kOutsideIdBase = int64_t{1} << 40;
    std::string database = schemas.database_of(owner);
    // rfind with start 0 can match just at the beginning, which makes it a prefix test. It hides
    // the dictionary's own tables and SQLite's internal ones from users.
    if (database.empty() || name.rfind("zeloci_", 0) == 0 || name.rfind("sqlite_", 0) == 0) return 0;
    Query query(db,
                "SELECT rowid, type FROM " + db_quote(database) +
                    ".sqlite_master WHERE type IN ('table', 'view') AND name = ?1",
                {name});
    int rc = query.step();
    if (rc == SQLITE_ROW) {
        out->object_id = kOutsideIdBase + sqlite3_column_int64(query.get(), 0);
        out->type = column_text(query.get(), 1) == "view" ? "VIEW" : "TABLE";
        out->owner = owner;
        out->name = name;
        out->temporary = false;
    }
    return found_code(rc);
}

int dict_find_synonym(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& name,
                      DictSynonym* out) {
    std::string database = schemas.database_of(owner);
    if (database.empty()) return 0;
    // Private and public synonyms share one table, so the is_public test is needed to keep a
    // public synonym from being reported as owned by this schema.
    Query query(db,
                "SELECT table_owner, table_name, db_link FROM " + db_quote(database) +
                    ".zeloci_synonyms WHERE is_public = 0 AND synonym_name = ?1",
                {name});
    int rc = query.step();
    if (rc == SQLITE_ROW) {
        out->owner = owner;
        out->name = name;
        out->table_owner = column_text(query.get(), 0);
        out->table_name = column_text(query.get(), 1);
        out->db_link = column_text(query.get(), 2);
    }
    return found_code(rc);
}

int dict_find_public_synonym(sqlite3* db, const SchemaMap& schemas, const std::string& name, DictSynonym* out) {
    // Public synonyms may sit in the database of each reachable schema, so they are searched in
    // turn until one has the name.
    for (const std::string& owner : schemas.all()) {
        std::string database = schemas.database_of(owner);
        Query query(db,
                    "SELECT table_owner, table_name, db_link FROM " + db_quote(database) +
                        ".zeloci_synonyms WHERE is_public = 1 AND synonym_name = ?1",
                    {name});
        int rc = query.step();
        if (rc == SQLITE_ROW) {
            out->owner = "PUBLIC";
            out->name = name;
            out->table_owner = column_text(query.get(), 0);
            out->table_name = column_text(query.get(), 1);
            out->db_link = column_text(query.get(), 2);
            return 1;
        }
        // A failing database ends the search. Going on could return a synonym from a later schema
        // although an earlier one might have held the name.
        if (rc != SQLITE_DONE) return -1;
    }
    return 0;
}

bool dict_columns(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& table,
                  const TypeContext& types, std::vector<DictColumn>* out) {
    // Cleared before the first possible return, so a failure does not leave another table's
    // columns in place. A failure while reading can still leave part of this table's.
    out->clear();
    std::string database = schemas.database_of(owner);
    if (database.empty()) return false;
    Query query(db,
                "SELECT column_name, data_type, type_text, data_length, char_length, data_precision, data_scale,"
                " char_used, charset_form, nullable, data_default FROM " +
                    db_quote(database) + ".zeloci_columns WHERE table_name = ?1 ORDER BY column_id",
                {table});
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) out->push_back(column_from_row(query.get()));
    if (rc != SQLITE_DONE) return false;
    // No dictionary rows means the table may have been made directly in SQLite, so its own
    // description is tried. If SQLite does not know the table either, the result is true with an
    // empty list; callers must check for that.
    if (out->empty()) return sqlite_columns(db, database, table, types, out);
    return true;
}

bool dict_view_text(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& view,
                    std::string* text) {
    std::string database = schemas.database_of(owner);
    if (database.empty()) return false;
    Query query(db, "SELECT text FROM " + db_quote(database) + ".zeloci_views WHERE view_name = ?1", {view});
    // False stands for a missing view as well as for a failed query, and *text is then left
    // unchanged.
    if (query.step() != SQLITE_ROW) return false;
    *text = column_text(query.get(), 0);
    return true;
}

bool dict_table_duration(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& table,
                         std::string* duration) {
    std::string database = schemas.database_of(owner);
    if (database.empty()) return false;
    Query query(db, "SELECT duration FROM " + db_quote(database) + ".zeloci_tables WHERE table_name = ?1", {table});
    // False means no row or a failed query. A table whose stored duration is NULL gives true and
    // "".
    if (query.step() != SQLITE_ROW) return false;
    *duration = column_text(query.get(), 0);
    return true;
}

namespace {

// Appends to constraint->columns without clearing, so the constraint must come in with an empty
// list. The position order has to be kept, because the columns of a multi-column foreign key are
// matched to the referenced ones by place.
bool constraint_columns(sqlite3* db, const std::string& database, DictConstraint* constraint) {
    Query query(db,
                "SELECT column_name FROM " + db_quote(database) +
                    ".zeloci_cons_columns WHERE constraint_name = ?1 ORDER BY position",
                {constraint->name});
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) constraint->columns.push_back(column_text(query.get(), 0));
    return rc == SQLITE_DONE;
}

// Reads by the order of kConstraintColumns and leaves the column list empty for constraint_columns
// to fill. The owner is passed in because it is not among the selected columns.
DictConstraint constraint_from_row(sqlite3_stmt* row, const std::string& owner) {
    DictConstraint constraint;
    constraint.owner = owner;
    constraint.name = column_text(row, 0);
    constraint.type = column_text(row, 1);
    constraint.table_name = column_text(row, 2);
    constraint.r_owner = column_text(row, 3);
    constraint.r_constraint_name = column_text(row, 4);
    return constraint;
}

// Shared by both constraint queries so that the fixed indexes in constraint_from_row hold for each
// of them.
constexpr const char* kConstraintColumns = "constraint_name, constraint_type, table_name, r_owner, r_constraint_name";

}  // namespace

bool dict_constraints(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& table,
                      std::vector<DictConstraint>* out) {
    out->clear();
    std::string database = schemas.database_of(owner);
    if (database.empty()) return false;
    {
        // The inner scope finalizes this query before the column queries start, so no two
        // statements are open together.
        Query query(db,
                    std::string("SELECT ") + kConstraintColumns + " FROM " + db_quote(database) +
                        ".zeloci_constraints WHERE table_name = ?1 ORDER BY constraint_name",
                    {table});
        int rc;
        while ((rc = query.step()) == SQLITE_ROW) out->push_back(constraint_from_row(query.get(), owner));
        if (rc != SQLITE_DONE) return false;
    }
    // The second pass runs one query per constraint. A failure here returns false with some
    // constraints still lacking their columns.
    for (DictConstraint& constraint : *out) {
        if (!constraint_columns(db, database, &constraint)) return false;
    }
    return true;
}

int dict_find_constraint(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& name,
                         DictConstraint* out) {
    std::string database = schemas.database_of(owner);
    if (database.empty()) return 0;
    int found;
    {
        Query query(db,
                    std::string("SELECT ") + kConstraintColumns + " FROM " + db_quote(database) +
                        ".zeloci_constraints WHERE constraint_name = ?1",
                    {name});
        found = found_code(query.step());
        // The row has to be copied inside this scope, since its values are gone once the query is
        // finalized.
        if (found == 1) *out = constraint_from_row(query.get(), owner);
    }
    // A constraint whose columns cannot be read is reported as a failure, although *out has
    // already been overwritten by then.
    if (found == 1 && !constraint_columns(db, database, out)) return -1;
    return found;
}

bool dict_partitions(sqlite3* db, const SchemaMap& schemas, const std::string& owner, const std::string& table,
                     std::string* key_column, std::vector<DictPartition>* out) {
    out->clear();
    key_column->clear();
    std::string database = schemas.database_of(owner);
    if (database.empty()) return false;
    {
        Query query(db, "SELECT key_column FROM " + db_quote(database) + ".zeloci_part_tables WHERE table_name = ?1",
                    {table});
        int rc = query.step();
        if (rc == SQLITE_ROW) *key_column = column_text(query.get(), 0);
        // A missing row is normal for a table without partitioning: key_column stays "" and the
        // partitions are still queried. Just a real error stops here.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
    }
    Query query(db,
                "SELECT partition_name, partition_position, condition FROM " + db_quote(database) +
                    ".zeloci_partitions WHERE table_name = ?1 ORDER BY partition_position",
                {table});
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) {
        DictPartition partition;
        partition.name = column_text(query.get(), 0);
        partition.position = sqlite3_column_int(query.get(), 1);
        partition.condition = column_text(query.get(), 2);
        out->push_back(std::move(partition));
    }
    return rc == SQLITE_DONE;
}

bool dict_next_counter(sqlite3* db, const std::string& database, const std::string& counter, int64_t* out) {
    // Creates the counter at 1 or adds 1 to it, and RETURNING hands back the new value from the
    // same statement, so no other write can come between the change and the read. Calls for a new
    // counter give 1, 2, 3.
    Query query(db,
                "INSERT INTO " + db_quote(database) +
                    ".zeloci_counters(name, value) VALUES (?1, 1) ON CONFLICT(name) DO UPDATE SET value = value + 1"
                    " RETURNING value",
                {counter});
    // SQLite makes all changes of a RETURNING statement in the first step, before it delivers the
    // row, so one step is enough.
    if (query.step() != SQLITE_ROW) return false;
    *out = sqlite3_column_int64(query.get(), 0);
    return true;
}

}  // namespace zeloci
