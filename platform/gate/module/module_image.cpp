#include "common/host_calls.h"
#include "common/module_shape.h"
#include "platform/gate/module/gate_entry.h"

ZEL_DEFINE_MODULE_IMAGE("zelgate ", &gate_entry, kModuleKindLibrary, "zelgate");
