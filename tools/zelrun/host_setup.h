#pragma once

#include "tools/zelrun/zelrun.h"

// Creates the host for a command (NULL on failure).
Host* zelrun_host(ZelrunContext& ctx);
