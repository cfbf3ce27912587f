// Byte and unit primitives: every word-at-a-time routine is checked against
// a plain loop at every length and position around the word boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/runtime.h"

namespace {

// The routines of common/runtime.h are run over sweeps of length, position and fill, and their
// results are compared with a byte loop, with memmove or with values worked out by hand. Searches
// answer an index or -1, and the three-way compares answer -1, 0 or 1. The tests share no state,
// so each can be run or changed alone. Forty bytes make five 8-byte words, so the lengths up to
// this bound include every possible remainder after the last whole word.
constexpr size_t kMaxLength = 40;
// Bytes that trip word-at-a-time tests: zero, the high bit alone, all ones,
// neighbours of each other.
constexpr uint8_t kAwkwardBytes[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0x20};

// The reference for the search: the lowest matching index, or -1 when nothing matches or the range
// is empty.
int64_t first_equal_by_loop(const std::vector<uint8_t>& bytes, uint8_t value) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == value) return static_cast<int64_t>(i);
    }
    return -1;
}

int64_t first_other_by_loop(const std::vector<uint8_t>& bytes, uint8_t value) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != value) return static_cast<int64_t>(i);
    }
    return -1;
}

TEST(IndexOfByte, AgreesWithLoop) {
    for (uint8_t value : kAwkwardBytes) {
        for (uint8_t background : kAwkwardBytes) {
            // With equal values the planted byte would be invisible and the expectations below
            // would no longer depend on its position.
            if (background == value) continue;
            for (size_t length = 0; length <= kMaxLength; ++length) {
                // The last position, at == length, plants nothing and gives the not-found case.
                // For length 8, at 3 expects 3, 3 and 0 from the three routines, and at 8 expects
                // -1, -1 and 1. An empty range counts as all equal.
                for (size_t at = 0; at <= length; ++at) {
                    std::vector<uint8_t> bytes(length, background);
                    if (at < length) bytes[at] = value;
                    ASSERT_EQ(index_of_byte(bytes.data(), length, value), first_equal_by_loop(bytes, value))
                        << "value " << int(value) << " background " << int(background) << " length " << length
                        << " at " << at;
                    ASSERT_EQ(index_of_other_byte(bytes.data(), length, background),
                              first_other_by_loop(bytes, background))
                        << "value " << int(value) << " background " << int(background) << " length " << length
                        << " at " << at;
                    ASSERT_EQ(bytes_all_equal(bytes.data(), length, background), at == length ? 1 : 0)
                        << "length " << length << " at " << at;
                }
            }
        }
    }
    // A null pointer is answered with -1 even though the length says 4.
    EXPECT_EQ(index_of_byte(nullptr, 4, 0), -1);
    EXPECT_EQ(index_of_other_byte(nullptr, 4, 0), -1);
}

// A zero byte just above a 0x01 byte is the classic false hit of
// word-at-a-time zero tests.
TEST(IndexOfByte, NoFalseHitAfterBorrow) {
    const uint8_t bytes[16] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                               0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00};
    // Subtracting 1 from every byte makes the zero at 9 borrow from byte 10, which becomes 0x01 -
    // 0x01 - 1 = 0xFF and looks like a hit as well. The lowest mark must win, also over the real
    // zero at 15.
    EXPECT_EQ(index_of_byte(bytes, 16, 0x00), 9);
    // 0x81 - 0x01 is 0x80, which keeps its high bit. A test that looked at that bit alone would
    // report index 2 instead of 3.
    const uint8_t high[16] = {0x80, 0x80, 0x81, 0x00, 0x80, 0x80, 0x80, 0x80,
                              0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    EXPECT_EQ(index_of_byte(high, 16, 0x00), 3);
    // The zero lies just past the three bytes given, so a match found by reading a whole word must
    // not be reported.
    EXPECT_EQ(index_of_byte(high, 3, 0x00), -1);
}

TEST(IndexOfOtherWchar, AgreesWithLoop) {
    for (char16_t background : {u' ', char16_t{0x2020}, char16_t{0xFFFF}, char16_t{0}}) {
        // Some of these differ from a background in one byte only: 0x2000 from 0x2020 in the low
        // byte, 0x0120 from the blank in the high byte. A search that checked half of each unit
        // would miss them.
        for (char16_t odd : {u'x', char16_t{0x2000}, char16_t{0x0020 + 0x0100}, char16_t{0xFF20}}) {
            for (size_t length = 0; length <= 24; ++length) {
                for (size_t at = 0; at <= length; ++at) {
                    std::u16string text(length, background);
                    if (at < length) text[at] = odd;
                    const int64_t expected = (at < length && odd != background) ? static_cast<int64_t>(at) : -1;
                    ASSERT_EQ(index_of_other_wchar(text.data(), length, background), expected)
                        << "length " << length << " at " << at << " odd " << unsigned(odd);
                }
            }
        }
    }
}

TEST(CompareBytes3, SignOfFirstDifference) {
    EXPECT_EQ(compare_bytes3("abc", "abc", 3), 0);
    EXPECT_EQ(compare_bytes3("abc", "abd", 3), -1);
    EXPECT_EQ(compare_bytes3("abd", "abc", 3), 1);
    EXPECT_EQ(compare_bytes3("\xFF", "\x01", 1), 1);  // unsigned
    EXPECT_EQ(compare_bytes3("abc", "xyz", 0), 0);
}

