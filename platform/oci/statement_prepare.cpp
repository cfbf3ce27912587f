// OCIStmtPrepare: the text is kept and classified; nothing is parsed or
// run until the execute (deferred parse), so a bad text or a missing table
// is reported there.
#include <vector>

#include "statement_internal.h"
#include "text_codec.h"

using namespace zeloci;

namespace {

// A new prepare starts the statement afresh: its binds, defines, cursor
// and select list go.
void reset_statement(OCIStmt* stmt) {
    statement_close_cursor(stmt);
    std::vector<HandleHeader*> children;
    for (OCIBind* bind : stmt->binds) children.push_back(bind);
    for (OCIDefine* define : stmt->defines) {
        if (define) children.push_back(define);
    }
    for (HandleHeader* child : children) handle_free_tree(child);
    stmt->binds.clear();
    stmt->defines.clear();
    stmt->select_list.clear();
    stmt->column_classes.clear();
    stmt->placeholders.clear();
    stmt->query_open = stmt->row_pending = stmt->fetch_ended = stmt->cancelled = false;
    stmt->rows_fetched = stmt->row_count = 0;
    stmt->fncode = 0;
    stmt->is_query = false;
}

}  // namespace

ZELOCI_API sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt_text, ub4 stmt_len, ub4 language,
                                ub4 mode) {
    return guarded([&]() -> sword {
        OCIStmt* stmt = find_handle<OCIStmt>(stmtp, OCI_HTYPE_STMT);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!stmt || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        if (!stmt_text && stmt_len > 0) return error_set(err, kOraInvalidSql);
        reset_statement(stmt);
        std::string_view raw(reinterpret_cast<const char*>(stmt_text ? stmt_text : reinterpret_cast<const OraText*>("")),
                             stmt_len);
        stmt->text = text_from_client(raw, stmt->env->charset_id);
        stmt->stmt_type = statement_type_of(stmt->text);
        stmt->placeholders = placeholders_of(stmt->text);
        stmt->prepared = true;
        return OCI_SUCCESS;
    });
}
