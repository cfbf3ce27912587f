/*
 * Defines a library-kind module image whose entry answers each call with kResultNotHandled.
 */
#include "backends/qbdescrb/describe_entry.h"
#include "common/host_calls.h"
#include "common/module_shape.h"

ZEL_DEFINE_MODULE_IMAGE("qbdescrb", &qbdescrb, kModuleKindLibrary, "qbdescrb");
