// Byte-text routines: lengths, padded copies, joins, quoting, removal,
// searches and justification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/runtime.h"

namespace {

// Rows checked through Field should not expect this character, since a byte that was never written
// would then look correct.
constexpr char kSentinel = '#';

// A destination with sentinel bytes around the field, so that a write past
// the field shows.
struct Field {
    // The buffer is the field plus eight sentinel bytes on each side, and data() points just
    // behind the front guard. A stray write of up to eight bytes on either side therefore stays
    // inside the string and can be detected.
    explicit Field(size_t size) : bytes(size + 2 * kGuard, kSentinel) {}
    char* data() { return bytes.data() + kGuard; }
    std::string view(size_t size) const { return bytes.substr(kGuard, size); }
    // The size here is the number of bytes that should have been written, not the size given to
    // the constructor. For Field(16) and size 4, the 32-byte buffer must still hold sentinels at 0
    // to 7 and 12 to 31, so the unused part of the field is checked too.
    bool guards_intact(size_t size) const {
        return bytes.substr(0, kGuard) == std::string(kGuard, kSentinel) &&
               bytes.substr(kGuard + size) == std::string(bytes.size() - kGuard - size, kSentinel);
    }
    static constexpr size_t kGuard = 8;
    std::string bytes;
};

// Reference answer for the sweep below: it returns the length left once trailing blanks are
// dropped, not the number of blanks, so "AB  " gives 2.
int32_t trailing_blanks_by_loop(const std::string& text) {
    int32_t end = static_cast<int32_t>(text.size());
    while (end > 0 && text[end - 1] == ' ') --end;
    return end;
}

// ---------------------------------------------------------------------------

struct TrimCase {
    const char* text;
    int32_t length;
    int32_t expected;
};

// A null text and a length of zero or less all give 0. Blanks inside the text stay, so "A B"
// followed by seven blanks gives 3.
TEST(TrimTrailingBlanks, CutsOnlyTrailingBlanks) {
    const TrimCase cases[] = {
        {nullptr, 5, 0},
        {"", 0, 0},
        {"ABC", 0, 0},
        {"ABC", -3, 0},
        {"AB  ", 4, 2},
        {"        ", 8, 0},
        {"A               ", 16, 1},
        {"ABCDEFGHIJ", 10, 10},
        {"A B       ", 10, 3},
        {"AB  CD", 4, 2},  // only the given length counts
        {"AB\0 ", 4, 3},   // a NUL is not a blank
        {"\xA0\xA0  ", 4, 2},
        {"         X", 10, 10},
    };
    for (const TrimCase& c : cases) {
        // The length is clamped because a negative one would turn into a huge size_t and make the
        // std::string constructor throw.
        EXPECT_EQ(trim_trailing_blanks(c.text, c.length), c.expected)
            << "text \"" << (c.text ? std::string(c.text, c.length > 0 ? c.length : 0) : "NULL") << "\"";
    }
}

// Word-at-a-time scanning must agree with a byte loop at every length and
// every position of the last non-blank byte, whatever the byte is.
TEST(TrimTrailingBlanks, AgreesWithByteLoopAtEveryPosition) {
    for (int32_t length = 0; length <= 40; ++length) {
        // A last position of -1 leaves the text all blank, which must give 0.
        for (int32_t last = -1; last < length; ++last) {
            // The marks include the blank's direct neighbours, 0x1F and 0x21, and bytes with the
            // high bit set, where word arithmetic or sign extension could go wrong.
            for (char mark : {'x', '\0', '\x80', '\xFF', '\x1F', '!'}) {
                std::string text(static_cast<size_t>(length), ' ');
                if (last >= 0) text[last] = mark;
                if (last >= 1) text[last - 1] = 'z';  // a second non-blank in the same word
                if (last > 2) text[0] = 'y';
                // ASSERT stops at the first disagreement; the loops make 861 length and position
                // pairs times six marks, 5166 comparisons, and one defect could otherwise flood
                // the log.
                ASSERT_EQ(trim_trailing_blanks(text.data(), length), trailing_blanks_by_loop(text))
                    << "length " << length << " last " << last << " mark " << int(mark);
            }
        }
    }
}

// The character can be negative where char is signed, so the row of nine 0xFF bytes checks that
// both sides are compared alike.
TEST(LengthWithoutTrailing, CutsTheGivenCharacter) {
    EXPECT_EQ(length_without_trailing("AB000", 5, '0'), 2);
    EXPECT_EQ(length_without_trailing("xxxxxxxxxxxxxxxxxx", 18, 'x'), 0);
    EXPECT_EQ(length_without_trailing("AB  ", 4, '0'), 4);
    EXPECT_EQ(length_without_trailing("A\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10, '\xFF'), 1);
    EXPECT_EQ(length_without_trailing(nullptr, 4, '0'), 0);
}

TEST(LengthOrZero, MeasuresNulTerminatedText) {
    EXPECT_EQ(length_or_zero(nullptr), 0);
    EXPECT_EQ(length_or_zero(""), 0);
    EXPECT_EQ(length_or_zero("abc"), 3);
}

// ---------------------------------------------------------------------------

struct CopyCase {
    const char* text;
    int32_t length;
    int32_t width;
    int32_t expected_result;
    // Rows containing a NUL pass an explicit length, since std::string would otherwise stop at
    // that NUL.
    std::string expected_field;  // the bytes the routine must write
};

// The sign of the width picks the layout. A positive width is a fixed field filled up with blanks,
// zero writes nothing, and a negative one gives the total bytes including a closing NUL, so -3
// leaves room for "AB". The result counts copied characters only, without padding or NUL.
TEST(CopyPadded, FixedAndNulTerminatedDestinations) {
    const CopyCase cases[] = {
        {"ABC", 3, 6, 3, "ABC   "},
        {"ABCDEFG", 7, 4, 4, "ABCD"},
        {"ABC", 0, 3, 0, "   "},
        {"ABC", -2, 3, 0, "   "},
        {nullptr, 3, 4, 0, "    "},
        {"ABC", 3, 0, 0, ""},
        {"ABC", 3, -5, 3, std::string("ABC\0", 4)},   // no blank padding
        {"ABC", 3, -3, 2, std::string("AB\0", 3)},    // room for two and the NUL
        {"ABC", 3, -1, 0, std::string("\0", 1)},
        {nullptr, 3, -4, 0, std::string("\0", 1)},
    };
    for (const CopyCase& c : cases) {
        // The field is larger than the widths used, so blanks written after the NUL in the
        // negative rows would also be noticed.
        Field field(16);
        EXPECT_EQ(copy_padded(c.text, c.length, field.data(), c.width), c.expected_result) << "width " << c.width;
        EXPECT_EQ(field.view(c.expected_field.size()), c.expected_field) << "width " << c.width;
        EXPECT_TRUE(field.guards_intact(c.expected_field.size())) << "wrote past the field, width " << c.width;
    }
}

// Both directions matter. In the second half a plain front-to-back copy would overwrite C and D
// before reading them and leave "ABABAB". In the first half the blanks land on the source's last
// two bytes, so they may be written only after the text has moved.
TEST(CopyPadded, SourceAndFieldMayOverlap) {
    char down[] = "ABCDEF";
    EXPECT_EQ(copy_padded(down + 2, 4, down, 6), 4);
    EXPECT_EQ(std::string(down, 6), "CDEF  ");

    char up[] = "ABCDEF";
    EXPECT_EQ(copy_padded(up, 4, up + 2, 4), 4);
    EXPECT_EQ(std::string(up, 6), "ABABCD");
}

TEST(CopyBlankPadded, CopiesThenBlanks) {
    Field field(8);
    copy_blank_padded("ABC", 3, field.data(), 6);
    EXPECT_EQ(field.view(6), "ABC   ");
    copy_blank_padded("ABCDEFGH", 8, field.data(), 6);
    EXPECT_EQ(field.view(6), "ABCDEF");
    // The field still holds ABCDEF here, so this shows that blanks replace old text when there is
    // nothing to copy.
    copy_blank_padded("ABC", 0, field.data(), 6);
    EXPECT_EQ(field.view(6), "      ");
    EXPECT_TRUE(field.guards_intact(6));
}

// ---------------------------------------------------------------------------

TEST(ConcatPadded, JoinsWithSeparatorAndBlankFills) {
    Field field(16);
    // After the piece count come pairs of text and length. The result counts pieces and
    // separators, 2 + 1 + 2 = 5, but not the blanks.
    EXPECT_EQ(concat_padded(field.data(), 10, ',', 2, "AB", 2, "CD", 2), 5);
    EXPECT_EQ(field.view(10), "AB,CD     ");
    EXPECT_TRUE(field.guards_intact(10));
}

TEST(ConcatPadded, NegativeWidthEndsWithNul) {
    Field field(16);
    // Width -11 allows ten characters and the NUL. Only six bytes are written, and the rest of the
    // field stays as it was.
    EXPECT_EQ(concat_padded(field.data(), -11, ',', 2, "AB", 2, "CD", 2), 5);
    EXPECT_EQ(field.view(6), std::string("AB,CD\0", 6));
    EXPECT_TRUE(field.guards_intact(6));
}

// Every row joins the same three pieces, so only the width and the separator vary.
struct ConcatCase {
    int32_t width;
    int32_t separator;
    int32_t expected_result;
    std::string expected_field;
};

// Three pieces AB, (nothing: negative length), CD under varying room.
TEST(ConcatPadded, StopsWhenRoomIsUsedUp) {
    // An empty piece still gets its separator, which is why full room gives "AB,,CD" and a result
    // of 6. A negative width gives up one byte for the NUL, so -4 holds three characters and -1
    // holds the NUL alone.
    const ConcatCase cases[] = {
        {3, ',', 3, "AB,"},            // separator fits, the next piece does not
        {4, ',', 4, "AB,,"},
        {5, ',', 5, "AB,,C"},
        {8, ',', 6, "AB,,CD  "},
        {8, kNoSeparator, 4, "ABCD    "},
        {2, ',', 2, "AB"},             // no room left after the piece: no separator
        {-4, ',', 3, std::string("AB,\0", 4)},
        {-1, ',', 0, std::string("\0", 1)},
        {0, ',', 0, ""},
    };
    for (const ConcatCase& c : cases) {
        Field field(16);
        EXPECT_EQ(concat_padded(field.data(), c.width, c.separator, 3, "AB", 2, "XY", -1, "CD", 2), c.expected_result)
            << "width " << c.width;
        EXPECT_EQ(field.view(c.expected_field.size()), c.expected_field) << "width " << c.width;
        EXPECT_TRUE(field.guards_intact(c.expected_field.size())) << "width " << c.width;
    }
}

// Even without pieces the field must be blanked, or old contents would remain in it.
TEST(ConcatPadded, NoPiecesGivesBlanks) {
    Field field(8);
    EXPECT_EQ(concat_padded(field.data(), 4, ',', 0), 0);
    EXPECT_EQ(field.view(4), "    ");
}

// ---------------------------------------------------------------------------

struct QuoteCase {
    std::string text;
    int32_t size;
    char quote;
    // Positive is the quoted length; negative means the text did not fit. The overflow rows fit
    // -(size + characters not copied) - 1, so ABC with size 0 gives -(0 + 3) - 1 = -4. This is not
    // the size needed, since the quoted ABC takes 5.
    int32_t expected_result;
    std::string expected_written;
};

// Only the active quote character is doubled: with '`' the double quotes in say "x" stay single,
// giving 7 + 2 = 9. On overflow the part that fits is still written, so the caller must look at
// the sign before using the destination.
TEST(QuoteName, DoublesQuotesAndReportsOverflow) {
    const QuoteCase cases[] = {
        {"a\"b", 7, '"', 6, "\"a\"\"b\""},
        {"a\"b", 6, '"', 6, "\"a\"\"b\""},
        {"a\"b", 5, '"', -6, "\"a\"\"b"},     // closing quote does not fit
        {"ABC", 5, '"', 5, "\"ABC\""},
        {"ABC", 4, '"', -5, "\"ABC"},
        {"ABC", 2, '"', -5, "\"A"},           // B and C not copied: -(2 + 2) - 1
        {"ABC", 0, '"', -4, ""},
        {"a\"", 3, '"', -5, "\"a"},           // a doubled quote is written whole or not at all
        {"", 2, '"', 2, "\"\""},
        {"", 1, '"', -2, "\""},
        {"it's", 10, '\'', 7, "'it''s'"},
        {"say \"x\"", 10, '`', 9, "`say \"x\"`"},
    };
    for (const QuoteCase& c : cases) {
        Field field(16);
        // Rows with '"' run through quote_name and the others through quote_with_char, so the
        // quote in a row also decides which routine it covers.
        const int32_t result = c.quote == '"'
                                   ? quote_name(c.text.data(), static_cast<int32_t>(c.text.size()), field.data(), c.size)
                                   : quote_with_char(c.text.data(), static_cast<int32_t>(c.text.size()), field.data(),
                                                     c.size, c.quote);
        EXPECT_EQ(result, c.expected_result) << "text [" << c.text << "] size " << c.size;
        EXPECT_EQ(field.view(c.expected_written.size()), c.expected_written) << "text [" << c.text << "]";
        EXPECT_TRUE(field.guards_intact(c.expected_written.size())) << "text [" << c.text << "] size " << c.size;
    }
}

// Callers can tell an overflow only by the sign, so it must hold for zero and negative sizes too.
// The quoted text needs eight bytes and therefore fits none of the sizes tried.
TEST(QuoteName, OverflowIsAlwaysNegative) {
    char destination[4];
    for (int32_t size = -3; size <= 3; ++size) {
        EXPECT_LT(quote_name("ABCDEF", 6, destination, size), 0) << "size " << size;
    }
}

// ---------------------------------------------------------------------------

struct RemoveCase {
    std::string field;
    int32_t length;  // negative: NUL-terminated
    const char* set;
    int32_t set_length;
    int32_t expected_result;
    std::string expected_field;
};

// The result is the number of characters kept. With a given length the freed tail becomes blanks,
// but only up to that length: "A-B-C" with length 3 turns into "AB " followed by the untouched
// "-C". With a negative length the text is closed by a NUL instead. An empty or null set removes
// nothing.
TEST(RemoveChars, ClosesGapsAndFillsTail) {
    const RemoveCase cases[] = {
        {"A-B-C", 5, "-", 1, 3, "ABC  "},
        {"A-B.C", 5, "-.", -1, 3, "ABC  "},
        {"A-B-C", 5, "", 0, 5, "A-B-C"},
        {"A-B-C", 5, nullptr, 3, 5, "A-B-C"},
        {"---", 3, "-", 1, 0, "   "},
        {"\xE9x\xE9", 3, "\xE9", 1, 1, "x  "},
        {"A-B-C", 3, "-", 1, 2, "AB -C"},  // only the given length is examined
        {std::string("A-B-C\0#", 7), -1, "-", 1, 3, std::string("ABC\0", 4)},
        {std::string("A-B\0#", 5), -1, "", 0, 3, std::string("A-B\0", 4)},
    };
    for (const RemoveCase& c : cases) {
        // The routine edits in place, so it works on a copy and the messages can still show the
        // original text.
        std::string field = c.field;
        EXPECT_EQ(remove_chars(field.data(), c.length, c.set, c.set_length), c.expected_result) << "[" << c.field << "]";
        EXPECT_EQ(field.substr(0, c.expected_field.size()), c.expected_field) << "[" << c.field << "]";
    }
}

// ---------------------------------------------------------------------------

struct FindCase {
    const char* buffer;
    int32_t length;
    const char* needle;
    int32_t needle_length;
    int32_t expected;
};

// Positions count from 0, and -1 means not found. An empty needle is found at 0, but not in an
// empty buffer, which gives -1 even then. Negative lengths are measured, and a match beyond the
// given length does not count, as with "DE" in the first three bytes of "ABCDEF".
TEST(FindSubstring, ExactBytes) {
    const FindCase cases[] = {
        {"HELLO WORLD", 11, "WORLD", 5, 6},
        {"HELLO WORLD", 11, "WORLDS", 6, -1},
        {"ABCD", 4, "CD", 2, 2},
        {"abc", 3, "B", 1, -1},
        {"ABCDEF", 3, "DE", 2, -1},
        {"ABCABC", -1, "CA", -1, 2},
        {"ABC", 3, "", 0, 0},
        {"ABC", 3, nullptr, 0, 0},
        {"", 0, "A", 1, -1},
        {"", 0, "", 0, -1},
        {nullptr, 3, "A", 1, -1},
        {"AB", 2, "ABC", 3, -1},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(find_substring(c.buffer, c.length, c.needle, c.needle_length), c.expected)
            << "needle " << (c.needle ? c.needle : "NULL");
    }
}

// Where a password of an SQL text begins, so that traces can mask it.
TEST(SqlPasswordOffset, FindsTheWordAfterIdentifiedBy) {
    struct Case {
        const char* text;
        int32_t offset;
    } const cases[] = {
        {"CREATE USER u IDENTIFIED BY pw", 28},
        {"alter user u identified  by\t\"p w\" replace old", 28},
        {"CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY x USING 'db'", 50},
        {"GRANT CONNECT TO u IDENTIFIED BY", 32},
        {"SELECT * FROM T", -1},
        {"SELECT UNIDENTIFIED BY FROM T", -1},
        {"SELECT IDENTIFIEDBY FROM T", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(sql_password_offset(c.text, -1), c.offset) << c.text;
    EXPECT_EQ(sql_password_offset(nullptr, 0), -1);
    // A counted text ends where its length says.
    EXPECT_EQ(sql_password_offset("X IDENTIFIED BY pw", 12), -1);
}

TEST(FindByte, FirstPositionAtAnyDistance) {
    // The literal is split because a hex escape takes all hex digits that follow, so A, B and C
    // would otherwise become part of it.
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xFF" "ABC";
    // The last three bytes are left out because they repeat the first three: a search for them
    // returns 0 to 2, not 27 to 29.
    for (size_t i = 0; i < text.size() - 3; ++i) {
        EXPECT_EQ(find_byte(text.data(), static_cast<int32_t>(text.size()), text[i]), static_cast<int32_t>(i));
    }
    EXPECT_EQ(find_byte(text.data(), static_cast<int32_t>(text.size()), 'a'), -1);
    EXPECT_EQ(find_byte(text.data(), 5, 'F'), -1);
    EXPECT_EQ(find_byte(text.data(), 0, 'A'), -1);
    EXPECT_EQ(find_byte(nullptr, 5, 'A'), -1);
}

TEST(AllBytesEqual, EveryByteMustMatch) {
    std::string text(37, 'z');
    EXPECT_EQ(all_bytes_equal('z', text.data(), 37), 1);
    EXPECT_EQ(all_chars_equal('z', text.data(), 37), 1);
    // With length 0 there is no byte to differ, so the answer is 1 whatever the character is.
    EXPECT_EQ(all_bytes_equal('q', text.data(), 0), 1);
    EXPECT_EQ(all_chars_equal('q', nullptr, 0), 1);
    // The positions cover both ends of the 37 bytes and the edges of 8-byte and 16-byte blocks, so
    // a scan that skips a block edge or the odd tail fails.
    for (size_t at : {size_t{0}, size_t{7}, size_t{15}, size_t{16}, size_t{36}}) {
        std::string odd = text;
        odd[at] = 'y';
        EXPECT_EQ(all_bytes_equal('z', odd.data(), 37), 0) << "differs at " << at;
        EXPECT_EQ(all_chars_equal('z', odd.data(), 37), 0) << "differs at " << at;
    }
    // The value 0xFF must match the stored bytes even where a plain char would read them as -1.
    std::string high(20, '\xFF');
    EXPECT_EQ(all_bytes_equal(0xFF, high.data(), 20), 1);
}

// ---------------------------------------------------------------------------

struct JustifyCase {
    std::string field;
    char mode;
    std::string expected;
    int32_t length;
    int32_t offset;
};

// Length is the text without the blanks on either side, and offset is where it starts after the
// move. Centring halves the surplus and rounds down: ABC in six bytes leaves 3, so one blank goes
// left and two go right. Inner blanks belong to the text, so "A B" has length 3. A field of blanks
// reports 0 for both.
TEST(JustifyField, MovesTextByMode) {
    const JustifyCase cases[] = {
        {"AB  ", 'R', "  AB", 2, 2},
        {"AB  ", 'r', "  AB", 2, 2},
        {"  AB", 'L', "AB  ", 2, 0},
        {"  AB  ", 'l', "AB    ", 2, 0},
        {"ABC   ", 'C', " ABC  ", 3, 1},     // odd surplus blank on the right
        {"   ABC", 'c', " ABC  ", 3, 1},
        {"AB        ", 'C', "    AB    ", 2, 4},
        {" A B  ", 'R', "   A B", 3, 3},
        {"ABCD", 'C', "ABCD", 4, 0},
        {"    ", 'R', "    ", 0, 0},
        {" AB ", 'X', " AB ", 2, 1},          // unknown mode moves nothing
        {"", 'R', "", 0, 0},
    };
    for (const JustifyCase& c : cases) {
        std::string field = c.field;
        // The -1 start values show that both outputs are stored even for an empty or all-blank
        // field, where 0 is expected.
        int32_t length = -1;
        int32_t offset = -1;
        justify_field(field.data(), static_cast<int32_t>(field.size()), c.mode, &length, &offset);
        EXPECT_EQ(field, c.expected) << "[" << c.field << "] mode " << c.mode;
        EXPECT_EQ(length, c.length) << "[" << c.field << "] mode " << c.mode;
        EXPECT_EQ(offset, c.offset) << "[" << c.field << "] mode " << c.mode;
    }
}

}  // namespace
