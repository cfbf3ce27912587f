// The SQL front: the table of statement rules, the token rules every
// query and DML text goes through, and the translation entry.
#include "sql_front.h"

#include <algorithm>
#include <map>

#include "oracle_values.h"
#include "sql_front_internal.h"

namespace zeloci {

// ---- Token edits ----------------------------------------------------------------

void TokenEdits::replace(size_t begin, size_t end, Tokens with) {
    // The number of edits so far becomes this edit's order, by which apply ranks edits that start
    // at the same position.
    edits_.push_back({begin, end, std::move(with), edits_.size(), false});
}

void TokenEdits::insert(size_t at, Tokens with) { edits_.push_back({at, at, std::move(with), edits_.size(), false}); }

// The closing flag sorts this text ahead of openings at the same position, so a wrapper that ends
// there is closed before the next one begins.
void TokenEdits::insert_close(size_t at, Tokens with) {
    edits_.push_back({at, at, std::move(with), edits_.size(), true});
}

bool TokenEdits::covered(size_t index) const {
    for (const Edit& edit : edits_) {
        // The range is half-open. An insertion has begin equal to end and so covers nothing; only
        // replacements hide tokens from later rules.
        if (index >= edit.begin && index < edit.end) return true;
    }
    return false;
}

Tokens TokenEdits::apply(const Tokens& source) const {
    // For each position: insertions in the order made, then the replacement
    // that starts there (if any).
    std::vector<const Edit*> ordered;
    for (const Edit& edit : edits_) ordered.push_back(&edit);
    // At one position: closings (latest first), openings (earliest first), the replacement.
    auto rank = [](const Edit* e) { return e->begin != e->end ? 2 : e->close ? 0 : 1; };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Edit* a, const Edit* b) {
        if (a->begin != b->begin) return a->begin < b->begin;
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // Wrappers that share both ends nest this way: the one made first opens first and closes
        // last, as in A( B( x ) ).
        return rank(a) == 0 ? a->order > b->order : a->order < b->order;
    });
    Tokens out;
    size_t e = 0;
    size_t i = 0;
    // Runs one step past the last token, so that insertions at source.size(), such as a closing
    // parenthesis at the end of the text, are still written.
    while (i <= source.size()) {
        size_t skip_to = i;
        while (e < ordered.size() && ordered[e]->begin == i) {
            const Edit* edit = ordered[e++];
            if (edit->begin == edit->end) {
                out.insert(out.end(), edit->tokens.begin(), edit->tokens.end());
                continue;
            }
            if (skip_to != i) continue;  // a second replacement of the same range is dropped
            size_t first = out.size();
            out.insert(out.end(), edit->tokens.begin(), edit->tokens.end());
            // A hint on a replaced token stays with the text.
            if (i < source.size() && !source[i].hint.empty() && out.size() > first && out[first].hint.empty()) {
                out[first].hint = source[i].hint;
            }
            skip_to = edit->end;
        }
        if (skip_to != i) {
            // Edits inside a replaced range are dropped.
            while (e < ordered.size() && ordered[e]->begin < skip_to) ++e;
            // Resumes at the end of the range, not after it, so edits that start there still
            // apply: after tokens 4 and 5 are replaced, an insertion at 6 is written before token
            // 6.
            i = skip_to;
            continue;
        }
        if (i < source.size()) out.push_back(source[i]);
        ++i;
    }
    return out;
}

// ---- Helpers --------------------------------------------------------------------

bool identifier_at(const FrontState& state, size_t i, std::string* name) {
    // An index past the end simply gives false, so a caller can probe ahead; the name is written
    // only on success.
    if (i >= state.tokens.size() || !is_identifier(state.tokens[i])) return false;
    *name = identifier_name(state.tokens[i]);
    return true;
}

