// Transactions: OCITransStart, OCITransCommit, OCITransRollback and the
// state the statement calls consult.
#include "transactions.h"

#include <string>
#include <vector>

#include "dictionary.h"
#include "errors.h"
#include "server_call.h"
#include "sessions.h"
#include "table_locks.h"

namespace zeloci {
namespace {

sword exec(OCISession* session, OCIError* err, const char* sql) {
    int rc = sqlite3_exec(session->db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? OCI_SUCCESS : error_from_sqlite(err, session->db, rc);
}

// Reads from every schema of the connection, so that the snapshot of each
// is taken now rather than at its first use.
sword take_snapshot(OCISession* session, OCIError* err) {
    // BEGIN DEFERRED alone reads nothing; SQLite fixes a file's snapshot at the first read. The
    // names are collected first, and the list statement is closed before those reads begin.
    std::vector<std::string> schemas;
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(session->db, "PRAGMA database_list", -1, &list, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(list) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
        if (name && std::string(name) != "temp") schemas.emplace_back(name);
    }
    sqlite3_finalize(list);
    if (rc != SQLITE_OK) return error_from_sqlite(err, session->db, rc);
    for (const std::string& schema : schemas) {
        // The count is thrown away; reading the schema table is what opens the snapshot.
        std::string sql = "SELECT count(*) FROM \"" + schema + "\".sqlite_master";
        if (exec(session, err, sql.c_str()) != OCI_SUCCESS) return OCI_ERROR;
    }
    return OCI_SUCCESS;
}

// The transaction ends: its table locks go with it.
void reset(OCISession* session) {
    session->txn = TransactionState{};
    table_locks_release(session);
}

// The rows of the session's transaction-duration temporary tables go with
// a commit (a rollback takes them anyway).
void clear_transaction_temporaries(OCISession* session) {
    std::vector<std::string> names;
    sqlite3_stmt* list = nullptr;
    std::string pattern = std::string(kTemporaryPrefix) + "T$%";
    if (sqlite3_prepare_v2(session->db, "SELECT name FROM temp.sqlite_master WHERE type = 'table' AND name LIKE ?1", -1,
                           &list, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(list, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(list) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    sqlite3_finalize(list);
    // The names are gathered before the first DELETE, so no table is emptied while the catalogue
    // is being read. The results are not looked at because the commit has already succeeded.
    for (const std::string& name : names) {
        std::string sql = "DELETE FROM temp.\"" + name + "\"";
        sqlite3_exec(session->db, sql.c_str(), nullptr, nullptr, nullptr);
    }
}

// sql must be "COMMIT" or "ROLLBACK" spelled just so, because the text is compared.
sword finish(OCISession* session, OCIError* err, const char* sql) {
    sword status = OCI_SUCCESS;
    bool commit = std::string(sql) == "COMMIT";
    // SQLite may have ended the transaction by itself, which autocommit mode shows; COMMIT or
    // ROLLBACK would then be an error. With nothing to end, the status stays OCI_SUCCESS.
    if (session->txn.sqlite_open && !sqlite3_get_autocommit(session->db)) {
        status = exec(session, err, sql);
        // A commit that failed leaves the changes in place: roll them back,
        // so the session is never left inside a half-ended transaction.
        if (status != OCI_SUCCESS && !sqlite3_get_autocommit(session->db)) {
            sqlite3_exec(session->db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    if (commit && status == OCI_SUCCESS && session->db) clear_transaction_temporaries(session);
    // Runs on failure too, and only after SQLite's transaction has ended: were the table locks
    // freed earlier, another session could take one and still read the data from before the
    // commit.
    reset(session);
    return status;
}

}  // namespace

bool txn_active(const OCISession* session) {
    // dml_pending covers a transaction that a change opened without txn_start.
    return session->txn.started != TxnKind::kNone || session->txn.dml_pending;
}

sword txn_start(OCISession* session, OCIError* err, ub4 flags) {
    if (txn_active(session)) return error_set(err, kOraTransactionActive);
    TxnKind kind = (flags & OCI_TRANS_SERIALIZABLE) ? TxnKind::kSerializable
                   : (flags & OCI_TRANS_READONLY)   ? TxnKind::kReadOnly
                                                    : TxnKind::kReadWrite;
    // A read-write transaction opens nothing yet. txn_before_dml does so at the first change, and
    // until then queries see newly committed data.
    if (kind != TxnKind::kReadWrite) {
        if (exec(session, err, "BEGIN DEFERRED") != OCI_SUCCESS) return OCI_ERROR;
        // Set before the snapshot is taken, because finish sends ROLLBACK only when this flag is
        // up.
        session->txn.sqlite_open = true;
        if (take_snapshot(session, err) != OCI_SUCCESS) {
            // The null handle keeps the snapshot's error in err from being replaced.
            finish(session, nullptr, "ROLLBACK");
            return OCI_ERROR;
        }
    }
    // Set last, so a failed start leaves no transaction behind.
    session->txn.started = kind;
    return OCI_SUCCESS;
}

sword txn_before_dml(OCISession* session, OCIError* err) {
    if (session->txn.started == TxnKind::kReadOnly) return error_set(err, kOraReadOnlyTransaction);
    // A serializable start or an earlier change has already opened SQLite's transaction; a second
    // BEGIN would fail.
    if (!session->txn.sqlite_open) {
        if (exec(session, err, "BEGIN DEFERRED") != OCI_SUCCESS) return OCI_ERROR;
        session->txn.sqlite_open = true;
    }
    session->txn.dml_pending = true;
    return OCI_SUCCESS;
}

sword txn_before_lock(OCISession* session, OCIError* err) {
    // Succeeds without setting dml_pending: the transaction has been open since txn_start, and
    // finish will release the locks.
    if (session->txn.started == TxnKind::kReadOnly) return OCI_SUCCESS;
    return txn_before_dml(session, err);
}

sword txn_commit(OCISession* session, OCIError* err) { return finish(session, err, "COMMIT"); }

sword txn_rollback(OCISession* session, OCIError* err) { return finish(session, err, "ROLLBACK"); }

sword txn_implicit_commit(OCISession* session, OCIError* err) { return finish(session, err, "COMMIT"); }

void txn_sync(OCISession* session) {
    // The flag says open while SQLite is back in autocommit mode: the transaction is gone, so its
    // table locks go too. A failure that undid only its own statement leaves both as they are.
    if (session->txn.sqlite_open && sqlite3_get_autocommit(session->db)) reset(session);
}

void txn_abandon(OCISession* session) {
    // Without a connection there is nothing to roll back, but reset still closes the lock files.
    // After finish it finds the lists empty and has nothing more to close.
    if (session->db) finish(session, nullptr, "ROLLBACK");
    reset(session);
}

}  // namespace zeloci

using namespace zeloci;

// Starts a transaction: flags 0 (read committed), OCI_TRANS_READONLY or
// OCI_TRANS_SERIALIZABLE (serializable wins when both are given).
ZELOCI_API sword OCITransStart(OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags) {
    return guarded([&]() -> sword {
        OCIError* err;
        OCISession* session;
        sword status = svc_begun_session(svchp, errhp, &err, &session);
        if (status != OCI_SUCCESS) return status;
        if (server_call(session->server, err, "OCITransStart") != OCI_SUCCESS) return OCI_ERROR;
        std::lock_guard<std::recursive_mutex> serial(session->serial_mutex);
        return txn_start(session, err, flags);
    });
}

ZELOCI_API sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
    return guarded([&]() -> sword {
        OCIError* err;
        OCISession* session;
        sword status = svc_begun_session(svchp, errhp, &err, &session);
        if (status != OCI_SUCCESS) return status;
        if (server_call(session->server, err, "OCITransCommit") != OCI_SUCCESS) return OCI_ERROR;
        std::lock_guard<std::recursive_mutex> serial(session->serial_mutex);
        return txn_commit(session, err);
    });
}

ZELOCI_API sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
    return guarded([&]() -> sword {
        OCIError* err;
        OCISession* session;
        sword status = svc_begun_session(svchp, errhp, &err, &session);
        if (status != OCI_SUCCESS) return status;
        if (server_call(session->server, err, "OCITransRollback") != OCI_SUCCESS) return OCI_ERROR;
        std::lock_guard<std::recursive_mutex> serial(session->serial_mutex);
        return txn_rollback(session, err);
    });
}
