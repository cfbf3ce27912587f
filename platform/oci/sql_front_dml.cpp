// Front rules for INSERT, UPDATE and DELETE: the written table resolved
// like any reference, every value written into a column passed through the
// column's store conversion (Oracle's types, lengths, precision and CHAR
// padding), partition clauses spliced into WHERE.
#include "sql_front_internal.h"

namespace zeloci {
namespace {

// Name of the WITH table that wraps the query of an INSERT ... SELECT; its columns are called c1,
// c2 and so on by position.
constexpr const char* kInsertSource = "zeloci$source";

// Names are compared exactly as given. The pointer handed back aims into the caller's vector, so
// that vector must neither grow nor go away while the pointer is in use; on a miss out is left
// untouched.
bool find_column(const std::vector<DictColumn>& columns, const std::string& name, const DictColumn** out) {
    for (const DictColumn& column : columns) {
        if (column.name == name) {
            *out = &column;
            return true;
        }
    }
    return false;
}

// The written table: a table of the dictionary (views and the catalogue
// cannot be written here).
bool written_table(FrontState& state, size_t* k, TableRefSyntax* ref, ResolvedTable* table,
                   std::vector<DictColumn>* columns) {
    size_t n = state.tokens.size();
    // Moves k past the table reference, so callers carry on from the first token after it.
    if (!parse_table_ref(state, k, n, true, ref)) return false;
    if (!resolve_table(state, *ref, table)) return false;
    if (table->kind != "TABLE") return state.fail(kOraViewDmlIllegal);
    if (!table_columns(state, *table, columns)) return state.fail(kOraTableNotFound);
    // Edits are recorded only once the reference is known to be a real table with known columns.
    edit_table_ref(state, *ref, *table, true);
    state.plan->target_owner = table->owner;
    state.plan->target_table = table->name;
    state.plan->target_database = table->database;
    return true;
}

// Refuses a RETURNING, RETURN or LOG word from the given token to the end. Only depth 0 is looked
// at, so the same word inside parentheses passes. True means that nothing was found.
bool unsupported_tail(FrontState& state, size_t from) {
    for (size_t k = from; k < state.tokens.size(); ++k) {
        if (state.depth[k] == 0 && (state.at(k, "RETURNING") || state.at(k, "RETURN") || state.at(k, "LOG"))) {
            return state.fail(kOraUnimplemented);
        }
    }
    return true;
}

// Adds the rows' partition condition to an UPDATE or DELETE; without a partition clause it does
// nothing. where_pos is kNone when the statement has no WHERE of its own.
bool partition_where(FrontState& state, const TableRefSyntax& ref, const ResolvedTable& table, size_t where_pos,
                     size_t where_end, size_t insert_at) {
    if (ref.partition.empty()) return true;
    // Once a table has an alias, SQLite knows its columns only under that alias, so the alias
    // takes precedence over the table's own name.
    std::string qualifier = ref.alias.empty() ? table.sqlite_ref : quote_identifier(ref.alias);
    std::string condition;
    if (!partition_condition(state, table, ref.partition, qualifier, &condition)) return false;
    splice_conditions(state, {condition}, where_pos, where_end, insert_at);
    return true;
}

}  // namespace

bool translate_insert(FrontState& state) {
    size_t n = state.tokens.size();
    if (!state.at(1, "INTO")) return state.fail(kOraMissingKeyword);
    size_t k = 2;
    TableRefSyntax ref;
    ResolvedTable table;
    std::vector<DictColumn> columns;
    if (!written_table(state, &k, &ref, &table, &columns)) return false;
    std::vector<const DictColumn*> targets;
    // A parenthesis opening on SELECT or WITH is the source query, not a column list; k then stays
    // on it for the source branch further down.
    if (state.punct_at(k, "(") && !state.at(k + 1, "SELECT") && !state.at(k + 1, "WITH")) {
        size_t close = state.partner[k];
        for (size_t c = k + 1; c < close; ++c) {
            if (state.punct_at(c, ",")) continue;
            std::string name;
            const DictColumn* column = nullptr;
            if (!identifier_at(state, c, &name)) return state.fail(kOraMissingExpression);
            if (!find_column(columns, name, &column)) return state.fail(kOraInvalidIdentifier, quote_identifier(name));
            // Comparing pointers is enough, since equal names find the same element of columns.
            for (const DictColumn* seen : targets) {
                if (seen == column) return state.fail(kOraDuplicateColumn);
            }
            targets.push_back(column);
        }
        k = close + 1;
    } else {
        // Without a column list the values go to all columns in dictionary order.
        for (const DictColumn& column : columns) targets.push_back(&column);
    }
    if (!unsupported_tail(state, k)) return false;
    if (state.at(k, "VALUES")) {
        if (!state.punct_at(k + 1, "(")) return state.fail(kOraMissingLeftParen);
        size_t close = state.partner[k + 1];
        std::vector<std::pair<size_t, size_t>> values;
        size_t start = k + 2;
        for (size_t c = k + 2; c < close; ++c) {
            // Only commas at the level of the list itself separate values: (1, NVL(a, 0), 2) gives
            // three ranges, because the comma inside NVL lies deeper.
            if (state.depth[c] == state.depth[k + 1] && state.punct_at(c, ",")) {
                values.emplace_back(start, c);
                start = c + 1;
            }
        }
        // The last value has no comma behind it. An empty list therefore still yields one range,
        // which is empty.
        values.emplace_back(start, close);
        if (values.size() > targets.size()) return state.fail(kOraTooManyValues);
        if (values.size() < targets.size()) return state.fail(kOraNotEnoughValues);
        for (size_t i = 0; i < values.size(); ++i) {
            // Catches a missing value such as the middle one in (1, , 2), where start and end
            // coincide.
            if (values[i].first >= values[i].second) return state.fail(kOraMissingExpression);
            wrap_store(state, values[i].first, values[i].second,
                       store_spec_for(state, table.owner, table.name, *targets[i]));
        }
        if (close + 1 != n) return state.fail(kOraNotProperlyEnded);
        if (!translate_blocks(state, k, n)) return false;
    } else if (state.at(k, "SELECT") || state.at(k, "WITH") || state.punct_at(k, "(")) {
        // The source's rows pass through the store conversion by name.
        if (!translate_blocks(state, k, n)) return false;
        // For targets A and B the source q becomes (A, B) WITH zeloci$source(c1, c2) AS (q) SELECT
        // zeloci_store(c1, ...), zeloci_store(c2, ...) FROM zeloci$source. Naming by position
        // spares the outer SELECT from needing names for the query's expressions.
        std::string head = "WITH " + quote_identifier(kInsertSource) + "(";
        std::string select = ") SELECT ";
        for (size_t i = 0; i < targets.size(); ++i) {
            std::string name = "c" + std::to_string(i + 1);
            head += (i ? ", " : "") + quote_identifier(name);
            select += (i ? ", " : "") + std::string("zeloci_store(") + quote_identifier(name) + ", " +
                      quote_literal(encode_store_spec(store_spec_for(state, table.owner, table.name, *targets[i]))) +
                      ")";
        }
        head += ") AS (";
        select += " FROM " + quote_identifier(kInsertSource);
        std::string column_list = "(";
        for (size_t i = 0; i < targets.size(); ++i) column_list += (i ? ", " : "") + quote_identifier(targets[i]->name);
        column_list += ") ";
        state.edits.insert(k, {raw_token(column_list + head)});
        state.edits.insert_close(n, {raw_token(select)});
        // The inserted text always carries its own column list, so one written by the user, from
        // ref.end up to k, has to go or there would be two.
        if (ref.end != k && state.punct_at(ref.end, "(")) state.edits.remove(ref.end, k);
    } else {
        return state.fail(kOraMissingKeyword);
    }
    state.plan->fncode = OCI_FNCODE_INSERT;
    return apply_token_rules(state, 0, n);
}

bool translate_update(FrontState& state) {
    size_t n = state.tokens.size();
    size_t k = 1;
    TableRefSyntax ref;
    ResolvedTable table;
    std::vector<DictColumn> columns;
    if (!written_table(state, &k, &ref, &table, &columns)) return false;
    if (!state.at(k, "SET")) return state.fail(kOraMissingKeyword);
    size_t set_pos = k++;
    while (true) {
        // The form SET (a, b) = (subquery) is not supported.
        if (state.punct_at(k, "(")) return state.fail(kOraUnimplemented);
        std::string name;
        size_t name_at = k;
        if (identifier_at(state, k + 2, &name) && state.punct_at(k + 1, ".")) {
            // alias.column: SQLite names the column alone.
            state.edits.remove(k, k + 2);
            name_at = k + 2;
        }
        // Read again on purpose: the test above may have left the name from k + 2 here, which in
        // SET a = b is b, not the target.
        if (!identifier_at(state, name_at, &name)) return state.fail(kOraMissingExpression);
        const DictColumn* column = nullptr;
        if (!find_column(columns, name, &column)) return state.fail(kOraInvalidIdentifier, quote_identifier(name));
        k = name_at + 1;
        if (!state.punct_at(k, "=")) return state.fail(kOraMissingExpression);
        size_t begin = k + 1;
        size_t end = expression_end(state, begin, n, {"WHERE", "RETURNING", "RETURN", "LOG"});
        if (begin >= end) return state.fail(kOraMissingExpression);
        wrap_store(state, begin, end, store_spec_for(state, table.owner, table.name, *column));
        k = end;
        // A comma after the expression starts the next assignment; anything else ends the SET
        // list.
        if (!state.punct_at(k, ",")) break;
        ++k;
    }
    size_t where_pos = state.at(k, "WHERE") ? k : kNone;
    // Checked before the leftover test below, so that RETURNING is reported as unimplemented, not
    // as a badly ended statement.
    if (!unsupported_tail(state, k)) return false;
    if (where_pos == kNone && k < n) return state.fail(kOraNotProperlyEnded);
    if (!translate_blocks(state, set_pos, n)) return false;
    if (!partition_where(state, ref, table, where_pos, n, n)) return false;
    state.plan->fncode = OCI_FNCODE_UPDATE;
    return apply_token_rules(state, 0, n);
}

bool translate_delete(FrontState& state) {
    size_t n = state.tokens.size();
    size_t k = 1;
    if (state.at(k, "FROM")) {
        ++k;
    } else {
        // Oracle lets DELETE omit FROM, SQLite does not.
        state.edits.insert(k, {word_token("FROM")});
    }
    TableRefSyntax ref;
    ResolvedTable table;
    std::vector<DictColumn> columns;
    if (!written_table(state, &k, &ref, &table, &columns)) return false;
    size_t where_pos = state.at(k, "WHERE") ? k : kNone;
    if (!unsupported_tail(state, k)) return false;
    // After the table reference only a WHERE or the end of the statement is accepted.
    if (where_pos == kNone && k < n) return state.fail(kOraNotProperlyEnded);
    if (!translate_blocks(state, k, n)) return false;
    if (!partition_where(state, ref, table, where_pos, n, n)) return false;
    state.plan->fncode = OCI_FNCODE_DELETE;
    return apply_token_rules(state, 0, n);
}

}  // namespace zeloci