// Finds the first token after the expression that starts at i, looking only at i's own parenthesis
// depth, so commas and stop words inside deeper parentheses do not end it. The depth of i is read
// before any bounds test, so i must be a valid index even when the range is empty.
size_t expression_end(const FrontState& state, size_t i, size_t end,
                      std::initializer_list<std::string_view> stops) {
    int depth = state.depth[i];
    for (size_t k = i; k < end; ++k) {
        const Token& token = state.tokens[k];
        if (state.depth[k] < depth) return k;
        if (state.depth[k] != depth) continue;
        // A parenthesis whose partner lies before i encloses the expression and ends it; one
        // opened at or after i belongs to it.
        if (is_punct(token, ")") && state.depth[k] == depth && state.partner[k] < i) return k;
        if (is_punct(token, ",")) return k;
        for (std::string_view stop : stops) {
            if (is_word(token, stop)) return k;
        }
    }
    return end;
}

// Joins the tokens without spaces, with plain words in upper case and quoted names as written, so
// sal * 2 gives SAL*2. An end beyond the list is cut to its size.
std::string expression_name(const Tokens& tokens, size_t begin, size_t end) {
    std::string name;
    for (size_t i = begin; i < end && i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
            case TokenKind::kWord: name += token.upper; break;
            case TokenKind::kQuoted: name += token.text; break;
            case TokenKind::kString: name += quote_literal(token.text); break;
            case TokenKind::kBind: name += ":" + token.text; break;
            default: name += token.text; break;
        }
    }
    return name;
}

StoreSpec store_spec_for(const FrontState& state, const std::string& owner, const std::string& table,
                         const DictColumn& column) {
    StoreSpec spec;
    spec.type = column.type;
    spec.single_byte_server = state.context.types.server_bytes_per_char == 1;
    // The three names are quoted one by one before the dots are added, so a dot inside a name
    // cannot be taken for a separator.
    spec.column_label = quote_identifier(owner) + "." + quote_identifier(table) + "." + quote_identifier(column.name);
    return spec;
}

// Inserts around the range instead of replacing it, so the token rules still reach the expression.
// With begin 4 and end 7 the call opens before token 4 and closes after token 6.
void wrap_store(FrontState& state, size_t begin, size_t end, const StoreSpec& spec) {
    state.edits.insert(begin, {raw_token("zeloci_store(")});
    state.edits.insert_close(end, {raw_token(", " + quote_literal(encode_store_spec(spec)) + ")")});
}

// ---- Token rules ------------------------------------------------------------------

