// orcon: opens the Oracle connection of one library. It reads ZELGATE's
// SQL-function setting, may show the login window, strips a legacy
// BUFFSIZE suffix from PATH, chooses the client character set, creates the
// environment and logs on (showing the window again after a failed logon
// when it has been used), then derives the connection's flags and byte
// widths and builds the SqlFunctionMap.
//
// The password is handed to the client layer and copied into the record's
// text area only; no trace line names it, and every record that held it is
// wiped before it is freed.
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_callbacks.h"
#include "engine/core/connection_common.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"

namespace {

constexpr char kEngineName[] = "ORACLE";
constexpr int32_t kEngineNameLength = 6;
constexpr char kZelEncoding[] = "ZEL";
constexpr int32_t kZelEncodingLength = 3;
// The two lookups run in this order in choose_client_charset: host names first, aliases only when
// the first gives no positive id.
constexpr int32_t kEncodingLookupHostNames = 2;
constexpr int32_t kEncodingLookupAliases = 0;
constexpr int32_t kEncodingNameBytes = 64;
// An Oracle character set name is fetched as UTF-16 and then narrowed. 50 units can fill at most
// 100 bytes at two bytes each, and both buffers hold one more element for the NUL.
constexpr int32_t kOracleCharsetUnits = 50;
constexpr int32_t kOracleCharsetBytes = 100;
constexpr int32_t kSchemaNoteBytes = 512;
constexpr uint32_t kMsgSetEngine = 75;
constexpr uint32_t kMsgSetGate = 578;
constexpr uint32_t kMsgNoSchema = 76;
constexpr int32_t kServerMajorOracle8 = 8;
constexpr int32_t kServerMajor10 = 10;
constexpr int32_t kServerMajor11 = 11;
constexpr int32_t kServerMajor12 = 12;
// Oracle's UTF8 character set stores a character in at most 3 bytes and AL32UTF8 in at most 4, so
// the two names need different widths although both are UTF-8 encodings.
constexpr int32_t kUtf8ServerBytes = 3;
constexpr int32_t kAl32Utf8ServerBytes = 4;
// The order of these texts is shared by the forms array in attempt_logon, the pointers array in
// fill_copies and record->texts. A new text has to take the same position in all three.
constexpr int kCopiedTexts = 5;  // USER, PASSWORD, PATH, SQL_FUNCTIONS, client encoding

// Empty call-back of the login window.
int32_t prompt_callback_empty() { return 0; }

// Working state of one orcon call, kept on its stack. The SQL-function fields are filled before
// the logon but used only after it, by build_function_map, so they survive any number of logon
// attempts.
struct OpenState {
    ConnectRequest* request;
    EngineHandle engine;
    EngineGlobals* globals;
    OptionSet* options;
    // Local to this call, unlike kPromptShown in the request. A failed logon reopens the window
    // only when this is true; a library prompted in an earlier call simply gets the logon error.
    bool window_shown = false;   // the login window was shown during this call
    Status functions_status = 0; // gate_sql_functions_setting
    int32_t functions_mode = 0;
    char library[kFunctionListLibraryBytes] = {};
    char member[kFunctionListMemberBytes] = {};
};

const OptionEntry* lib(const OptionSet* set, int index) { return engine_option(set, index); }

// A counted text for the trace formats ("%*s").
struct Shown {
    int32_t length;
    const char* text;
};
// Turns a missing, null or empty text into length 0 with a non-null pointer. attempt_logon relies
// on this too: an absent user, password or path reaches the client as an empty string, not as
// NULL.
Shown shown(const OptionText* t) {
    if (t == nullptr || t->text == nullptr || t->length <= 0) return {0, ""};
    return {t->length, t->text};
}

// Takes only the user and the path, so the password has no way into this trace. Empty values print
// no line.
void trace_user_path(const OptionText* user, const OptionText* path) {
    Shown u = shown(user);
    if (u.length > 0) host_trace_printf("ORACLE: USER=%*s", u.length, u.text);
    Shown p = shown(path);
    if (p.length > 0) host_trace_printf("ORACLE: PATH=%*s", p.length, p.text);
}

// The schema line of the connect traces; `none` is the line without SCHEMA,
// or NULL for the catalogue's note.
void trace_schema(const OptionSet* options, const char* none) {
    Shown schema = shown(option_dbms_text(lib(options, kLibSchema)));
    if (schema.length > 0) {
        host_trace_printf("ORACLE: SCHEMA=%*s", schema.length, schema.text);
    } else if (none != nullptr) {
        host_trace_printf("%s", none);
    } else {
        char note[kSchemaNoteBytes] = {};
        if (host_msg_text_get(kMsgSetGate, kMsgNoSchema, note, kSchemaNoteBytes) == 0) {
            // Terminates the note in its last byte, so the string format stops inside the buffer
            // even when the message text fills it completely.
            note[kSchemaNoteBytes - 1] = '\0';
            host_trace_printf("%s:  %s ", "ORACLE", note);
        }
    }
}

// Asks the gate how SQL_FUNCTIONS was given. A failure is not returned to orcon; it is kept in
// functions_status, and build_function_map then uses the built-in rows, so a bad setting does not
// stop the connection.
void read_sql_functions_setting(OpenState* st) {
    SqlFunctionsRequest r{};
    // Only the six letters are copied, without a NUL; the length travels beside them in the
    // request.
    std::memcpy(r.engine_name, kEngineName, kEngineNameLength);
    r.engine_name_length = kEngineNameLength;
    r.options = st->options;
    r.option_index = kLibSqlFunctions;
    r.library = st->library;
    r.member = st->member;
    auto setting = engine_slot_fn<Status (*)(SqlFunctionsRequest*)>(st->engine, kSlotGateSqlFunctionsSetting);
    st->functions_status = setting != nullptr ? setting(&r) : kResultNotHandled;
    st->functions_mode = r.mode;
    // The library and member names are later passed on and traced as C strings, so their last
    // bytes are forced to NUL whatever the service wrote.
    st->library[kFunctionListLibraryBytes - 1] = '\0';
    st->member[kFunctionListMemberBytes - 1] = '\0';
}

// The login-window step: on success the window's values stand in USER,
// PASSWORD and PATH and the library is marked as prompted.
Status login_window_step(OpenState* st) {
    // The flags change only after the window succeeds. A cancelled or failed window leaves the
    // library unmarked, so a later call may still show it.
    Status s = connect_prompt(st->request);
    if (s != 0) return s;
    st->window_shown = true;
    st->request->prompt_flags |= kPromptShown;
    return 0;
}

// NONE, and any value other than the other two words, lets the client ask the server. EXTENDED and
// STANDARD settle the matter without asking.
int32_t extended_string_mode(const OptionSet* options) {
    const OptionEntry* e = lib(options, kLibMaxStringSize);
    if (option_is(e, "NONE")) return kCliExtendedStringsAsk;
    if (option_is(e, "EXTENDED")) return kCliExtendedStringsAlways;
    if (option_is(e, "STANDARD")) return kCliExtendedStringsNever;
    return kCliExtendedStringsAsk;
}

// Room a copy takes in the record's text area: the option's size, at least
// its length and a NUL.
int32_t copy_room(const OptionText* t) {
    // The result for a present text is at least length + 1. With size 32 and length 5 it is 32;
    // with size 5 and length 5 it is 6, which leaves a byte for the NUL. A null text gives 0, and
    // its single byte is accounted for in attempt_logon.
    if (t == nullptr) return 0;
    int32_t length = t->text != nullptr && t->length > 0 ? t->length : 0;
    return t->size > length ? t->size : length + 1;
}

// Chooses the client character set from common entry 36 and stores its
// Oracle name in the connection. A failure has its inserts set.
Status choose_client_charset(const OptionEntry* encoding, CliConnection* client) {
    // Every return of 0 before the final copy leaves client_charset as the empty string set by the
    // caller, which means that no character set was chosen here. That is not an error.
    if (!option_given(encoding) || encoding->value == nullptr) return 0;
    const OptionText& n = encoding->value->given;
    if (n.text == nullptr || n.length <= 0) return 0;

    const HostKernel* kernel = module_host_kernel();
    int32_t id = 0;
    // The word ZEL stands for the host's own connection encoding and skips the name lookup. An id
    // of 0 there means the host has none to offer, so nothing is chosen.
    if (compare_collated_padded(n.text, n.length, kZelEncoding, kZelEncodingLength, 0) == 0) {
        id = kernel->encoding.dbms_connection_encoding;
        if (id == 0) return 0;
    } else {
        char name[kEncodingNameBytes + 1] = {};
        // A name of 64 bytes still fits with its NUL. A longer one is never looked up: id stays 0
        // and the name is reported as unknown rather than matched after being cut.
        if (n.length <= kEncodingNameBytes) {
            std::memcpy(name, n.text, static_cast<size_t>(n.length));
            id = host_encoding_lookup(name, kEncodingLookupHostNames);
            if (id <= 0) id = host_encoding_lookup(name, kEncodingLookupAliases);
        }
        if (id <= 0) {
            int32_t length = n.length;
            host_msg_set_inserts(2, reinterpret_cast<const char*>(&length), 4, n.text, n.length);
            return kStatusUnknownEncoding;
        }
    }

    PlatformServices* platform = module_platform();
    char16_t oracle_name[kOracleCharsetUnits + 1] = {};
    int32_t units = 0;
    Status s = platform->ops->encoding_oracle_name(platform, id, oracle_name, kOracleCharsetUnits, &units);
    // Only an encoding without an Oracle counterpart is reported to the user, with the name as it
    // was given. Other failures of this service fall through to the next test and leave the
    // character set unchosen.
    if (status_same(s, static_cast<uint32_t>(kStatusNoSuchEncoding))) {
        int32_t length = n.length;
        host_msg_set_inserts(2, reinterpret_cast<const char*>(&length), 4, n.text, n.length);
        return kStatusEncodingNoCharset;
    }
    if (s != 0) return 0;
    // An impossible unit count is treated as an empty name, so the conversion below cannot read
    // past oracle_name.
    if (units < 0 || units > kOracleCharsetUnits) units = 0;

    char narrow[kOracleCharsetBytes + 1] = {};
    int32_t bytes = 0;
    s = platform->ops->utf16_to_single_byte(platform, oracle_name, units, narrow, kOracleCharsetBytes, &bytes);
    if (s != 0 || bytes < 0 || bytes > kOracleCharsetBytes) return kStatusTextNotConverted;
    narrow[bytes] = '\0';
    if (trace_dbms_on())
        host_trace_printf("ORACLE: The ZEL encoding %*s is mapped to the Oracle encoding %*s,", n.length, n.text,
                          bytes, narrow);
    static_assert(kOracleCharsetBytes < kCliClientCharsetBytes);
    // The extra byte copies the NUL set above. The static_assert keeps the longest name, 100
    // bytes, and that NUL inside client_charset.
    std::memcpy(client->client_charset, narrow, static_cast<size_t>(bytes) + 1);
    return 0;
}

// Copies the five DBMS forms into the record's text area.
void fill_copies(ConnectionRecord* record, const OptionText* const forms[kCopiedTexts]) {
    // The text area starts directly behind the record in the same allocation. This function does
    // no bounds check of its own: attempt_logon must have sized the block from the same forms with
    // copy_room, and the forms must not grow in between.
    char* area = reinterpret_cast<char*>(record + 1);
    OptionText** pointers[kCopiedTexts] = {&record->user, &record->password, &record->path, &record->sql_functions,
                                &record->client_encoding};
    for (int i = 0; i < kCopiedTexts; ++i) {
        const OptionText* form = forms[i];
        // Without a client encoding the record's pointer stays null from the zero fill, so its
        // absence can be told from an empty text. The other four texts get a copy even when they
        // are missing.
        if (i == kConnectionTextClientEncoding && form == nullptr) continue;
        OptionText& copy = record->texts[i];
        int32_t length = form != nullptr && form->text != nullptr && form->length > 0 ? form->length : 0;
        copy.length = length;
        copy.size = copy_room(form);
        // A null form has room 0 but still needs its NUL. At most four texts can take this path,
        // since a null encoding is skipped above; the four spare bytes added in attempt_logon
        // cover them.
        if (copy.size == 0) copy.size = 1;
        copy.text = area;
        copy.pool = nullptr;
        if (length > 0) std::memcpy(area, form->text, static_cast<size_t>(length));
        area[length] = '\0';
        area += copy.size;
        *pointers[i] = &copy;
    }
}

// Compares the length first and then the bytes, so UTF8 does not match inside AL32UTF8, and the
// server's name needs no NUL.
bool charset_is(const CliConnection& c, const char* name) {
    auto n = static_cast<uint16_t>(std::strlen(name));
    return c.server_charset_length == n && std::memcmp(c.server_charset, name, n) == 0;
}

// Reads the value without a null test, so the callers ask option_given first.
int32_t number_of(const OptionEntry* e) { return option_value_number(e->value); }

const char* yes_no(bool yes) { return yes ? "YES" : "NO"; }

// Flags of the server's major version (the top byte of its release).
void mark_server_version(ConnectionRecord* record) {
    CliConnection& c = record->client;
    int32_t major = static_cast<int32_t>(c.server_release >> 24);
    if (major == kServerMajorOracle8) record->flags |= kConnectionOracle8;
    if (major == kServerMajor10 || major == kServerMajor11) c.flags |= kCliConnRelease10;
    if (major >= kServerMajor12) c.flags |= kCliConnRelease40;
}

// Connection flags and byte widths from the server version flags and the
// options.
void derive_flags_and_widths(const OpenState& st, ConnectionRecord* record) {
    CliConnection& c = record->client;
    const OptionSet* o = st.options;

    int32_t server_bytes = st.globals->server_bytes_per_char;
    int32_t client_bytes = st.globals->client_bytes_per_char;
    if (c.server_charset_length > 0 && (st.globals->width_flags & kWidthServerFromEnv) == 0) {
        if (charset_is(c, "UTF8")) server_bytes = kUtf8ServerBytes;
        if (charset_is(c, "AL32UTF8")) server_bytes = kAl32Utf8ServerBytes;
    }
    if ((st.globals->width_flags & kWidthHostFixed) != 0) record->flags |= kConnectionClientFixedWidth;
    c.flags |= kCliConnAdjustNcharLengths;
    // A width below 1 would later divide by zero or size nothing; it counts
    // as not given, as it does from the environment.
    if (option_given(lib(o, kLibDbserverMaxBytes)) && number_of(lib(o, kLibDbserverMaxBytes)) >= 1)
        server_bytes = number_of(lib(o, kLibDbserverMaxBytes));
    if (option_given(lib(o, kLibDbclientMaxBytes)) && number_of(lib(o, kLibDbclientMaxBytes)) >= 1)
        client_bytes = number_of(lib(o, kLibDbclientMaxBytes));
    if (client_bytes > 1) c.flags |= kCliConnAdjustByteLengths;

    const OptionEntry* adjust = lib(o, kLibAdjustByteSemanticColumnLengths);
    if (adjust->user_given != 0) {
        if (option_is(adjust, "YES")) {
            c.flags |= kCliConnAdjustByteLengths;
        } else {
            c.flags &= ~kCliConnAdjustByteLengths;
        }
    }
    if (option_is(lib(o, kLibAdjustNcharColumnLengths), "NO")) c.flags &= ~kCliConnAdjustNcharLengths;
    const OptionEntry* server_fixed = lib(o, kLibDbserverEncodingFixed);
    if (server_fixed->user_given != 0) {
        if (option_is(server_fixed, "YES")) {
            c.flags |= kCliConnServerFixedWidth;
        } else {
            c.flags &= ~kCliConnServerFixedWidth;
        }
    }
    const OptionEntry* client_fixed = lib(o, kLibDbclientEncodingFixed);
    if (client_fixed->user_given != 0) {
        if (option_is(client_fixed, "YES")) {
            record->flags |= kConnectionClientFixedWidth;
        } else {
            record->flags &= ~kConnectionClientFixedWidth;
        }
    }
    if (option_is(lib(o, kLibOrBindNumberToBinaryDouble), "YES")) c.flags |= kCliConnNumberAsDouble;
    const OptionEntry* binary_double = lib(o, kLibOrBinaryDouble);
    if (option_is(binary_double, "YES") &&
        ((c.flags & kCliConnRelease10) != 0 ||
         (binary_double->user_given != 0 && (c.flags & (kCliConnRelease10 | kCliConnRelease40)) != 0)))
        record->flags |= kConnectionBinaryDouble;
    c.server_bytes_per_char = server_bytes;
    c.client_bytes_per_char = client_bytes;

    if (!trace_dbms_on()) return;
    host_trace_printf("ORACLE: DBSERVER_MAX_BYTES=%d", server_bytes);
    host_trace_printf("ORACLE: DBCLIENT_MAX_BYTES=%d", client_bytes);
    host_trace_printf("ORACLE: ADJUST_BYTE_SEMANTIC_COLUMN_LENGTHS=%s",
                      yes_no((c.flags & kCliConnAdjustByteLengths) != 0));
    host_trace_printf("ORACLE: ADJUST_NCHAR_COLUMN_LENGTHS=%s", yes_no((c.flags & kCliConnAdjustNcharLengths) != 0));
    host_trace_printf("ORACLE: DB_LENGTH_SEMANTICS_BYTE=%s", yes_no(option_is(lib(o, kLibDbLengthSemanticsByte), "YES")));
    host_trace_printf("ORACLE: DBSERVER_ENCODING_FIXED=%s", yes_no((c.flags & kCliConnServerFixedWidth) != 0));
    host_trace_printf("ORACLE: DBCLIENT_ENCODING_FIXED=%s", yes_no((record->flags & kConnectionClientFixedWidth) != 0));
    host_trace_printf("ORACLE: MAX_STRING_SIZE=%s", (c.flags & kCliConnExtendedStrings) != 0 ? "EXTENDED" : "STANDARD");
}

// Rows of the library's pool for a map of its own; NULL without memory.
SqlFunctionMapRow* own_rows(HostPool* pool, int32_t count) {
    // A count of 0 still asks for one row, so a null result can only mean that memory ran out. An
    // empty external list therefore works and gives a map with row_count 0.
    size_t n = count > 0 ? static_cast<size_t>(count) : 1;
    return static_cast<SqlFunctionMapRow*>(pool_alloc(pool, n * sizeof(SqlFunctionMapRow), kPoolZeroFill));
}

// The SqlFunctionMap: the built-in rows, all rows (SQL_FUNCTIONS=ALL), or
// an external list read by ZELGATE in place of or after the built-in rows.
Status build_function_map(OpenState* st, bool oracle8) {
    ConnectRequest* request = st->request;
    auto* map = static_cast<SqlFunctionMap*>(pool_alloc(engine_pool(st->engine), sizeof(SqlFunctionMap),
                                                        kPoolZeroFill));
    if (map == nullptr) return kStatusOutOfMemory;
    std::memset(map, 0, sizeof *map);
    // The map is attached to the request before it has rows, so it can be reached from there even
    // when a later step fails. The map comes from the engine's pool, while rows of its own come
    // from the request's pool.
    request->function_map = map;
    map->map_word |= kSqlMapWordRows;
    map->capabilities |= kSqlMapCapabilities;
    map->limit = kSqlMapLimit;
    // An Oracle 8 server gets the base rows only; later ones also get the extract rows. This count
    // is also the index where extended or external rows begin, so it must match what
    // add_base_functions and add_extract_functions fill.
    const int32_t builtin_count = oracle8 ? kSqlBaseFunctionCount : kSqlBuiltinRowsFilled;

    if (st->functions_status != 0 || st->functions_mode == kSqlFunctionsAll) {
        // These rows belong to the globals and are shared between connections, so they are only
        // pointed to. ALL needs more rows and builds a private array instead of extending this
        // one.
        map->rows = st->globals->builtin_functions;
        map->row_count = builtin_count;
        if (oracle8) map->capabilities |= kSqlMapCapabilityOracle8;
        if (st->functions_status != 0) return 0;
        int32_t count = builtin_count + kSqlExtendedFunctionCount;
        SqlFunctionMapRow* rows = own_rows(request->pool, count);
        if (rows == nullptr) return kStatusOutOfMemory;
        // The rows are laid out without gaps: base, then extract unless the server is Oracle 8,
        // then extended. Each start index is the number of rows already placed.
        add_base_functions(0, rows);
        Status s = 0;
        if (!oracle8) {
            add_extract_functions(kSqlBaseFunctionCount, rows);
            s = add_extended_functions(kSqlBuiltinRowsFilled, rows);
        } else {
            s = add_extended_functions(kSqlBaseFunctionCount, rows);
        }
        map->rows = rows;
        map->row_count = count;
        return s;
    }

    FunctionListReader* reader = nullptr;
    auto open = engine_slot_fn<Status (*)(const char*, const char*, HostPool*, FunctionListReader**)>(
        st->engine, kSlotGateFunctionListOpen);
    auto read = engine_slot_fn<Status (*)(FunctionListReader*)>(st->engine, kSlotGateFunctionListRead);
    // Opening the list gives its row count before any row is read. The array can thus be allocated
    // once at its final size, and the read then fills it in place through reader->destination.
    Status s = open(st->library, st->member, request->pool, &reader);
    if (s != 0) return s;
    bool append = st->functions_mode == kSqlFunctionsAppend;
    int32_t listed = reader->row_count > 0 ? reader->row_count : 0;
    int32_t count = listed;
    if (append) {
        if (trace_entry_on()) host_trace_printf("External Function List trace:APPEND functions from INPUT dataset.");
        count = builtin_count + listed;
        if (oracle8) map->capabilities |= kSqlMapCapabilityOracle8;
    } else {
        if (trace_entry_on())
            host_trace_printf("External Function List trace:REPLACE with functions from INPUT dataset.");
    }
    SqlFunctionMapRow* rows = own_rows(request->pool, count);
    if (rows == nullptr) return kStatusOutOfMemory;
    map->rows = rows;
    map->row_count = count;
    reader->destination = rows;
    if (append) {
        add_base_functions(0, rows);
        if (!oracle8) add_extract_functions(kSqlBaseFunctionCount, rows);
        // The external rows go behind the built-in ones. With 3 listed rows the count is
        // builtin_count + 3, and the reader writes from index builtin_count on. For a replaced
        // list it writes from index 0.
        reader->destination = rows + builtin_count;
    }
    s = read(reader);
    if (s != 0) return s;
    if (trace_dbms_on())
        host_trace_printf("ORACLE: DBMS Function passthru' List loaded from EXTERNAL ZEL Dataset:%s.%s", st->library,
                          st->member);
    return 0;
}

// The connect traces after a logon and the two version lines. The version
// conversion runs only for the trace; its failure is orcon's result.
Status trace_connected(const OpenState& st, const ConnectionRecord* record) {
    if (!trace_dbms_on()) return 0;
    host_trace_printf("ORACLE: PHYSICAL connect successful.");
    trace_user_path(record->user, record->path);
    trace_schema(st.options, "ORACLE: No schema specified using database default.");
    char client[kVersionTextBytes];
    char server[kVersionTextBytes];
    Status s = version_texts_to_session(&record->client, client, server);
    if (s != 0) return s;
    host_trace_printf("ORACLE: Client version: %s", client);
    host_trace_printf("ORACLE: Server version: %s", server);
    return 0;
}

// One attempt to log on with the current option values. On success the
// record is registered; *retry tells the caller to show the window again.
Status attempt_logon(OpenState* st, bool* retry) {
    *retry = false;
    ConnectRequest* request = st->request;
    EngineHandle engine = st->engine;
    OptionSet* o = st->options;

    // Must run before the forms are collected, because it shortens the PATH and may set BUFFSIZE.
    // It runs on every attempt since the window may have brought in a new PATH.
    if (option_dbms_length(lib(o, kLibPath)) > 0) {
        Status s = split_buffsize_from_path(request);
        if (s != 0) return s;
    }
    const OptionEntry* encoding_entry = common_option(o, kComLibClientEncoding);
    // These pointers still lead into the option set, which stays the owner. The record gets its
    // own copies only after a successful logon.
    const OptionText* forms[kCopiedTexts] = {option_dbms_text(lib(o, kLibUser)), option_dbms_text(lib(o, kLibPassword)),
                                  option_dbms_text(lib(o, kLibPath)), option_dbms_text(lib(o, kLibSqlFunctions)),
                                  option_given(encoding_entry) ? option_dbms_text(encoding_entry) : nullptr};
    int32_t extended_mode = extended_string_mode(o);

    size_t bytes = sizeof(ConnectionRecord);
    // Uses the same copy_room values that fill_copies advances by. The two sums must stay in step,
    // or the copies would run past the block.
    for (const OptionText* form : forms) bytes += static_cast<size_t>(copy_room(form));
    bytes += 4;  // empty copies still get their NUL
    auto* record = static_cast<ConnectionRecord*>(pool_alloc(engine_pool(engine), bytes, kPoolZeroFill));
    if (record == nullptr) return kStatusOutOfMemory;
    std::memset(record, 0, bytes);
    CliConnection& client = record->client;
    // The client's error area points at the message buffer and length in the request, so an error
    // text stored there outlives the record, which is discarded after a failed logon.
    client.error.message = request->error.message;
    client.error.message_length = &request->error.message_length;
    client.client_charset[0] = '\0';

    // The character set has to be in the client structure before the environment is created from
    // it.
    Status s = choose_client_charset(encoding_entry, &client);
    if (s != 0) {
        connection_record_discard(engine, record, bytes);
        return s;
    }
    if (host_cli<CliEnvCreateFn>(kCliSlotEnvCreate)(&client) != 0) {
        connection_record_discard(engine, record, bytes);
        return kStatusEnvironmentFailed;
    }
    client.extended_string_mode = extended_mode;

    Shown user = shown(forms[kConnectionTextUser]);
    Shown password = shown(forms[kConnectionTextPassword]);
    Shown path = shown(forms[kConnectionTextPath]);
    char pad = gate_keyword(engine, kKwBlank).text != nullptr ? gate_keyword(engine, kKwBlank).text[0] : kPadBlank;
    // One leading @ is dropped for the client call: @orcl becomes orcl with length 4. Only the
    // local view moves; the option and the copy kept in the record retain the @.
    if (path.length > 0 && compare_padded(path.text, 1, "@", 1, pad) == 0) {
        ++path.text;
        --path.length;
    }
    CliCallContext context{engine, &record->lock};
    int32_t r = host_cli<CliConnectFn>(kCliSlotConnectGuarded)(&client, user.text, user.length, password.text,
                                                               password.length, path.text, path.length, &context);
    ConnectionRecord** cell = connection_cell(engine, request->connection_number);
    if (r != 0) {
        // The native code is stored before the gate formats the error, and the formatted text
        // serves as the insert of the message issued below or by the caller.
        request->error.native_code = r;
        s = engine_slot_fn<GateFormatDbmsErrorFn>(engine, kSlotGateFormatDbmsError)(engine, &request->error);
        if (s != 0) {
            connection_record_discard(engine, record, bytes);
            return s;
        }
        if (trace_dbms_on()) {
            host_trace_printf("ORACLE: Connection to ORACLE failed.");
            trace_user_path(forms[kConnectionTextUser], forms[kConnectionTextPath]);
            trace_schema(o, nullptr);
        }
        host_msg_set_inserts(1, request->error.formatted, request->error.formatted_length);
        connection_record_discard(engine, record, bytes);
        if (cell != nullptr) *cell = nullptr;
        request->connection = nullptr;
        // Without the window in this call, the status goes straight back to the caller. Otherwise
        // the message is issued here, because the next attempt would replace it and the user must
        // see why the window returns.
        if (!st->window_shown) return kStatusLogonFailed;
        if (host_msg_target_present() != 0) {
            host_msg_issue_to(host_msg_target_get(), kStatusLogonFailed);
        } else {
            host_msg_issue(0, kStatusLogonFailed);
        }
        *retry = true;
        return kStatusLogonFailed;
    }

    // Copies are made only now, so the text area of a record whose logon was refused never
    // receives the password.
    fill_copies(record, forms);
    request->connection = record;
    if (cell != nullptr) *cell = record;
    return 0;
}

}  // namespace

