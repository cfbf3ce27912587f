// The pipelined read: an I/O thread that fetches ahead of the task into a
// ring of buffer slots (thread_io_ring.h; the task's side is in fetch.cpp),
// and the DEBUG tokens that steer it in development test mode.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"
#include "engine/read/thread_io_ring.h"

// Set-up codes of ThreadIO_Init.
constexpr Status kThreadIOBothRoutines = -1;
constexpr Status kThreadIONoHeap = -2;
constexpr Status kThreadIONoRequestEvent = -4;
constexpr Status kThreadIOKernelEventSetup = -5;
constexpr Status kThreadIONoDoneEvent = -6;
constexpr Status kThreadIOWritePost = -7;
constexpr Status kThreadIOWriteReset = -8;
constexpr Status kThreadIONoExitEvent = -9;
constexpr Status kThreadIONoThread = -10;
constexpr Status kThreadIONoSlotArrays = -20;
constexpr Status kThreadIOSlotArraysTooLarge = -21;

// thread_io_read_loop could not register its exception call-back.
constexpr Status kStatusThreadIONoHandler = status_from_bits(0x803FC002u);

// Builds the ring of `slots` buffers of `rows` rows over the column set in a
// heap of its own and starts the I/O thread running `read_routine` (or
// `write_routine`; exactly one may be given), unless `simulated`. The
// statement's columns are left pointing at slot 0's arrays. 0, or a set-up
// code; on failure everything made is released, the columns point at the
// set's own arrays again and *control stays NULL.
Status ThreadIO_Init(ThreadIOControl** control, ConnectionRecord* connection, EngineStatement* statement,
                     CliColumnSet* column_set, CliColumnSet* stride_set, EngineGlobals* globals, uint32_t rows,
                     int32_t slots, uint32_t stop_on_error, ThreadIORoutine read_routine,
                     ThreadIORoutine write_routine, uint32_t simulated, uint32_t flag1, uint32_t flag2);
// Releases everything ThreadIO_Init made; the thread must have ended. -1
// when *control is NULL. Always leaves *control NULL.
Status ThreadIO_Term(ThreadIOControl** control);

// The I/O thread's body on the read path: fills slot after slot while their
// requests are set, until a slot ends the data, fails, or the stop flag is
// seen. 0, or kStatusThreadIONoHandler.
Status thread_io_read_loop(ThreadIOControl* control);
// Registered with the I/O thread: marks the slot in work, posts its done
// event and leaves the body. 2.
int32_t thread_io_exception_handler(HostThread* thread, void* control, uint32_t code);
// Simulated mode, on the task's thread: runs the body once every slot's
// request is set, so that the ring is refilled in bursts.
void thread_io_run_inline(ThreadIOControl* control);

// Reads the host's DEBUG option (development test mode): the token
// DISABLE_PIPELINED_READ clears *on, PLX_SIMULATED_PIPELINEREAD_NOJW sets
// *simulated, NUMBUFFERS=n sets *slots; blanks anywhere in the value are
// ignored. 0, or the option service's status when the option cannot be read
// (not being set is no failure).
Status pipeline_debug_options(int32_t* on, int32_t* simulated, int32_t* slots);
