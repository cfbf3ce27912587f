// connection_info: answers ZELGATE's questions about a library connection,
// among them the connection string for the host's SQL driver. That string
// holds the password: it is never traced, and every buffer that held it is
// wiped.
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/engine_entry.h"
#include "engine/core/option_access.h"

namespace {

// One block carries three answers: options text in bytes 0 to 4999, the UTF-16 connection string
// in 5000 to 14999, and the driver string in 15000 to 24999. The last area holds (25000 - 15000) /
// 2 = 5000 units.
constexpr int32_t kAnswerBlockBytes = 25000;
constexpr int32_t kOptionsTextBytes = 5000;
constexpr int32_t kConnectionStringOffset = 5000;
constexpr int32_t kConnectionStringRoomBytes = 10000;
constexpr int32_t kDriverStringOffset = 15000;
constexpr int32_t kDriverStringRoomUnits = (kAnswerBlockBytes - kDriverStringOffset) / 2;
constexpr int32_t kTextBytes = 5000;
constexpr int32_t kWorkBytes = 1024;
constexpr int32_t kProductAnswer = 73;
constexpr char16_t kDriverPrefix[] = u"Driver=xbsql; conopts=(";
constexpr int32_t kDriverPrefixUnits = 23;
// sizeof counts the terminating zero, hence the minus one; the build stops if the prefix changes
// without its length.
static_assert(sizeof(kDriverPrefix) / sizeof(char16_t) - 1 == kDriverPrefixUnits);

// These index the engine's option table, while kCommonQuoteTableNames belongs to the common one.
constexpr int kLibnameUser = 0;
constexpr int kLibnamePassword = 1;
constexpr int kLibnamePath = 2;
constexpr int kLibnameSchema = 8;
constexpr int kLibnameMaxStringSize = 27;
constexpr int kCommonQuoteTableNames = 11;

// A value prepared in a work area; length -1 when it did not fit.
struct Work {
    // No terminator is stored, so length alone says where the text ends.
    char text[kWorkBytes];
    int32_t length;
};

// Accepts up to 1024 bytes. A refused text leaves the old bytes in place and sets length to -1,
// which make_safe later reports as failure. memmove is needed because prepare_path passes a source
// inside w.text itself.
bool set(Work& w, const char* text, int32_t length) {
    if (length < 0 || length > kWorkBytes) {
        w.length = -1;
        return false;
    }
    std::memmove(w.text, text, static_cast<size_t>(length));
    w.length = length;
    return true;
}

// Encloses in double quotes, doubling inner ones.
bool enclose(Work& w) {
    // Builds in a second area because the result outgrows its source: the three bytes a"b become
    // the six bytes "a""b".
    Work q;
    int32_t n = quote_with_char(w.text, w.length, q.text, kWorkBytes, '"');
    if (n < 0) {
        w.length = -1;
        return false;
    }
    return set(w, q.text, n);
}

// The minimum of two keeps a lone quote from counting as both the opening and the closing one.
bool enclosed_by(const char* v, int32_t n, char quote) { return n >= 2 && v[0] == quote && v[n - 1] == quote; }

// Enclosed in double quotes, and every inner quote doubled: such a value
// cannot end its key.
bool safely_quoted(const char* v, int32_t n) {
    if (!enclosed_by(v, n, '"')) return false;
    for (int32_t i = 1; i < n - 1; ++i) {
        if (v[i] != '"') continue;
        // The first test keeps the closing quote from serving as the partner of an inner one. In
        // "a""b" the inner pair is skipped together and the value passes; in "a"b" the inner quote
        // has no partner and the value fails.
        if (i + 1 >= n - 1 || v[i + 1] != '"') return false;
        ++i;
    }
    return true;
}

// A semicolon separates keys, and the parentheses matter because the driver string wraps the whole
// text in conopts=( and ).
bool has_delimiter(const char* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (v[i] == ';' || v[i] == '(' || v[i] == ')' || v[i] == '"') return true;
    return false;
}

// A value that could add or end a key is always quoted.
bool make_safe(Work& w) {
    if (w.length < 0) return false;
    // So a;b becomes "a;b", while a value already well quoted stays as it is and is not quoted
    // twice.
    if (has_delimiter(w.text, w.length) && !safely_quoted(w.text, w.length)) return enclose(w);
    return true;
}

// One part of an outer[inner] user: loses one pair of enclosing double quotes,
// or else is upper-cased.
void strip_or_upcase(Work& part) {
    if (enclosed_by(part.text, part.length, '"')) {
        std::memmove(part.text, part.text + 1, static_cast<size_t>(part.length - 2));
        part.length -= 2;
    } else {
        host_upcase(part.text, part.length);
    }
}

// Without quoting, the name is only upper-cased. With quoting there are three cases: outer[inner],
// a name the user already quoted, and a plain name.
bool prepare_user(Work& w, bool quoting) {
    if (!quoting) {
        host_upcase(w.text, w.length);
        return make_safe(w);
    }
    int32_t open = -1;
    // Searches from the right, so the last opening bracket splits the name and the inner part
    // cannot contain one.
    for (int32_t i = w.length - 1; i >= 0; --i)
        if (w.text[i] == '[') {
            open = i;
            break;
        }
    // Demands a closing bracket at the end and at least one byte in each part. For app[joe],
    // length 8 and open 3 leave an inner length of 3, and the result is "APP[JOE]".
    if (open >= 1 && open <= w.length - 2 && w.text[w.length - 1] == ']' && w.length - open - 2 >= 1) {
        Work outer, inner;
        set(outer, w.text, open);
        set(inner, w.text + open + 1, w.length - open - 2);
        strip_or_upcase(outer);
        strip_or_upcase(inner);
        if (outer.length + inner.length + 2 > kWorkBytes) return set(w, "", -1);
        char* p = w.text;
        std::memcpy(p, outer.text, static_cast<size_t>(outer.length));
        p += outer.length;
        *p++ = '[';
        std::memcpy(p, inner.text, static_cast<size_t>(inner.length));
        p += inner.length;
        *p++ = ']';
        w.length = static_cast<int32_t>(p - w.text);
        if (!enclose(w)) return false;
        return make_safe(w);
    }
    // A name in either kind of quotes keeps its letter case.
    if (enclosed_by(w.text, w.length, '"') || enclosed_by(w.text, w.length, '\'')) return make_safe(w);
    if (!enclose(w)) return false;
    host_upcase(w.text, w.length);
    return make_safe(w);
}

bool prepare_password(Work& w, bool quoting) {
    // A password is never upper-cased, and one already in double quotes is not enclosed again
    // here.
    if (quoting && !enclosed_by(w.text, w.length, '"') && !enclose(w)) return false;
    return make_safe(w);
}

bool prepare_path(Work& w, bool quoting) {
    if (quoting) {
        // Only the quoting form drops a leading at sign, so @orcl becomes "orcl".
        if (w.length > 0 && w.text[0] == '@') set(w, w.text + 1, w.length - 1);
        if (!enclose(w)) return false;
    }
    return make_safe(w);
}

bool prepare_schema(Work& w, bool quoting, const OptionSet* options) {
    if (quoting && !enclose(w)) return false;
    // Upper-casing after the quotes are added leaves them untouched. Unless the option says NO,
    // the schema keeps its letter case.
    if (option_is(common_option(options, kCommonQuoteTableNames), "NO")) host_upcase(w.text, w.length);
    return make_safe(w);
}

struct Piece {
    int entry;
    const char* format;
};
// The order of the rows is the order of the keys in the text, not that of the option indexes:
// MAX_STRING_SIZE (27) comes before SCHEMA (8).
const Piece kPieces[] = {
    {kLibnameUser, "UID=%*s;"},        {kLibnamePassword, "PWD=%*s;"}, {kLibnamePath, "PATH=%*s;"},
    {kLibnameMaxStringSize, "MAX_STRING_SIZE=%*s;"}, {kLibnameSchema, "SCHEMA=%*s;"},
};

// Shared by the failure paths of connection_string. The whole block is wiped while it is still
// owned, then freed, and the three pointers into it are cleared even when there was no block, so
// the record never points at freed memory.
void release_block(HostPool* pool, ConnectionInfoRecord* record, char* block) {
    if (block != nullptr) {
        wipe_secret(block, kAnswerBlockBytes);
        pool_free(pool, block, kAnswerBlockBytes, 0);
    }
    record->connection_string = nullptr;
    record->answer_block = nullptr;
    record->driver_string = nullptr;
}

// Builds the text of the connection string; its length, or -1 when a value
// did not fit its work area.
int32_t build_text(const ConnectRequest* request, char* text) {
    const LibraryRecord* library = request->library;
    const OptionSet* options = library->options;
    int32_t used = host_snprintf(text, kTextBytes, "DRIVER=ORACLE;");
    if (options->engine_table != nullptr) {
        for (const Piece& piece : kPieces) {
            const OptionEntry* e = &options->engine_table[piece.entry];
            // Only options the user gave take part; defaults stay out of the string.
            if (e->user_given == 0 || e->value == nullptr) continue;
            Work w;
            if (!set(w, e->value->dbms.text, e->value->dbms.length)) return -1;
            bool quoting = (e->parser_flags & kParserQuotingBits) != 0;
            bool ok = true;
            switch (piece.entry) {
                case kLibnameUser: ok = prepare_user(w, quoting); break;
                case kLibnamePassword: ok = prepare_password(w, quoting); break;
                case kLibnamePath: ok = prepare_path(w, quoting); break;
                case kLibnameSchema: ok = prepare_schema(w, quoting, options); break;
                default: ok = make_safe(w); break;
            }
            if (ok) used += host_snprintf(text + used, kTextBytes - used, piece.format, w.length, w.text);
            // Runs before the failure return, so w is wiped whether or not the value could be
            // prepared.
            wipe_secret(w.text, sizeof w.text);
            if (!ok) return -1;
        }
    }
    // The library name is a field of 8 bytes; trimming turns MYLIB and three blanks into 5 bytes.
    // CATALOG comes last and takes no closing semicolon.
    int32_t name_length = trim_trailing_blanks(library->name, 8);
    used += host_snprintf(text + used, kTextBytes - used, "CATALOG=%*s", name_length, library->name);
    return used;
}

// Allocates the block, fills the options text, builds the narrow text, converts it to UTF-16 and
// wraps a copy for the driver. On success the block stays allocated and record points into it; on
// failure it is gone and the status is returned.
Status connection_string(EngineHandle engine, ConnectRequest* request, ConnectionInfoRecord* record) {
    OptionSet* options = request->library->options;
    HostPool* pool = options->pool;
    char* block = static_cast<char*>(pool_alloc(pool, kAnswerBlockBytes, 0));
    if (block == nullptr) {
        release_block(pool, record, nullptr);
        return kStatusOutOfMemory;
    }
    record->answer_block = block;
    record->connection_string = reinterpret_cast<char16_t*>(block + kConnectionStringOffset);
    record->driver_string = reinterpret_cast<char16_t*>(block + kDriverStringOffset);

    auto options_text = engine_slot_fn<GateOptionsTextFn>(engine, kSlotGateOptionsText);
    int32_t options_length = 0;
    // Without the options text routine the request ends as not handled.
    Status s = options_text == nullptr ? kResultNotHandled
                                       : options_text(engine, options, 0, block, kOptionsTextBytes, &options_length);
    if (s != 0) {
        release_block(pool, record, block);
        return s;
    }
    record->options_length = options_length;

    char text[kTextBytes];
    int32_t used = build_text(request, text);
    int32_t out_bytes = 0;
    if (used < 0) {
        s = kStatusFieldOverflow;
    } else {
        s = module_host_kernel()->encoding.to_utf16(text, used, record->connection_string, kConnectionStringRoomBytes,
                                                    &out_bytes);
    }
    // Wiped before the status is looked at, so success and failure both pass through here.
    wipe_secret(text, sizeof text);
    if (s != 0) {
        release_block(pool, record, block);
        return s;
    }
    // Counts bytes of the narrow text, whereas driver_units below counts UTF-16 units.
    record->number = used;

    // The driver string carries what the conversion produced, kept inside the block.
    int32_t units = out_bytes / 2;
    // Leaves room for the prefix and the closing parenthesis: 5000 - 23 - 1 = 4976 units, and
    // anything longer is cut. A conversion of 60 bytes gives 30 units and a driver_units of 54. No
    // terminator is added, so readers need that count.
    if (units > kDriverStringRoomUnits - kDriverPrefixUnits - 1) units = kDriverStringRoomUnits - kDriverPrefixUnits - 1;
    char16_t* driver = record->driver_string;
    std::memcpy(driver, kDriverPrefix, kDriverPrefixUnits * sizeof(char16_t));
    std::memcpy(driver + kDriverPrefixUnits, record->connection_string, static_cast<size_t>(units) * sizeof(char16_t));
    driver[kDriverPrefixUnits + units] = u')';
    record->driver_units = units + kDriverPrefixUnits + 1;
    return 0;
}

}  // namespace

// The type decides how request is used: only type 1 treats it as a ConnectRequest here, type 4
// passes it on unchanged, and types 11 and 12 ignore it. Types 4 and 11 return whatever the gate
// routine answers.
Status connection_info(EngineHandle engine, void* request, int32_t type, ConnectionInfoRecord* record) {
    switch (type) {
        case 12:
            record->number = kProductAnswer;
            return 0;
        case 11:
            return engine_slot_fn<GateProductTitleFn>(engine, kSlotGateProductTitle)(engine, "ZEL/BRIDGE to Oracle",
                                                                                    record);
        case 4:
            return engine_slot_fn<GateConnectionInfoFn>(engine, kSlotGateConnectionInfo)(record, request, engine);
        case 1:
            return connection_string(engine, static_cast<ConnectRequest*>(request), record);
        default:
            return kStatusUnknownRequest;
    }
}
