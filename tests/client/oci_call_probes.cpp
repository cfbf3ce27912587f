// Probes in front of OCIBreak and OCIStmtExecute. Like the other switches of
// this test, the file keeps off the library's header, so that only the
// names bind them; each call then goes on to the library's own routine.
#include "tests/client/oci_call_probes.h"

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<int64_t> g_breaks{0};
std::atomic<void (*)()> g_execute_hook{nullptr};

template <typename Fn>
Fn next_definition(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

int64_t oci_break_count() { return g_breaks.load(); }
void set_execute_hook(void (*hook)()) { g_execute_hook = hook; }

// Counted once the library has taken the break, so that whoever watches
// the count sees the break already in force.
extern "C" int32_t OCIBreak(void* handle, void* error) {
    using BreakFn = int32_t (*)(void*, void*);
    static auto next = next_definition<BreakFn>("OCIBreak");
    int32_t status = next(handle, error);
    g_breaks.fetch_add(1);
    return status;
}

extern "C" int32_t OCIStmtExecute(void* service, void* statement, void* error, uint32_t iterations,
                                  uint32_t row_offset, const void* snapshot_in, void* snapshot_out, uint32_t mode) {
    if (void (*hook)() = g_execute_hook.load(); hook != nullptr) hook();
    using ExecuteFn = int32_t (*)(void*, void*, void*, uint32_t, uint32_t, const void*, void*, uint32_t);
    static auto next = next_definition<ExecuteFn>("OCIStmtExecute");
    return next(service, statement, error, iterations, row_offset, snapshot_in, snapshot_out, mode);
}
