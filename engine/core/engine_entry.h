// The engine module's entry and the call-backs that live beside it.
#pragma once

#include "common/status.h"
#include "engine/core/engine_vector.h"
#include "engine/core/gate_services.h"

Status engine_entry(void* unused, EngineLoadRequest* request);
Status yheterm(EngineHandle engine);
Status engine_free(EngineHandle engine, void* block);
Status connection_info(EngineHandle engine, void* request, int32_t type, ConnectionInfoRecord* record);
Status fixed_capability_answer(void* ignored, int32_t* record);

// Stands in every call-back slot whose routine is not built: "not handled".
Status callback_not_handled();
