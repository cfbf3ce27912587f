// The suite side of the read road: a table of a connected library is
// opened, its SELECT of all columns is prepared and described, the suite's
// row buffer is set up, the query runs and its rows are fetched one by one
// into the suite's values until the end of data, and everything is given
// back in ZELGATE's order:
//   ordspar -> dataset_option_defaults -> oropen -> orqall -> orprep ->
//   describe (ordesci, ornvar, ordesca, ordesc, ordtfmt) -> orgbfi ->
//   select_execute -> fetch_next_row until 2049 -> end_read -> orgbft ->
//   ordesct -> orclose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gate/driver/suite.h"

// One described column as the suite sees it.
struct SuiteColumn {
    std::string name;
    uint8_t kind = 0;            // kBindKind*
    int32_t length = 0;          // the value's length in the suite's row
    std::string format;          // trailing blanks cut
    int32_t format_width = 0;
    int32_t format_decimals = 0;
    std::string informat;
    int32_t informat_width = 0;
    int32_t informat_decimals = 0;
    uint8_t dbms_type = 0;
    int32_t date_class = 0;      // set by ZELGATE's format hook
};

// One value of a row.
struct SuiteValue {
    bool missing = false;        // a numeric column's missing value
    double number = 0;           // numeric columns (dates, times and intervals too)
    std::string text;            // character columns: the suite's field, or the referenced text
    bool null_reference = false; // a by-reference column whose value is NULL
    bool cut = false;            // the conversion flag was set for this row
};
using SuiteRow = std::vector<SuiteValue>;

// One value read from its place in a suite row.
SuiteValue suite_value_at(const BindItem& item, const uint8_t* area);

// Gives back a table the road opened: its columns when it was described
// (ordesct), then orclose and the table's records; the first failure, s
// when it is one.
Status suite_read_close_table(SuiteTableOptions* table, bool described, Status s);

// ZELGATE's describe of the read statement's current text: orprep, then the
// describe call-backs and ordtfmt (ZELGATE's describe service).
Status suite_read_describe(SuiteTableOptions* table);
// The described columns.
std::vector<SuiteColumn> suite_read_columns(const SuiteTableOptions* table);
// ordesct, and ZELGATE's column list is released.
Status suite_read_release_columns(SuiteTableOptions* table);

// A read in progress: the suite's row buffer, which the BindItems point
// into until the read ends.
struct SuiteRead {
    SuiteTableOptions* table = nullptr;
    std::vector<uint64_t> row;   // 8-byte aligned
    bool executed = false;
    bool buffers = false;
};
// Makes the row buffer, orgbfi with it, then select_execute.
Status suite_read_start(SuiteTableOptions* table, SuiteRead* read);
// fetch_next_row: 0 with the row's values, 2049 at the end of data, or the
// failure.
Status suite_read_next(SuiteRead* read, SuiteRow* row);
// end_read (when the query ran), then orgbft; the first failure.
Status suite_read_end(SuiteRead* read);

// The whole road for the table; the first failure is returned, and what was
// opened is given back all the same.
struct SuiteReadResult {
    std::vector<SuiteColumn> columns;
    std::vector<SuiteRow> rows;
};
Status suite_read_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                        const std::string& dataset_options, SuiteReadResult* result);
// The columns and every row of a described table, read to the end.
Status suite_read_all(SuiteTableOptions* table, SuiteReadResult* result);
// The describe road alone: open, SELECT of all columns, describe, release,
// close.
Status suite_describe_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                            const std::string& dataset_options, std::vector<SuiteColumn>* columns);
