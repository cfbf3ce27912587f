// Front rules for queries: query blocks and their FROM lists, partition
// clauses spliced into WHERE, FETCH FIRST, FOR UPDATE [NOWAIT], WITH
// names, and the select-list types that describe reports.
#include <algorithm>
#include <cctype>

#include "sql_front_internal.h"

namespace zeloci {
namespace {

// The clause finders share these lists. WHERE ends a FROM but not a block, and GROUP ends a FROM
// or a WHERE but not a block, so a block runs on to a set operator, ORDER BY or the tail clauses.
// Join words and ON appear in none of the three, which keeps a whole join list inside one FROM
// range.
constexpr std::string_view kFromEnds[] = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS",
                                          "EXCEPT", "CONNECT", "START", "FOR", "FETCH", "OFFSET", "MODEL"};
constexpr std::string_view kWhereEnds[] = {"GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT",
                                           "CONNECT", "START", "FOR", "FETCH", "OFFSET", "MODEL"};
constexpr std::string_view kBlockEnds[] = {"UNION", "INTERSECT", "MINUS", "EXCEPT", "ORDER", "FOR", "FETCH", "OFFSET"};
constexpr std::string_view kJoinWords[] = {"INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL", "JOIN"};
constexpr ub4 kFunctionTextSize = 4000;
constexpr ub4 kSoundexSize = 4;
constexpr sb1 kMaxFractionDigits = 9;
constexpr sb2 kMaxIntervalLeading = 9;
constexpr sb1 kSystimestampDigits = 6;

bool word_in(const Token& token, const std::string_view* words, size_t count) {
    if (token.kind != TokenKind::kWord) return false;
    for (size_t i = 0; i < count; ++i) {
        if (token.upper == words[i]) return true;
    }
    return false;
}

template <size_t N>
bool word_in(const Token& token, const std::string_view (&words)[N]) {
    return word_in(token, words, N);
}

// The first token at `depth` in [from, end) that ends a clause, or the
// closing parenthesis of the enclosing level.
template <size_t N>
size_t clause_end(const FrontState& state, size_t from, size_t end, int depth, const std::string_view (&words)[N]) {
    // Tokens inside deeper parentheses are stepped over, so the ORDER in OVER (ORDER BY sal) does
    // not end the clause around it. Both parentheses carry the depth of their content, so the one
    // that closes this level has the same depth as the clause and needs its own test on its
    // partner below. Without any match the result is end, one past the last token.
    for (size_t k = from; k < end; ++k) {
        if (state.depth[k] < depth) return k;
        if (state.depth[k] != depth) continue;
        const Token& token = state.tokens[k];
        if (is_punct(token, ")") && state.partner[k] < from) return k;
        if (is_punct(token, ";")) return k;
        if (word_in(token, words)) return k;
    }
    return end;
}

QueryBlock* block_at(FrontState& state, size_t select_pos) {
    for (QueryBlock& block : state.blocks) {
        if (block.select_pos == select_pos) return &block;
    }
    return nullptr;
}

// ---- Select-list types ------------------------------------------------------------

enum class Result : uint8_t {
    kNumber, kText, kFirstArg, kFirstArgText, kSecondArg, kThirdArg, kDate, kTimestamp, kTimestampTz,
    kIntervalYm, kIntervalDs, kRowidText, kSoundex, kDateOrNumber,
};

struct FunctionType {
    const char* name;
    Result result;
};

// The first entry with a matching name decides the type, and a function that is not listed leaves
// its column untyped. The kFirstArg, kSecondArg and kThirdArg entries take the type of one
// argument: NVL2 that of its second, DECODE that of its third, which is its first result value.
constexpr FunctionType kFunctionTypes[] = {
    {"ABS", Result::kNumber},        {"ACOS", Result::kNumber},      {"ASIN", Result::kNumber},
    {"ATAN", Result::kNumber},       {"ATAN2", Result::kNumber},     {"BITAND", Result::kNumber},
    {"CEIL", Result::kNumber},       {"COS", Result::kNumber},       {"COSH", Result::kNumber},
    {"EXP", Result::kNumber},        {"FLOOR", Result::kNumber},     {"LN", Result::kNumber},
    {"LOG", Result::kNumber},        {"MOD", Result::kNumber},       {"POWER", Result::kNumber},
    {"SIGN", Result::kNumber},       {"SIN", Result::kNumber},       {"SINH", Result::kNumber},
    {"SQRT", Result::kNumber},       {"TAN", Result::kNumber},       {"TANH", Result::kNumber},
    {"COUNT", Result::kNumber},      {"SUM", Result::kNumber},       {"AVG", Result::kNumber},
    {"STDDEV", Result::kNumber},     {"STDDEV_SAMP", Result::kNumber}, {"VARIANCE", Result::kNumber},
    {"VAR_SAMP", Result::kNumber},   {"INSTR", Result::kNumber},     {"LENGTH", Result::kNumber},
    {"TO_NUMBER", Result::kNumber},  {"EXTRACT", Result::kNumber},   {"MONTHS_BETWEEN", Result::kNumber},
    {"SUBSTR", Result::kFirstArgText}, {"UPPER", Result::kFirstArgText}, {"LOWER", Result::kFirstArgText},
    {"INITCAP", Result::kFirstArgText}, {"LTRIM", Result::kFirstArgText}, {"RTRIM", Result::kFirstArgText},
    {"TRIM", Result::kFirstArgText}, {"TRANSLATE", Result::kFirstArgText}, {"REPLACE", Result::kText},
    {"LPAD", Result::kText},         {"RPAD", Result::kText},        {"TO_CHAR", Result::kText},
    {"CONCAT", Result::kText},       {"CHR", Result::kText},         {"RAWTOHEX", Result::kText},
    {"SOUNDEX", Result::kSoundex},   {"ROWIDTOCHAR", Result::kRowidText},
    {"MIN", Result::kFirstArg},      {"MAX", Result::kFirstArg},     {"NVL", Result::kFirstArg},
    {"COALESCE", Result::kFirstArg}, {"GREATEST", Result::kFirstArg}, {"LEAST", Result::kFirstArg},
    {"NVL2", Result::kSecondArg},    {"DECODE", Result::kThirdArg},
    {"TRUNC", Result::kDateOrNumber}, {"ROUND", Result::kDateOrNumber},
    {"TO_DATE", Result::kDate},      {"ADD_MONTHS", Result::kDate},  {"LAST_DAY", Result::kDate},
    {"NEXT_DAY", Result::kDate},     {"TO_TIMESTAMP", Result::kTimestamp},
    {"TO_TIMESTAMP_TZ", Result::kTimestampTz}, {"NUMTOYMINTERVAL", Result::kIntervalYm},
    {"NUMTODSINTERVAL", Result::kIntervalDs},
};

// A value with known false means the type could not be told; the column is still described, only
// untyped. column_name matters because block_columns uses it as the heading when there is no
// alias, so CASE and the functions that pass on an argument's type clear it.
struct Typed {
    bool known = false;
    ColumnType type;
    bool nullable = true;
    std::string column_name;  // a plain column reference's name
};

Typed typed(ColumnType type) {
    Typed t;
    t.known = true;
    t.type = type;
    return t;
}

bool is_datetime(const Typed& t) {
    return t.known && (t.type.code == kOraDate || t.type.code == kOraTimestamp || t.type.code == kOraTimestampTz ||
                       t.type.code == kOraTimestampLtz);
}

bool is_text(const Typed& t) { return t.known && (t.type.code == kOraVarchar2 || t.type.code == kOraChar); }

// Types the expressions of one block by walking token ranges [b, e), with no tree in between.
// expression() calls itself through function() and case_expression(), and names go to the block's
// FROM items, which can lead into block_columns of a sub-query and a new Typer there. It reads the
// original tokens, so edits already collected do not disturb it.
class Typer {
public:
    Typer(FrontState& state, QueryBlock& block) : state_(state), block_(block) {}

