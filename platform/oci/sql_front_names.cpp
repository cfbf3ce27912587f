// Front rules for names: table references (schema-qualified and quoted
// names, synonyms, views, the catalogue), database links and partition
// clauses.
#include "catalogue_views.h"
#include "sql_front_internal.h"

namespace zeloci {
namespace {

// The bound counts hops: resolve_name starts at depth 0 and each synonym adds one, so a chain of
// 16 synonyms still resolves and the seventeenth hop fails with kOraLoopingSynonyms. Without it,
// two synonyms that name each other would recurse without end.
constexpr int kMaxSynonymDepth = 16;
constexpr const char* kViewPrefix = "zeloci$view$";
constexpr const char* kCatalogueOwners[] = {"SYS", "PUBLIC"};

// The list is matched on unquoted words, so in FROM emp LEFT JOIN dept the word LEFT ends the
// reference to emp instead of becoming its alias, while a quoted "LEFT" is still accepted as one.
// AS is listed because the parser handles it before it looks for the alias.
constexpr std::string_view kClauseWords[] = {
    "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "CONNECT", "START",
    "FOR", "FETCH", "OFFSET", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL",
    "ON", "USING", "SET", "VALUES", "PARTITION", "SUBPARTITION", "LIMIT", "WITH", "IN", "MODE",
    "NOWAIT", "RETURNING", "RETURN", "LOG", "CASCADE", "PURGE", "DROP", "REUSE", "RENAME", "SELECT",
    "MODEL", "PIVOT", "UNPIVOT", "SAMPLE", "AS",
};

// A failure to prepare or step the lookup reads as absent. The caller then goes on to create the
// view, and a real problem with the connection shows up there as an error.
bool temp_view_exists(sqlite3* db, const std::string& name) {
    sqlite3_stmt* stmt = nullptr;
    bool found = sqlite3_prepare_v2(db, "SELECT 1 FROM temp.sqlite_master WHERE type = 'view' AND name = ?1", -1,
                                    &stmt, nullptr) == SQLITE_OK;
    if (found) {
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    return found;
}

// A view runs as a session-private view of its translated text, made at
// its first use in the session; its name carries the object id, so that a
// view made again under the same name is translated again.
bool ensure_view(FrontState& state, const std::string& owner, const std::string& name, int64_t object_id,
                 std::string* ref) {
    // With owner SCOTT and object id 42 the view is called zeloci$view$SCOTT$42. The reference is
    // handed out before the existence check, so both the early return and the creating path leave
    // it filled in.
    std::string temp_name = std::string(kViewPrefix) + owner + "$" + std::to_string(object_id);
    *ref = "temp." + quote_identifier(temp_name);
    if (temp_view_exists(state.context.db, temp_name)) return true;
    std::string label = owner + "." + name;
    std::string text;
    std::vector<DictColumn> columns;
    if (!dict_view_text(state.context.db, state.context.schemas, owner, name, &text) ||
        !dict_columns(state.context.db, state.context.schemas, owner, name, state.context.types, &columns)) {
        return state.fail(kOraViewHasErrors, label);
    }
    // Names without an owner inside the view text belong to the view's owner, not to the user who
    // queries it, so the nested translation runs with that default owner. Its own error goes to a
    // discarded object, and the user sees kOraViewHasErrors with owner.name instead.
    FrontContext view_context = state.context;
    view_context.default_owner = owner;
    FrontPlan plan;
    OraError ignored;
    // The column counts must agree because the dictionary's names are put in front of the
    // translated select list one for one. A plan with binds is refused since SQLite allows no
    // parameters in a view.
    if (!front_translate(view_context, text, &plan, &ignored) || plan.kind != StatementKind::kQuery ||
        !plan.bind_names.empty() || plan.columns.size() != columns.size()) {
        return state.fail(kOraViewHasErrors, label);
    }
    std::string sql = "CREATE TEMP VIEW " + quote_identifier(temp_name) + "(";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += quote_identifier(columns[i].name);
    }
    sql += ") AS " + plan.sql;
    if (sqlite3_exec(state.context.db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return state.fail(kOraViewHasErrors, label);
    }
    return true;
}

// A global temporary table runs as the session's own instance, made at
// its first use in the session from the dictionary's definition.
bool ensure_temporary_table(FrontState& state, const std::string& owner, const std::string& name, int64_t object_id,
                            std::string* ref) {
    sqlite3* db = state.context.db;
    std::string duration;
    if (!dict_table_duration(db, state.context.schemas, owner, name, &duration)) return state.fail(kOraTableNotFound);
    std::string instance = temporary_instance_name(owner, object_id, duration);
    *ref = "temp." + quote_identifier(instance);
    if (!temporary_instance_of(db, owner, object_id).empty()) return true;
    std::vector<DictColumn> columns;
    std::vector<DictConstraint> constraints;
    if (!dict_columns(db, state.context.schemas, owner, name, state.context.types, &columns) ||
        !dict_constraints(db, state.context.schemas, owner, name, &constraints)) {
        return state.fail(kOraTableNotFound);
    }
    std::string sql = "CREATE TEMP TABLE " + quote_identifier(instance) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        const DictColumn& column = columns[i];
        sql += (i ? ", " : "") + quote_identifier(column.name) + " " + storage_type(column.type.code);
        if (!column.nullable) sql += " NOT NULL";
        // SQLite requires the parentheses around a default that is more than a plain literal.
        if (!column.default_sql.empty()) sql += " DEFAULT (" + column.default_sql + ")";
    }
    for (const DictConstraint& constraint : constraints) {
        // Only primary and unique keys are carried over; other constraint types are passed over.
        // They are written after the columns as table constraints, which also covers keys of
        // several columns.
        if (constraint.type != "P" && constraint.type != "U") continue;
        sql += constraint.type == "P" ? ", PRIMARY KEY (" : ", UNIQUE (";
        for (size_t i = 0; i < constraint.columns.size(); ++i) sql += (i ? ", " : "") + quote_identifier(constraint.columns[i]);
        sql += ")";
    }
    sql += ")";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        *state.error = ora_error_from_sqlite(db, SQLITE_ERROR);
        return false;
    }
    return true;
}

bool is_catalogue_owner(const std::string& owner) {
    for (const char* name : kCatalogueOwners) {
        if (owner == name) return true;
    }
    return false;
}

bool resolve_depth(FrontState& state, const std::string& owner, const std::string& name, const std::string& link,
                   int depth, bool through_synonym, ResolvedTable* out);

bool follow_synonym(FrontState& state, const DictSynonym& synonym, int depth, ResolvedTable* out) {
    if (depth >= kMaxSynonymDepth) return state.fail(kOraLoopingSynonyms);
    // A synonym without a target owner points into its own schema, not that of the session. Its
    // link is checked in the next resolve_depth call, before the target is looked up.
    std::string target_owner = synonym.table_owner.empty() ? synonym.owner : synonym.table_owner;
    return resolve_depth(state, target_owner, synonym.table_name, synonym.db_link, depth + 1, true, out);
}

// The search goes from near to far: dictionary objects of the schema, tables SQLite has but the
// dictionary does not list, catalogue views, public synonyms. The first match wins, so a user's
// own table hides a catalogue view of the same name. A negative result from the object or public
// synonym lookup ends the search with kOraInternal instead of passing for a missing name.
bool resolve_depth(FrontState& state, const std::string& owner, const std::string& name, const std::string& link,
                   int depth, bool through_synonym, ResolvedTable* out) {
    if (!check_link(state, link)) return false;
    const FrontContext& context = state.context;
    auto missing = [&]() { return state.fail(through_synonym ? kOraSynonymInvalid : kOraTableNotFound); };
    std::string schema = owner.empty() ? context.default_owner : owner;
    DictObject object;
    // A schema without a database counts as not found rather than as an error, so that a name
    // under an owner such as SYS or PUBLIC can still reach the catalogue and synonym steps below.
    int found = context.schemas.database_of(schema).empty()
                    ? 0
                    : dict_find_object(context.db, context.schemas, schema, name, kNamespaceTables, &object);
    if (found < 0) return state.fail(kOraInternal, "dictionary");
    if (found == 0 && !context.schemas.database_of(schema).empty() &&
        dict_find_sqlite_table(context.db, context.schemas, schema, name, &object) == 1) {
        out->owner = schema;
        out->name = name;
        out->database = context.schemas.database_of(schema);
        out->kind = "TABLE";
        out->object_id = object.object_id;
        out->sqlite_ref = db_quote(out->database) + "." + quote_identifier(name);
        return true;
    }
    if (found == 1) {
        if (object.type == "SYNONYM") {
            DictSynonym synonym;
            if (dict_find_synonym(context.db, context.schemas, schema, name, &synonym) != 1) return missing();
            return follow_synonym(state, synonym, depth, out);
        }
        out->owner = schema;
        out->name = name;
        out->database = context.schemas.database_of(schema);
        out->kind = object.type;
        out->object_id = object.object_id;
        if (object.type == "VIEW") return ensure_view(state, schema, name, object.object_id, &out->sqlite_ref);
        if (object.temporary) return ensure_temporary_table(state, schema, name, object.object_id, &out->sqlite_ref);
        out->sqlite_ref = db_quote(out->database) + "." + quote_identifier(name);
        return true;
    }
    if ((owner.empty() || is_catalogue_owner(owner)) && catalogue_is_view(name)) {
        out->owner = "SYS";
        out->name = name;
        out->database = "temp";
        out->kind = "CATALOGUE";
        out->sqlite_ref = "temp." + quote_identifier(name);
        return true;
    }
    if (owner.empty() || owner == "PUBLIC") {
        DictSynonym synonym;
        int public_found = dict_find_public_synonym(context.db, context.schemas, name, &synonym);
        if (public_found < 0) return state.fail(kOraInternal, "dictionary");
        if (public_found == 1) return follow_synonym(state, synonym, depth, out);
    }
    return missing();
}

}  // namespace

