// The options every database engine of the suite shares, at library and at
// data-set level. The engine knows these entries only by index and role, so
// the order of the rows is fixed; the names are ZELGATE's.
#include <cstring>

#include "platform/gate/module/gate_options.h"

namespace {

// Short codes for the kind column of the two row tables below; fill_entry copies them unchanged
// into OptionEntry::kind.
constexpr int32_t T = kOptionKindText;
constexpr int32_t S = kOptionKindSwitch;
constexpr int32_t N = kOptionKindNumber;

// Parser flags of the common entries: 0x2 marks a value that may be a list,
// 0x40 one that takes only its keywords.
constexpr uint32_t kFlagPlain = 0x1;
// Both combinations keep bit 0x1 of a plain entry, so kFlagList is 0x3 and kFlagKeywords is 0x41.
constexpr uint32_t kFlagList = 0x1 | 0x2;
// Rows with this flag also name a keyword list, and rows without it have NULL there; keep the two
// in step when a row changes.
constexpr uint32_t kFlagKeywords = 0x1 | 0x40;

// The closing NULL of each list is what ends the copying loop in fill_entry; without it the loop
// would run on past the array. The words keep their order, so SHAREDREAD becomes keyword 0 and
// GLOBAL keyword 4.
const char* const kSharingWords[] = {"SHAREDREAD", "UNIQUE", "SHARED", "GLOBALREAD", "GLOBAL", nullptr};
const char* const kCommitControlWords[] = {"ZEL", "DBMS", nullptr};
// Shared by four entries: READ_LOCK_TYPE and UPDATE_LOCK_TYPE at library level (6, 7) and at
// data-set level (10, 11). A changed word or order reaches all of them.
const char* const kLockTypeWords[] = {"NOLOCK", "ROW", "TABLE", nullptr};
const char* const kAccessWords[] = {"READONLY", nullptr};
const char* const kOnCommitWords[] = {"PRESERVE", "DELETE", nullptr};

// The fixed part of an OptionEntry, before any value is given. Name slots a row leaves out are
// NULL, which marks the end of its names.
struct CommonRow {
    const char* names[kOptionMaxNames];
    int32_t kind;
    uint32_t flags;
    const char* const* keywords;
};

// A row's position becomes its index in the set's common table, so a row put in the middle would
// shift the index of each one after it. The array size comes from the constant: too many rows do
// not compile, but a row too few would leave a nameless entry at the end.
const CommonRow kLibraryRows[kCommonLibnameOptionCount] = {
    {{"KEEP_COLUMN_NAMES", "KEEP_NAMES"}, S, kFlagPlain, nullptr},              // 0
    {{"ACCESS"}, T, kFlagKeywords, kAccessWords},                               // 1
    {{"CONNECTION", "CONNECTION_SHARING"}, T, kFlagKeywords, kSharingWords},    // 2 connection sharing
    {{"CONNECTION_GROUP"}, T, kFlagPlain, nullptr},                             // 3
    {{"COMMIT_CONTROL"}, T, kFlagKeywords, kCommitControlWords},                // 4 DBMS needs UNIQUE
    {{"CONNECT_INIT"}, T, kFlagPlain, nullptr},                                 // 5
    {{"READ_LOCK_TYPE"}, T, kFlagKeywords, kLockTypeWords},                     // 6
    {{"UPDATE_LOCK_TYPE"}, T, kFlagKeywords, kLockTypeWords},                   // 7
    {{"SPOOL"}, S, kFlagPlain, nullptr},                                        // 8
    {{"DIRECT_SQL"}, S, kFlagPlain, nullptr},                                   // 9
    {{"LOGIN_PROMPT", "PROMPT"}, S, kFlagPlain, nullptr},                       // 10 login window first
    {{"QUOTE_TABLE_NAMES", "QUOTE_NAMES"}, S, kFlagPlain, nullptr},             // 11
    {{"DISCONNECT_TEXT"}, T, kFlagPlain, nullptr},                              // 12
    {{"DEFER_CONNECT", "DEFER"}, S, kFlagPlain, nullptr},                       // 13
    {{"REREAD_EXPOSURE"}, S, kFlagPlain, nullptr},                              // 14
    {{"SHARE_UTILITY_CONNECTION"}, S, kFlagPlain, nullptr},                     // 15
    {{"MAX_NAME_LENGTH"}, N, kFlagPlain, nullptr},                              // 16
    {{"ROWS_PER_COMMIT", "COMMIT_ROWS"}, N, kFlagPlain, nullptr},               // 17
    {{"LONG_CHAR_LENGTH"}, N, kFlagPlain, nullptr},                             // 18
    {{"IGNORE_READ_ONLY_COLUMNS"}, S, kFlagPlain, nullptr},                     // 19
    {{"STATEMENT_OPTIONS"}, T, kFlagPlain, nullptr},                            // 20
    {{"LIBRARY_LABEL"}, T, kFlagPlain, nullptr},                                // 21
    {{"INSERT_SQL"}, S, kFlagPlain, nullptr},                                   // 22
    {{"BULK_EXTRACT"}, S, kFlagPlain, nullptr},                                 // 23
    {{"AUTHENTICATION_DOMAIN", "AUTHDOMAIN"}, T, kFlagPlain, nullptr},          // 24
    {{"SUBSTITUTE_CHARACTERS"}, S, kFlagPlain, nullptr},                        // 25
    {{"PASS_FUNCTIONS"}, S, kFlagPlain, nullptr},                               // 26
    {{"BIND_CHAR_CONSTANTS"}, S, kFlagPlain, nullptr},                          // 27
    {{"PUSH_DOWN_JOINS"}, S, kFlagPlain, nullptr},                              // 28
    {{"PUSH_DOWN_WHERE"}, S, kFlagPlain, nullptr},                              // 29
    {{"TEMP_TABLES", "TEMPORARY_TABLES"}, S, kFlagPlain, nullptr},              // 30 ignores SCHEMA, DBLINK
    {{"TEMP_TABLE_ON_COMMIT"}, T, kFlagKeywords, kOnCommitWords},               // 31
    {{"MAX_ROWS_READ"}, N, kFlagPlain, nullptr},                                // 32
    {{"ENCODING_CHECK"}, S, kFlagPlain, nullptr},                               // 33
    {{"INDEX_LENGTH"}, N, kFlagPlain, nullptr},                                 // 34
    {{"ECHO_SQL"}, S, kFlagPlain, nullptr},                                     // 35
    {{"CLIENT_ENCODING"}, T, kFlagPlain, nullptr},                              // 36 "ZEL": the session's own
    {{"SERVER_ENCODING"}, T, kFlagPlain, nullptr},                              // 37
    {{"CONNECT_RETRIES"}, N, kFlagPlain, nullptr},                              // 38
    {{"AFTER_STATEMENT"}, T, kFlagPlain, nullptr},                              // 39 run after each statement
    {{"BEFORE_STATEMENT"}, T, kFlagPlain, nullptr},                             // 40
    {{"IDLE_TIMEOUT"}, N, kFlagPlain, nullptr},                                 // 41
    {{"DESCRIPTION"}, T, kFlagPlain, nullptr},                                  // 42
};

// Numbered apart from the library rows, so a name found in both tables can have two indexes:
// STATEMENT_OPTIONS is 20 there and 19 here, ROWS_PER_COMMIT 17 there and 14 here. An index is
// only meaningful together with the set's level.
const CommonRow kDatasetRows[kCommonDatasetOptionCount] = {
    {{"USE_INDEX"}, T, kFlagPlain, nullptr},                                    // 0 index name or YES
    {{"KEY_COLUMNS"}, T, kFlagList, nullptr},                                   // 1
    {{"NULL_CHECK"}, S, kFlagPlain, nullptr},                                   // 2
    {{"USE_LABELS"}, S, kFlagPlain, nullptr},                                   // 3
    {{"COLUMN_TYPES"}, T, kFlagList, nullptr},                                  // 4 (column = type ...)
    {{"NULLABLE"}, T, kFlagList, nullptr},                                      // 5 (column = NO ...), _ALL_
    {{"MISSING_AS_NULL"}, T, kFlagPlain, nullptr},                              // 6 YES or ZEL
    {{"MISSING_CHAR_TEXT"}, T, kFlagPlain, nullptr},                            // 7
    {{"CHECK_TYPES"}, S, kFlagPlain, nullptr},                                  // 8
    {{"ORDER_BY"}, T, kFlagPlain, nullptr},                                     // 9
    {{"READ_LOCK_TYPE"}, T, kFlagKeywords, kLockTypeWords},                     // 10
    {{"UPDATE_LOCK_TYPE"}, T, kFlagKeywords, kLockTypeWords},                   // 11
    {{"ERROR_LIMIT"}, N, kFlagPlain, nullptr},                                  // 12
    {{"COLUMN_FORMATS"}, T, kFlagList, nullptr},                                // 13 (column = format ...)
    {{"ROWS_PER_COMMIT", "COMMIT_ROWS"}, N, kFlagPlain, nullptr},               // 14
    {{"SPOOL"}, S, kFlagPlain, nullptr},                                        // 15
    {{"SINGLE_ROW_INSERT"}, S, kFlagPlain, nullptr},                            // 16 forces INSERTBUFF 1
    {{"KEEP_COLUMN_NAMES", "KEEP_NAMES"}, S, kFlagPlain, nullptr},              // 17 quotes column names
    {{"QUOTE_TABLE_NAMES", "QUOTE_NAMES"}, S, kFlagPlain, nullptr},             // 18
    {{"STATEMENT_OPTIONS"}, T, kFlagPlain, nullptr},                            // 19
    {{"LONG_CHAR_LENGTH"}, N, kFlagPlain, nullptr},                             // 20
    {{"NULL_KEYS_MATCH"}, S, kFlagPlain, nullptr},                              // 21
    {{"SUBSET_WHERE"}, T, kFlagPlain, nullptr},                                 // 22
    {{"KEY_LOOKUP"}, T, kFlagPlain, nullptr},                                   // 23
    {{"READ_ONLY_COLUMNS"}, T, kFlagList, nullptr},                             // 24
    {{"DEFER_CHECKS"}, S, kFlagPlain, nullptr},                                 // 25
    {{"MAX_ROWS_READ"}, N, kFlagPlain, nullptr},                                // 26
    {{"FETCH_FIRST"}, S, kFlagPlain, nullptr},                                  // 27 given and not YES: off
    {{"TRUNCATE_ON_REPLACE"}, S, kFlagPlain, nullptr},                          // 28
    {{"COMMIT_ON_CLOSE"}, S, kFlagPlain, nullptr},                              // 29
    {{"ECHO_SQL"}, S, kFlagPlain, nullptr},                                     // 30
    {{"TEMP_TABLE"}, S, kFlagPlain, nullptr},                                   // 31
    {{"BEFORE_STATEMENT"}, T, kFlagPlain, nullptr},                             // 32
    {{"AFTER_STATEMENT"}, T, kFlagPlain, nullptr},                              // 33 run after each statement
    {{"DESCRIPTION"}, T, kFlagPlain, nullptr},                                  // 34
};

// One copier for the whole module, with static lifetime: the sets point at it and do not own it.
OptionCopier g_copier{&gate_copy_option_table};

}  // namespace

OptionCopier* gate_option_copier() { return &g_copier; }

Status gate_build_common_table(OptionSet* set, int32_t level) {
    const CommonRow* rows = level == kOptionLevelDataset ? kDatasetRows : kLibraryRows;
    int32_t count = level == kOptionLevelDataset ? kCommonDatasetOptionCount : kCommonLibnameOptionCount;
    size_t bytes = sizeof(OptionEntry) * static_cast<size_t>(count);
    auto* table = static_cast<OptionEntry*>(pool_alloc(set->pool, bytes, kPoolZeroFill));
    if (table == nullptr) return kStatusOutOfMemory;
    std::memset(table, 0, bytes);
    for (int32_t i = 0; i < count; ++i)
        option_entry_describe(&table[i], rows[i].names, rows[i].kind, rows[i].flags, rows[i].keywords);
    set->common_table = table;
    set->common_count = count;
    set->level = level;
    set->copier = &g_copier;
    return 0;
}
