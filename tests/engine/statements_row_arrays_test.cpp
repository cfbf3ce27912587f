// Row arrays: strides, sizes and row-0 addresses for column sets of every
// external type, the size check that refuses arrays past 2147483647 bytes,
// and out of memory part-way through the three allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/statements.h"
#include "platform/oci/oci.h"

namespace {

// A pool that notes every allocation and free. Small blocks are real
// memory; blocks above `real_limit` get an address that is never touched,
// so the largest legal arrays can be "allocated" without the memory.
struct TestPool : HostPool {
    std::vector<size_t> sizes;
    std::vector<void*> blocks;
    std::vector<void*> freed;
    int fail_at = 0;  // the allocation (from 1) that fails; 0 = none
    size_t real_limit = 1 << 20;
    std::vector<void*> owned;
    ~TestPool() {
        for (void* p : owned) std::free(p);
    }
};

alignas(8) char g_untouched[8];

void* test_alloc(HostPool* pool, size_t size, uint32_t) {
    auto* p = static_cast<TestPool*>(pool);
    p->sizes.push_back(size);
    if (p->fail_at != 0 && static_cast<int>(p->sizes.size()) == p->fail_at) {
        p->blocks.push_back(nullptr);
        return nullptr;
    }
    void* block = g_untouched;
    if (size <= p->real_limit) {
        block = std::calloc(1, size == 0 ? 1 : size);
        p->owned.push_back(block);
    }
    p->blocks.push_back(block);
    return block;
}

void test_free(HostPool* pool, void* block, int64_t, uint32_t) {
    static_cast<TestPool*>(pool)->freed.push_back(block);
}

TestPool make_pool() {
    TestPool pool;
    pool.alloc = &test_alloc;
    pool.free = &test_free;
    return pool;
}

CliColumn column(uint16_t external_type, uint32_t buffer_length) {
    CliColumn c{};
    c.external_type = external_type;
    c.buffer_length = buffer_length;
    return c;
}

CliColumnSet set_of(std::vector<CliColumn>& columns) {
    CliColumnSet set{};
    set.count = static_cast<uint32_t>(columns.size());
    set.columns = columns.data();
    return set;
}

char* at(void* base, size_t offset) { return static_cast<char*>(base) + offset; }

TEST(RowArrays, EveryExternalTypeGetsItsSlots) {
    struct Expected {
        uint16_t type;
        uint32_t width;
        size_t value_offset;      // in a row
        int length_index;         // -1: no length slot
    };
    // Widths as the client layer gives them: character, number as double,
    // ROWID text, DATE, RAW with its prefix, LONG and LOB pieces, binary
    // double, datetime and interval descriptor slots, TIMESTAMP WITH TIME
    // ZONE as text, and an empty character column.
    const std::vector<Expected> expected = {
        {SQLT_CHR, 10, 0, 0},           {SQLT_FLT, 8, 16, -1},       {SQLT_STR, 19, 24, -1},
        {SQLT_DAT, 7, 48, -1},          {SQLT_VBI, 2002, 56, -1},    {SQLT_LVC, 32771, 2064, -1},
        {SQLT_LVB, 32771, 34840, -1},   {SQLT_BDOUBLE, 8, 67616, -1}, {SQLT_TIMESTAMP, 8, 67624, -1},
        {SQLT_TIMESTAMP_LTZ, 8, 67632, -1}, {SQLT_INTERVAL_YM, 8, 67640, -1}, {SQLT_INTERVAL_DS, 8, 67648, -1},
        {SQLT_CHR, 40, 67656, 1},       {SQLT_CHR, 0, 67696, 2},     {SQLT_AFC, 5, 67696, -1},
    };
    std::vector<CliColumn> columns;
    for (const Expected& e : expected) columns.push_back(column(e.type, e.width));
    CliColumnSet set = set_of(columns);
    TestPool pool = make_pool();
    const uint32_t rows = 3;

    ASSERT_EQ(alloc_row_arrays(&set, rows, &pool), 0);
    const uint32_t value_stride = 67704;
    EXPECT_EQ(set.value_stride, value_stride);
    EXPECT_EQ(set.indicator_stride, 8u * expected.size());
    EXPECT_EQ(set.length_stride, 24u) << "three columns of external type 1";
    ASSERT_EQ(pool.sizes.size(), 3u);
    EXPECT_EQ(pool.sizes[0], rows * value_stride) << "values first";
    EXPECT_EQ(pool.sizes[1], rows * 24u) << "then lengths";
    EXPECT_EQ(pool.sizes[2], rows * 8u * expected.size()) << "then indicators";
    EXPECT_EQ(set.values, pool.blocks[0]);
    EXPECT_EQ(set.lengths, pool.blocks[1]);
    EXPECT_EQ(set.indicators, pool.blocks[2]);
    EXPECT_EQ(set.values_size, static_cast<int32_t>(rows * value_stride));
    EXPECT_EQ(set.lengths_size, static_cast<int32_t>(rows * 24));
    EXPECT_EQ(set.indicators_size, static_cast<int32_t>(rows * 8 * expected.size()));

    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        const CliColumn& c = columns[i];
        EXPECT_EQ(static_cast<char*>(c.value), at(set.values, expected[i].value_offset));
        EXPECT_EQ(reinterpret_cast<char*>(c.indicators), at(set.indicators, 8 * i));
        if (expected[i].length_index < 0) {
            EXPECT_EQ(c.lengths, nullptr);
        } else {
            EXPECT_EQ(reinterpret_cast<char*>(c.lengths), at(set.lengths, 8 * expected[i].length_index));
        }
        EXPECT_EQ(expected[i].value_offset % 8, 0u) << "value slots are 8-byte aligned in a row";
    }
}

