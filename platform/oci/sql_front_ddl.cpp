// Front rules for DDL: CREATE TABLE (Oracle types, constraints, partitions,
// storage clauses accepted and ignored), CREATE INDEX, CREATE [PUBLIC]
// SYNONYM, CREATE VIEW, DROP, TRUNCATE TABLE and ALTER TABLE ... RENAME.
// Each rule checks the text and the names now and leaves the work that
// changes the database to the plan.
#include <cstdio>

#include "dictionary_write.h"
#include "select_describe.h"
#include "sql_front_internal.h"

namespace zeloci {
namespace {

// Recorded in the dictionary for a table whose text has no TABLESPACE clause.
constexpr const char* kDefaultTablespace = "USERS";
constexpr const char* kConstraintCounter = "constraint";
// Seven digits with leading zeros: counter value 12 gives SYS_C0000012. A number of more than
// seven digits widens the name and is not cut.
constexpr const char* kGeneratedNameFormat = "SYS_C%07lld";

// Words that end a column's type when they stand at the column's own parenthesis depth; a DEFAULT
// expression ends at them too, NULL excepted. A constraint word missing from this list would be
// read as part of the type text.
constexpr std::string_view kColumnConstraintWords[] = {"DEFAULT", "CONSTRAINT", "NOT", "NULL", "PRIMARY", "UNIQUE",
                                                       "REFERENCES", "CHECK", "ENABLE", "DISABLE", "SORT",
                                                       "GENERATED", "COLLATE", "VISIBLE", "INVISIBLE"};
// Options without an argument: each is stepped over as one token.
constexpr std::string_view kIgnoredWords[] = {"LOGGING", "NOLOGGING", "COMPRESS", "NOCOMPRESS", "CACHE", "NOCACHE",
                                              "NOPARALLEL", "MONITORING", "NOMONITORING", "ROWDEPENDENCIES",
                                              "NOROWDEPENDENCIES", "ONLINE", "REVERSE", "NOSORT", "LOCAL", "GLOBAL",
                                              "VISIBLE", "INVISIBLE"};
// Options that may be followed by a number, as in PCTFREE 10. The number is optional, so a bare
// PARALLEL passes too.
constexpr std::string_view kNumberedWords[] = {"PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "PARALLEL"};

bool word_of(const Token& token, const std::string_view* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (is_word(token, words[i])) return true;
    }
    return false;
}

// Taking the array by reference lets the count come from its type, so it cannot drift from the
// list.
template <size_t N>
bool word_of(const Token& token, const std::string_view (&words)[N]) {
    return word_of(token, words, N);
}

// [schema.]name of an object being made or dropped; the schema must be
// one the session reaches.
bool object_name(FrontState& state, size_t* k, std::string* owner, std::string* name) {
    // The first identifier is a schema only if a dot follows, so it is held back until the next
    // token is seen. APP.T gives APP and T; a bare T gives the session's default owner and T. In
    // both cases k ends behind the name.
    std::string first;
    if (!identifier_at(state, *k, &first)) return state.fail(kOraInvalidSql);
    ++*k;
    if (state.punct_at(*k, ".")) {
        if (!identifier_at(state, *k + 1, name)) return state.fail(kOraInvalidSql);
        *owner = first;
        *k += 2;
    } else {
        *owner = state.context.default_owner;
        *name = first;
    }
    // Callers ask for database_of(owner) later without a check of their own, so an owner that has
    // no database must stop here.
    if (state.context.schemas.database_of(*owner).empty()) return state.fail(kOraUserNotFound, *owner);
    return true;
}

// Identifiers of "( a, b, ... )" at k.
bool name_list(FrontState& state, size_t k, std::vector<std::string>* names, size_t* after) {
    // On entry k is at the opening parenthesis; after receives the position behind its partner. It
    // is written last and on success alone, so callers may pass the same variable as k and as
    // after.
    if (!state.punct_at(k, "(")) return state.fail(kOraMissingLeftParen);
    size_t close = state.partner[k];
    names->clear();
    for (size_t i = k + 1; i < close; ++i) {
        if (state.punct_at(i, ",")) continue;
        std::string name;
        if (!identifier_at(state, i, &name)) return state.fail(kOraMissingRightParen);
        names->push_back(name);
        // A sort direction is consumed but not kept: (A, B DESC) yields A and B.
        if (state.at(i + 1, "ASC") || state.at(i + 1, "DESC")) ++i;
    }
    *after = close + 1;
    return true;
}

std::string quoted_list(const std::vector<std::string>& names) {
    std::string out = "(";
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + quote_identifier(names[i]);
    return out + ")";
}

// Takes the next number from the counter kept in that database. This changes the database, so it
// belongs in the plan's DDL work and must not be called while translating. The name is written on
// success alone.
bool generated_name(sqlite3* db, const std::string& database, std::string* name, OraError* error) {
    int64_t number = 0;
    if (!dict_next_counter(db, database, kConstraintCounter, &number)) {
        *error = ora_error_from_sqlite(db, SQLITE_ERROR);
        return false;
    }
    // The fixed text takes 5 characters and a 64-bit number at most 20 with its sign, so 32 bytes
    // hold the name and its terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, kGeneratedNameFormat, static_cast<long long>(number));
    *name = buffer;
    return true;
}

// Skips storage words the stand-in accepts and ignores; false at a word it
// does not know.
bool skip_storage_clause(FrontState& state, size_t* k) {
    // *k must be inside the text, since tokens is indexed directly; the loops that call this test
    // it first. When the result is false k has not moved, so the caller can report that word or
    // try another rule on it.
    const Tokens& t = state.tokens;
    if (word_of(t[*k], kIgnoredWords)) {
        ++*k;
        return true;
    }
    if (word_of(t[*k], kNumberedWords)) {
        ++*k;
        if (*k < t.size() && t[*k].kind == TokenKind::kNumber) ++*k;
        return true;
    }
    // The jump to the partner passes over everything in the parentheses, nested ones included,
    // without reading it.
    if (state.at(*k, "STORAGE") && state.punct_at(*k + 1, "(")) {
        *k = state.partner[*k + 1] + 1;
        return true;
    }
    if (state.at(*k, "TABLESPACE") && *k + 1 < t.size() && is_identifier(t[*k + 1])) {
        *k += 2;
        return true;
    }
    // SEGMENT CREATION takes one more word, such as DEFERRED, hence three tokens.
    if (state.at(*k, "SEGMENT") && state.at(*k + 1, "CREATION")) {
        *k += 3;
        return true;
    }
    if (state.at(*k, "ORGANIZATION") && state.at(*k + 1, "HEAP")) {
        *k += 2;
        return true;
    }
    // ENABLE and DISABLE are also states of a constraint, so here they count just with ROW
    // MOVEMENT behind them.
    if ((state.at(*k, "ENABLE") || state.at(*k, "DISABLE")) && state.at(*k + 1, "ROW") && state.at(*k + 2, "MOVEMENT")) {
        *k += 3;
        return true;
    }
    if (state.at(*k, "COMPUTE") && state.at(*k + 1, "STATISTICS")) {
        *k += 2;
        return true;
    }
    return false;
}

// ---- CREATE TABLE ---------------------------------------------------------------

struct ColumnDef {
    // The column as the dictionary will hold it. Its nullable is set from not_null when the plan
    // runs, not while parsing.
    DictColumn column;
    std::string default_sql;  // SQLite expression, already store-converted
    // Set by an inline NOT NULL and by a PRIMARY KEY, which may come later in the text. One flag
    // for both keeps the column to a single NOT NULL row in the dictionary.
    bool not_null = false;
    // The name given with CONSTRAINT; if empty, one is generated when the plan runs.
    std::string not_null_name;
};

struct ConstraintDef {
    DictConstraintRow row;
    std::string check_sql;    // CHECK: SQLite expression
    std::string r_table;      // R: referenced table
    std::vector<std::string> r_columns;
    // False when the referenced table lives in another database. An SQLite foreign key cannot
    // reach across databases, so such a constraint goes to the dictionary alone.
    bool enforced = true;     // R: SQLite enforces it (same schema)
};

struct PartitionDef {
    std::string name;
    std::string high_value;   // as written
    // SQLite condition that holds for the rows of this partition, written with kPartitionKeyWord
    // in place of the key column.
    std::string condition;
};

// What CREATE TABLE gathers from the text. The plan's work keeps a copy of it and runs later, so
// nothing in here may point into the tokens or the front's state.
struct TableDef {
    std::string owner;
    std::string name;
    std::string database;
    bool temporary = false;
    std::string duration;
    std::string tablespace = kDefaultTablespace;
    std::vector<ColumnDef> columns;
    std::vector<ConstraintDef> constraints;
    std::string partitioning;  // RANGE, LIST or ""
    std::string partition_key;
    std::vector<PartitionDef> partitions;
};

// The pointer leads into def.columns and can go stale once another column is added.
ColumnDef* find_def(TableDef& def, const std::string& name) {
    for (ColumnDef& column : def.columns) {
        if (column.column.name == name) return &column;
    }
    return nullptr;
}

// Sees the columns parsed so far, so a constraint can name just those that stand before it in the
// text.
bool check_columns_exist(FrontState& state, TableDef& def, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!find_def(def, name)) return state.fail(kOraInvalidIdentifier, quote_identifier(name));
    }
    return true;
}

