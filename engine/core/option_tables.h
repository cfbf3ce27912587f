// The engine's option tables are described row by row; one builder turns
// the rows into OptionEntry records and one routine supplies the defaults.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/option_records.h"

// What the defaults step gives an option the user did not write.
enum class OptionDefault : uint8_t {
    kNone,           // an empty value, has-value 0
    kEmptyGiven,     // an empty text, has-value 1, defaulted 1
    kText,           // the row's text, has-value 1, defaulted 1
    kNumber,         // the row's number, has-value 1, defaulted 1
    kDefaultedOnly,  // an empty value, defaulted 1 but has-value 0
};

struct OptionRow {
    const char* names[kOptionMaxNames];  // first the option's name, then its aliases
    int32_t kind;                        // kOptionKind*
    uint32_t flags;                      // for the common layer's parser
    const char* const* keywords;         // NULL-terminated list, or NULL
    uint16_t message_set;                // 0: no messages
    uint16_t message_number;             // the first of three consecutive numbers
    OptionDefault default_kind;
    const char* default_text;
    int32_t default_number;
};

// Allocates count zero-filled entries from the set's pool, fills them from
// the rows and stores the table and its count in the set. Every entry starts
// with first_name_count names, kind text and flags 1 before its row applies.
// 0x80000803 without memory.
Status option_table_build(OptionSet* set, const OptionRow* rows, int32_t count, int16_t first_name_count);

// For each entry in order whose has-value flag is 0: a fresh OptionValue with
// the row's default. Stops with 0x80000803 at the first allocation that
// fails; the entries before it keep their defaults.
Status option_table_apply_defaults(OptionSet* set, const OptionRow* rows, int32_t count);
