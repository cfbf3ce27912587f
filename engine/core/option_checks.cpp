/*
 * Compares a given option with a NULL-terminated word list, handing a mismatch to option_refuse,
 * and points a parse request at a set's engine table before calling the parser found in the
 * engine's slot.
 */
#include "engine/core/option_checks.h"

#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_values.h"

namespace {
const char* const kIsolationLevels[] = {"READCOMMITTED", "SERIALIZABLE", nullptr};
}  // namespace

Status option_check_words(OptionEntry* entry, const char* const* words) {
    if (!option_given(entry)) return 0;
    for (const char* const* w = words; *w != nullptr; ++w)
        if (option_is(entry, *w)) return 0;
    return option_refuse(entry, kStatusOptionValueRefused);
}

Status option_check_isolation_level(OptionEntry* entry) { return option_check_words(entry, kIsolationLevels); }

Status option_run_gate_parser(OptionParseRequest* request, OptionSet* set, EngineHandle engine) {
    if (request->counter != nullptr) *request->counter = 0;
    // Count and pointer are taken as they stand, so the engine table must be built before this
    // runs.
    request->entry_count = set->engine_count;
    request->table = set->engine_table;
    auto parse = engine_slot_fn<GateParseOptionsFn>(engine, kSlotGateParseOptions);
    if (parse == nullptr) return kResultNotHandled;
    return parse(request);
}