    Typed expression(size_t b, size_t e);
    // The columns a FROM item contributes (false when they cannot be told).
    bool item_columns(FromItem& item, std::vector<SelectColumn>* out);
    Typed column(const std::string& qualifier, const std::string& name);

private:
    Typed function(size_t b, size_t e);
    Typed case_expression(size_t b, size_t e);
    std::vector<std::pair<size_t, size_t>> arguments(size_t open, size_t close);

    FrontState& state_;
    QueryBlock& block_;
};

bool Typer::item_columns(FromItem& item, std::vector<SelectColumn>* out) {
    if (!item.columns_loaded) {
        // The flag is set before the columns are read. A WITH query that selects from its own name
        // comes back here for the same item, finds the flag and gets unknown columns instead of
        // recursing without end.
        item.columns_loaded = true;
        if (item.derived) {
            bool all_typed = true;
            item.columns_known = item.sub_begin < item.sub_end && state_.at(item.sub_begin, "SELECT") &&
                                 block_columns(state_, item.sub_begin, &item.columns, &all_typed);
        } else {
            std::vector<DictColumn> columns;
            item.columns_known = table_columns(state_, item.table, &columns);
            for (const DictColumn& column : columns) {
                item.columns.push_back({column.name, column.type, column.nullable, true});
            }
        }
    }
    *out = item.columns;
    return item.columns_known;
}

// SQLite matches column names without regard to case; so does the typing.
bool same_column_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

Typed Typer::column(const std::string& qualifier, const std::string& name) {
    for (FromItem& item : block_.from) {
        if (!qualifier.empty() && item.alias != qualifier) continue;
        std::vector<SelectColumn> columns;
        if (!item_columns(item, &columns)) continue;
        for (const SelectColumn& column : columns) {
            if (!same_column_name(column.name, name)) continue;
            Typed t;
            t.known = column.typed;
            t.type = column.type;
            t.nullable = column.nullable;
            t.column_name = column.name;
            return t;
        }
    }
    return {};
}

// In NVL(a, SUBSTR(b, 1, 2)) only the first comma has the depth of the outer parenthesis, because
// the inner ones lie one deeper, so two ranges come back. An empty list as in F() gives none.
std::vector<std::pair<size_t, size_t>> Typer::arguments(size_t open, size_t close) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = open + 1;
    int depth = state_.depth[open];
    for (size_t k = open + 1; k < close; ++k) {
        if (state_.depth[k] == depth && state_.punct_at(k, ",")) {
            out.emplace_back(start, k);
            start = k + 1;
        }
    }
    if (start < close) out.emplace_back(start, close);
    return out;
}

