// The records of a pipelined read: the control at the start of one heap
// block and the ring of buffer slots that follows it.
//
// Two threads share them. The I/O thread writes the I/O slot cursor, the
// counter, the thread state, the in-client-call flag and the slots it
// fills; the task writes the task slot cursor, the first-buffer flag and the
// stop flag. A slot changes hands only through its events: the thread
// touches it between its request and its done post, the task only after the
// done event. The words the other side reads while both run are atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "client/cli_records.h"
#include "common/host_kernel.h"
#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/engine_globals.h"
#include "engine/core/statement_records.h"

// Thread body of a read or of a write pipeline; it receives the control.
using ThreadIORoutine = Status (*)(ThreadIOControl* control);

// Slot flag: the I/O thread caught an exception while working on the slot.
constexpr uint32_t kThreadIOSlotException = 0x1;

struct ThreadIOSlot {
    ThreadIOSlot* next;
    ThreadIOSlot* previous;
    uint32_t flags;                  // kThreadIOSlot*
    uint32_t sequence;               // write path
    HostKernelEvent* kernel_storage; // 32 bytes from the heap
    HostKernelEvent* kernel_cell;    // set up by host_event_init; the done event posts it too
    HostEvent* done_event;           // posted by the thread when the slot is full
    HostEvent* request_event;        // posted by the task when the slot may be filled
    int32_t status;                  // the slot's fetch: 0, -1403 or the client error
    int32_t rows_asked;
    uint64_t cumulative_rows;        // the statement's rows fetched after this slot's fetch
    void* values;
    void* indicators;
    void* lengths;
    CliColumn* columns;              // the statement's columns pointed at this slot's arrays
    // Write path only.
    uint32_t rows_filled;
    uint32_t rows_failed;
    int32_t error_status;
    uint32_t reserved;
};
static_assert(offsetof(ThreadIOSlot, flags) == 16);
static_assert(offsetof(ThreadIOSlot, kernel_storage) == 24);
static_assert(offsetof(ThreadIOSlot, status) == 56);
static_assert(offsetof(ThreadIOSlot, cumulative_rows) == 64);
static_assert(offsetof(ThreadIOSlot, columns) == 96);
static_assert(sizeof(ThreadIOSlot) == 120);

struct ThreadIOControl {
    ConnectionRecord* connection;
    EngineStatement* statement;
    CliColumnSet* column_set;        // whose row arrays the fetch fills
    CliColumnSet* stride_set;        // column count, strides and CliColumns
    EngineGlobals* globals;
    ThreadIOSlot* task_slot;         // the slot the task takes next
    std::atomic<ThreadIOSlot*> io_slot;  // the slot the I/O thread fills next
    ThreadIORoutine read_routine;
    ThreadIORoutine write_routine;
    int32_t slot_count;
    uint32_t first_buffer;           // 1 until the task takes its first slot
    std::atomic<uint32_t> stop;
    std::atomic<int32_t> thread_state;  // kThreadIOState*, or the fetch's error
    uint32_t simulated;              // no thread: the task runs the body itself
    std::atomic<uint32_t> in_client_call;
    uint32_t flag1;                  // both 0 on the read path
    uint32_t flag2;
    int32_t counter;                 // 1..slot_count
    uint32_t stop_on_error;          // write path
    HostHeap* heap;
    HostThread* thread;
    HostThread* creator;
    void* jump_buffer;
    int32_t exception_code;
    int32_t reserved0;
    HostEvent* exit_event;
    CliConnection* client_connection;
    CliStatement* client_statement;
    void* saved_values;              // the column set's own row arrays
    void* saved_indicators;
    void* saved_lengths;
    uint32_t value_stride;
    uint32_t indicator_stride;
    uint32_t length_stride;
    uint32_t reserved1;
    CliColumn* column_copies;        // slot_count x count CliColumns
    void* slot_values;               // rows x slot_count x stride each
    void* slot_indicators;
    void* slot_lengths;
    CliOps* ops;
};
static_assert(sizeof(std::atomic<ThreadIOSlot*>) == 8 && sizeof(std::atomic<uint32_t>) == 4);
static_assert(offsetof(ThreadIOControl, io_slot) == 48);
static_assert(offsetof(ThreadIOControl, slot_count) == 72);
static_assert(offsetof(ThreadIOControl, counter) == 104);
static_assert(offsetof(ThreadIOControl, heap) == 112);
static_assert(offsetof(ThreadIOControl, exception_code) == 144);
static_assert(offsetof(ThreadIOControl, exit_event) == 152);
static_assert(offsetof(ThreadIOControl, value_stride) == 200);
static_assert(offsetof(ThreadIOControl, column_copies) == 216);
static_assert(offsetof(ThreadIOControl, ops) == 248);
static_assert(sizeof(ThreadIOControl) == 256);

// The ring's slots follow the control in its block.
inline ThreadIOSlot* thread_io_slots(ThreadIOControl* control) { return reinterpret_cast<ThreadIOSlot*>(control + 1); }

// How the I/O thread ended; a fetch error ends it with the error itself.
constexpr int32_t kThreadIOStateNormal = 0;
constexpr int32_t kThreadIOStateException = -1;
constexpr int32_t kThreadIOStateExceptionPost = -2;
constexpr int32_t kThreadIOStateNoHandler = -3;
constexpr int32_t kThreadIOStateWait = -4;
constexpr int32_t kThreadIOStateReset = -5;
constexpr int32_t kThreadIOStatePost = -6;

// Oracle's "no more data".
constexpr int32_t kThreadIONoMoreData = -1403;
