// Environment, logon and logoff of a connection record, and the logon
// inside ZELGATE's section. The record holds no handle but those the steps
// below stored; credentials are only handed to OCI, never kept or written.
#include <cstring>

#include "client/cli_error.h"
#include "client/cli_handles.h"
#include "client/cli_operations.h"
#include "engine/core/gate_services.h"

namespace {

// Every environment of the system is threaded; one created for a client
// character set also carries the object mode.
constexpr ub4 kEnvMode = OCI_THREADED;
constexpr ub4 kEnvNlsMode = OCI_THREADED | OCI_OBJECT;

// Server handle, ub2: the database's character-set id.
constexpr ub4 kAttrServerCharsetId = 416;

// "%d.%d.%d.%d.%d", the form of both version texts.
constexpr char16_t kVersionFormat[] = u"%d.%d.%d.%d.%d";
constexpr int32_t kVersionFormatUnits = 14;
static_assert(sizeof(kVersionFormat) / sizeof(char16_t) == kVersionFormatUnits + 1);
constexpr int kVersionParts = 5;

// Scratch room for the release banner, which is not kept.
constexpr ub4 kReleaseBannerBytes = 100;

// Handles of a logon in progress: they reach the record only once every step
// has succeeded.
struct LogonHandles {
    void* service_context = nullptr;
    void* server = nullptr;
    void* session = nullptr;
    void* transaction = nullptr;
    bool attached = false;
    bool begun = false;
};

sword end_session(void* service_context, OCIError* error, void* session) {
    return OCISessionEnd(static_cast<OCISvcCtx*>(service_context), error, static_cast<OCISession*>(session),
                         OCI_DEFAULT);
}

sword detach_server(void* server, OCIError* error) {
    return OCIServerDetach(static_cast<OCIServer*>(server), error, OCI_DEFAULT);
}

// Writes five version numbers as "%d.%d.%d.%d.%d" into a 100-unit text; the
// text is empty when the host cannot format it.
void format_version(char16_t* text, const sword parts[kVersionParts]) {
    int32_t length = 0;
    Status status = cli_host_format(nullptr, kVersionFormat, kVersionFormatUnits, text, kCliVersionUnits, &length,
                                    parts[0], parts[1], parts[2], parts[3], parts[4]);
    if (status == 0 && length >= 0 && length < kCliVersionUnits) {
        text[length] = u'\0';
    } else {
        text[0] = u'\0';
    }
}

// The five parts of a packed server release number.
void release_parts(uint32_t release, sword parts[kVersionParts]) {
    parts[0] = static_cast<sword>(release >> 24);          // major
    parts[1] = static_cast<sword>((release >> 20) & 0xF);  // maintenance
    parts[2] = static_cast<sword>((release >> 12) & 0xFF); // update
    parts[3] = static_cast<sword>((release >> 8) & 0xF);   // component
    parts[4] = static_cast<sword>(release & 0xFF);         // platform
}

// The server's character-set name; a failure of either call leaves the
// length 0.
void read_server_charset(CliConnection* conn, const LogonHandles& h, OCIError* error) {
    conn->server_charset_length = 0;
    ub2 id = 0;
    if (!cli_oci_ok(cli_attr_get(h.server, OCI_HTYPE_SERVER, &id, kAttrServerCharsetId, error))) return;
    auto* name = reinterpret_cast<oratext*>(conn->server_charset);
    if (!cli_oci_ok(OCINlsCharSetIdToName(conn->environment, name, kCliCharsetNameBytes, id))) return;
    conn->server_charset_length = static_cast<uint16_t>(strnlen(conn->server_charset, kCliCharsetNameBytes));
}

// Connection flag 0x80 when the server runs with extended string sizes, as
// the engine's mode asks: always, never, or as the server answers.
void read_extended_strings(CliConnection* conn, const LogonHandles& h, OCIError* error) {
    if (conn->extended_string_mode == kCliExtendedStringsAlways) {
        conn->flags |= kCliConnExtendedStrings;
        return;
    }
    if (conn->extended_string_mode != kCliExtendedStringsAsk) return;
    ub1 compat = 0;
    if (cli_oci_ok(cli_attr_get(h.service_context, OCI_HTYPE_SVCCTX, &compat, OCI_ATTR_VARTYPE_MAXLEN_COMPAT,
                                error)) &&
        compat == OCI_ATTR_MAXLEN_COMPAT_EXTENDED) {
        conn->flags |= kCliConnExtendedStrings;
    }
}

// The logon steps after the error handle exists, each failure captured into
// the connection's block. The handles made so far stay in `h` for the
// caller's cleanup.
int32_t logon_steps(CliConnection* conn, LogonHandles* h, OCIError* error, const char* user, int32_t user_length,
                    const char* password, int32_t password_length, const char* path, int32_t path_length) {
    CliErrorBlock* block = &conn->error;
    void* env = conn->environment;
    int32_t r = cli_capture(block, cli_handle_alloc(env, &h->service_context, OCI_HTYPE_SVCCTX));
    if (r == 0) r = cli_capture(block, cli_handle_alloc(env, &h->server, OCI_HTYPE_SERVER));
    if (r == 0) r = cli_capture(block, cli_handle_alloc(env, &h->session, OCI_HTYPE_SESSION));
    if (r != 0) return r;

    const auto* dblink = path_length != 0 ? reinterpret_cast<const OraText*>(path) : nullptr;
    r = cli_capture(block, OCIServerAttach(static_cast<OCIServer*>(h->server), error, dblink, path_length,
                                           OCI_DEFAULT));
    if (r != 0) return r;
    h->attached = true;

    if (user_length != 0) {
        r = cli_capture(block, cli_attr_set(h->session, OCI_HTYPE_SESSION, user, static_cast<ub4>(user_length),
                                            OCI_ATTR_USERNAME, error));
        if (r != 0) return r;
    }
    if (password_length != 0) {
        r = cli_capture(block, cli_attr_set(h->session, OCI_HTYPE_SESSION, password,
                                            static_cast<ub4>(password_length), OCI_ATTR_PASSWORD, error));
        if (r != 0) return r;
    }
    r = cli_capture(block, cli_attr_set(h->service_context, OCI_HTYPE_SVCCTX, h->server, 0, OCI_ATTR_SERVER, error));
    if (r != 0) return r;

    ub4 credentials = (user_length != 0 || password_length != 0) ? OCI_CRED_RDBMS : OCI_CRED_EXT;
    r = cli_capture(block, OCISessionBegin(static_cast<OCISvcCtx*>(h->service_context), error,
                                           static_cast<OCISession*>(h->session), credentials, OCI_DEFAULT));
    if (r != 0) return r;
    h->begun = true;

    r = cli_capture(block, cli_attr_set(h->service_context, OCI_HTYPE_SVCCTX, h->session, 0, OCI_ATTR_SESSION,
                                        error));
    if (r == 0) r = cli_capture(block, cli_handle_alloc(env, &h->transaction, OCI_HTYPE_TRANS));
    if (r == 0) {
        r = cli_capture(block, cli_attr_set(h->service_context, OCI_HTYPE_SVCCTX, h->transaction, 0,
                                            OCI_ATTR_TRANS, error));
    }
    if (r != 0) return r;

    sword client[kVersionParts] = {};
    OCIClientVersion(&client[0], &client[1], &client[2], &client[3], &client[4]);
    format_version(conn->client_version, client);

    OraText banner[kReleaseBannerBytes];
    ub4 release = 0;
    r = cli_capture(block, OCIServerRelease(h->service_context, error, banner, kReleaseBannerBytes,
                                            static_cast<ub1>(OCI_HTYPE_SVCCTX), &release));
    if (r != 0) return r;
    conn->server_release = release;
    sword server[kVersionParts];
    release_parts(release, server);
    format_version(conn->server_version, server);

    read_server_charset(conn, *h, error);
    read_extended_strings(conn, *h, error);
    return 0;
}

// Undoes a logon that failed after its error handle was made: session end
// and detach when they were reached, then every handle, the error handle
// and the environment. Results are ignored; the message already captured
// stays in the block.
void logon_cleanup(CliConnection* conn, LogonHandles* h, OCIError* error) {
    if (h->begun) end_session(h->service_context, error, h->session);
    if (h->attached) detach_server(h->server, error);
    cli_handle_free(&h->transaction, OCI_HTYPE_TRANS);
    cli_handle_free(&h->session, OCI_HTYPE_SESSION);
    cli_handle_free(&h->service_context, OCI_HTYPE_SVCCTX);
    cli_handle_free(&h->server, OCI_HTYPE_SERVER);
    cli_handle_free(&conn->error.error_handle, OCI_HTYPE_ERROR);
    conn->error.error_handle = nullptr;
    cli_handle_free(&conn->environment, OCI_HTYPE_ENV);
    conn->environment = nullptr;
}

// Calls ZELGATE's section service of `slot` for the logon section; the
// result is of no interest to the logon.
void logon_section(EngineHandle engine, int slot) {
    if (engine == nullptr) return;
    auto service = engine_slot_fn<GateSectionFn>(engine, slot);
    if (service != nullptr) service(kGateSectionLogon, engine, 0);
}

}  // namespace

