// Stands for the SELECT execute's steps of other rooms (see the header).
#include "engine/read/select_execute_stands.h"

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/table_state.h"

namespace {

// Logs the step's name and hands back a failure status, so a caller that checks it stops instead
// of carrying on as if the step had run.
Status not_available(const char* step) {
    host_log_printf("ORACLE: %s is not available in this build", step);
    return kStatusUnknownRequest;
}

// The option of the data set when given, else the library's.
const OptionEntry* first_given(const OptionEntry* dataset, const OptionEntry* library) {
    return option_given(dataset) ? dataset : library;
}

}  // namespace

Status ordxgti(TableHandle*, GateKeyRequest*, void*, void*) { return not_available("ordxgti"); }

// Succeeds only when no write statement holds buffered rows; a table without state, or a slot
// without a statement, counts as having none.
Status orflush(TableHandle* table) {
    TableState* state = table_state(table);
    if (state == nullptr) return 0;
    for (int slot : {kStatementUpdate, kStatementInsert, kStatementDelete}) {
        const EngineStatement* statement = state->statements[slot];
        if (statement != nullptr && statement->rows_in_buffer != 0) return not_available("orflush");
    }
    return 0;
}

Status orlock(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orlock()");
    const bool reads = (table->open_flags & kOpenRead) != 0;
    const bool writes = is_update_open(table);
    if (!reads && !writes) return 0;
    // Tested before the options are looked at, so an update open is refused even under NOLOCK.
    if (writes) return not_available("orlock");
    const OptionSet* library = table->request->options;
    const OptionSet* dataset = table->dataset_options;
    // The data set wins: its NOLOCK hides another lock type on the library. With neither given,
    // the library's entry comes back and is tested again below.
    const OptionEntry* lock_type =
        first_given(common_option(dataset, kComDsReadLockType), common_option(library, kComLibReadLockType));
    const OptionEntry* isolation =
        first_given(engine_option(dataset, kDsReadIsolationLevel), engine_option(library, kLibReadIsolationLevel));
    const bool spooling = (table->open_flags & kOpenFirstPassOfTwo) != 0 &&
                          option_is(common_option(library, kComLibNeedsUniqueConnection), "DBMS");
    // An unset lock type counts as NOLOCK. For example, NOLOCK with SERIALIZABLE is still refused,
    // because each of the three conditions must hold.
    const bool plain = (!option_given(lock_type) || option_is(lock_type, "NOLOCK")) &&
                       !option_is(isolation, "SERIALIZABLE") && !spooling;
    return plain ? 0 : not_available("orlock");
}