// The caller has made sure that the range is a name, an opening parenthesis, the arguments and the
// matching closing one. Arguments are typed only when the table asks for one, and asking for an
// argument that was not written gives an unknown type.
Typed Typer::function(size_t b, size_t e) {
    const std::string& name = state_.tokens[b].upper;
    size_t close = e - 1;
    auto args = arguments(b + 1, close);
    auto arg = [&](size_t i) -> Typed { return i < args.size() ? expression(args[i].first, args[i].second) : Typed{}; };
    if (name == "CAST") {
        // The AS that counts is the one directly inside the parentheses of this CAST; in
        // CAST(CAST(x AS DATE) AS VARCHAR2(10)) the inner one lies a level deeper. Everything
        // after it up to the closing parenthesis is read as the type, and a type that does not
        // parse leaves the column untyped.
        size_t as = kNone;
        for (size_t k = b + 2; k < close; ++k) {
            if (state_.depth[k] == state_.depth[b + 1] && state_.at(k, "AS")) as = k;
        }
        ColumnType type;
        if (as != kNone && parse_column_type(render_tokens(state_.tokens, as + 1, close), state_.context.types, &type) == 0) {
            return typed(type);
        }
        return {};
    }
    for (const FunctionType& function : kFunctionTypes) {
        if (name != function.name) continue;
        switch (function.result) {
            case Result::kNumber: return typed(number_type());
            case Result::kText: return typed(varchar_type(kFunctionTextSize));
            case Result::kSoundex: return typed(varchar_type(kSoundexSize));
            case Result::kRowidText: return typed(varchar_type(kRowidTextLength));
            // These functions are described with the size of their text argument: SUBSTR(ename, 1,
            // 3) over a VARCHAR2(10) column reports the size of ename, not 3. Length semantics and
            // character set form are copied along with it. An argument that is not text, or not
            // known, falls back to 4000.
            case Result::kFirstArgText: {
                Typed first = arg(0);
                ub4 size = is_text(first) ? first.type.data_size : kFunctionTextSize;
                ColumnType type = varchar_type(size);
                if (is_text(first)) {
                    type.char_semantics = first.type.char_semantics;
                    type.length = first.type.length;
                    type.charset_form = first.type.charset_form;
                }
                return typed(type);
            }
            case Result::kFirstArg: {
                Typed first = arg(0);
                // Without this MAX(sal) would be headed SAL instead of the text of the expression.
                // The result counts as nullable whatever the argument is; MAX over no rows, for
                // instance, gives NULL.
                first.column_name.clear();
                first.nullable = true;
                return first;
            }
            case Result::kSecondArg: {
                Typed second = arg(1);
                second.column_name.clear();
                return second;
            }
            case Result::kThirdArg: {
                Typed third = arg(2);
                third.column_name.clear();
                return third;
            }
            case Result::kDate: return typed(date_type());
            case Result::kTimestamp: return typed(timestamp_type(kOraTimestamp, kMaxFractionDigits));
            case Result::kTimestampTz: return typed(timestamp_type(kOraTimestampTz, kMaxFractionDigits));
            case Result::kIntervalYm: return typed(interval_type(kOraIntervalYm, kMaxIntervalLeading, 0));
            case Result::kIntervalDs:
                return typed(interval_type(kOraIntervalDs, kMaxIntervalLeading, kMaxFractionDigits));
            case Result::kDateOrNumber: return is_datetime(arg(0)) ? typed(date_type()) : typed(number_type());
        }
    }
    return {};
}

// The first THEN at the depth of the CASE decides: CASE WHEN a = 1 THEN ename ELSE 'x' END gets
// the type of ename, and later branches are not looked at. Nullable is set because a CASE without
// ELSE can give NULL.
Typed Typer::case_expression(size_t b, size_t e) {
    int depth = state_.depth[b];
    for (size_t k = b + 1; k < e; ++k) {
        if (state_.depth[k] != depth || !state_.at(k, "THEN")) continue;
        size_t end = k + 1;
        while (end < e && !(state_.depth[end] == depth &&
                            (state_.at(end, "WHEN") || state_.at(end, "ELSE") || state_.at(end, "END")))) {
            ++end;
        }
        Typed result = expression(k + 1, end);
        result.column_name.clear();
        result.nullable = true;
        return result;
    }
    return {};
}

