// The suite side: what the suite and ZELGATE's driving side do with an
// engine, in the order the engine relies on. It reaches the engine only
// through EngineVector slots.
#pragma once

#include <string>

#include "common/status.h"
#include "engine/core/engine_vector.h"
#include "platform/host/host.h"

struct SuiteEngine {
    Host* host = nullptr;
    void* module = nullptr;            // the engine module, as the host loaded it
    EngineHandle engine = nullptr;
};

// Creates an engine; no_client asks for an engine without a client layer.
// A failure leaves the entry's inserts pending for the caller's message.
Status suite_engine_start(Host* host, SuiteEngine* engine, bool no_client = false);
// Ends the engine (yheterm) and unloads its module.
Status suite_engine_end(SuiteEngine* engine);

// The descriptor name of the client-call module the engine bound, trailing
// blanks cut; empty without a client layer.
std::string suite_client_module_name(const SuiteEngine& engine);

// The host's message text of a status (its pending inserts consumed).
std::string suite_status_message(Host* host, Status status);