TEST(RowArrays, SetWithoutCharacterColumnsHasNoLengthSlots) {
    std::vector<CliColumn> columns = {column(SQLT_FLT, 8), column(SQLT_DAT, 7), column(SQLT_TIMESTAMP, 8)};
    CliColumnSet set = set_of(columns);
    TestPool pool = make_pool();
    ASSERT_EQ(alloc_row_arrays(&set, 250, &pool), 0);
    EXPECT_EQ(set.length_stride, 0u);
    EXPECT_EQ(set.lengths_size, 0);
    for (const CliColumn& c : columns) EXPECT_EQ(c.lengths, nullptr);
    EXPECT_EQ(set.value_stride, 24u);
    EXPECT_EQ(set.indicators_size, 250 * 24);
}

TEST(RowArrays, ZeroWidthColumnKeepsItsIndicator) {
    std::vector<CliColumn> columns = {column(SQLT_AFC, 0), column(SQLT_FLT, 8)};
    CliColumnSet set = set_of(columns);
    TestPool pool = make_pool();
    ASSERT_EQ(alloc_row_arrays(&set, 2, &pool), 0);
    EXPECT_EQ(set.value_stride, 8u);
    EXPECT_EQ(columns[0].value, columns[1].value) << "no value bytes of its own";
    EXPECT_EQ(reinterpret_cast<char*>(columns[1].indicators) - reinterpret_cast<char*>(columns[0].indicators), 8);
}

// Row r, column i sits at array + r x stride + offset: the strides are the
// skips the client layer gives OCI.
TEST(RowArrays, RowsAreInterleaved) {
    std::vector<CliColumn> columns = {column(SQLT_CHR, 3), column(SQLT_FLT, 8), column(SQLT_CHR, 9)};
    CliColumnSet set = set_of(columns);
    TestPool pool = make_pool();
    ASSERT_EQ(alloc_row_arrays(&set, 4, &pool), 0);
    ASSERT_EQ(set.value_stride, 8u + 8u + 16u);
    // Writing every row's slots through the strides stays inside the arrays
    // and never overlaps another slot.
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t i = 0; i < 3; ++i) {
            char* value = static_cast<char*>(columns[i].value) + r * set.value_stride;
            std::memset(value, static_cast<int>(1 + r * 3 + i), columns[i].buffer_length);
            char* indicator = reinterpret_cast<char*>(columns[i].indicators) + r * set.indicator_stride;
            indicator[0] = static_cast<char>(1 + r * 3 + i);
        }
    }
    EXPECT_EQ(static_cast<char*>(set.values)[3 * set.value_stride + 16 + 8], 1 + 3 * 3 + 2);
    EXPECT_EQ(static_cast<char*>(set.indicators)[2 * set.indicator_stride + 8], 1 + 2 * 3 + 1);
}

