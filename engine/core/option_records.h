// Option records shared with ZELGATE: option tables, entries and values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/host_kernel.h"
#include "engine/core/engine_vector.h"

struct ConnectRequest;

// A counted text with the pool that owns it.
struct OptionText {
    int32_t length;  // bytes, without the NUL
    int32_t size;    // bytes allocated
    char* text;
    HostPool* pool;
};
static_assert(sizeof(OptionText) == 24);

struct OptionValue {
    OptionText given;         // as given, host encoding (a number option keeps its int32 in the first word)
    OptionText dbms;          // the same in the DBMS encoding
    OptionText second_given;  // second part of a name=value list item
    OptionText second_dbms;
    OptionValue* next;        // next value of a list-valued option
};
static_assert(sizeof(OptionValue) == 104);
static_assert(offsetof(OptionValue, next) == 96);

constexpr int32_t kOptionKindText = 2;
constexpr int32_t kOptionKindSwitch = -1;
constexpr int32_t kOptionKindNumber = -2;
constexpr int32_t kOptionKindCredential = 3;

constexpr int kOptionMaxNames = 6;
constexpr int kOptionMaxKeywords = 20;

struct OptionEntry {
    int16_t name_count;
    int16_t reserved0;
    int32_t reserved1;
    const char* names[kOptionMaxNames];  // upper case; the first is the option's name
    uint32_t flags;                      // for the common layer's parser
    int32_t kind;                        // kOptionKind*
    uint8_t has_value;
    uint8_t user_given;
    uint16_t defaulted;
    int32_t reserved2;
    OptionValue* value;
    int16_t keyword_count;
    int16_t reserved3;
    int32_t reserved4;
    const char* keywords[kOptionMaxKeywords];
    uint32_t parser_flags;               // kept by the parser; 0x30 are the quoting bits
    uint32_t message_ids[3];             // (set << 11) | number
};
static_assert(offsetof(OptionEntry, names) == 8);
static_assert(offsetof(OptionEntry, flags) == 56);
static_assert(offsetof(OptionEntry, has_value) == 64);
static_assert(offsetof(OptionEntry, value) == 72);
static_assert(offsetof(OptionEntry, keywords) == 88);
static_assert(offsetof(OptionEntry, parser_flags) == 248);
static_assert(sizeof(OptionEntry) == 264);

// The names (up to the first NULL), kind, flags and NULL-terminated keyword
// list of an option table's row into its entry.
inline void option_entry_describe(OptionEntry* entry, const char* const (&names)[kOptionMaxNames], int32_t kind,
                                  uint32_t flags, const char* const* keywords) {
    int16_t n = 0;
    for (int i = 0; i < kOptionMaxNames && names[i] != nullptr; ++i) entry->names[n++] = names[i];
    entry->name_count = n;
    entry->kind = kind;
    entry->flags = flags;
    int16_t k = 0;
    if (keywords != nullptr)
        for (const char* const* w = keywords; *w != nullptr && k < kOptionMaxKeywords; ++w) entry->keywords[k++] = *w;
    entry->keyword_count = k;
}

constexpr uint32_t kParserFlagDoubleQuoted = 0x10;
constexpr uint32_t kParserFlagSingleQuoted = 0x20;
constexpr uint32_t kParserQuotingBits = 0x30;

struct OptionCopier;

struct OptionSet {
    OptionEntry* engine_table;  // built by the engine on first use
    OptionEntry* common_table;  // ZELGATE's
    HostPool* pool;
    int32_t engine_count;       // 30 (library) or 49 (data set)
    int32_t common_count;       // 43 (library) or 35 (data set); ZELGATE's
    // ZELGATE's own fields; a back end leaves them zero.
    int32_t level;              // kOptionLevel*; 0 lets the parser tell by the engine's entry count
    uint32_t flags;             // ZELGATE's flag word
    OptionCopier* copier;       // ZELGATE's copy service for this set's tables, set with the common table
};
static_assert(sizeof(OptionSet) == 48, "back ends allocate the OptionSet as 48 zeroed bytes");
static_assert(offsetof(OptionSet, engine_count) == 24);
constexpr int32_t kOptionLevelLibrary = 1;
constexpr int32_t kOptionLevelDataset = 2;

// One run of ZELGATE's option parser.
struct OptionParseRequest {
    ConnectRequest* connection;  // NULL before a library connection exists
    int32_t entry_count;
    int32_t reserved0;
    OptionEntry* table;
    int32_t context;             // 1 for the options of a pass-through CONNECT
    int32_t reserved1;
    int32_t* counter;            // set to 0 by the engine before parsing
    int32_t result;              // written by the parser
    int32_t reserved2;
    // ZELGATE's own fields.
    OptionSet* option_set;
    const char* text;
    int32_t text_length;
    int32_t reserved3;
    EngineHandle engine;         // gives the DBMS encoding of the values
};
static_assert(offsetof(OptionParseRequest, table) == 16);
static_assert(offsetof(OptionParseRequest, context) == 24);
static_assert(offsetof(OptionParseRequest, counter) == 32);
static_assert(offsetof(OptionParseRequest, result) == 40);
constexpr int32_t kOptionResultNone = -1;
constexpr int32_t kOptionContextPassThroughConnect = 1;

// Option-copy records of ZELGATE.
using OptionCopyService = Status (*)(const OptionEntry* source, int32_t count, void* destination, HostPool* pool);
struct OptionCopier {
    OptionCopyService copy;
};
struct OptionTableCopy {
    int32_t unused;
    int32_t count;
    void* entries;
    void* release;  // the caller keeps the copied block's address here
};
static_assert(sizeof(OptionTableCopy) == 24);
using OptionCopyFn = Status (*)(OptionCopier* copier, void* request, HostPool* pool, OptionTableCopy** pair);
using OptionCopyFreeFn = Status (*)(void* first, void* second, HostPool* pool, OptionTableCopy** pair);
struct OptionCopyOps {
    OptionCopyFn copy_both;
    OptionCopyFreeFn free_both;
    OptionCopyFn copy_libname;
    OptionCopyFreeFn free_libname;
};
constexpr size_t kOptionCopiedEntryBytes = 3648;
constexpr int32_t kLibnameOptionCount = 30;
constexpr int32_t kDatasetOptionCount = 49;
constexpr int32_t kCommonLibnameOptionCount = 43;
constexpr int32_t kCommonDatasetOptionCount = 35;
