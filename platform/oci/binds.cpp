// OCIBindByName and OCIBindArrayOfStruct, and binding a row of the bind
// arrays for an execute.
#include <algorithm>
#include <cstring>

#include "statement_internal.h"

using namespace zeloci;

namespace zeloci {

bool bind_row(OCIStmt* stmt, sqlite3_stmt* cursor, const FrontPlan& plan, ub4 row, OraError* error) {
    for (size_t i = 0; i < plan.bind_names.size(); ++i) {
        const std::string& name = plan.bind_names[i];
        auto found = std::find_if(stmt->binds.begin(), stmt->binds.end(), [&](const OCIBind* b) { return b->name == name; });
        if (found == stmt->binds.end()) {
            *error = ora_error(kOraNotAllBound);
            return false;
        }
        if (!bind_value(cursor, static_cast<int>(i + 1), (*found)->arrays, row, stmt->env->charset_id, error)) return false;
    }
    return true;
}

}  // namespace zeloci

// Binds a placeholder by its name as written in the text (":\"COL\"", ":col",
// ":1"); one bind serves every occurrence. A name the text does not hold is
// ORA-01036. Binding a name again replaces its arrays.
ZELOCI_API sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, const OraText* placeholder,
                               sb4 placeh_len, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp,
                               ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode) {
    return guarded([&]() -> sword {
        OCIStmt* stmt = find_handle<OCIStmt>(stmtp, OCI_HTYPE_STMT);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!stmt || !err || !bindpp) return OCI_INVALID_HANDLE;
        error_clear(err);
        if (!placeholder) return error_set(err, kOraIllegalVariable);
        size_t length = placeh_len < 0 ? std::strlen(reinterpret_cast<const char*>(placeholder))
                                       : static_cast<size_t>(placeh_len);
        std::string name = normalise_bind_name(std::string_view(reinterpret_cast<const char*>(placeholder), length));
        if (std::find(stmt->placeholders.begin(), stmt->placeholders.end(), name) == stmt->placeholders.end()) {
            return error_set(err, kOraIllegalVariable);
        }
        auto found = std::find_if(stmt->binds.begin(), stmt->binds.end(), [&](const OCIBind* b) { return b->name == name; });
        OCIBind* bind = nullptr;
        if (found != stmt->binds.end()) {
            bind = *found;
        } else {
            bind = static_cast<OCIBind*>(handle_make(*handle_kind(OCI_HTYPE_BIND), stmt->env, stmt));
            bind->name = name;
            stmt->binds.push_back(bind);
        }
        row_arrays_reset(bind->arrays, valuep, value_sz, dty, indp, alenp, rcodep);
        *bindpp = bind;
        return OCI_SUCCESS;
    });
}

// Row r of the bind is at value + r * pvskip (indicator, length likewise);
// a skip of 0 gives every row the same slot.
ZELOCI_API sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 alskip,
                                      ub4 rcskip) {
    return guarded([&]() -> sword {
        OCIBind* bind = find_handle<OCIBind>(bindp, OCI_HTYPE_BIND);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!bind || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        row_arrays_skips(bind->arrays, pvskip, indskip, alskip, rcskip);
        return OCI_SUCCESS;
    });
}
