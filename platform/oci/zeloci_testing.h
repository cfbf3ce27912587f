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

// Sets the gathered statistics a fixture wants the catalogue to show:
// NUM_ROWS (and LAST_ANALYZED) of OWNER.TABLE in ALL_TABLES, or of one of
// its partitions in ALL_TAB_PARTITIONS when partition is not null. Names
// are exact. ORA-00942 for a table the dictionary does not hold, ORA-02149
// for an unknown partition.
ZELOCI_API sword zeloci_test_set_statistics(OCISvcCtx* svchp, OCIError* errhp, const char* owner, const char* table,
                                            const char* partition, sb8 num_rows);
