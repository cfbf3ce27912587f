// Creating and ending an engine as the host does on ZELGATE's behalf: load
// the engine module, call its entry with an EngineLoadRequest, and at the
// end call yheterm and unload the module. The entry's status and its
// pending inserts reach the caller unchanged.
#include <cstring>

#include "engine/core/engine_globals.h"
#include "platform/gate/driver/suite.h"

namespace {
using EngineEntryFn = Status (*)(void*, EngineLoadRequest*);
}

Status suite_engine_start(Host* host, SuiteEngine* engine, bool no_client) {
    *engine = SuiteEngine{};
    engine->host = host;
    void* module = nullptr;
    Status s = host_load_module(host, std::string("qbengine"), &module);
    if (s != 0) return s;
    void* entry = nullptr;
    s = host_module_entry(host, module, &entry);
    if (s != 0) {
        host_unload_module(host, module);
        return s;
    }
    int32_t word = no_client ? kEngineRequestNoClient : 0;
    EngineLoadRequest request{};
    request.status_word = &word;
    s = reinterpret_cast<EngineEntryFn>(entry)(nullptr, &request);
    if (s != 0) {
        host_unload_module(host, module);
        return s;
    }
    engine->module = module;
    engine->engine = request.out_handle;
    return 0;
}

Status suite_engine_end(SuiteEngine* engine) {
    if (engine->module == nullptr) return 0;
    Status s = engine_slot_fn<Status (*)(EngineHandle)>(engine->engine, kSlotYheterm)(engine->engine);
    host_unload_module(engine->host, engine->module);
    engine->module = nullptr;
    engine->engine = nullptr;
    return s;
}

std::string suite_client_module_name(const SuiteEngine& engine) {
    const EngineGlobals* g = engine_globals(engine.engine);
    if (g == nullptr || g->client_module == nullptr) return "";
    const ImageInformation* image = host_module_image(engine.host, g->client_module);
    if (image == nullptr || image->descriptor_list[0] == nullptr) return "";
    std::string name(image->descriptor_list[0]->name, 8);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string suite_status_message(Host* host, Status status) { return host_status_text(host, status); }