bool is_clause_word(const Token& token) {
    if (token.kind != TokenKind::kWord) return false;
    for (std::string_view word : kClauseWords) {
        if (token.upper == word) return true;
    }
    return false;
}

// Only membership is tested: the name has to be one of the context's links, compared exactly. An
// empty name means no link and passes, which lets resolve_depth call this without looking first.
bool check_link(FrontState& state, const std::string& link) {
    if (link.empty()) return true;
    for (const std::string& known : state.context.db_links) {
        if (known == link) return true;
    }
    return state.fail(kOraUnknownDbLink);
}

// On success *pos moves past the reference and the clauses taken with it; on failure it stays put
// and the error is set. For emp PARTITION (p1) e the name is one token, the partition clause the
// next four and the alias the last, so end is begin + 6.
bool parse_table_ref(FrontState& state, size_t* pos, size_t end, bool allow_alias, TableRefSyntax* out) {
    *out = TableRefSyntax{};
    size_t i = *pos;
    out->begin = i;
    std::string part;
    if (i >= end || !identifier_at(state, i, &part) || is_clause_word(state.tokens[i])) {
        return state.fail(kOraTableNotFound);
    }
    out->parts.push_back(part);
    ++i;
    while (i + 1 < end && state.punct_at(i, ".") && identifier_at(state, i + 1, &part)) {
        out->parts.push_back(part);
        i += 2;
    }
    if (out->parts.size() > 2) return state.fail(kOraNotProperlyEnded);
    if (i < end && state.punct_at(i, "@")) {
        ++i;
        if (!identifier_at(state, i, &part)) return state.fail(kOraUnknownDbLink);
        out->link = part;
        ++i;
        while (i + 1 < end && state.punct_at(i, ".") && identifier_at(state, i + 1, &part)) {
            out->link += "." + part;
            i += 2;
        }
    }
    out->name_end = i;
    if (i < end && (state.at(i, "PARTITION") || state.at(i, "SUBPARTITION"))) {
        out->partition_begin = i;
        if (state.at(i + 1, "FOR")) return state.fail(kOraUnimplemented);
        if (!state.punct_at(i + 1, "(") || !identifier_at(state, i + 2, &part) || !state.punct_at(i + 3, ")")) {
            return state.fail(kOraMissingLeftParen);
        }
        out->partition = part;
        i += 4;
        out->partition_end = i;
    }
    if (allow_alias && i < end) {
        // AS promises an alias, so AS followed by a clause word or by the end is an error, while a
        // missing alias without AS is fine.
        bool has_as = state.at(i, "AS");
        size_t alias_at = has_as ? i + 1 : i;
        if (alias_at < end && identifier_at(state, alias_at, &part) && !is_clause_word(state.tokens[alias_at])) {
            out->alias = part;
            out->alias_pos = alias_at;
            out->alias_has_as = has_as;
            i = alias_at + 1;
        } else if (has_as) {
            return state.fail(kOraNotProperlyEnded);
        }
    }
    out->end = i;
    *pos = i;
    return true;
}

