// The array execute of the row call-backs' buffered rows, the flush that
// COMMIT and a re-read of an update open make, COMMIT and ROLLBACK, and the
// column lookup by Oracle name. The array execute and the direct-path load
// are long client calls and run without the connection lock; the commit
// and the rollback hold it around the one client call.
#include "engine/write/array_execute.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_lock.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/write/bulk_load.h"
#include "engine/write/direct_path_load.h"
#include "engine/write/write_common.h"

namespace {

// The client layer hands Oracle errors back negated, so these stand for ORA-01403 (no data found)
// and ORA-08177 (access cannot be serialized). execute_dml_array gives both the same engine code,
// apart from other failed rows.
constexpr int32_t kOraNoRow = -1403;
constexpr int32_t kOraSerializationFailure = -8177;
constexpr uint32_t kMsgSetEngine = 75;
constexpr uint32_t kMsgNoRowsUpdated = 50;

// The words and timing fields of one statement kind.
struct KindTiming {
    const char* trace_word;
    const char* report;
    // Pointers to members let execute_dml_array keep one timing path for all three kinds. The last
    // and total values of the execute sit in TableTiming, while the last reported value sits in
    // the TableHandle itself, hence the different class in the fourth pointer.
    double TableTiming::*execute_last;
    double TableTiming::*execute_total;
    double TableTiming::*reported_total;
    double TableHandle::*reported_last;
};

// Gives a pointer to a function-local static, so the result stays valid for the whole run and must
// not be freed. A kind outside the three yields null, which execute_dml_array turns into
// kStatusUnknownRequest before it indexes the statement slots with that kind.
const KindTiming* kind_timing(int kind) {
    static const KindTiming kUpdate{"UPDATE statement ", "%s:  The update time in seconds is  %10.6f",
                                    &TableTiming::update_last, &TableTiming::update_total,
                                    &TableTiming::reported_update, &TableHandle::reported_update_last};
    static const KindTiming kInsert{"INSERT statement ", "%s:  The insert time in seconds is  %10.6f",
                                    &TableTiming::insert_last, &TableTiming::insert_total,
                                    &TableTiming::reported_insert, &TableHandle::reported_insert_last};
    static const KindTiming kDelete{"DELETE statement ", "%s:  The delete time in seconds is  %10.6f",
                                    &TableTiming::delete_last, &TableTiming::delete_total,
                                    &TableTiming::reported_delete, &TableHandle::reported_delete_last};
    switch (kind) {
        case kDmlUpdate: return &kUpdate;
        case kDmlInsert: return &kInsert;
        case kDmlDelete: return &kDelete;
        default: return nullptr;
    }
}

// The trace line shows whole seconds only: the cast drops the fraction, so 1.9 seconds prints as
// 1. The exact value stays in the timing fields.
void snapshot_trace(const TableHandle* table, double seconds) {
    if (table->timing.snapshot != 0 && sql_trace_on())
        host_trace_printf("DBMS_TIMER snapshot: %d seconds.", static_cast<int32_t>(seconds));
}

// Message 75/50 takes the place of Oracle's text in the DBMS error block.
void put_no_rows_message(TableHandle* table) {
    DbmsErrorBlock& block = table->error;
    // Without a message buffer there is nothing to fill. Otherwise the buffer is emptied first and
    // again when the lookup fails, so a failed lookup leaves an empty text, never part of one. The
    // last byte is forced to zero because strlen runs over the buffer next, and the stored length
    // counts the terminator: an empty text has length 1.
    if (block.message == nullptr) return;
    block.message[0] = '\0';
    if (host_msg_text_get(kMsgSetEngine, kMsgNoRowsUpdated, block.message, kDbmsMessageBytes) != 0)
        block.message[0] = '\0';
    block.message[kDbmsMessageBytes - 1] = '\0';
    block.message_length = static_cast<int32_t>(std::strlen(block.message)) + 1;
}

// The engine's code for a failed client call, the DBMS text as its insert.
Status client_failure(TableHandle* table, int32_t native_code, Status code) {
    // If formatting the DBMS text itself fails, that status replaces the caller's code, because
    // there is then no formatted text to set as the message insert.
    Status s = table_format_dbms_error(table, native_code);
    if (s != 0) return s;
    host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
    return code;
}

// Writes the trace lines that tie an execute to its prepared text through statement_number; a
// statement with number 0 is traced by its kind alone. The shared statement counter moves on even
// in brief mode, where the lines are left out, so the numbers of later statements do not depend on
// that setting.
void trace_executed(TableHandle* table, const EngineStatement* statement, const KindTiming& words) {
    if (!sql_trace_on()) return;
    EngineHandle engine = table_engine(table);
    const uint32_t counter = engine_slot_u32(engine, kSlotSqlStatementCounter);
    if (!trace_brief_on()) {
        host_trace_printf(" ");
        host_trace_printf("%s_%d: %s on connection %d", "ORACLE", static_cast<int32_t>(counter), "Executed:",
                          table->request->connection_number);
        if (statement->statement_number != 0) {
            host_trace_printf("%s %s_%d", words.trace_word, "ORACLE", statement->statement_number);
        } else {
            host_trace_printf("%s", words.trace_word);
        }
        host_trace_printf(" ");
    }
    engine_set_slot_u32(engine, kSlotSqlStatementCounter, counter + 1);
}

// The statement is done with its rows, whatever the outcome: the buffer
// never holds more rows than its arrays.
void rows_done(EngineStatement* statement, uint32_t rows) {
    // row_index must go back to 0 together with rows_in_buffer, since the row call-back converts
    // the next row into the slots at row_index. Resetting only the count would make it write past
    // the arrays.
    statement->rows_delivered += rows;
    statement->rows_in_buffer = 0;
    statement->row_index = 0;
}

// Flush step for a prepared direct-path load whose insert statement holds
// rows: 0 when nothing was to load or the load succeeded.
Status flush_direct_path(TableHandle* table) {
    TableState* state = table_state(table);
    EngineStatement* insert = state->statements[kStatementInsert];
    if ((state->flags & kTableBulkLoadPrepared) == 0 ||
        !option_is(engine_option(table->dataset_options, kDsBlBulkloadApi), "YES") || state->direct_path == nullptr ||
        insert == nullptr || insert->rows_in_buffer == 0)
        return 0;
    const uint32_t n = insert->rows_in_buffer;
    const int32_t budget = dml_error_budget(table, n);
    const int32_t r = direct_path_load_rows(table, insert, n, budget);
    rows_done(insert, n);
    if (r == 0) return 0;
    Status s = table_format_dbms_error(table, kStatusDirectPathFailed);
    return s != 0 ? s : kStatusDirectPathFailed;
}

Status end_of_transaction(TableHandle* table) {
    EngineHandle engine = table_engine(table);
    return engine_slot_fn<GateEndOfTransactionFn>(engine, kSlotGateEndOfTransaction)(table);
}

// The connection's commit or rollback under the connection lock.
int32_t end_transaction_call(TableHandle* table, int cli_slot, Status* lock_status) {
    EngineHandle engine = table_engine(table);
    ConnectionRecord* connection = table->request->connection;
    EngineStatement* read = table_state(table)->statements[kStatementRead];
    *lock_status = connection_lock_enter(engine, connection);
    // A 0 from here does not mean that the transaction ended, as the client call was never made.
    // Callers must test lock_status before the returned value.
    if (*lock_status != 0) return 0;
    // The client call takes the read statement's handle beside the connection's, which is why
    // orforc and orrlbk refuse a table whose read statement does not exist.
    int32_t r = host_cli<CliCommitFn>(cli_slot)(&connection->client, &read->client);
    *lock_status = connection_lock_leave(engine, connection);
    return r;
}

}  // namespace

