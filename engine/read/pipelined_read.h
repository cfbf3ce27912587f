// The pipelined read: an I/O thread that fetches ahead of the task into a
// ring of buffer slots, and the DEBUG tokens that steer it in development
// test mode.
//
// The ring itself is not built yet: ThreadIO_Init answers failure and leaves
// the control NULL, so a read chosen for read-ahead fetches directly, and
// ThreadIO_Term finds nothing to release.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

// Thread body of a read or of a write pipeline; it receives the control.
using ThreadIORoutine = Status (*)(ThreadIOControl* control);

// Set-up codes of ThreadIO_Init.
constexpr Status kThreadIOBothRoutines = -1;
constexpr Status kThreadIONoHeap = -2;
constexpr Status kThreadIONoThread = -10;

// Builds the ring of `slots` buffers of `rows` rows over the column set and
// starts the I/O thread running `read_routine` (or `write_routine`; exactly
// one may be given). 0, or a set-up code; on failure *control stays NULL.
Status ThreadIO_Init(ThreadIOControl** control, ConnectionRecord* connection, EngineStatement* statement,
                     CliColumnSet* column_set, CliColumnSet* stride_set, EngineGlobals* globals, uint32_t rows,
                     int32_t slots, uint32_t stop_on_error, ThreadIORoutine read_routine,
                     ThreadIORoutine write_routine, uint32_t simulated, uint32_t flag1, uint32_t flag2);
// Releases everything ThreadIO_Init made; -1 when *control is NULL. Always
// leaves *control NULL.
Status ThreadIO_Term(ThreadIOControl** control);
// The I/O thread's body on the read path.
Status thread_io_read_loop(ThreadIOControl* control);

// Reads the host's DEBUG option (development test mode): the token
// DISABLE_PIPELINED_READ clears *on, PLX_SIMULATED_PIPELINEREAD_NOJW sets
// *simulated, NUMBUFFERS=n sets *slots; blanks anywhere in the value are
// ignored. 0, or the option service's status when the option cannot be read
// (not being set is no failure).
Status pipeline_debug_options(int32_t* on, int32_t* simulated, int32_t* slots);
