// What each handle and descriptor type is made from and how it is released.
#include <new>

#include "handles.h"

namespace zeloci {
namespace {

// The registry keys each handle by self, and registry_add reads it, so self must be set before the
// handle leaves here. A null self would be entered under a null key, which find_locked refuses to
// look up.
template <typename T>
HandleHeader* create() {
    T* handle = new T();
    handle->self = handle;
    return handle;
}

// HandleHeader has no virtual destructor, so the delete has to go through the concrete type.
// Deleting the base pointer would be undefined and could leave the record's strings and vectors
// unreleased.
template <typename T>
void destroy(HandleHeader* handle) {
    delete static_cast<T*>(handle);
}

// These wrappers fit the teardown signature. free_locked calls them while it holds the registry
// mutex, which is not recursive, so nothing they reach may call registry_find or handle_free_tree.
void teardown_server(HandleHeader* handle) { server_detach_locked(static_cast<OCIServer*>(handle)); }
void teardown_session(HandleHeader* handle) { session_end_locked(static_cast<OCISession*>(handle)); }
void teardown_statement(HandleHeader* handle) { statement_close_cursor_locked(static_cast<OCIStmt*>(handle)); }

// The descriptor flag and the parent type decide what a caller may allocate. For example, type 68
// under an environment passes OCIDescriptorAlloc but is refused by OCIHandleAlloc, because its
// flag is true. Kinds that share a record, such as the three timestamps, are told apart only by
// the type in the header.
const HandleKind kKinds[] = {
    {OCI_HTYPE_ENV, false, kMadeByLibrary, create<OCIEnv>, nullptr, destroy<OCIEnv>},
    {OCI_HTYPE_ERROR, false, OCI_HTYPE_ENV, create<OCIError>, nullptr, destroy<OCIError>},
    {OCI_HTYPE_SVCCTX, false, OCI_HTYPE_ENV, create<OCISvcCtx>, nullptr, destroy<OCISvcCtx>},
    {OCI_HTYPE_STMT, false, OCI_HTYPE_ENV, create<OCIStmt>, teardown_statement, destroy<OCIStmt>},
    {OCI_HTYPE_BIND, false, kMadeByLibrary, create<OCIBind>, nullptr, destroy<OCIBind>},
    {OCI_HTYPE_DEFINE, false, kMadeByLibrary, create<OCIDefine>, nullptr, destroy<OCIDefine>},
    {OCI_HTYPE_SERVER, false, OCI_HTYPE_ENV, create<OCIServer>, teardown_server, destroy<OCIServer>},
    {OCI_HTYPE_SESSION, false, OCI_HTYPE_ENV, create<OCISession>, teardown_session, destroy<OCISession>},
    {OCI_HTYPE_TRANS, false, OCI_HTYPE_ENV, create<OCITrans>, nullptr, destroy<OCITrans>},
    {OCI_HTYPE_DIRPATH_CTX, false, OCI_HTYPE_ENV, create<OCIDirPathCtx>, nullptr, destroy<OCIDirPathCtx>},
    {OCI_HTYPE_DIRPATH_COLUMN_ARRAY, false, OCI_HTYPE_DIRPATH_CTX, create<OCIDirPathColArray>, nullptr,
     destroy<OCIDirPathColArray>},
    {OCI_HTYPE_DIRPATH_STREAM, false, OCI_HTYPE_DIRPATH_CTX, create<OCIDirPathStream>, nullptr,
     destroy<OCIDirPathStream>},
    {OCI_DTYPE_PARAM, true, kMadeByLibrary, create<OCIParam>, nullptr, destroy<OCIParam>},
    {OCI_DTYPE_ROWID, true, OCI_HTYPE_ENV, create<OCIRowid>, nullptr, destroy<OCIRowid>},
    {OCI_DTYPE_INTERVAL_YM, true, OCI_HTYPE_ENV, create<OCIInterval>, nullptr, destroy<OCIInterval>},
    {OCI_DTYPE_INTERVAL_DS, true, OCI_HTYPE_ENV, create<OCIInterval>, nullptr, destroy<OCIInterval>},
    {OCI_DTYPE_TIMESTAMP, true, OCI_HTYPE_ENV, create<OCIDateTime>, nullptr, destroy<OCIDateTime>},
    {OCI_DTYPE_TIMESTAMP_TZ, true, OCI_HTYPE_ENV, create<OCIDateTime>, nullptr, destroy<OCIDateTime>},
    {OCI_DTYPE_TIMESTAMP_LTZ, true, OCI_HTYPE_ENV, create<OCIDateTime>, nullptr, destroy<OCIDateTime>},
};

}  // namespace

// The result points into the static table, so it stays valid and is not freed. An unknown number,
// 0 included, gives null.
const HandleKind* handle_kind(ub4 type) {
    for (const HandleKind& kind : kKinds) {
        if (kind.type == type) return &kind;
    }
    return nullptr;
}

HandleHeader* handle_make(const HandleKind& kind, OCIEnv* env, HandleHeader* parent) {
    HandleHeader* handle = kind.create();
    // An environment is its own owner.
    if (kind.type == OCI_HTYPE_ENV) env = static_cast<OCIEnv*>(handle);
    // This takes the registry mutex, so handle_make must not be called with it held. Lookups can
    // find the handle from here on.
    registry_add(handle, kind.type, env, parent);
    return handle;
}

}  // namespace zeloci
