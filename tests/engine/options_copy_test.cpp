// Option-table copies: the engine allocates the copy arrays, ZELGATE's copy
// service fills them, and the free operations give back what a copy record
// names, never a block twice.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/gate_records.h"
#include "engine/core/option_copy.h"

namespace {

// A pool that knows every live block, refuses to free one twice and can
// fail its Nth allocation.
class TrackingPool {
public:
    // The engine sees a plain HostPool with two function pointers. The owner pointer beside it
    // leads the static functions back to this object.
    TrackingPool() {
        hook_.base.alloc = &TrackingPool::alloc;
        hook_.base.free = &TrackingPool::free;
        hook_.owner = this;
    }
    // A copied pool would carry an owner pointer to the original and do its bookkeeping there.
    TrackingPool(const TrackingPool&) = delete;
    TrackingPool& operator=(const TrackingPool&) = delete;
    HostPool* pool() { return &hook_.base; }

    // Allocations are numbered from 1, so 0 makes none of them fail.
    int64_t fail_at = 0;
    int64_t allocations = 0;
    std::map<void*, size_t> live;
    // Holds each free in the order it came, refused ones included, so tests can check order and
    // number.
    std::vector<std::pair<void*, int64_t>> frees;
    int bad_frees = 0;  // a block not live, or freed with another size

private:
    // The base has to stay the first member: alloc and free receive a pointer to it and cast it
    // back to the whole Hook.
    struct Hook {
        HostPool base;
        TrackingPool* owner;
    };
    static void* alloc(HostPool* p, size_t size, uint32_t) {
        TrackingPool* t = reinterpret_cast<Hook*>(p)->owner;
        // A failed allocation is counted as well, so with fail_at 2 the second request fails and a
        // third would succeed.
        if (++t->allocations == t->fail_at) return nullptr;
        // The memory is kept until the pool itself goes away, even after a free. No address is
        // handed out twice, so a second free of a block cannot pass for the free of a newer one.
        t->storage_.push_back(std::make_unique<char[]>(size));
        void* block = t->storage_.back().get();
        t->live[block] = size;
        return block;
    }
    static void free(HostPool* p, void* block, int64_t size, uint32_t) {
        TrackingPool* t = reinterpret_cast<Hook*>(p)->owner;
        t->frees.emplace_back(block, size);
        auto it = t->live.find(block);
        // A block freed with the wrong size stays in the live list, so it shows up both as a bad
        // free and as a leak.
        if (it == t->live.end() || static_cast<int64_t>(it->second) != size) {
            ++t->bad_frees;
            return;
        }
        t->live.erase(it);
    }
    Hook hook_{};
    std::vector<std::unique_ptr<char[]>> storage_;
};

// A copy service that records its calls and fails the call numbered
// fail_call (from 1).
struct RecordingCopier {
    struct Call {
        const OptionEntry* source;
        int32_t count;
        void* destination;
    };
    // The service is a plain function pointer with no object behind it, so its record is static
    // and outlives a test. Set-up has to clear it.
    static inline std::vector<Call> calls;
    static inline int fail_call = 0;
    static constexpr Status kFailure = status_from_bits(0x80121234u);
    static Status copy(const OptionEntry* source, int32_t count, void* destination, HostPool*) {
        // The call is recorded first, so the size of the list is the number of the current call.
        // Nothing is written to the destination; tests can check its address but not its contents.
        calls.push_back({source, count, destination});
        return static_cast<int>(calls.size()) == fail_call ? kFailure : 0;
    }
};

// Builds the smallest set of linked records the copy operations need. The same Libname table can
// be reached through the table handle's connection and through the library record, so a test can
// remove one route and still expect the same source. The set-up also runs by hand between the
// cases of a loop.
class OptionCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordingCopier::calls.clear();
        RecordingCopier::fail_call = 0;
        libname = OptionTableCopy{};
        dataset = OptionTableCopy{};
        libname_set.engine_table = libname_entries;
        dataset_set.engine_table = dataset_entries;
        connection.options = &libname_set;
        library.options = &libname_set;
        handle.request = &connection;
        handle.dataset_options = &dataset_set;
        request.table = &handle;
        request.library = &library;
    }
    // The caller's part after a successful copy: keep each block's address.
    void keep_release() {
        // This is the address the free operations rely on. The engine leaves the field alone, so a
        // test that skips this step after a successful copy would not get its blocks freed.
        if (libname.entries != nullptr) libname.release = libname.entries;
        if (dataset.entries != nullptr) dataset.release = dataset.entries;
    }
    Status copy_both() { return optcopy_both(&copier, &request, pool.pool(), pair); }
    Status copy_libname() { return optcopy_libname(&copier, &request, pool.pool(), pair); }

    TrackingPool pool;
    OptionCopier copier{&RecordingCopier::copy};
    OptionEntry libname_entries[kLibnameOptionCount]{};
    OptionEntry dataset_entries[kDatasetOptionCount]{};
    OptionSet libname_set{}, dataset_set{};
    ConnectRequest connection{};
    LibraryRecord library{};
    TableHandle handle{};
    GateRequest request{};
    OptionTableCopy libname{}, dataset{};
    // The order is fixed: the Libname record first, the data-set record second.
    OptionTableCopy* pair[2] = {&libname, &dataset};
};

