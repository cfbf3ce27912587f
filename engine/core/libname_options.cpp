// The Libname option table, its validation and its defaults.
#include "engine/core/libname_options.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_checks.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_tables.h"
#include "engine/core/option_values.h"

namespace {

constexpr int32_t T = kOptionKindText;
constexpr int32_t S = kOptionKindSwitch;
constexpr int32_t N = kOptionKindNumber;
constexpr int32_t C = kOptionKindCredential;
constexpr OptionDefault kNone = OptionDefault::kNone;
constexpr OptionDefault kEmpty = OptionDefault::kEmptyGiven;
constexpr OptionDefault kText = OptionDefault::kText;
constexpr OptionDefault kNumber = OptionDefault::kNumber;
constexpr OptionDefault kDefaultedOnly = OptionDefault::kDefaultedOnly;

// The option row carries only the pointer and no count, so the closing nullptr is what marks the
// end of the list.
const char* const kDbObjectsWords[] = {"ALL", "TABLES", "VIEWS", "SYNONYMS", "PUBLIC_SYNONYMS", nullptr};
const char* const kMaxStringSizeWords[] = {"NONE", "STANDARD", "EXTENDED", nullptr};

// A row's position must match its kLib index, because the code below reads the built table by
// index, as in table[kLibSchema]. A surplus row fails to compile, but a missing one leaves an
// empty row at the end without any error. The first name of a row is the one shown in messages.
// Defaults steer orlock: LOCKWAIT=YES leaves NOWAIT out of the LOCK statement, and
// OR_UPD_NOWHERE=YES lets an update without locks try a serializable transaction before the extra
// WHERE clause.
const OptionRow kLibnameRows[kLibnameOptionCount] = {
    {{"UID", "USER", "USERNAME"}, C, 0x30001, nullptr, 578, 1159, kEmpty, nullptr, 0},
    {{"PWD", "PW", "ORAPW", "PASS", "PASSWORD", "ORACLEPW"}, C, 0x20021, nullptr, 578, 1099, kEmpty, nullptr, 0},
    {{"PATH"}, C, 0x20001, nullptr, 75, 1000, kEmpty, nullptr, 0},
    {{"BUFFSIZE", "READBUFF", "BUFF"}, N, 0x20001, nullptr, 578, 1126, kNumber, nullptr, 250},
    {{"INSERTBUFF"}, N, 0x1, nullptr, 578, 1087, kNumber, nullptr, 10},
    {{"UPDATEBUFF"}, N, 0x1, nullptr, 75, 1006, kNumber, nullptr, 1},
    {{"LOCKWAIT"}, S, 0x1, nullptr, 75, 1009, kText, "YES", 0},
    {{"OR_UPD_NOWHERE", "ORACLE_73", "ORACLE_73_OR_ABOVE"}, S, 0x1, nullptr, 75, 1012, kText, "YES", 0},
    {{"SCHEMA"}, T, 0x1, nullptr, 578, 1129, kEmpty, nullptr, 0},
    {{"DBLINK"}, T, 0x1, nullptr, 75, 1003, kEmpty, nullptr, 0},
    {{"PRESERVE_COMMENTS", "PRESERVE"}, T, 0x20010, nullptr, 0, 0, kNone, nullptr, 0},
    {{"READ_ISOLATION_LEVEL"}, T, 0x1, nullptr, 578, 1120, kText, "READCOMMITTED", 0},
    {{"UPDATE_ISOLATION_LEVEL"}, T, 0x1, nullptr, 578, 1147, kText, "READCOMMITTED", 0},
    {{"SHOW_SYNONYMS"}, S, 0x1, nullptr, 578, 1165, kText, "NO", 0},
    {{"OR_THREADS"}, N, 0x20001, nullptr, 0, 0, kNumber, nullptr, 3},
    {{"SQL_FUNCTIONS"}, T, 0x1, nullptr, 578, 1135, kDefaultedOnly, nullptr, 0},
    {{"OR_ENABLE_INTERRUPT"}, S, 0x20001, nullptr, 75, 1018, kText, "NO", 0},
    {{"DBSERVER_MAX_BYTES"}, N, 0x20001, nullptr, 578, 1072, kNone, nullptr, 0},
    {{"DBCLIENT_MAX_BYTES"}, N, 0x20001, nullptr, 578, 1063, kNone, nullptr, 0},
    {{"ADJUST_BYTE_SEMANTIC_COLUMN_LENGTHS", "EXPAND_BYTE_SEMANTIC_COLUMN_LENGTHS"}, S, 0x20001, nullptr, 75, 1021,
     kText, "NO", 0},
    {{"ADJUST_NCHAR_COLUMN_LENGTHS"}, S, 0x20001, nullptr, 75, 1024, kText, "YES", 0},
    {{"DB_LENGTH_SEMANTICS_BYTE"}, S, 0x20001, nullptr, 75, 1027, kText, "YES", 0},
    {{"DB_OBJECTS"}, T, 0x42, kDbObjectsWords, 75, 1030, kNone, nullptr, 0},
    {{"DBSERVER_ENCODING_FIXED"}, S, 0x20001, nullptr, 75, 1033, kNone, nullptr, 0},
    {{"DBCLIENT_ENCODING_FIXED"}, S, 0x20001, nullptr, 75, 1036, kNone, nullptr, 0},
    {{"OR_BINARY_DOUBLE"}, S, 0x20001, nullptr, 75, 1039, kText, "YES", 0},
    {{"READBUFF_MEMORYSIZE"}, N, 0x20001, nullptr, 0, 0, kNumber, nullptr, 100},
    {{"MAX_STRING_SIZE"}, T, 0x20042, kMaxStringSizeWords, 0, 0, kText, "NONE", 0},
    {{"OR_BIND_NUMBER_TO_BINARY_DOUBLE"}, S, 0x60001, nullptr, 0, 0, kText, "NO", 0},
    {{"BL_DEFAULT_DIR"}, T, 0x1, nullptr, 75, 1042, kNone, nullptr, 0},
};

// The options a pass-through CONNECT does not take, in the order tested.
constexpr int kNotForPassThrough[] = {kLibSchema,     kLibDblink,           kLibInsertbuff,
                                      kLibUpdatebuff, kLibLockwait,         kLibOrUpdNowhere,
                                      kLibReadIsolationLevel, kLibUpdateIsolationLevel, kLibShowSynonyms};

constexpr char kWordAll[] = "ALL";
constexpr char kWordExternalReplace[] = "EXTERNAL_REPLACE";
constexpr char kWordExternalAppend[] = "EXTERNAL_APPEND";
constexpr int32_t kFunctionLibraryMax = 8;
constexpr int32_t kFunctionMemberMax = 32;
// Room for the DBMS form of a text: no encoding takes more than four bytes
// for one byte of the host's.
constexpr int32_t kTranscodeGrowth = 4;

// True when the text begins with the word, compared over the word's length
// through the host's case folding.
bool begins_with(const OptionText& text, const char* word) {
    // The length test comes first so that the comparison cannot run past a short text. Only the
    // beginning is compared: "ALLX" passes for ALL here and is refused later by
    // check_sql_functions.
    auto n = static_cast<int32_t>(std::strlen(word));
    return text.text != nullptr && text.length >= n && equal_collated(text.text, n, word, n) != 0;
}

// Removes every blank from the text as given and, when any went, sets the
// DBMS form anew from the squeezed text.
Status squeeze_sql_functions(OptionSet* set, OptionValue* value, EngineHandle engine) {
    // A reference, so the caller's text and length change as well; check_sql_functions measures
    // the squeezed text through it.
    OptionText& given = value->given;
    int32_t kept = 0;
    // Squeezes in place. The write position never passes the read position, so no character is
    // lost: "A B C" of length 5 becomes "ABC" with kept at 3. Only the blank goes; tabs stay.
    for (int32_t i = 0; i < given.length; ++i)
        if (given.text[i] != ' ') given.text[kept++] = given.text[i];
    // Nothing was removed, so the DBMS form is left as it was.
    if (kept == given.length) return 0;
    given.length = kept;
    given.text[kept] = '\0';

    OptionText& dbms = value->dbms;
    int32_t needed = kept * kTranscodeGrowth + 1;
    // A new buffer is needed when there is none, when it is too small, or when both forms share
    // one storage, since transcoding would then overwrite its own source. For 20 characters kept,
    // 81 bytes are needed, the last for the terminator. The buffer comes from the option set's
    // pool, and the old one is not freed here.
    if (dbms.text == nullptr || dbms.text == given.text || dbms.size < needed) {
        auto* buffer = static_cast<char*>(pool_alloc(set->pool, static_cast<size_t>(needed), 0));
        if (buffer == nullptr) return kStatusKeywordTranscode;
        dbms.text = buffer;
        dbms.size = needed;
        dbms.pool = set->pool;
    }
    dbms.length = kept;
    const HostKernel* kernel = module_host_kernel();
    // One byte is held back for the terminator. The transcoder replaces room with the number of
    // bytes it wrote, which then serves as length and as the terminator's position.
    int32_t room = dbms.size - 1;
    Status s = host_transcode(given.text, kept, kernel->encoding.host_encoding, dbms.text, &room,
                              static_cast<int32_t>(engine_word32(engine, kPropertyDbmsEncoding)), nullptr);
    if (s == 0) {
        dbms.length = room;
        dbms.text[room] = '\0';
        return 0;
    }
    // As in the keyword table, a multi-byte host goes on with its own text unless memory ran out.
    // The copy takes the terminator along and fits, because the buffer holds at least four times
    // the text plus one.
    if (kernel->multi_byte != 0 && !status_same(s, static_cast<uint32_t>(kStatusOutOfMemory))) {
        std::memcpy(dbms.text, given.text, static_cast<size_t>(kept) + 1);
        dbms.length = static_cast<int32_t>(std::strlen(dbms.text));
        return 0;
    }
    return kStatusKeywordTranscode;
}

// SQL_FUNCTIONS: ALL, or EXTERNAL_REPLACE= / EXTERNAL_APPEND= with a
// library of at most 8 and a member of at most 32 characters.
Status check_sql_functions(OptionSet* set, EngineHandle engine) {
    OptionEntry* entry = &set->engine_table[kLibSqlFunctions];
    if (!option_given(entry) || entry->value == nullptr) return 0;
    OptionText& v = entry->value->given;
    // Tested on the text as typed, before blanks are removed, so a leading blank is refused. An
    // EXTERNAL_ form without an equals sign fails here too.
    bool form_ok = begins_with(v, kWordAll) || ((begins_with(v, kWordExternalReplace) ||
                                                 begins_with(v, kWordExternalAppend)) &&
                                                find_byte(v.text, v.length, '=') >= 0);
    if (!form_ok) return option_refuse(entry, kStatusOptionValueRefused);

    // Must come before the lengths are measured, so that blanks do not count towards the limits of
    // 8 and 32.
    Status s = squeeze_sql_functions(set, entry->value, engine);
    if (s != 0) return s;

    int32_t equals = find_byte(v.text, v.length, '=');
    int32_t after = equals + 1;
    // The position found is relative to the character after the equals sign, not to the start of
    // the text.
    int32_t dot = find_byte(v.text + after, v.length - after, '.');
    // Without a dot only the exact word ALL is accepted. EXTERNAL_APPEND=WORK, which names no
    // member, is refused.
    if (dot < 0) {
        if (equal_collated(v.text, v.length, kWordAll, 3) == 0) return option_refuse(entry, kStatusOptionValueRefused);
        return 0;
    }
    // For EXTERNAL_APPEND=WORK.FUNCS, 26 characters long, equals is 15, after is 16 and dot is 4.
    // The library has 4 characters and the member 26 - 16 - 4 - 1 = 5.
    int32_t library_length = dot;
    int32_t member_length = v.length - after - dot - 1;
    if (library_length > kFunctionLibraryMax || member_length > kFunctionMemberMax)
        return option_refuse(entry, kStatusOptionValueRefused);
    return 0;
}

// Clears an option that the temporary-table rule overrides, with its trace.
void ignore_for_temporary_tables(OptionEntry* entry, const char* trace_line) {
    // An option that was not given leaves no trace line. Otherwise only the has_value mark is
    // cleared; the value itself stays where it is.
    if (!option_given(entry)) return;
    entry->has_value = 0;
    if (trace_dbms_on()) host_trace_printf("%s", trace_line);
}

}  // namespace

