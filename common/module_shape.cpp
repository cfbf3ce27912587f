// The two exports every module carries, and the module state they keep.
#include "common/module_shape.h"

#include <cstring>

#include "common/host_calls.h"

namespace {
// mcn_main fills all three, and a repeated call overwrites them. Before the first call
// module_platform() returns null, which makes map_unit use its built-in case tables.
HostKernel* g_kernel = nullptr;
uint64_t g_module_value = 0;
PlatformServices* g_platform = nullptr;
}  // namespace

HostKernel* module_host_kernel() { return g_kernel; }
uint64_t module_host_value() { return g_module_value; }
PlatformServices* module_platform() { return g_platform; }

int32_t module_hook_returns_one() { return 1; }

extern "C" const ImageInformation* mcn_main(HostKernel* kernel, uint64_t module_value) {
    g_kernel = kernel;
    g_module_value = module_value;
    g_platform = kernel != nullptr ? kernel->platform : nullptr;
    return &kModuleImage;
}

extern "C" int32_t jwvercn1(void* buffer) {
    // Needs room for 208 bytes at buffer. The copied pointers still refer to this module's
    // strings.
    std::memcpy(buffer, &kModuleImage.version, sizeof(VersionRecord));
    return 0;
}
