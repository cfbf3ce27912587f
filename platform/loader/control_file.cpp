// The control-file grammar the stand-in reads:
//   [OPTIONS (key=value, ...)] [UNRECOVERABLE] LOAD [DATA] INFILE file
//   ["FIX n"] [PRESERVE BLANKS] INTO TABLE name [index options]
//   INSERT|APPEND|REPLACE|TRUNCATE ( field, ... )
// with fields
//   name [POSITION(s:e)] CHAR[(n)] | DOUBLE | BINARY_DOUBLE | DATE "mask" |
//   TIMESTAMP "mask" | INTERVAL YEAR TO MONTH | INTERVAL DAY TO SECOND |
//   RAW[(n)] | [EXPRESSION] "sql"   (no type: CHAR)
//   [TERMINATED BY 'x'] [ENCLOSED BY 'y'] [NULLIF name=BLANKS]
#include <cctype>
#include <cstdlib>

#include "platform/loader/loader.h"

namespace loader {
namespace {

enum class TokenKind { kWord, kDoubleQuoted, kSingleQuoted, kPunct, kEnd };

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::string text;  // a quoted token without its quotes
    std::string raw;   // as written
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool tokenize(const std::string& text, std::vector<Token>* tokens, std::string* error) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        if (c == '"' || c == '\'') {
            t.kind = c == '"' ? TokenKind::kDoubleQuoted : TokenKind::kSingleQuoted;
            size_t j = i + 1;
            for (;;) {
                if (j >= text.size()) {
                    *error = "unbalanced quotes in the control file";
                    return false;
                }
                if (text[j] == c) {
                    if (j + 1 < text.size() && text[j + 1] == c) {
                        t.text.push_back(c);
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text.push_back(text[j++]);
            }
            t.raw = text.substr(i, j + 1 - i);
            i = j + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
                   static_cast<unsigned char>(c) >= 0x80) {
            size_t j = i;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' ||
                                       text[j] == '$' || text[j] == '#' || static_cast<unsigned char>(text[j]) >= 0x80))
                ++j;
            t.kind = TokenKind::kWord;
            t.text = t.raw = text.substr(i, j - i);
            i = j;
        } else {
            t.kind = TokenKind::kPunct;
            t.text = t.raw = std::string(1, c);
            ++i;
        }
        tokens->push_back(t);
    }
    tokens->push_back(Token{});
    return true;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    bool parse(ControlFile* control, std::string* error) {
        error_ = error;
        if (is_word("OPTIONS")) {
            ++at_;
            if (!expect_punct("(") || !options(control)) return false;
        }
        if (is_word("UNRECOVERABLE")) {
            ++at_;
            control->unrecoverable = true;
        }
        if (!expect_word("LOAD")) return false;
        if (is_word("DATA")) ++at_;
        if (!expect_word("INFILE")) return false;
        if (!value_token(&control->infile)) return fail("a file name after INFILE");
        if (peek().kind == TokenKind::kDoubleQuoted) {
            const std::string processing = upper(peek().text);
            ++at_;
            if (processing.rfind("FIX", 0) == 0) {
                control->fix = std::atoi(processing.c_str() + 3);
                if (control->fix <= 0) return fail("a record length after FIX");
            }
        }
        if (is_word("PRESERVE")) {
            ++at_;
            if (!expect_word("BLANKS")) return false;
            control->preserve_blanks = true;
        }
        if (!expect_word("INTO") || !expect_word("TABLE")) return false;
        if (!name(&control->table, &control->table_display)) return fail("a table name");
        while (peek().kind == TokenKind::kPunct && (peek().text == "." || peek().text == "@")) {
            std::string part;
            std::string display;
            const std::string dot = peek().text;
            ++at_;
            if (!name(&part, &display)) return fail("a table name");
            control->table += dot + part;
            control->table_display += dot + display;
        }
        // Index options stand between the table and the load method.
        int depth = 0;
        for (;;) {
            const Token& t = peek();
            if (t.kind == TokenKind::kEnd) return fail("a load method");
            if (depth == 0 && t.kind == TokenKind::kWord) {
                const std::string w = upper(t.text);
                if ((w == "INSERT" || w == "APPEND" || w == "REPLACE" || w == "TRUNCATE") && peek(1).text == "(" &&
                    peek(1).kind == TokenKind::kPunct) {
                    control->method = w;
                    ++at_;
                    break;
                }
            }
            if (t.kind == TokenKind::kPunct && t.text == "(") ++depth;
            if (t.kind == TokenKind::kPunct && t.text == ")") --depth;
            ++at_;
        }
        if (!expect_punct("(")) return false;
        for (;;) {
            FieldSpec f;
            if (!field(&f)) return false;
            control->fields.push_back(f);
            if (is_punct(",")) {
                ++at_;
                continue;
            }
            if (!expect_punct(")")) return false;
            break;
        }
        if (peek().kind != TokenKind::kEnd) return fail("the end of the control file");
        return true;
    }

private:
    const Token& peek(size_t ahead = 0) const {
        const size_t i = at_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }
    bool is_word(const char* w) const { return peek().kind == TokenKind::kWord && upper(peek().text) == w; }
    bool is_punct(const char* p) const { return peek().kind == TokenKind::kPunct && peek().text == p; }
    bool fail(const std::string& expected) {
        *error_ = "control file: expected " + expected + " near \"" + peek().raw + "\"";
        return false;
    }
    bool expect_word(const char* w) {
        if (!is_word(w)) return fail(w);
        ++at_;
        return true;
    }
    bool expect_punct(const char* p) {
        if (!is_punct(p)) return fail(std::string("\"") + p + "\"");
        ++at_;
        return true;
    }
    bool value_token(std::string* out) {
        const Token& t = peek();
        if (t.kind == TokenKind::kPunct || t.kind == TokenKind::kEnd) return false;
        *out = t.text;
        ++at_;
        return true;
    }
    bool name(std::string* raw, std::string* display) {
        const Token& t = peek();
        if (t.kind != TokenKind::kWord && t.kind != TokenKind::kDoubleQuoted) return false;
        *raw = t.raw;
        *display = t.kind == TokenKind::kWord ? upper(t.text) : t.text;
        ++at_;
        return true;
    }
    bool number(int32_t* out) {
        if (peek().kind != TokenKind::kWord) return false;
        char* end = nullptr;
        const long v = std::strtol(peek().text.c_str(), &end, 10);
        if (end == nullptr || *end != '\0' || v < 0 || v > 1000000000) return false;
        *out = static_cast<int32_t>(v);
        ++at_;
        return true;
    }
    bool options(ControlFile* control) {
        for (;;) {
            if (is_punct(")")) {
                ++at_;
                return true;
            }
            if (is_punct(",")) {
                ++at_;
                continue;
            }
            std::string key;
            std::string value;
            if (peek().kind != TokenKind::kWord) return fail("an option name");
            key = upper(peek().text);
            ++at_;
            if (!expect_punct("=") || !value_token(&value)) return fail("an option value");
            control->options[key] = value;
        }
    }
    bool quoted_string(std::string* out) {
        const Token& t = peek();
        if (t.kind != TokenKind::kSingleQuoted && t.kind != TokenKind::kDoubleQuoted) return false;
        *out = t.text;
        ++at_;
        return true;
    }
    bool length_in_parentheses(int32_t* length) {
        if (!is_punct("(")) return true;
        ++at_;
        return number(length) && expect_punct(")");
    }
    bool field(FieldSpec* f) {
        if (!name(&f->name, &f->display)) return fail("a column name");
        if (is_word("POSITION")) {
            ++at_;
            if (!expect_punct("(") || !number(&f->start) || !expect_punct(":") || !number(&f->end) ||
                !expect_punct(")"))
                return fail("POSITION(start:end)");
            if (f->start < 1 || f->end < f->start) return fail("a valid POSITION");
            f->has_position = true;
        }
        if (is_word("CHAR")) {
            ++at_;
            f->type = FieldType::kChar;
            if (!length_in_parentheses(&f->length)) return false;
        } else if (is_word("DOUBLE") || is_word("BINARY_DOUBLE")) {
            ++at_;
            f->type = FieldType::kDouble;
        } else if (is_word("DATE") || is_word("TIMESTAMP")) {
            f->type = is_word("DATE") ? FieldType::kDate : FieldType::kTimestamp;
            ++at_;
            if (!quoted_string(&f->mask)) return fail("a date mask");
        } else if (is_word("INTERVAL")) {
            ++at_;
            if (is_word("YEAR")) {
                ++at_;
                if (!expect_word("TO") || !expect_word("MONTH")) return false;
                f->type = FieldType::kIntervalYm;
            } else {
                if (!expect_word("DAY") || !expect_word("TO") || !expect_word("SECOND")) return false;
                f->type = FieldType::kIntervalDs;
            }
        } else if (is_word("RAW")) {
            ++at_;
            f->type = FieldType::kRaw;
            if (!length_in_parentheses(&f->length)) return false;
        } else if (is_word("EXPRESSION") || peek().kind == TokenKind::kDoubleQuoted) {
            if (is_word("EXPRESSION")) ++at_;
            f->type = FieldType::kExpression;
            if (!quoted_string(&f->expression)) return fail("an expression");
            return true;
        } else if (!is_word("TERMINATED") && !is_word("ENCLOSED") && !is_word("NULLIF") && !is_punct(",") &&
                   !is_punct(")")) {
            return fail("a field type");
        }
        for (;;) {
            if (is_word("TERMINATED")) {
                ++at_;
                if (!expect_word("BY") || !quoted_string(&f->terminator)) return fail("a terminator");
            } else if (is_word("ENCLOSED")) {
                ++at_;
                if (!expect_word("BY") || !quoted_string(&f->enclosure)) return fail("an enclosure");
            } else if (is_word("NULLIF")) {
                ++at_;
                std::string raw;
                std::string display;
                if (!name(&raw, &display) || !expect_punct("=") || !expect_word("BLANKS"))
                    return fail("NULLIF column=BLANKS");
                f->nullif_blanks = true;
            } else {
                return true;
            }
        }
    }

    std::vector<Token> tokens_;
    size_t at_ = 0;
    std::string* error_ = nullptr;
};

}  // namespace

bool parse_control(const std::string& text, ControlFile* control, std::string* error) {
    std::vector<Token> tokens;
    if (!tokenize(text, &tokens, error)) return false;
    Parser parser(std::move(tokens));
    return parser.parse(control, error);
}

}  // namespace loader