Status orcon(ConnectRequest* request) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcon()");
    EngineHandle engine = request->engine;
    OpenState st{request, engine, engine_globals(engine), request->options};
    if (st.globals == nullptr) return kStatusNoClientLayer;
    // The options must have been through the Libname parse and defaults.
    if (st.options == nullptr || st.options->engine_table == nullptr) return kStatusUnknownRequest;

    read_sql_functions_setting(&st);
    if ((request->prompt_flags & kPromptShown) == 0 &&
        (option_is(common_option(st.options, kComLibLoginPrompt), "YES") ||
         (request->prompt_flags & kPromptWanted) != 0)) {
        Status s = login_window_step(&st);
        if (s != 0) return s;
    }
    for (;;) {
        bool retry = false;
        Status s = attempt_logon(&st, &retry);
        if (s == 0) break;
        if (!retry) return s;
        s = login_window_step(&st);
        if (s != 0) return s;
    }

    ConnectionRecord* record = request->connection;
    Status s = trace_connected(st, record);
    if (s != 0) return s;

    if (option_is(lib(st.options, kLibOrEnableInterrupt), "NO")) {
        record->flags |= kConnectionNoInterrupt;
        if (trace_dbms_on()) host_trace_printf("ORACLE: --OR_ENABLE_INTERRUPT set to NO--");
    } else {
        record->flags &= ~kConnectionNoInterrupt;
        if (trace_dbms_on()) host_trace_printf("ORACLE: --OR_ENABLE_INTERRUPT set to YES--");
    }
    // Before the note of a logon with information, whose formatting may fail
    // with the connection kept open: it is then still marked by its release.
    mark_server_version(record);

    if ((record->client.error.flags & kCliErrorSuccessWithInfo) != 0) {
        s = engine_slot_fn<GateFormatDbmsErrorFn>(engine, kSlotGateFormatDbmsError)(engine, &request->error);
        if (s != 0) return s;
        host_msg_set_inserts(1, request->error.formatted, request->error.formatted_length);
        request->status_field = static_cast<uint32_t>(kStatusLogonWithInfo);
    }

    derive_flags_and_widths(st, record);
    return build_function_map(&st, (record->flags & kConnectionOracle8) != 0);
}

