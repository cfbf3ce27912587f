// The suite side of pass-through: ZELGATE hands each statement of the SQL
// procedure's EXECUTE to the engine's orexec (slot 534) on a nameless open
// table of a connected library, as a writable copy of the text, and marks
// the user's statements as pass-through queries, which a user may
// interrupt where the connection allows it.
#pragma once

#include <string>

#include "platform/gate/driver/suite.h"

struct SuitePassThrough {
    SuiteTableOptions table;
    bool open = false;
};

// ordspar -> dataset_option_defaults -> oropen of a table without a name.
Status suite_pass_through_open(SuiteLibrary* library, SuitePassThrough* session);
// orexec on a copy of *text; *text then holds the copy as orexec left it.
// 0, the note 0x04025855 (no row touched; ZELGATE counts it as done) or the
// failure, whose message the host holds (suite_status_message).
Status suite_pass_through_execute(SuitePassThrough* session, std::string* text, bool pass_through_query = true);
// orclose, and the table's records are released.
Status suite_pass_through_close(SuitePassThrough* session);

// open, execute, close: the execute's result, or the first failure of the
// open or the close.
Status suite_execute_sql(SuiteLibrary* library, const std::string& sql, bool pass_through_query = true);
