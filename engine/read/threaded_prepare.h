// The call-backs that run once per threaded read, on the thread that drives
// it: the shared context, ZELGATE's questions about the engine, and the
// release of the context.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/read/threaded_records.h"

// Builds the XotReadContext of the read (slot 607): credentials, rows per
// buffer, column count, and the pre- and post-statement when ZELGATE gave
// them in EXEC form.
Status xot_prepare(TableHandle* table, XotReadRequest* read);
// Frees the converted statements and the context (slot 610); 0.
Status xot_free(TableHandle* table, XotReadRequest* read);

// Answers of oryoeinf (slot 611).
constexpr int32_t kXotInfoOne = 92;
constexpr int32_t kXotInfoMinusOne = 93;
constexpr int32_t kXotInfoGivenOptions = 138;
// The list of code 138: a 16-bit count, then entries of 34 bytes.
constexpr int32_t kXotOptionNameBytes = 32;
struct XotOptionName {
    int16_t length;
    char name[kXotOptionNameBytes];
};
static_assert(sizeof(XotOptionName) == 34);
// Entries the list can hold at most.
constexpr int32_t kXotGivenOptionsMax = 17;
constexpr int32_t kXotGivenOptionsBytes = 2 + kXotGivenOptionsMax * static_cast<int32_t>(sizeof(XotOptionName));

Status oryoeinf(GateRequest* request, int32_t code, void* out);

// Results of exec_to_plsql_block.
constexpr int32_t kExecConverted = 1;
constexpr int32_t kExecNotExecForm = 0;
constexpr int32_t kExecFailed = -1;
// "EXEC[UTE] call" becomes "begin  call; end;" in a pool block (NUL-ended)
// of *out_length + 1 bytes; a text not in that form is left alone.
int32_t exec_to_plsql_block(const char* text, HostPool* pool, char** out, int32_t* out_length);
