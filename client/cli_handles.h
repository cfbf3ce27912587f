// Allocation, release and attributes of OCI handles: the call patterns that
// several operations of the layer share, each written here once. They return
// the raw OCI status; the caller applies the capture rule.
#pragma once

#include <cstring>

#include "client/cli_records.h"
#include "platform/oci/oci.h"

// A new handle of `type` under `parent` into *handle.
inline sword cli_handle_alloc(void* parent, void** handle, ub4 type) {
    return OCIHandleAlloc(parent, handle, type, 0, nullptr);
}

// Frees the handle in *field, when there is one, and clears the field once
// it is freed; an empty field is a success.
inline sword cli_handle_free(void** field, ub4 type) {
    if (*field == nullptr) return OCI_SUCCESS;
    sword status = OCIHandleFree(*field, type);
    if (status == OCI_SUCCESS) *field = nullptr;
    return status;
}

// Sets an attribute: a text with its byte length, or a handle with size 0.
inline sword cli_attr_set(void* target, ub4 target_type, const void* value, ub4 size, ub4 attribute,
                          OCIError* error) {
    return OCIAttrSet(target, target_type, const_cast<void*>(value), size, attribute, error);
}

// Reads a fixed-width attribute into *value, whose width the attribute fixes.
inline sword cli_attr_get(const void* target, ub4 target_type, void* value, ub4 attribute, OCIError* error) {
    return OCIAttrGet(target, target_type, value, nullptr, attribute, error);
}

// Calls whose failure the layer ignores still count as done when they end
// with information.
inline bool cli_oci_ok(sword status) { return status == OCI_SUCCESS || status == OCI_SUCCESS_WITH_INFO; }

// The OCI handles a record holds, typed for the calls that take them.
inline OCISvcCtx* cli_service_of(const CliConnection* conn) {
    return static_cast<OCISvcCtx*>(conn->service_context);
}
inline OCIStmt* cli_statement_of(const CliStatement* stmt) { return static_cast<OCIStmt*>(stmt->statement); }
inline OCIError* cli_error_of(const CliStatement* stmt) { return static_cast<OCIError*>(stmt->error.error_handle); }

// Prepares a NUL-terminated SQL text in native syntax; nothing is executed.
inline sword cli_stmt_prepare_text(OCIStmt* statement, OCIError* error, const char* sql) {
    auto length = static_cast<ub4>(std::strlen(sql));
    return OCIStmtPrepare(statement, error, reinterpret_cast<const OraText*>(sql), length, OCI_NTV_SYNTAX,
                          OCI_DEFAULT);
}

// Executes a prepared statement from row 0 without snapshots.
inline sword cli_stmt_execute(OCISvcCtx* service, OCIStmt* statement, OCIError* error, ub4 iterations,
                              ub4 row_offset, ub4 mode) {
    return OCIStmtExecute(service, statement, error, iterations, row_offset, nullptr, nullptr, mode);
}
