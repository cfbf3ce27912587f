// The test binary's own module image, so that the common routines and host
// stubs linked into a test have a module to belong to.
#include "common/host_calls.h"
#include "common/module_shape.h"

namespace {
int32_t test_entry() { return 0; }
}  // namespace

ZEL_DEFINE_MODULE_IMAGE("zeltest ", &test_entry, kModuleKindLibrary, "zeltest");
