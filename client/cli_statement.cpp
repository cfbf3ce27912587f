// A statement's OCI handle: allocation and release, prepare, syntax check,
// describe-only execute, execute and the count of select-list columns.
#include "client/cli_error.h"
#include "client/cli_handles.h"
#include "client/cli_operations.h"

namespace {

// A syntax check parses without running anything.
constexpr ub4 kSyntaxCheckIterations = 0;
// A describe-only execute of a query takes one iteration and fetches nothing.
constexpr ub4 kDescribeIterations = 1;
constexpr ub4 kFirstRow = 0;

}  // namespace

// Allocates the statement's error handle, then its statement handle, from
// the connection's environment. When the statement handle cannot be made the
// error handle stays, for the message and for cli_stmt_free.
int32_t cli_stmt_alloc(CliConnection* conn, CliStatement* stmt) {
    stmt->connection = conn;
    CliErrorBlock* block = &stmt->error;
    sword status = cli_handle_alloc(conn->environment, &block->error_handle, OCI_HTYPE_ERROR);
    int32_t r = cli_capture_create_failure(block, conn->environment, status);
    if (r != 0) return r;
    return cli_capture(block, cli_handle_alloc(conn->environment, &stmt->statement, OCI_HTYPE_STMT));
}

// Frees the statement handle, then the error handle. A handle that was never
// made is skipped rather than handed to OCI, so a statement whose allocation
// failed half-way still gives back its error handle; an error-handle field
// that holds the environment (no error handle could be made) is not freed as
// one. Freed fields are cleared, so a repeated call frees nothing twice.
int32_t cli_stmt_free(void*, CliStatement* stmt) {
    CliErrorBlock* block = &stmt->error;
    int32_t r = cli_capture(block, cli_handle_free(&stmt->statement, OCI_HTYPE_STMT));
    if (r != 0) return r;
    if (stmt->connection != nullptr && block->error_handle == stmt->connection->environment) {
        block->error_handle = nullptr;
        return 0;
    }
    // A failed free leaves the field set, so the message is read from it.
    return cli_capture(block, cli_handle_free(&block->error_handle, OCI_HTYPE_ERROR));
}

int32_t cli_prepare(void*, CliStatement* stmt, const char* sql, CliCallContext*) {
    return cli_capture(&stmt->error, cli_stmt_prepare_text(cli_statement_of(stmt), cli_error_of(stmt), sql));
}

// Prepares the text and, unless it is a CREATE statement, parses it with a
// parse-only execute; nothing is ever run.
int32_t cli_syntax_check(CliConnection* conn, CliStatement* stmt, const char* sql, CliCallContext* ctx) {
    int32_t r = cli_prepare(nullptr, stmt, sql, ctx);
    if (r != 0) return r;
    ub2 type = 0;
    r = cli_capture(&stmt->error,
                    cli_attr_get(stmt->statement, OCI_HTYPE_STMT, &type, OCI_ATTR_STMT_TYPE, cli_error_of(stmt)));
    if (type == OCI_STMT_CREATE) return r;
    return cli_capture(&stmt->error, cli_stmt_execute(cli_service_of(conn), cli_statement_of(stmt), cli_error_of(stmt),
                                                      kSyntaxCheckIterations, kFirstRow, OCI_PARSE_ONLY));
}

// Prepares a query and describes its select list; the statement stays
// prepared when the describe fails.
int32_t cli_describe_query(CliConnection* conn, CliStatement* stmt, const char* sql, CliCallContext* ctx) {
    int32_t r = cli_prepare(nullptr, stmt, sql, ctx);
    if (r != 0) return r;
    return cli_capture(&stmt->error, cli_stmt_execute(cli_service_of(conn), cli_statement_of(stmt), cli_error_of(stmt),
                                                      kDescribeIterations, kFirstRow, OCI_DESCRIBE_ONLY));
}

int32_t cli_execute(CliConnection* conn, CliStatement* stmt, uint32_t iterations, uint32_t, CliCallContext*) {
    return cli_capture(&stmt->error, cli_stmt_execute(cli_service_of(conn), cli_statement_of(stmt), cli_error_of(stmt),
                                                      iterations, kFirstRow, OCI_DEFAULT));
}

// Select-list columns of a described query.
int32_t cli_param_count(void*, CliStatement* stmt, uint32_t* count) {
    return cli_capture(&stmt->error,
                       cli_attr_get(stmt->statement, OCI_HTYPE_STMT, count, OCI_ATTR_PARAM_COUNT, cli_error_of(stmt)));
}