// The rows that may still fail: the error limit less the errors so far, or
// every buffered row without a limit.
int32_t dml_error_budget(const TableHandle* table, uint32_t rows) {
    const OptionEntry* limit = common_option(table->dataset_options, kComDsErrorLimit);
    int32_t e = option_given(limit) && limit->value != nullptr ? option_value_number(limit->value) : 0;
    int32_t budget = e != 0 ? static_cast<int32_t>(static_cast<uint32_t>(e) - static_cast<uint32_t>(table->errors_so_far))
                            : static_cast<int32_t>(rows);
    if (budget == 0 && trace_dbms_on())
        host_trace_printf("ORACLE:NEVER happens...ERRLIMIT has been reached but we are still trying to execute.");
    return budget;
}

Status execute_dml_array(TableHandle* table, int kind) {
    const KindTiming* words = kind_timing(kind);
    TableState* state = table_state(table);
    EngineStatement* statement = state != nullptr && words != nullptr ? state->statements[kind] : nullptr;
    ConnectionRecord* connection = table->request->connection;
    if (statement == nullptr || connection == nullptr) return kStatusUnknownRequest;
    EngineHandle engine = table_engine(table);
    const uint32_t n = statement->rows_in_buffer;
    const int32_t budget = dml_error_budget(table, n);

    TableTiming& timing = table->timing;
    if (timing.enabled != 0) host_timer_mark(&timing.mark1);
    int32_t errors = 0;
    int32_t processed = 0;
    CliCallContext context{engine, &connection->lock};
    const int32_t r = host_cli<CliArrayExecuteFn>(kCliSlotArrayExecute)(&connection->client, &statement->client, n,
                                                                        budget, &errors, &processed, &context);
    if (timing.enabled != 0) {
        host_timer_mark(&timing.mark2);
        double elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
        timing.*words->execute_total += elapsed;
        timing.*words->execute_last = elapsed;
        snapshot_trace(table, elapsed);
        host_timer_mark(&timing.mark2);
        elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
        timing.*words->reported_total += elapsed;
        table->*words->reported_last = elapsed;
        snapshot_trace(table, elapsed);
    }
    trace_executed(table, statement, *words);

    Status result = 0;
    if (errors != 0) {
        table->error.native_code = r;
        if (r == kOraNoRow) put_no_rows_message(table);
        const Status code = r == kOraNoRow || r == kOraSerializationFailure ? kStatusNoRowOrConflict
                                                                              : kStatusDmlRowsFailed;
        result = client_failure(table, r, code);
    }

    table->rows_processed += static_cast<uint64_t>(static_cast<int64_t>(processed) + errors);
    table->errors_so_far += static_cast<uint64_t>(static_cast<int64_t>(errors));
    if (trace_timing_on()) {
        if (trace_totals_on()) host_trace_printf(words->report, "ORACLE", timing.*words->reported_total);
        timing.*words->reported_total = 0;
    }
    rows_done(statement, n);
    return result;
}

