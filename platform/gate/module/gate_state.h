// Per-engine state of the ZELGATE stand-in. The module is loaded once per
// process and serves every engine, so its state is kept per EngineHandle.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/gate_services.h"

struct GateEngineState {
    EngineHandle engine = nullptr;
    void* connection_cells[64] = {};   // cell n receives the ConnectionRecord of connection n
    void* connection_table[64] = {};   // slot 518 points here; entry n points at cell n
    std::map<const DbmsErrorBlock*, std::string> formatted_errors;
    std::string product_title;
};

constexpr int kGateConnectionSlots = 64;

GateEngineState* gate_state(EngineHandle engine);
GateEngineState* gate_state_create(EngineHandle engine);
void gate_state_destroy(EngineHandle engine);
