// Memory pools: zero-filling flags (also on reuse), tolerant frees,
// destroy freeing every block, the allocation-failure knob and counters.
#include <cstring>

#include "tests/host/host_fixture.h"

namespace {

// The test parameter is the flag word that goes to pool_alloc unchanged.
class PoolFlagTest : public HostFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(PoolFlagTest, ZeroFillsAlsoWhenABlockIsReused) {
    start();
    HostPool* pool = nullptr;
    ASSERT_EQ(host_pool_create(&pool, 0x4700, 0x1A00, 2, kernel()->task_memory_context), 0);
    // Each round checks the block, dirties it with 0xFF and frees it. From the second round on the
    // pool may hand the same memory out again, so a pool that zeroes only fresh memory would fail
    // here.
    for (int round = 0; round < 8; ++round) {
        auto* block = static_cast<unsigned char*>(pool_alloc(pool, 6448, GetParam()));
        ASSERT_NE(block, nullptr);
        for (size_t i = 0; i < 6448; ++i)
            ASSERT_EQ(block[i], 0) << "flags 0x" << std::hex << GetParam() << " byte " << i;
        std::memset(block, 0xFF, 6448);
        pool_free(pool, block, 6448, 0);
    }
    EXPECT_EQ(host_pool_destroy(pool), 0);
}

// The name function prints the flags in decimal, so 0x2002 runs as flags_8194. gtest needs a
// distinct name for each value, made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Flags, PoolFlagTest, ::testing::Values(0x2u, 0x6u, 0x2002u, 0x2000u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "flags_" + std::to_string(info.param);
                         });

class PoolTest : public HostFixture {};

TEST_F(PoolTest, FreeAcceptsNullAndUnknownSizes) {
    start();
    HostPool* pool = host_pool_create_small(nullptr, 1024, 2);
    ASSERT_NE(pool, nullptr);
    pool_free(pool, nullptr, 16, 0);
    void* block = pool_alloc(pool, 40, 0);
    ASSERT_NE(block, nullptr);
    // The block was allocated with 40 bytes but is freed with size -1, so the pool must find it by
    // its address and not by the size given.
    pool_free(pool, block, -1, 4);
    int outside = 0;
    pool_free(pool, &outside, -1, 0);  // not the pool's: reported, left alone
    EXPECT_TRUE(log_has("host: pool free of a block the pool does not hold"));
    EXPECT_NE(pool_alloc(pool, 0, 0), nullptr) << "a zero-byte block is still a block";
    EXPECT_EQ(host_pool_destroy(pool), 0);
}

TEST_F(PoolTest, DestroyFreesEveryBlockAndCountsPools) {
    start();
    HostPool* first = nullptr;
    ASSERT_EQ(host_pool_create(&first, 0x4700, 0x1A00, 2, kernel()->task_memory_context), 0);
    HostPool* second = host_pool_create_small(nullptr, 1024, 2);
    ASSERT_NE(second, nullptr);
    // Sizes run from 100 to 199, even indexes plain and odd ones zero-filled. The test frees none
    // of these blocks, so releasing them is left to the destroy call.
    for (int i = 0; i < 100; ++i) ASSERT_NE(pool_alloc(first, 100 + i, i % 2 == 0 ? 0 : kPoolZeroFill), nullptr);
    HostCounters c = host_counters(host);
    EXPECT_EQ(c.pools_created, 2);
    EXPECT_EQ(c.pools_alive, 2);
    EXPECT_EQ(host_pool_destroy(first), 0);
    EXPECT_EQ(host_pool_destroy(second), 0);
    // c is a copy taken at the time of the call, so the counters are read again after the two
    // destroys.
    c = host_counters(host);
    EXPECT_EQ(c.pools_destroyed, 2);
    EXPECT_EQ(c.pools_alive, 0);
    EXPECT_NE(host_pool_destroy(first), 0) << "a destroyed pool is not destroyed twice";
}

TEST_F(PoolTest, AllocationFailsAtTheNthAllocation) {
    // With 3 and no repeat, allocations 1 and 2 succeed, 3 returns null and 4 succeeds again.
    // Creating the pool does not count as an allocation.
    config.pool_fail_at = 3;
    start();
    HostPool* pool = host_pool_create_small(nullptr, 1024, 2);
    ASSERT_NE(pool, nullptr);
    EXPECT_NE(pool_alloc(pool, 8, 0), nullptr);
    EXPECT_NE(pool_alloc(pool, 8, 0), nullptr);
    EXPECT_EQ(pool_alloc(pool, 8, 0), nullptr);
    EXPECT_NE(pool_alloc(pool, 8, 0), nullptr);
    host_pool_destroy(pool);
}

TEST_F(PoolTest, RepeatedFailureAndCreationFailure) {
    // The two knobs count separately. Allocation 1 succeeds and, with repeat on, 2 and 3 both
    // fail, while the creation knob lets the first pool through and refuses the second.
    config.pool_fail_at = 2;
    config.pool_fail_repeat = true;
    config.pool_create_fail_at = 2;
    start();
    HostPool* pool = nullptr;
    ASSERT_EQ(host_pool_create(&pool, 0x4700, 0x1A00, 2, nullptr), 0);
    // Starts as a non-null dummy that is never dereferenced, so the null check below proves that a
    // refused creation overwrites the out pointer.
    HostPool* refused = reinterpret_cast<HostPool*>(&pool);
    EXPECT_EQ(host_pool_create(&refused, 0x4700, 0x1A00, 2, nullptr), kStatusOutOfMemory);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(pool_alloc(pool, 8, 0), nullptr);
    EXPECT_EQ(pool_alloc(pool, 8, 0), nullptr);
    EXPECT_EQ(pool_alloc(pool, 8, 0), nullptr);
    host_pool_destroy(pool);
}

TEST_F(PoolTest, PoolsLeftAtTheEndAreDestroyedAndReported) {
    start();
    HostPool* pool = host_pool_create_small(nullptr, 1024, 2);
    ASSERT_NE(pool_alloc(pool, 64, 0), nullptr);
    host_destroy(host);
    // The handle is dead after host_destroy, so the fixture's pointer to it is cleared.
    host = nullptr;
    SUCCEED();  // a sanitizer build reports a leak if the blocks stayed
}

#ifdef ZEL_SANITIZE
// A read after the pool is destroyed is caught: the host really frees.
TEST_F(PoolTest, UseAfterDestroyIsCaught) {
    start();
    HostPool* pool = host_pool_create_small(nullptr, 1024, 2);
    // volatile keeps the compiler from dropping the read below, whose result nobody uses.
    auto* block = static_cast<volatile char*>(pool_alloc(pool, 64, kPoolZeroFill));
    host_pool_destroy(pool);
    // The statement runs in a child process, which has to die with the sanitizer's message on its
    // error stream.
    EXPECT_DEATH({ [[maybe_unused]] char c = block[10]; }, "use-after-free");
}
#endif

}  // namespace
