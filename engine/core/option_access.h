// Reading options the way every option consumer does: an option is given
// when its has-value flag is set, and has the value X when its text as given
// equals X case-insensitively at equal length.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/option_records.h"

bool option_given(const OptionEntry* entry);
bool option_is(const OptionEntry* entry, const char* text);

inline const OptionEntry* engine_option(const OptionSet* set, int index) {
    return set != nullptr && set->engine_table != nullptr ? &set->engine_table[index] : nullptr;
}
inline const OptionEntry* common_option(const OptionSet* set, int index) {
    return set != nullptr && set->common_table != nullptr ? &set->common_table[index] : nullptr;
}
