// Statements that move rows or run whole: the array execute of bound DML
// past failing rows, the execute immediate of a complete text, and the
// array fetch with its cumulative row count. The two client generations
// differ here only, in how the row count is read.
#include "client/cli_error.h"
#include "client/cli_handles.h"
#include "client/cli_operations.h"

#ifndef ZEL_CLI_GENERATION
#error "ZEL_CLI_GENERATION must name the client generation (11 or 12)"
#endif

namespace {

constexpr ub4 kExecuteOnce = 1;
constexpr ub4 kFirstRow = 0;
constexpr sb4 kNoFetchOffset = 0;
// Oracle's "fetched column value was truncated": the row still arrived.
constexpr int32_t kResultTruncated = -1406;
// Oracle's "no data found", also the layer's answer for an UPDATE or DELETE
// that touched no row.
constexpr int32_t kResultNoRow = -1403;

// Rows of the last execute or, for a query, fetched since its execute, into
// *count. The 11 client reads the 32-bit count into a zeroed value and
// always stores it widened (0 when the read failed); the 12 client reads the
// 64-bit count straight into *count, so only it can report more than
// 4294967295 rows.
sword read_row_count(OCIStmt* statement, OCIError* error, uint64_t* count) {
#if ZEL_CLI_GENERATION >= 12
    return cli_attr_get(statement, OCI_HTYPE_STMT, count, OCI_ATTR_UB8_ROW_COUNT, error);
#else
    ub4 narrow = 0;
    sword status = cli_attr_get(statement, OCI_HTYPE_STMT, &narrow, OCI_ATTR_ROW_COUNT, error);
    *count = narrow;
    return status;
#endif
}

// An UPDATE or DELETE that touched no row is answered as no data found.
bool touches_rows(ub2 function_code) {
    return function_code == OCI_FNCODE_UPDATE || function_code == OCI_FNCODE_DELETE;
}

}  // namespace

// Runs bound DML over `iterations` rows. A failing row costs one error and
// the next pass starts after it, until the error limit (0: none) or the end
// of the rows. The result is that of the most recent failure, 0 when none;
// callers tell partial success by the error count.
int32_t cli_array_execute(CliConnection* conn, CliStatement* stmt, uint32_t iterations, int32_t error_limit,
                          int32_t* error_count, int32_t* rows_processed, CliCallContext*) {
    CliErrorBlock* block = &stmt->error;
    OCIStmt* statement = cli_statement_of(stmt);
    OCIError* error = cli_error_of(stmt);
    *error_count = 0;
    *rows_processed = 0;
    uint32_t offset = 0;
    int32_t result = 0;
    ub4 k = 0;
    for (;;) {
        // The iteration count stays the whole array; OCI runs the rows from
        // the offset on.
        sword status = cli_stmt_execute(cli_service_of(conn), statement, error, iterations, offset, OCI_DEFAULT);
        int32_t executed = cli_capture(block, status);
        k = 0;
        int32_t counted = cli_capture(block, cli_attr_get(statement, OCI_HTYPE_STMT, &k, OCI_ATTR_ROW_COUNT, error));
        if (counted != 0) result = counted;
        if (executed == 0) break;
        result = executed;
        *error_count += 1;
        *rows_processed += static_cast<int32_t>(k);
        if (*error_count == error_limit) return result;
        // The rows before the failing one are done; the failing one is
        // skipped.
        offset += k + 1;
        if (offset >= iterations) return result;
    }
    *rows_processed += static_cast<int32_t>(k);

    ub2 function_code = 0;
    int32_t coded =
        cli_capture(block, cli_attr_get(statement, OCI_HTYPE_STMT, &function_code, OCI_ATTR_SQLFNCODE, error));
    if (coded != 0) result = coded;
    if (touches_rows(function_code) && k == 0) {
        *error_count += 1;
        *rows_processed -= 1;
        return kResultNoRow;
    }
    return result;
}

// Runs one complete text on a statement handle of its own, which is freed
// whatever happened; the engine's statement lends its error block and
// receives the row count and the SQL function code.
int32_t cli_exec_immediate(CliConnection* conn, CliStatement* stmt, const char* sql) {
    CliErrorBlock* block = &stmt->error;
    OCIError* error = cli_error_of(stmt);
    void* temporary = nullptr;
    int32_t r = cli_capture(block, cli_handle_alloc(conn->environment, &temporary, OCI_HTYPE_STMT));
    if (r != 0) return r;
    auto* statement = static_cast<OCIStmt*>(temporary);

    r = cli_capture(block, cli_stmt_prepare_text(statement, error, sql));
    if (r == 0) {
        r = cli_capture(block,
                        cli_stmt_execute(cli_service_of(conn), statement, error, kExecuteOnce, kFirstRow, OCI_DEFAULT));
    }
    if (r == 0) {
        // The field is written only when the count could be read.
        uint64_t count = stmt->row_count;
        r = cli_capture(block, read_row_count(statement, error, &count));
        if (r == 0) stmt->row_count = count;
    }
    if (r == 0) {
        r = cli_capture(block,
                        cli_attr_get(statement, OCI_HTYPE_STMT, &stmt->function_code, OCI_ATTR_SQLFNCODE, error));
    }
    if (r == 0 && touches_rows(stmt->function_code) && stmt->row_count == 0) r = kResultNoRow;
    cli_handle_free(&temporary, OCI_HTYPE_STMT);
    return r;
}

// Fetches the next `rows` rows into the defined arrays and reports the rows
// fetched since the execute. A truncated value is not a failure; its
// message stays in the block.
int32_t cli_fetch(void*, CliStatement* stmt, uint32_t rows, uint64_t* cumulative_rows, CliCallContext*) {
    CliErrorBlock* block = &stmt->error;
    OCIStmt* statement = cli_statement_of(stmt);
    OCIError* error = cli_error_of(stmt);
    int32_t r = cli_capture(block, OCIStmtFetch2(statement, error, rows, OCI_FETCH_NEXT, kNoFetchOffset, OCI_DEFAULT));
    if (r == kResultTruncated) r = 0;
    int32_t counted = cli_capture(block, read_row_count(statement, error, cumulative_rows));
    return counted != 0 ? counted : r;
}