TEST_F(OptionCopyTest, OpsInitStoresTheFourOperationsInOrder) {
    OptionCopyOps ops{};
    EXPECT_EQ(optcopy_ops_init(&ops), 0);
    EXPECT_EQ(ops.copy_both, &optcopy_both);
    EXPECT_EQ(ops.free_both, &optcopy_free_both);
    EXPECT_EQ(ops.copy_libname, &optcopy_libname);
    EXPECT_EQ(ops.free_libname, &optcopy_free_libname);
}

TEST_F(OptionCopyTest, BothCopiesFillTheirRecordsAndFreeGivesBothBlocksBack) {
    ASSERT_EQ(copy_both(), 0);
    ASSERT_EQ(RecordingCopier::calls.size(), 2u);
    EXPECT_EQ(RecordingCopier::calls[0].source, libname_entries);
    EXPECT_EQ(RecordingCopier::calls[0].count, kLibnameOptionCount);
    EXPECT_EQ(RecordingCopier::calls[0].destination, libname.entries);
    EXPECT_EQ(RecordingCopier::calls[1].source, dataset_entries);
    EXPECT_EQ(RecordingCopier::calls[1].count, kDatasetOptionCount);
    EXPECT_EQ(RecordingCopier::calls[1].destination, dataset.entries);
    EXPECT_EQ(libname.count, kLibnameOptionCount);
    EXPECT_EQ(dataset.count, kDatasetOptionCount);
    // Sizes in bytes. The free has to name the same sizes, or the pool counts a bad free.
    EXPECT_EQ(pool.live.at(libname.entries), 109440u);
    EXPECT_EQ(pool.live.at(dataset.entries), 178752u);
    EXPECT_EQ(libname.release, nullptr) << "the engine never writes the release pointer";

    keep_release();
    // Saved now, because the free clears the entries pointers in the records.
    void* dataset_block = dataset.entries;
    void* libname_block = libname.entries;
    EXPECT_EQ(optcopy_free_both(nullptr, nullptr, pool.pool(), pair), 0);
    ASSERT_EQ(pool.frees.size(), 2u);
    // The blocks go back in reverse order, the data-set array before the Libname array.
    EXPECT_EQ(pool.frees[0], std::make_pair(dataset_block, static_cast<int64_t>(178752)));
    EXPECT_EQ(pool.frees[1], std::make_pair(libname_block, static_cast<int64_t>(109440)));
    EXPECT_TRUE(pool.live.empty());
    EXPECT_EQ(optcopy_free_both(nullptr, nullptr, pool.pool(), pair), 0);
    EXPECT_EQ(pool.frees.size(), 2u) << "a second free finds nothing to free";
    EXPECT_EQ(pool.bad_frees, 0);
}

struct FailureCase {
    const char* name;
    int fail_call;          // the copy service call that fails, 0 none
    int64_t fail_alloc;     // the pool allocation that fails, 0 none
    Status status;
    size_t service_calls;
};