// Shapes are tried in turn: single token, qualified name, parentheses, function call, CASE,
// datetime literal, operators. The tests on partner require that the parenthesis closes at the
// last token, so NVL(a, 0) + 1 is not taken for a call of NVL but reaches the operator step. An
// empty or unrecognised range gives an unknown type.
Typed Typer::expression(size_t b, size_t e) {
    if (b >= e) return {};
    const Tokens& t = state_.tokens;
    size_t n = e - b;
    if (n == 1) {
        const Token& token = t[b];
        switch (token.kind) {
            case TokenKind::kString:
                return token.text.empty() ? typed(varchar_type(0))
                                          : typed(char_literal_type(static_cast<ub4>(token.text.size())));
            case TokenKind::kNumber: return typed(number_type());
            case TokenKind::kBind: return typed(varchar_type(kFunctionTextSize));
            case TokenKind::kWord:
                if (token.upper == "NULL") return typed(varchar_type(0));
                if (token.upper == "SYSDATE" || token.upper == "CURRENT_DATE") return typed(date_type());
                if (token.upper == "SYSTIMESTAMP" || token.upper == "CURRENT_TIMESTAMP") {
                    return typed(timestamp_type(kOraTimestampTz, kSystimestampDigits));
                }
                if (token.upper == "ROWID") return typed(rowid_type());
                if (token.upper == "ROWNUM" || token.upper == "LEVEL") return typed(number_type());
                return column("", token.upper);
            case TokenKind::kQuoted: return column("", token.text);
            default: return {};
        }
    }
    // q.c and s.t.c
    if ((n == 3 || n == 5) && is_identifier(t[e - 1]) && state_.punct_at(e - 2, ".") && is_identifier(t[e - 3])) {
        if (is_word(t[e - 1], "ROWID")) return typed(rowid_type());
        return column(identifier_name(t[e - 3]), identifier_name(t[e - 1]));
    }
    if (state_.punct_at(b, "(") && state_.partner[b] == e - 1) {
        if (state_.at(b + 1, "SELECT")) {
            std::vector<SelectColumn> columns;
            bool all_typed = true;
            if (block_columns(state_, b + 1, &columns, &all_typed) && !columns.empty() && columns[0].typed) {
                Typed result = typed(columns[0].type);
                return result;
            }
            return {};
        }
        return expression(b + 1, e - 1);
    }
    if (t[b].kind == TokenKind::kWord && state_.punct_at(b + 1, "(") && state_.partner[b + 1] == e - 1) {
        return function(b, e);
    }
    if (state_.at(b, "CASE") && state_.at(e - 1, "END")) return case_expression(b, e);
    if (state_.at(b, "DATE") && n == 2 && t[b + 1].kind == TokenKind::kString) return typed(date_type());
    if (state_.at(b, "TIMESTAMP") && n == 2 && t[b + 1].kind == TokenKind::kString) {
        return typed(timestamp_type(kOraTimestamp, kMaxFractionDigits));
    }
    // Operators at the top of the expression.
    int depth = state_.depth[b];
    bool arithmetic = false;
    size_t first_operator = kNone;
    for (size_t k = b; k < e; ++k) {
        if (state_.depth[k] != depth || t[k].kind != TokenKind::kPunct) continue;
        if (t[k].text == "||") return typed(varchar_type(kFunctionTextSize));
        if (t[k].text == "+" || t[k].text == "-" || t[k].text == "*" || t[k].text == "/") {
            arithmetic = true;
            // A sign at the very start does not stand between two operands, hence k > b; in -sal +
            // 1 the first operator is the +.
            if (first_operator == kNone && k > b) first_operator = k;
        }
    }
    if (!arithmetic) return {};
    // hiredate + 1 is a date and sysdate - hiredate a number. The right side is typed as a whole,
    // so in sysdate - hiredate + 1 it is hiredate + 1, itself a date, and the result is again a
    // number.
    if (first_operator != kNone && (t[first_operator].text == "+" || t[first_operator].text == "-")) {
        Typed left = expression(b, first_operator);
        if (is_datetime(left)) {
            Typed right = expression(first_operator + 1, e);
            return is_datetime(right) ? typed(number_type()) : typed(date_type());
        }
    }
    return typed(number_type());
}

