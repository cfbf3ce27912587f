// A small module for the host's tests. Its entry plays an engine entry:
// with a status word of -1 it fails as an engine does (inserts, a status),
// otherwise it hands out a vector whose termination slot writes a trace line.
#include <cstring>

#include "common/host_calls.h"
#include "common/module_shape.h"
#include "engine/core/engine_vector.h"

namespace {

alignas(8) uint8_t g_vector[kEngineVectorBytes];

Status hosttest_yheterm(void*) {
    host_trace_printf("hosttest: yheterm");
    return 0;
}

Status hosttest_entry(void*, EngineLoadRequest* request) {
    if (*request->status_word == kEngineRequestNoClient) {
        host_msg_set_inserts(2, "ZELGATE", 8, "no such module", 15);
        *request->status_word = kStatusModuleNotLoaded;
        return kStatusModuleNotLoaded;
    }
    std::memset(g_vector, 0, sizeof g_vector);
    EngineHandle handle = engine_handle_of(g_vector);
    engine_set_slot(handle, kSlotYheterm, reinterpret_cast<void*>(&hosttest_yheterm));
    request->out_vector = g_vector;
    request->out_handle = handle;
    request->out_slot17 = reinterpret_cast<void**>(g_vector + 8 * kSlotRequestOutput);
    *request->status_word = 0;
    host_trace_printf("hosttest: entry");
    return 0;
}

}  // namespace

ZEL_DEFINE_MODULE_IMAGE("hosttest", &hosttest_entry, kModuleKindEngine, "hosttest");