namespace {

using TokenRuleFn = bool (*)(FrontState& state, size_t i, size_t end);

// A rule returns true both when it made its edit and when the token is not its concern. It returns
// false only to stop the translation, with the error reported through state.fail.
struct TokenRule {
    const char* name;
    TokenRuleFn apply;
};

// :name, :"name", :1 -> ?N, one number per distinct name.
bool rule_bind_placeholder(FrontState& state, size_t i, size_t) {
    if (state.tokens[i].kind != TokenKind::kBind) return true;
    // The number comes from number_binds, which must have run before the token rules.
    state.edits.replace(i, i + 1, {raw_token("?" + std::to_string(state.bind_numbers[i]))});
    return true;
}

// '' is NULL.
bool rule_empty_string_is_null(FrontState& state, size_t i, size_t) {
    const Token& token = state.tokens[i];
    if (token.kind == TokenKind::kString && token.text.empty()) state.edits.replace(i, i + 1, {raw_token("NULL")});
    return true;
}

// SYSDATE and SYSTIMESTAMP are words, not calls.
bool rule_sysdate(FrontState& state, size_t i, size_t) {
    const Token& token = state.tokens[i];
    // A name followed by a parenthesis or preceded by a dot, as in t.SYSDATE, is left alone. The
    // test i > 0 keeps i - 1 from wrapping round.
    if (token.kind != TokenKind::kWord || state.punct_at(i + 1, "(") || (i > 0 && state.punct_at(i - 1, "."))) {
        return true;
    }
    if (token.upper == "SYSDATE" || token.upper == "CURRENT_DATE") {
        state.edits.replace(i, i + 1, {raw_token("zeloci_sysdate()")});
    } else if (token.upper == "SYSTIMESTAMP" || token.upper == "CURRENT_TIMESTAMP") {
        state.edits.replace(i, i + 1, {raw_token("zeloci_systimestamp()")});
    }
    return true;
}

// EXTRACT(DAY FROM x) -> zeloci_extract('DAY', x).
bool rule_extract(FrontState& state, size_t i, size_t end) {
    if (!state.at(i, "EXTRACT") || !state.punct_at(i + 1, "(") || i + 3 >= end) return true;
    const Token& field = state.tokens[i + 2];
    if (field.kind != TokenKind::kWord || !state.at(i + 3, "FROM")) return state.fail(kOraMissingKeyword);
    // Only the four tokens up to FROM are replaced. The operand and the closing parenthesis stay
    // in the text, where they finish the new call and the operand still gets its own rules.
    state.edits.replace(i, i + 4, {raw_token("zeloci_extract("), raw_token(quote_literal(field.upper)), raw_token(",")});
    return true;
}

// ROWID: the 18-character text of the row id; ROWID = :v compares row ids.
bool rule_rowid(FrontState& state, size_t i, size_t end) {
    const Token& token = state.tokens[i];
    if (token.kind != TokenKind::kWord || token.upper != "ROWID" || state.punct_at(i + 1, "(")) return true;
    size_t start = i;
    std::string qualifier;
    // The qualifier joins the replaced range because it has to move inside the call together with
    // the word. One that an earlier edit has already replaced is not taken again.
    if (i >= 2 && state.punct_at(i - 1, ".") && is_identifier(state.tokens[i - 2]) && !state.edits.covered(i - 2)) {
        start = i - 2;
        qualifier = render_token(state.tokens[i - 2]) + ".";
    }
    std::string rowid = qualifier + "rowid";
    bool compared = state.punct_at(i + 1, "=") && i + 2 < end &&
                    (state.tokens[i + 2].kind == TokenKind::kBind || state.tokens[i + 2].kind == TokenKind::kString);
    // In a comparison the value is converted and the row id stays bare, so SQLite can look the row
    // up directly instead of computing a text for each row. ROWID = :v becomes rowid =
    // zeloci_rowid_value(?1), the bind itself being rewritten by its own rule.
    if (compared) {
        state.edits.replace(start, i + 1, {raw_token(rowid)});
        state.edits.insert(i + 2, {raw_token("zeloci_rowid_value(")});
        state.edits.insert_close(i + 3, {raw_token(")")});
    } else {
        state.edits.replace(start, i + 1, {raw_token("zeloci_rowid(" + rowid + ")")});
    }
    return true;
}

// CAST(x AS type) converts as a column of that type would store it.
bool rule_cast(FrontState& state, size_t i, size_t end) {
    if (!state.at(i, "CAST") || !state.punct_at(i + 1, "(")) return true;
    size_t close = state.partner[i + 1];
    if (close == kNone || close >= end) return state.fail(kOraMissingRightParen);
    size_t as = kNone;
    for (size_t k = i + 2; k < close; ++k) {
        // Only an AS at the depth of this CAST's own parenthesis counts, so the AS of a nested
        // CAST in the operand is passed over.
        if (state.depth[k] == state.depth[i + 1] && state.at(k, "AS")) as = k;
    }
    if (as == kNone) return state.fail(kOraMissingKeyword);
    std::string type_text = render_tokens(state.tokens, as + 1, close);
    ColumnType type;
    if (sb4 rc = parse_column_type(type_text, state.context.types, &type)) return state.fail(rc);
    StoreSpec spec;
    spec.type = type;
    spec.single_byte_server = state.context.types.server_bytes_per_char == 1;
    // Head and tail are replaced separately and the operand between them stays open to the other
    // rules. The tail covers the type's tokens, which keeps those rules from rewriting the type.
    state.edits.replace(i, i + 2, {raw_token("zeloci_store(")});
    state.edits.replace(as, close + 1, {raw_token(", " + quote_literal(encode_store_spec(spec)) + ")")});
    return true;
}

// EXCEPT is SQLite's name for this set operator.
bool rule_minus(FrontState& state, size_t i, size_t) {
    if (state.at(i, "MINUS")) state.edits.replace(i, i + 1, {raw_token("EXCEPT")});
    return true;
}

// SQLite has neither spelling; != is not touched because SQLite accepts it.
bool rule_not_equal(FrontState& state, size_t i, size_t) {
    if (state.punct_at(i, "^=") || state.punct_at(i, "~=")) state.edits.replace(i, i + 1, {raw_token("<>")});
    return true;
}

// DATE 'YYYY-MM-DD' and TIMESTAMP 'YYYY-MM-DD HH:MI:SS[.F]' literals.
bool rule_datetime_literal(FrontState& state, size_t i, size_t end) {
    bool date = state.at(i, "DATE");
    // The word counts only when a string follows directly, so DATE as a name or a type passes
    // through unchanged.
    if ((!date && !state.at(i, "TIMESTAMP")) || i + 1 >= end || state.tokens[i + 1].kind != TokenKind::kString) {
        return true;
    }
    DateTime value;
    // A text that cannot be read as a date fails the statement here, before SQLite sees it.
    if (!datetime_from_kept(state.tokens[i + 1].text, &value)) return state.fail(kOraLiteralMismatch);
    std::string kept = datetime_kept_text(value, !date, false);
    state.edits.replace(i, i + 2, {raw_token(quote_literal(kept))});
    return true;
}

// Words that bound an operand of || at its own depth, in both directions. With a word missing
// here, the search for the operand's end would run on into the next clause.
constexpr std::string_view kOperandEndWords[] = {
    "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IS", "LIKE", "IN", "BETWEEN", "THEN", "ELSE", "WHEN", "END",
    "AS", "ON", "ORDER", "GROUP", "BY", "HAVING", "VALUES", "SET", "INTO", "UNION", "ALL", "DISTINCT", "ASC",
    "DESC", "CASE", "ESCAPE", "RETURNING", "USING", "JOIN", "FETCH", "FOR", "INTERSECT", "MINUS", "EXCEPT",
    "NULLS", "WITH", "OFFSET", "DEFAULT"};
// Arithmetic signs and the dot are not listed, so t.a + 1 || b has the two operands t.a + 1 and b.
constexpr std::string_view kOperandEndPuncts[] = {",", "=", "<>", "!=", "^=", "~=", "<", ">", "<=", ">=", ";", "||", "(", ")"};

// Leaving the parentheses around the operand is a boundary; anything deeper is not, so the
// arguments of a call are passed over whole. At the same depth only the listed words and signs
// count.
bool operand_boundary(const FrontState& state, size_t k, int depth) {
    if (state.depth[k] != depth) return state.depth[k] < depth;
    const Token& token = state.tokens[k];
    if (token.kind == TokenKind::kPunct) {
        for (std::string_view punct : kOperandEndPuncts) {
            if (token.text == punct) return true;
        }
        return false;
    }
    if (token.kind != TokenKind::kWord) return false;
    for (std::string_view word : kOperandEndWords) {
        if (token.upper == word) return true;
    }
    return false;
}

// Tells whether a token can complete an operand, which is how rule_concatenation recognises that a
// name right after it is an alias.
bool ends_operand(const Token& token) {
    return token.kind == TokenKind::kWord || token.kind == TokenKind::kQuoted || token.kind == TokenKind::kString ||
           token.kind == TokenKind::kNumber || token.kind == TokenKind::kBind || is_punct(token, ")");
}

// a || b || c -> zeloci_concat(a, b, c): Oracle joins NULL as the empty
// string and writes numbers as its own texts.
bool rule_concatenation(FrontState& state, size_t i, size_t end) {
    if (!state.punct_at(i, "||")) return true;
    int depth = state.depth[i];
    size_t begin = i;
    while (begin > 0 && !operand_boundary(state, begin - 1, depth)) --begin;
    // Also needed when the first || gave its chain up: the later ones are then not covered by an
    // edit, and without this test the rest of the chain would be translated alone.
    if (begin > 0 && state.punct_at(begin - 1, "||") && state.depth[begin - 1] == depth) return true;  // done with its chain
    // Nothing usable stands before the sign, as after CASE ... END, whose END is itself a
    // boundary; the text stays as written.
    if (begin == i) return true;
    // Positions are only collected while the chain is read. Edits are recorded after its last
    // operand, so giving up halfway leaves no partly rewritten chain.
    std::vector<size_t> joins{i};
    size_t k = i + 1;
    while (true) {
        size_t start = k;
        while (k < end && !operand_boundary(state, k, depth)) {
            // An identifier right after a complete operand is an alias.
            if (k > start && state.depth[k] == depth && is_identifier(state.tokens[k]) &&
                ends_operand(state.tokens[k - 1]) && state.depth[k - 1] == depth && !state.punct_at(k - 1, ".")) {
                // In a || b c the walk stops at c, so the call closes after b and c still names
                // the column.
                break;
            }
            ++k;
        }
        if (k == start) return true;  // an operand the rule cannot tell; left as written
        if (k < end && state.punct_at(k, "||") && state.depth[k] == depth) {
            joins.push_back(k);
            ++k;
            continue;
        }
        break;
    }
    // For a || b || c as tokens 0 to 4, begin is 0, joins holds 1 and 3, and k is 5: the call
    // opens before token 0, both signs become commas, and it closes after token 4. The operands
    // are not replaced, so their own rules still apply.
    state.edits.insert(begin, {raw_token("zeloci_concat(")});
    for (size_t join : joins) state.edits.replace(join, join + 1, {punct_token(",")});
    state.edits.insert_close(k, {raw_token(")")});
    return true;
}

// The rules are tried on a token in this order until one of them replaces it; an insertion does
// not end the token's turn. A rule may cover tokens ahead of it: DATE with its string replaces
// both, so the string is never looked at alone.
const TokenRule kTokenRules[] = {
    {"concatenation", rule_concatenation},
    {"bind placeholder", rule_bind_placeholder},
    {"empty string is NULL", rule_empty_string_is_null},
    {"SYSDATE", rule_sysdate},
    {"EXTRACT", rule_extract},
    {"ROWID", rule_rowid},
    {"CAST", rule_cast},
    {"MINUS", rule_minus},
    {"not equal", rule_not_equal},
    {"datetime literal", rule_datetime_literal},
};

}  // namespace