// Splits a select list into items at the block's depth.
std::vector<std::pair<size_t, size_t>> select_items(const FrontState& state, const QueryBlock& block) {
    std::vector<std::pair<size_t, size_t>> items;
    size_t start = block.list_begin;
    // DISTINCT, UNIQUE and ALL belong to the query, not to the first item, and would otherwise end
    // up in its heading.
    while (start < block.list_end && (state.at(start, "DISTINCT") || state.at(start, "UNIQUE") || state.at(start, "ALL"))) {
        ++start;
    }
    for (size_t k = start; k < block.list_end; ++k) {
        if (state.depth[k] == block.depth && state.punct_at(k, ",")) {
            items.emplace_back(start, k);
            start = k + 1;
        }
    }
    if (start < block.list_end) items.emplace_back(start, block.list_end);
    return items;
}

// Words that can end an expression, or stand alone as one, and so are not read as an alias. In
// CASE WHEN a = 1 THEN 2 END the token before END is a number, which may end an operand, so
// without this list END would become the alias.
constexpr std::string_view kNotAliases[] = {"END", "NULL", "AND", "OR", "NOT", "IS", "IN", "LIKE", "THEN", "ELSE",
                                            "WHEN", "CASE", "ASC", "DESC", "PRIOR", "ROWID", "ROWNUM", "SYSDATE",
                                            "SYSTIMESTAMP", "LEVEL"};

// The alias of an item, and where its expression ends.
size_t item_alias(const FrontState& state, size_t b, size_t e, std::string* alias) {
    if (e - b >= 2 && state.at(e - 2, "AS") && is_identifier(state.tokens[e - 1])) {
        *alias = identifier_name(state.tokens[e - 1]);
        return e - 2;
    }
    // An alias without AS is taken only after a token that can end an operand: in sal + 10 raise
    // the 10 makes raise an alias, while in sal + comm the + leaves comm part of the expression.
    // The dot in e.sal keeps sal from being split off in the same way.
    if (e - b >= 2 && is_identifier(state.tokens[e - 1]) && !word_in(state.tokens[e - 1], kNotAliases)) {
        const Token& before = state.tokens[e - 2];
        bool operand_end = before.kind == TokenKind::kWord || before.kind == TokenKind::kQuoted ||
                           before.kind == TokenKind::kString || before.kind == TokenKind::kNumber ||
                           before.kind == TokenKind::kBind || is_punct(before, ")") || is_punct(before, "*");
        if (operand_end && !is_word(before, "AS") && !is_punct(before, ".")) {
            *alias = identifier_name(state.tokens[e - 1]);
            return e - 1;
        }
    }
    alias->clear();
    return e;
}

}  // namespace

// A parenthesis gets the depth of what it encloses, so the four tokens of f(a) have the depths 0 1
// 1 1. After success each parenthesis has a partner, and the rules index partner without testing
// for kNone; this scan therefore has to come before them.
bool scan_parentheses(FrontState& state) {
    size_t n = state.tokens.size();
    state.depth.assign(n, 0);
    state.partner.assign(n, kNone);
    std::vector<size_t> open;
    for (size_t i = 0; i < n; ++i) {
        if (is_punct(state.tokens[i], "(")) {
            open.push_back(i);
            state.depth[i] = static_cast<int>(open.size());
        } else if (is_punct(state.tokens[i], ")")) {
            if (open.empty()) return state.fail(kOraNotProperlyEnded);
            state.depth[i] = static_cast<int>(open.size());
            state.partner[i] = open.back();
            state.partner[open.back()] = i;
            open.pop_back();
        } else {
            state.depth[i] = static_cast<int>(open.size());
        }
    }
    if (!open.empty()) return state.fail(kOraMissingRightParen);
    return true;
}

// Blocks are appended in token order, nested ones included, and a SELECT that already has a block
// is left alone, so overlapping ranges can be searched twice. A FROM counts only at the block's
// own depth, which passes over the one in EXTRACT(YEAR FROM d).
void find_blocks(FrontState& state, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        if (!state.at(i, "SELECT") || block_at(state, i)) continue;
        QueryBlock block;
        block.select_pos = i;
        block.depth = state.depth[i];
        block.list_begin = i + 1;
        block.end = clause_end(state, i + 1, end, block.depth, kBlockEnds);
        for (size_t k = i + 1; k < block.end; ++k) {
            if (state.depth[k] == block.depth && state.at(k, "FROM")) {
                block.from_pos = k;
                break;
            }
        }
        block.list_end = block.from_pos != kNone ? block.from_pos : block.end;
        if (block.from_pos != kNone) {
            block.from_end = clause_end(state, block.from_pos + 1, end, block.depth, kFromEnds);
            if (state.at(block.from_end, "WHERE")) {
                block.where_pos = block.from_end;
                block.where_end = clause_end(state, block.where_pos + 1, end, block.depth, kWhereEnds);
            }
        }
        state.blocks.push_back(std::move(block));
    }
}

