// Table locks of LOCK TABLE and SELECT ... FOR UPDATE, held until the
// transaction ends.
//
// A table's lock is one byte (at its object id) of its schema's lock file,
// locked through an open file description of the session's own, so that
// sessions of one process conflict with each other as sessions of two
// processes do. Row share, row exclusive and share modes lock it shared,
// share row exclusive and exclusive modes exclusively. Exclusive modes and
// FOR UPDATE also take SQLite's write lock on the schema, so that other
// sessions' changes wait for the holder.
#pragma once

#include <vector>

#include "errors.h"
#include "handles.h"
#include "sql_front.h"

namespace zeloci {

// Takes the locks; with nowait a lock another session holds is ORA-00054
// at once, else after the busy time-out. A break ends the wait with
// ORA-01013.
bool table_locks_take(OCISession* session, const std::vector<TableLockRequest>& locks, bool nowait, bool write_lock,
                      OraError* error);

// Releases every table lock of the session (at commit and rollback).
void table_locks_release(OCISession* session);

}  // namespace zeloci