// The referenced key of a foreign key: the named columns, or the primary key.
bool resolve_reference(FrontState& state, TableDef& def, ConstraintDef* fk, size_t* k) {
    // On entry k is behind REFERENCES and fk->row.columns is already filled. The written columns
    // are matched against the primary and unique keys of the target; without a list the primary
    // key is taken. On success k is behind the reference, ON DELETE included.
    TableRefSyntax ref;
    if (!parse_table_ref(state, k, state.tokens.size(), false, &ref)) return false;
    std::string owner = ref.parts.size() == 2 ? ref.parts[0] : state.context.default_owner;
    std::string table = ref.parts.back();
    if (state.punct_at(*k, "(")) {
        if (!name_list(state, *k, &fk->r_columns, k)) return false;
    }
    std::vector<DictConstraint> keys;
    // The table being made has no dictionary rows yet, so its keys come from the constraints
    // parsed so far. A key must therefore stand before the foreign key that refers to it.
    if (owner == def.owner && table == def.name) {
        // A reference to the table being made.
        for (const ConstraintDef& other : def.constraints) {
            if (other.row.type == "P" || other.row.type == "U") {
                keys.push_back({def.owner, other.row.name, other.row.type, def.name, other.row.columns, "", ""});
            }
        }
    } else {
        ResolvedTable target;
        if (!resolve_name(state, ref.parts.size() == 2 ? ref.parts[0] : "", table, "", &target)) return false;
        if (target.kind != "TABLE") return state.fail(kOraTableNotFound);
        // The names of the resolved table replace the written ones, because the comparison of
        // databases below and the dictionary row need the real owner and table.
        owner = target.owner;
        table = target.name;
        if (!dict_constraints(state.context.db, state.context.schemas, owner, table, &keys)) {
            return state.fail(kOraTableNotFound);
        }
    }
    for (const DictConstraint& key : keys) {
        // Lists are compared in order: a key on (A, B) is not met by REFERENCES T (B, A).
        bool wanted = fk->r_columns.empty() ? key.type == "P" : key.columns == fk->r_columns;
        if ((key.type == "P" || key.type == "U") && wanted) {
            // A key of the table being made can still be without a name: it would get one when the
            // plan runs, which is too late for r_constraint, fixed here.
            if (key.name.empty()) return state.fail(kOraUnimplemented);
            fk->row.r_owner = owner;
            fk->row.r_constraint = key.name;
            fk->r_columns = key.columns;
            fk->r_table = table;
            fk->enforced = state.context.schemas.database_of(owner) == def.database;
            // Both sides must have the same number of columns, also when no list was written:
            // FOREIGN KEY (A) against a primary key (X, Y) compares 2 with 1 and fails.
            if (fk->r_columns.size() != fk->row.columns.size()) return state.fail(kOraNoMatchingKey);
            if (state.at(*k, "ON") && state.at(*k + 1, "DELETE")) {
                if (state.at(*k + 2, "CASCADE")) {
                    fk->row.delete_rule = "CASCADE";
                    *k += 3;
                } else if (state.at(*k + 2, "SET") && state.at(*k + 3, "NULL")) {
                    fk->row.delete_rule = "SET NULL";
                    *k += 4;
                } else {
                    return state.fail(kOraMissingKeyword);
                }
            } else {
                fk->row.delete_rule = "NO ACTION";
            }
            return true;
        }
    }
    return state.fail(kOraNoMatchingKey);
}

