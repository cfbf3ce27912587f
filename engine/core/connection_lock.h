// The ConnectionLock around each short client call on a connection. The
// lock record is zero when its ConnectionRecord is allocated; the host's
// slow path sets it up on first use. Once set up, a free and uncontended
// lock is taken and given back on the spot with a node of the host's free
// list; every other case goes through the host's lock services.
//
// Only the task thread takes ConnectionLocks, so the fast path may use the
// kernel's free list without synchronisation. Each region holds exactly one
// client call.
#pragma once

#include "common/host_kernel.h"
#include "common/status.h"
#include "engine/core/engine_vector.h"
#include "engine/core/gate_records.h"

Status connection_lock_take(HostLock* lock);
Status connection_lock_give_back(HostLock* lock);

// True when ZELGATE asked for connection locking (engine flag 0x40).
bool connection_locking_on(EngineHandle engine);

// The pair as every short client call uses it: take and give back only when
// connection locking is on.
Status connection_lock_enter(EngineHandle engine, ConnectionRecord* connection);
Status connection_lock_leave(EngineHandle engine, ConnectionRecord* connection);
