// orlock: the isolation level, lock type and no-where switch of an open
// decide which transaction is started and which lock is taken before its
// SELECT runs. Whatever is started lasts until the table's COMMIT, ROLLBACK
// or close.
#include "engine/core/isolation_locking.h"

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/pass_through.h"
#include "engine/read/sql_text_common.h"
#include "engine/read/table_reference.h"
#include "engine/write/array_execute.h"

namespace {

enum class Isolation { kUnknown, kReadCommitted, kSerializable };
enum class LockType { kUnknown, kNoLock, kRow, kTable };

struct OpenSettings {
    bool writes;          // update, insert or delete: the write options apply
    Isolation isolation;
    LockType lock;
    bool no_where;        // OR_UPD_NOWHERE=NO
};

Isolation isolation_of(const OptionEntry* entry) {
    if (option_is(entry, "READCOMMITTED")) return Isolation::kReadCommitted;
    if (option_is(entry, "SERIALIZABLE")) return Isolation::kSerializable;
    return Isolation::kUnknown;
}

// Without a lock type a read takes no lock, and an update takes the row
// locks that the FOR UPDATE clause of its SELECT (written for every lock
// type but NOLOCK) holds already; no LOCK statement is ever built without
// a mode.
LockType lock_type_of(const OptionEntry* entry, bool writes) {
    if (option_is(entry, "NOLOCK")) return LockType::kNoLock;
    if (option_is(entry, "ROW")) return LockType::kRow;
    if (option_is(entry, "TABLE")) return LockType::kTable;
    return writes ? LockType::kRow : LockType::kNoLock;
}

OpenSettings settings_of(const TableHandle* table, bool writes) {
    OpenSettings s{};
    s.writes = writes;
    s.isolation = isolation_of(writes ? dataset_or_libname(table, kDsUpdateIsolationLevel, kLibUpdateIsolationLevel)
                                      : dataset_or_libname(table, kDsReadIsolationLevel, kLibReadIsolationLevel));
    s.lock = lock_type_of(writes ? common_dataset_or_libname(table, kComDsUpdateLockType, kComLibUpdateLockType)
                                 : common_dataset_or_libname(table, kComDsReadLockType, kComLibReadLockType),
                          writes);
    s.no_where = option_is(dataset_or_libname(table, kDsOrUpdNowhere, kLibOrUpdNowhere), "NO");
    return s;
}

bool restart_asked(const TableHandle* table) { return (table->request_flags & kRequestRestartTransaction) != 0; }

void trace_dbms(const char* line) {
    if (trace_dbms_on()) host_trace_printf("%s", line);
}

// Starts a transaction of the mode on the read statement's connection. A
// transaction still open (ORA-01453) is committed and the start tried once
// more. 0, a note of the COMMIT (its non-negative, non-zero result), or the
// failure; a refused start leaves Oracle's code in the DBMS error block.
Status start_transaction(TableHandle* table, bool writes, uint32_t mode) {
    TableState* state = table_state(table);
    ConnectionRecord* connection = table->request->connection;
    EngineStatement* read = state->statements[kStatementRead];
    Status note = 0;
    if (writes && (state->flags & kTableRowsWritten) != 0) {
        Status f = orforc(table);
        if (f < 0) return f;
        note = f;
    }
    auto start = host_cli<CliTransStartFn>(kCliSlotTransStart);
    int32_t r = start(&connection->client, &read->client, mode);
    if (r == kOraTransactionActive) {
        Status f = orforc(table);
        if (f < 0) return f;
        if (f != 0) note = f;
        trace_dbms("ORACLE: Explicit Commit was done.");
        r = start(&connection->client, &read->client, mode);
    }
    if (r == 0) return note;
    Status s = table_format_dbms_error(table, r);
    if (s != 0) return s;
    host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
    return kStatusTransactionStartFailed;
}

// LOCK TABLE <reference> IN <mode> MODE [NOWAIT], run through the
// pass-through route. A write open with ROW locks runs nothing: its
// SELECT ... FOR UPDATE takes the row locks.
Status take_lock(TableHandle* table, const OpenSettings& settings) {
    TableState* state = table_state(table);
    EngineHandle engine = table_engine(table);
    SqlTextBuffer* sql = &state->sql;
    if (engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset)(sql) != 0) return kStatusOutOfMemory;
    const SqlKeywordTable& kw = sql_keywords(engine);
    SqlAppender out(engine, sql);
    out.add(kw.lock);
    out.add(kKwTable);
    if (!out.ok()) return out.status();
    Status s = append_table_reference(table, sql);
    if (s != 0) return s;
    out.add(kKwBlank);
    out.add(kw.in);
    if (!settings.writes) {
        if (settings.lock == LockType::kRow) out.add(kw.row);
        out.add(kw.share);
    } else {
        state->flags |= kTableWriteLockTaken;
        if (settings.lock == LockType::kRow) {
            trace_dbms("ORACLE:Updates with ROW LOCK--Select FOR UPDATE");
            state->flags |= kTableWorkToCommit;
            return 0;
        }
        out.add(kw.exclusive);
    }
    out.add(kw.mode);
    if (option_is(engine_option(table_libname_options(table), kLibLockwait), "NO")) {
        out.add(kKwBlank);
        out.add(kw.nowait);
    }
    if (!out.ok()) return out.status();
    s = orexec(table, sql->text);
    if (s != 0) return s;
    state->flags |= kTableWorkToCommit;
    return 0;
}

