// Reading and writing decimal numbers in fixed fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "common/runtime.h"

namespace {

// One row gives parse_int_field its text, length and sign permission, then the three answers to
// compare. The state alone does not tell a refused sign from an accepted lone one: both give
// kParseSignRead, and only used differs, 0 against 1.
struct ParseCase {
    const char* text;
    int32_t length;
    bool signs_allowed;
    int32_t used;
    int32_t value;
    int32_t state;
};

// Leading blanks and the sign count as used, so " 42x" gives 1 + 2 = 3. An overflowing number is
// still consumed to its last digit, but its value is 0. The magnitude is held to 2147483647 for
// both signs, so "-2147483648" overflows although an int32_t could hold it.
TEST(ParseIntField, StatesValuesAndCharactersUsed) {
    const ParseCase cases[] = {
        {" 42x", 4, true, 3, 42, kParseDigitsRead},
        {"-5", 2, false, 0, 0, kParseSignRead},          // a refused sign ends the parse
        {"-5", 2, true, 2, -5, kParseDigitsRead},
        {"+7", 2, true, 2, 7, kParseDigitsRead},
        {"- 7", 3, true, 3, -7, kParseDigitsRead},       // blanks after the sign are skipped
        {"-", 1, true, 1, 0, kParseSignRead},
        {"--5", 3, true, 1, 0, kParseSignRead},
        {"5-", 2, true, 1, 5, kParseDigitsRead},
        {"12 3", 4, true, 2, 12, kParseDigitsRead},      // a blank after digits ends the parse
        {"99999999999", 11, true, 11, 0, kParseOverflow},
        {"99999999999x", 12, true, 11, 0, kParseOverflow},
        {"2147483647", 10, true, 10, 2147483647, kParseDigitsRead},
        {"2147483648", 10, true, 10, 0, kParseOverflow},
        {"-2147483648", 11, true, 11, 0, kParseOverflow},
        {"-2147483647", 11, true, 11, -2147483647, kParseDigitsRead},
        {"12345", 3, true, 3, 123, kParseDigitsRead},
        {"42", -1, true, 2, 42, kParseDigitsRead},       // negative length: measured
        {"", 0, true, 0, 0, kParseNothingRead},
        {"17", 0, true, 0, 0, kParseNothingRead},
        {nullptr, 5, true, 0, 0, kParseNothingRead},
        {"   ", 3, true, 3, 0, kParseNothingRead},
        {"x1", 2, true, 0, 0, kParseNothingRead},
    };
    for (const ParseCase& c : cases) {
        // Starting at -1 makes the rows that expect 0 prove that both outputs are stored even when
        // nothing is read or the text is null.
        int32_t used = -1;
        int32_t value = -1;
        const int32_t state = parse_int_field(c.text, c.length, c.signs_allowed, &used, &value);
        const std::string label = c.text ? c.text : "NULL";
        EXPECT_EQ(state, c.state) << "[" << label << "]";
        EXPECT_EQ(used, c.used) << "[" << label << "]";
        EXPECT_EQ(value, c.value) << "[" << label << "]";
    }
}

// ---------------------------------------------------------------------------

struct FormatCase {
    // The 32-bit test shares this type and casts the value down, so its rows must stay within
    // int32_t.
    int64_t value;
    int32_t width;
    std::string expected;
    Status status;
};

// The sign takes a column, so -12 needs width 3 and turns to stars at 2. The smallest int64_t
// needs 19 digits and a sign, hence 20; its magnitude does not fit a positive int64_t, so plain
// negation would overflow.
TEST(FormatInt64Right, RightAlignedOrStars) {
    const FormatCase cases[] = {
        {0, 3, "  0", 0},
        {42, 5, "   42", 0},
        {-12, 3, "-12", 0},
        {-12, 2, "**", kStatusFieldOverflow},
        {123, 2, "**", kStatusFieldOverflow},
        {7, 1, "7", 0},
        {-7, 1, "*", kStatusFieldOverflow},
        {std::numeric_limits<int64_t>::min(), 20, "-9223372036854775808", 0},
        {std::numeric_limits<int64_t>::min(), 21, " -9223372036854775808", 0},
        {std::numeric_limits<int64_t>::min(), 19, std::string(19, '*'), kStatusFieldOverflow},
        {std::numeric_limits<int64_t>::max(), 19, "9223372036854775807", 0},
    };
    for (const FormatCase& c : cases) {
        // The extra '#' behind the field must survive, so a terminating NUL or a pad byte written
        // one too far fails the comparison below.
        std::string field(static_cast<size_t>(c.width) + 1, '#');
        EXPECT_EQ(format_int64_right(c.value, field.data(), c.width), c.status) << c.value << " in " << c.width;
        EXPECT_EQ(field, c.expected + "#") << c.value << " in " << c.width;
    }
}

// A missing field or a width below 1 counts as success here, unlike in format_int32_right, which
// reports an overflow for such widths.
TEST(FormatInt64Right, NoFieldOrNoWidthWritesNothing) {
    char field[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(format_int64_right(5, field, 0), 0);
    EXPECT_EQ(format_int64_right(5, field, -3), 0);
    EXPECT_EQ(format_int64_right(5, nullptr, 4), 0);
    EXPECT_EQ(std::string(field, 4), "####");
}

TEST(FormatInt32Right, RightAlignedOrStars) {
    const FormatCase cases[] = {
        {-12, 3, "-12", 0},
        {-12, 2, "**", kStatusFieldOverflow},
        {99, 4, "  99", 0},
        {std::numeric_limits<int32_t>::min(), 11, "-2147483648", 0},
        {std::numeric_limits<int32_t>::min(), 10, std::string(10, '*'), kStatusFieldOverflow},
    };
    for (const FormatCase& c : cases) {
        std::string field(static_cast<size_t>(c.width) + 1, '#');
        EXPECT_EQ(format_int32_right(static_cast<int32_t>(c.value), field.data(), c.width), c.status) << c.value;
        EXPECT_EQ(field, c.expected + "#") << c.value;
    }
}

// The status differs from the 64-bit routine, but the bytes must stay untouched here too.
TEST(FormatInt32Right, NoWidthIsAnOverflow) {
    char field[2] = {'#', '#'};
    EXPECT_EQ(format_int32_right(5, field, 0), kStatusFieldOverflow);
    EXPECT_EQ(format_int32_right(5, field, -1), kStatusFieldOverflow);
    EXPECT_EQ(std::string(field, 2), "##");
}

// ---------------------------------------------------------------------------

struct PicturedCase {
    int64_t value;
    // Passed by address: the bytes available on entry, the bytes written on success, and unchanged
    // on overflow.
    int32_t room;
    std::string expected;  // the bytes written
    int32_t room_after;
    Status status;
};

// Minus '~', fill '#', digits 0..9 written as A..J, so that every character
// shows where it came from.
constexpr char kLetterPicture[] = "~#ABCDEFGHIJ";
// sizeof counts the closing NUL, so the 12 picture characters need the - 1.
static_assert(sizeof(kLetterPicture) - 1 == kPictureLength);

// Digits index the letters, so 120 becomes B, C, A and -45 becomes ~EF. The text starts at the
// left without padding; when it does not fit, the whole room is filled with the picture's fill
// character.
TEST(FormatIntPictured, WritesInPictureCharacters) {
    const PicturedCase cases[] = {
        {120, 8, "BCA", 3, 0},
        {-45, 8, "~EF", 3, 0},
        {0, 1, "A", 1, 0},
        {-45, 3, "~EF", 3, 0},
        {12345, 3, "###", 3, kStatusFieldOverflow},
        {-45, 2, "##", 2, kStatusFieldOverflow},
        {std::numeric_limits<int64_t>::min(), 20, "~JCCDDHCADGIFEHHFIAI", 20, 0},
    };
    for (const PicturedCase& c : cases) {
        // The largest room is 20, so at least four dots lie beyond it, and unused room must keep
        // its dots as well.
        std::string destination(24, '.');
        int32_t room = c.room;
        EXPECT_EQ(format_int_pictured(c.value, destination.data(), &room, kLetterPicture), c.status) << c.value;
        EXPECT_EQ(room, c.room_after) << c.value;
        EXPECT_EQ(destination.substr(0, c.expected.size()), c.expected) << c.value;
        EXPECT_EQ(destination.substr(c.expected.size()), std::string(24 - c.expected.size(), '.'))
            << "wrote past the text for " << c.value;
    }
}

}  // namespace
