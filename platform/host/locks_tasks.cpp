// Kernel services (yield, event term), connection locks and task values.
//
// Lock nodes live as long as the host. The engine's fast path pops and
// pushes nodes on the HostKernel free list without a lock, on the task
// thread only; the slow path here therefore never touches that list and
// keeps its own free nodes under the host's lock.
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "platform/host/host_state.h"

namespace {

std::condition_variable g_lock_released;

void svc_yield() {
    Host* host = host_live();
    if (host != nullptr) host->counters.yields.fetch_add(1, std::memory_order_relaxed);
}

Status svc_event_term() { return 0; }

HostLockNode* new_node(Host* host) {
    auto node = std::make_unique<HostLockNode>();
    std::memset(node.get(), 0, sizeof(HostLockNode));
    node->state = 2;
    HostLockNode* raw = node.get();
    host->lock_nodes.push_back(std::move(node));
    return raw;
}

// The identity the engine's fast path compares: none without a task, the
// current thread record's, or the task's.
uint64_t owner_identity(Host* host) {
    const HostKernel& k = host->kernel;
    if (k.no_task != 0 || k.current_task == nullptr) return 0;
    if (k.current_thread != nullptr) return k.current_thread->identity;
    return k.current_task->identity;
}

bool on_task_thread(Host* host) { return std::this_thread::get_id() == host->task_thread; }

// Initialises the lock on first use and takes it, waiting while another
// thread holds it. Taking a lock this thread already holds is refused.
Status svc_lock_acquire(HostLock* lock, int32_t) {
    Host* host = host_live();
    if (host == nullptr || lock == nullptr) return kStatusUnknownRequest;
    host->counters.lock_acquires.fetch_add(1);
    std::unique_lock<std::mutex> guard(host->lock_mutex);
    if (lock->magic != kHostLockMagic) {
        lock->magic = kHostLockMagic;
        lock->reserved = 0;
        lock->owner_node = nullptr;
    }
    uint64_t me = owner_identity(host);
    while (lock->owner_node != nullptr) {
        HostLockNode* holder = lock->owner_node;
        bool mine = on_task_thread(host) && holder->owner == me;
        if (mine) return kStatusLockHeldBySelf;
        // Marks the holder so that its give-back goes through the host and
        // wakes us; the timed wait covers a give-back that raced the mark.
        holder->waiters = &g_lock_released;
        g_lock_released.wait_for(guard, std::chrono::milliseconds(10));
    }
    HostLockNode* node = nullptr;
    if (!host->private_free_nodes.empty()) {
        node = host->private_free_nodes.back();
        host->private_free_nodes.pop_back();
    } else {
        node = new_node(host);
    }
    node->state = 0;
    node->locked = 1;
    node->owner = me;
    node->self = node;
    node->lock = lock;
    node->waiters = nullptr;
    node->next_free = nullptr;
    lock->owner_node = node;
    return 0;
}

Status svc_lock_release(HostLock* lock) {
    Host* host = host_live();
    if (host == nullptr || lock == nullptr) return kStatusUnknownRequest;
    host->counters.lock_releases.fetch_add(1);
    std::lock_guard<std::mutex> guard(host->lock_mutex);
    if (lock->magic != kHostLockMagic || lock->owner_node == nullptr) return kStatusLockNotHeld;
    HostLockNode* node = lock->owner_node;
    lock->owner_node = nullptr;
    node->state = 2;
    node->locked = 0;
    node->lock = nullptr;
    node->waiters = nullptr;
    host->private_free_nodes.push_back(node);
    g_lock_released.notify_all();
    return 0;
}

// A fresh node for the engine's fast path (which keeps it on the kernel's
// free list afterwards).
HostLockNode* svc_lock_node_alloc() {
    Host* host = host_live();
    if (host == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(host->lock_mutex);
    return new_node(host);
}

std::string value_name(const char* name, int32_t length) {
    if (name == nullptr) return std::string();
    if (length < 0) return std::string(name);
    return std::string(name, strnlen(name, static_cast<size_t>(length)));
}

// Task values are kept per task (not per thread), so a handler on another
// thread reads what the task set.
Status svc_task_value_set(void*, int32_t, const char* name, int32_t name_length, void* value) {
    Host* host = host_live();
    if (host == nullptr || name == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::mutex> guard(host->task_value_mutex);
    host->task_values[value_name(name, name_length)] = value;
    return 0;
}

void* svc_task_value_get(int32_t, const char* name, int32_t name_length) {
    Host* host = host_live();
    if (host == nullptr || name == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(host->task_value_mutex);
    auto found = host->task_values.find(value_name(name, name_length));
    return found == host->task_values.end() ? nullptr : found->second;
}

}  // namespace

void host_install_kernel_services(Host* host) {
    host_set(host, kVecKernel, kSvcEventTerm, &svc_event_term);
    host_set(host, kVecKernel, kSvcYield, &svc_yield);
}

void host_install_task_services(Host* host) {
    host_set(host, kVecTasks, kSvcLockAcquire, &svc_lock_acquire);
    host_set(host, kVecTasks, kSvcLockRelease, &svc_lock_release);
    host_set(host, kVecTasks, kSvcLockNodeAlloc, &svc_lock_node_alloc);
    host_set(host, kVecTasks, kSvcTaskValueSet, &svc_task_value_set);
    host_set(host, kVecTasks, kSvcTaskValueGet, &svc_task_value_get);
}
