// Sub-queries and text analysis that the engine's SELECT generation asks
// ZELGATE for.
#include "platform/gate/module/gate_generation.h"

#include <cctype>

#include "platform/gate/module/gate_services_impl.h"

namespace {

bool is_name_char(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '_' || c == '$' || c == '#' || u >= 0x80;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The word at position at, in any letter case, standing alone on its left.
bool word_at(const char* text, int32_t length, int32_t at, const char* word, int32_t word_length) {
    if (at + word_length > length) return false;
    if (at > 0 && is_name_char(text[at - 1])) return false;
    for (int32_t i = 0; i < word_length; ++i)
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

// first BY at position at: the first word, white space, BY, and no name
// character after it.
bool phrase_at(const char* text, int32_t length, int32_t at, const char* first, int32_t first_length) {
    if (!word_at(text, length, at, first, first_length)) return false;
    int32_t p = at + first_length;
    if (p >= length || !is_space(text[p])) return false;
    while (p < length && is_space(text[p])) ++p;
    if (!word_at(text, length, p, "BY", 2)) return false;
    p += 2;
    return p >= length || !is_name_char(text[p]);
}

}  // namespace

Status gate_subquery(TableHandle*, SqlTextBuffer* buffer, const char* text, int32_t length) {
    if (length > 0 && text == nullptr) return kStatusUnknownRequest;
    return gate_sqlbuf_append_to(text, length, buffer);
}

Status gate_subquery_repeat(TableHandle* table, SqlTextBuffer* buffer, const char* text, int32_t length,
                            int32_t) {
    return gate_subquery(table, buffer, text, length);
}

Status gate_analyse_sql_text(const char* text, int32_t length, SqlTextSummary* summary) {
    if (summary == nullptr || (length > 0 && text == nullptr)) return kStatusUnknownRequest;
    summary->has_order_by = 0;
    summary->has_group_by = 0;
    char quote = 0;
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (quote != 0) {
            // A doubled quote inside a quoted text stands for itself and
            // reads as closing and opening again.
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        if (phrase_at(text, length, i, "ORDER", 5)) summary->has_order_by = 1;
        if (phrase_at(text, length, i, "GROUP", 5)) summary->has_group_by = 1;
    }
    return 0;
}
