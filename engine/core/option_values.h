// Small helpers shared by the option tables: allocating an OptionValue,
// writing a default text, reading and writing a number value.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/option_records.h"

// A zero-filled OptionValue from the set's pool (next NULL); NULL without
// memory.
OptionValue* option_value_alloc(OptionSet* set);

// Writes a NUL-terminated copy of text into the OptionText: length =
// strlen(text), size = length + 1, pool = the set's pool. 0x80000803 without
// memory (the OptionText is left untouched).
Status option_text_write(OptionSet* set, OptionText* destination, const char* text, int32_t length);
Status option_text_write(OptionSet* set, OptionText* destination, const char* text);

// A number option keeps its signed 32-bit number in the first word of the
// value.
int32_t option_value_number(const OptionValue* value);
void option_value_set_number(OptionValue* value, int32_t number);

// Validation's refusal: the option counts as not given afterwards.
inline Status option_refuse(OptionEntry* entry, Status code) {
    entry->has_value = 0;
    return code;
}