// One constraint, inline on a column (column given) or out of line.
bool parse_constraint(FrontState& state, TableDef& def, ColumnDef* column, size_t* k, size_t end) {
    // NOT NULL and NULL are taken inline alone, FOREIGN KEY out of line alone. PRIMARY KEY and
    // UNIQUE work in both places and differ in where their columns come from: the column itself or
    // a written list. On success k is behind what was read.
    std::string name;
    if (state.at(*k, "CONSTRAINT")) {
        if (!identifier_at(state, *k + 1, &name)) return state.fail(kOraMissingExpression);
        *k += 2;
    }
    ConstraintDef constraint;
    constraint.row.name = name;
    constraint.row.table = def.name;
    // NOT NULL is kept on the column and not in def.constraints; run_create_table later turns the
    // flag into a dictionary row.
    if (column && state.at(*k, "NOT") && state.at(*k + 1, "NULL")) {
        column->not_null = true;
        column->not_null_name = name;
        *k += 2;
        return true;
    }
    if (column && state.at(*k, "NULL")) {
        ++*k;
        return true;
    }
    if (state.at(*k, "PRIMARY") || state.at(*k, "UNIQUE")) {
        bool primary = state.at(*k, "PRIMARY");
        *k += 1;
        if (primary) {
            if (!state.at(*k, "KEY")) return state.fail(kOraMissingKeyword);
            ++*k;
        }
        constraint.row.type = primary ? "P" : "U";
        if (column) {
            constraint.row.columns = {column->column.name};
        } else if (!name_list(state, *k, &constraint.row.columns, k) ||
                   !check_columns_exist(state, def, constraint.row.columns)) {
            return false;
        }
        if (primary) {
            for (const ConstraintDef& other : def.constraints) {
                if (other.row.type == "P") return state.fail(kOraOnePrimaryKey);
            }
            // SQLite does not by itself rule out NULL in a primary key, so the key columns are
            // marked NOT NULL. The lookup finds each of them: an inline column is in def before
            // its constraints are read, and a written list has just been checked.
            for (const std::string& key : constraint.row.columns) find_def(def, key)->not_null = true;
        }
        // Primary and unique keys share this check, so UNIQUE (A) after PRIMARY KEY (A) is
        // refused. The order of columns counts: (A, B) and (B, A) are different keys.
        for (const ConstraintDef& other : def.constraints) {
            if ((other.row.type == "P" || other.row.type == "U") && other.row.columns == constraint.row.columns) {
                return state.fail(kOraKeyExists);
            }
        }
    } else if (state.at(*k, "REFERENCES") || state.at(*k, "FOREIGN")) {
        if (state.at(*k, "FOREIGN")) {
            if (column || !state.at(*k + 1, "KEY")) return state.fail(kOraMissingKeyword);
            *k += 2;
            if (!name_list(state, *k, &constraint.row.columns, k) ||
                !check_columns_exist(state, def, constraint.row.columns)) {
                return false;
            }
        } else {
            constraint.row.columns = {column->column.name};
        }
        if (!state.at(*k, "REFERENCES")) return state.fail(kOraMissingKeyword);
        ++*k;
        constraint.row.type = "R";
        if (!resolve_reference(state, def, &constraint, k)) return false;
    } else if (state.at(*k, "CHECK")) {
        if (!state.punct_at(*k + 1, "(")) return state.fail(kOraMissingLeftParen);
        size_t close = state.partner[*k + 1];
        constraint.row.type = "C";
        // The condition is kept twice: the Oracle text for the dictionary, its translation for the
        // CHECK that SQLite runs.
        constraint.row.search_condition = source_text(state, *k + 2, close);
        if (!translate_fragment(state.context, constraint.row.search_condition, &constraint.check_sql, state.error)) {
            return false;
        }
        *k = close + 1;
    } else {
        return state.fail(kOraMissingKeyword);
    }
    while (*k < end && (state.at(*k, "ENABLE") || state.at(*k, "DISABLE") || state.at(*k, "VALIDATE") ||
                        state.at(*k, "NOVALIDATE") || state.at(*k, "DEFERRABLE") || state.at(*k, "INITIALLY") ||
                        state.at(*k, "IMMEDIATE") || state.at(*k, "DEFERRED") || state.at(*k, "RELY"))) {
        ++*k;
    }
    if (state.at(*k, "USING") && state.at(*k + 1, "INDEX")) {
        *k += 2;
        // Stops without an error at a word that is no storage option; the caller then meets that
        // word and decides.
        while (*k < end && skip_storage_clause(state, k)) {
        }
    }
    def.constraints.push_back(std::move(constraint));
    return true;
}

// Reads one column from the tokens in [b, e): its name, its type, then defaults and constraints in
// whatever order they are written.
bool parse_column(FrontState& state, TableDef& def, size_t b, size_t e) {
    ColumnDef column;
    if (!identifier_at(state, b, &column.column.name)) return state.fail(kOraInvalidIdentifier, "");
    if (find_def(def, column.column.name)) return state.fail(kOraDuplicateColumn);
    size_t k = b + 1;
    size_t type_end = k;
    // In N NUMBER(10, 2) DEFAULT 5 NOT NULL the type runs from NUMBER to the closing parenthesis,
    // since DEFAULT is the first listed word at the depth of N. If a listed word follows the name
    // at once, the column has no type and is refused.
    while (type_end < e && !(state.depth[type_end] == state.depth[b] && word_of(state.tokens[type_end], kColumnConstraintWords))) {
        ++type_end;
    }
    if (type_end == k) return state.fail(kOraInvalidDatatype);
    column.column.type_text = source_text(state, k, type_end);
    if (sb4 rc = parse_column_type(column.column.type_text, state.context.types, &column.column.type)) {
        return state.fail(rc);
    }
    k = type_end;
    if (state.at(k, "SORT")) ++k;
    // The column goes into def before its constraints are read, since an inline PRIMARY KEY looks
    // it up there through find_def.
    def.columns.push_back(column);
    ColumnDef* added = &def.columns.back();
    while (k < e) {
        if (state.at(k, "DEFAULT")) {
            size_t expr_end = k + 1;
            // NULL does not end the expression, so that DEFAULT NULL is read whole. In DEFAULT 5
            // NOT NULL the expression ends at NOT, which leaves NOT NULL to parse_constraint.
            while (expr_end < e && !(state.depth[expr_end] == state.depth[b] &&
                                     word_of(state.tokens[expr_end], kColumnConstraintWords) &&
                                     !state.at(expr_end, "NULL"))) {
                ++expr_end;
            }
            std::string translated;
            if (!translate_fragment(state.context, source_text(state, k + 1, expr_end), &translated, state.error)) {
                return false;
            }
            StoreSpec spec = store_spec_for(state, def.owner, def.name, added->column);
            // The conversion to the column's stored form is wrapped around the default itself,
            // because SQLite evaluates a default on its own when an INSERT leaves the column out.
            added->default_sql = "zeloci_store((" + translated + "), " + quote_literal(encode_store_spec(spec)) + ")";
            added->column.default_sql = added->default_sql;
            k = expr_end;
            continue;
        }
        if (state.at(k, "GENERATED")) return state.fail(kOraUnimplemented);
        if (state.at(k, "COLLATE") || state.at(k, "VISIBLE") || state.at(k, "INVISIBLE")) {
            k += state.at(k, "COLLATE") ? 2 : 1;
            continue;
        }
        if (!parse_constraint(state, def, added, &k, e)) return false;
        added = find_def(def, column.column.name);
    }
    return true;
}

