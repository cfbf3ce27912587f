// Transaction state of a session over its SQLite connection.
//
// A default transaction reads committed data (each query on its own) until
// its first change opens an SQLite transaction; read-only and serializable
// transactions take a snapshot of every schema at their start. Statement
// code calls txn_before_dml before a change, txn_implicit_commit around
// DDL, and txn_sync after a failure.
#pragma once

#include "handles.h"

namespace zeloci {

// True while a transaction is open: started explicitly, or changes not yet
// committed.
bool txn_active(const OCISession* session);

// OCITransStart's work; ORA-01453 while a transaction is open.
sword txn_start(OCISession* session, OCIError* err, ub4 flags);

// Before an INSERT, UPDATE, DELETE or other change: ORA-01456 inside a
// read-only transaction; otherwise makes sure an SQLite transaction is open
// and marks changes pending.
sword txn_before_dml(OCISession* session, OCIError* err);

// Before a LOCK TABLE: a read-only transaction admits it as it stands (the
// lock lasts until that transaction ends); otherwise as a change.
sword txn_before_lock(OCISession* session, OCIError* err);

sword txn_commit(OCISession* session, OCIError* err);
sword txn_rollback(OCISession* session, OCIError* err);

// DDL commits what is pending before it runs (and runs outside any
// transaction, so it is committed when it ends).
sword txn_implicit_commit(OCISession* session, OCIError* err);

// After a failed statement: SQLite may have rolled the transaction back on
// its own (an interrupted change, for one); the state follows it.
void txn_sync(OCISession* session);

// At session end: whatever is pending is rolled back.
void txn_abandon(OCISession* session);

}  // namespace zeloci
