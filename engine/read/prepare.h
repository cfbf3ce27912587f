// Prepare and syntax check of the read statement's SQL text.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

// Prepares the read statement's text and describes its select list without
// running it (slot 587). A missing table answers -12345 only while the
// TableHandle's existence-test field is set.
Status orprep(TableHandle* table);
// Prepares the text and parses it without describing or running it
// (slot 627).
Status orsytxck(TableHandle* table);

// The SQL-text trace of a statement given to Oracle: under the first
// SQL-text trace byte, and under the second one for a connection that asks
// for it, the text is announced as "<verb> on connection n"; the statement
// gets the next trace number unless neither byte is on (or the text is a
// COMMIT WORK under the second byte only).
void announce_sql_text(TableHandle* table, EngineStatement* statement, const char* verb);

constexpr Status kStatusPrepareFailed = status_from_bits(0x80025805u);      // 75/5, inserts: DBMS text, SQL text
constexpr Status kStatusIdentifierTooLong = status_from_bits(0x801210AAu);  // 578/170, the same inserts
