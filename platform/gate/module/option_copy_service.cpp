// The copy service behind the engine's option-table copies: a deep copy, so
// that a copy outlives changes to the table it was taken from.
#include <cstring>

#include "platform/gate/module/gate_options.h"

namespace {

// Gives the text its own block in the pool. A null text or a negative length returns success and
// leaves the fields as they were copied from the source.
Status copy_text(OptionText* text, HostPool* pool) {
    if (text->text == nullptr || text->length < 0) return 0;
    // The extra byte holds the NUL: a text of length 5 takes 6 bytes, and size becomes 6.
    auto* copy = static_cast<char*>(pool_alloc(pool, static_cast<size_t>(text->length) + 1, 0));
    if (copy == nullptr) return kStatusOutOfMemory;
    std::memcpy(copy, text->text, static_cast<size_t>(text->length));
    copy[text->length] = '\0';
    text->text = copy;
    text->size = text->length + 1;
    text->pool = pool;
    return 0;
}

// Copies the value's texts in place; a number keeps its first word as it is.
Status copy_value_texts(OptionValue* value, int32_t kind, HostPool* pool) {
    if (kind == kOptionKindNumber) return 0;
    for (OptionText* t : {&value->given, &value->dbms, &value->second_given, &value->second_dbms}) {
        Status s = copy_text(t, pool);
        if (s != 0) return s;
    }
    return 0;
}

Status copy_entry(const OptionEntry& source, GateCopiedEntry* destination, HostPool* pool) {
    destination->entry = source;
    // The assignment above also copied the source's value pointer. Clearing it keeps the copy from
    // sharing the source's list.
    destination->entry.value = nullptr;
    if (source.value == nullptr) return 0;
    // The first value lives inside the destination entry and only later ones come from the pool,
    // so entry.value points into its own GateCopiedEntry. Moving that struct by bytes would leave
    // the pointer at the old place.
    destination->first_value = *source.value;
    destination->first_value.next = nullptr;
    destination->entry.value = &destination->first_value;
    Status s = copy_value_texts(&destination->first_value, source.kind, pool);
    OptionValue* last = &destination->first_value;
    for (const OptionValue* v = source.value->next; s == 0 && v != nullptr; v = v->next) {
        auto* copy = static_cast<OptionValue*>(pool_alloc(pool, sizeof(OptionValue), kPoolZeroFill));
        if (copy == nullptr) return kStatusOutOfMemory;
        *copy = *v;
        // The copied link still points into the source's list, so it is cut before the copy is
        // chained.
        copy->next = nullptr;
        last->next = copy;
        last = copy;
        s = copy_value_texts(copy, source.kind, pool);
    }
    return s;
}

}  // namespace

Status gate_copy_option_table(const OptionEntry* source, int32_t count, void* destination, HostPool* pool) {
    auto* copies = static_cast<GateCopiedEntry*>(destination);
    // Clearing comes before the null test, so a null source yields count empty entries.
    std::memset(copies, 0, sizeof(GateCopiedEntry) * static_cast<size_t>(count));
    if (source == nullptr) return 0;
    for (int32_t i = 0; i < count; ++i) {
        Status s = copy_entry(source[i], &copies[i], pool);
        if (s != 0) return s;
    }
    return 0;
}