// The old condition is put in parentheses because AND binds tighter than OR: WHERE a = 1 OR b = 2
// becomes WHERE (p) AND (a = 1 OR b = 2), with p the partition condition. Without them the rows
// with b = 2 would come from every partition. Each partition condition has its own parentheses for
// the same reason. With no WHERE, one is inserted at insert_at, the end of the FROM list.
void splice_conditions(FrontState& state, const std::vector<std::string>& conditions, size_t where_pos,
                       size_t where_end, size_t insert_at) {
    if (conditions.empty()) return;
    std::string joined;
    for (const std::string& condition : conditions) {
        if (!joined.empty()) joined += " AND ";
        joined += "(" + condition + ")";
    }
    if (where_pos != kNone) {
        state.edits.insert(where_pos + 1, {raw_token(joined + " AND (")});
        state.edits.insert_close(where_end, {raw_token(")")});
    } else {
        state.edits.insert(insert_at, {raw_token("WHERE " + joined)});
    }
}

bool translate_blocks(FrontState& state, size_t begin, size_t end) {
    size_t first_new = state.blocks.size();
    find_blocks(state, begin, end);
    // The blocks are all found before the first is worked on, since the loop holds a reference
    // into state.blocks that a later push could invalidate. Starting at first_new keeps blocks
    // from an earlier call from being edited twice.
    for (size_t b = first_new; b < state.blocks.size(); ++b) {
        QueryBlock& block = state.blocks[b];
        if (block.from_pos == kNone) return state.fail(kOraFromNotFound);
        size_t k = block.from_pos + 1;
        size_t stop = block.from_end;
        if (k >= stop) return state.fail(kOraTableNotFound);
        while (k < stop) {
            while (k < stop && word_in(state.tokens[k], kJoinWords)) ++k;
            FromItem item;
            if (state.punct_at(k, "(")) {
                // The tokens inside are not entered here: a SELECT among them has its own entry in
                // state.blocks and gets its own turn of the outer loop. Only its range is kept,
                // for the typing.
                item.derived = true;
                item.sub_begin = k + 1;
                item.sub_end = state.partner[k];
                k = state.partner[k] + 1;
                bool has_as = state.at(k, "AS");
                std::string alias;
                size_t alias_at = has_as ? k + 1 : k;
                if (alias_at < stop && identifier_at(state, alias_at, &alias) && !is_clause_word(state.tokens[alias_at])) {
                    item.alias = alias;
                    if (has_as) state.edits.remove(k, k + 1);  // Oracle writes no AS here; SQLite takes either
                    k = alias_at + 1;
                }
            } else {
                TableRefSyntax ref;
                if (!parse_table_ref(state, &k, stop, true, &ref)) return false;
                // Only a bare name can mean a WITH query; with an owner or a link it goes to the
                // dictionary. A WITH name hides a table of the same name, and its token stays
                // unedited because SQLite knows the name from the WITH clause itself.
                auto with = std::find_if(state.with_names.begin(), state.with_names.end(), [&](const WithName& w) {
                    return ref.parts.size() == 1 && ref.link.empty() && w.name == ref.parts[0];
                });
                if (with != state.with_names.end()) {
                    item.derived = true;
                    item.sub_begin = with->sub_begin;
                    item.sub_end = with->sub_end;
                    item.alias = ref.alias.empty() ? with->name : ref.alias;
                } else {
                    if (!resolve_table(state, ref, &item.table)) return false;
                    edit_table_ref(state, ref, item.table, false);
                    item.alias = ref.alias.empty() ? item.table.name : ref.alias;
                    if (!ref.partition.empty()) {
                        // Once a table has an alias SQLite knows it only by that alias, so the
                        // condition must use it; without one the full reference, such as
                        // main."EMP", serves as qualifier.
                        std::string qualifier =
                            ref.alias.empty() ? item.table.sqlite_ref : quote_identifier(ref.alias);
                        std::string condition;
                        if (!partition_condition(state, item.table, ref.partition, qualifier, &condition)) return false;
                        block.conditions.push_back(condition);
                    }
                }
            }
            block.from.push_back(std::move(item));
            if (state.at(k, "ON")) {
                ++k;
                while (k < stop && !(state.depth[k] == block.depth &&
                                     (word_in(state.tokens[k], kJoinWords) || state.punct_at(k, ",")))) {
                    ++k;
                }
            } else if (state.at(k, "USING") && state.punct_at(k + 1, "(")) {
                k = state.partner[k + 1] + 1;
            }
            if (k < stop && state.punct_at(k, ",")) {
                ++k;
                continue;
            }
            if (k < stop && !word_in(state.tokens[k], kJoinWords)) return state.fail(kOraNotProperlyEnded);
        }
        splice_conditions(state, block.conditions, block.where_pos, block.where_end, block.from_end);
    }
    return true;
}

