// The registry of live handles and the handle tree.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "handles.h"

namespace zeloci {
namespace {

// The mutex guards both the map and the counter. Serials start at 1, so the 0 in an empty
// HandleRef matches no handle.
struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, HandleHeader*> live;
    uint64_t next_serial = 1;
};

// Never destroyed: handles may still be freed while the process exits.
Registry& registry() {
    // The language makes this first-use initialisation thread-safe.
    static Registry* instance = new Registry();
    return *instance;
}

// The caller holds the mutex. The map is searched by address alone, and the header is read only
// after a hit, so a stale or foreign pointer is never followed.
HandleHeader* find_locked(const void* pointer) {
    if (!pointer) return nullptr;
    auto found = registry().live.find(pointer);
    if (found == registry().live.end()) return nullptr;
    HandleHeader* handle = found->second;
    return handle->magic == kHandleMagic ? handle : nullptr;
}

// Children first, so a parent's teardown finds them already released.
void free_locked(HandleHeader* handle) {
    // The list is moved out and each child's parent is cleared, so the recursive calls do not edit
    // a vector that is being walked.
    std::vector<HandleHeader*> children;
    children.swap(handle->children);
    for (HandleHeader* child : children) {
        child->parent = nullptr;
        free_locked(child);
    }
    const HandleKind* kind = handle_kind(handle->type);
    if (kind && kind->teardown) kind->teardown(handle);
    // Only the root of the freed tree still has a parent here. Freeing a statement with two binds
    // unlinks just the statement from its environment.
    if (handle->parent) {
        auto& siblings = handle->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
        handle->parent = nullptr;
    }
    // The key is read from the handle itself, so this must come before destroy.
    registry().live.erase(handle->self);
    handle->magic = kFreedMagic;
    // allocate gets this block from calloc, so it goes back through free, not delete.
    std::free(handle->user_memory);
    handle->user_memory = nullptr;
    if (kind) kind->destroy(handle);
}

}  // namespace

std::mutex& registry_mutex() { return registry().mutex; }

void registry_add(HandleHeader* handle, ub4 type, OCIEnv* env, HandleHeader* parent) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    handle->type = type;
    // An address can be reused after a free. The serial lets resolve_ref tell the new handle from
    // the old one.
    handle->serial = registry().next_serial++;
    handle->env = env;
    handle->parent = parent;
    if (parent) parent->children.push_back(handle);
    registry().live[handle->self] = handle;
}

// The lock is released on return, so the caller must make sure no other thread frees the handle
// while it is in use.
HandleHeader* registry_find(const void* pointer, ub4 type) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    HandleHeader* handle = find_locked(pointer);
    return handle && handle->type == type ? handle : nullptr;
}

HandleHeader* registry_find_any(const void* pointer) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return find_locked(pointer);
}

HandleRef make_ref(const HandleHeader* handle) {
    if (!handle) return {};
    return {handle->self, handle->serial};
}

// One lock covers the whole tree, so no lookup sees it half freed.
void handle_free_tree(HandleHeader* handle) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    if (find_locked(handle->self) != handle) return;
    free_locked(handle);
}

}  // namespace zeloci
