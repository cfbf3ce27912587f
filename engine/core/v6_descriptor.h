// Opening a V6 descriptor: its blocks read from a host stream, its
// connection values turned into the library's options, its column records
// into the suite's column descriptions and client columns, those given to
// the read statement in place of a describe, and single names out of the
// column records for ZELGATE.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/describe.h"
#include "engine/core/gate_records.h"
#include "engine/core/v6_records.h"

// Reads the header, the descriptor record, its column records and its
// clause lines from the stream into blocks of the table's pool (slot 577).
// With clause lines, *clause_text and *clause_length receive them and
// ZELGATE analyses them; without, they receive NULL and 0.
Status stream_read_block(void* stream, TableHandle* table, char** clause_text, int32_t* clause_length,
                         V6Block** block);

// USER, PASSWORD and PATH into a new Libname table of the library, the
// table name into the TableHandle, the column count into its ColumnList,
// and INSERTBUFF and UPDATEBUFF of 1 (slot 536). 0x80121008 when PATH
// could not be converted, after everything else was done.
Status orv6vw(TableHandle* table, V6Block* block);

// The column records into the BindItems of the table's ColumnList and
// CliColumns of their own (slot 578); *column_records receives the records.
Status or6ivar(TableHandle* table, V6Block* block, ACDATA** column_records);

// Gives the read statement the column descriptions of ZELGATE's second
// ColumnList in place of a describe; an update open's hidden ROWID is
// described and gets the BindItem after them (slot 588).
Status orv6fmt(TableHandle* table);

// The second format name and the column name of column record n (from 0),
// without trailing blanks, as {length, 0, text} (slots 576 and 592).
Status acdata_format_name(const ACDATA* records, int32_t n, ColumnNameOut* text);
Status acdata_column_name(const ACDATA* records, int32_t n, ColumnNameOut* text);
