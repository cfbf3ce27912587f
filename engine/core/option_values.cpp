/*
 * Texts and numbers reach an option by different ways: a text is copied into the set's pool and
 * described by an OptionText, while a number is copied bytewise over the start of the OptionValue
 * itself.
 */
#include "engine/core/option_values.h"

#include <cstring>

OptionValue* option_value_alloc(OptionSet* set) {
    auto* value = static_cast<OptionValue*>(pool_alloc(set->pool, sizeof(OptionValue), kPoolZeroFill));
    if (value == nullptr) return nullptr;
    std::memset(value, 0, sizeof *value);
    value->next = nullptr;
    return value;
}

Status option_text_write(OptionSet* set, OptionText* destination, const char* text, int32_t length) {
    // A negative length yields an empty text: one byte is allocated, length is 0 and size 1, and
    // text is not read.
    if (length < 0) length = 0;
    auto* copy = static_cast<char*>(pool_alloc(set->pool, static_cast<size_t>(length) + 1, 0));
    if (copy == nullptr) return kStatusOutOfMemory;
    if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    destination->length = length;
    destination->size = length + 1;
    destination->text = copy;
    destination->pool = set->pool;
    return 0;
}

Status option_text_write(OptionSet* set, OptionText* destination, const char* text) {
    return option_text_write(set, destination, text, static_cast<int32_t>(std::strlen(text)));
}

int32_t option_value_number(const OptionValue* value) {
    int32_t number = 0;
    // A null value reads as 0, the same as a stored 0.
    if (value != nullptr) std::memcpy(&number, value, sizeof number);
    return number;
}

void option_value_set_number(OptionValue* value, int32_t number) { std::memcpy(value, &number, sizeof number); }