// Example: orcl,BUFFSIZE=500 has the word at 5 and the comma at 4, so the PATH length becomes 4.
// The equals sign is at 13, the number starts at 14, and BUFFSIZE is set to 500. Only the length
// of the PATH changes, not its bytes.
Status split_buffsize_from_path(ConnectRequest* request) {
    constexpr int32_t kWorkBufferBytes = 5000;
    constexpr char kWord[] = "BUFFSIZE";
    constexpr int32_t kWordLength = 8;
    OptionSet* set = request->options;
    if (set == nullptr || set->engine_table == nullptr || set->engine_table[kLibPath].value == nullptr) return 0;
    OptionText* path = &set->engine_table[kLibPath].value->dbms;
    if (path->text == nullptr || path->length <= 0) return 0;
    // The work buffer bounds what can be inspected: a longer PATH is refused
    // rather than cut, so no suffix can hide beyond the buffer.
    if (path->length > kWorkBufferBytes) {
        int32_t limit = kWorkBufferBytes;
        host_msg_set_inserts(1, reinterpret_cast<const char*>(&limit), 4);
        return kStatusPathTooLong;
    }
    char work[kWorkBufferBytes];
    std::memcpy(work, path->text, static_cast<size_t>(path->length));
    int32_t length = path->length;
    // Upper-casing the copy finds the word in any case, while the PATH itself keeps the user's
    // spelling.
    host_upcase(work, length);

    int32_t at = find_substring(work, length, kWord, kWordLength);
    if (at < 0) return 0;
    int32_t before = trim_trailing_blanks(work, at);
    // BUFFSIZE first, or without a comma before it, is no suffix of a
    // connect string.
    if (before <= 0 || work[before - 1] != ',') return kStatusBuffsizeNoComma;
    // The suffix is cut off before the user's BUFFSIZE is looked at. An explicit option wins, and
    // the number in the PATH is then ignored without being checked, but the suffix still must not
    // reach the connect string.
    path->length = before - 1;

    OptionEntry* buffsize = &set->engine_table[kLibBuffsize];
    if (buffsize->user_given != 0) return 0;
    int32_t after_word = at + kWordLength;
    int32_t equals = find_byte(work + after_word, length - after_word, '=');
    if (equals < 0) return kStatusBuffsizeNoEquals;
    int32_t value_at = after_word + equals + 1;
    int32_t number = 0;
    Status s = host_text_to_int(work + value_at, length - value_at, 0, &number);
    if (s != 0) return s;
    if (buffsize->value == nullptr) {
        buffsize->value = option_value_alloc(set);
        if (buffsize->value == nullptr) return kStatusOutOfMemory;
    }
    // Marks the value as present but not as given by the user. Since user_given stays 0, a suffix
    // in a PATH typed into a later window can replace it.
    buffsize->has_value = 1;
    buffsize->defaulted = 1;
    option_value_set_number(buffsize->value, number);
    return 0;
}

