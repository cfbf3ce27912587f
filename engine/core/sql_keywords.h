// The engine's own SQL words, held in the DBMS encoding so that generating
// SQL never transcodes a fixed word again. Each entry is a text area of twice
// the word's length rounded up to a multiple of four, then its 32-bit length.
#pragma once

#include <cstddef>
#include <cstdint>

// X(member, text) in table order.
#define ZEL_SQL_KEYWORDS(X)                                   \
    X(rowid, "ROWID")                                         \
    X(all_tables, "ALL_TABLES ")                              \
    X(owner, "OWNER ")                                        \
    X(rowidtochar, "ROWIDTOCHAR ")                            \
    X(colon, ":")                                             \
    X(at_sign, "@")                                           \
    X(object_type, "OBJECT_TYPE ")                            \
    X(user_objects, "USER_OBJECTS ")                          \
    X(object_name, "OBJECT_NAME ")                            \
    X(table, "TABLE")                                         \
    X(view, "VIEW")                                           \
    X(date, "DATE")                                           \
    X(timestamp, "TIMESTAMP")                                 \
    X(to_date, "TO_DATE")                                     \
    X(to_timestamp, "TO_TIMESTAMP")                           \
    X(numtodsinterval, "NUMTODSINTERVAL")                     \
    X(numtoyminterval, "NUMTOYMINTERVAL")                     \
    X(month, "MONTH")                                         \
    X(second, "SECOND")                                       \
    X(hv, ":hv")                                              \
    X(lock, "LOCK ")                                          \
    X(in, "IN ")                                              \
    X(row, "ROW ")                                            \
    X(share, "SHARE ")                                        \
    X(exclusive, "EXCLUSIVE ")                                \
    X(mode, "MODE")                                           \
    X(nowait, "NOWAIT")                                       \
    X(mask_ddmonyyyy_time, "DDMONYYYY:HH24:MI:SS")            \
    X(mask_ddmonyyyy, "DDMONYYYY")                            \
    X(mask_ddmmyyyy_time, "DD/MM/YYYY:HH24:MI:SS")            \
    X(mask_ddmmyyyy, "DD/MM/YYYY")                            \
    X(mask_time, "HH24:MI:SS")                                \
    X(mask_ddmonyyyy_time_ff, "DDMONYYYY:HH24:MI:SS.FF")      \
    X(mask_ddmmyyyy_time_ff, "DD/MM/YYYY:HH24:MI:SS.FF")      \
    X(mask_time_ff, "HH24:MI:SS.FF")                          \
    X(index_name, "INDEX_NAME")                               \
    X(column_name, "COLUMN_NAME")                             \
    X(table_name, "TABLE_NAME")                               \
    X(user_indexes, "USER_INDEXES")                           \
    X(all_indexes, "ALL_INDEXES")                             \
    X(ui, "UI")                                               \
    X(user_ind_columns, "USER_IND_COLUMNS")                   \
    X(all_ind_columns, "ALL_IND_COLUMNS")                     \
    X(uic, "UIC")                                             \
    X(dot, ".")                                               \
    X(set_transaction, "SET TRANSACTION ")                    \
    X(read, "READ ")                                          \
    X(only, "ONLY")                                           \
    X(old_suffix, "_old")                                     \
    X(isolation_level, "ISOLATION LEVEL ")                    \
    X(serializable, "SERIALIZABLE")                           \
    X(nls_date_language, "NLS_DATE_LANGUAGE")                 \
    X(american, "American")                                   \
    X(all_objects, "ALL_OBJECTS ")                            \
    X(all_synonyms, "ALL_SYNONYMS ")                          \
    X(user_synonyms, "USER_SYNONYMS ")                        \
    X(synonym_name, "SYNONYM_NAME ")                          \
    X(all_views, "ALL_VIEWS ")                                \
    X(user_views, "USER_VIEWS ")                              \
    X(view_name, "VIEW_NAME ")                                \
    X(user_tables, "USER_TABLES ")                            \
    X(unique, "UNIQUE ")                                      \
    X(obj, "OBJ")                                             \
    X(syn, "SYN")                                             \
    X(exists, "EXISTS ")                                      \
    X(long_type, "LONG")                                      \
    X(table_owner, "TABLE_OWNER")                             \
    X(index_owner, "INDEX_OWNER")                             \
    X(insert, "INSERT ")                                      \
    X(into, "INTO ")                                          \
    X(trunc, "TRUNC")                                         \
    X(raw, "RAW")                                             \
    X(truncate, "TRUNCATE")                                   \
    X(db_link_is_not_null, "DB_LINK IS NOT NULL")             \
    X(synonym, "SYNONYM")                                     \
    X(union_all, " UNION ALL ")                               \
    X(rule_hint, "/*+ RULE*/ ")                               \
    X(clob, "CLOB")                                           \
    X(blob, "BLOB")                                           \
    X(nulls_first, " NULLS FIRST ")                           \
    X(nulls_last, " NULLS LAST ")                             \
    X(char_type, " CHAR ")                                    \
    X(binary_double, " BINARY_DOUBLE ")                       \
    X(public_owner, "PUBLIC")

