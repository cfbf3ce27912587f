// Pieces the SQL front's rule files share: token edits, the structure of
// query blocks, resolved table references and the translation state.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "sql_front.h"

namespace zeloci {

constexpr size_t kNone = static_cast<size_t>(-1);

// Changes to a token list, collected by the rules against the original
// positions and applied together. Replaced ranges never overlap; an
// insertion at a position lands before the token there (and before a
// replacement of it). Rules that wrap an expression open it with insert()
// and close it with insert_close(); at one position closings come first,
// the latest made first, so that a wrapper made earlier stays outside one
// made later.
class TokenEdits {
public:
    void replace(size_t begin, size_t end, Tokens with);
    void insert(size_t at, Tokens with);
    void insert_close(size_t at, Tokens with);
    void remove(size_t begin, size_t end) { replace(begin, end, {}); }
    bool covered(size_t index) const;
    Tokens apply(const Tokens& source) const;

private:
    struct Edit {
        size_t begin;
        size_t end;
        Tokens tokens;
        size_t order;
        bool close;
    };
    std::vector<Edit> edits_;
};

// A table, view or catalogue view that a name reaches.
struct ResolvedTable {
    std::string owner;
    std::string name;
    std::string database;   // SQLite database of the owner
    std::string kind;       // TABLE, VIEW, CATALOGUE
    int64_t object_id = 0;
    std::string sqlite_ref; // what SQLite reads: main."EMP", temp."USER_TABLES", ...
};

// The written form of a table reference: [schema.]name[@link] [partition (p)] [alias].
struct TableRefSyntax {
    size_t begin = 0;          // first token of the name
    size_t name_end = 0;       // after the name and its link
    size_t partition_begin = kNone;
    size_t partition_end = kNone;
    size_t end = 0;            // after the alias
    std::vector<std::string> parts;  // owner and name, or the name alone
    std::string link;                // "" when none
    std::string partition;           // "" when none
    std::string alias;               // "" when none
    size_t alias_pos = kNone;
    bool alias_has_as = false;
};

// One item of a FROM list.
struct FromItem {
    bool derived = false;       // a sub-query (or a WITH name)
    size_t sub_begin = 0;       // its tokens
    size_t sub_end = 0;
    std::string alias;          // the name it is referred to by
    ResolvedTable table;
    // Its columns, once the typing of the select list has read them.
    bool columns_loaded = false;
    bool columns_known = false;
    std::vector<SelectColumn> columns;
};

// One SELECT with its clauses, at a parenthesis depth.
struct QueryBlock {
    size_t select_pos = 0;
    int depth = 0;
    size_t list_begin = 0, list_end = 0;  // select list
    size_t from_pos = kNone, from_end = kNone;
    size_t where_pos = kNone, where_end = kNone;
    size_t end = 0;                       // after the block's last clause
    std::vector<FromItem> from;
    std::vector<std::string> conditions;  // partition conditions to add to the WHERE
};

struct WithName {
    std::string name;
    size_t sub_begin = 0;
    size_t sub_end = 0;
};

struct FrontState {
    FrontState(const FrontContext& c, std::string_view s, const Tokens& t, FrontPlan* p, OraError* e)
        : context(c), sql(s), tokens(t), plan(p), error(e) {}

    const FrontContext& context;
    std::string_view sql;
    const Tokens& tokens;
    FrontPlan* plan;
    OraError* error;
    TokenEdits edits;
    std::vector<int> depth;       // parenthesis depth of each token (of its content for "(" and ")")
    std::vector<size_t> partner;  // the matching parenthesis, or kNone
    std::vector<QueryBlock> blocks;
    std::vector<WithName> with_names;
    std::vector<size_t> bind_numbers;  // SQLite parameter number of each kBind token

