// Option-table copies. A copy record's entries pointer is set only while it
// names a live copy: a failed copy gives its arrays back and clears the
// pointers and counts, so a later free cannot free a block twice.
#include "engine/core/option_copy.h"

#include "engine/core/gate_records.h"

namespace {

enum CopySide { kLibnameSide = 0, kDatasetSide = 1 };

// Goes through the table's connect request. A missing link gives null, which is passed on to the
// copy service as its source.
const OptionEntry* libname_table_of_table(const GateRequest* request) {
    const TableHandle* table = request != nullptr ? request->table : nullptr;
    if (table == nullptr || table->request == nullptr || table->request->options == nullptr) return nullptr;
    return table->request->options->engine_table;
}

const OptionEntry* dataset_table_of_table(const GateRequest* request) {
    const TableHandle* table = request != nullptr ? request->table : nullptr;
    if (table == nullptr || table->dataset_options == nullptr) return nullptr;
    return table->dataset_options->engine_table;
}

// Used by optcopy_libname, which works from the library record and needs no open table.
const OptionEntry* libname_table_of_library(const GateRequest* request) {
    const LibraryRecord* library = request != nullptr ? request->library : nullptr;
    if (library == nullptr || library->options == nullptr) return nullptr;
    return library->options->engine_table;
}

// Leaves the release field alone, because the caller fills it; free_copy clears it after the block
// is gone.
void forget_copy(OptionTableCopy* copy) {
    copy->entries = nullptr;
    copy->count = 0;
}

// Frees the block a copy record names, when it names one.
void free_copy(OptionTableCopy* copy, size_t bytes, HostPool* pool) {
    // The entries pointer is the sign of a live copy, while the address freed is the one in
    // release. After one free entries is null, so a second call does nothing.
    if (copy == nullptr || copy->entries == nullptr) return;
    pool_free(pool, copy->release, static_cast<int64_t>(bytes), 0);
    forget_copy(copy);
    copy->release = nullptr;
}

}  // namespace

Status optcopy_ops_init(OptionCopyOps* ops) {
    ops->copy_both = &optcopy_both;
    ops->free_both = &optcopy_free_both;
    ops->copy_libname = &optcopy_libname;
    ops->free_libname = &optcopy_free_libname;
    return 0;
}

// Gives both copies or neither. Both blocks are allocated before any copying starts, so a shortage
// of memory is found early and each failure path has a known set of blocks to return.
Status optcopy_both(OptionCopier* copier, void* request, HostPool* pool, OptionTableCopy** pair) {
    auto* r = static_cast<const GateRequest*>(request);
    OptionTableCopy* libname = pair[kLibnameSide];
    OptionTableCopy* dataset = pair[kDatasetSide];
    void* libname_block = pool_alloc(pool, kLibnameCopyBytes, 0);
    if (libname_block == nullptr) return kStatusOutOfMemory;
    libname->entries = libname_block;
    void* dataset_block = pool_alloc(pool, kDatasetCopyBytes, 0);
    if (dataset_block == nullptr) {
        pool_free(pool, libname_block, static_cast<int64_t>(kLibnameCopyBytes), 0);
        forget_copy(libname);
        return kStatusOutOfMemory;
    }
    dataset->entries = dataset_block;

    Status s = copier->copy(libname_table_of_table(r), kLibnameOptionCount, libname_block, pool);
    if (s == 0) {
        // The count is set only after its copy succeeded. If the data-set copy then fails, this 30
        // is already stored, and forget_copy below puts it back to 0.
        libname->count = kLibnameOptionCount;
        s = copier->copy(dataset_table_of_table(r), kDatasetOptionCount, dataset_block, pool);
        if (s == 0) {
            dataset->count = kDatasetOptionCount;
            return 0;
        }
    }
    // Both blocks go back even when only the second copy failed, and the copy service's status is
    // returned unchanged.
    pool_free(pool, libname_block, static_cast<int64_t>(kLibnameCopyBytes), 0);
    pool_free(pool, dataset_block, static_cast<int64_t>(kDatasetCopyBytes), 0);
    forget_copy(libname);
    forget_copy(dataset);
    return s;
}

Status optcopy_libname(OptionCopier* copier, void* request, HostPool* pool, OptionTableCopy** pair) {
    auto* r = static_cast<const GateRequest*>(request);
    OptionTableCopy* libname = pair[kLibnameSide];
    void* block = pool_alloc(pool, kLibnameCopyBytes, 0);
    if (block == nullptr) return kStatusOutOfMemory;
    // Set before the copy runs, so the failure path has to clear it again or a later free would
    // take the record for a live copy.
    libname->entries = block;
    Status s = copier->copy(libname_table_of_library(r), kLibnameOptionCount, block, pool);
    if (s == 0) {
        libname->count = kLibnameOptionCount;
        return 0;
    }
    pool_free(pool, block, static_cast<int64_t>(kLibnameCopyBytes), 0);
    forget_copy(libname);
    return s;
}

// The first two parameters only match the shared function type. The byte counts must equal those
// used at allocation: 30 entries of 3648 bytes are 109440, and 49 are 178752.
Status optcopy_free_both(void*, void*, HostPool* pool, OptionTableCopy** pair) {
    free_copy(pair[kDatasetSide], kDatasetCopyBytes, pool);
    free_copy(pair[kLibnameSide], kLibnameCopyBytes, pool);
    return 0;
}

Status optcopy_free_libname(void*, void*, HostPool* pool, OptionTableCopy** pair) {
    free_copy(pair[kLibnameSide], kLibnameCopyBytes, pool);
    return 0;
}
