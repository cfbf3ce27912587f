// OCIHandleAlloc, OCIHandleFree, OCIDescriptorAlloc, OCIDescriptorFree.
#include <cstdlib>

#include "errors.h"
#include "handles.h"

using namespace zeloci;

namespace {

// Makes a handle or descriptor of a kind the caller may allocate, under a
// parent of the kind's parent type, with the optional extra memory.
sword allocate(const void* parenth, void** out, ub4 type, bool descriptor, size_t xtramem_sz,
               void** usrmempp) {
    if (!out) return OCI_INVALID_HANDLE;
    *out = nullptr;
    const HandleKind* kind = handle_kind(type);
    if (!kind || kind->descriptor != descriptor || kind->parent_type == kMadeByLibrary) {
        return OCI_INVALID_HANDLE;
    }
    HandleHeader* parent = registry_find(parenth, kind->parent_type);
    if (!parent) return OCI_INVALID_HANDLE;
    void* user_memory = nullptr;
    if (xtramem_sz > 0) {
        user_memory = std::calloc(1, xtramem_sz);
        if (!user_memory) return OCI_ERROR;
    }
    HandleHeader* handle = handle_make(*kind, parent->env, parent);
    handle->user_memory = user_memory;
    if (usrmempp) *usrmempp = user_memory;
    *out = handle->self;
    return OCI_SUCCESS;
}

}  // namespace

ZELOCI_API sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz,
                                void** usrmempp) {
    return guarded([&] { return allocate(parenth, hndlpp, type, false, xtramem_sz, usrmempp); });
}

// Frees a handle and everything made under it. Binds and defines go only
// with their statement.
ZELOCI_API sword OCIHandleFree(void* hndlp, ub4 type) {
    return guarded([&]() -> sword {
        const HandleKind* kind = handle_kind(type);
        if (!kind || kind->descriptor) return OCI_INVALID_HANDLE;
        if (kind->parent_type == kMadeByLibrary && type != OCI_HTYPE_ENV) return OCI_INVALID_HANDLE;
        HandleHeader* handle = registry_find(hndlp, type);
        if (!handle) return OCI_INVALID_HANDLE;
        handle_free_tree(handle);
        return OCI_SUCCESS;
    });
}

ZELOCI_API sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz,
                                    void** usrmempp) {
    return guarded([&] { return allocate(parenth, descpp, type, true, xtramem_sz, usrmempp); });
}

// Frees a descriptor. An item of a list parameter belongs to its list, so
// freeing it succeeds and changes nothing.
ZELOCI_API sword OCIDescriptorFree(void* descp, ub4 type) {
    return guarded([&]() -> sword {
        const HandleKind* kind = handle_kind(type);
        if (!kind || !kind->descriptor) return OCI_INVALID_HANDLE;
        HandleHeader* handle = registry_find(descp, type);
        if (!handle) return OCI_INVALID_HANDLE;
        if (type == OCI_DTYPE_PARAM && static_cast<OCIParam*>(handle)->owned_by_list) return OCI_SUCCESS;
        handle_free_tree(handle);
        return OCI_SUCCESS;
    });
}
