// Constants and column references in generated SQL: the converters that
// ZELGATE asks, operand by operand, how to write a WHERE clause it passes
// down to Oracle, and the helpers that the other writers of generated SQL
// share with them.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"

class SqlAppender;

// Date, time and datetime constants as TO_DATE / TO_TIMESTAMP literals.
Status orcvdat(PassDownOperand* operand, void* ignored, PassDownContext* context);
Status orcvtim(PassDownOperand* operand, void* ignored, PassDownContext* context);
Status orcvdtm(PassDownOperand* operand, void* ignored, PassDownContext* context);
// A column reference; marks the column as the table's current column.
Status orcvnam(PassDownOperand* operand, void* ignored, PassDownContext* context);
// Classifies the operand's column (kColumnClass*), stores the class in the
// operand and returns it.
Status ortgnam(PassDownOperand* operand, PassDownContext* context, void* query);
// A character constant as the read statement's constant bind.
Status orcvchr(PassDownOperand* operand, PassDownContext* context);
// A number compared with the current (interval) column, as an interval
// expression into output (at most 58 bytes, no terminator).
Status orcvdbl(TableHandle* table, double value, char* output);
// Date, time and datetime constants compared with numbers or intervals: a
// day count, or NUMTODSINTERVAL of the seconds.
Status orcvdin(PassDownOperand* operand, void* ignored, PassDownContext* context);
Status orcvtin(PassDownOperand* operand, void* ignored, PassDownContext* context);
Status orcvdtn(PassDownOperand* operand, void* ignored, PassDownContext* context);

using PassDownConverterFn = Status (*)(PassDownOperand* operand, void* ignored, PassDownContext* context);
using OrtgnamFn = Status (*)(PassDownOperand* operand, PassDownContext* context, void* query);
using OrcvchrFn = Status (*)(PassDownOperand* operand, PassDownContext* context);
using OrcvdblFn = Status (*)(TableHandle* table, double value, char* output);

// ---------------------------------------------------------------------------
// Shared with the other writers of generated SQL.
// ---------------------------------------------------------------------------

// Whether the connection's server is an Oracle 8 one.
bool connection_is_oracle8(const ConnectRequest* request);

// Column names are quoted, except those of an output-mapped table whose
// data set does not ask to keep names as they are.
bool column_names_quoted(const TableHandle* table);

// Copies a text made in the host encoding into the DBMS encoding of the
// engine, into room bytes at out. Under a multi-byte host encoding a failure
// other than lack of memory keeps the text as it is; any other failure is
// 0x80121008.
Status transcode_for_dbms(EngineHandle engine, const char* text, int32_t length, char* out, int32_t room,
                          int32_t* out_length);

// The text of a date (class 1), time (2) or datetime (3) constant in the
// DBMS encoding, as the literal of append_datetime_literal carries it. 512
// for a date with a fraction, and for a time or datetime with a fraction on
// an Oracle 8 server. text needs kDatetimeConstantBytes.
constexpr int32_t kDatetimeConstantBytes = 32;
Status datetime_constant_text(EngineHandle engine, double value, int32_t date_class, bool oracle8, char* text,
                              int32_t* length);

// Appends a text that stands between string quotes, every string quote in
// it doubled, so that the value cannot end the literal early.
void add_string_literal_body(SqlAppender& sql, const char* text, int32_t length);
