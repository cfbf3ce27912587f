// A switch in front of the OCI library's OCIEnvCreate, for the layer linked
// into this test: while it is on, creation fails as a client out of memory
// does, with no environment to read a message from. This file keeps off the
// library's header, so that only the name binds the two.
#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "tests/client/env_create_switch.h"

namespace {
std::atomic<bool> g_env_create_fails{false};
constexpr int32_t kOciError = -1;
}  // namespace

void env_create_fails(bool on) { g_env_create_fails = on; }

extern "C" int32_t OCIEnvCreate(void** envhpp, uint32_t mode, void* ctxp, void* malocfp, void* ralocfp,
                                void* mfreefp, size_t xtramem_sz, void** usrmempp) {
    if (g_env_create_fails) {
        if (envhpp != nullptr) *envhpp = nullptr;
        return kOciError;
    }
    using CreateFn = int32_t (*)(void**, uint32_t, void*, void*, void*, void*, size_t, void**);
    static auto next = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "OCIEnvCreate"));
    return next(envhpp, mode, ctxp, malocfp, ralocfp, mfreefp, xtramem_sz, usrmempp);
}