// A two-pass read that the database keeps consistent: one read-only
// transaction for both passes.
Status start_spooling(TableHandle* table) {
    TableState* state = table_state(table);
    if ((state->flags & kTableReadOnlyTransaction) != 0 && !restart_asked(table)) {
        trace_dbms("ORACLE:Oracle Spooling for 2PASS CONTINUING...");
    } else {
        trace_dbms("ORACLE:Oracle Spooling for 2PASS started.");
        Status s = start_transaction(table, false, kCliTransModeReadOnly);
        trace_dbms("ORACLE: Start Transaction Readonly");
        if (s != 0) return s;
        state->flags |= kTableReadOnlyTransaction | kTableWorkToCommit;
    }
    trace_dbms("ORACLE: WARNING- READ_ISOLATION_LEVEL is ignored.");
    return 0;
}

// Every other open: a spooling transaction still open ends, and the
// SERIALIZABLE level starts its transaction once (again when ZELGATE asks
// for a restart).
Status start_isolation(TableHandle* table, const OpenSettings& settings) {
    TableState* state = table_state(table);
    if ((state->flags & kTableReadOnlyTransaction) != 0) {
        state->flags &= ~kTableReadOnlyTransaction;
        Status s = orforc(table);
        if (s != 0) return s;
        trace_dbms("ORACLE:Oracle Spooling STOPPED.");
    }
    if (settings.isolation != Isolation::kSerializable) return 0;
    if (settings.no_where) return kStatusSerializableRefused;
    if ((state->flags & kTableLockedWork) != 0 && !restart_asked(table)) return 0;
    Status s = start_transaction(table, settings.writes, kCliTransModeSerializable);
    trace_dbms("ORACLE: Start Transaction Serializable");
    if (s != 0) return table->error.native_code == kOraSerializableUnavailable ? kStatusSerializableRefused : s;
    state->flags |= kTableLockedWork | kTableWorkToCommit;
    return 0;
}

// An update without locks: the extra WHERE clause when asked for (or once
// chosen), else a serializable transaction, which a server without them
// turns into the extra WHERE clause after all.
Status update_without_locks(TableHandle* table, const OpenSettings& settings) {
    TableState* state = table_state(table);
    if (settings.no_where || (state->flags & kTableExtraWhere) != 0) {
        state->flags |= kTableExtraWhere;
        trace_dbms("ORACLE: Update with NOLOCK--extra where clause");
        return 0;
    }
    if ((state->flags & kTableLockedWork) != 0 && !restart_asked(table)) return 0;
    trace_dbms("ORACLE: Update with NOLOCK--serializable transaction.");
    trace_dbms("ORACLE: WARNING- We may be overriding user specified/default isolation level.");
    Status s = start_transaction(table, true, kCliTransModeSerializable);
    trace_dbms("ORACLE: Start Transaction Serializable");
    if (s == 0) {
        state->flags |= kTableLockedWork | kTableWorkToCommit;
    } else if (table->error.native_code == kOraSerializableUnavailable) {
        trace_dbms("ORACLE:SERIALIZABLE is not valid for this Oracle server.");
        trace_dbms("ORACLE:So updates will be done with extra where clause");
        state->flags |= kTableExtraWhere;
    } else {
        return s;
    }
    return 0;
}

}  // namespace

Status orlock(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orlock()");
    const bool reads = (table->open_flags & kOpenRead) != 0;
    const bool writes = is_update_open(table);
    if (!reads && !writes) return 0;
    TableState* state = table_state(table);
    if (state == nullptr || state->statements[kStatementRead] == nullptr || table->request->connection == nullptr)
        return kStatusUnknownRequest;

    bool spooling = false;
    if (writes) {
        state->flags |= kTableWorkToCommit;
    } else {
        if (table->request->connect_mode != kConnectModeOwnConnection &&
            option_is(common_option(table_dataset_options(table), kComDsReadLockType), "ROW"))
            return kStatusRowLockNeedsOwnConnection;
        spooling = (table->open_flags & kOpenFirstPassOfTwo) != 0 &&
                   option_is(common_option(table_libname_options(table), kComLibNeedsUniqueConnection), "DBMS");
    }
    const OpenSettings settings = settings_of(table, writes);

    Status s = spooling ? start_spooling(table) : start_isolation(table, settings);
    if (s != 0) return s;
    if (settings.lock != LockType::kNoLock) return take_lock(table, settings);
    if (!writes) return 0;
    return update_without_locks(table, settings);
}
