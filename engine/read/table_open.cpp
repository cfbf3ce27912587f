// oropen, orropen and orclose: the life of one open table's TableState.
// Open applies the option rules that must hold before any SQL is written and
// opens the read statement; close finishes a bulk load, ends the open's
// transaction and releases every statement.
#include "engine/read/table_open.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/write/bulk_load.h"

namespace {

constexpr uint32_t kRecordAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;
constexpr uint32_t kRecordFreeFlags = 0;
constexpr int32_t kRcTextBytes = 1024;
constexpr int32_t kErrorLimitOne = 1;
constexpr int32_t kSingleRowInsert = 1;

constexpr char kTokenV6Formats[] = "V6_FORMATS";
constexpr char kTokenNoSuiteNullOrder[] = "ORA_DONOT_SORTNULLS_LIKE_ZEL";

using TableCallbackFn = Status (*)(TableHandle* table);
// The end-of-read slot takes two arguments that it does not read.
using EndReadFn = Status (*)(TableHandle* table, void* argument2, void* argument3);

// Clears a data-set option that temporary tables do not take.
void drop_for_temporary_tables(OptionSet* dataset, int index, const char* trace_line) {
    OptionEntry* entry = &dataset->engine_table[index];
    if (!option_given(entry)) return;
    entry->has_value = 0;
    if (trace_dbms_on()) host_trace_printf("%s", trace_line);
}

// Update opens with common data-set entry 16 YES insert one row at a time,
// unless the user chose INSERTBUFF.
Status apply_insertbuff_rule(TableHandle* table) {
    OptionSet* dataset = table->dataset_options;
    if (!is_update_open(table) || dataset == nullptr || dataset->engine_table == nullptr) return 0;
    if (!option_is(common_option(dataset, kComDsSingleRowInsert), "YES")) return 0;
    OptionEntry* insertbuff = &dataset->engine_table[kDsInsertbuff];
    if (insertbuff->user_given != 0) return 0;
    if (trace_dbms_on()) host_trace_printf("ORACLE: ****Warning****:INSERTBUFF= Dataset option is being RESET to 1");
    if (insertbuff->value == nullptr) {
        insertbuff->value = option_value_alloc(dataset);
        if (insertbuff->value == nullptr) return kStatusOutOfMemory;
    }
    option_value_set_number(insertbuff->value, kSingleRowInsert);
    insertbuff->has_value = 1;
    return 0;
}

bool error_limit_is_one(const TableHandle* table) {
    const OptionEntry* limit = common_option(table->dataset_options, kComDsErrorLimit);
    return option_given(limit) && limit->value != nullptr && option_value_number(limit->value) == kErrorLimitOne;
}

// COMMIT at close; with an error limit of 1 a failure becomes the engine's
// message with the host's text of the status.
Status commit_at_close(TableHandle* table) {
    EngineHandle engine = table_engine(table);
    Status s = engine_slot_fn<TableCallbackFn>(engine, kSlotOrforc)(table);
    if (s >= 0 || !error_limit_is_one(table)) return s;
    char text[kRcTextBytes];
    int32_t n = host_rc_text(nullptr, text, s, kRcTextBytes, 0, 0);
    if (n < 0) n = 0;
    if (n >= kRcTextBytes) n = kRcTextBytes - 1;
    text[n] = '\0';
    host_msg_set_inserts(1, text, n + 1);
    return kStatusCommitFailedAtClose;
}

// A read that was not ended may still have its I/O thread fetching into the
// read statement's arrays on the same connection: end it before the
// transaction ends and the arrays go. Descriptors that orgbft did not give
// back are released before the statement's arrays are freed.
void end_unfinished_read(TableHandle* table) {
    EngineStatement* read = table_state(table)->statements[kStatementRead];
    if (read == nullptr) return;
    if (read->read_ahead != nullptr)
        engine_slot_fn<EndReadFn>(table_engine(table), kSlotEndRead)(table, nullptr, nullptr);
    if (read->select_list.values != nullptr)
        orufbuf(table, kStatementRead, kRowArraySelectList, kRowArrayModeBuffer);
}

}  // namespace