// PARTITION BY RANGE (key) (PARTITION p VALUES LESS THAN (v | MAXVALUE), ...)
// PARTITION BY LIST (key) (PARTITION p VALUES (v, ... | DEFAULT), ...)
bool parse_partitioning(FrontState& state, TableDef& def, size_t* k) {
    *k += 2;  // PARTITION BY
    // k came in at PARTITION and is now at the word for the method. Each partition is turned into
    // a condition over the key, and these conditions are what tells the partitions apart: the rows
    // all live in one SQLite table.
    bool range = state.at(*k, "RANGE");
    if (!range && !state.at(*k, "LIST")) return state.fail(kOraUnimplemented);
    def.partitioning = range ? "RANGE" : "LIST";
    std::vector<std::string> key;
    // The key list follows the method word. More than one key column is refused, since the
    // conditions below compare a single key.
    if (!name_list(state, *k + 1, &key, k) || key.size() != 1) return state.fail(kOraUnimplemented);
    if (!check_columns_exist(state, def, key)) return false;
    def.partition_key = key[0];
    if (!state.punct_at(*k, "(")) return state.fail(kOraMissingLeftParen);
    size_t close = state.partner[*k];
    size_t p = *k + 1;
    // Translated upper bound of the range before this one; empty until a bound has been read.
    std::string previous_bound;
    // Translated value lists of the partitions so far, which a DEFAULT partition has to exclude.
    std::vector<std::string> listed;
    const std::string key_word = kPartitionKeyWord;
    while (p < close) {
        PartitionDef partition;
        if (!state.at(p, "PARTITION") || !identifier_at(state, p + 1, &partition.name)) {
            return state.fail(kOraMissingKeyword);
        }
        p += 2;
        if (!state.at(p, "VALUES")) return state.fail(kOraMissingKeyword);
        ++p;
        if (range) {
            if (!state.at(p, "LESS") || !state.at(p + 1, "THAN") || !state.punct_at(p + 2, "(")) {
                return state.fail(kOraMissingKeyword);
            }
            size_t bound_end = state.partner[p + 2];
            partition.high_value = source_text(state, p + 3, bound_end);
            // With K for the key, bounds 10, 20 and MAXVALUE give K < (10), then K < (20) AND K >=
            // (10), then K >= (20) OR K IS NULL. With ascending bounds a row meets one condition
            // at most, and NULL falls into the MAXVALUE partition.
            std::string lower = previous_bound.empty() ? "" : key_word + " >= (" + previous_bound + ")";
            if (state.at(p + 3, "MAXVALUE")) {
                // A MAXVALUE partition without a range before it has no lower bound and takes
                // every row, NULL included.
                partition.condition = lower.empty() ? "1 = 1" : lower + " OR " + key_word + " IS NULL";
            } else {
                std::string bound;
                if (!translate_fragment(state.context, partition.high_value, &bound, state.error)) return false;
                partition.condition = key_word + " < (" + bound + ")" + (lower.empty() ? "" : " AND " + lower);
                previous_bound = bound;
            }
            p = bound_end + 1;
        } else {
            if (!state.punct_at(p, "(")) return state.fail(kOraMissingLeftParen);
            size_t values_end = state.partner[p];
            partition.high_value = source_text(state, p + 1, values_end);
            if (state.at(p + 1, "DEFAULT")) {
                // Lists (1, 2) and (3) before it make the DEFAULT condition NOT (K IN (1, 2, 3))
                // OR K IS NULL. NULL needs its own test, because K IN (...) yields NULL for it and
                // NOT leaves that NULL. The lists must stand before DEFAULT to be excluded.
                std::string all;
                for (const std::string& value : listed) all += (all.empty() ? "" : ", ") + value;
                partition.condition = all.empty() ? "1 = 1" : "NOT (" + key_word + " IN (" + all + ")) OR " + key_word + " IS NULL";
            } else {
                std::string values;
                if (!translate_fragment(state.context, partition.high_value, &values, state.error)) return false;
                listed.push_back(values);
                partition.condition = key_word + " IN (" + values + ")";
            }
            p = values_end + 1;
        }
        while (p < close && skip_storage_clause(state, &p)) {
        }
        def.partitions.push_back(partition);
        if (state.punct_at(p, ",")) ++p;
    }
    *k = close + 1;
    return true;
}

// The SQLite CREATE TABLE of a definition whose constraint names are known.
std::string sqlite_create_table(const TableDef& def) {
    // Columns come first and table constraints after them, as SQLite's grammar demands. A CHECK is
    // written with its name, so names must be set before this is called; keys are written without
    // theirs.
    std::string sql = "CREATE TABLE " + db_quote(def.database) + "." + quote_identifier(def.name) + " (";
    bool first = true;
    for (const ColumnDef& column : def.columns) {
        if (!first) sql += ", ";
        first = false;
        sql += quote_identifier(column.column.name) + " " + storage_type(column.column.type.code);
        if (column.not_null) sql += " NOT NULL";
        // SQLite takes an expression such as a function call as a default only in parentheses.
        if (!column.default_sql.empty()) sql += " DEFAULT (" + column.default_sql + ")";
    }
    for (const ConstraintDef& constraint : def.constraints) {
        const DictConstraintRow& row = constraint.row;
        if (row.type == "P") sql += ", PRIMARY KEY " + quoted_list(row.columns);
        if (row.type == "U") sql += ", UNIQUE " + quoted_list(row.columns);
        // SQLite's message for a failed CHECK carries the constraint's name, so the name written
        // here is the one an error can be traced back to.
        if (row.type == "C") sql += ", CONSTRAINT " + quote_identifier(row.name) + " CHECK (" + constraint.check_sql + ")";
        if (row.type == "R" && constraint.enforced) {
            // The referenced table gets no database prefix: SQLite looks for it in the database of
            // the table being made, and enforced says that it is there.
            sql += ", FOREIGN KEY " + quoted_list(row.columns) + " REFERENCES " + quote_identifier(constraint.r_table) +
                   quoted_list(constraint.r_columns);
            if (row.delete_rule == "CASCADE") sql += " ON DELETE CASCADE";
            if (row.delete_rule == "SET NULL") sql += " ON DELETE SET NULL";
        }
    }
    return sql + ")";
}

