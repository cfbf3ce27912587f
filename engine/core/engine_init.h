// Engine initialisation and its counterpart at termination.
#pragma once

#include "common/status.h"
#include "engine/core/engine_vector.h"

Status orinit(EngineHandle engine);
Status orterm(EngineHandle engine);
Status orkwin(EngineHandle engine);

// The task I/O context that option and format services receive (NULL when no
// task is current).
void* current_task_io_context();
