// UTF-16 simple case mapping and the case-insensitive UTF-16 compare, with
// the built-in tables and with a platform case service.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/runtime.h"
#include "tests/common/fake_host.h"

namespace {

using std::u16string;

std::string hex(char16_t unit) {
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(unit));
    return text;
}

struct CasePairCase {
    char16_t upper;
    char16_t lower;
};

// Pairs that map both ways, one or more from each range the tables cover.
const CasePairCase kTwoWayPairs[] = {
    {u'A', u'a'},           {u'Z', u'z'},           {0x00C0, 0x00E0}, {0x00D6, 0x00F6}, {0x00DE, 0x00FE},
    {0x0100, 0x0101},       {0x0141, 0x0142},       {0x0147, 0x0148}, {0x0178, 0x00FF}, {0x017D, 0x017E},
    {0x018F, 0x0259},       {0x01C4, 0x01C6},       {0x01F8, 0x01F9}, {0x023A, 0x2C65}, {0x0386, 0x03AC},
    {0x038F, 0x03CE},       {0x0391, 0x03B1},       {0x03A9, 0x03C9}, {0x03AA, 0x03CA}, {0x03E2, 0x03E3},
    {0x0401, 0x0451},       {0x0416, 0x0436},       {0x042F, 0x044F}, {0x0460, 0x0461}, {0x04C0, 0x04CF},
    {0x04D0, 0x04D1},       {0x0531, 0x0561},       {0x10A0, 0x2D00}, {0x1E00, 0x1E01}, {0x1EF8, 0x1EF9},
    {0x2160, 0x2170},       {0x24B6, 0x24D0},       {0xFF21, 0xFF41}, {0xFF3A, 0xFF5A},
};

TEST(Utf16CaseMapping, TwoWayPairsWithBuiltInTables) {
    ASSERT_EQ(module_platform(), nullptr);
    for (const CasePairCase& c : kTwoWayPairs) {
        EXPECT_EQ(hex(utf16_simple_lower(c.upper)), hex(c.lower)) << "lower of " << hex(c.upper);
        EXPECT_EQ(hex(utf16_simple_upper(c.lower)), hex(c.upper)) << "upper of " << hex(c.lower);
        EXPECT_EQ(hex(utf16_simple_lower(c.lower)), hex(c.lower)) << "lower of lower " << hex(c.lower);
        EXPECT_EQ(hex(utf16_simple_upper(c.upper)), hex(c.upper)) << "upper of upper " << hex(c.upper);
    }
}

struct OneWayCase {
    char16_t unit;
    char16_t lower;
    char16_t upper;
};

// Units whose mapping does not come back, and units without any mapping.
TEST(Utf16CaseMapping, ExceptionsAndUnmappedUnits) {
    const OneWayCase cases[] = {
        {0x0130, 0x0069, 0x0130},  // I WITH DOT ABOVE
        {0x0069, 0x0069, 0x0049},
        {0x0131, 0x0131, 0x0049},  // DOTLESS I
        {0x017F, 0x017F, 0x0053},  // LONG S
        {0x00B5, 0x00B5, 0x039C},  // MICRO SIGN
        {0x03C2, 0x03C2, 0x03A3},  // FINAL SIGMA
        {0x01C5, 0x01C6, 0x01C4},  // title-case DZ WITH CARON
        {0x212A, 0x006B, 0x212A},  // KELVIN SIGN
        {0x2126, 0x03C9, 0x2126},  // OHM SIGN
        {0x1E9E, 0x00DF, 0x1E9E},  // CAPITAL SHARP S
        {0x00DF, 0x00DF, 0x00DF},  // SHARP S has no simple upper case
        {0x00D7, 0x00D7, 0x00D7},  // MULTIPLICATION SIGN between the Latin-1 letters
        {u'5', u'5', u'5'},
        {0x20AC, 0x20AC, 0x20AC},
        {0x4E00, 0x4E00, 0x4E00},
        {0xFFFF, 0xFFFF, 0xFFFF},
    };
    for (const OneWayCase& c : cases) {
        EXPECT_EQ(hex(utf16_simple_lower(c.unit)), hex(c.lower)) << "lower of " << hex(c.unit);
        EXPECT_EQ(hex(utf16_simple_upper(c.unit)), hex(c.upper)) << "upper of " << hex(c.unit);
    }
}

