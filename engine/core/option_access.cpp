/*
 * Both tests accept a null entry, and option_is also returns false for a missing value before it
 * reads any text.
 */
#include "engine/core/option_access.h"

#include "common/runtime.h"

bool option_given(const OptionEntry* entry) { return entry != nullptr && entry->has_value != 0; }

bool option_is(const OptionEntry* entry, const char* text) {
    if (!option_given(entry) || entry->value == nullptr) return false;
    const OptionText& v = entry->value->given;
    return equal_collated(v.text, v.length, text, static_cast<int32_t>(std::strlen(text))) != 0;
}
