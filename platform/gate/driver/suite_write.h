// The suite side of the write road, as ZELGATE drives it:
//   create and fill: ordspar -> dataset_option_defaults -> oropen (output) ->
//     the suite's ColumnList -> orovar -> table_exists -> oroload ->
//     insert_row for each row -> orforc -> ordesct -> orclose;
//   insert into a table that exists: oropen (output) -> orqall -> describe ->
//     insert_row for each row -> orforc -> ordesct -> orclose;
//   update and delete the rows of a table: oropen (update) -> orqall ->
//     describe -> ordesct -> the SELECT of the columns and the hidden ROWID
//     (orqacol, the table reference, orqacls) -> describe -> orgbfi ->
//     select_execute -> fetch_next_row, then update_row or ordel on the row
//     just read -> orforc -> end_read -> orgbft -> ordesct -> orclose;
// and the table's own DDL: drop (ordelm), existence test (table_exists) and
// rename (orrnmm) on an open of the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gate/driver/suite.h"
#include "platform/gate/driver/suite_read.h"

// One column of a data set the suite writes into a new table.
struct SuiteNewColumn {
    std::string name;
    uint8_t kind = kBindKindNumeric;   // kBindKind*
    int32_t length = 8;                // character: bytes in the row; by reference: characters
    std::string format;                // "DATE", "DATETIME", "TIME", "F" or "" (a plain w.d)
    int32_t format_width = 0;
    int32_t format_decimals = 0;
    std::string label;
    bool raw_bytes = false;
};

// A table open for writing, with the suite's row buffer.
struct SuiteWrite {
    SuiteTableOptions table;
    std::vector<uint64_t> row;         // 8-byte aligned; the BindItems' offsets point into it
    std::vector<std::string> texts;    // the by-reference values of the row being written
    bool described = false;            // the ColumnList came from a describe
    bool open = false;
    bool state_released = false;      // the last close gave the engine's TableState back
};

// ordspar, defaults and oropen (output) of the named table; request flags
// (kRequestGlobalTemporary, ...) are set on the TableHandle before the open.
Status suite_write_open(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                        const std::string& dataset_options, SuiteWrite* write, uint32_t request_flags = 0);
// The suite's ColumnList from its column descriptions (ZELGATE marks each
// item's format), then orovar.
Status suite_write_map_columns(SuiteWrite* write, const std::vector<SuiteNewColumn>& columns);
// table_exists with the existence-test field set: 0 exists, -12345 absent.
Status suite_write_table_exists(SuiteWrite* write);
// oroload.
Status suite_write_create(SuiteWrite* write);
// orqall and ZELGATE's describe: the ColumnList of the table as it is.
Status suite_write_describe(SuiteWrite* write);
// The row into the suite's row buffer by the BindItems, then insert_row.
// A numeric value marked missing is the suite's missing value; a text is
// blank-padded (character) or referenced with its length (by reference).
Status suite_write_row(SuiteWrite* write, const SuiteRow& values);
// orforc and orrlbk.
Status suite_write_commit(SuiteWrite* write);
Status suite_write_rollback(SuiteWrite* write);
// ordesct (the columns' release), orclose with the close outcome word, and
// the table's records; the first failure.
Status suite_write_close(SuiteWrite* write, uint32_t close_outcome = 0);

// A table open for update, its read in progress; the read's row buffer is
// the suite's row that update_row is given.
struct SuiteUpdate {
    SuiteTableOptions table;
    SuiteRead read;
    std::vector<std::string> texts;    // the by-reference values of the row being written
    bool described = false;
    bool reading = false;
};

// The open for update of the named table, up to the started read; request
// flags (kRequestChangedColumnsOnly, kRequestRebuildUpdate) are set on the
// TableHandle before the open.
Status suite_update_open(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                         const std::string& dataset_options, SuiteUpdate* update, uint32_t request_flags = 0);
// fetch_next_row: 0 with the row's values, 2049 at the end of data.
Status suite_update_next(SuiteUpdate* update, SuiteRow* row);
// The values into the suite's row (a shorter list leaves the rest as read),
// then update_row. With changed given, ZELGATE marks the columns whose entry
// is true as changed and counts them in the ColumnList.
Status suite_update_row(SuiteUpdate* update, const SuiteRow& values, const std::vector<bool>* changed = nullptr);
// ordel on the row just read.
Status suite_delete_row(SuiteUpdate* update);
Status suite_update_commit(SuiteUpdate* update);
// end_read, orgbft, ordesct, orclose and the table's records; the first
// failure.
Status suite_update_close(SuiteUpdate* update, uint32_t close_outcome = 0);

// The create-and-fill road; *existed tells that the table was there, in
// which case nothing is created or written.
Status suite_create_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                          const std::string& dataset_options, const std::vector<SuiteNewColumn>& columns,
                          const std::vector<SuiteRow>& rows, bool* existed);
// The insert road into a table that exists.
Status suite_insert_rows(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                         const std::string& dataset_options, const std::vector<SuiteRow>& rows);

// The table's own DDL, each on an open of the named table.
Status suite_drop_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                        const std::string& dataset_options = "", uint32_t request_flags = 0);
Status suite_table_exists(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                          const std::string& dataset_options = "");
Status suite_rename_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& old_name,
                          const std::string& new_name);
