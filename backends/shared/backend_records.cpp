// Option sets, supplied option values and table names of the back ends.
#include "backends/shared/backend_records.h"

#include <cstring>

#include "common/runtime.h"

namespace {

constexpr char kQuote = '"';
constexpr char kPeriod = '.';

OptionEntry* entry_table(HostPool* pool, int32_t count) {
    const size_t bytes = sizeof(OptionEntry) * static_cast<size_t>(count);
    auto* table = static_cast<OptionEntry*>(pool_alloc(pool, bytes, kBackendAllocFlags));
    if (table == nullptr) return nullptr;
    std::memset(table, 0, bytes);
    for (int32_t i = 0; i < count; ++i) {
        auto* value = static_cast<OptionValue*>(pool_alloc(pool, sizeof(OptionValue), kBackendAllocFlags));
        if (value == nullptr) return nullptr;
        std::memset(value, 0, sizeof *value);
        table[i].value = value;
    }
    return table;
}

bool identifier_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || c >= 0x80;
}

// The end of the part that starts at i, or -1 when it is not well formed.
int32_t part_end(const char* text, int32_t length, int32_t i) {
    if (i >= length) return -1;
    if (text[i] == kQuote) {
        // Oracle's quoted names hold no double quote, and are never empty.
        int32_t k = i + 1;
        while (k < length && text[k] != kQuote) ++k;
        return k < length && k > i + 1 ? k + 1 : -1;
    }
    int32_t k = i;
    while (k < length && identifier_byte(static_cast<unsigned char>(text[k]))) ++k;
    return k > i ? k : -1;
}

}  // namespace

Status backend_option_set(HostPool* pool, int32_t common_count, int32_t engine_count, OptionSet** set) {
    *set = nullptr;
    auto* s = static_cast<OptionSet*>(pool_alloc(pool, sizeof(OptionSet), kBackendAllocFlags));
    if (s == nullptr) return kStatusOutOfMemory;
    std::memset(s, 0, sizeof *s);
    s->pool = pool;
    s->common_table = entry_table(pool, common_count);
    if (s->common_table == nullptr) return kStatusOutOfMemory;
    s->engine_table = entry_table(pool, engine_count);
    if (s->engine_table == nullptr) return kStatusOutOfMemory;
    s->common_count = common_count;
    s->engine_count = engine_count;
    *set = s;
    return 0;
}

Status backend_option_value(OptionSet* set, OptionEntry* entry, const char* text, int32_t length, bool dbms_too) {
    if (length < 0) length = 0;
    OptionText* forms[2] = {&entry->value->given, dbms_too ? &entry->value->dbms : nullptr};
    for (OptionText* form : forms) {
        if (form == nullptr) continue;
        auto* copy = static_cast<char*>(pool_alloc(set->pool, static_cast<size_t>(length) + 1, kBackendAllocFlags));
        if (copy == nullptr) return kStatusOutOfMemory;
        if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
        copy[length] = '\0';
        *form = OptionText{length, length + 1, copy, set->pool};
    }
    entry->has_value = 1;
    entry->defaulted = 1;
    return 0;
}

bool backend_name_well_formed(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) return false;
    int32_t i = 0;
    for (;;) {
        const int32_t end = part_end(text, length, i);
        if (end < 0) return false;
        if (end == length) return true;
        if (text[end] != kPeriod) return false;
        i = end + 1;
    }
}

int32_t backend_quote_whole_name(const char* text, int32_t length, char* destination, int32_t size) {
    const int32_t written = quote_name(text, length, destination, size);
    return written < 0 ? 0 : written;
}
