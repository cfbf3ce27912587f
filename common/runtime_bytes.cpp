// Byte and unit primitives of the run-time library: tests, fills, compares,
// copies and searches over n bytes. The searches work sixteen bytes a step.
#include <cstring>

#include "common/runtime.h"
#include "common/runtime_words.h"

using namespace runtime_words;

namespace {
// A step covers two words, that is 16 bytes or eight UTF-16 units. The stepping loops run only
// while a whole step is left, so no load reads past n, and a simple loop handles the rest: 20
// bytes take one step and four single bytes.
constexpr size_t kStepBytes = 2 * kWordBytes;
constexpr size_t kUnitsPerStep = kStepBytes / sizeof(char16_t);
constexpr uint64_t kTop16Bits = 0xFFFFull;
constexpr int kTop16Shift = 48;
}  // namespace

int32_t returns_one() { return 1; }

int32_t bytes_all_equal(const void* buffer, size_t n, uint8_t value) {
    // Tested before the pointer, so a null buffer with n = 0 still gives 1.
    if (n == 0) return 1;
    if (buffer == nullptr) return 0;
    const auto* p = static_cast<const unsigned char*>(buffer);
    const uint64_t pattern = broadcast(value);
    size_t i = 0;
    for (; i + kStepBytes <= n; i += kStepBytes) {
        // XOR leaves zero where a byte equals the value, so the OR of both words is zero only when
        // all 16 bytes match.
        if (((load(p + i) ^ pattern) | (load(p + i + kWordBytes) ^ pattern)) != 0) return 0;
    }
    for (; i < n; ++i) {
        if (p[i] != value) return 0;
    }
    return 1;
}

void fill_bytes(void* destination, uint8_t value, size_t n) {
    if (destination != nullptr && n != 0) std::memset(destination, value, n);
}

int32_t compare_bytes3(const void* a, const void* b, size_t n) {
    if (n == 0) return 0;
    const int result = std::memcmp(a, b, n);
    // memcmp promises only the sign of its result. A result of -7 becomes 0 - 1 = -1.
    return (result > 0) - (result < 0);
}

int32_t compare_wchars3(const char16_t* a, const char16_t* b, size_t n) {
    size_t i = 0;
    for (; i + kUnitsPerStep <= n; i += kUnitsPerStep) {
        // A word test shows that units differ but not which comes first. Leaving the loop without
        // advancing i lets the unit loop find the first difference and order it by value.
        if (load(a + i) != load(b + i) || load(a + i + 4) != load(b + i + 4)) break;
    }
    for (; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

void copy_bytes_forward(void* destination, const void* source, size_t n) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    size_t i = 0;
    // Both words are loaded before either is stored, so a destination that
    // lies below the source never overwrites bytes not yet read.
    for (; i + kStepBytes <= n; i += kStepBytes) {
        const uint64_t first = load(s + i);
        const uint64_t second = load(s + i + kWordBytes);
        // With the destination 4 bytes below the source, this step writes up to source offset i +
        // 11, and the next step reads from i + 16.
        store(d + i, first);
        store(d + i + kWordBytes, second);
    }
    for (; i < n; ++i) d[i] = s[i];
}

void copy_bytes_overlapping(void* destination, const void* source, size_t n) {
    if (n != 0) std::memmove(destination, source, n);
}

int64_t index_of_byte(const void* buffer, size_t n, uint8_t value) {
    if (buffer == nullptr) return -1;
    const auto* p = static_cast<const unsigned char*>(buffer);
    const uint64_t pattern = broadcast(value);
    size_t i = 0;
    for (; i + kStepBytes <= n; i += kStepBytes) {
        // XOR turns matching bytes into zero bytes, which are then marked. The lower word is
        // decided first so that the lowest index wins: a sole match at byte 11 gives no mark here,
        // then 8 + 3 from the second word.
        const uint64_t first = zero_byte_marks(load(p + i) ^ pattern);
        if (first != 0) return static_cast<int64_t>(i + first_set_byte(first));
        const uint64_t second = zero_byte_marks(load(p + i + kWordBytes) ^ pattern);
        if (second != 0) return static_cast<int64_t>(i + kWordBytes + first_set_byte(second));
    }
    for (; i < n; ++i) {
        if (p[i] == value) return static_cast<int64_t>(i);
    }
    return -1;
}

int64_t index_of_other_byte(const void* buffer, size_t n, uint8_t value) {
    if (buffer == nullptr) return -1;
    const auto* p = static_cast<const unsigned char*>(buffer);
    const uint64_t pattern = broadcast(value);
    size_t i = 0;
    for (; i + kStepBytes <= n; i += kStepBytes) {
        // No marking is needed here, as a byte that differs is already nonzero after the XOR.
        const uint64_t first = load(p + i) ^ pattern;
        if (first != 0) return static_cast<int64_t>(i + first_set_byte(first));
        const uint64_t second = load(p + i + kWordBytes) ^ pattern;
        if (second != 0) return static_cast<int64_t>(i + kWordBytes + first_set_byte(second));
    }
    for (; i < n; ++i) {
        if (p[i] != value) return static_cast<int64_t>(i);
    }
    return -1;
}

int64_t index_of_other_wchar(const char16_t* buffer, size_t n, char16_t unit) {
    if (buffer == nullptr) return -1;
    const uint64_t pattern = broadcast16(unit);
    constexpr size_t kUnitsPerWord = kWordBytes / sizeof(char16_t);
    size_t i = 0;
    for (; i + kUnitsPerStep <= n; i += kUnitsPerStep) {
        const uint64_t first = load(buffer + i) ^ pattern;
        // The difference may sit in either byte of a unit, and the division rounds down to the
        // unit: byte 4 or 5 gives unit 2.
        if (first != 0) return static_cast<int64_t>(i + first_set_byte(first) / sizeof(char16_t));
        const uint64_t second = load(buffer + i + kUnitsPerWord) ^ pattern;
        if (second != 0) return static_cast<int64_t>(i + kUnitsPerWord + first_set_byte(second) / sizeof(char16_t));
    }
    for (; i < n; ++i) {
        if (buffer[i] != unit) return static_cast<int64_t>(i);
    }
    return -1;
}

int32_t any_top16_bits_set(const uint64_t* values, size_t n) {
    if (values == nullptr) return 0;
    for (size_t i = 0; i < n; ++i) {
        // The shift leaves just the upper 16 bits, and all of them must be set: 0xFFFF000000000001
        // counts, 0xFFFE000000000000 does not.
        if ((values[i] >> kTop16Shift) == kTop16Bits) return 1;
    }
    return 0;
}