TEST(RowArrays, ArraysPastTheLargestSignedSizeAreRefused) {
    struct Case {
        const char* what;
        std::vector<CliColumn> columns;
        uint32_t rows;
        bool refused;
        uint32_t value_stride, indicator_stride, length_stride;
    };
    const std::vector<Case> cases = {
        {"values at the largest multiple of 8", {column(SQLT_FLT, 2147483640)}, 1, false, 2147483640, 8, 0},
        {"values one row past it", {column(SQLT_FLT, 8)}, 268435456, true, 8, 8, 0},
        {"values by their width", {column(SQLT_FLT, 2147483641)}, 1, true, 2147483648u, 8, 0},
        {"indicators of empty columns", {column(SQLT_AFC, 0)}, 268435456, true, 0, 8, 0},
        {"lengths of empty character columns", {column(SQLT_CHR, 0), column(SQLT_CHR, 0)}, 134217728, true, 0, 16,
         16},
        {"stride beyond 32 bits", {column(SQLT_LVC, 0xFFFFFFF0u), column(SQLT_LVC, 0xFFFFFFF0u)}, 1, true,
         0xFFFFFFFFu, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CliColumn> columns = c.columns;
        CliColumnSet set = set_of(columns);
        void* const marker = &set;
        set.values = set.indicators = set.lengths = marker;
        TestPool pool = make_pool();
        Status s = alloc_row_arrays(&set, c.rows, &pool);
        EXPECT_EQ(set.value_stride, c.value_stride) << "strides are stored either way";
        EXPECT_EQ(set.indicator_stride, c.indicator_stride);
        EXPECT_EQ(set.length_stride, c.length_stride);
        if (c.refused) {
            EXPECT_EQ(static_cast<uint32_t>(s), 0x80025854u);
            EXPECT_TRUE(pool.sizes.empty()) << "nothing is allocated";
            EXPECT_EQ(set.values, marker);
            EXPECT_EQ(set.indicators, marker);
            EXPECT_EQ(set.lengths, marker);
        } else {
            EXPECT_EQ(s, 0);
            ASSERT_EQ(pool.sizes.size(), 3u);
            EXPECT_EQ(set.values_size, 2147483640);
        }
    }
}

TEST(RowArrays, OutOfMemoryFreesWhatWasAllocatedAndKeepsTheOldArrays) {
    for (int fail_at = 1; fail_at <= 3; ++fail_at) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
        std::vector<CliColumn> columns = {column(SQLT_CHR, 10), column(SQLT_FLT, 8)};
        CliColumnSet set = set_of(columns);
        void* const marker = &set;
        set.values = set.indicators = set.lengths = marker;
        TestPool pool = make_pool();
        pool.fail_at = fail_at;
        EXPECT_EQ(static_cast<uint32_t>(alloc_row_arrays(&set, 10, &pool)), 0x80000803u);
        EXPECT_EQ(set.values, marker);
        EXPECT_EQ(set.indicators, marker);
        EXPECT_EQ(set.lengths, marker);
        // Every block that was handed out is freed again.
        for (int i = 0; i + 1 < fail_at; ++i)
            EXPECT_NE(std::find(pool.freed.begin(), pool.freed.end(), pool.blocks[i]), pool.freed.end());
    }
}

}  // namespace
