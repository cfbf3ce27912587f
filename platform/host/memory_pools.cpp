// Memory pools. Each pool tracks its blocks so that destroying it frees
// every one; flags 0x2 and 0x2000 give zero-filled blocks, other blocks are
// filled with a pattern so that code relying on zeros without asking shows.
// Freed memory is released for real, so a sanitizer build reports any use
// after free or after destroy; other builds poison it first.
#include <cstdlib>
#include <cstring>

#include "platform/host/host_state.h"

// Hands out memory pools and host values as real malloc blocks and keeps a record of each, so that
// a free or destroy can be checked against what the host gave out. Creating a pool enters it in
// host->pools and puts two function pointers in its HostPool base; allocations and frees come in
// through these and cast back to HostPoolImpl. A destroy first takes the pool out of the host's
// set and only then frees its remaining blocks. Values live apart from the pools, in
// host->host_values. The host's pool_mutex guards both of these sets, and each pool's own mutex
// guards its block map.
struct HostPoolImpl : HostPool {
    Host* host;
    std::mutex mutex;
    // Block address to the bytes really asked of malloc, so a request for 0 bytes is held as 1. A
    // free takes the size to poison from here, not from its caller.
    std::unordered_map<void*, size_t> blocks;
};

namespace {

constexpr unsigned char kFreshFill = 0xCD;
constexpr unsigned char kPoisonFill = 0xDD;

// Numbers count from 1, so a fail_at of 0 or less turns the failure off. With fail_at 3, call 3
// alone fails; with repeat set, calls 3, 4, 5 and so on fail.
bool due_to_fail(int64_t number, int64_t fail_at, bool repeat) {
    return fail_at > 0 && (number == fail_at || (repeat && number > fail_at));
}

void release_block(void* block, size_t size) {
#ifndef ZEL_SANITIZE
    std::memset(block, kPoisonFill, size);
#else
    (void)size;
#endif
    std::free(block);
}

void* pool_alloc_impl(HostPool* pool, size_t size, uint32_t flags) {
    auto* impl = static_cast<HostPoolImpl*>(pool);
    Host* host = impl->host;
    // fetch_add returns the old count, hence the + 1. The count runs across all pools of the host,
    // and a call that fails still uses up a number.
    int64_t number = host->pool_allocation_number.fetch_add(1) + 1;
    if (due_to_fail(number, host->config.pool_fail_at, host->config.pool_fail_repeat)) return nullptr;
    // malloc(0) may return null, which would look like a failed allocation; one byte gives an
    // address that can be tracked.
    size_t bytes = size == 0 ? 1 : size;
    void* block = std::malloc(bytes);
    if (block == nullptr) return nullptr;
    if ((flags & (kPoolZeroFill | kPoolZeroFillLarge)) != 0) {
        std::memset(block, 0, bytes);
    } else {
        std::memset(block, kFreshFill, bytes);
    }
    {
        std::lock_guard<std::mutex> guard(impl->mutex);
        impl->blocks.emplace(block, bytes);
    }
    host->counters.pool_allocations.fetch_add(1, std::memory_order_relaxed);
    return block;
}

// A NULL block is allowed; the size may be -1; a block the pool does not
// hold is reported and left alone.
void pool_free_impl(HostPool* pool, void* block, int64_t, uint32_t) {
    if (block == nullptr) return;
    auto* impl = static_cast<HostPoolImpl*>(pool);
    size_t size = 0;
    {
        std::lock_guard<std::mutex> guard(impl->mutex);
        auto found = impl->blocks.find(block);
        if (found == impl->blocks.end()) {
            host_log_line(impl->host, "host: pool free of a block the pool does not hold");
            return;
        }
        size = found->second;
        // Erased before the block is freed: after the free, malloc may give the same address to
        // another thread, whose emplace would find this entry and keep the old size.
        impl->blocks.erase(found);
    }
    release_block(block, size);
}

HostPoolImpl* new_pool(Host* host) {
    int64_t number = host->pool_create_number.fetch_add(1) + 1;
    if (due_to_fail(number, host->config.pool_create_fail_at, false)) return nullptr;
    auto* impl = new HostPoolImpl();
    impl->alloc = &pool_alloc_impl;
    impl->free = &pool_free_impl;
    impl->host = host;
    std::lock_guard<std::mutex> guard(host->pool_mutex);
    host->pools.insert(impl);
    host->counters.pools_created.fetch_add(1);
    return impl;
}

// Takes no lock, so the pool must be out of host->pools already and no other thread may still use
// it.
void delete_pool(HostPoolImpl* impl) {
    for (auto& [block, size] : impl->blocks) release_block(block, size);
    impl->blocks.clear();
    delete impl;
}

Status svc_pool_create(HostPool** pool, uint32_t, uint32_t, int32_t, void*) {
    Host* host = host_live();
    if (pool != nullptr) *pool = nullptr;
    if (host == nullptr || pool == nullptr) return kStatusUnknownRequest;
    HostPoolImpl* impl = new_pool(host);
    if (impl == nullptr) return kStatusOutOfMemory;
    *pool = impl;
    return 0;
}

HostPool* svc_pool_create_small(void*, uint32_t, int32_t) {
    Host* host = host_live();
    if (host == nullptr) return nullptr;
    return new_pool(host);
}

Status svc_pool_destroy(HostPool* pool) {
    Host* host = host_live();
    if (host == nullptr || pool == nullptr) return kStatusInvalidHandle;
    auto* impl = static_cast<HostPoolImpl*>(pool);
    {
        std::lock_guard<std::mutex> guard(host->pool_mutex);
        // Only the address is compared, so a handle missing from the set is refused without being
        // read through.
        if (host->pools.erase(impl) == 0) {
            host_log_line(host, "host: destroy of a pool the host does not hold");
            return kStatusInvalidHandle;
        }
    }
    host->counters.pools_destroyed.fetch_add(1);
    delete_pool(impl);
    return 0;
}

Status svc_mem_free(void* value) {
    Host* host = host_live();
    if (host == nullptr) return kStatusInvalidHandle;
    if (value == nullptr) return 0;
    return host_value_free(host, value) ? 0 : kStatusInvalidHandle;
}

}  // namespace

