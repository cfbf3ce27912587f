// OCIStmtExecute: the text goes through the front, then by the mode:
// describe-only and parse-only run nothing (DDL included); a query opens
// its cursor (and with iterations and defines fetches its first rows);
// DML runs bind rows [row offset, iterations) and stops at the first
// failing row; DDL commits before and after; LOCK TABLE, COMMIT, ROLLBACK
// and SET TRANSACTION act on the session's transaction.
#include "call_break.h"
#include "procedures.h"
#include "select_describe.h"
#include "server_call.h"
#include "sessions.h"
#include "statement_internal.h"
#include "table_locks.h"
#include "transactions.h"

using namespace zeloci;

namespace {

// Runs a prepared statement by translating its text into a FrontPlan and branching on the plan's
// kind. OCIStmtExecute checks the handles and the session, then execute() clears the results of
// the last run, translates and dispatches. Queries and DML share cursor_for, which keeps a cursor
// across executes of the same SQL, and bind_row, which supplies the values. A query leaves its
// position on the statement in query_open, row_pending and fetch_ended, and fetch_rows goes on
// from there. Failures are put in the error handle and only the status is returned.
sword fail(OCIError* err, const OraError& error) { return error_set(err, error); }

// The statement's cursor for a text: the one it has when the text is the
// same (reset, bindings cleared), else a new one.
bool cursor_for(OCIStmt* stmt, OCISession* session, const FrontPlan& plan, sqlite3_stmt** out, OraError* error) {
    // The session is compared as well, since a cursor belongs to one connection. The text compared
    // is the translated SQL, so a changed translation of the same client text gets a new cursor.
    if (stmt->cursor && stmt->session == session && stmt->cursor_sql == plan.sql) {
        sqlite3_reset(stmt->cursor);
        sqlite3_clear_bindings(stmt->cursor);
        *out = stmt->cursor;
        return true;
    }
    // The old cursor goes before the new one is prepared, so after a failed prepare the statement
    // has none.
    statement_close_cursor(stmt);
    sqlite3_stmt* cursor = nullptr;
    int rc = sqlite3_prepare_v2(session->db, plan.sql.c_str(), -1, &cursor, nullptr);
    // SQLite reports success with a null cursor for a text that holds no statement; that is
    // treated as an error as well.
    if (rc != SQLITE_OK || !cursor) {
        *error = statement_error(session, plan, rc == SQLITE_OK ? SQLITE_MISUSE : rc);
        sqlite3_finalize(cursor);
        return false;
    }
    // From here the statement owns the cursor, and callers must not finalize it themselves.
    statement_set_cursor(stmt, session, cursor, plan.sql);
    *out = cursor;
    return true;
}

// Describe-only and parse-only: SQL is prepared to find its errors, a
// query is described; nothing runs.
sword check_only(OCIStmt* stmt, OCISession* session, OCIError* err, FrontPlan& plan, bool describe) {
    bool runs_sql = plan.kind == StatementKind::kQuery || plan.kind == StatementKind::kInsert ||
                    plan.kind == StatementKind::kUpdate || plan.kind == StatementKind::kDelete;
    // The other kinds have no SQL to prepare here; having passed the front is all that is checked
    // for them.
    if (!runs_sql) return OCI_SUCCESS;
    // A local cursor, finalized on each path; the one the statement may hold from an earlier
    // execute is left alone.
    sqlite3_stmt* cursor = nullptr;
    int rc = sqlite3_prepare_v2(session->db, plan.sql.c_str(), -1, &cursor, nullptr);
    if (rc != SQLITE_OK) {
        OraError error = statement_error(session, plan, rc);
        sqlite3_finalize(cursor);
        return fail(err, error);
    }
    // Parse-only leaves the select list empty, as execute() cleared it.
    if (plan.kind == StatementKind::kQuery && describe) {
        FrontContext context = front_context(session);
        describe_select(session->db, cursor, context.schemas, context.types, &plan.columns);
        statement_set_select_list(stmt, plan.columns);
    }
    sqlite3_finalize(cursor);
    return OCI_SUCCESS;
}

sword execute_query(OCIStmt* stmt, OCISession* session, OCIError* err, FrontPlan& plan, ub4 iters) {
    OraError error;
    // Transaction and locks come before the cursor is opened, so a refused lock ends the call with
    // no row read.
    if (plan.for_update) {
        if (txn_before_dml(session, err) != OCI_SUCCESS) return OCI_ERROR;
        if (!table_locks_take(session, plan.locks, plan.nowait, true, &error)) return fail(err, error);
    }
    sqlite3_stmt* cursor = nullptr;
    if (!cursor_for(stmt, session, plan, &cursor, &error)) return fail(err, error);
    // A query binds row 0 only; for it iters is the number of rows to fetch, not of bind rows.
    if (!bind_row(stmt, cursor, plan, 0, &error)) return fail(err, error);
    FrontContext context = front_context(session);
    describe_select(session->db, cursor, context.schemas, context.types, &plan.columns);
    statement_set_select_list(stmt, plan.columns);
    // Needs the select list set just above, and comes before the first step so that a mismatch
    // ends the call before the query runs.
    if (!defines_fit(stmt, &error)) return fail(err, error);
    // The query runs now, as Oracle's execute does; its first row waits for the fetch.
    int rc = sqlite3_step(cursor);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        error = statement_error(session, plan, rc);
        statement_close_cursor(stmt);
        return fail(err, error);
    }
    stmt->query_open = true;
    // Marks a row the cursor already stands on but nobody has taken. With two rows and iters 1,
    // this step reaches row 1, fetch_rows delivers it without stepping, and the next fetch steps
    // to row 2.
    stmt->row_pending = rc == SQLITE_ROW;
    stmt->fetch_ended = rc == SQLITE_DONE;
    // A reset ends the cursor's read on the connection but keeps it prepared for the next execute.
    if (stmt->fetch_ended) sqlite3_reset(cursor);
    if (iters == 0) return OCI_SUCCESS;
    if (has_defines(stmt)) return fetch_rows(stmt, session, err, iters);
    // Executed once without defines (an execute immediate): the rows are read and dropped.
    while (!stmt->fetch_ended) {
        // The first pass counts the pending row without stepping, or it would be skipped. For two
        // rows the passes count 1 and 2, and the third step finds the end.
        if (!stmt->row_pending) {
            rc = sqlite3_step(cursor);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                error = statement_error(session, plan, rc);
                statement_close_cursor(stmt);
                return fail(err, error);
            }
        }
        stmt->row_pending = false;
        ++stmt->rows_fetched;
    }
    // Leaving by the break above has not set this flag; with it a later fetch answers that there
    // is no data.
    stmt->fetch_ended = true;
    sqlite3_reset(cursor);
    return OCI_SUCCESS;
}

