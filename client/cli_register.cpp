/*
 * Supplies the client modules' entry, which ignores its four arguments and returns 0.
 */
#include "client/cli_register.h"

Status cli_register(void*, void*, void*, void*) { return 0; }