// Takes its own copy of the definition, so names generated in one run do not stay behind for
// another run of the same plan. Names come first, then the SQLite table, then the dictionary rows.
// A failure returns at once and leaves the undoing to the surrounding transaction.
bool run_create_table(TableDef def, sqlite3* db, OraError* error) {
    for (ConstraintDef& constraint : def.constraints) {
        // These constraints are numbered first and the NOT NULL ones after them. If the counter
        // gives 12 and then 13, an unnamed PRIMARY KEY (ID) becomes SYS_C0000012 and the unnamed
        // NOT NULL it puts on ID becomes SYS_C0000013.
        if (constraint.row.name.empty()) {
            if (!generated_name(db, def.database, &constraint.row.name, error)) return false;
            constraint.row.generated = true;
        }
        // The dictionary shows the key's index under the constraint's name. SQLite backs the key
        // by itself, so no CREATE INDEX is run for it.
        if (constraint.row.type == "P" || constraint.row.type == "U") constraint.row.index_name = constraint.row.name;
    }
    // By now a PRIMARY KEY written after the columns has set its flags too, so nullable and the
    // rows made here also cover the key columns.
    for (ColumnDef& column : def.columns) {
        column.column.nullable = !column.not_null;
        if (!column.not_null) continue;
        ConstraintDef not_null;
        not_null.row.name = column.not_null_name;
        not_null.row.type = "C";
        not_null.row.table = def.name;
        not_null.row.columns = {column.column.name};
        not_null.row.search_condition = quote_identifier(column.column.name) + " IS NOT NULL";
        if (not_null.row.name.empty()) {
            if (!generated_name(db, def.database, &not_null.row.name, error)) return false;
            not_null.row.generated = true;
        }
        def.constraints.push_back(not_null);
    }
    // NOT NULL checks are SQLite's own column constraints, not CHECKs.
    TableDef sqlite_def = def;
    sqlite_def.constraints.clear();
    for (const ConstraintDef& constraint : def.constraints) {
        // An empty check_sql marks the rows just made for NOT NULL. Written out as a CHECK they
        // would give SQLite an empty condition.
        if (constraint.row.type != "C" || !constraint.check_sql.empty()) sqlite_def.constraints.push_back(constraint);
    }
    // A global temporary table's rows live in each session's own instance,
    // made at its first use there from the dictionary.
    if (!def.temporary && !run_sql(db, sqlite_create_table(sqlite_def), {}, error)) return false;
    if (!dict_add_object(db, def.database, def.name, "TABLE", kNamespaceTables, def.temporary, nullptr, error)) return false;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        // Column positions count from 1 in the order of the text.
        if (!dict_add_column(db, def.database, def.name, static_cast<int>(i + 1), def.columns[i].column, error)) {
            return false;
        }
    }
    DictTableRow row{def.name, def.tablespace, !def.partitioning.empty(), def.temporary, def.duration};
    if (!dict_add_table(db, def.database, row, error)) return false;
    // Walks def and not sqlite_def, so that the NOT NULL rows left out of the SQLite text still
    // reach the dictionary.
    for (const ConstraintDef& constraint : def.constraints) {
        if (!dict_add_constraint(db, def.database, constraint.row, error)) return false;
        // index_name is empty except for primary and unique keys, so other constraints add no
        // index row.
        if (!constraint.row.index_name.empty() &&
            !dict_add_index(db, def.database, constraint.row.index_name, def.name, true, constraint.row.columns, error)) {
            return false;
        }
    }
    if (!def.partitioning.empty()) {
        if (!dict_add_partitioning(db, def.database, def.name, def.partitioning, def.partition_key, error)) return false;
        for (size_t i = 0; i < def.partitions.size(); ++i) {
            DictPartition partition{def.partitions[i].name, static_cast<int32_t>(i + 1), def.partitions[i].condition};
            if (!dict_add_partition(db, def.database, def.name, partition, def.partitions[i].high_value, error)) {
                return false;
            }
        }
    }
    return true;
}

// Looks in one namespace: tables, views and synonyms share kNamespaceTables, while indexes have
// their own. A result of 1 means that the name was found. The object is copied to found in either
// case, so callers must test the return value before they use it.
bool name_taken(FrontState& state, const std::string& owner, const std::string& name, int name_space,
                DictObject* found = nullptr) {
    DictObject object;
    int rc = dict_find_object(state.context.db, state.context.schemas, owner, name, name_space, &object);
    if (found) *found = object;
    return rc == 1;
}

// On entry k is behind TABLE. The whole definition is read and checked here, and run_create_table
// later works from a copy of it without the text.
bool create_table(FrontState& state, size_t k, bool temporary) {
    TableDef def;
    if (!object_name(state, &k, &def.owner, &def.name)) return false;
    def.database = state.context.schemas.database_of(def.owner);
    def.temporary = temporary;
    // Rows of a temporary table last for the transaction unless ON COMMIT PRESERVE ROWS follows
    // further down.
    if (temporary) def.duration = kDurationTransaction;
    if (name_taken(state, def.owner, def.name, kNamespaceTables)) return state.fail(kOraNameInUse);
    if (state.at(k, "AS")) return state.fail(kOraUnimplemented);
    if (!state.punct_at(k, "(")) return state.fail(kOraMissingLeftParen);
    size_t close = state.partner[k];
    size_t start = k + 1;
    // Token ranges [begin, end) of the columns and table constraints, collected first so that each
    // can be parsed against its own end.
    std::vector<std::pair<size_t, size_t>> elements;
    for (size_t i = start; i < close; ++i) {
        // This relies on an opening parenthesis having the same depth as the tokens directly
        // inside it. In (ID NUMBER(10, 2), NAME DATE) the comma between 10 and 2 is one level
        // deeper and does not split; the comma before NAME does.
        if (state.depth[i] == state.depth[k] && state.punct_at(i, ",")) {
            elements.emplace_back(start, i);
            start = i + 1;
        }
    }
    elements.emplace_back(start, close);
    for (auto [b, e] : elements) {
        // An empty element comes from a doubled or trailing comma, or from () alone.
        if (b >= e) return state.fail(kOraInvalidIdentifier, "");
        bool table_constraint = state.at(b, "CONSTRAINT") || state.at(b, "PRIMARY") || state.at(b, "UNIQUE") ||
                                state.at(b, "FOREIGN") || state.at(b, "CHECK");
        if (table_constraint) {
            size_t c = b;
            if (!parse_constraint(state, def, nullptr, &c, e)) return false;
            // The constraint must use up its whole element; words left over would otherwise be
            // dropped without notice.
            if (c != e) return state.fail(kOraMissingRightParen);
        } else if (!parse_column(state, def, b, e)) {
            return false;
        }
    }
    // Table constraints that name no column can pass the loop, so a list without a single column
    // is caught here.
    if (def.columns.empty()) return state.fail(kOraInvalidIdentifier, "");
    // LONG and LONG RAW are counted together, so one of each is already too many.
    int long_columns = 0;
    for (const ColumnDef& column : def.columns) {
        if (column.column.type.code == kOraLong || column.column.type.code == kOraLongRaw) ++long_columns;
    }
    if (long_columns > 1) return state.fail(kOraOneLongColumn);
    k = close + 1;
    size_t n = state.tokens.size();
    while (k < n) {
        // Tested before skip_storage_clause, which would step over this clause as well and lose
        // the name.
        if (state.at(k, "TABLESPACE") && identifier_at(state, k + 1, &def.tablespace)) {
            k += 2;
        } else if (state.at(k, "ON") && state.at(k + 1, "COMMIT") && state.at(k + 3, "ROWS")) {
            def.duration = state.at(k + 2, "PRESERVE") ? kDurationSession : kDurationTransaction;
            k += 4;
        } else if (state.at(k, "PARTITION") && state.at(k + 1, "BY")) {
            if (!parse_partitioning(state, def, &k)) return false;
        } else if (!skip_storage_clause(state, &k)) {
            return state.fail(kOraMissingOption);
        }
    }
    state.plan->fncode = kFnCodeCreateTable;
    // The lambda owns its copy of def, so the tokens and state need not live until the plan is
    // executed.
    state.plan->ddl = [def](sqlite3* db, OraError* error) { return run_create_table(def, db, error); };
    return true;
}

// ---- CREATE INDEX, SYNONYM, VIEW --------------------------------------------------