// One entry; Chars counts the literal's NUL.
template <size_t Chars>
struct SqlKeyword {
    // The word's length without the NUL, trailing blanks included: "ROWID" has Chars 6 and gives
    // 5, "OWNER " has Chars 7 and gives 6. Being static, it takes no room in the entry.
    static constexpr int32_t kPlainLength = static_cast<int32_t>(Chars - 1);
    // Leaves two bytes for each character. "ROWID" needs 10 bytes and gets (10 + 3) / 4 * 4 = 12;
    // ":" needs 2 and gets 4. No byte is set aside for a terminator: "VIEW" gets exactly 8, which
    // a two-byte encoding fills completely.
    char text[((2 * (Chars - 1) + 3) / 4) * 4];
    // Readers must take the word's extent from here, since the text area may be padded or may be
    // full with no NUL. The rounding of the area puts this field on a four-byte boundary without a
    // gap, so a "ROWID" entry is 12 + 4 = 16 bytes.
    int32_t length;
};

// The entries differ in size, so the table can't be walked like an array: a word is reached
// through its member name or by adding up the entry sizes. "ROWID" takes bytes 0 to 15,
// "ALL_TABLES " the next 24 + 4 = 28, and so "OWNER " starts at 44. Inserting, removing or
// resizing a word moves every entry after it.
struct SqlKeywordTable {
// The text must be a string literal, because sizeof has to see the array with its NUL; a pointer
// would yield the pointer's size instead. X(view, "VIEW") becomes SqlKeyword<5> view, and words of
// equal length, such as "ROWID" and "TABLE", share one type.
#define ZEL_SQL_KEYWORD_MEMBER(member, word) SqlKeyword<sizeof(word)> member;
    // Only the lengths of the words shape the members; their characters are not stored by this
    // expansion and have to be filled in at run time.
    ZEL_SQL_KEYWORDS(ZEL_SQL_KEYWORD_MEMBER)
#undef ZEL_SQL_KEYWORD_MEMBER
};

// Both parameters are ignored; each row of the list contributes just +1.
#define ZEL_SQL_KEYWORD_COUNT(member, word) +1
// Expands to 0 +1 +1 and so on; the leading 0 keeps the expression valid even for an empty list.
constexpr int kSqlKeywordCount = 0 ZEL_SQL_KEYWORDS(ZEL_SQL_KEYWORD_COUNT);
#undef ZEL_SQL_KEYWORD_COUNT
// Adding or dropping a word stops the build until this number is changed too. The check sees only
// the count, so swapping two rows or altering a word's length still compiles although it moves
// entries.
static_assert(kSqlKeywordCount == 84);
