#include "engine/core/option_tables.h"

#include <cstring>

#include "engine/core/option_values.h"

namespace {

constexpr uint32_t kStartingFlags = 0x1;

void apply_row(OptionEntry* entry, const OptionRow& row) {
    option_entry_describe(entry, row.names, row.kind, row.flags, row.keywords);
    if (row.message_set != 0) {
        uint32_t first = message_id(row.message_set, row.message_number);
        for (uint32_t i = 0; i < 3; ++i) entry->message_ids[i] = first + i;
    }
}

}  // namespace

Status option_table_build(OptionSet* set, const OptionRow* rows, int32_t count, int16_t first_name_count) {
    size_t bytes = sizeof(OptionEntry) * static_cast<size_t>(count);
    auto* table = static_cast<OptionEntry*>(pool_alloc(set->pool, bytes, kPoolZeroFill));
    if (table == nullptr) return kStatusOutOfMemory;
    std::memset(table, 0, bytes);
    for (int32_t i = 0; i < count; ++i) {
        table[i].name_count = first_name_count;
        table[i].has_value = 0;
        table[i].kind = kOptionKindText;
        table[i].flags = kStartingFlags;
        apply_row(&table[i], rows[i]);
    }
    // Attached only when every row has been applied, so a failed allocation leaves the set's table
    // and count as they were.
    set->engine_table = table;
    set->engine_count = count;
    return 0;
}

Status option_table_apply_defaults(OptionSet* set, const OptionRow* rows, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        OptionEntry* entry = &set->engine_table[i];
        // A value that is already present wins over the row's default.
        if (entry->has_value != 0) continue;
        OptionValue* value = option_value_alloc(set);
        if (value == nullptr) return kStatusOutOfMemory;
        entry->value = value;
        const OptionRow& row = rows[i];
        switch (row.default_kind) {
            // The entry now has a value record but has_value stays 0, so readers must test the
            // flag and not the pointer.
            case OptionDefault::kNone:
                break;
            case OptionDefault::kDefaultedOnly:
                entry->defaulted = 1;
                break;
            case OptionDefault::kNumber:
                option_value_set_number(value, row.default_number);
                entry->has_value = 1;
                entry->defaulted = 1;
                break;
            case OptionDefault::kEmptyGiven:
            case OptionDefault::kText: {
                const char* text = row.default_kind == OptionDefault::kText ? row.default_text : "";
                if (option_text_write(set, &value->given, text) != 0) return kStatusOutOfMemory;
                entry->has_value = 1;
                entry->defaulted = 1;
                break;
            }
        }
    }
    return 0;
}
