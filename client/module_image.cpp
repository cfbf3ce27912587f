/*
 * Builds the client module's image around cli_register, under a name chosen by ZEL_CLI_GENERATION.
 */
#include "client/cli_register.h"
#include "common/host_calls.h"
#include "common/module_shape.h"

#if ZEL_CLI_GENERATION == 11
ZEL_DEFINE_MODULE_IMAGE("qbcli11 ", &cli_register, kModuleKindLibrary, "qbcli11");
#else
// Any generation other than 11, even an undefined one, ends here.
ZEL_DEFINE_MODULE_IMAGE("qbcli12 ", &cli_register, kModuleKindLibrary, "qbcli12");
#endif