bool resolve_name(FrontState& state, const std::string& owner, const std::string& name, const std::string& link,
                  ResolvedTable* out) {
    return resolve_depth(state, owner, name, link, 0, false, out);
}

bool resolve_table(FrontState& state, const TableRefSyntax& ref, ResolvedTable* out) {
    std::string owner = ref.parts.size() == 2 ? ref.parts[0] : "";
    return resolve_name(state, owner, ref.parts.back(), ref.link, out);
}

// The stored condition names the key by a placeholder word. It is lexed and each placeholder
// becomes the qualified column: with qualifier "E" and key DEPTNO, a condition of the form
// placeholder < 20 turns into "E"."DEPTNO" < 20. Working on tokens leaves the same word inside a
// string literal alone.
bool partition_condition(FrontState& state, const ResolvedTable& table, const std::string& partition,
                         const std::string& qualifier, std::string* out) {
    std::string key;
    std::vector<DictPartition> partitions;
    if (table.kind != "TABLE" ||
        !dict_partitions(state.context.db, state.context.schemas, table.owner, table.name, &key, &partitions) ||
        key.empty()) {
        return state.fail(kOraUnknownPartition);
    }
    for (const DictPartition& candidate : partitions) {
        if (candidate.name != partition) continue;
        Tokens tokens;
        uint32_t bad = 0;
        if (!lex_sql(candidate.condition, &tokens, &bad)) return state.fail(kOraUnknownPartition);
        for (Token& token : tokens) {
            if (is_word(token, kPartitionKeyWord)) token = raw_token(qualifier + "." + quote_identifier(key));
        }
        *out = render_tokens(tokens);
        return true;
    }
    return state.fail(kOraUnknownPartition);
}

// The link goes with the name, since the replaced range runs to name_end. The partition clause is
// a separate range and the alias token stays in place, so the ranges do not overlap, as TokenEdits
// requires.
void edit_table_ref(FrontState& state, const TableRefSyntax& ref, const ResolvedTable& table, bool alias_with_as) {
    state.edits.replace(ref.begin, ref.name_end, {raw_token(table.sqlite_ref)});
    if (ref.partition_begin != kNone) state.edits.remove(ref.partition_begin, ref.partition_end);
    if (!ref.alias.empty() && !ref.alias_has_as && alias_with_as) state.edits.insert(ref.alias_pos, {word_token("AS")});
}

// A view's columns come from the dictionary under its Oracle name, not from the temporary view
// that runs in its place; only catalogue views take the other path.
bool table_columns(FrontState& state, const ResolvedTable& table, std::vector<DictColumn>* out) {
    if (table.kind == "CATALOGUE") return catalogue_columns(table.name, state.context.types, out);
    return dict_columns(state.context.db, state.context.schemas, table.owner, table.name, state.context.types, out);
}

}  // namespace zeloci