Status build_libname_option_table(OptionSet* set) {
    return option_table_build(set, kLibnameRows, kLibnameOptionCount, 1);
}

Status parse_libname_options(OptionParseRequest* request, OptionSet* set, EngineHandle engine) {
    // Parsing and defaulting each build the table when it does not exist yet, so either may be the
    // first to run on a set.
    if (set->engine_table == nullptr) {
        Status s = build_libname_option_table(set);
        if (s != 0) return s;
    }
    // Fills the table from the request. Every check below reads the parsed entries, so none of
    // them can move ahead of this call.
    Status s = option_run_gate_parser(request, set, engine);
    if (s != 0) return s;
    OptionEntry* table = set->engine_table;

    if (request->context == kOptionContextPassThroughConnect) {
        // The first match in the array's order is the one reported: with both SCHEMA and DBLINK
        // given, the refusal names SCHEMA. This runs before the value checks, so a misplaced
        // option is refused as not allowed even if its value is wrong too.
        for (int index : kNotForPassThrough)
            if (option_given(&table[index])) return option_refuse(&table[index], kStatusOptionNotAllowed);
    } else if (request->result == kLibPreserveComments) {
        // Shows the main name even when the user wrote the alias PRESERVE. The length passed on
        // includes the terminator. The message does not end the parse; the checks below still run.
        const char* name = table[kLibPreserveComments].names[0];
        host_msg_set_inserts(1, name, static_cast<int32_t>(std::strlen(name)) + 1);
        host_msg_issue(0, kStatusPassThroughOnlyOption);
    }

    s = option_check_isolation_level(&table[kLibReadIsolationLevel]);
    if (s != 0) return s;
    s = option_check_isolation_level(&table[kLibUpdateIsolationLevel]);
    if (s != 0) return s;
    return check_sql_functions(set, engine);
}

