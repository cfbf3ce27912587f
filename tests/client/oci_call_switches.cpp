// Switches in front of OCIHandleAlloc and OCIDateTimeGetTime. Like the
// environment switch, this file keeps off the library's header, so that
// only the names bind the two; while a switch is off the call goes on to the
// library.
#include "tests/client/oci_call_switches.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>

namespace {
std::atomic<uint32_t> g_failing_handle_type{0};
std::atomic<uint32_t> g_informing_handle_type{0};
std::atomic<bool> g_time_fails{false};
constexpr int32_t kOciSuccess = 0;
constexpr int32_t kOciSuccessWithInfo = 1;
constexpr int32_t kOciError = -1;
constexpr int32_t kOciInvalidHandle = -2;

template <typename Fn>
Fn next_definition(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

void handle_alloc_fails_for(uint32_t type) { g_failing_handle_type = type; }
void handle_alloc_informs_for(uint32_t type) { g_informing_handle_type = type; }
void datetime_time_fails(bool on) { g_time_fails = on; }

extern "C" int32_t OCIHandleAlloc(const void* parent, void** handle, uint32_t type, size_t extra, void** user) {
    if (type != 0 && type == g_failing_handle_type) {
        if (handle != nullptr) *handle = nullptr;
        return kOciError;
    }
    using AllocFn = int32_t (*)(const void*, void**, uint32_t, size_t, void**);
    static auto next = next_definition<AllocFn>("OCIHandleAlloc");
    int32_t status = next(parent, handle, type, extra, user);
    if (status == kOciSuccess && type != 0 && type == g_informing_handle_type) return kOciSuccessWithInfo;
    return status;
}

extern "C" int32_t OCIDateTimeGetTime(void* session, void* error, void* datetime, uint8_t* hour, uint8_t* minute,
                                      uint8_t* second, uint32_t* fraction) {
    if (g_time_fails) return kOciInvalidHandle;
    using TimeFn = int32_t (*)(void*, void*, void*, uint8_t*, uint8_t*, uint8_t*, uint32_t*);
    static auto next = next_definition<TimeFn>("OCIDateTimeGetTime");
    return next(session, error, datetime, hour, minute, second, fraction);
}
