// Fast and slow paths of the ConnectionLock.
#include "engine/core/connection_lock.h"

#include "common/host_calls.h"

namespace {

constexpr int32_t kNodeHeld = 0;
constexpr int32_t kNodeFree = 2;

// The host asks every lock to go through its services while threads run
// outside any task.
bool host_must_lock(const HostKernel* kernel) { return kernel->no_task != 0 && kernel->threads_active != 0; }

// Who holds a lock taken now: none without a current task, else the current
// thread record's identity, or the task's when there is no thread record.
uint64_t current_owner(const HostKernel* kernel) {
    if (kernel->no_task != 0 || kernel->current_task == nullptr) return 0;
    if (kernel->current_thread != nullptr) return kernel->current_thread->identity;
    return kernel->current_task->identity;
}

HostLockNode* pop_free_node(HostKernel* kernel) {
    HostLockNode* node = kernel->lock_node_free_list;
    if (node != nullptr) {
        kernel->lock_node_free_list = node->next_free;
        node->next_free = nullptr;
        return node;
    }
    return host_lock_node_alloc();
}

}  // namespace

Status connection_lock_take(HostLock* lock) {
    HostKernel* kernel = module_host_kernel();
    if (host_must_lock(kernel) || lock->magic != kHostLockMagic || lock->owner_node != nullptr)
        return host_lock_acquire(lock, 0);
    HostLockNode* node = pop_free_node(kernel);
    if (node == nullptr) return host_lock_acquire(lock, 0);
    node->state = kNodeHeld;
    node->locked = 1;
    node->owner = current_owner(kernel);
    node->self = node;
    node->lock = lock;
    lock->owner_node = node;
    return 0;
}

Status connection_lock_give_back(HostLock* lock) {
    HostKernel* kernel = module_host_kernel();
    HostLockNode* node = lock->owner_node;
    if (host_must_lock(kernel) || lock->magic != kHostLockMagic || node == nullptr || node->locked != 1 ||
        node->owner != current_owner(kernel) || node->waiters != nullptr)
        return host_lock_release(lock);
    node->next_free = kernel->lock_node_free_list;
    kernel->lock_node_free_list = node;
    node->state = kNodeFree;
    node->locked = 0;
    lock->owner_node = nullptr;
    return 0;
}

bool connection_locking_on(EngineHandle engine) { return (engine_flags(engine) & kEngineFlagConnectionLocking) != 0; }

Status connection_lock_enter(EngineHandle engine, ConnectionRecord* connection) {
    return connection_locking_on(engine) ? connection_lock_take(&connection->lock) : 0;
}

Status connection_lock_leave(EngineHandle engine, ConnectionRecord* connection) {
    return connection_locking_on(engine) ? connection_lock_give_back(&connection->lock) : 0;
}