TEST_F(OptionCopyTest, FailedCopyGivesItsArraysBackAndClearsTheRecords) {
    // The last case expects no service call although the first allocation succeeded: both arrays
    // are obtained before anything is copied.
    const FailureCase cases[] = {
        {"second copy fails", 2, 0, RecordingCopier::kFailure, 2},
        {"first copy fails", 1, 0, RecordingCopier::kFailure, 1},
        {"no memory for the Libname array", 0, 1, kStatusOutOfMemory, 0},
        {"no memory for the data-set array", 0, 2, kStatusOutOfMemory, 0},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Run again by hand, so that the records and the call numbering start afresh for each
        // case.
        SetUp();
        // A pool of its own for each case restarts the allocation count that fail_at refers to.
        TrackingPool fresh;
        fresh.fail_at = c.fail_alloc;
        RecordingCopier::fail_call = c.fail_call;
        EXPECT_EQ(optcopy_both(&copier, &request, fresh.pool(), pair), c.status);
        EXPECT_EQ(RecordingCopier::calls.size(), c.service_calls);
        EXPECT_TRUE(fresh.live.empty()) << "both arrays went back to the pool";
        EXPECT_EQ(libname.entries, nullptr);
        EXPECT_EQ(dataset.entries, nullptr);
        EXPECT_EQ(libname.count, 0);
        EXPECT_EQ(dataset.count, 0);
        // Remembers how many frees the failed copy made itself; the call after it must add none.
        size_t frees = fresh.frees.size();
        EXPECT_EQ(optcopy_free_both(nullptr, nullptr, fresh.pool(), pair), 0);
        EXPECT_EQ(fresh.frees.size(), frees) << "the free after a failure frees nothing";
        EXPECT_EQ(fresh.bad_frees, 0);
    }
}

TEST_F(OptionCopyTest, FailedCopyAfterAnEarlierCopyNeverFreesABlockTwice) {
    ASSERT_EQ(copy_both(), 0);
    keep_release();
    ASSERT_EQ(optcopy_free_both(nullptr, nullptr, pool.pool(), pair), 0);
    // Restarts the numbering, so call 2 is the data-set copy of the second round. The release
    // pointers were set in the first round and the test does not renew them.
    RecordingCopier::calls.clear();
    RecordingCopier::fail_call = 2;
    EXPECT_EQ(copy_both(), RecordingCopier::kFailure);
    EXPECT_EQ(optcopy_free_both(nullptr, nullptr, pool.pool(), pair), 0);
    EXPECT_EQ(pool.bad_frees, 0) << "the earlier copy's blocks were not freed again";
    EXPECT_TRUE(pool.live.empty());
}

TEST_F(OptionCopyTest, FreeWithNeitherCopyFreesNothing) {
    EXPECT_EQ(optcopy_free_both(nullptr, nullptr, pool.pool(), pair), 0);
    // Both records are still empty from the set-up, which the free operations must accept.
    EXPECT_EQ(optcopy_free_libname(nullptr, nullptr, pool.pool(), pair), 0);
    EXPECT_TRUE(pool.frees.empty());
}

TEST_F(OptionCopyTest, LibnameCopyReachesTheTableThroughTheLibraryRecord) {
    // With no table handle the library record is the one way left to the options.
    request.table = nullptr;
    ASSERT_EQ(copy_libname(), 0);
    ASSERT_EQ(RecordingCopier::calls.size(), 1u);
    EXPECT_EQ(RecordingCopier::calls[0].source, libname_entries);
    EXPECT_EQ(libname.count, kLibnameOptionCount);
    // The Libname copy must not touch the second record of the pair.
    EXPECT_EQ(dataset.entries, nullptr);
    keep_release();
    EXPECT_EQ(optcopy_free_libname(nullptr, nullptr, pool.pool(), pair), 0);
    EXPECT_TRUE(pool.live.empty());
    EXPECT_EQ(libname.entries, nullptr);

    // The call list was not cleared, so the copy above was call 1 and the next one is call 2.
    RecordingCopier::fail_call = 2;
    EXPECT_EQ(copy_libname(), RecordingCopier::kFailure);
    EXPECT_EQ(libname.entries, nullptr);
    EXPECT_EQ(libname.count, 0);
    EXPECT_TRUE(pool.live.empty());
    EXPECT_EQ(optcopy_free_libname(nullptr, nullptr, pool.pool(), pair), 0);
    EXPECT_EQ(pool.bad_frees, 0);
}

}  // namespace
