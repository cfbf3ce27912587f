/*
 * Keeps one GateEngineState per EngineHandle in a process-wide map behind one mutex. Creating an
 * engine's state makes it findable by gate_state until it is destroyed.
 */
#include "platform/gate/module/gate_state.h"

namespace {
std::mutex g_lock;
std::map<EngineHandle, std::unique_ptr<GateEngineState>>& states() {
    static std::map<EngineHandle, std::unique_ptr<GateEngineState>> m;
    return m;
}
}  // namespace

GateEngineState* gate_state(EngineHandle engine) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = states().find(engine);
    // The lock covers the lookup only; the pointer is good until the engine's state is destroyed
    // or created anew.
    return it == states().end() ? nullptr : it->second.get();
}

GateEngineState* gate_state_create(EngineHandle engine) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto& slot = states()[engine];
    slot = std::make_unique<GateEngineState>();
    slot->engine = engine;
    // The cells lie in the same heap object, so these addresses hold while the map grows.
    for (int i = 0; i < kGateConnectionSlots; ++i) slot->connection_table[i] = &slot->connection_cells[i];
    return slot.get();
}

void gate_state_destroy(EngineHandle engine) {
    std::lock_guard<std::mutex> hold(g_lock);
    states().erase(engine);
}
