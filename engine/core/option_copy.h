// The option-table copy operations the engine hands to ZELGATE: copies of
// the Libname and data-set tables of an open table, made by ZELGATE's copy
// service into arrays the engine allocates, and their release.
#pragma once

#include "common/status.h"
#include "engine/core/option_records.h"

Status optcopy_ops_init(OptionCopyOps* ops);
Status optcopy_both(OptionCopier* copier, void* request, HostPool* pool, OptionTableCopy** pair);
Status optcopy_libname(OptionCopier* copier, void* request, HostPool* pool, OptionTableCopy** pair);
Status optcopy_free_both(void* first, void* second, HostPool* pool, OptionTableCopy** pair);
Status optcopy_free_libname(void* first, void* second, HostPool* pool, OptionTableCopy** pair);

constexpr size_t kLibnameCopyBytes = kOptionCopiedEntryBytes * kLibnameOptionCount;
constexpr size_t kDatasetCopyBytes = kOptionCopiedEntryBytes * kDatasetOptionCount;
static_assert(kLibnameCopyBytes == 109440 && kDatasetCopyBytes == 178752);
