// Entry of the client-call modules.
#pragma once

#include "common/status.h"

Status cli_register(void* a1, void* a2, void* a3, void* token);