bool create_index(FrontState& state, size_t k, bool unique) {
    std::string owner;
    std::string index;
    if (!object_name(state, &k, &owner, &index)) return false;
    if (!state.at(k, "ON")) return state.fail(kOraMissingKeyword);
    ++k;
    TableRefSyntax ref;
    if (!parse_table_ref(state, &k, state.tokens.size(), false, &ref)) return false;
    ResolvedTable table;
    if (!resolve_table(state, ref, &table)) return false;
    if (table.kind != "TABLE") return state.fail(kOraTableNotFound);
    // An SQLite index lives in the database of its table, so an index under another owner than the
    // table's is refused.
    if (table.owner != owner) return state.fail(kOraUnimplemented);
    std::vector<std::string> columns;
    if (!name_list(state, k, &columns, &k)) return false;
    // The columns are checked against the dictionary here, so an unknown one is reported as an
    // Oracle error while translating and does not wait for SQLite to find it when the plan runs.
    std::vector<DictColumn> table_columns_found;
    if (!table_columns(state, table, &table_columns_found)) return state.fail(kOraTableNotFound);
    for (const std::string& name : columns) {
        bool known = false;
        for (const DictColumn& column : table_columns_found) known = known || column.name == name;
        if (!known) return state.fail(kOraInvalidIdentifier, quote_identifier(name));
    }
    while (k < state.tokens.size()) {
        if (!skip_storage_clause(state, &k)) return state.fail(kOraMissingOption);
    }
    if (name_taken(state, owner, index, kNamespaceIndexes)) return state.fail(kOraNameInUse);
    // Column lists are compared in order, so an index on (B, A) passes beside one on (A, B).
    std::vector<std::pair<std::string, std::vector<std::string>>> existing;
    if (dict_table_indexes(state.context.db, table.database, table.name, &existing)) {
        for (const auto& other : existing) {
            if (other.second == columns) return state.fail(kOraColumnListIndexed);
        }
    }
    std::string database = table.database;
    std::string sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + db_quote(database) + "." +
                      quote_identifier(index) + " ON " + quote_identifier(table.name) + quoted_list(columns);
    std::string table_name = table.name;
    state.plan->fncode = kFnCodeCreateIndex;
    // The && keeps the dictionary as it was when SQLite refuses the index, for instance a unique
    // one over duplicate rows.
    state.plan->ddl = [=](sqlite3* db, OraError* error) {
        return run_sql(db, sql, {}, error) && dict_add_index(db, database, index, table_name, unique, columns, error);
    };
    return true;
}

// The link of the target is checked but the table behind it is not looked up, so a synonym can be
// made before its table. A private synonym gets an object row and a synonym row, a public one just
// the synonym row.
bool create_synonym(FrontState& state, size_t k, bool replace, bool is_public) {
    std::string owner;
    DictSynonym synonym;
    if (!object_name(state, &k, &owner, &synonym.name)) return false;
    if (!state.at(k, "FOR")) return state.fail(kOraMissingKeyword);
    ++k;
    TableRefSyntax ref;
    if (!parse_table_ref(state, &k, state.tokens.size(), false, &ref)) return false;
    if (k != state.tokens.size()) return state.fail(kOraNotProperlyEnded);
    if (!check_link(state, ref.link)) return false;
    // A synonym over a link names the remote owner only when written.
    synonym.table_owner = ref.parts.size() == 2 ? ref.parts[0] : ref.link.empty() ? state.context.default_owner : "";
    synonym.table_name = ref.parts.back();
    synonym.db_link = ref.link;
    std::string database = state.context.schemas.database_of(owner);
    // Where a public synonym of that name is kept now, if anywhere.
    std::string replaced_database;
    // A public name must be unique across the schemas, while its row may be in the database of any
    // of them, so they are searched until one has it. The work then drops the old row there and
    // adds the new one to the database of owner, which can be a different one.
    if (is_public) {
        for (const std::string& schema : state.context.schemas.all()) {
            std::string db_name = state.context.schemas.database_of(schema);
            sqlite3_stmt* stmt = nullptr;
            std::string sql = "SELECT 1 FROM " + db_quote(db_name) +
                              ".zeloci_synonyms WHERE is_public = 1 AND synonym_name = ?1";
            if (sqlite3_prepare_v2(state.context.db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(stmt, 1, synonym.name.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(stmt) == SQLITE_ROW) replaced_database = db_name;
            }
            // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
            // own.
            sqlite3_finalize(stmt);
            if (!replaced_database.empty()) break;
        }
        if (!replaced_database.empty() && !replace) return state.fail(kOraNameInUse);
    } else {
        DictObject existing;
        if (name_taken(state, owner, synonym.name, kNamespaceTables, &existing)) {
            // OR REPLACE exchanges a synonym for a synonym; a table or view of that name still
            // blocks it.
            if (!replace || existing.type != "SYNONYM") return state.fail(kOraNameInUse);
            replaced_database = database;
        }
    }
    synonym.owner = is_public ? "PUBLIC" : owner;
    state.plan->fncode = kFnCodeCreateSynonym;
    state.plan->ddl = [=](sqlite3* db, OraError* error) {
        // The old entry has to go first, since the new one takes the same name.
        if (!replaced_database.empty() && !dict_drop_synonym(db, replaced_database, is_public, synonym.name, error)) {
            return false;
        }
        if (!is_public &&
            !dict_add_object(db, database, synonym.name, "SYNONYM", kNamespaceTables, false, nullptr, error)) {
            return false;
        }
        return dict_add_synonym(db, database, is_public, synonym, error);
    };
    return true;
}

// The query is translated and prepared to see that it is valid and to learn its columns. What the
// dictionary receives is the Oracle text; the SQLite text made here is dropped after these checks.
bool create_view(FrontState& state, size_t k, bool replace) {
    std::string owner;
    std::string view;
    if (!object_name(state, &k, &owner, &view)) return false;
    std::vector<std::string> names;
    if (state.punct_at(k, "(") && !name_list(state, k, &names, &k)) return false;
    if (!state.at(k, "AS")) return state.fail(kOraMissingKeyword);
    size_t query_begin = k + 1;
    size_t query_end = state.tokens.size();
    // Cuts WITH READ ONLY or WITH CHECK OPTION off the query. The search looks at depth 0 and at
    // the word behind WITH, so a query that itself opens with WITH Q AS (...) is left whole.
    for (size_t i = query_begin; i < query_end; ++i) {
        if (state.depth[i] == 0 && state.at(i, "WITH") && (state.at(i + 1, "READ") || state.at(i + 1, "CHECK"))) {
            query_end = i;
            break;
        }
    }
    std::string text = source_text(state, query_begin, query_end);
    // Unqualified names in a view belong to the view's owner, who need not be the session user
    // creating it.
    FrontContext view_context = state.context;
    view_context.default_owner = owner;
    FrontPlan plan;
    if (!front_translate(view_context, text, &plan, state.error)) return false;
    if (plan.kind != StatementKind::kQuery) return state.fail(kOraMissingSelect);
    // A view is stored and not executed with values, so there is nothing a placeholder could be
    // bound to.
    if (!plan.bind_names.empty()) return state.fail(kOraBindInDdl);
    // The statement is prepared for checking and describing and is not stepped, so no row is read.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(state.context.db, plan.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        *state.error = ora_error_from_sqlite(state.context.db, SQLITE_ERROR);
        sqlite3_finalize(stmt);
        return false;
    }
    describe_select(state.context.db, stmt, state.context.schemas, state.context.types, &plan.columns);
    sqlite3_finalize(stmt);
    // A written list must have one name for each column of the query, because the two are paired
    // by position below.
    if (!names.empty() && names.size() != plan.columns.size()) return state.fail(kOraInvalidColumnNames);
    std::vector<DictColumn> columns;
    for (size_t i = 0; i < plan.columns.size(); ++i) {
        DictColumn column;
        column.name = names.empty() ? plan.columns[i].name : names[i];
        column.type = plan.columns[i].type;
        column.nullable = plan.columns[i].nullable;
        column.type_text = "";
        // Compares the final names, so two query columns both called ID pass when the written list
        // gives them different names.
        for (const DictColumn& seen : columns) {
            if (seen.name == column.name) return state.fail(kOraDuplicateColumn);
        }
        columns.push_back(column);
    }
    DictObject existing;
    bool exists = name_taken(state, owner, view, kNamespaceTables, &existing);
    if (exists && (!replace || existing.type != "VIEW")) return state.fail(kOraNameInUse);
    std::string database = state.context.schemas.database_of(owner);
    state.plan->fncode = kFnCodeCreateView;
    state.plan->ddl = [=](sqlite3* db, OraError* error) {
        // The old view, its column rows and its name have to make way before the same name is
        // added again.
        if (exists && !dict_drop_view(db, database, view, error)) return false;
        if (!dict_add_object(db, database, view, "VIEW", kNamespaceTables, false, nullptr, error) ||
            !dict_add_view(db, database, view, text, error)) {
            return false;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!dict_add_column(db, database, view, static_cast<int>(i + 1), columns[i], error)) return false;
        }
        return true;
    };
    return true;
}

}  // namespace