// Checks how options combine and fills in the defaults last. The rules therefore see the engine's
// options before this table's defaults are applied.
Status libname_option_defaults(OptionSet* set) {
    if (set->engine_table == nullptr) {
        Status s = build_libname_option_table(set);
        if (s != 0) return s;
    }
    OptionEntry* table = set->engine_table;
    if (option_is(common_option(set, kComLibTemporaryTables), "YES")) {
        ignore_for_temporary_tables(&table[kLibSchema], "ORACLE: Warning:SCHEMA= Libname option is being ignored");
        ignore_for_temporary_tables(&table[kLibDblink], "ORACLE: Warning:DBLINK= Libname option is being ignored");
    }
    // A transaction belongs to the connection, so a COMMIT for one table would end what another
    // table on a shared connection relies on. That is why the modes tested below demand UNIQUE.
    bool unique = option_is(common_option(set, kComLibConnectionSharing), "UNIQUE");
    // The same DBMS setting makes orlock hold one read-only transaction across both passes of a
    // two-pass read.
    if (option_is(common_option(set, kComLibNeedsUniqueConnection), "DBMS") && !unique)
        return kStatusNeedsUniqueConnection;
    if (!unique) {
        if (option_is(&table[kLibReadIsolationLevel], "SERIALIZABLE")) return kStatusSerializableNeedsUnique;
        // Covers the lock type given for the library. The same type given as a data set option is
        // tested by orlock when the table is opened.
        if (option_is(common_option(set, kComLibReadLockType), "ROW")) return kStatusRowLockNeedsUnique;
    }
    return option_table_apply_defaults(set, kLibnameRows, kLibnameOptionCount);
}
