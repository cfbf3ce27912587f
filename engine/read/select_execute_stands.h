// Steps of the SELECT execute that belong to rooms not built yet: the key
// binding of a keyed read, the flush of an update open's buffered rows, and
// the transaction mode and locks of an open. Until they land, these stands
// do what a plain read needs (nothing) and refuse every case in which the
// real step would act, so that no read runs without the locks or the
// transaction it asked for.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// Converts the new key value into the bind buffers and binds them.
Status ordxgti(TableHandle* table, GateKeyRequest* keys, void* argument3, void* argument4);
// Executes the rows an update open still holds in its buffers.
Status orflush(TableHandle* table);
// Sets up the transaction mode and the locks the open asks for.
Status orlock(TableHandle* table);