bool apply_token_rules(FrontState& state, size_t begin, size_t end) {
    for (size_t i = begin; i < end && i < state.tokens.size(); ++i) {
        for (const TokenRule& rule : kTokenRules) {
            // Tested again before each rule, because the previous one may just have replaced this
            // token. Ranges replaced before this pass began are skipped in the same way.
            if (state.edits.covered(i)) break;
            if (!rule.apply(state, i, end)) return false;
        }
    }
    return true;
}

// ---- Statement rules ----------------------------------------------------------------

namespace {

using StatementFn = bool (*)(FrontState& state);

// One row per leading token. The kind steers front_translate, while stmt_type alone answers
// statement_type_of, which runs no translation.
struct StatementRule {
    const char* word;  // the leading word
    StatementKind kind;
    ub2 stmt_type;     // OCI_ATTR_STMT_TYPE
    StatementFn translate;
};

// OCI_STMT_UNKNOWN in a row does not mean refusal: TRUNCATE, LOCK, COMMIT, ROLLBACK and SET are
// translated although they report no type of their own.
const StatementRule kStatementRules[] = {
    {"SELECT", StatementKind::kQuery, OCI_STMT_SELECT, translate_query},
    {"WITH", StatementKind::kQuery, OCI_STMT_SELECT, translate_query},
    {"(", StatementKind::kQuery, OCI_STMT_SELECT, translate_query},
    {"INSERT", StatementKind::kInsert, OCI_STMT_INSERT, translate_insert},
    {"UPDATE", StatementKind::kUpdate, OCI_STMT_UPDATE, translate_update},
    {"DELETE", StatementKind::kDelete, OCI_STMT_DELETE, translate_delete},
    {"CREATE", StatementKind::kDdl, OCI_STMT_CREATE, translate_create},
    {"DROP", StatementKind::kDdl, OCI_STMT_DROP, translate_drop},
    {"TRUNCATE", StatementKind::kDdl, OCI_STMT_UNKNOWN, translate_truncate},
    {"ALTER", StatementKind::kDdl, OCI_STMT_ALTER, translate_alter},
    {"LOCK", StatementKind::kLockTable, OCI_STMT_UNKNOWN, translate_lock},
    {"COMMIT", StatementKind::kCommit, OCI_STMT_UNKNOWN, translate_commit},
    {"ROLLBACK", StatementKind::kRollback, OCI_STMT_UNKNOWN, translate_rollback},
    {"SET", StatementKind::kSetTransaction, OCI_STMT_UNKNOWN, translate_set_transaction},
    {"BEGIN", StatementKind::kBlock, OCI_STMT_BEGIN, translate_block},
    {"DECLARE", StatementKind::kBlock, OCI_STMT_DECLARE, translate_block},
};

const StatementRule* rule_of(const Tokens& tokens) {
    if (tokens.empty()) return nullptr;
    const Token& first = tokens[0];
    for (const StatementRule& rule : kStatementRules) {
        // Words are compared in upper case, so select finds SELECT. Any other token is compared as
        // punctuation, which is what lets the row for an opening parenthesis match.
        if (first.kind == TokenKind::kWord ? first.upper == rule.word : is_punct(first, rule.word)) return &rule;
    }
    return nullptr;
}

// Numbers the placeholders by their first use in the text.
void number_binds(FrontState& state) {
    std::map<std::string, size_t> numbers;
    state.bind_numbers.assign(state.tokens.size(), 0);
    for (size_t i = 0; i < state.tokens.size(); ++i) {
        if (state.tokens[i].kind != TokenKind::kBind) continue;
        auto found = numbers.find(state.tokens[i].text);
        if (found == numbers.end()) {
            // The size of the list after the push is the new number, so counting starts at 1. For
            // :a, :b, :a the names are a and b and the numbers 1, 2, 1; tokens that are not binds
            // keep 0.
            state.plan->bind_names.push_back(state.tokens[i].text);
            found = numbers.emplace(state.tokens[i].text, state.plan->bind_names.size()).first;
        }
        state.bind_numbers[i] = found->second;
    }
}

bool lex_or_fail(std::string_view sql, Tokens* tokens, OraError* error) {
    uint32_t bad = 0;
    // On failure bad is the offset of the offending character, and that character decides the
    // error: a double quote means a quoted name was left open, anything else a string.
    if (lex_sql(sql, tokens, &bad)) return true;
    *error = ora_error(sql[bad] == '"' ? kOraMissingQuote : kOraUnterminatedString);
    return false;
}

}  // namespace

