// The engine's call-backs by EngineVector slot, stored by engine_entry.
#pragma once

#include <span>

struct EngineCallback {
    int slot;
    void* routine;
};

std::span<const EngineCallback> engine_callbacks();

// Returns 0; fills slots the engine does not need.
int noop_callback();
