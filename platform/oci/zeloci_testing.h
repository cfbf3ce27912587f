// Entries of the zeloci library for its own tests only; no client code
// calls them.
#pragma once

#include "oci.h"

// Runs one SQL text on the session of a service context as a server call
// (journalled, counted, open to fault injection and to OCIBreak), with the
// transaction rules of statements: INSERT, UPDATE, DELETE and MERGE are
// changes, CREATE, DROP, ALTER and TRUNCATE commit before they run. The
// first column of the first row, when there is one, goes to *first_value
// (0 otherwise). "SELECT zeloci_wait_for_break()" runs until broken.
ZELOCI_API sword zeloci_test_execute(OCISvcCtx* svchp, OCIError* errhp, const char* sql, sb8* first_value);
