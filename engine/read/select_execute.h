// Running the prepared SELECT of an open table, and the decision whether an
// I/O thread shall read ahead of the caller.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// The define or a bind of the read statement failed (DBMS text as insert).
constexpr Status kStatusSelectSetupFailed = status_from_bits(0x80025807u);
// The execute failed (DBMS text as insert).
constexpr Status kStatusSelectExecuteFailed = status_from_bits(0x8002580Cu);

// Pipelined-read codes of ZEL_BRIDGE_PIPELINEREAD beyond the words: a
// number given as such, and the range that sets the ring size.
constexpr int32_t kPipelineNumberGiven = -100010;
constexpr int32_t kPipelineMostBuffers = -100;
constexpr int32_t kPipelineDefaultBuffers = 4;

// Binds what the query needs, defines the select list onto the row arrays,
// settles the transaction mode, executes, and positions the read before its
// first row. keys (or NULL) carries a new key value of a keyed read; the two
// further arguments go to its binding unchanged.
Status select_execute(TableHandle* table, GateKeyRequest* keys, void* argument3, void* argument4);