TEST(CompareWchars3, SignOfFirstDifference) {
    // Seventeen units: four to an 8-byte word, and the last one left over. The positions tried
    // below fall in the first three words and on that leftover unit.
    const std::u16string a = u"ABCDEFGHIJKLMNOP\u00E9";
    std::u16string b = a;
    EXPECT_EQ(compare_wchars3(a.data(), b.data(), a.size()), 0);
    for (size_t at : {size_t{0}, size_t{5}, size_t{8}, size_t{16}}) {
        b = a;
        // Changes the high byte alone, as in 0x0041 to 0x0141, so the low bytes still agree and
        // the unit has to be compared as a whole.
        b[at] = static_cast<char16_t>(b[at] + 0x100);
        EXPECT_EQ(compare_wchars3(a.data(), b.data(), a.size()), -1) << "at " << at;
        EXPECT_EQ(compare_wchars3(b.data(), a.data(), a.size()), 1) << "at " << at;
    }
}

TEST(CopyBytesForward, OverlapWithDestinationBelowSource) {
    for (size_t distance = 1; distance <= 18; ++distance) {
        for (size_t length = 0; length <= kMaxLength; ++length) {
            // The furthest byte read is at 18 + 40 = 58, within the 60 allocated.
            std::vector<uint8_t> buffer(kMaxLength + 20);
            // Since 7 is odd, the values do not repeat within the buffer, so a byte copied from
            // the wrong place shows.
            for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 1);
            std::vector<uint8_t> expected = buffer;
            std::memmove(expected.data(), expected.data() + distance, length);
            copy_bytes_forward(buffer.data(), buffer.data() + distance, length);
            // Comparing the whole buffer also catches writes beyond the requested length.
            ASSERT_EQ(buffer, expected) << "distance " << distance << " length " << length;
        }
    }
}

TEST(CopyBytesOverlapping, OverlapWithDestinationAboveSource) {
    char text[] = "ABCDEFGHIJ";
    // A plain forward copy would read bytes it had already overwritten and give ABCABCABCJ.
    copy_bytes_overlapping(text + 3, text, 6);
    EXPECT_STREQ(text, "ABCABCDEFJ");
}

TEST(FillBytes, FillsExactlyN) {
    char text[] = "ABCDEFGHIJ";
    // Eight bytes from an odd offset; the A and J on either side show any spill.
    fill_bytes(text + 1, '*', 8);
    EXPECT_STREQ(text, "A********J");
}

TEST(AnyTop16BitsSet, FindsMissingValuePattern) {
    // Only the last value has all of its top 16 bits set. 0xFFFE lacks one bit, so a test for a
    // nonzero top part or for the sign would answer wrongly for the first three.
    const uint64_t values[] = {0, 0x7FF0000000000000ull, 0xFFFE000000000000ull, 0xFFFFD10000000000ull};
    EXPECT_EQ(any_top16_bits_set(values, 3), 0);
    EXPECT_EQ(any_top16_bits_set(values, 4), 1);
    EXPECT_EQ(any_top16_bits_set(values, 0), 0);
}

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    for (size_t length : {size_t{0}, size_t{7}, size_t{8}, size_t{256}}) {
        std::string all(length, '\0');
        // Only the 256-byte pass contains letters. It also holds the neighbours of the letter
        // ranges, such as '@' and '[', and the bytes from 0x80 up, which must stay as they are.
        for (size_t i = 0; i < length; ++i) all[i] = static_cast<char>(i);
        std::string upper = all;
        std::string lower = all;
        ascii_upper_in_place(upper.data(), upper.size());
        ascii_lower_in_place(lower.data(), lower.size());
        for (size_t i = 0; i < length; ++i) {
            const char c = all[i];
            ASSERT_EQ(upper[i], (c >= 'a' && c <= 'z') ? c - 32 : c) << "byte " << i;
            ASSERT_EQ(lower[i], (c >= 'A' && c <= 'Z') ? c + 32 : c) << "byte " << i;
        }
    }
}

TEST(CopyCText, BoundedAndAlwaysTerminated) {
    // Filled with a visible character so that a missing terminator or an unwanted write shows.
    char destination[4] = {'#', '#', '#', '#'};
    // The result counts the characters copied without the terminator: 4 bytes hold 3 of the 6.
    EXPECT_EQ(copy_c_text(destination, 4, "ABCDEF"), 3u);
    EXPECT_EQ(std::string(destination, 4), std::string("ABC\0", 4));
    EXPECT_EQ(copy_c_text(destination, 4, "A"), 1u);
    EXPECT_STREQ(destination, "A");
    EXPECT_EQ(copy_c_text(destination, 4, nullptr), 0u);
    EXPECT_STREQ(destination, "");
    EXPECT_EQ(copy_c_text(nullptr, 4, "AB"), 0u);
    destination[0] = '#';
    // With no room at all not even the terminator may be written, so the '#' survives.
    EXPECT_EQ(copy_c_text(destination, 0, "AB"), 0u);
    EXPECT_EQ(destination[0], '#');
}

TEST(ReturnsOne, ReturnsOne) { EXPECT_EQ(returns_one(), 1); }

}  // namespace