// Works only after translate_blocks has filled in the FROM items of the block, since stars and
// column names are looked up there. A false result means the columns cannot be listed, for example
// a star over an item of unknown columns. An expression whose type alone is unknown is still
// listed and clears *all_typed, which the caller sets to true first.
bool block_columns(FrontState& state, size_t select_pos, std::vector<SelectColumn>* out, bool* all_typed) {
    out->clear();
    QueryBlock* block = block_at(state, select_pos);
    if (!block) return false;
    Typer typer(state, *block);
    for (auto [b, e] : select_items(state, *block)) {
        // * and q.*
        bool star = e - b == 1 && state.punct_at(b, "*");
        bool qualified_star = e - b == 3 && state.punct_at(e - 1, "*") && state.punct_at(e - 2, ".");
        if (star || qualified_star) {
            std::string qualifier = qualified_star ? identifier_name(state.tokens[b]) : "";
            bool matched = false;
            for (FromItem& item : block->from) {
                if (qualified_star && item.alias != qualifier) continue;
                std::vector<SelectColumn> columns;
                if (!typer.item_columns(item, &columns)) return false;
                out->insert(out->end(), columns.begin(), columns.end());
                matched = true;
            }
            if (!matched) return false;
            continue;
        }
        std::string alias;
        size_t expression_end_at = item_alias(state, b, e, &alias);
        Typed t = typer.expression(b, expression_end_at);
        SelectColumn column;
        column.name = !alias.empty()            ? alias
                      : !t.column_name.empty()  ? t.column_name
                                                : expression_name(state.tokens, b, expression_end_at);
        column.typed = t.known;
        column.type = t.type;
        column.nullable = t.nullable;
        if (!t.known) *all_typed = false;
        out->push_back(std::move(column));
    }
    return true;
}

namespace {

// WITH name [(columns)] AS (query) [, ...]; returns the main query's start.
bool parse_with(FrontState& state, size_t* main_start) {
    // Token 0 is WITH itself. The names are recorded before any block is translated, so that
    // translate_blocks can tell them from tables, and the ranges cover only what lies between the
    // parentheses.
    size_t k = 1;
    while (true) {
        WithName with;
        if (!identifier_at(state, k, &with.name)) return state.fail(kOraMissingExpression);
        ++k;
        if (state.punct_at(k, "(")) k = state.partner[k] + 1;
        if (!state.at(k, "AS") || !state.punct_at(k + 1, "(")) return state.fail(kOraMissingKeyword);
        with.sub_begin = k + 2;
        with.sub_end = state.partner[k + 1];
        state.with_names.push_back(with);
        k = with.sub_end + 1;
        if (!state.punct_at(k, ",")) break;
        ++k;
    }
    if (!state.at(k, "SELECT") && !state.punct_at(k, "(")) return state.fail(kOraMissingSelect);
    *main_start = k;
    return true;
}

// The end of the query level a clause at k belongs to: the closing
// parenthesis of its level, or the end of the text.
size_t level_end(const FrontState& state, size_t k) {
    int depth = state.depth[k];
    for (size_t i = k; i < state.tokens.size(); ++i) {
        if (state.depth[i] == depth && state.punct_at(i, ")") && state.partner[i] < k) return i;
    }
    return state.tokens.size();
}

// A bind must be written out here with its SQLite number, as ?3 for instance, because the count
// ends up in a raw token over a replaced range, which the later token rules leave alone.
std::string count_text(const FrontState& state, size_t k) {
    const Token& token = state.tokens[k];
    return token.kind == TokenKind::kBind ? "?" + std::to_string(state.bind_numbers[k]) : token.text;
}

// OFFSET n ROWS and FETCH FIRST|NEXT n ROW|ROWS ONLY at every query level
// become LIMIT; FOR UPDATE [OF ...] [NOWAIT | WAIT n] at the top level.
bool translate_tail(FrontState& state) {
    const Tokens& t = state.tokens;
    size_t n = t.size();
    size_t for_pos = kNone;
    bool limits = false;
    for (size_t k = 0; k < n; ++k) {
        if (state.depth[k] == 0 && state.at(k, "FOR") && state.at(k + 1, "UPDATE")) for_pos = k;
        bool fetch = state.at(k, "FETCH") && (state.at(k + 1, "FIRST") || state.at(k + 1, "NEXT"));
        bool offset = state.at(k, "OFFSET");
        if (!fetch && !offset) continue;
        limits = true;
        if (state.context.release.part[0] < 12) return state.fail(kOraNotProperlyEnded);
        size_t end = level_end(state, k);
        std::string offset_text;
        size_t fetch_pos = k;
        if (offset) {
            size_t i = k + 1;
            if (i >= end || (t[i].kind != TokenKind::kNumber && t[i].kind != TokenKind::kBind)) {
                return state.fail(kOraMissingExpression);
            }
            offset_text = count_text(state, i++);
            if (state.at(i, "ROW") || state.at(i, "ROWS")) ++i;
            if (!(state.at(i, "FETCH") && (state.at(i + 1, "FIRST") || state.at(i + 1, "NEXT")))) {
                if (i != end) return state.fail(kOraNotProperlyEnded);
                // SQLite has no OFFSET without LIMIT, and a negative limit means no limit, so
                // OFFSET 10 ROWS becomes LIMIT -1 OFFSET 10.
                state.edits.replace(k, i, {raw_token("LIMIT -1 OFFSET " + offset_text)});
                continue;
            }
            // The offset words are dropped here and the number is carried along, to be written
            // after the limit: OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY gives LIMIT 5 OFFSET 10.
            state.edits.remove(k, i);
            fetch_pos = i;
        }
        size_t i = fetch_pos + 2;
        // FETCH FIRST ROW ONLY has no count and means one row.
        std::string count = "1";
        if (i < end && (t[i].kind == TokenKind::kNumber || t[i].kind == TokenKind::kBind)) count = count_text(state, i++);
        if (state.at(i, "PERCENT")) return state.fail(kOraUnimplemented);
        if (!state.at(i, "ROW") && !state.at(i, "ROWS")) return state.fail(kOraMissingKeyword);
        ++i;
        if (state.at(i, "WITH")) return state.fail(kOraUnimplemented);
        if (!state.at(i, "ONLY")) return state.fail(kOraMissingKeyword);
        ++i;
        // FOR UPDATE after the row limit is refused as with it before.
        if (state.depth[fetch_pos] == 0 && state.at(i, "FOR") && state.at(i + 1, "UPDATE")) {
            return state.fail(kOraForUpdateNotAllowed);
        }
        if (i != end) return state.fail(kOraNotProperlyEnded);
        std::string limit = "LIMIT " + count + (offset_text.empty() ? "" : " OFFSET " + offset_text);
        state.edits.replace(fetch_pos, i, {raw_token(limit)});
        // Goes on after the clause. When it began with OFFSET the loop would otherwise meet its
        // FETCH again and replace the same tokens twice, which TokenEdits does not allow.
        k = i - 1;
    }
    if (limits && for_pos != kNone) return state.fail(kOraForUpdateNotAllowed);
    if (for_pos != kNone) {
        size_t k = for_pos + 2;
        if (state.at(k, "OF")) {
            ++k;
            while (k < n && !state.at(k, "NOWAIT") && !state.at(k, "WAIT") && !state.at(k, "SKIP")) ++k;
        }
        if (state.at(k, "NOWAIT")) {
            state.plan->nowait = true;
            ++k;
        } else if (state.at(k, "WAIT")) {
            k += 2;
        } else if (state.at(k, "SKIP")) {
            return state.fail(kOraUnimplemented);
        }
        // Nothing may follow, so an ORDER BY after FOR UPDATE is refused. The clause is then cut
        // from the text, as SQLite has no such clause, and lives on only in the plan's flags and
        // locks.
        if (k < n) return state.fail(kOraNotProperlyEnded);
        state.edits.remove(for_pos, k);
        state.plan->for_update = true;
        // Only tables of top-level blocks are locked; sub-queries, WITH names, views and catalogue
        // views add no lock. The FROM items must be resolved by now, which is why translate_blocks
        // runs first.
        for (const QueryBlock& block : state.blocks) {
            if (block.depth != 0) continue;
            for (const FromItem& item : block.from) {
                if (item.derived || item.table.kind != "TABLE") continue;
                state.plan->locks.push_back({item.table.database, item.table.owner, item.table.name,
                                             item.table.object_id, LockMode::kRowShare});
            }
        }
    }
    return true;
}

}  // namespace