// Picks the rule by the words after CREATE and hands it the position behind the word for the
// object's kind, where the name begins. Forms of several words are compared as a whole, so a
// partial match falls through to the last line.
bool translate_create(FrontState& state) {
    size_t k = 1;
    bool replace = false;
    if (state.at(k, "OR") && state.at(k + 1, "REPLACE")) {
        replace = true;
        k += 2;
    }
    if (state.at(k, "GLOBAL") && state.at(k + 1, "TEMPORARY") && state.at(k + 2, "TABLE")) {
        return create_table(state, k + 3, true);
    }
    if (state.at(k, "TABLE")) return create_table(state, k + 1, false);
    if (state.at(k, "UNIQUE") && state.at(k + 1, "INDEX")) return create_index(state, k + 2, true);
    // SQLite has no bitmap indexes. An ordinary non-unique index takes the place of one, which
    // affects speed but not the rows a query returns.
    if (state.at(k, "BITMAP") && state.at(k + 1, "INDEX")) return create_index(state, k + 2, false);
    if (state.at(k, "INDEX")) return create_index(state, k + 1, false);
    if (state.at(k, "PUBLIC") && state.at(k + 1, "SYNONYM")) return create_synonym(state, k + 2, replace, true);
    if (state.at(k, "SYNONYM")) return create_synonym(state, k + 1, replace, false);
    if (state.at(k, "FORCE") || state.at(k, "NOFORCE")) ++k;
    if (state.at(k, "VIEW")) return create_view(state, k + 1, replace);
    return state.fail(kOraUnimplemented);
}

