// OCIStmtFetch2: the next rows of an executed query into the defines.
// ROW_COUNT is cumulative since the execute; the rows ending within a call
// give OCI_NO_DATA (after the rows that did come), and every fetch after
// that OCI_NO_DATA again; a fetch of 0 rows cancels the cursor.
#include "call_break.h"
#include "server_call.h"
#include "statement_internal.h"

using namespace zeloci;

namespace zeloci {

sword fetch_rows(OCIStmt* stmt, OCISession* session, OCIError* err, ub4 rows) {
    bool truncated = false;
    for (ub4 row = 0; row < rows; ++row) {
        if (!stmt->row_pending) {
            if (stmt->fetch_ended) break;
            int rc = sqlite3_step(stmt->cursor);
            if (rc == SQLITE_DONE) {
                stmt->fetch_ended = true;
                sqlite3_reset(stmt->cursor);
                break;
            }
            if (rc != SQLITE_ROW) {
                // A failed or broken cursor cannot go on (later fetches ORA-01002).
                OraError error = statement_error(session, FrontPlan{}, rc);
                statement_close_cursor(stmt);
                stmt->cancelled = true;
                return error_set(err, error);
            }
        }
        stmt->row_pending = false;
        OraError error;
        if (!define_row(stmt, row, &truncated, &error)) {
            ++stmt->rows_fetched;
            return error_set(err, error);
        }
        ++stmt->rows_fetched;
    }
    if (stmt->fetch_ended) {
        error_set(err, kOraNoDataFound);
        return OCI_NO_DATA;
    }
    if (truncated) return error_set(err, kOraTruncated);
    return OCI_SUCCESS;
}

}  // namespace zeloci

ZELOCI_API sword OCIStmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset,
                               ub4 mode) {
    return guarded([&]() -> sword {
        OCIStmt* stmt = find_handle<OCIStmt>(stmtp, OCI_HTYPE_STMT);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!stmt || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        if (nrows == 0) {
            statement_close_cursor(stmt);
            stmt->cancelled = true;
            return OCI_SUCCESS;
        }
        if (orientation != OCI_FETCH_NEXT && orientation != OCI_DEFAULT) return error_set(err, kOraUnimplemented);
        OCISession* session = nullptr;
        {
            std::lock_guard<std::mutex> lock(registry_mutex());
            session = stmt->session;
        }
        if (!stmt->is_query || stmt->cancelled || !session || !stmt->cursor || !stmt->query_open) {
            return error_set(err, kOraFetchOutOfSequence);
        }
        std::string_view text(stmt->text);
        if (server_call(session->server, err, "OCIStmtFetch2", &text) != OCI_SUCCESS) return OCI_ERROR;
        BreakableCall call(session);
        return fetch_rows(stmt, session, err, nrows);
    });
}