Status orflush(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orflush()");
    TableState* state = table_state(table);
    if (state == nullptr) return 0;
    Status result = flush_direct_path(table);
    // Every statement with rows is executed, so that COMMIT, which treats
    // the open's pending work as done, leaves no buffered row behind.
    for (int kind : {kDmlUpdate, kDmlInsert, kDmlDelete}) {
        // A failure ends the loop, and the buffers of the kinds that follow stay as they are. The
        // failing kind's own buffer was already emptied by execute_dml_array.
        if (result != 0) break;
        const EngineStatement* statement = state->statements[kind];
        if (statement != nullptr && statement->rows_in_buffer != 0) result = execute_dml_array(table, kind);
    }
    if (result == 0) return 0;
    EngineHandle engine = table_engine(table);
    // The service gets the address of the result and may replace it, so the value returned has to
    // be read after this call.
    engine_slot_fn<GateReportErrorCodeFn>(engine, kSlotGateReportErrorCode)(table, &result);
    return result;
}

Status orforc(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orforc()");
    TableState* state = table_state(table);
    if (state == nullptr || state->statements[kStatementRead] == nullptr || table->request->connection == nullptr)
        return kStatusUnknownRequest;
    // The transaction of a prepared bulk load is not ended from here: neither the flush nor the
    // commit runs, and the caller sees success.
    if ((state->flags & kTableBulkLoadPrepared) != 0) return 0;
    const Status flushed = orflush(table);
    // Engine failure codes have the top bit set and are therefore negative. A positive status from
    // the flush does not stop the commit; it is kept and returned at the end.
    if (flushed < 0) return flushed;

    Status lock_status = 0;
    const int32_t r = end_transaction_call(table, kCliSlotCommit, &lock_status);
    if (lock_status != 0) return lock_status;
    if (r != 0) return client_failure(table, r, kStatusCommitFailed);

    // The flags change only once the commit has succeeded, and before the end-of-transaction
    // service runs, so that service finds the table already marked as ended.
    state->flags |= kTableTransactionEnded;
    state->flags &= ~(kTableRowsWritten | kTableLockedWork | kTableReadOnlyTransaction);
    end_of_transaction(table);
    if (sql_trace_on() && !trace_brief_on()) host_trace_printf("ORACLE:  *-*-*-*-*-*-* COMMIT *-*-*-*-*-*-*");
    return flushed;
}

Status orrlbk(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orrlbk()");
    TableState* state = table_state(table);
    if (state == nullptr || state->statements[kStatementRead] == nullptr || table->request->connection == nullptr)
        return kStatusUnknownRequest;
    Status lock_status = 0;
    const int32_t r = end_transaction_call(table, kCliSlotRollback, &lock_status);
    if (lock_status != 0) return lock_status;
    if (r != 0) return client_failure(table, r, kStatusRollbackFailed);

    if (sql_trace_on() && !trace_brief_on()) host_trace_printf("ORACLE:  *-*-*-*-*-*-* ROLLBACK *-*-*-*-*-*-*");
    // As in orforc, the flags are set before the end-of-transaction service is called, here with
    // the extra mark that the work was rolled back.
    state->flags |= kTableRolledBack | kTableTransactionEnded;
    state->flags &= ~(kTableLockedWork | kTableReadOnlyTransaction);
    end_of_transaction(table);
    return 0;
}

Status find_column_by_name(TableHandle* table, const OptionText* name, int32_t* index) {
    const ColumnList* list = table->columns;
    const int32_t count = list != nullptr && list->items != nullptr ? column_list_count(list) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const CliColumn* column = list->items[i].column;
        // The cheap length test comes first, so the collated comparison runs only on names of
        // equal length. Entries without a column are passed over but still count in the index,
        // which is the position in the list's items.
        if (column == nullptr || static_cast<int32_t>(column->name_length) != name->length) continue;
        if (equal_collated(column->name, static_cast<int32_t>(column->name_length), name->text, name->length) != 0) {
            *index = i;
            return 0;
        }
    }
    // The insert length is one more than the name's, to take in the terminator.
    host_msg_set_inserts(1, name->text, name->length + 1);
    return kStatusColumnNotFound;
}
