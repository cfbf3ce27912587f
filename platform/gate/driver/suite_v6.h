// The suite side of a V6 descriptor, the older stored table description,
// as ZELGATE opens one:
//   stream_read_block -> orv6vw (the connection values into the library's
//   options) -> connect -> oropen -> or6ivar -> the SELECT of the
//   descriptor's columns (orqacol on ZELGATE's second ColumnList, the table
//   reference, orqacls) -> orprep -> ornvar -> ordesca -> orv6fmt in place
//   of a describe -> orgbfi -> select_execute -> fetch_next_row.
// An update open then updates and deletes its rows as any other
// (suite_write.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/v6_records.h"
#include "platform/gate/driver/suite_write.h"

struct SuiteV6 {
    SuiteLibrary library;        // its options are the descriptor's
    SuiteUpdate open;            // the table and its read
    V6Block* block = nullptr;
    ACDATA* records = nullptr;   // what or6ivar handed back
    std::string clause;          // the stored clause lines
    bool connected = false;
    bool opened = false;
};

// A library of its own and the table's records, then the descriptor from
// the stream and orv6vw. ZELGATE's ColumnList gets room for the columns and
// an update open's ROWID.
Status suite_v6_read(SuiteEngine* engine, HostStream* stream, const std::string& dataset_options, SuiteV6* v6);
// Connects with the descriptor's values and opens the table it names, up
// to the started read.
Status suite_v6_open(SuiteV6* v6, uint32_t open_flags = kOpenRead);
// What was made, in reverse order; the first failure.
Status suite_v6_close(SuiteV6* v6, uint32_t close_outcome = 0);
