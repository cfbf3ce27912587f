// Tokens of Oracle SQL texts.
#include "sql_lexer.h"

namespace zeloci {
namespace {

// Cuts SQL text into tokens and writes tokens back as SQL. lex_sql makes one left-to-right pass,
// dropping whitespace and plain comments but carrying hint comments forward to the next token.
// Strings, quoted names and binds are stored decoded, without their delimiters, and render_token
// puts delimiters and escapes back. The small constructors at the end build tokens from bare
// values in the same form, so they can be mixed with lexed ones before render_tokens joins a
// range.
bool is_word_start(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// Digits, "_", "$" and "#" may continue a word but not start one. Bytes from 0x80 up count as
// letters, so a multi-byte UTF-8 character is never split.
bool is_word_char(unsigned char c) {
    return is_word_start(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Folds ASCII letters only, whatever the locale; bytes of multi-byte characters pass through
// unchanged.
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

constexpr std::string_view kTwoCharPuncts[] = {"||", "<=", ">=", "<>", "!=", "^=", "~=", ":=", "=>", "**", ".."};

// The closing delimiter of a q'X...X' literal.
char closing_quote_delimiter(char open) {
    switch (open) {
        case '[': return ']';
        case '{': return '}';
        case '(': return ')';
        case '<': return '>';
        default: return open;
    }
}

// A previous token after which "." starts a member, not a number.
bool ends_operand(const Tokens& tokens) {
    // Tells "t.5", read as "t", "." and "5", from "= .5", where ".5" is one number.
    if (tokens.empty()) return false;
    const Token& last = tokens.back();
    return last.kind == TokenKind::kWord || last.kind == TokenKind::kQuoted || is_punct(last, ")");
}

}  // namespace

// On failure returns false with bad_offset at the start of the unterminated comment, string or
// name, and out keeps the tokens read before it. On success bad_offset is not written.
bool lex_sql(std::string_view sql, Tokens* out, uint32_t* bad_offset) {
    out->clear();
    std::string pending_hint;
    size_t i = 0;
    const size_t n = sql.size();
    // Each token takes over the hints gathered since the previous one; the swap leaves
    // pending_hint empty, so no hint is attached twice.
    auto push = [&](Token token, size_t start) {
        token.offset = static_cast<uint32_t>(start);
        token.hint.swap(pending_hint);
        out->push_back(std::move(token));
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(sql[i]);
        size_t start = i;
        if (is_space(c)) {
            ++i;
            continue;
        }
        // Comments are tested before punctuation, otherwise "--" would come out as two minus
        // tokens.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t end = sql.find('\n', i);
            if (end == std::string_view::npos) end = n;
            if (i + 2 < n && sql[i + 2] == '+') {
                // Written back as a block comment: a "*/" inside must not end it.
                std::string hint(sql.substr(i + 2, end - i - 2));
                for (size_t at = hint.find("*/"); at != std::string::npos; at = hint.find("*/", at)) hint.replace(at, 2, "* /");
                pending_hint += "/*" + hint + " */";
            }
            i = end;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            if (end == std::string_view::npos) {
                *bad_offset = static_cast<uint32_t>(i);
                return false;
            }
            if (i + 2 < n && sql[i + 2] == '+') pending_hint += std::string(sql.substr(i, end + 2 - i));
            i = end + 2;
            continue;
        }
        Token token;
        // start still points at the N, so the token's offset covers the prefix, while c is changed
        // to a quote to send the rest through the plain string branch.
        if ((c == 'n' || c == 'N') && i + 1 < n && sql[i + 1] == '\'') {
            token.national = true;
            ++i;
            c = '\'';
        }
        // Must come before the word branch, which would take the q as a name. Only the closing
        // delimiter directly followed by a quote ends the literal, so q'[it's]' yields it's.
        if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'') {
            char close = closing_quote_delimiter(sql[i + 2]);
            size_t end = i + 3;
            while (end + 1 < n && !(sql[end] == close && sql[end + 1] == '\'')) ++end;
            if (end + 1 >= n) {
                *bad_offset = static_cast<uint32_t>(start);
                return false;
            }
            token.kind = TokenKind::kString;
            token.text = std::string(sql.substr(i + 3, end - i - 3));
            i = end + 2;
            push(std::move(token), start);
            continue;
        }
        if (c == '\'') {
            token.kind = TokenKind::kString;
            ++i;
            while (true) {
                if (i >= n) {
                    *bad_offset = static_cast<uint32_t>(start);
                    return false;
                }
                if (sql[i] == '\'') {
                    // A doubled quote is one quote inside the value: 'it''s' is stored as it's.
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        token.text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.text += sql[i++];
            }
            push(std::move(token), start);
            continue;
        }
        if (c == '"') {
            size_t end = sql.find('"', i + 1);
            if (end == std::string_view::npos) {
                *bad_offset = static_cast<uint32_t>(start);
                return false;
            }
            token.kind = TokenKind::kQuoted;
            token.text = std::string(sql.substr(i + 1, end - i - 1));
            i = end + 1;
            push(std::move(token), start);
            continue;
        }
        // The character after the colon decides: ":id" and ":1" are binds, while ":=" falls
        // through to punctuation.
        if (c == ':' && i + 1 < n &&
            (is_word_start(static_cast<unsigned char>(sql[i + 1])) || is_digit(static_cast<unsigned char>(sql[i + 1])) ||
             sql[i + 1] == '"')) {
            size_t end = i + 1;
            if (sql[end] == '"') {
                end = sql.find('"', end + 1);
                if (end == std::string_view::npos) {
                    *bad_offset = static_cast<uint32_t>(start);
                    return false;
                }
                ++end;
            } else {
                while (end < n && is_word_char(static_cast<unsigned char>(sql[end]))) ++end;
            }
            token.kind = TokenKind::kBind;
            token.text = normalise_bind_name(sql.substr(i, end - i));
            i = end;
            push(std::move(token), start);
            continue;
        }
        if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(static_cast<unsigned char>(sql[i + 1])) &&
                            !ends_operand(*out))) {
            size_t end = i;
            while (end < n && is_digit(static_cast<unsigned char>(sql[end]))) ++end;
            // A dot followed by another dot is left alone, so "1..10" gives "1", ".." and "10".
            if (end < n && sql[end] == '.' && !(end + 1 < n && sql[end + 1] == '.')) {
                ++end;
                while (end < n && is_digit(static_cast<unsigned char>(sql[end]))) ++end;
            }
            // The exponent is taken only when a digit follows: "2e-5" is one number, but "2e"
            // gives the number "2" and the word "e".
            if (end < n && (sql[end] == 'e' || sql[end] == 'E')) {
                size_t exp = end + 1;
                if (exp < n && (sql[exp] == '+' || sql[exp] == '-')) ++exp;
                if (exp < n && is_digit(static_cast<unsigned char>(sql[exp]))) {
                    end = exp;
                    while (end < n && is_digit(static_cast<unsigned char>(sql[end]))) ++end;
                }
            }
            token.kind = TokenKind::kNumber;
            token.text = std::string(sql.substr(i, end - i));
            i = end;
            push(std::move(token), start);
            continue;
        }
        if (is_word_start(c)) {
            size_t end = i;
            while (end < n && is_word_char(static_cast<unsigned char>(sql[end]))) ++end;
            token.kind = TokenKind::kWord;
            token.text = std::string(sql.substr(i, end - i));
            token.upper = upper_ascii(token.text);
            i = end;
            push(std::move(token), start);
            continue;
        }
        token.kind = TokenKind::kPunct;
        token.text = std::string(1, static_cast<char>(c));
        // Pairs are tried before the single character is accepted. At the last byte substr returns
        // one character, which matches no pair. Any byte not handled earlier becomes a token here,
        // so the loop always advances.
        for (std::string_view two : kTwoCharPuncts) {
            if (sql.substr(i, 2) == two) {
                token.text = std::string(two);
                break;
            }
        }
        token.upper = token.text;
        i += token.text.size();
        push(std::move(token), start);
    }
    // Hints after the last token have nothing to attach to, so an empty raw token carries them;
    // render_tokens prints its hint and skips its text.
    if (!pending_hint.empty()) {
        Token tail = raw_token("");
        tail.hint.swap(pending_hint);
        tail.offset = static_cast<uint32_t>(n);
        out->push_back(std::move(tail));
    }
    return true;
}

// Works with or without the leading colon. ":id" and "ID" both give ID, while :"Id" keeps its case
// as Id.
std::string normalise_bind_name(std::string_view placeholder) {
    if (!placeholder.empty() && placeholder.front() == ':') placeholder.remove_prefix(1);
    if (placeholder.size() >= 2 && placeholder.front() == '"' && placeholder.back() == '"') {
        return std::string(placeholder.substr(1, placeholder.size() - 2));
    }
    return upper_ascii(placeholder);
}

// upper_word must already be upper case. A quoted "SELECT" never matches, because its kind
// differs.
bool is_word(const Token& token, std::string_view upper_word) {
    return token.kind == TokenKind::kWord && token.upper == upper_word;
}

// Compares the whole token, so "<" does not match "<=", nor does ")" match a string holding that
// character.
bool is_punct(const Token& token, std::string_view punct) {
    return token.kind == TokenKind::kPunct && token.text == punct;
}

bool is_identifier(const Token& token) { return token.kind == TokenKind::kWord || token.kind == TokenKind::kQuoted; }

// Unquoted names fold to upper case and quoted ones stay as written, so emp and "EMP" give the
// same name.
std::string identifier_name(const Token& token) {
    return token.kind == TokenKind::kWord ? token.upper : token.text;
}

std::string quote_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Reverses the decoding in lex_sql; literals read in the q'[...]' form also come back in this
// plain form.
std::string quote_literal(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string render_token(const Token& token) {
    switch (token.kind) {
        case TokenKind::kQuoted: return quote_identifier(token.text);
        case TokenKind::kString: return quote_literal(token.text);
        // Quoting keeps the stored name exact when lexed again: :id is written as :"ID", which
        // normalises to ID once more.
        case TokenKind::kBind: return ":" + quote_identifier(token.text);
        default: return token.text;
    }
}

// Renders the half-open range [begin, end), with end clipped to the token count; an empty range
// gives an empty string. The single space between pieces keeps neighbours from fusing, such as two
// minus tokens turning into a comment.
std::string render_tokens(const Tokens& tokens, size_t begin, size_t end) {
    std::string out;
    if (end > tokens.size()) end = tokens.size();
    for (size_t i = begin; i < end; ++i) {
        const Token& token = tokens[i];
        if (!token.hint.empty()) {
            if (!out.empty()) out += ' ';
            out += token.hint;
        }
        std::string text = render_token(token);
        if (text.empty()) continue;
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

Token raw_token(std::string text) {
    Token token;
    token.kind = TokenKind::kRaw;
    token.text = std::move(text);
    // Copies from token.text because the parameter has already been moved from.
    token.upper = token.text;
    return token;
}

// The text is rendered exactly as given, without quoting; the folded copy is what is_word
// compares.
Token word_token(std::string_view word) {
    Token token;
    token.kind = TokenKind::kWord;
    token.text = std::string(word);
    token.upper = upper_ascii(word);
    return token;
}

Token punct_token(std::string_view punct) {
    Token token;
    token.kind = TokenKind::kPunct;
    token.text = std::string(punct);
    token.upper = token.text;
    return token;
}

// Takes the bare name; render_token adds the quotes, so passing them in would double them.
Token quoted_token(std::string_view name) {
    Token token;
    token.kind = TokenKind::kQuoted;
    token.text = std::string(name);
    return token;
}

// Takes the unescaped value, as lex_sql stores it; escaping happens at rendering.
Token string_token(std::string_view value) {
    Token token;
    token.kind = TokenKind::kString;
    token.text = std::string(value);
    return token;
}

}  // namespace zeloci
