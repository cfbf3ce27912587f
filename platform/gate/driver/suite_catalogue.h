// The suite side of a library's member list and of its key and statistics
// requests: ZELGATE opens a statement, has the engine write the listing or
// catalogue query (orqmem, orgtkey), then prepares, describes and fetches it
// like any query and gives everything back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gate/driver/suite_read.h"

// The member list of the library; the data-set options may give SCHEMA and
// DBLINK. sql (when given) receives the query the engine wrote.
Status suite_member_list(SuiteEngine* engine, SuiteLibrary* library, const std::string& dataset_options,
                         SuiteReadResult* result, std::string* sql = nullptr);

// A catalogue request of the kind (1 primary keys, 2 foreign keys, 3
// indexes, 4 row counts) with its values by position (qualifier, owner,
// table, -, foreign-key owner, foreign-key table); an empty value is not
// given.
Status suite_catalogue_query(SuiteEngine* engine, SuiteLibrary* library, int32_t kind,
                             const std::vector<std::string>& values, SuiteReadResult* result,
                             std::string* sql = nullptr);
