// Oracle's SQL functions over the kept value forms, and the library's own
// functions the front writes (store conversion, SYSDATE, EXTRACT, ROWID).
// Failures are raised as "ORA-nnnnn: text" messages, which the statement
// calls report as those Oracle errors.
#pragma once

#include <sqlite3.h>

#include <cstddef>

namespace zeloci {

// One function of the session's SQL function table.
struct SqlFunction {
    const char* name;
    int arguments;  // -1: any number
    bool deterministic;
    void (*scalar)(sqlite3_context*, int, sqlite3_value**);
    void (*step)(sqlite3_context*, int, sqlite3_value**);  // aggregates
    void (*final)(sqlite3_context*);
};

// The Oracle functions (to_date, trunc, mod, instr, ...) and the front's
// own (zeloci_store, zeloci_sysdate, zeloci_extract, zeloci_rowid, ...).
const SqlFunction* oracle_functions(size_t* count);

}  // namespace zeloci
