// Logon and logoff: OCISessionBegin and OCISessionEnd.
#include <openssl/crypto.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "call_break.h"
#include "catalogue_views.h"
#include "statement_internal.h"
#include "errors.h"
#include "handles.h"
#include "server_call.h"
#include "sessions.h"
#include "transactions.h"

using namespace zeloci;

namespace {

void wipe(std::string* secret) {
    if (!secret->empty()) OPENSSL_cleanse(&(*secret)[0], secret->size());
    secret->clear();
}

bool current_os_user(std::string* name) {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    *name = found->pw_name;
    return true;
}

struct Logon {
    std::string account;
    bool external = false;
    std::vector<std::string> schemas;  // every schema of the database
};

// Checks the credentials against the database's accounts. Every refusal is
// ORA-01017 (ORA-01005 for a missing password), whose text names no one.
sword authenticate(OCIServer* server, OCISession* session, ub4 credt, OCIError* err, Logon* logon) {
    sqlite3* system = nullptr;
    if (!system_open(server->directory, &system)) return error_set(err, kOraNotAvailable);
    sword status = OCI_SUCCESS;
    if (credt == OCI_CRED_EXT) {
        std::string os_user;
        std::vector<std::string> names;
        // Only a database that admits external credentials, and only the
        // one account registered for this operating-system user.
        if (!server->external_allowed || !current_os_user(&os_user) ||
            !accounts_for_os_user(system, os_user, &names) || names.size() != 1) {
            status = error_set(err, kOraInvalidLogon);
        } else {
            logon->account = names[0];
            logon->external = true;
        }
    } else if (credt != OCI_CRED_RDBMS || !session->username_set || session->username.empty()) {
        status = error_set(err, kOraInvalidLogon);
    } else if (!session->password_set || session->password.empty()) {
        status = error_set(err, kOraNullPassword);
    } else {
        Account account;
        std::string name;
        bool known = account_name_fold(session->username, &name) && account_find(system, name, &account) == 1 &&
                     account.kind == AccountKind::kPassword;
        if (!known) {
            password_hash_dummy_check(session->password);
            status = error_set(err, kOraInvalidLogon);
        } else if (!password_hash_matches(session->password, account.password)) {
            status = error_set(err, kOraInvalidLogon);
        } else {
            logon->account = account.name;
        }
    }
    if (status == OCI_SUCCESS && !account_names(system, &logon->schemas)) status = error_set(err, kOraNotAvailable);
    sqlite3_close_v2(system);
    return status;
}

// Opens the session's connection: its own schema as the main database, the
// other schemas attached under their names (as many as SQLite admits).
sword open_connection(OCIServer* server, OCISession* session, const Logon& logon, OCIError* err) {
    sqlite3* db = nullptr;
    if (store_open(schema_file_path(server->directory, logon.account), false, true, &db) != SQLITE_OK) {
        return error_set(err, kOraNotAvailable);
    }
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_busy_handler(db, session_busy_wait, session);
    int room = sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1);
    for (const std::string& listed : logon.schemas) {
        std::string schema;
        if (room <= 0) break;
        // Names come from the system file; only a plain identifier may
        // become a schema name in SQL.
        if (!account_name_fold(listed, &schema) || schema != listed || schema == logon.account) continue;
        std::string sql = "ATTACH DATABASE ?1 AS \"" + schema + "\"";
        std::string path = schema_file_path(server->directory, schema);
        sqlite3_stmt* attach = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &attach, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(attach, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(attach) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        }
        sqlite3_finalize(attach);
        if (rc == SQLITE_OK) {
            --room;
            session->attached_schemas.push_back(schema);
        }
    }
    session->db = db;
    SchemaMap schemas{logon.account, session->attached_schemas};
    // The dictionary of a schema made before its tables existed is made now.
    if (!session_register_functions(session) || !dictionary_create(db, "main") ||
        !catalogue_create_views(db, schemas)) {
        sqlite3_close_v2(db);
        session->db = nullptr;
        session->attached_schemas.clear();
        return error_set(err, kOraNotAvailable);
    }
    return OCI_SUCCESS;
}

}  // namespace

