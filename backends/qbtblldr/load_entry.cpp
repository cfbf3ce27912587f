// qbtblldr's entry, the records the engine expects (opninit) and their
// release at the end of a run (dblterm).
#include "backends/qbtblldr/load_entry.h"

#include <cstring>

#include "backends/qbtblldr/load_internal.h"
#include "backends/shared/backend_records.h"
#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/describe.h"
#include "engine/core/option_indexes.h"

namespace {

constexpr char kEngineName[] = "QBENGINE";
constexpr int32_t kInsertbuffOne = 1;

using DefaultsFn = Status (*)(OptionSet* set);

void trace(const char* line) {
    if (trace_entry_on()) host_trace_printf("%s", line);
}

Status set_text(OptionSet* set, OptionEntry* entry, const char* text) {
    return backend_option_value(set, entry, text, static_cast<int32_t>(std::strlen(text)), false);
}

Status libname_options(LoadContext* context, OptionSet** out) {
    OptionSet* set = nullptr;
    Status s = backend_option_set(context->allocator, kCommonLibnameOptionCount, kLibnameOptionCount, &set);
    if (s != 0) return s;
    OptionEntry* common = set->common_table;
    OptionEntry* engine = set->engine_table;
    if (set_text(set, &common[kComLibKeepNames], "YES") != 0 ||
        set_text(set, &common[kComLibQuoteTableNames], "YES") != 0 ||
        set_text(set, &common[kComLibConnectionSharing], "UNIQUE") != 0)
        return kStatusOutOfMemory;
    // A number option keeps its number in the first word of its value.
    OptionEntry& insertbuff = engine[kLibInsertbuff];
    std::memcpy(insertbuff.value, &kInsertbuffOne, sizeof kInsertbuffOne);
    insertbuff.has_value = 1;
    engine[kLibSchema].has_value = 1;
    engine[kLibDblink].has_value = 1;
    *out = set;
    return 0;
}

Status dataset_options(LoadContext* context, OptionSet** out) {
    OptionSet* set = nullptr;
    Status s = backend_option_set(context->allocator, kCommonDatasetOptionCount, kDatasetOptionCount, &set);
    if (s != 0) return s;
    OptionEntry* common = set->common_table;
    if (set_text(set, &common[kComDsCheckTypes], "YES") != 0 ||
        set_text(set, &common[kComDsMissingCharRule], "ZEL") != 0 ||
        set_text(set, &common[kComDsMissingCharText], " ") != 0 || set_text(set, &common[kComDsKeepNames], "YES") != 0)
        return kStatusOutOfMemory;
    *out = set;
    return 0;
}

void wipe_password(ConnectRequest* request) {
    if (request == nullptr || request->options == nullptr) return;
    OptionText& text = request->options->engine_table[kLibPassword].value->dbms;
    if (text.text != nullptr) wipe_secret(text.text, static_cast<size_t>(text.size));
}

}  // namespace

void* load_alloc(LoadContext* context, size_t bytes) {
    void* p = pool_alloc(context->allocator, bytes, kBackendAllocFlags);
    if (p != nullptr) std::memset(p, 0, bytes);
    return p;
}

void load_free(LoadContext* context, void* block, size_t bytes) {
    if (block != nullptr) pool_free(context->allocator, block, static_cast<int64_t>(bytes), 0);
}

Status load_report(LoadContext* context, TableHandle* handle, Status status) {
    load_slot<GateReportDbmsErrorFn>(context, kSlotGateReportDbmsError)(load_engine(context), nullptr, &handle->error,
                                                                       status);
    return status;
}

Status load_ready(const LoadContext* context) {
    if (context->state == nullptr || context->engine_image == nullptr) return kLoadNotSetUp;
    return context->state->setup_status;
}

bool load_character_type(uint16_t oracle_type) {
    return oracle_type == kOracleTypeVarchar2 || oracle_type == kOracleTypeLong || oracle_type == kOracleTypeChar;
}

Status opninit(LoadContext* context, TableHandle** main) {
    trace("ORACLE: opninit()");
    const EngineHandle engine = load_engine(context);
    HostPool* allocator = context->allocator;
    Status s = load_slot<GateAllocTableHandleFn>(context, kSlotGateAllocTableHandle)(main, engine, allocator);
    if (s != 0) return s;
    TableHandle* handle = *main;

    auto* request = static_cast<ConnectRequest*>(load_alloc(context, sizeof(ConnectRequest)));
    if (request == nullptr) return kStatusOutOfMemory;
    request->pool = allocator;
    request->engine = engine;
    s = load_slot<GateInitConnectRequestFn>(context, kSlotGateInitConnectRequest)(engine, allocator, &request->error);
    if (s != 0) return s;

    s = libname_options(context, &request->options);
    if (s != 0) return s;
    auto defaults = load_slot<DefaultsFn>(context, kSlotLibnameOptionDefaults);
    if (defaults == nullptr) return kResultNotHandled;
    s = defaults(request->options);
    if (s != 0) return s;

    s = dataset_options(context, &handle->dataset_options);
    if (s != 0) return s;
    handle->pool = allocator;
    handle->request = request;
    return 0;
}

Status dblterm(LoadContext* context) {
    trace("ORACLE: dblterm()");
    LoadState* state = context->state;
    state->connected = 0;
    state->prepared = 0;
    ConnectRequest* request = state->main != nullptr ? state->main->request : nullptr;
    if (state->main != nullptr) load_slot<GateFreeTableHandleFn>(context, kSlotGateFreeTableHandle)(state->main);
    if (request != nullptr) {
        wipe_password(request);
        pool_free(request->pool, request, sizeof *request, 0);
    }
    load_free(context, state, sizeof *state);
    context->state = nullptr;
    void* module = context->module;
    context->module = nullptr;
    context->engine_image = nullptr;
    return module != nullptr ? host_release_engine_image(module) : 0;
}

Status qbtblldr(void*, void* argument) {
    auto* context = static_cast<LoadContext*>(argument);
    trace("ORACLE: qbtblldr()");
    context->callbacks[kLoadCallbackCreate] = reinterpret_cast<void*>(&dblct);
    context->callbacks[kLoadCallbackExists] = reinterpret_cast<void*>(&dblet);
    context->callbacks[kLoadCallbackOperation] = reinterpret_cast<void*>(&dblint);

    void* image = nullptr;
    void* module = nullptr;
    Status s = host_load_engine_image(nullptr, kEngineName, 0, &image, &module);
    if (s != 0) {
        trace("ORACLE: In qbtblldr: qbengine executable not loaded");
        return s;
    }
    trace("ORACLE: In qbtblldr: qbengine loaded.");
    if (context->engine_image != nullptr) {
        // The run holds the engine already; dblterm gives back one reference,
        // so this one is given back now.
        host_release_engine_image(module);
    } else {
        context->module = module;
        context->engine_image = static_cast<HostEngineImage*>(image);
    }
    if (context->state != nullptr) return 0;

    trace("ORACLE: dblinit()");
    auto* state = static_cast<LoadState*>(load_alloc(context, sizeof(LoadState)));
    if (state == nullptr) return 0;
    context->state = state;
    state->setup_status = opninit(context, &state->main);
    return 0;
}
