// UTF-16 twins of the text routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/runtime.h"

namespace {

using std::u16string;

// Exercises the char16_t routines of common/runtime.h with short literals and small local buffers.
// Where a routine writes into a larger field, the field starts out full of '#', so a write past
// the expected end shows up in the comparison. Two helpers support the tests: one turns units into
// printable ASCII for comparison and failure messages, the other is a plain backward scan used as
// the reference result. The tests share no state, so their order does not matter.
std::string show(const u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
            out += hex;
        }
    }
    return out;
}

int64_t trailing_blanks_by_loop(const u16string& text) {
    // Walks back from the full length and stops at 0 or at a non-blank, so all-blank text gives 0
    // and "x  " gives 1.
    int64_t end = static_cast<int64_t>(text.size());
    while (end > 0 && text[end - 1] == u' ') --end;
    return end;
}

TEST(LengthWithoutTrailingBlanksW, AgreesWithUnitLoopAtEveryPosition) {
    EXPECT_EQ(length_without_trailing_blanks_w(nullptr, 4), 0);
    EXPECT_EQ(length_without_trailing_blanks_w(u"AB", 0), 0);
    for (int64_t length = 0; length <= 24; ++length) {
        // last is the index of the final non-blank, and -1 leaves the text all blank, so the right
        // answer is last + 1.
        for (int64_t last = -1; last < length; ++last) {
            // 0x2000 and 0x0120 share a byte with the blank: only whole units count.
            for (char16_t mark : {u'x', u'\0', char16_t{0x2000}, char16_t{0x0120}, char16_t{0x2020}, char16_t{0xFFFF}}) {
                u16string text(static_cast<size_t>(length), u' ');
                if (last >= 0) text[last] = mark;
                if (last >= 1) text[last - 1] = u'z';  // a second non-blank in the same word
                ASSERT_EQ(length_without_trailing_blanks_w(text.data(), length), trailing_blanks_by_loop(text))
                    << "length " << length << " last " << last << " mark " << unsigned(mark);
            }
        }
    }
}

TEST(LengthOrZeroW, MeasuresNulTerminatedText) {
    EXPECT_EQ(length_or_zero_w(nullptr), 0);
    EXPECT_EQ(length_or_zero_w(u""), 0);
    EXPECT_EQ(length_or_zero_w(u"\u00E9t\u00E9"), 3);
}

TEST(ConcatPaddedW, JoinsWithSeparatorAndBlankFills) {
    u16string field(12, u'#');
    // 2 + 1 + 2 = 5 units are joined; units 5 to 9 become blanks, and the two '#' beyond the size
    // of 10 must stay.
    EXPECT_EQ(concat_padded_w(field.data(), 10, u',', 2, u"AB", int64_t{2}, u"CD", int64_t{2}), 5);
    EXPECT_EQ(field, u"AB,CD     ##");

    field.assign(12, u'#');
    // With a negative size a NUL follows the five units instead of blanks, and the rest of the
    // field is left alone.
    EXPECT_EQ(concat_padded_w(field.data(), -11, u',', 2, u"AB", int64_t{2}, u"CD", int64_t{2}), 5);
    // The explicit count of 12 keeps the embedded NUL and what follows it in the expected string.
    EXPECT_EQ(field, u16string(u"AB,CD\0######", 12));

    field.assign(12, u'#');
    // The text with length -1 adds nothing, so two units and then four of the five in CDEFG fill
    // the six places.
    EXPECT_EQ(concat_padded_w(field.data(), 6, kNoSeparator, 3, u"\u0416\u0416", int64_t{2}, u"X", int64_t{-1},
                              u"CDEFG", int64_t{5}),
              6);
    EXPECT_EQ(show(field), show(u"\u0416\u0416CDEF######"));

    field.assign(12, u'#');
    // The separator uses up capacity too: A, B and '/' fill the three places and nothing of CD is
    // stored.
    EXPECT_EQ(concat_padded_w(field.data(), 3, u'/', 2, u"AB", int64_t{2}, u"CD", int64_t{2}), 3);
    EXPECT_EQ(field, u"AB/#########");
}