void* host_value_alloc(Host* host, size_t size) {
    void* value = std::malloc(size == 0 ? 1 : size);
    if (value == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(host->pool_mutex);
    host->host_values.emplace(value, size);
    return value;
}

bool host_value_free(Host* host, void* value) {
    size_t size = 0;
    {
        std::lock_guard<std::mutex> guard(host->pool_mutex);
        auto found = host->host_values.find(value);
        if (found == host->host_values.end()) return false;
        size = found->second;
        host->host_values.erase(found);
    }
    // The map holds the size asked for, so 0 stands for the one byte that malloc was given.
    release_block(value, size == 0 ? 1 : size);
    return true;
}

void host_release_all_pools(Host* host) {
    std::set<HostPoolImpl*> pools;
    {
        std::lock_guard<std::mutex> guard(host->pool_mutex);
        // The swap empties the host's set under the lock, so a later svc_pool_destroy of one of
        // these pools is refused instead of freeing it twice.
        pools.swap(host->pools);
    }
    if (!pools.empty()) {
        host_log_line(host, "host: " + std::to_string(pools.size()) + " pool(s) still alive at the end; destroyed");
    }
    for (HostPoolImpl* impl : pools) {
        host->counters.pools_destroyed.fetch_add(1);
        delete_pool(impl);
    }
}

void host_install_memory_services(Host* host) {
    host_set(host, kVecMemory, kSvcPoolCreate, &svc_pool_create);
    host_set(host, kVecMemory, kSvcPoolCreateSmall, &svc_pool_create_small);
    host_set(host, kVecMemory, kSvcPoolDestroy, &svc_pool_destroy);
    host_set(host, kVecMemory, kSvcMemFree, &svc_mem_free);
}
