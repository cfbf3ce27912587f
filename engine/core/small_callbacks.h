// Engine call-backs that trace their entry and do little else: they answer
// at once, set ZELGATE's flag, or hand the request on to ZELGATE's row-count
// services with one engine value added.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// Slot 589; 0.
Status orissel(GateRequest* request);
// Slot 602: tells ZELGATE that PRESERVE_COMMENTS is in force for the
// connection of a pass-through CONNECT; 0.
Status orptcon(ConnectRequest* request, PassThroughConnectRequest* pass_through);
// Slot 605: ZELGATE's table row count, given the EngineHandle.
Status ornobs(TableHandle* table, void* value1, void* value2);
// Slot 604: ZELGATE's query row count, given the read statement's SQL text.
Status orqnobs(TableHandle* table, void* value1, void* value2);
