// SQL statements run on a library's connection through the client layer's
// execute immediate, each committed: how the demonstration and the tests
// make and fill tables while the engine's pass-through is not built.
#pragma once

#include <string>

#include "platform/gate/driver/suite.h"

// Runs one complete statement and commits (an UPDATE or DELETE that
// touches no row counts as run). 0, or the client layer's result
// (the negated Oracle error) with Oracle's text in *message when given.
int32_t suite_library_run_sql(SuiteLibrary* library, const std::string& sql, std::string* message = nullptr);
