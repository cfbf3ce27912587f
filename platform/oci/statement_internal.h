// What the statement calls share: the front's view of a session, cursors,
// binding a row of the bind arrays, writing a row into the define arrays,
// and the Oracle errors of failed statements.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "errors.h"
#include "handles.h"
#include "sql_front.h"

namespace zeloci {

// ---- Sessions (statement_cursor.cpp) ------------------------------------------

// What the front needs of a session: its connection, schemas, links,
// release, type rules and identifier limit.
FrontContext front_context(OCISession* session);

// Gives a statement a cursor on a session, replacing the one it had.
void statement_set_cursor(OCIStmt* stmt, OCISession* session, sqlite3_stmt* cursor, const std::string& sql);
// Closes the statement's cursor (takes the registry lock).
void statement_close_cursor(OCIStmt* stmt);
// At session end: every cursor on the session's connection is closed.
void session_close_cursors_locked(OCISession* session);

// The parameter descriptors of a described select list.
void statement_set_select_list(OCIStmt* stmt, const std::vector<SelectColumn>& columns);

// ---- Value transfer (value_transfer.cpp) --------------------------------------

// Binds row `row` of a bind's arrays as SQLite parameter `index`.
bool bind_value(sqlite3_stmt* cursor, int index, const RowArrays& arrays, ub4 row, ub2 client_charset,
                OraError* error);

enum class DefineOutcome : uint8_t { kDone, kTruncated, kFailed };

// Writes column `column` of the cursor's current row into row `row` of a
// define's arrays, converting from the column's Oracle type (`value_class`,
// from ValueClass) to the define's external type.
DefineOutcome define_value(sqlite3_stmt* cursor, int column, const ParamInfo& described, uint8_t value_class,
                           const RowArrays& arrays, ub4 row, ub2 client_charset, OraError* error);

// The row slot of an array: base + row * skip (null when there is no array).
inline char* row_slot(void* base, ub4 skip, ub4 row) {
    return base ? static_cast<char*>(base) + static_cast<size_t>(skip) * row : nullptr;
}

// ---- Binds and defines (binds.cpp, defines.cpp) -----------------------------------

// Binds row `row` of every placeholder the plan uses; ORA-01008 for a
// placeholder without a bind.
bool bind_row(OCIStmt* stmt, sqlite3_stmt* cursor, const FrontPlan& plan, ub4 row, OraError* error);
// Writes the cursor's current row into row `row` of the defines. False on
// a conversion failure; *truncated when a value was cut.
bool define_row(OCIStmt* stmt, ub4 row, bool* truncated, OraError* error);
// ORA-01007 when a define names a position beyond the select list.
bool defines_fit(OCIStmt* stmt, OraError* error);
bool has_defines(const OCIStmt* stmt);

// ---- Fetching (statement_fetch.cpp) ------------------------------------------------

// Fetches up to `rows` rows of the open query into rows 0.. of the
// defines: OCI_NO_DATA (ORA-01403 in the error handle) when the rows end
// within the call, OCI_ERROR with ORA-01406 when a value was cut.
sword fetch_rows(OCIStmt* stmt, OCISession* session, OCIError* err, ub4 rows);

// ---- Errors of statements (statement_errors.cpp) -----------------------------------

// The Oracle error of a failed step: ORA-01013 after a break; a constraint
// failure named as Oracle names it (the plan's written table tells which
// constraint); else the SQLite error's mapping. Keeps the transaction
// state in step with SQLite's.
OraError statement_error(OCISession* session, const FrontPlan& plan, int rc);

}  // namespace zeloci
