// OCIDefineByPos and OCIDefineArrayOfStruct, and writing a fetched row
// into the define arrays.
#include "statement_internal.h"

using namespace zeloci;

namespace zeloci {

// Tells whether at least one position has a define. The vector's size cannot answer this, since it
// may hold null gaps: defining just position 3 makes it three long with entries 0 and 1 null.
bool has_defines(const OCIStmt* stmt) {
    for (const OCIDefine* define : stmt->defines) {
        if (define) return true;
    }
    return false;
}

// Rejects a define past the end of the select list but tolerates null gaps there. With 2 columns
// and defines at positions 1 and 4, index 2 is skipped and index 3 fails.
bool defines_fit(OCIStmt* stmt, OraError* error) {
    if (stmt->defines.size() <= stmt->select_list.size()) return true;
    for (size_t i = stmt->select_list.size(); i < stmt->defines.size(); ++i) {
        if (stmt->defines[i]) {
            *error = ora_error(kOraNotInSelectList);
            return false;
        }
    }
    return true;
}

bool define_row(OCIStmt* stmt, ub4 row, bool* truncated, OraError* error) {
    // The smaller size bounds the loop: there may be fewer defines than columns, or null slots
    // beyond the last column.
    size_t count = stmt->defines.size() < stmt->select_list.size() ? stmt->defines.size() : stmt->select_list.size();
    for (size_t i = 0; i < count; ++i) {
        const OCIDefine* define = stmt->defines[i];
        if (!define) continue;
        DefineOutcome outcome = define_value(stmt->cursor, static_cast<int>(i), stmt->select_list[i],
                                             stmt->column_classes[i], define->arrays, row, stmt->env->charset_id, error);
        if (outcome == DefineOutcome::kFailed) return false;
        // Truncation does not end the row; the later columns are still written. The flag is set
        // but not cleared here, so the caller must start it at false.
        if (outcome == DefineOutcome::kTruncated) *truncated = true;
    }
    return true;
}

}  // namespace zeloci

// Defines the output of select-list position `position` (from 1). A new
// define at a position replaces the old one; defines stay across executes
// until the next prepare.
ZELOCI_API sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                                sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode) {
    return guarded([&]() -> sword {
        OCIStmt* stmt = find_handle<OCIStmt>(stmtp, OCI_HTYPE_STMT);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!stmt || !err || !defnpp) return OCI_INVALID_HANDLE;
        error_clear(err);
        if (position == 0) return error_set(err, kOraNotInSelectList);
        if (stmt->defines.size() < position) stmt->defines.resize(position, nullptr);
        OCIDefine*& define = stmt->defines[position - 1];
        if (!define) {
            define = static_cast<OCIDefine*>(handle_make(*handle_kind(OCI_HTYPE_DEFINE), stmt->env, stmt));
            define->position = position;
        }
        row_arrays_reset(define->arrays, valuep, value_sz, dty, indp, rlenp, rcodep);
        *defnpp = define;
        return OCI_SUCCESS;
    });
}

// Row r of the define is at value + r * pvskip (indicator, length and
// return code likewise).
ZELOCI_API sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 rlskip,
                                        ub4 rcskip) {
    return guarded([&]() -> sword {
        OCIDefine* define = find_handle<OCIDefine>(defnp, OCI_HTYPE_DEFINE);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!define || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        row_arrays_skips(define->arrays, pvskip, indskip, rlskip, rcskip);
        return OCI_SUCCESS;
    });
}