    bool fail(sb4 code, std::string_view insert = {}) {
        *error = ora_error(code, insert);
        return false;
    }
    bool at(size_t i, std::string_view upper_word) const { return i < tokens.size() && is_word(tokens[i], upper_word); }
    bool punct_at(size_t i, std::string_view punct) const { return i < tokens.size() && is_punct(tokens[i], punct); }
};

// ---- Structure (sql_front_query.cpp) ------------------------------------------

// Parenthesis depths and partners; ORA-00907 / 00936 for unbalanced ones.
bool scan_parentheses(FrontState& state);
// Finds every query block in [begin, end) and its clauses.
void find_blocks(FrontState& state, size_t begin, size_t end);
// Resolves the FROM lists of the blocks in [begin, end) and adds their edits.
bool translate_blocks(FrontState& state, size_t begin, size_t end);
// The select-list columns of the block that starts at select_pos.
bool block_columns(FrontState& state, size_t select_pos, std::vector<SelectColumn>* out, bool* all_typed);
// Adds the partition conditions of a block to its WHERE clause.
void splice_conditions(FrontState& state, const std::vector<std::string>& conditions, size_t where_pos,
                       size_t where_end, size_t insert_at);
// The query statement rule: blocks, tail clauses, columns.
bool translate_query(FrontState& state);

// ---- Names (sql_front_names.cpp) ----------------------------------------------

// Words that end a table reference instead of being its alias.
bool is_clause_word(const Token& token);
// Parses a table reference at *pos.
bool parse_table_ref(FrontState& state, size_t* pos, size_t end, bool allow_alias, TableRefSyntax* out);
// Resolves it through the dictionary, synonyms, catalogue and links.
bool resolve_table(FrontState& state, const TableRefSyntax& ref, ResolvedTable* out);
// Resolves a name given as owner (or "") and name.
bool resolve_name(FrontState& state, const std::string& owner, const std::string& name, const std::string& link,
                  ResolvedTable* out);
// The condition (SQLite text) of a named partition of a resolved table,
// its key column qualified by `qualifier`.
bool partition_condition(FrontState& state, const ResolvedTable& table, const std::string& partition,
                         const std::string& qualifier, std::string* out);
// Replaces a parsed reference by its SQLite form and drops its partition
// clause; with alias_with_as an alias gets the AS that UPDATE and DELETE need.
void edit_table_ref(FrontState& state, const TableRefSyntax& ref, const ResolvedTable& table, bool alias_with_as);
// Columns of a resolved table.
bool table_columns(FrontState& state, const ResolvedTable& table, std::vector<DictColumn>* out);
bool check_link(FrontState& state, const std::string& link);

// ---- Token rules (sql_front.cpp) ----------------------------------------------

// The rules that apply to every token of a range not yet edited: binds,
// the empty string, SYSDATE, EXTRACT, ROWID, CAST, MINUS, datetime literals.
bool apply_token_rules(FrontState& state, size_t begin, size_t end);
// The store conversion around an expression written into a column.
void wrap_store(FrontState& state, size_t begin, size_t end, const StoreSpec& spec);
StoreSpec store_spec_for(const FrontState& state, const std::string& owner, const std::string& table,
                         const DictColumn& column);

// ---- Statement rules (sql_front_dml.cpp, sql_front_ddl.cpp, sql_front_control.cpp) ----

bool translate_insert(FrontState& state);
bool translate_update(FrontState& state);
bool translate_delete(FrontState& state);
bool translate_create(FrontState& state);
bool translate_drop(FrontState& state);
bool translate_truncate(FrontState& state);
bool translate_alter(FrontState& state);
bool translate_lock(FrontState& state);
bool translate_commit(FrontState& state);
bool translate_rollback(FrontState& state);
bool translate_set_transaction(FrontState& state);
bool translate_block(FrontState& state);

// ---- Helpers ----------------------------------------------------------------

// The SQLite text of an expression that stands alone (DEFAULT, CHECK,
// partition bounds); binds are refused (ORA-01027).
bool translate_fragment(const FrontContext& context, std::string_view text, std::string* out, OraError* error);
// The source text of tokens [begin, end), as written.
std::string source_text(const FrontState& state, size_t begin, size_t end);

// An identifier at i (kWord or kQuoted) as its Oracle name.
bool identifier_at(const FrontState& state, size_t i, std::string* name);
// The index after the expression that starts at i: the first token at the
// same depth among the stop words or ",", or a closing parenthesis.
size_t expression_end(const FrontState& state, size_t i, size_t end, std::initializer_list<std::string_view> stops);
// "ORACLE name" of an expression: tokens without blanks, words upper case.
std::string expression_name(const Tokens& tokens, size_t begin, size_t end);

}  // namespace zeloci
