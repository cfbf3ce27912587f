// The suite side of keys and indexes, as ZELGATE drives them:
//   index discovery: orqidx on an open of its own -> prepare, describe,
//     execute, fetch -> orfmidx for each fetched row against the table's
//     described columns;
//   keyed read: on a described table, ordxset writes the key's WHERE clause
//     into ZELGATE's key request -> ZELGATE appends it after " WHERE " to the
//     read statement's text and prepares it again -> for each key value the
//     value goes into the request, its new-key-value count is raised, and
//     select_execute (which binds it) and fetch_next_row read the rows.
#pragma once

#include <string>
#include <vector>

#include "platform/gate/driver/suite_read.h"

// One column of an index, as orfmidx matched it.
struct SuiteIndexColumn {
    std::string index;
    std::string column;
    int32_t position = -1;       // the column's place in the table's ColumnList, from 0
};

// Runs the index list of the table (opened as `table_name` with the data
// set options, named index or all indexes) on an open of its own and
// matches each row against the described columns of `table`. The first
// failure is returned; orfmidx's "no such column" ends the list too.
Status suite_index_columns(SuiteTableOptions* table, const std::string& table_name,
                           const std::string& dataset_options, std::vector<SuiteIndexColumn>* columns);

// A keyed read in progress: ZELGATE's key request with its WHERE clause,
// key list and key value, and the suite's row buffer.
struct SuiteKeyedRead {
    SuiteTableOptions* table = nullptr;
    SqlTextBuffer clause{};
    bool clause_made = false;
    std::vector<GateKeyItem> items;
    std::vector<uint64_t> key_value;  // 8-byte aligned
    GateKeyRequest request{};
    SuiteRead read;
};

// On a table whose SELECT is written and described: the key request for the
// named key columns (in key order; names as described), ordxset, the text
// with the clause prepared again, and the read buffers. The clause is kept
// in keyed->clause.
Status suite_keyed_read_start(SuiteTableOptions* table, const std::vector<std::string>& key_columns,
                              SuiteKeyedRead* keyed);
// One lookup: the key values (a number or missing for a numeric column, a
// text for a character column, blank-padded to its length) go into the key
// value and, with new_value, the new-key-value count is raised; then
// select_execute with the request, the rows until 2049 (the rows of a 2049
// from select_execute are none), and end_read.
Status suite_keyed_read_lookup(SuiteKeyedRead* keyed, const std::vector<SuiteValue>& key, std::vector<SuiteRow>* rows,
                               bool new_value = true);
// The read buffers and the clause given back.
Status suite_keyed_read_end(SuiteKeyedRead* keyed);