bool translate_fragment(const FrontContext& context, std::string_view text, std::string* out, OraError* error) {
    Tokens tokens;
    if (!lex_or_fail(text, &tokens, error)) return false;
    // The plan is a throwaway: the state needs one to work on, and only its bind_names are read
    // here, to refuse a fragment with placeholders.
    FrontPlan plan;
    FrontState state(context, text, tokens, &plan, error);
    if (!scan_parentheses(state)) return false;
    number_binds(state);
    if (!plan.bind_names.empty()) {
        *error = ora_error(kOraBindInDdl);
        return false;
    }
    // The blocks go first, so whatever they replace is already covered when the token rules run.
    if (!translate_blocks(state, 0, tokens.size()) || !apply_token_rules(state, 0, tokens.size())) return false;
    *out = render_tokens(state.edits.apply(tokens));
    return true;
}

std::string source_text(const FrontState& state, size_t begin, size_t end) {
    if (begin >= end || begin >= state.tokens.size()) return "";
    size_t from = state.tokens[begin].offset;
    // Cuts the original text from the first token's offset up to that of the token at end, or to
    // the end of the text when there is none, so spacing and letter case inside the range survive.
    size_t to = end < state.tokens.size() ? state.tokens[end].offset : state.sql.size();
    std::string text(state.sql.substr(from, to - from));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Looks only at the leading token, so a statement can have a type here and still be refused by
// front_translate, for example over its parentheses.
ub2 statement_type_of(std::string_view sql) {
    Tokens tokens;
    uint32_t bad = 0;
    if (!lex_sql(sql, &tokens, &bad)) return OCI_STMT_UNKNOWN;
    const StatementRule* rule = rule_of(tokens);
    return rule ? rule->stmt_type : OCI_STMT_UNKNOWN;
}

// Lists distinct names by first use, the order number_binds follows too, so the first entry
// belongs to ?1. A text that cannot be split into tokens gives an empty list.
std::vector<std::string> placeholders_of(std::string_view sql) {
    Tokens tokens;
    uint32_t bad = 0;
    std::vector<std::string> names;
    if (!lex_sql(sql, &tokens, &bad)) return names;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::kBind && std::find(names.begin(), names.end(), token.text) == names.end()) {
            names.push_back(token.text);
        }
    }
    return names;
}

