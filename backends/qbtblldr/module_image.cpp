/*
 * Defines an engine-kind module image whose entry answers each call with kResultNotHandled.
 */
#include "backends/qbtblldr/load_entry.h"
#include "common/host_calls.h"
#include "common/module_shape.h"

ZEL_DEFINE_MODULE_IMAGE("qbtblldr", &qbtblldr, kModuleKindEngine, "qbtblldr");
