// ZELGATE's generic option parser. The text is a sequence of NAME=value
// items separated by blanks. A value is a bare word (parentheses inside it
// balanced), a quoted text ("..." or '...', a doubled quote standing for
// one), or a parenthesised list of items, each a value or name=value. Names
// and aliases match without regard to case, in the engine's table first and
// then in the common table.
//
// No value text ever goes into a message insert: credentials must not reach
// the log. Inserts carry only option names.
#include <cstring>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "engine/core/gate_services.h"
#include "platform/gate/module/gate_options.h"

namespace {

constexpr uint32_t kEntryFlagReported = 0x10;  // the parser reports such an engine entry in the result
constexpr int32_t kEngineLibnameCount = kLibnameOptionCount;
constexpr int32_t kShownNameMax = 32;
constexpr char kNameNotShown[] = "(name not shown)";
// Room for the DBMS form of a text: no encoding takes more than four bytes
// for one byte of the host's.
constexpr int32_t kTranscodeGrowth = 4;

struct Part {
    std::string text;
    char quote = 0;  // '"' or '\'' when the part was quoted
};

struct Item {
    Part first;
    bool has_second = false;
    Part second;
};

struct Cursor {
    const char* text;
    int32_t length;
    int32_t at = 0;

    bool done() const { return at >= length; }
    char peek() const { return text[at]; }
    void skip_blanks() {
        while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at;
    }
    bool is_blank() const { return peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'; }
};

struct Found {
    OptionEntry* entry = nullptr;
    int32_t index = -1;
    bool engine = false;
};

bool name_matches(const OptionEntry& entry, const char* name, int32_t length) {
    for (int i = 0; i < entry.name_count && i < kOptionMaxNames; ++i) {
        const char* candidate = entry.names[i];
        if (candidate != nullptr &&
            equal_collated(name, length, candidate, static_cast<int32_t>(std::strlen(candidate))) != 0)
            return true;
    }
    return false;
}

Found find_entry(OptionParseRequest* request, const char* name, int32_t length) {
    Found f;
    for (int32_t i = 0; request->table != nullptr && i < request->entry_count; ++i)
        if (name_matches(request->table[i], name, length)) return {&request->table[i], i, true};
    OptionSet* set = request->option_set;
    for (int32_t i = 0; set->common_table != nullptr && i < set->common_count; ++i)
        if (name_matches(set->common_table[i], name, length)) return {&set->common_table[i], i, false};
    return f;
}

// A name is shown in a message only when it reads as an option name and
// does not stand right after a credential, where it may be a stray piece of
// a password written with a blank in it.
bool name_showable(const char* name, int32_t length, bool after_credential) {
    if (after_credential || length <= 0 || length > kShownNameMax) return false;
    if (name[0] >= '0' && name[0] <= '9') return false;
    for (int32_t i = 0; i < length; ++i) {
        char c = name[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

Status refuse_with_name(Status status, const char* name, int32_t length) {
    std::string insert(name, static_cast<size_t>(length));
    host_msg_set_inserts(1, insert.c_str(), static_cast<int32_t>(insert.size()) + 1);
    return status;
}

Status refuse_entry(const OptionEntry& entry, int message, Status generic) {
    Status status = entry.message_ids[message] != 0 ? status_from_bits(0x80000000u | entry.message_ids[message])
                                                     : generic;
    const char* name = entry.names[0] != nullptr ? entry.names[0] : "";
    return refuse_with_name(status, name, static_cast<int32_t>(std::strlen(name)));
}

// A quoted part: the opening quote is at the cursor. False when it is not
// closed.
bool read_quoted(Cursor& c, Part* part) {
    char quote = c.peek();
    part->quote = quote;
    ++c.at;
    while (!c.done()) {
        char ch = c.peek();
        ++c.at;
        if (ch != quote) {
            part->text.push_back(ch);
        } else if (!c.done() && c.peek() == quote) {
            part->text.push_back(quote);
            ++c.at;
        } else {
            return true;
        }
    }
    return false;
}

// A bare part: up to a blank (and inside a list also ",", "=" or ")") at
// parenthesis depth 0. False when a parenthesis is not closed.
bool read_bare(Cursor& c, Part* part, bool in_list) {
    int depth = 0;
    while (!c.done()) {
        char ch = c.peek();
        if (depth == 0) {
            if (c.is_blank()) break;
            if (in_list && (ch == ',' || ch == '=' || ch == ')')) break;
        }
        if (ch == '(') ++depth;
        if (ch == ')' && depth > 0) --depth;
        part->text.push_back(ch);
        ++c.at;
    }
    return depth == 0;
}

bool read_part(Cursor& c, Part* part, bool in_list) {
    if (c.peek() == '"' || c.peek() == '\'') return read_quoted(c, part);
    return read_bare(c, part, in_list);
}

// The items of a parenthesised list; the "(" is at the cursor. False when
// the list or a part of it is not closed.
bool read_list(Cursor& c, std::vector<Item>* items) {
    ++c.at;
    for (;;) {
        while (!c.done() && (c.is_blank() || c.peek() == ',')) ++c.at;
        if (c.done()) return false;
        if (c.peek() == ')') {
            ++c.at;
            return true;
        }
        Item item;
        if (!read_part(c, &item.first, true)) return false;
        c.skip_blanks();
        if (!c.done() && c.peek() == '=') {
            ++c.at;
            c.skip_blanks();
            if (c.done()) return false;
            item.has_second = true;
            if (!read_part(c, &item.second, true)) return false;
        }
        items->push_back(std::move(item));
    }
}

bool parse_int32(const std::string& text, int32_t* value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = text.size();
    while (end > i && text[end - 1] == ' ') --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) return false;
    int64_t n = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
        if (n > static_cast<int64_t>(INT32_MAX) + 1) return false;
    }
    if (negative) n = -n;
    if (n > INT32_MAX || n < INT32_MIN) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

bool is_keyword(const OptionEntry& entry, const std::string& text) {
    for (int i = 0; i < entry.keyword_count && i < kOptionMaxKeywords; ++i) {
        const char* k = entry.keywords[i];
        if (k != nullptr && equal_collated(text.data(), static_cast<int32_t>(text.size()), k,
                                           static_cast<int32_t>(std::strlen(k))) != 0)
            return true;
    }
    return false;
}

struct Writer {
    OptionSet* set;
    int32_t host_encoding;
    int32_t dbms_encoding;
    bool multi_byte;
};

Status store_text(Writer& w, const std::string& text, OptionText* out) {
    auto* copy = static_cast<char*>(pool_alloc(w.set->pool, text.size() + 1, 0));
    if (copy == nullptr) return kStatusOutOfMemory;
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    *out = OptionText{static_cast<int32_t>(text.size()), static_cast<int32_t>(text.size()) + 1, copy, w.set->pool};
    return 0;
}

// The DBMS form: the text transcoded into the DBMS encoding. In a multi-byte
// host encoding a failure other than memory keeps the bytes as they are.
Status store_dbms_text(Writer& w, const std::string& text, OptionText* out) {
    if (w.dbms_encoding == w.host_encoding) return store_text(w, text, out);
    auto size = static_cast<int32_t>(text.size()) * kTranscodeGrowth + 1;
    auto* buffer = static_cast<char*>(pool_alloc(w.set->pool, static_cast<size_t>(size), 0));
    if (buffer == nullptr) return kStatusOutOfMemory;
    int32_t room = size - 1;
    Status s = host_transcode(text.data(), static_cast<int32_t>(text.size()), w.host_encoding, buffer, &room,
                              w.dbms_encoding, nullptr);
    if (s != 0) {
        if (!w.multi_byte || status_same(s, static_cast<uint32_t>(kStatusOutOfMemory))) return s;
        std::memcpy(buffer, text.data(), text.size());
        room = static_cast<int32_t>(text.size());
    }
    buffer[room] = '\0';
    *out = OptionText{room, size, buffer, w.set->pool};
    return 0;
}

Status store_part(Writer& w, const Part& part, OptionText* given, OptionText* dbms) {
    Status s = store_text(w, part.text, given);
    if (s == 0) s = store_dbms_text(w, part.text, dbms);
    return s;
}

uint32_t quoting_bits(const Part& part) {
    if (part.quote == '"') return kParserFlagDoubleQuoted;
    if (part.quote == '\'') return kParserFlagSingleQuoted;
    return 0;
}

// Checks the written value against the entry's kind and keywords and stores
// it: a number in the first word, texts in both encodings, one OptionValue
// per list item.
Status store_value(Writer& w, OptionEntry* entry, const std::vector<Item>& items, bool list) {
    if (entry->kind == kOptionKindNumber) {
        int32_t number = 0;
        if (list || items.size() != 1 || items[0].has_second || !parse_int32(items[0].first.text, &number))
            return refuse_entry(*entry, kEntryMessageValueInvalid, kGateStatusOptionValueInvalid);
        auto* value = static_cast<OptionValue*>(pool_alloc(w.set->pool, sizeof(OptionValue), kPoolZeroFill));
        if (value == nullptr) return kStatusOutOfMemory;
        std::memset(value, 0, sizeof *value);
        std::memcpy(value, &number, sizeof number);
        entry->value = value;
        entry->parser_flags &= ~kParserQuotingBits;
    } else {
        if (entry->keyword_count > 0)
            for (const Item& item : items)
                if (item.has_second || !is_keyword(*entry, item.first.text))
                    return refuse_entry(*entry, kEntryMessageValueInvalid, kGateStatusOptionValueInvalid);
        OptionValue* head = nullptr;
        OptionValue** link = &head;
        uint32_t quoting = 0;
        for (const Item& item : items) {
            auto* value = static_cast<OptionValue*>(pool_alloc(w.set->pool, sizeof(OptionValue), kPoolZeroFill));
            if (value == nullptr) return kStatusOutOfMemory;
            std::memset(value, 0, sizeof *value);
            Status s = store_part(w, item.first, &value->given, &value->dbms);
            if (s == 0 && item.has_second) s = store_part(w, item.second, &value->second_given, &value->second_dbms);
            if (s != 0) return s;
            quoting |= quoting_bits(item.first) | (item.has_second ? quoting_bits(item.second) : 0);
            *link = value;
            link = &value->next;
        }
        entry->value = head;
        entry->parser_flags = (entry->parser_flags & ~kParserQuotingBits) | quoting;
    }
    entry->has_value = 1;
    entry->user_given = 1;
    entry->defaulted = 0;
    return 0;
}

int32_t level_of(const OptionParseRequest* request) {
    if (request->option_set->level != 0) return request->option_set->level;
    return request->entry_count == kEngineLibnameCount ? kOptionLevelLibrary : kOptionLevelDataset;
}

}  // namespace

Status gate_parse_options(OptionParseRequest* request) {
    OptionSet* set = request->option_set;
    if (set == nullptr || set->pool == nullptr) return kGateStatusNoOptionSet;
    request->result = kOptionResultNone;
    if (set->common_table == nullptr) {
        Status s = gate_build_common_table(set, level_of(request));
        if (s != 0) return s;
    }
    const HostKernel* kernel = module_host_kernel();
    Writer w{set, kernel->encoding.host_encoding, kernel->encoding.host_encoding, kernel->multi_byte != 0};
    if (request->engine != nullptr)
        w.dbms_encoding = static_cast<int32_t>(engine_word32(request->engine, kPropertyDbmsEncoding));

    const char* text = request->text != nullptr ? request->text : "";
    int32_t length = request->text_length >= 0 ? request->text_length : static_cast<int32_t>(std::strlen(text));
    Cursor c{text, length};
    bool after_credential = false;
    for (;;) {
        c.skip_blanks();
        if (c.done()) break;
        int32_t name_at = c.at;
        while (!c.done() && !c.is_blank() && c.peek() != '=' && c.peek() != '"' && c.peek() != '\'' &&
               c.peek() != '(' && c.peek() != ')')
            ++c.at;
        int32_t name_length = c.at - name_at;
        const char* name = text + name_at;
        Found found;
        if (name_length > 0) found = find_entry(request, name, name_length);
        if (found.entry == nullptr) {
            if (name_showable(name, name_length, after_credential))
                return refuse_with_name(kGateStatusUnknownOption, name, name_length);
            return refuse_with_name(kGateStatusUnknownOption, kNameNotShown,
                                    static_cast<int32_t>(sizeof kNameNotShown) - 1);
        }
        OptionEntry* entry = found.entry;
        c.skip_blanks();
        if (c.done() || c.peek() != '=') return refuse_entry(*entry, kEntryMessageNeedsValue, kGateStatusOptionNeedsValue);
        ++c.at;
        c.skip_blanks();
        if (c.done()) return refuse_entry(*entry, kEntryMessageNeedsValue, kGateStatusOptionNeedsValue);

        std::vector<Item> items;
        bool list = c.peek() == '(' && entry->kind != kOptionKindCredential;
        bool closed = true;
        if (list) {
            closed = read_list(c, &items);
            if (closed && items.empty())
                return refuse_entry(*entry, kEntryMessageNeedsValue, kGateStatusOptionNeedsValue);
        } else {
            items.emplace_back();
            closed = read_part(c, &items[0].first, false);
        }
        if (!closed) {
            const char* shown = entry->names[0] != nullptr ? entry->names[0] : "";
            return refuse_with_name(kGateStatusOptionTextNotClosed, shown, static_cast<int32_t>(std::strlen(shown)));
        }
        Status s = store_value(w, entry, items, list);
        if (s != 0) return s;
        if (found.engine && (entry->flags & kEntryFlagReported) != 0) request->result = found.index;
        if (request->counter != nullptr) ++*request->counter;
        after_credential = entry->kind == kOptionKindCredential;
    }
    return 0;
}
