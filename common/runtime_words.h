// Word-at-a-time helpers of the run-time routines: eight bytes are loaded with
// memcpy (no unaligned access), tested together, and the byte that decides is
// located with a bit scan. Internal to common/.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace runtime_words {

constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr size_t kWordBytes = sizeof(uint64_t);

inline uint64_t load(const void* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline void store(void* p, uint64_t word) { std::memcpy(p, &word, sizeof word); }

constexpr uint64_t broadcast(uint8_t byte) { return kLowBits * byte; }

// Two-byte units repeated four times.
constexpr uint64_t broadcast16(char16_t unit) { return 0x0001000100010001ull * unit; }

constexpr uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7Full;

// Sets the high bit of exactly the bytes of the word that are zero (no carry
// crosses a byte, so every mark is exact in either byte order).
constexpr uint64_t zero_byte_marks(uint64_t word) { return ~(((word & kLow7Bits) + kLow7Bits) | word | kLow7Bits); }

// Index in memory order of the first non-zero byte of a non-zero word.
inline size_t first_set_byte(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<size_t>(std::countr_zero(word)) / 8;
    } else {
        return static_cast<size_t>(std::countl_zero(word)) / 8;
    }
}

// Index in memory order of the last non-zero byte of a non-zero word.
inline size_t last_set_byte(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        return 7 - static_cast<size_t>(std::countl_zero(word)) / 8;
    } else {
        return 7 - static_cast<size_t>(std::countr_zero(word)) / 8;
    }
}

}  // namespace runtime_words
