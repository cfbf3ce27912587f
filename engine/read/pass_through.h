// Pass-through execute: one SQL text that the caller hands over runs once,
// without prepare, describe or fetch (slot 534). The suite's EXEC form of a
// procedure call becomes an anonymous block.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// The statement touched no row (message 75/50 in the DBMS error block).
constexpr Status kNotePassThroughNoRow = status_from_bits(0x04025855u);    // 75/85
// Oracle failed the statement (insert: the DBMS text).
constexpr Status kStatusPassThroughFailed = status_from_bits(0x8002580Cu);  // 75/12

// Runs `text` (NUL-terminated, changed in place when it is enclosed in
// double quotes) on the connection of the open table through the read
// statement's client statement. 0, kNotePassThroughNoRow,
// kStatusPassThroughFailed, 0x80000803 without memory for an EXEC block,
// or ZELGATE's failure to format the DBMS text.
Status orexec(TableHandle* table, char* text);
