// The pieces of a whole-query statement that only the engine knows, written
// into ZELGATE's SqlPiece: qualified table names, Oracle column names,
// date, time and interval constants, the Oracle form of suite functions,
// hints and post-statement options, and the words around CREATE TABLE.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"

// [schema.]table[@link], each part quoted when the library quotes table
// names; request flag 0x20 also fills the separate name fields.
Status ordjqtb(GateConnectionContext* context, const char* name, int32_t length, SqlPiece* piece);
// The Oracle name of the node's column named by its suite name or, failing
// that, by its Oracle name; 8 when there is none.
Status ordjnam(GateQueryNode* node, const char* name, int32_t length, SqlPiece* piece);
// Date, time and datetime literals.
Status ordjdat(GateConnectionContext* context, double value, SqlPiece* piece);
Status ordjtim(GateConnectionContext* context, double value, SqlPiece* piece);
Status ordjdtm(GateConnectionContext* context, double value, SqlPiece* piece);
// A date as its day count; a time or datetime as NUMTODSINTERVAL seconds.
Status ordjdin(GateConnectionContext* context, double value, SqlPiece* piece);
Status ordjtin(GateConnectionContext* context, double value, SqlPiece* piece);
Status ordjdtn(GateConnectionContext* context, double value, SqlPiece* piece);
// The Oracle form of a suite function the engine writes itself; length 0
// when the map's own text serves.
Status oripfnc(GateConnectionContext* context, FunctionCall* call);
// Hints or post-statement options of a data set; post-statement options of
// the library.
Status ordjdso(SqlPiece* piece);
Status ordjlno(SqlPiece* piece);
// CREATE [GLOBAL TEMPORARY] and ON COMMIT PRESERVE ROWS.
Status create_table_words(GateConnectionContext* context, SqlPiece* piece);

using OrdjqtbFn = Status (*)(GateConnectionContext* context, const char* name, int32_t length, SqlPiece* piece);
using OrdjnamFn = Status (*)(GateQueryNode* node, const char* name, int32_t length, SqlPiece* piece);
using PieceValueFn = Status (*)(GateConnectionContext* context, double value, SqlPiece* piece);
using OripfncFn = Status (*)(GateConnectionContext* context, FunctionCall* call);
using PieceOptionsFn = Status (*)(SqlPiece* piece);
using CreateTableWordsFn = Status (*)(GateConnectionContext* context, SqlPiece* piece);