Status connect_prompt(ConnectRequest* request) {
    constexpr int32_t kTextBytes = 100;
    constexpr char kTitle[] = "  ORACLE Engine  ";
    struct FieldText {
        uint32_t label_set, label_number, help_set, help_number;
        char echo;
        int32_t width;
    };
    // The row order is the field order in the window: user, password, path. Only the password row
    // hides its echo.
    static constexpr FieldText kFields[kLoginFieldCount] = {
        {578, 59, 578, 60, 0, kLoginUserWidth},
        {578, 61, 578, 62, kLoginEchoHidden, kLoginPasswordWidth},
        {75, 82, 75, 83, 0, kLoginPathWidth},
    };
    EngineHandle engine = request->engine;
    HostPool* pool = request->pool;
    auto* window = static_cast<LoginWindow*>(pool_alloc(pool, sizeof(LoginWindow), kPoolZeroFill));
    if (window == nullptr) return kStatusOutOfMemory;
    // The zero fill matters to the cleanup at the end: when defining the fields stops half way,
    // the untouched ones have null buffers and are skipped.
    std::memset(window, 0, sizeof *window);

    // The window stores pointers into these arrays, so they must live until it has been shown.
    // Declaring them inside the loop would leave the pointers dangling.
    char labels[kLoginFieldCount][kTextBytes];
    char helps[kLoginFieldCount][kTextBytes];
    auto define = engine_slot_fn<GatePromptDefineFieldFn>(engine, kSlotGatePromptDefineField);
    Status result = 0;
    for (int32_t i = 0; i < kLoginFieldCount && result == 0; ++i) {
        const FieldText& f = kFields[i];
        LoginWindowField& field = window->fields[i];
        int32_t n = host_msg_format(labels[i], kTextBytes, f.label_set, f.label_number);
        field.label = labels[i];
        // Keeps the length within the buffer: a negative result becomes 0, and a text of 120 bytes
        // is counted as 99.
        field.label_length = n < 0 ? 0 : (n < kTextBytes ? n : kTextBytes - 1);
        n = host_msg_format(helps[i], kTextBytes, f.help_set, f.help_number);
        field.help = helps[i];
        field.help_length = n < 0 ? 0 : (n < kTextBytes ? n : kTextBytes - 1);
        field.type = kLoginFieldText;
        field.echo = f.echo;
        field.width = f.width;
        result = define(window, i, request->options, i, pool);
    }
    if (result == 0) {
        KeywordRecord title{kTitle, static_cast<int32_t>(sizeof kTitle - 1), 0};
        auto show = engine_slot_fn<GatePromptShowFn>(engine, kSlotGatePromptShow);
        result = show(pool, reinterpret_cast<void (*)()>(&prompt_callback_empty), &title, window, kLoginFieldCount);
        if (result == kPromptCancelled) result = kStatusLoginCancelled;
    }
    if (result == 0) {
        auto get = engine_slot_fn<GatePromptGetFieldFn>(engine, kSlotGatePromptGetField);
        Status user = get(window, kLoginFieldUser, request->options, kLibUser, engine, nullptr);
        // The status of the user field travels to the password call as its last argument, carried
        // in a pointer-sized value. The path is fetched only when the password call succeeds.
        result = get(window, kLoginFieldPassword, request->options, kLibPassword, engine,
                     reinterpret_cast<void*>(static_cast<intptr_t>(user)));
        if (result == 0) result = get(window, kLoginFieldPath, request->options, kLibPath, engine, nullptr);
    }
    // The buffers hold what was typed, the password among it.
    for (LoginWindowField& field : window->fields) {
        // Runs after success, cancel and failure alike. Each buffer is wiped before it is freed
        // because the pool may hand the memory out again with its old contents.
        if (field.value != nullptr) {
            wipe_secret(field.value, static_cast<size_t>(field.value_size > 0 ? field.value_size : 0));
            pool_free(pool, field.value, field.value_size, 0);
        }
        if (field.second != nullptr) {
            wipe_secret(field.second, static_cast<size_t>(field.second_size > 0 ? field.second_size : 0));
            pool_free(pool, field.second, field.second_size, 0);
        }
    }
    // The window comes last, since it holds the pointers and sizes the loop above needs.
    wipe_secret(window, sizeof *window);
    pool_free(pool, window, sizeof(LoginWindow), 0);
    return result;
}

