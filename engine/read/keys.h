// Reading a table through a key: the catalogue query that lists an index's
// columns (orqidx, slot 559), the match of each listed column against the
// table's columns (orfmidx, slot 560), the WHERE clause and bind columns of
// a keyed read (ordxset, slot 555), and the binding of each new key value
// before the SELECT runs again (ordxgti).
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"

// A listed column that the table does not have.
constexpr Status kStatusIndexColumnNotInTable = status_from_bits(0x80121047u);  // 578/71
// The key value could not be bound (insert: the DBMS text).
constexpr Status kStatusKeyBindFailed = status_from_bits(0x8002580Eu);          // 75/14

// The bind buffer of a date, time or datetime key: the longest text the
// datetime format writes with nine fraction digits, and its NUL.
constexpr uint32_t kKeyDatetimeBindWidth = 30;
// An Oracle 8 server takes no longer text key than this (its NUL counted).
constexpr uint32_t kOracle8KeyTextWidth = 21;

// Appends the query of index names and their columns to the read
// statement's SQL buffer: the index the data set names, or every index of
// the table `name` (DBMS encoding). 0, or the first failing append.
Status orqidx(TableHandle* table, const OptionText* name);

// Matches one listed index column against `columns` (the table's list):
// the names given, or, when index_name is NULL, the index name and column
// name of the row fetch_next_row delivered last from the index query of
// this table's read statement. On a match `out` receives copies of both
// names from the table's pool and the column's BindItem.
Status orfmidx(TableHandle* table, GateIndexColumn* out, const OptionText* index_name,
               const OptionText* column_name, ColumnList* columns);

// Writes the key's WHERE clause into the key request's SQL buffer and gives
// the read statement's bind set one bind column per key column, with row
// arrays for one row. Once per open.
Status ordxset(TableHandle* table, GateKeyRequest* keys);

// Converts the key request's key value into the bind columns and binds
// them under the connection lock; the new-key-value count becomes 0. 2049
// when a text key is too long for an Oracle 8 server (the read then
// delivers no rows). The two further arguments are not read.
Status ordxgti(TableHandle* table, GateKeyRequest* keys, void* argument3, void* argument4);

using OrqidxFn = Status (*)(TableHandle* table, const OptionText* name);
using OrfmidxFn = Status (*)(TableHandle* table, GateIndexColumn* out, const OptionText* index_name,
                             const OptionText* column_name, ColumnList* columns);
using OrdxsetFn = Status (*)(TableHandle* table, GateKeyRequest* keys);