// Without a platform, the table-driven routines and the delta mappers agree
// on every unit.
TEST(Utf16CaseMapping, InPlaceAndDeltaMappersAgreeOnEveryUnit) {
    ASSERT_EQ(module_platform(), nullptr);
    u16string all(65536, u'\0');
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char16_t>(i);
    for (bool to_upper : {false, true}) {
        u16string by_table = all;
        u16string by_delta = all;
        if (to_upper) {
            utf16_upper_in_place(by_table.data(), static_cast<int64_t>(by_table.size()));
            utf16_upper_by_delta(by_delta.data(), static_cast<int64_t>(by_delta.size()));
        } else {
            utf16_lower_in_place(by_table.data(), static_cast<int64_t>(by_table.size()));
            utf16_lower_by_delta(by_delta.data(), static_cast<int64_t>(by_delta.size()));
        }
        for (size_t i = 0; i < all.size(); ++i) {
            ASSERT_EQ(by_table[i], by_delta[i]) << (to_upper ? "upper" : "lower") << " of " << hex(all[i]);
        }
    }
}

// Every mapping comes back (upper of lower, lower of upper), except for the
// units whose simple mapping is one-way in Unicode itself.
TEST(Utf16CaseMapping, MappingsComeBackExceptOneWayUnits) {
    const std::set<char16_t> one_way_lower = {0x0130, 0x01C5, 0x01C8, 0x01CB, 0x01F2,
                                              0x03F4, 0x1E9E, 0x2126, 0x212A, 0x212B};
    const std::set<char16_t> one_way_upper = {0x00B5, 0x0131, 0x017F, 0x01C5, 0x01C8, 0x01CB, 0x01F2, 0x03C2, 0x03D0,
                                              0x03D1, 0x03D5, 0x03D6, 0x03F0, 0x03F1, 0x03F5, 0x1E9B, 0x1FBE};
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const char16_t unit = static_cast<char16_t>(u);
        const char16_t lower = utf16_simple_lower(unit);
        if (lower != unit && one_way_lower.count(unit) == 0) {
            ASSERT_EQ(hex(utf16_simple_upper(lower)), hex(unit)) << "upper of lower of " << hex(unit);
        }
        const char16_t upper = utf16_simple_upper(unit);
        if (upper != unit && one_way_upper.count(unit) == 0) {
            ASSERT_EQ(hex(utf16_simple_lower(upper)), hex(unit)) << "lower of upper of " << hex(unit);
        }
    }
}

TEST(Utf16CaseMapping, InPlaceCaseChange) {
    u16string text = u"Stra\u00DFe \u0416\u0443\u043A \u03A3\u03BF\u03C6\u03AF\u03B1 \u0130";
    utf16_upper_in_place(text.data(), static_cast<int64_t>(text.size()));
    EXPECT_EQ(text, u"STRA\u00DFE \u0416\u0423\u041A \u03A3\u039F\u03A6\u038A\u0391 \u0130");
    utf16_lower_in_place(text.data(), static_cast<int64_t>(text.size()));
    EXPECT_EQ(text, u"stra\u00DFe \u0436\u0443\u043A \u03C3\u03BF\u03C6\u03AF\u03B1 i");
    utf16_lower_in_place(nullptr, 5);
}

