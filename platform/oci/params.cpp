// OCIParamGet: parameter descriptors of a statement's select list and the
// items of a list parameter.
#include "errors.h"
#include "handles.h"

using namespace zeloci;

namespace {

// A new descriptor describing one select-list column, made under the
// statement so that it goes with it when the caller does not free it.
OCIParam* statement_param(OCIStmt* stmt, ub4 pos) {
    OCIParam* param = static_cast<OCIParam*>(handle_make(*handle_kind(OCI_DTYPE_PARAM), stmt->env, stmt));
    param->info = stmt->select_list[pos - 1];
    return param;
}

}  // namespace

// Position counts from 1; beyond the count is ORA-24334.
ZELOCI_API sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos) {
    return guarded([&]() -> sword {
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        HandleHeader* source = registry_find(hndlp, htype);
        if (!err || !source || !parmdpp) return OCI_INVALID_HANDLE;
        error_clear(err);
        *parmdpp = nullptr;
        if (htype == OCI_HTYPE_STMT) {
            OCIStmt* stmt = static_cast<OCIStmt*>(source);
            if (pos < 1 || pos > stmt->select_list.size()) return error_set(err, kOraNoDescriptor);
            *parmdpp = statement_param(stmt, pos)->self;
            return OCI_SUCCESS;
        }
        if (htype == OCI_DTYPE_PARAM) {
            OCIParam* list = static_cast<OCIParam*>(source);
            if (pos < 1 || pos > list->items.size()) return error_set(err, kOraNoDescriptor);
            *parmdpp = list->items[pos - 1]->self;
            return OCI_SUCCESS;
        }
        return OCI_INVALID_HANDLE;
    });
}