// The order is fixed: WITH names first, because the FROM lists are resolved against them; then the
// blocks, whose items the lock list and the typing read; the token rules last, since they work
// only on what is not yet edited. Translating starts at token 0, so the WITH queries are covered
// too.
bool translate_query(FrontState& state) {
    size_t main_start = 0;
    if (state.at(0, "WITH") && !parse_with(state, &main_start)) return false;
    if (!translate_blocks(state, 0, state.tokens.size())) return false;
    if (!translate_tail(state)) return false;
    // Describe answers for the first block of the main query.
    const QueryBlock* first = nullptr;
    for (const QueryBlock& block : state.blocks) {
        if (block.select_pos < main_start) continue;
        // The lowest depth wins and then the leftmost SELECT, so that a scalar sub-query in the
        // select list is not described in place of the query around it. Blocks before main_start
        // belong to WITH queries.
        if (!first || block.depth < first->depth || (block.depth == first->depth && block.select_pos < first->select_pos)) {
            first = &block;
        }
    }
    if (!first) return state.fail(kOraMissingSelect);
    bool all_typed = true;
    std::vector<SelectColumn> columns;
    // Failing to tell the columns does not fail the statement; plan->columns is then left as it
    // was. ensure_view does depend on them, since it compares their count with the dictionary's.
    if (block_columns(state, first->select_pos, &columns, &all_typed)) state.plan->columns = std::move(columns);
    state.plan->fncode = OCI_FNCODE_SELECT;
    return apply_token_rules(state, 0, state.tokens.size());
}

}  // namespace zeloci
