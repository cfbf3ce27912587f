// Pieces that connection open, close and the information lists share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/engine_vector.h"
#include "engine/core/gate_records.h"

// The DBMS form of an option: NULL when the option has no value.
const OptionText* option_dbms_text(const OptionEntry* entry);
// Length of a DBMS form, 0 for none.
int32_t option_dbms_length(const OptionEntry* entry);

// The cell of the connection slot table that holds connection number n's
// ConnectionRecord; NULL when the table has none.
ConnectionRecord** connection_cell(EngineHandle engine, int32_t number);

// Bytes of a record whose texts were copied in: the fixed part and every
// copy's room.
size_t connection_record_bytes(const ConnectionRecord* record);
// Wipes the record (its copies hold the password) and frees it through the
// engine pool with size -1 and flags 4.
void connection_record_discard(EngineHandle engine, ConnectionRecord* record, size_t bytes);