Status read_debug_option(void* io_context, int32_t buffer_bytes, DebugValue* value) {
    *value = DebugValue{};
    if (buffer_bytes > kDebugValueBytes) buffer_bytes = kDebugValueBytes;
    int32_t length = buffer_bytes;
    Status s = host_option_get("DEBUG", 5, 0, 0, 0, value->text, &length, 0, io_context);
    if (s != 0) {
        if (status_same(s, static_cast<uint32_t>(kStatusOptionNotSet))) return 0;
        return s;
    }
    value->set = true;
    value->length = length;
    return 0;
}

bool debug_value_is(const DebugValue& value, const char* token) {
    const int32_t token_length = static_cast<int32_t>(std::strlen(token));
    if (!value.set || value.length != token_length || token_length > kDebugValueBytes) return false;
    return equal_collated(value.text, value.length, token, token_length) != 0;
}

Status oropen(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: oropen()");
    const OptionSet* libname = table->request->options;

    // A nameless open that asks for the check reads without locks only.
    if ((table->request_flags & kRequestLockTypeCheck) != 0 && table->name_dbms.length == 0 &&
        !option_is(common_option(libname, kComLibReadLockType), "NOLOCK"))
        return kStatusReadLockNotNolock;

    OptionSet* dataset = table->dataset_options;
    if (option_is(common_option(libname, kComLibTemporaryTables), "YES") && dataset != nullptr &&
        dataset->engine_table != nullptr) {
        drop_for_temporary_tables(dataset, kDsSchema, "ORACLE: Warning:SCHEMA= Dataset option is being ignored");
        drop_for_temporary_tables(dataset, kDsDblink, "ORACLE: Warning:DBLINK= Dataset option is being ignored");
    }

    Status s = apply_insertbuff_rule(table);
    if (s != 0) return s;

    auto* state = static_cast<TableState*>(pool_alloc(table->pool, sizeof(TableState), kRecordAllocFlags));
    if (state == nullptr) return kStatusOutOfMemory;
    table->state = state;
    state->flags = 0;

    EngineHandle engine = table_engine(table);
    s = engine_slot_fn<GateSqlbufCreateFn>(engine, kSlotGateSqlbufCreate)(
        table->pool, &state->sql, static_cast<int32_t>(engine_word32(engine, kPropertyInitialSqlBufferSize)));
    if (s != 0) return s;

    s = open_statement(table, kStatementRead);
    if (s != 0) return s;
    state->flags |= kTableSuiteNullOrder;

    DebugValue debug{};
    s = read_debug_option(table->io_context, kDebugValueBytes, &debug);
    if (s != 0) return s;
    if (debug_value_is(debug, kTokenV6Formats)) state->flags |= kTableV6Formats;
    if (debug_value_is(debug, kTokenNoSuiteNullOrder)) state->flags &= ~kTableSuiteNullOrder;

    if (option_is(common_option(libname, kComLibBindCharConstants), "YES")) state->flags |= kTableBindCharConstants;
    return 0;
}

Status orropen(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orropen()");
    apply_insertbuff_rule(table);
    return 0;
}

Status orclose(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orclose()");
    TableState* state = table_state(table);
    if (state == nullptr) return 0;
    EngineHandle engine = table_engine(table);
    end_unfinished_read(table);

    // A failed finish leaves the whole TableState for another orclose. The
    // loader's note or warning counts as done: the close goes on and hands
    // it back, so the statements and the TableState are still released.
    Status finished = 0;
    if ((state->flags & kTableBulkLoadPrepared) != 0) {
        finished = bulk_load_finish(table);
        if (status_is_error(finished)) return finished;
    }

    Status result = 0;
    const uint32_t f = state->flags;
    const bool write_open = is_update_open(table) || (table->open_flags & kOpenOutput) != 0;
    if (write_open && (table->close_outcome & kCloseRollbackMask) != 0) {
        if ((f & kTableRolledBack) == 0) result = engine_slot_fn<TableCallbackFn>(engine, kSlotOrrlbk)(table);
    } else if (((f & kTableWorkToCommit) != 0 && (f & kTableRolledBack) == 0) ||
               (f & kTableReadOnlyTransaction) != 0) {
        result = commit_at_close(table);
    }

    engine_slot_fn<GateSqlbufFreeFn>(engine, kSlotGateSqlbufFree)(&state->sql);
    for (int slot = 0; slot < kStatementSlots; ++slot)
        if (state->statements[slot] != nullptr) close_statement(table, slot);
    pool_free(table->pool, state, sizeof(TableState), kRecordFreeFlags);
    table->state = nullptr;
    return result != 0 ? result : finished;
}
