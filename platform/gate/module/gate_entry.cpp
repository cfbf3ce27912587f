#include "platform/gate/module/gate_entry.h"

Status gate_entry(EngineHandle, void*, uint16_t) { return 0; }
