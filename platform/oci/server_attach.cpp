// OCIServerAttach, OCIServerDetach and OCIServerRelease.
#include <cstdio>
#include <cstring>

#include "aliases.h"
#include "errors.h"
#include "handles.h"
#include "server_call.h"

using namespace zeloci;

namespace zeloci {

// Moves a server handle between detached and attached and reports the release of an attached one.
// OCIServerAttach resolves the alias, reads the settings and a session number from the system
// database, passes the server_call gate, and only then fills in the handle under the registry
// mutex. OCIServerDetach passes the same gate before it takes that mutex and calls
// server_detach_locked, which expects its caller to hold it. The release settled at attach is the
// one OCIServerRelease later reports.
void server_detach_locked(OCIServer* server) {
    // Works on a copy, because session_end_locked erases the session from server->sessions and
    // would invalidate a loop over the live list.
    std::vector<OCISession*> sessions = server->sessions;
    for (OCISession* session : sessions) session_end_locked(session);
    server->sessions.clear();
    server->attached = false;
}

}  // namespace zeloci

// Connects a server handle to the database its connect identifier names in
// the alias file (length 0: the default entry). Nothing but the alias file
// turns a connect identifier into a directory.
ZELOCI_API sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len,
                                 ub4 mode) {
    return guarded([&]() -> sword {
        OCIServer* server = find_handle<OCIServer>(srvhp, OCI_HTYPE_SERVER);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!server || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        if (server->attached) return error_set(err, kOraAlreadyAttached);
        // A null pointer is accepted only with length 0, which goes on as an empty identifier; the
        // length is checked before a view is built on it.
        if (dblink_len < 0 || (dblink_len > 0 && !dblink)) return error_set(err, kOraUnknownConnectId);
        std::string_view connect_id;
        if (dblink_len > 0) connect_id = std::string_view(reinterpret_cast<const char*>(dblink), dblink_len);
        AliasTarget target;
        if (!alias_resolve(server->env->knobs.aliases_path, connect_id, &target)) {
            return error_set(err, kOraUnknownConnectId);
        }
        sqlite3* system = nullptr;
        if (!system_open(target.directory, &system)) return error_set(err, kOraNotAvailable);
        DatabaseSettings settings = settings_read(system);
        uint32_t number = 0;
        bool numbered = next_session_number(system, &number);
        // Closed before the result is looked at, so that the failing path releases the connection
        // too.
        sqlite3_close_v2(system);
        if (!numbered) return error_set(err, kOraNotAvailable);

        // Set ahead of the gate because server_call writes this number into the journal line. If
        // the gate then fails, the number stays but the handle remains detached.
        server->session_number = number;
        if (server_call(server, err, "OCIServerAttach") != OCI_SUCCESS) return OCI_ERROR;
        // The environment's release is the starting value; a non-empty release in the database's
        // own settings is parsed over it.
        ReleaseNumbers release = server->env->knobs.server_release;
        if (!settings.server_release.empty()) parse_release(settings.server_release, &release);

        std::lock_guard<std::mutex> lock(registry_mutex());
        server->directory = target.directory;
        server->external_allowed = target.external_allowed;
        server->settings = settings;
        server->release = release;
        server->attached = true;
        return OCI_SUCCESS;
    });
}

// Disconnects; sessions still begun on the server are rolled back and
// ended. Detaching a server that is not attached succeeds, so that a logoff
// that failed half-way can be repeated.
ZELOCI_API sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode) {
    return guarded([&]() -> sword {
        OCIServer* server = find_handle<OCIServer>(srvhp, OCI_HTYPE_SERVER);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!server || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        if (!server->attached) return OCI_SUCCESS;
        // An injected failure returns before any session is ended, so the server stays attached
        // and the call can be repeated.
        if (server_call(server, err, "OCIServerDetach") != OCI_SUCCESS) return OCI_ERROR;
        std::lock_guard<std::mutex> lock(registry_mutex());
        server_detach_locked(server);
        return OCI_SUCCESS;
    });
}

// The server's release, packed, and as a text in the caller's buffer.
ZELOCI_API sword OCIServerRelease(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype,
                                  ub4* version) {
    return guarded([&]() -> sword {
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!err) return OCI_INVALID_HANDLE;
        OCIServer* server = nullptr;
        if (hndltype == OCI_HTYPE_SVCCTX) {
            OCISvcCtx* svc = find_handle<OCISvcCtx>(hndlp, OCI_HTYPE_SVCCTX);
            if (!svc) return OCI_INVALID_HANDLE;
            server = resolve_ref<OCIServer>(svc->server, OCI_HTYPE_SERVER);
        } else if (hndltype == OCI_HTYPE_SERVER) {
            server = find_handle<OCIServer>(hndlp, OCI_HTYPE_SERVER);
            if (!server) return OCI_INVALID_HANDLE;
        } else {
            return OCI_INVALID_HANDLE;
        }
        error_clear(err);
        // A live service context without a server ends here as not connected, not as an invalid
        // handle.
        if (!server || !server->attached) return error_set(err, kOraNotConnected);
        if (server_call(server, err, "OCIServerRelease") != OCI_SUCCESS) return OCI_ERROR;
        if (bufp && bufsz > 0) {
            std::string banner = "zeloci embedded database release " + release_text(server->release);
            // At most bufsz bytes are written, terminator included: a bufsz of 7 yields "zeloci"
            // and the call still succeeds.
            std::snprintf(reinterpret_cast<char*>(bufp), bufsz, "%s", banner.c_str());
        }
        if (version) *version = pack_release(server->release);
        return OCI_SUCCESS;
    });
}
