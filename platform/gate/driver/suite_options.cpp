// The suite side of options: assigning a library with its options text,
// parsing a table's data-set options, and copying option tables, each
// through the engine's call-back slots in the order the engine relies on.
#include <cstring>

#include "common/host_kernel.h"
#include "platform/gate/driver/suite.h"

namespace {

using ParseFn = Status (*)(OptionParseRequest* request, OptionSet* set, EngineHandle engine);
using DefaultsFn = Status (*)(OptionSet* set);
using CopyOpsInitFn = Status (*)(OptionCopyOps* ops);
using PoolCreateFn = Status (*)(HostPool** pool, uint32_t initial, uint32_t increment, int32_t mode,
                                void* memory_context);
using PoolDestroyFn = Status (*)(HostPool* pool);

constexpr uint32_t kSuitePoolInitial = 0x4000;
constexpr uint32_t kSuitePoolIncrement = 0x4000;
constexpr int32_t kSuitePoolMode = 2;

// The host's services, reached through its kernel as a module would.
template <typename Fn>
Fn host_service(Host* host, int vector, int service) {
    // Marks the whole vector as in use, then picks the service by index. Neither index is checked,
    // and Fn must match the service's real signature.
    HostKernel* kernel = host_kernel(host);
    kernel->vector_in_use[vector] = 1;
    return reinterpret_cast<Fn>(kernel->vectors[vector][service]);
}

template <typename T>
T* zeroed(HostPool* pool) {
    // The record starts as zero bytes with no constructor run, so T must be a plain struct for
    // which all zeros is a valid start. Null means the allocation failed, and the callers check
    // for it.
    void* p = pool_alloc(pool, sizeof(T), kPoolZeroFill);
    if (p != nullptr) std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

template <typename Fn>
Fn engine_callback(SuiteEngine* engine, int slot) {
    return engine_slot_fn<Fn>(engine->engine, slot);
}

Status run_parse(SuiteEngine* engine, int slot, OptionSet* set, ConnectRequest* connection, int32_t context,
                 const std::string& text, int32_t* result) {
    // An empty slot gives kResultNotHandled, and *result is then left untouched.
    auto parse = engine_callback<ParseFn>(engine, slot);
    if (parse == nullptr) return kResultNotHandled;
    // The counter and the request live only for this call, and the text is passed by address, so
    // the engine must not hold on to any of them.
    int32_t counter = -1;
    OptionParseRequest request{};
    request.connection = connection;
    request.context = context;
    request.counter = &counter;
    request.result = kOptionResultNone;
    request.option_set = set;
    request.text = text.c_str();
    request.text_length = static_cast<int32_t>(text.size());
    request.engine = engine->engine;
    Status s = parse(&request, set, engine->engine);
    // The result is handed out after a failed parse too, since it comes from the request and not
    // from the status.
    if (result != nullptr) *result = request.result;
    return s;
}

Status run_defaults(SuiteEngine* engine, int slot, OptionSet* set) {
    auto defaults = engine_callback<DefaultsFn>(engine, slot);
    if (defaults == nullptr) return kResultNotHandled;
    return defaults(set);
}

Status init_copy_ops(SuiteEngine* engine, SuiteOptionCopies* copies) {
    auto init = engine_callback<CopyOpsInitFn>(engine, kSlotOptcopyOpsInit);
    if (init == nullptr) return kResultNotHandled;
    return init(&copies->ops);
}

// After a successful copy the caller keeps each copied block's address in
// the record's release pointer, which the free operations release.
void keep_release(OptionTableCopy* copy) {
    // Null entries mean there is no block to release, so the release pointer is left alone.
    if (copy->entries != nullptr) copy->release = copy->entries;
}

}  // namespace

Status suite_pool_create(Host* host, HostPool** pool) {
    *pool = nullptr;
    Status s = host_service<PoolCreateFn>(host, kVecMemory, kSvcPoolCreate)(
        pool, kSuitePoolInitial, kSuitePoolIncrement, kSuitePoolMode, host_kernel(host)->task_memory_context);
    if (s != 0) *pool = nullptr;
    return s;
}

void suite_pool_destroy(Host* host, HostPool* pool) {
    if (pool != nullptr) host_service<PoolDestroyFn>(host, kVecMemory, kSvcPoolDestroy)(pool);
}

Status suite_library_create(SuiteEngine* engine, const std::string& name, SuiteLibrary* library) {
    *library = SuiteLibrary{};
    library->engine = engine;
    Status s = suite_pool_create(engine->host, &library->pool);
    if (s != 0) return s;
    library->options = zeroed<OptionSet>(library->pool);
    library->record = zeroed<LibraryRecord>(library->pool);
    library->request = zeroed<ConnectRequest>(library->pool);
    if (library->options == nullptr || library->record == nullptr || library->request == nullptr) {
        suite_library_free(library);
        return kStatusOutOfMemory;
    }
    library->options->pool = library->pool;
    library->options->level = kOptionLevelLibrary;
    std::memset(library->record->name, ' ', sizeof library->record->name);
    std::memcpy(library->record->name, name.data(), std::min(name.size(), sizeof library->record->name));
    library->record->options = library->options;
    library->record->request = library->request;
    library->request->pool = library->pool;
    library->request->engine = engine->engine;
    library->request->options = library->options;
    library->request->library = library->record;
    return 0;
}

Status suite_library_parse(SuiteLibrary* library, const std::string& options_text, int32_t context,
                           int32_t* result) {
    // No connection is passed for a library's own options; suite_table_parse passes the library's
    // request instead.
    return run_parse(library->engine, kSlotParseLibnameOptions, library->options, nullptr, context, options_text,
                     result);
}

Status suite_library_defaults(SuiteLibrary* library) {
    return run_defaults(library->engine, kSlotLibnameOptionDefaults, library->options);
}

// A failed parse or defaults call leaves the records in place, so the caller still has to call
// suite_library_free.
Status suite_library_assign(SuiteEngine* engine, const std::string& name, const std::string& options_text,
                            SuiteLibrary* library) {
    Status s = suite_library_create(engine, name, library);
    if (s == 0) s = suite_library_parse(library, options_text);
    if (s == 0) s = suite_library_defaults(library);
    return s;
}

void suite_library_free(SuiteLibrary* library) {
    if (library->engine != nullptr) suite_pool_destroy(library->engine->host, library->pool);
    SuiteEngine* engine = library->engine;
    *library = SuiteLibrary{};
    library->engine = engine;
}

Status suite_table_create(SuiteEngine* engine, SuiteLibrary* library, SuiteTableOptions* table) {
    *table = SuiteTableOptions{};
    table->engine = engine;
    table->library = library;
    Status s = suite_pool_create(engine->host, &table->pool);
    if (s != 0) return s;
    table->options = zeroed<OptionSet>(table->pool);
    table->table = zeroed<TableHandle>(table->pool);
    if (table->options == nullptr || table->table == nullptr) {
        suite_table_free(table);
        return kStatusOutOfMemory;
    }
    table->options->pool = table->pool;
    table->options->level = kOptionLevelDataset;
    table->table->pool = table->pool;
    table->table->request = library != nullptr ? library->request : nullptr;
    table->table->dataset_options = table->options;
    return 0;
}

Status suite_table_parse(SuiteTableOptions* table, const std::string& options_text) {
    ConnectRequest* connection = table->library != nullptr ? table->library->request : nullptr;
    return run_parse(table->engine, kSlotOrdspar, table->options, connection, 0, options_text, nullptr);
}

Status suite_table_defaults(SuiteTableOptions* table) {
    return run_defaults(table->engine, kSlotDatasetOptionDefaults, table->options);
}

// The text is parsed before the defaults are filled in, and the first failure stops the chain. The
// table may still hold its pool then, so suite_table_free is due either way.
Status suite_table_options(SuiteEngine* engine, SuiteLibrary* library, const std::string& options_text,
                           SuiteTableOptions* table) {
    Status s = suite_table_create(engine, library, table);
    if (s == 0) s = suite_table_parse(table, options_text);
    if (s == 0) s = suite_table_defaults(table);
    return s;
}

void suite_table_free(SuiteTableOptions* table) {
    if (table->engine != nullptr) suite_pool_destroy(table->engine->host, table->pool);
    SuiteEngine* engine = table->engine;
    *table = SuiteTableOptions{};
    table->engine = engine;
}

Status suite_copy_table_options(SuiteTableOptions* table, SuiteOptionCopies* copies) {
    Status s = init_copy_ops(table->engine, copies);
    if (s != 0) return s;
    OptionCopier* copier = table->options->copier;
    // The copier must already be on the data set's options, and the request needs the library's
    // record, so both are checked before anything is copied.
    if (copier == nullptr || table->library == nullptr) return kStatusUnknownRequest;
    copies->request.table = table->table;
    copies->request.library = table->library->record;
    // The pool is noted for the free operations. It is the table's own, so the copies have to be
    // freed before suite_table_free.
    copies->pool = table->pool;
    // The order counts: libname first, dataset second, the same as in the free functions.
    OptionTableCopy* pair[2] = {&copies->libname, &copies->dataset};
    s = copies->ops.copy_both(copier, &copies->request, copies->pool, pair);
    if (s == 0) {
        keep_release(&copies->libname);
        keep_release(&copies->dataset);
    }
    return s;
}

Status suite_copy_library_options(SuiteLibrary* library, SuiteOptionCopies* copies) {
    Status s = init_copy_ops(library->engine, copies);
    if (s != 0) return s;
    OptionCopier* copier = library->options->copier;
    if (copier == nullptr) return kStatusUnknownRequest;
    copies->request.table = nullptr;
    copies->request.library = library->record;
    copies->pool = library->pool;
    OptionTableCopy* pair[2] = {&copies->libname, &copies->dataset};
    // The dataset record goes along in the pair, but only libname gets its release pointer here.
    s = copies->ops.copy_libname(copier, &copies->request, copies->pool, pair);
    if (s == 0) keep_release(&copies->libname);
    return s;
}

Status suite_free_option_copies(SuiteOptionCopies* copies) {
    // The operations come from init_copy_ops; where this one is null, nothing is freed and the
    // caller learns it from the status.
    if (copies->ops.free_both == nullptr) return kResultNotHandled;
    OptionTableCopy* pair[2] = {&copies->libname, &copies->dataset};
    return copies->ops.free_both(nullptr, nullptr, copies->pool, pair);
}

Status suite_free_library_option_copies(SuiteOptionCopies* copies) {
    if (copies->ops.free_libname == nullptr) return kResultNotHandled;
    OptionTableCopy* pair[2] = {&copies->libname, &copies->dataset};
    return copies->ops.free_libname(nullptr, nullptr, copies->pool, pair);
}

const OptionEntry* suite_engine_option(const OptionSet* set, int index) {
    // Valid indexes run from 0 to engine_count - 1, so a count of 3 allows 0, 1 and 2. The entry
    // returned is the set's own, not a copy.
    if (set == nullptr || set->engine_table == nullptr || index < 0 || index >= set->engine_count) return nullptr;
    return &set->engine_table[index];
}

// Follows the rules of suite_engine_option, but with the common table and its own count, so the
// same index leads to a different entry.
const OptionEntry* suite_common_option(const OptionSet* set, int index) {
    if (set == nullptr || set->common_table == nullptr || index < 0 || index >= set->common_count) return nullptr;
    return &set->common_table[index];
}

// An absent entry, an absent value and a given text of length 0 all come back as an empty string,
// so the result can't tell them apart.
std::string suite_option_text(const OptionEntry* entry) {
    if (entry == nullptr || entry->value == nullptr || entry->value->given.text == nullptr ||
        entry->value->given.length <= 0)
        return "";
    return std::string(entry->value->given.text, static_cast<size_t>(entry->value->given.length));
}
