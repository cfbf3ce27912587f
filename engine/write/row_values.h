// The values of one suite row as the write road reads them: a column's
// bytes (or the text a by-reference column points to), the length without
// trailing blanks, the missing-character text and rule, and the suite's
// missing number.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/runtime.h"
#include "engine/core/gate_records.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "client/cli_records.h"

constexpr uint64_t kExponentMask = 0x7FF0000000000000ull;

inline bool empty_char_is_null(const TableHandle* table, const CliColumn& column) {
    const OptionEntry* rule = common_option(table->dataset_options, kComDsMissingCharRule);
    return option_is(rule, "YES") || (option_is(rule, "ZEL") && column.nullable != 0);
}

struct MissingText {
    const char* text = nullptr;
    uint32_t length = 0;
};

inline MissingText missing_text(const TableHandle* table) {
    MissingText m;
    const OptionEntry* entry = common_option(table->dataset_options, kComDsMissingCharText);
    if (option_given(entry) && entry->value != nullptr && entry->value->given.text != nullptr &&
        entry->value->given.length > 0) {
        m.text = entry->value->given.text;
        m.length = static_cast<uint32_t>(entry->value->given.length);
    }
    return m;
}

// The value of one column in the suite's row.
struct SourceValue {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    bool by_reference = false;   // a kind-6 text with its length field
};

inline SourceValue source_value(const BindItem& b, const uint8_t* row) {
    SourceValue v;
    const uint8_t* at = row + b.row_offset;
    if (b.kind != kBindKindByReference) {
        v.bytes = at;
        v.length = static_cast<uint32_t>(std::max(b.value_length, 0));
        return v;
    }
    const char* text = nullptr;
    std::memcpy(&text, at, sizeof text);
    v.bytes = reinterpret_cast<const uint8_t*>(text);
    v.by_reference = true;
    // A by-reference value without a length field has no length to trust:
    // it counts as empty rather than reading an unknown number of bytes.
    int32_t length = 0;
    if (b.length_slot_indicator > 0) std::memcpy(&length, row + b.length_slot_offset, sizeof length);
    v.length = text != nullptr && length > 0 ? static_cast<uint32_t>(length) : 0;
    return v;
}

inline uint32_t trimmed_length(const SourceValue& v, const CliColumn& c) {
    if (v.bytes == nullptr || v.length == 0) return 0;
    if ((c.flags & kCliColEngine100) != 0) {
        int64_t units = length_without_trailing_blanks_w(reinterpret_cast<const char16_t*>(v.bytes), v.length / 2);
        return static_cast<uint32_t>(2 * units);
    }
    return static_cast<uint32_t>(trim_trailing_blanks(reinterpret_cast<const char*>(v.bytes),
                                                      static_cast<int32_t>(v.length)));
}

inline bool missing_number(const uint8_t* bytes, uint32_t length) {
    if (length < sizeof(uint64_t)) return false;
    uint64_t bits = 0;
    std::memcpy(&bits, bytes, sizeof bits);
    return (bits & kExponentMask) == kExponentMask;
}

