// Entry of the ZELGATE stand-in module.
#pragma once

#include "engine/core/gate_services.h"

Status gate_entry(EngineHandle engine, void* gate_module, uint16_t capability48);