TEST(Utf16CaseMapping, PlatformMapsUnitsAbove127) {
    fake_host::Host host(true);
    // The built-in tables do not know Glagolitic; the fake platform does.
    EXPECT_EQ(hex(utf16_simple_lower(0x2C00)), hex(0x2C30));
    EXPECT_EQ(hex(utf16_simple_upper(0x2C30)), hex(0x2C00));
    // The platform's answer wins also where the tables know better.
    EXPECT_EQ(hex(utf16_simple_lower(0x00C0)), hex(0x00C0));
    EXPECT_EQ(host.platform().mapped_units, (std::vector<char16_t>{0x2C00, 0x2C30, 0x00C0}));
    host.platform().mapped_units.clear();
    u16string text = u"Az\u007F";
    utf16_lower_in_place(text.data(), 3);
    EXPECT_EQ(text, u"az\u007F");
    EXPECT_TRUE(host.platform().mapped_units.empty()) << "ASCII must not reach the platform";
    // The delta mappers never ask the platform.
    u16string glagolitic = u"\u2C00";
    utf16_lower_by_delta(glagolitic.data(), 1);
    EXPECT_EQ(glagolitic, u"\u2C00");
    EXPECT_TRUE(host.platform().mapped_units.empty());
}

TEST(Utf16EqualNocase, EqualIgnoringCase) {
    EXPECT_EQ(utf16_equal_nocase(u"\u00C0\u00C9\u00CEx", u"\u00E0\u00E9\u00EEX", 4), 1);
    EXPECT_EQ(utf16_equal_nocase(u"\u0416\u0423", u"\u0436\u0443", 2), 1);
    EXPECT_EQ(utf16_equal_nocase(u"abc", u"abd", 3), 0);
    EXPECT_EQ(utf16_equal_nocase(u"abc", u"abd", 2), 1);
    EXPECT_EQ(utf16_equal_nocase(nullptr, nullptr, 0), 1);
    EXPECT_EQ(utf16_equal_nocase(u"a", nullptr, 1), 0);
}

// ---------------------------------------------------------------------------

struct NocaseCase {
    u16string a;
    u16string b;
    int32_t expected;
};

TEST(ComparePaddedWNocase, CaseOnlyAndRealDifferences) {
    ASSERT_EQ(module_platform(), nullptr);
    const NocaseCase cases[] = {
        {u"abc", u"abc", 0},
        {u"abc", u"ABC", 1},              // differ only in case: raw order of the first difference
        {u"ABC", u"abc", -1},
        {u"aBc", u"AbC", 1},              // only the first raw difference is remembered
        {u"abd", u"ABC", 2},              // a case difference first, then a real one
        {u"abc", u"abd", -2},
        {u"ab", u"AB  ", 1},
        {u"ab", u"abc", -2},              // the longer rest must be blanks
        {u"abc", u"ab", 2},
        {u"ab", u"ab\u00A0", -2},         // only the blank pads
        {u"ab  ", u"ab", 0},
        {u"", u"", 0},
        {u"\u0391\u0392\u0393", u"\u03B1\u03B2\u03B3", -1},    // Greek
        {u"\u0416\u0423\u041A", u"\u0436\u0443\u043A", -1},    // Cyrillic
        {u"\u0401", u"\u0451", -1},
        {u"\u00C9COLE", u"\u00E9cole", -1},                    // Latin-1
        {u"\u0141\u00F3d\u017A", u"\u0142\u00D3D\u0179", -1},  // Latin Extended-A
        {u"\u0178", u"\u00FF", 1},
        {u"\u212A", u"k", 1},                                  // KELVIN SIGN lowers to k
        {u"\u0416", u"\u0417", -2},
        {u"\u2C00", u"\u2C30", -2},       // unknown to the built-in tables
    };
    for (const NocaseCase& c : cases) {
        EXPECT_EQ(compare_padded_w_nocase(c.a.data(), static_cast<int64_t>(c.a.size()), c.b.data(),
                                          static_cast<int64_t>(c.b.size())),
                  c.expected)
            << "case " << &c - cases;
    }
    EXPECT_EQ(compare_padded_w_nocase(nullptr, 3, u"  ", 2), 0);
    EXPECT_EQ(compare_padded_w_nocase(u"a", 1, nullptr, 0), 2);
}

TEST(ComparePaddedWNocase, PlatformMapsUnitsAbove127) {
    fake_host::Host host(true);
    EXPECT_EQ(compare_padded_w_nocase(u"\u2C00", 1, u"\u2C30", 1), -1);
    EXPECT_EQ(host.platform().mapped_units, (std::vector<char16_t>{0x2C00, 0x2C30}));
}

}  // namespace
