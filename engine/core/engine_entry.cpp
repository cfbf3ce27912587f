#include "engine/core/engine_entry.h"

Status engine_entry(void*, EngineLoadRequest*) { return kResultNotHandled; }
