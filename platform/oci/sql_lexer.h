// The tokens of an Oracle SQL text, for the SQL front.
//
// Blanks and plain comments separate tokens and are dropped; an optimizer
// hint (/*+ ... */) is kept on the token that follows it, so that it can be
// written back as a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeloci {

enum class TokenKind : uint8_t {
    kWord,    // unquoted identifier or keyword; `upper` holds it folded
    kQuoted,  // "identifier"; `text` holds it without the quotes
    kString,  // 'literal'; `text` holds the value ('' undoubled)
    kNumber,  // 12, 1.5, .5, 1e3
    kBind,    // :name, :"name", :1; `text` holds the normalised name
    kPunct,   // ( ) , . ; = < > <= >= <> != || + - * / @ and the rest
    kRaw,     // text the front writes for SQLite as it stands
};

struct Token {
    TokenKind kind = TokenKind::kPunct;
    std::string text;
    std::string upper;      // kWord: upper case; kPunct: the same as text
    std::string hint;       // a hint comment written just before this token
    uint32_t offset = 0;    // byte offset in the source text
    bool national = false;  // kString: N'...'
};

using Tokens = std::vector<Token>;

// Splits an SQL text. False for an unterminated literal, quoted name or
// comment (*bad_offset then tells where it starts).
bool lex_sql(std::string_view sql, Tokens* out, uint32_t* bad_offset);

// The name a placeholder stands for: ":\"COL\"" -> COL (as written),
// ":col" -> COL, ":1" -> 1. Also accepts the name without its colon.
std::string normalise_bind_name(std::string_view placeholder);

// Token tests.
bool is_word(const Token& token, std::string_view upper_word);
bool is_punct(const Token& token, std::string_view punct);
bool is_identifier(const Token& token);  // kWord or kQuoted
// An identifier's Oracle name: an unquoted one folded to upper case.
std::string identifier_name(const Token& token);

// SQL text for SQLite from tokens: one blank between tokens, hints written
// back as comments, literals and quoted names re-quoted.
std::string render_tokens(const Tokens& tokens, size_t begin = 0, size_t end = SIZE_MAX);
// The SQL form of one token.
std::string render_token(const Token& token);

// Quoting for SQLite: "name" with " doubled, 'text' with ' doubled.
std::string quote_identifier(std::string_view name);
std::string quote_literal(std::string_view text);

// Tokens made by rewrite rules.
Token raw_token(std::string text);
Token word_token(std::string_view word);
Token punct_token(std::string_view punct);
Token quoted_token(std::string_view name);
Token string_token(std::string_view value);

}  // namespace zeloci