namespace zeloci {

void session_end_locked(OCISession* session) {
    wipe(&session->password);
    session->password_set = false;
    if (!session->begun) return;
    session_close_cursors_locked(session);
    txn_abandon(session);
    {
        // A concurrent OCIBreak reads the connection under this lock.
        std::lock_guard<std::mutex> call_lock(session->call_mutex);
        sqlite3_close_v2(session->db);
        session->db = nullptr;
    }
    if (session->server) {
        auto& list = session->server->sessions;
        list.erase(std::remove(list.begin(), list.end(), session), list.end());
    }
    session->server = nullptr;
    session->begun = false;
    session->schema.clear();
    session->attached_schemas.clear();
}

sword svc_begun_session(OCISvcCtx* svchp, OCIError* errhp, OCIError** err, OCISession** session) {
    OCISvcCtx* svc = find_handle<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    *err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
    if (!svc || !*err) return OCI_INVALID_HANDLE;
    error_clear(*err);
    *session = resolve_ref<OCISession>(svc->session, OCI_HTYPE_SESSION);
    if (!*session || !(*session)->begun) return error_set(*err, kOraNotLoggedOn);
    return OCI_SUCCESS;
}

}  // namespace zeloci

// Logs a user on through the service context's attached server: database
// credentials (USERNAME and PASSWORD attributes) or external ones. The
// password is wiped whatever the outcome. With a password-expiry warning
// configured, the logon succeeds with ORA-28002 as information.
ZELOCI_API sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) {
    return guarded([&]() -> sword {
        OCISvcCtx* svc = find_handle<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        OCISession* session = find_handle<OCISession>(usrhp, OCI_HTYPE_SESSION);
        if (!svc || !err || !session) return OCI_INVALID_HANDLE;
        error_clear(err);
        sword status = OCI_SUCCESS;
        Logon logon;
        OCIServer* server = resolve_ref<OCIServer>(svc->server, OCI_HTYPE_SERVER);
        if (!server || !server->attached) {
            status = error_set(err, kOraNeedAttach);
        } else if (session->begun) {
            status = error_set(err, kOraAlreadyAuthenticated);
        } else if (server_call(server, err, "OCISessionBegin") != OCI_SUCCESS) {
            status = OCI_ERROR;
        } else {
            status = authenticate(server, session, credt, err, &logon);
        }
        wipe(&session->password);
        session->password_set = false;
        if (status != OCI_SUCCESS) return status;
        if (open_connection(server, session, logon, err) != OCI_SUCCESS) return OCI_ERROR;

        {
            std::lock_guard<std::mutex> lock(registry_mutex());
            session->schema = logon.account;
            session->external = logon.external;
            session->txn = TransactionState{};
            session->server = server;
            session->begun = true;
            server->sessions.push_back(session);
            svc->session = make_ref(session);
        }
        int32_t days = server->settings.password_expiry_days;
        if (!logon.external && days > 0) return error_warn(err, kOraPasswordExpiresSoon, std::to_string(days));
        return OCI_SUCCESS;
    });
}

// Logs off: pending changes are rolled back and the connection closed.
// Ending a session that is not begun succeeds, so that a failed logoff can
// be repeated.
ZELOCI_API sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode) {
    return guarded([&]() -> sword {
        OCISvcCtx* svc = find_handle<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!svc || !err) return OCI_INVALID_HANDLE;
        OCISession* session = nullptr;
        if (usrhp) {
            session = find_handle<OCISession>(usrhp, OCI_HTYPE_SESSION);
            if (!session) return OCI_INVALID_HANDLE;
        } else {
            session = resolve_ref<OCISession>(svc->session, OCI_HTYPE_SESSION);
        }
        error_clear(err);
        if (!session || !session->begun) return OCI_SUCCESS;
        if (server_call(session->server, err, "OCISessionEnd") != OCI_SUCCESS) return OCI_ERROR;
        std::lock_guard<std::mutex> lock(registry_mutex());
        session_end_locked(session);
        return OCI_SUCCESS;
    });
}