bool front_translate(const FrontContext& context, std::string_view sql, FrontPlan* plan, OraError* error) {
    *plan = FrontPlan{};
    Tokens tokens;
    if (!lex_or_fail(sql, &tokens, error)) return false;
    while (!tokens.empty() && tokens.back().kind == TokenKind::kRaw && tokens.back().text.empty()) tokens.pop_back();
    const StatementRule* rule = rule_of(tokens);
    if (!rule) {
        *error = ora_error(kOraInvalidSql);
        return false;
    }
    for (const Token& token : tokens) {
        bool name = token.kind == TokenKind::kWord || token.kind == TokenKind::kQuoted || token.kind == TokenKind::kBind;
        // The limit applies to bind names as well, and size() counts bytes, so a name with
        // multi-byte letters reaches it sooner.
        if (name && token.text.size() > context.identifier_limit) {
            *error = ora_error(kOraIdentifierTooLong);
            return false;
        }
    }
    // Only a block may end in a semicolon. The empty raw tokens at the end were dropped above, so
    // back() is the last real token.
    if (rule->kind != StatementKind::kBlock && !tokens.empty() && is_punct(tokens.back(), ";")) {
        *error = ora_error(kOraInvalidCharacter);
        return false;
    }
    plan->kind = rule->kind;
    FrontState state(context, sql, tokens, plan, error);
    // The parentheses are paired and the binds numbered before translation, because the rules read
    // the depth, partner and bind_numbers of the state.
    if (!scan_parentheses(state)) return false;
    number_binds(state);
    if (!rule->translate(state)) return false;
    // Only these four kinds get their text from the edited tokens; for the others plan->sql is not
    // set here. The kind is read from the plan after translation, not from the rule.
    bool runs_sql = plan->kind == StatementKind::kQuery || plan->kind == StatementKind::kInsert ||
                    plan->kind == StatementKind::kUpdate || plan->kind == StatementKind::kDelete;
    if (runs_sql) plan->sql = render_tokens(state.edits.apply(tokens));
    return true;
}

}  // namespace zeloci
