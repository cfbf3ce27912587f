// Padded byte compares, and the collated compares through the host's fold
// table or, in a multi-byte host encoding, the host's own routines.
#include <gtest/gtest.h>

#include <string>

#include "common/runtime.h"
#include "tests/common/fake_host.h"

namespace {

struct CompareCase {
    const char* a;
    int32_t la;
    const char* b;
    int32_t lb;
    char pad;
    int32_t expected;
};

TEST(ComparePadded, PositionOfFirstDifference) {
    const CompareCase cases[] = {
        {"AB", 2, "AB  ", 4, ' ', 0},
        {"AB", 2, "ABC", 3, ' ', -3},
        {"ABC", 3, "AB", 2, ' ', 3},
        {"ABD", 3, "ABC", 3, ' ', 3},
        {"ABC", 3, "ABD", 3, ' ', -3},
        {"A", 1, "a", 1, ' ', -1},             // exact bytes
        {"\xE9", 1, "e", 1, ' ', 1},           // unsigned order
        {"AB", 2, "AB\x01", 3, ' ', 3},        // the padded shorter text sorts higher
        {"AB\x01", 3, "AB", 2, ' ', -3},
        {"AB", 2, "AB  X", 5, ' ', -5},
        {"12", 2, "1200", 4, '0', 0},
        {"12", 2, "12  ", 4, '0', 3},        // pad '0' sorts above the blank
        {"AB", 2, nullptr, 5, ' ', 1},         // NULL b counts as empty
        {"  ", 2, nullptr, 0, ' ', 0},
        {"", 0, "", 0, ' ', 0},
        {"ABC", 0, "XYZ", 0, ' ', 0},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(compare_padded(c.a, c.la, c.b, c.lb, c.pad), c.expected)
            << "[" << std::string(c.a, c.la) << "] vs [" << (c.b ? std::string(c.b, c.lb) : "NULL") << "]";
    }
}

struct CollatedCase {
    const char* a;
    int32_t la;
    const char* b;
    int32_t lb;
    int32_t expected;
};

TEST(CompareCollatedPadded, FoldsThroughHostTable) {
    fake_host::Host host;
    const CollatedCase cases[] = {
        {"abc", 3, "ABC", 3, 0},
        {"abc", 3, "ABD", 3, -3},
        {"abd", 3, "ABC", 3, 3},
        {"A_B", 3, "a-b", 3, 0},  // the host folds '_' to '-'
        {"ab", 2, "AB  ", 4, 0},
        {"ab", 2, "ABC", 3, -3},
        {"abc ", 4, "AB", 2, 3},
        {"ab", 2, nullptr, 0, 1},
    };
    for (const CollatedCase& c : cases) {
        EXPECT_EQ(compare_collated_padded(c.a, c.la, c.b, c.lb, 0), c.expected)
            << "[" << std::string(c.a, c.la) << "] vs [" << (c.b ? std::string(c.b, c.lb) : "NULL") << "]";
    }
    EXPECT_EQ(fake_host::g_compare_call.calls, 0) << "single-byte host encoding must not call the host's routine";
}

// The shorter text is padded with blanks before folding, so trailing blanks
// never make a difference, whatever the host folds the blank to.
TEST(CompareCollatedPadded, PadFoldsLikeTheBlank) {
    fake_host::Host host;
    host.kernel().case_fold[static_cast<uint8_t>(' ')] = 0x40;
    EXPECT_EQ(compare_collated_padded("ab", 2, "AB  ", 4, 0), 0);
    EXPECT_EQ(compare_collated_padded("ab  ", 4, "AB", 2, 0), 0);
    EXPECT_EQ(compare_collated_padded("ab", 2, "AB A", 4, 0), -4);
}

TEST(CompareCollatedPadded, MultiByteHostAnswersWithSameArguments) {
    fake_host::Host host;
    host.set_multi_byte(true);
    fake_host::g_compare_answer = -77;
    const char a[] = "abc";
    const char b[] = "ABCD";
    EXPECT_EQ(compare_collated_padded(a, 3, b, 4, 9), -77);
    EXPECT_EQ(fake_host::g_compare_call.calls, 1);
    EXPECT_EQ(fake_host::g_compare_call.a, a);
    EXPECT_EQ(fake_host::g_compare_call.la, 3);
    EXPECT_EQ(fake_host::g_compare_call.b, b);
    EXPECT_EQ(fake_host::g_compare_call.lb, 4);
    EXPECT_EQ(fake_host::g_compare_call.extra, 9);
    EXPECT_EQ(host.kernel().vector_in_use[kVecEncodings], 1);
}

TEST(CompareCollatedPadded, WithoutHostFoldsAsciiLetters) {
    ASSERT_EQ(module_host_kernel(), nullptr);
    EXPECT_EQ(compare_collated_padded("abc", 3, "ABC  ", 5, 0), 0);
    EXPECT_EQ(compare_collated_padded("abc", 3, "ABD", 3, 0), -3);
    EXPECT_EQ(equal_collated("abc", 3, "ABC", 3), 1);
}

TEST(EqualCollated, EqualLengthsAndFoldedBytes) {
    fake_host::Host host;
    const CollatedCase cases[] = {
        {"abc", 3, "ABC", 3, 1},
        {"abc", 3, "ABC ", 4, 0},   // lengths must be equal; no padding
        {"abc", 3, "abd", 3, 0},
        {"A_B", 3, "a-b", 3, 1},
        {"", 0, "", 0, 1},
        {"", 0, nullptr, 0, 1},
        {"\xE9", 1, "\xC9", 1, 0},   // the table folds only what it folds
    };
    for (const CollatedCase& c : cases) {
        EXPECT_EQ(equal_collated(c.a, c.la, c.b, c.lb), c.expected)
            << "[" << std::string(c.a, c.la) << "] vs [" << (c.b ? std::string(c.b, c.lb) : "NULL") << "]";
    }
    EXPECT_EQ(fake_host::g_equal_call.calls, 0);
}

TEST(EqualCollated, MultiByteHostDecides) {
    fake_host::Host host;
    host.set_multi_byte(true);
    const char a[] = "xy";
    const char b[] = "XYZ";
    fake_host::g_equal_answer = 1;
    EXPECT_EQ(equal_collated(a, 2, b, 3), 1);  // the host says equal though the lengths differ
    EXPECT_EQ(fake_host::g_equal_call.a, a);
    EXPECT_EQ(fake_host::g_equal_call.la, 2);
    EXPECT_EQ(fake_host::g_equal_call.b, b);
    EXPECT_EQ(fake_host::g_equal_call.lb, 3);
    fake_host::g_equal_answer = 0;
    EXPECT_EQ(equal_collated(a, 2, a, 2), 0);
    EXPECT_EQ(fake_host::g_equal_call.calls, 2);
}

}  // namespace
