// What the row call-backs (insert, update, delete) share: bind columns and
// their placeholders, the post-statement text, the prepare of a DML text
// with its trace, the bind under the connection lock, and the conversion of
// one suite value into a row of the bind arrays.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"
#include "engine/read/sql_text_common.h"
#include "engine/write/row_values.h"

constexpr Status kStatusBindFailed = status_from_bits(0x8002580Eu);  // 75/14, insert: DBMS text

// ":" and the name (then the suffix, when one is given), in identifier
// quotes when quoted (inner quotes doubled, as in the column list); false
// when it does not fit the placeholder field.
bool write_placeholder(EngineHandle engine, CliColumn* column, bool quote, const char* suffix = nullptr,
                       int32_t suffix_length = 0);

// {blank} hint text {blank}, when the data set gives hints.
void append_dml_hints(const TableHandle* table, SqlAppender& out);
// {blank} text {blank} with the text the user asked to append after a DML
// statement: the data set's, else the library's; nothing when neither was
// given.
void append_post_statement(const TableHandle* table, SqlAppender& out);
// The value expression of a bind column into sql: around its placeholder
// the literal of a DATE or TIMESTAMP column (with the item's date class) or
// the expression of an interval column, which also set the column's bind
// type; else the placeholder alone, and *plain is set.
Status append_value_expression(TableHandle* table, const BindItem& item, CliColumn* column, SqlTextBuffer* sql,
                               SqlAppender& out, bool* plain);

// The rows per execute: the data-set option when given, else the Libname
// option; at least 1, since the row arrays hold that many rows.
uint32_t dml_rows_per_execute(const TableHandle* table, int dataset_index, int libname_index);

// The engine's code for a failed client call, the DBMS text (and the SQL
// text when given) as its inserts.
Status dml_client_failure(TableHandle* table, int32_t native_code, Status code, const SqlTextBuffer* sql);

// Prepares the statement's text without the connection lock, timed when
// the table asks for it, with the SQL trace; note names the statement in
// the brief-trace note. A refused prepare gives 0x80025805 (kStatusPrepareFailed).
Status dml_prepare(TableHandle* table, EngineStatement* statement, const char* note);

// Binds the statement's bind set under the connection lock; a refused bind
// gives 0x8002580E.
Status dml_bind(TableHandle* table, EngineStatement* statement);

// Converts the item's value in the suite's row into row r of the bind
// column, by the column's external type.
Status convert_bind_value(TableHandle* table, const BindItem& item, CliColumn& column, const CliColumnSet& set,
                          uint64_t r, const uint8_t* row, const MissingText& missing);
