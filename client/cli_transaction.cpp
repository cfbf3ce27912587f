// Commit, rollback and transaction start on a connection's service context.
// The statement passed with them only lends its error handle and block.
#include "client/cli_error.h"
#include "client/cli_handles.h"
#include "client/cli_operations.h"

namespace {

// No wait for a transaction that another session holds.
constexpr uword kTransStartNoTimeout = 0;

// OCI's start flags for the engine's mode bits; other bits do not count.
ub4 trans_flags(uint32_t mode) {
    if (mode & kCliTransModeSerializable) return OCI_TRANS_SERIALIZABLE;
    if (mode & kCliTransModeReadOnly) return OCI_TRANS_READONLY;
    return OCI_DEFAULT;
}

}  // namespace

int32_t cli_commit(CliConnection* conn, CliStatement* stmt) {
    return cli_capture(&stmt->error, OCITransCommit(cli_service_of(conn), cli_error_of(stmt), OCI_DEFAULT));
}

int32_t cli_rollback(CliConnection* conn, CliStatement* stmt) {
    return cli_capture(&stmt->error, OCITransRollback(cli_service_of(conn), cli_error_of(stmt), OCI_DEFAULT));
}

int32_t cli_trans_start(CliConnection* conn, CliStatement* stmt, uint32_t mode) {
    sword status = OCITransStart(cli_service_of(conn), cli_error_of(stmt), kTransStartNoTimeout, trans_flags(mode));
    return cli_capture(&stmt->error, status);
}
