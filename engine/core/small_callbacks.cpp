// orissel, orptcon, ornobs and orqnobs.
#include "engine/core/small_callbacks.h"

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/table_state.h"

Status orissel(GateRequest*) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orissel()");
    return 0;
}

Status orptcon(ConnectRequest* request, PassThroughConnectRequest* pass_through) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orptcon()");
    // The flag is only ever added here: other bits in the word stay as they are, and without the
    // option an earlier setting is not cleared.
    if (option_given(engine_option(request->options, kLibPreserveComments)))
        pass_through->flags |= kPassThroughPreserveComments;
    return 0;
}

Status ornobs(TableHandle* table, void* value1, void* value2) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ornobs()");
    EngineHandle engine = table_engine(table);
    // The engine serves twice, to find the service in its slot and as the service's last argument;
    // the service's status is returned unchanged.
    return engine_slot_fn<GateTableRowCountFn>(engine, kSlotGateTableRowCount)(table, value1, value2, engine);
}

Status orqnobs(TableHandle* table, void* value1, void* value2) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqnobs()");
    TableState* state = table_state(table);
    EngineStatement* read = state != nullptr ? state->statements[kStatementRead] : nullptr;
    // Covers both a table without state and an empty read slot, before the address of the
    // statement's SQL buffer is formed below.
    if (read == nullptr) return kStatusUnknownRequest;
    return engine_slot_fn<GateQueryRowCountFn>(table_engine(table), kSlotGateQueryRowCount)(table, value1, value2,
                                                                                           &read->sql);
}
