// Environments, character-set names and the client version.
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "handles.h"
#include "store/charsets.h"

using namespace zeloci;

namespace {

// Makes an environment; an unknown character-set id still gives the
// caller the environment, holding the error, as the only place to read it.
sword make_environment(OCIEnv** envhpp, ub4 mode, size_t xtramem_sz, void** usrmempp, ub2 charset,
                       ub2 ncharset) {
    if (!envhpp) return OCI_INVALID_HANDLE;
    *envhpp = nullptr;
    void* user_memory = nullptr;
    if (xtramem_sz > 0) {
        user_memory = std::calloc(1, xtramem_sz);
        if (!user_memory) return OCI_ERROR;
    }
    OCIEnv* env = static_cast<OCIEnv*>(handle_make(*handle_kind(OCI_HTYPE_ENV), nullptr, nullptr));
    env->user_memory = user_memory;
    if (usrmempp) *usrmempp = user_memory;
    env->mode = mode;
    env->knobs = knobs_read();
    env->charset_id = charset != 0 ? charset : kDefaultClientCharset;
    env->ncharset_id = ncharset != 0 ? ncharset : kDefaultNationalCharset;
    *envhpp = env;
    if (!charset_by_id(env->charset_id) || !charset_by_id(env->ncharset_id)) {
        error_slot_set(env->error, kOraInvalidCharset);
        return OCI_ERROR;
    }
    return OCI_SUCCESS;
}

}  // namespace

// Every environment is thread-safe, whatever the mode; the memory
// call-backs are accepted and not used.
ZELOCI_API sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, OCIMallocFn malocfp,
                              OCIReallocFn ralocfp, OCIFreeFn mfreefp, size_t xtramem_sz, void** usrmempp) {
    return guarded([&] { return make_environment(envhpp, mode, xtramem_sz, usrmempp, 0, 0); });
}

// As OCIEnvCreate, with the client's character sets (0: the default,
// AL32UTF8 and AL16UTF16).
ZELOCI_API sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, OCIMallocFn malocfp,
                                 OCIReallocFn ralocfp, OCIFreeFn mfreefp, size_t xtramem_sz, void** usrmempp,
                                 ub2 charset, ub2 ncharset) {
    return guarded([&] { return make_environment(envhpp, mode, xtramem_sz, usrmempp, charset, ncharset); });
}

// The id of a character-set name, 0 when the name is unknown.
ZELOCI_API ub2 OCINlsCharSetNameToId(void* envhp, const oratext* name) {
    if (!find_handle<OCIEnv>(envhp, OCI_HTYPE_ENV) || !name) return 0;
    const CharsetInfo* info = charset_by_name(reinterpret_cast<const char*>(name));
    return info ? info->id : 0;
}

// The NUL-terminated name of a character-set id.
ZELOCI_API sword OCINlsCharSetIdToName(void* envhp, oratext* buf, size_t buflen, ub2 id) {
    OCIEnv* env = find_handle<OCIEnv>(envhp, OCI_HTYPE_ENV);
    if (!env) return OCI_INVALID_HANDLE;
    const CharsetInfo* info = charset_by_id(id);
    if (!info || !buf) {
        error_slot_set(env->error, kOraInvalidCharset);
        return OCI_ERROR;
    }
    size_t length = std::strlen(info->name);
    if (buflen <= length) return OCI_ERROR;
    std::memcpy(buf, info->name, length + 1);
    return OCI_SUCCESS;
}

// The client version, from ZELOCI_CLIENT_VERSION (default 19.3.0.0.0).
ZELOCI_API void OCIClientVersion(sword* major_version, sword* minor_version, sword* update_num, sword* patch_num,
                                 sword* port_update_num) {
    ReleaseNumbers version = kDefaultRelease;
    try {
        version = client_version_read();
    } catch (...) {
    }
    sword* out[5] = {major_version, minor_version, update_num, patch_num, port_update_num};
    for (int i = 0; i < 5; ++i) {
        if (out[i]) *out[i] = version.part[i];
    }
}