TEST(FindWchar, FirstPosition) {
    const u16string text = u"ABCDEFGHIJ\u0416\u0416";
    EXPECT_EQ(find_wchar(text.data(), static_cast<int64_t>(text.size()), u'J'), 9);
    EXPECT_EQ(find_wchar(text.data(), static_cast<int64_t>(text.size()), u'\u0416'), 10);
    EXPECT_EQ(find_wchar(text.data(), static_cast<int64_t>(text.size()), u'\u1604'), -1);  // same bytes, swapped
    // J sits at index 9, beyond the five units handed over, so the search must not reach it.
    EXPECT_EQ(find_wchar(text.data(), 5, u'J'), -1);
    EXPECT_EQ(find_wchar(nullptr, 5, u'A'), -1);
}

TEST(AllWcharsEqual, EveryUnitMustMatch) {
    u16string text(21, u'\u00E9');
    EXPECT_EQ(all_wchars_equal(u'\u00E9', text.data(), 21), 1);
    EXPECT_EQ(all_wchars_equal(u'x', text.data(), 0), 1);
    EXPECT_EQ(all_wchars_equal(u'x', nullptr, 0), 1);
    // With four units to a 64-bit word, index 3 ends the first word, 8 starts the third, and 20 is
    // the single unit left over after five words.
    for (size_t at : {size_t{0}, size_t{3}, size_t{8}, size_t{20}}) {
        u16string odd = text;
        odd[at] = u'\u01E9';  // differs only in the high byte
        EXPECT_EQ(all_wchars_equal(u'\u00E9', odd.data(), 21), 0) << "differs at " << at;
    }
}

TEST(FillWchar, StoresUnitCountTimes) {
    u16string field(6, u'#');
    fill_wchar(field.data(), u'\u0416', 4);
    EXPECT_EQ(field, u"\u0416\u0416\u0416\u0416##");
    fill_wchar(field.data(), u'x', 0);
    EXPECT_EQ(field[0], u'\u0416');
}

struct JustifyWCase {
    u16string field;
    int32_t mode;
    u16string expected;
    int64_t length;
    int64_t offset;
};

TEST(JustifyFieldW, MovesTextByLowByteOfMode) {
    const JustifyWCase cases[] = {
        {u"AB  ", 'R', u"  AB", 2, 2},
        {u"  \u0416B", 'l', u"\u0416B  ", 2, 0},
        {u"ABC   ", 'C', u" ABC  ", 3, 1},
        {u"ABC   ", 0x100 + 'C', u" ABC  ", 3, 1},  // only the low byte is the mode
        {u"ABC   ", 0x100 + 'X', u"ABC   ", 3, 0},
        {u"    ", 'R', u"    ", 0, 0},
    };
    for (const JustifyWCase& c : cases) {
        u16string field = c.field;
        // No case expects -1, so an output that the routine leaves unset fails the comparison.
        int64_t length = -1;
        int64_t offset = -1;
        justify_field_w(field.data(), static_cast<int64_t>(field.size()), c.mode, &length, &offset);
        EXPECT_EQ(show(field), show(c.expected)) << "mode " << c.mode;
        EXPECT_EQ(length, c.length) << "mode " << c.mode;
        EXPECT_EQ(offset, c.offset) << "mode " << c.mode;
    }
}

TEST(CopyCTextW, BoundedAndAlwaysTerminated) {
    char16_t destination[4] = {u'#', u'#', u'#', u'#'};
    // Four places hold three units and the NUL; the result counts the units without the NUL.
    EXPECT_EQ(copy_c_text_w(destination, 4, u"ABCDEF"), 3u);
    EXPECT_EQ(u16string(destination, 4), u16string(u"ABC\0", 4));
    EXPECT_EQ(copy_c_text_w(destination, 4, nullptr), 0u);
    EXPECT_EQ(destination[0], u'\0');
    EXPECT_EQ(copy_c_text_w(nullptr, 4, u"AB"), 0u);
}

}  // namespace