sword execute_dml(OCIStmt* stmt, OCISession* session, OCIError* err, const FrontPlan& plan, ub4 iters, ub4 rowoff) {
    if (txn_before_dml(session, err) != OCI_SUCCESS) return OCI_ERROR;
    OraError error;
    sqlite3_stmt* cursor = nullptr;
    if (!cursor_for(stmt, session, plan, &cursor, &error)) return fail(err, error);
    uint64_t count = 0;
    // iters is the end of the range, not a count: rowoff 2 and iters 5 run rows 2, 3 and 4. With
    // rowoff at or above iters nothing runs and the row count is 0.
    for (ub4 row = rowoff; row < iters; ++row) {
        // SQLite refuses new bindings on a stepped cursor until it is reset. Clearing them keeps a
        // value of the previous row from carrying over.
        sqlite3_reset(cursor);
        sqlite3_clear_bindings(cursor);
        if (!bind_row(stmt, cursor, plan, row, &error)) {
            // Even on failure the client gets the number of rows changed by the bind rows before
            // this one.
            stmt->row_count = count;
            return fail(err, error);
        }
        int rc;
        // Rows the statement itself returns are passed over; only the final result code matters.
        while ((rc = sqlite3_step(cursor)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            // The failing row is undone by SQLite; the rows before it stay.
            error = statement_error(session, plan, rc);
            // The cursor is reset rather than closed, so the next execute of the same SQL can
            // reuse it.
            sqlite3_reset(cursor);
            stmt->row_count = count;
            return fail(err, error);
        }
        // SQLite counts the latest statement only, so the counts are summed: bind rows that change
        // 2, 0 and 1 rows give 3.
        count += static_cast<uint64_t>(sqlite3_changes64(session->db));
    }
    sqlite3_reset(cursor);
    stmt->row_count = count;
    return OCI_SUCCESS;
}

// The session's open work is committed first, because SQLite does not nest BEGIN. The change then
// runs in a transaction of its own, so a failure part way undoes all of it.
sword execute_ddl(OCISession* session, OCIError* err, const FrontPlan& plan) {
    if (txn_implicit_commit(session, err) != OCI_SUCCESS) return OCI_ERROR;
    int rc = sqlite3_exec(session->db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(err, statement_error(session, plan, rc));
    OraError error;
    if (!plan.ddl(session->db, &error)) {
        // An interrupted step may have left some other error here; the client is told of the
        // cancel instead.
        if (session->break_requested) error = ora_error(kOraUserCancel);
        sqlite3_exec(session->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(err, error);
    }
    rc = sqlite3_exec(session->db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Read before the ROLLBACK, which would replace the connection's error. The ROLLBACK is
        // needed because a failed COMMIT can leave the transaction open.
        error = statement_error(session, plan, rc);
        sqlite3_exec(session->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(err, error);
    }
    return OCI_SUCCESS;
}

sword execute(OCIStmt* stmt, OCISession* session, OCIError* err, ub4 iters, ub4 rowoff, ub4 mode) {
    // Cleared before anything can fail, so after a failed execute a fetch is refused as out of
    // sequence and does not go on with the old rows. The cursor itself stays for cursor_for.
    stmt->query_open = stmt->row_pending = stmt->fetch_ended = stmt->cancelled = false;
    stmt->rows_fetched = stmt->row_count = 0;
    stmt->select_list.clear();
    stmt->column_classes.clear();
    FrontPlan plan;
    OraError error;
    if (!front_translate(front_context(session), stmt->text, &plan, &error)) {
        // A break while the front reads the dictionary ends the call as any break does.
        return fail(err, session->break_requested ? ora_error(kOraUserCancel) : error);
    }
    // Set ahead of the mode test, so describe-only and parse-only calls also leave the statement's
    // kind behind.
    stmt->is_query = plan.kind == StatementKind::kQuery;
    stmt->fncode = plan.fncode;
    // Tested before the iteration check, so DML may be described or parsed with iters 0. If both
    // mode bits are set, the query is described.
    if (mode & (OCI_DESCRIBE_ONLY | OCI_PARSE_ONLY)) return check_only(stmt, session, err, plan, mode & OCI_DESCRIBE_ONLY);
    if (iters == 0 && plan.kind != StatementKind::kQuery) return error_set(err, kOraZeroIterations);
    // SQLite changes no schema while a cursor of the connection is open.
    bool runs_sql = plan.kind == StatementKind::kQuery || plan.kind == StatementKind::kInsert ||
                    plan.kind == StatementKind::kUpdate || plan.kind == StatementKind::kDelete;
    // Queries and DML keep their cursor at this point, as cursor_for may reuse it.
    if (!runs_sql) statement_close_cursor(stmt);
    switch (plan.kind) {
        case StatementKind::kQuery: return execute_query(stmt, session, err, plan, iters);
        case StatementKind::kInsert:
        case StatementKind::kUpdate:
        case StatementKind::kDelete: return execute_dml(stmt, session, err, plan, iters, rowoff);
        case StatementKind::kDdl: return execute_ddl(session, err, plan);
        case StatementKind::kLockTable:
            if (txn_before_lock(session, err) != OCI_SUCCESS) return OCI_ERROR;
            if (!table_locks_take(session, plan.locks, plan.nowait, false, &error)) return fail(err, error);
            return OCI_SUCCESS;
        case StatementKind::kCommit: return txn_commit(session, err);
        case StatementKind::kRollback: return txn_rollback(session, err);
        case StatementKind::kSetTransaction: return txn_start(session, err, plan.transaction_flags);
        // A block is handed over as the client's own text, not as the plan's SQL.
        case StatementKind::kBlock: return execute_block(session, err, stmt->text);
    }
    return OCI_SUCCESS;
}

}  // namespace

ZELOCI_API sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                                const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode) {
    return guarded([&]() -> sword {
        OCIError* err;
        OCISession* session;
        sword status = svc_begun_session(svchp, errhp, &err, &session);
        if (status != OCI_SUCCESS) return status;
        OCIStmt* stmt = find_handle<OCIStmt>(stmtp, OCI_HTYPE_STMT);
        if (!stmt) return OCI_INVALID_HANDLE;
        if (!stmt->prepared) return error_set(err, kOraStatementNotPrepared);
        std::string_view text(stmt->text);
        if (server_call(session->server, err, "OCIStmtExecute", &text) != OCI_SUCCESS) return OCI_ERROR;
        // Lives until execute() returns, so it spans the translation as well as the run, and both
        // look at break_requested.
        BreakableCall call(session);
        return execute(stmt, session, err, iters, rowoff, mode);
    });
}