// Both output buffers must have kVersionTextBytes bytes. The client text is converted first; if it
// fails, the server text is left untouched.
Status version_texts_to_session(const CliConnection* connection, char* client_text, char* server_text) {
    PlatformServices* platform = module_platform();
    HostUtf16Transcoder* transcoder = nullptr;
    if (platform == nullptr ||
        platform->ops->transcoder_open(platform, module_host_kernel()->encoding.host_encoding, &transcoder) != 0 ||
        transcoder == nullptr) {
        host_msg_set_inserts(2, "JW", 3, "COMPILER", 9);
        return kStatusNoTranscoder;
    }
    const char16_t* texts[2] = {connection->client_version, connection->server_version};
    char* buffers[2] = {client_text, server_text};
    Status result = 0;
    for (int i = 0; i < 2 && result == 0; ++i) {
        // Counts up to the NUL but never past kCliVersionUnits, so a version text that fills its
        // array needs no terminator.
        int32_t units = 0;
        while (units < kCliVersionUnits && texts[i][units] != u'\0') ++units;
        int32_t bytes = 0;
        // One byte is held back from the transcoder for the NUL written after the conversion.
        Status s = platform->ops->transcoder_run(transcoder, texts[i], units, buffers[i], kVersionTextBytes - 1,
                                                 &bytes);
        if (s != 0 || bytes < 0 || bytes > kVersionTextBytes - 1) {
            result = kStatusTextNotConverted;
            // Leaves the loop instead of returning, so that the transcoder is closed on this path
            // too.
            break;
        }
        buffers[i][bytes] = '\0';
    }
    platform->ops->transcoder_close(transcoder);
    return result;
}