// Creates the connection's environment, in the client character set when the
// engine named one (an unknown name gives id 0, the library's default). A
// failed first creation ends here: nothing may run on a missing environment.
int32_t cli_env_create(CliConnection* conn) {
    CliErrorBlock* block = &conn->error;
    OCIEnv* env = nullptr;
    sword status = OCIEnvCreate(&env, kEnvMode, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    conn->environment = env;
    int32_t r = cli_capture_create_failure(block, conn->environment, status);
    if (r != 0) return r;
    if (strnlen(conn->client_charset, kCliClientCharsetBytes) == 0) return 0;

    // The field is NUL-terminated by contract; the copy keeps a missing
    // terminator from running the name past the record.
    char name[kCliClientCharsetBytes + 1];
    std::memcpy(name, conn->client_charset, kCliClientCharsetBytes);
    name[kCliClientCharsetBytes] = '\0';
    ub2 id = OCINlsCharSetNameToId(conn->environment, reinterpret_cast<const oratext*>(name));
    cli_handle_free(&conn->environment, OCI_HTYPE_ENV);
    conn->environment = nullptr;
    env = nullptr;
    status = OCIEnvNlsCreate(&env, kEnvNlsMode, nullptr, nullptr, nullptr, nullptr, 0, nullptr, id, id);
    conn->environment = env;
    return cli_capture_create_failure(block, conn->environment, status);
}

// Logs on through the record's environment and records what the logon tells
// of client and server. On failure every handle is gone again, environment
// included (except when not even the error handle could be made).
int32_t cli_connect(CliConnection* conn, const char* user, int32_t user_length, const char* password,
                    int32_t password_length, const char* path, int32_t path_length, CliCallContext*) {
    CliErrorBlock* block = &conn->error;
    sword status = cli_handle_alloc(conn->environment, &block->error_handle, OCI_HTYPE_ERROR);
    int32_t r = cli_capture_create_failure(block, conn->environment, status);
    if (r != 0) return r;
    auto* error = static_cast<OCIError*>(block->error_handle);

    LogonHandles h;
    r = logon_steps(conn, &h, error, user, user_length, password, password_length, path, path_length);
    if (r != 0) {
        logon_cleanup(conn, &h, error);
        return r;
    }
    conn->service_context = h.service_context;
    conn->server = h.server;
    conn->session = h.session;
    conn->transaction = h.transaction;
    return 0;
}

// The logon bracketed by ZELGATE's logon section, left whatever the result.
int32_t cli_connect_guarded(CliConnection* conn, const char* user, int32_t user_length, const char* password,
                            int32_t password_length, const char* path, int32_t path_length, CliCallContext* ctx) {
    EngineHandle engine = ctx != nullptr ? ctx->engine : nullptr;
    logon_section(engine, kSlotGateSectionEnter);
    int32_t r = cli_connect(conn, user, user_length, password, password_length, path, path_length, ctx);
    logon_section(engine, kSlotGateSectionLeave);
    return r;
}

// Logs off and frees the record's handles in order; the first step that
// fails ends the routine and leaves the rest for a later call. Each field is
// cleared once its handle is freed, so a repeated call frees nothing twice.
int32_t cli_disconnect(CliConnection* conn) {
    CliErrorBlock* block = &conn->error;
    auto* error = static_cast<OCIError*>(block->error_handle);
    int32_t r = 0;
    if (conn->service_context != nullptr) {
        r = cli_capture(block, end_session(conn->service_context, error, conn->session));
        if (r != 0) return r;
    }
    if (conn->server != nullptr) {
        r = cli_capture(block, detach_server(conn->server, error));
        if (r != 0) return r;
    }
    // After a failed error-handle creation the field holds the environment,
    // which is freed as such below.
    if (block->error_handle == conn->environment) block->error_handle = nullptr;
    struct Owned {
        void** field;
        ub4 type;
    };
    const Owned owned[] = {
        {&conn->transaction, OCI_HTYPE_TRANS},    {&conn->session, OCI_HTYPE_SESSION},
        {&conn->service_context, OCI_HTYPE_SVCCTX}, {&conn->server, OCI_HTYPE_SERVER},
        {&block->error_handle, OCI_HTYPE_ERROR},
    };
    for (const Owned& handle : owned) {
        r = cli_capture(block, cli_handle_free(handle.field, handle.type));
        if (r != 0) return r;
    }
    cli_handle_free(&conn->environment, OCI_HTYPE_ENV);
    conn->environment = nullptr;
    return 0;
}
