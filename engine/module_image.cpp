/*
 * Defines the qbengine module image with engine_entry as its entry.
 */
#include "common/host_calls.h"
#include "common/module_shape.h"
#include "engine/core/engine_entry.h"

ZEL_DEFINE_MODULE_IMAGE("qbengine", &engine_entry, kModuleKindEngine, "qbengine");