// Kind, name and trailing options are read by common code before the branches. Each branch then
// looks the object up in the dictionary, so a missing one is reported while translating, and
// leaves the removal to the plan's work.
bool translate_drop(FrontState& state) {
    size_t k = 1;
    bool is_public = state.at(k, "PUBLIC");
    if (is_public) ++k;
    // The upper-case form makes the comparison independent of how the word was written. A text
    // that ends after DROP gives an empty word, which matches no kind and is refused.
    std::string what = state.tokens.size() > k ? state.tokens[k].upper : "";
    ++k;
    std::string owner;
    std::string name;
    if (what != "TABLE" && what != "VIEW" && what != "SYNONYM" && what != "INDEX") return state.fail(kOraUnimplemented);
    if (is_public && what != "SYNONYM") return state.fail(kOraMissingKeyword);
    if (!object_name(state, &k, &owner, &name)) return false;
    bool cascade = false;
    while (k < state.tokens.size()) {
        if (what == "TABLE" && state.at(k, "CASCADE") && state.at(k + 1, "CONSTRAINTS")) {
            cascade = true;
            k += 2;
        } else if ((what == "TABLE" && state.at(k, "PURGE")) || (what != "TABLE" && state.at(k, "FORCE"))) {
            ++k;
        } else {
            return state.fail(kOraNotProperlyEnded);
        }
    }
    (void)cascade;
    std::string database = state.context.schemas.database_of(owner);
    DictObject object;
    if (what == "INDEX") {
        if (!name_taken(state, owner, name, kNamespaceIndexes, &object)) return state.fail(kOraIndexNotFound);
        // The index of a primary or unique key is in the dictionary under the constraint's name,
        // but CREATE TABLE made no SQLite index of that name. DROP INDEX would not find it, so
        // such an index is refused here.
        std::string constraint;
        if (dict_index_constraint(state.context.db, database, name, &constraint) && !constraint.empty()) {
            return state.fail(kOraIndexEnforcesKey);
        }
        state.plan->fncode = kFnCodeDropIndex;
        std::string sql = "DROP INDEX " + db_quote(database) + "." + quote_identifier(name);
        state.plan->ddl = [=](sqlite3* db, OraError* error) {
            return run_sql(db, sql, {}, error) && dict_drop_index(db, database, name, error);
        };
        return true;
    }
    if (what == "SYNONYM") {
        std::string kept_in;
        if (is_public) {
            // A public synonym may be kept in the database of any schema. kept_in remembers which
            // one, so that the work drops it there and not in the session user's database.
            for (const std::string& schema : state.context.schemas.all()) {
                std::string db_name = state.context.schemas.database_of(schema);
                sqlite3_stmt* stmt = nullptr;
                std::string sql = "SELECT 1 FROM " + db_quote(db_name) +
                                  ".zeloci_synonyms WHERE is_public = 1 AND synonym_name = ?1";
                if (sqlite3_prepare_v2(state.context.db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
                    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                    if (sqlite3_step(stmt) == SQLITE_ROW) kept_in = db_name;
                }
                sqlite3_finalize(stmt);
                if (!kept_in.empty()) break;
            }
            if (kept_in.empty()) return state.fail(kOraPublicSynonymMissing);
        } else {
            if (!name_taken(state, owner, name, kNamespaceTables, &object) || object.type != "SYNONYM") {
                return state.fail(kOraPrivateSynonymMissing);
            }
            kept_in = database;
        }
        state.plan->fncode = kFnCodeDropSynonym;
        state.plan->ddl = [=](sqlite3* db, OraError* error) { return dict_drop_synonym(db, kept_in, is_public, name, error); };
        return true;
    }
    // TABLE and VIEW: the name must be of that kind (a synonym or the other
    // kind is ORA-00942, which the engine's fall-backs rely on).
    if (!name_taken(state, owner, name, kNamespaceTables, &object) || object.type != what) {
        return state.fail(kOraTableNotFound);
    }
    if (what == "VIEW") {
        state.plan->fncode = kFnCodeDropView;
        state.plan->ddl = [=](sqlite3* db, OraError* error) { return dict_drop_view(db, database, name, error); };
        return true;
    }
    state.plan->fncode = kFnCodeDropTable;
    // CREATE TABLE makes no SQLite table in the schema's database for a temporary table, so the
    // DROP TABLE further down would fail for it. Its work removes this session's instance, if
    // there is one, and the dictionary rows.
    if (object.temporary) {
        // A temporary table whose instance in this session holds rows is in use.
        std::string instance = temporary_instance_of(state.context.db, owner, object.object_id);
        state.plan->ddl = [=](sqlite3* db, OraError* error) {
            if (!instance.empty()) {
                sqlite3_stmt* stmt = nullptr;
                std::string probe = "SELECT 1 FROM temp." + quote_identifier(instance) + " LIMIT 1";
                // One row is enough to decide, so the probe stops at the first and its cost does
                // not grow with the table.
                bool rows = sqlite3_prepare_v2(db, probe.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
                            sqlite3_step(stmt) == SQLITE_ROW;
                // The probe must be finalized before the DROP, because SQLite refuses to drop a
                // table that a statement is still reading.
                sqlite3_finalize(stmt);
                if (rows) {
                    *error = ora_error(kOraTemporaryTableInUse);
                    return false;
                }
                if (!run_sql(db, "DROP TABLE temp." + quote_identifier(instance), {}, error)) return false;
            }
            return dict_drop_table(db, database, name, error);
        };
        return true;
    }
    std::string sql = "DROP TABLE " + db_quote(database) + "." + quote_identifier(name);
    state.plan->ddl = [=](sqlite3* db, OraError* error) {
        if (!run_sql(db, sql, {}, error)) {
            // With foreign keys on, SQLite empties a table before dropping it and fails if rows
            // elsewhere still refer to it. The mask keeps the primary code:
            // SQLITE_CONSTRAINT_FOREIGNKEY is 787, and 787 & 0xFF is 19, SQLITE_CONSTRAINT. This
            // reads the connection's last error, so no other SQLite call may come between it and
            // the failure.
            if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_CONSTRAINT) *error = ora_error(kOraKeysReferenced);
            return false;
        }
        return dict_drop_table(db, database, name, error);
    };
    return true;
}

// SQLite has no TRUNCATE, so the work is a DELETE without a WHERE. The table itself stays, which
// is why no dictionary row changes.
bool translate_truncate(FrontState& state) {
    size_t k = 1;
    if (!state.at(k, "TABLE")) return state.fail(kOraMissingKeyword);
    ++k;
    std::string owner;
    std::string name;
    if (!object_name(state, &k, &owner, &name)) return false;
    while (k < state.tokens.size()) {
        if ((state.at(k, "DROP") || state.at(k, "REUSE")) && state.at(k + 1, "STORAGE")) {
            k += 2;
        } else if (state.at(k, "DROP") && state.at(k + 1, "ALL") && state.at(k + 2, "STORAGE")) {
            k += 3;
        } else if ((state.at(k, "PRESERVE") || state.at(k, "PURGE")) && state.at(k + 1, "MATERIALIZED")) {
            // The clause is four words long, as in PURGE MATERIALIZED VIEW LOG.
            k += 4;
        } else {
            return state.fail(kOraNotProperlyEnded);
        }
    }
    DictObject object;
    if (!name_taken(state, owner, name, kNamespaceTables, &object) || object.type != "TABLE") {
        return state.fail(kOraTableNotFound);
    }
    std::string sql = "DELETE FROM " + db_quote(state.context.schemas.database_of(owner)) + "." + quote_identifier(name);
    if (object.temporary) {
        std::string instance = temporary_instance_of(state.context.db, owner, object.object_id);
        // Without an instance this session holds no rows of the table. The empty text then makes
        // the work succeed at once without running anything.
        sql = instance.empty() ? "" : "DELETE FROM temp." + quote_identifier(instance);
    }
    state.plan->fncode = kFnCodeTruncate;
    state.plan->ddl = [=](sqlite3* db, OraError* error) {
        if (sql.empty() || run_sql(db, sql, {}, error)) return true;
        // A constraint error is taken to mean that rows elsewhere still refer to these, as for
        // DROP TABLE, but TRUNCATE reports it with an Oracle error of its own.
        if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_CONSTRAINT) *error = ora_error(kOraTruncateReferenced);
        return false;
    };
    return true;
}

// RENAME TO is the one form of ALTER TABLE handled here. The new name takes no schema, since the
// table stays with its owner and in its database.
bool translate_alter(FrontState& state) {
    size_t k = 1;
    if (!state.at(k, "TABLE")) return state.fail(kOraUnimplemented);
    ++k;
    std::string owner;
    std::string name;
    if (!object_name(state, &k, &owner, &name)) return false;
    if (!state.at(k, "RENAME")) return state.fail(kOraUnimplemented);
    if (!state.at(k + 1, "TO")) return state.fail(kOraInvalidAlterOption);
    k += 2;
    std::string to;
    if (!identifier_at(state, k, &to)) return state.fail(kOraInvalidAlterOption);
    // Tested before the end of the text, so that RENAME TO S.T gets its own error and not the
    // general one for trailing words.
    if (state.punct_at(k + 1, ".")) return state.fail(kOraRenameCombined);
    if (k + 1 != state.tokens.size()) return state.fail(kOraNotProperlyEnded);
    DictObject object;
    if (!name_taken(state, owner, name, kNamespaceTables, &object) || object.type != "TABLE") {
        return state.fail(kOraTableNotFound);
    }
    // The new name must be free among tables, views and synonyms alike. A table renamed to its
    // present name finds itself here and is refused.
    if (name_taken(state, owner, to, kNamespaceTables)) return state.fail(kOraNameInUse);
    std::string database = state.context.schemas.database_of(owner);
    std::string sql = "ALTER TABLE " + db_quote(database) + "." + quote_identifier(name) + " RENAME TO " +
                      quote_identifier(to);
    state.plan->fncode = kFnCodeAlterTable;
    state.plan->ddl = [=](sqlite3* db, OraError* error) {
        // The name changes in SQLite first and in the dictionary after that; if SQLite refuses,
        // the dictionary keeps the old name and the two still agree.
        return run_sql(db, sql, {}, error) && dict_rename_table(db, database, name, to, error);
    };
    return true;
}

}  // namespace zeloci
