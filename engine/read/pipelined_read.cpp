// The pipelined read's ring: ThreadIO_Init builds it in a heap of its own,
// with a request and a done event per slot, and starts the I/O thread;
// ThreadIO_Term releases it. The DEBUG tokens of development test mode are
// read here too.
#include "engine/read/pipelined_read.h"

#include <cstring>
#include <new>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "engine/core/engine_init.h"
#include "engine/core/statements.h"

namespace {

constexpr int32_t kDebugValueBytes = 256;
constexpr char kTokenDisable[] = "DISABLE_PIPELINED_READ";
constexpr char kTokenSimulated[] = "PLX_SIMULATED_PIPELINEREAD_NOJW";
constexpr char kTokenBuffers[] = "NUMBUFFERS=";

constexpr char kHeapName[] = "jw_ThreadIO_RDBMS";
constexpr char kThreadName[] = "jw_ThreadIO_RDBMS";
constexpr char kRequestEventName[] = "jw_ThreadIO_JWSide_Event";
constexpr char kDoneEventName[] = "jw_ThreadIO_ZELSide_Event";
constexpr char kExitEventName[] = "Exit Event";
constexpr uint32_t kHeapAllocFlags = 0x80000000u;
// Every slot array of a ring must stay addressable with a signed 32-bit size.
constexpr uint64_t kLargestSlotArrays = 2147483647u;

template <size_t N>
constexpr int32_t text_length(const char (&)[N]) {
    return static_cast<int32_t>(N - 1);
}

// The platform thread's routine: the control's body for a read or a write.
int32_t thread_io_start(void* parameter) {
    auto* control = static_cast<ThreadIOControl*>(parameter);
    ThreadIORoutine body = control->read_routine != nullptr ? control->read_routine : control->write_routine;
    return body(control);
}

HostEvent* make_event(PlatformServices* platform, bool initially_set, HostKernelEvent* kernel_event,
                      const char* name) {
    HostEventAttributes attributes{};
    attributes.initially_set = initially_set ? 1 : 0;
    attributes.manual_reset = 1;
    attributes.kernel_event = kernel_event;
    return platform->ops->event_create(platform, &attributes, 0, name);
}

// rows x stride x slots, or false when it does not fit a signed 32-bit size.
bool slot_array_bytes(uint32_t rows, uint32_t stride, int32_t slots, uint64_t* bytes) {
    uint64_t per_slot = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(rows), static_cast<uint64_t>(stride), &per_slot)) return false;
    if (__builtin_mul_overflow(per_slot, static_cast<uint64_t>(slots), bytes)) return false;
    return *bytes <= kLargestSlotArrays;
}

// A block of the heap; a block of no bytes is no failure.
void* heap_block(HostHeap* heap, uint64_t bytes, bool* missing) {
    void* block = heap->ops->alloc(heap, static_cast<size_t>(bytes), kHeapAllocFlags);
    if (block == nullptr && bytes != 0) *missing = true;
    return block;
}

// The slot arrays, their CliColumn copies, and the statement's columns left
// pointing at slot 0. 0 or a set-up code.
Status make_slot_arrays(ThreadIOControl* control, uint32_t rows) {
    CliColumnSet* columns = control->column_set;
    CliColumnSet* strides = control->stride_set;
    control->saved_values = columns->values;
    control->saved_indicators = columns->indicators;
    control->saved_lengths = columns->lengths;
    control->value_stride = strides->value_stride;
    control->indicator_stride = strides->indicator_stride;
    control->length_stride = strides->length_stride;
    control->client_connection = &control->connection->client;
    control->client_statement = &control->statement->client;
    control->ops = &control->globals->cli_ops;

    const int32_t n = control->slot_count;
    uint64_t value_bytes = 0, indicator_bytes = 0, length_bytes = 0;
    if (!slot_array_bytes(rows, control->value_stride, n, &value_bytes) ||
        !slot_array_bytes(rows, control->indicator_stride, n, &indicator_bytes) ||
        !slot_array_bytes(rows, control->length_stride, n, &length_bytes))
        return kThreadIOSlotArraysTooLarge;
    bool missing = false;
    control->slot_values = heap_block(control->heap, value_bytes, &missing);
    control->slot_indicators = heap_block(control->heap, indicator_bytes, &missing);
    control->slot_lengths = heap_block(control->heap, length_bytes, &missing);
    if (missing) return kThreadIONoSlotArrays;

    ThreadIOSlot* slots = thread_io_slots(control);
    for (int32_t i = 0; i < n; ++i) {
        ThreadIOSlot& slot = slots[i];
        slot.status = 0;
        slot.rows_asked = static_cast<int32_t>(rows);
        slot.rows_filled = 0;
        slot.rows_failed = 0;
        slot.error_status = 0;
        const uint64_t row_block = static_cast<uint64_t>(i) * rows;
        slot.values = static_cast<char*>(control->slot_values) + row_block * control->value_stride;
        slot.indicators = static_cast<char*>(control->slot_indicators) + row_block * control->indicator_stride;
        slot.lengths = static_cast<char*>(control->slot_lengths) + row_block * control->length_stride;
    }

    const uint32_t count = strides->count;
    const uint64_t copy_bytes = static_cast<uint64_t>(n) * count * sizeof(CliColumn);
    control->column_copies = static_cast<CliColumn*>(heap_block(control->heap, copy_bytes, &missing));
    if (missing) return kThreadIONoSlotArrays;
    // From the last slot to the first, so that the statement's own columns
    // end up pointing at slot 0.
    for (int32_t i = n - 1; i >= 0; --i) {
        ThreadIOSlot& slot = slots[i];
        point_row_columns(strides->columns, count, slot.values, slot.indicators, slot.lengths);
        slot.columns = control->column_copies + static_cast<uint64_t>(i) * count;
        if (count != 0) std::memcpy(slot.columns, strides->columns, count * sizeof(CliColumn));
    }
    return 0;
}

// The request and done events of every slot (and the kernel events behind
// the done events). 0 or a set-up code.
Status make_slot_events(ThreadIOControl* control, PlatformServices* platform) {
    const bool kernel_events = control->flag1 == 0 && control->flag2 == 0;
    const bool reading = control->read_routine != nullptr;
    ThreadIOSlot* slot = thread_io_slots(control);
    for (int32_t i = 0; i < control->slot_count; ++i, slot = slot->next) {
        // Set from the start on a read: the thread fills every slot at once.
        slot->request_event = make_event(platform, reading, nullptr, kRequestEventName);
        if (slot->request_event == nullptr) return kThreadIONoRequestEvent;
        if (kernel_events) {
            bool missing = false;
            void* storage = heap_block(control->heap, sizeof(HostKernelEvent), &missing);
            if (storage == nullptr) return kThreadIONoHeap;
            slot->kernel_storage = new (storage) HostKernelEvent{};
            if (host_event_init(&slot->kernel_cell, slot->kernel_storage) != 0) return kThreadIOKernelEventSetup;
        }
        slot->done_event = make_event(platform, false, slot->kernel_cell, kDoneEventName);
        if (slot->done_event == nullptr) return kThreadIONoDoneEvent;
        if (!reading) {
            // A write pipeline starts with every slot free for the task.
            Status posted = slot->kernel_storage != nullptr ? host_event_post(slot->kernel_storage)
                                                            : slot->done_event->ops->post(slot->done_event);
            if (posted != 0) return kThreadIOWritePost;
            if (slot->request_event->ops->reset(slot->request_event) != 0) return kThreadIOWriteReset;
        }
    }
    return 0;
}

// Closes the ring's events and thread object and destroys its heap, which
// takes the block, the slot arrays and the kernel event storage with it.
void release_ring(ThreadIOControl* control) {
    ThreadIOSlot* slot = thread_io_slots(control);
    for (int32_t i = 0; i < control->slot_count; ++i, slot = slot->next) {
        if (slot->request_event != nullptr) slot->request_event->ops->close(slot->request_event);
        if (slot->done_event != nullptr) slot->done_event->ops->close(slot->done_event);
    }
    if (control->exit_event != nullptr) control->exit_event->ops->close(control->exit_event);
    if (control->thread != nullptr) control->thread->ops->close(control->thread);
    HostHeap* heap = control->heap;
    heap->ops->destroy(heap);
}

// Everything ThreadIO_Init made goes again; a statement whose columns were
// pointed into the ring gets its own arrays back, so that a direct fetch
// reads what it fetched.
Status fail_init(ThreadIOControl** control, Status code) {
    ThreadIOControl* made = *control;
    if (made->column_copies != nullptr)
        point_row_columns(made->stride_set->columns, made->stride_set->count, made->saved_values,
                          made->saved_indicators, made->saved_lengths);
    release_ring(made);
    *control = nullptr;
    return code;
}

}  // namespace

Status ThreadIO_Init(ThreadIOControl** control, ConnectionRecord* connection, EngineStatement* statement,
                     CliColumnSet* column_set, CliColumnSet* stride_set, EngineGlobals* globals, uint32_t rows,
                     int32_t slots, uint32_t stop_on_error, ThreadIORoutine read_routine,
                     ThreadIORoutine write_routine, uint32_t simulated, uint32_t flag1, uint32_t flag2) {
    *control = nullptr;
    // Exactly one body, and at least one slot.
    if ((read_routine != nullptr) == (write_routine != nullptr)) return kThreadIOBothRoutines;
    if (slots < 1) return kThreadIONoSlotArrays;
    PlatformServices* platform = module_platform();
    HostHeap* heap = platform->ops->heap_create(platform, kHeapName, nullptr);
    if (heap == nullptr) return kThreadIONoHeap;
    const size_t block_bytes = sizeof(ThreadIOControl) + static_cast<size_t>(slots) * sizeof(ThreadIOSlot);
    void* block = heap->ops->alloc(heap, block_bytes, kHeapAllocFlags);
    if (block == nullptr) {
        heap->ops->destroy(heap);
        return kThreadIONoHeap;
    }
    auto* made = new (block) ThreadIOControl{};
    ThreadIOSlot* ring = thread_io_slots(made);
    for (int32_t i = 0; i < slots; ++i) new (&ring[i]) ThreadIOSlot{};
    *control = made;

    made->connection = connection;
    made->statement = statement;
    made->column_set = column_set;
    made->stride_set = stride_set;
    made->globals = globals;
    made->stop_on_error = stop_on_error;
    made->heap = heap;
    made->slot_count = slots;
    made->task_slot = &ring[0];
    made->io_slot.store(&ring[0]);
    made->first_buffer = 1;
    made->read_routine = read_routine;
    made->write_routine = write_routine;
    made->simulated = simulated;
    made->flag1 = flag1;
    made->flag2 = flag2;
    made->counter = 1;
    const bool own_records = flag1 == 0 && flag2 == 0;
    if (own_records) {
        made->creator = platform->ops->thread_current(platform);
        if (made->creator == nullptr) made->creator = platform->default_thread;
    }
    for (int32_t i = 0; i < slots; ++i) {
        ring[i].next = &ring[(i + 1) % slots];
        ring[i].previous = &ring[(i + slots - 1) % slots];
    }

    if (own_records) {
        Status s = make_slot_arrays(made, rows);
        if (s != 0) return fail_init(control, s);
    }
    Status s = make_slot_events(made, platform);
    if (s != 0) return fail_init(control, s);
    if (simulated != 0) return 0;

    made->exit_event = make_event(platform, false, nullptr, kExitEventName);
    if (made->exit_event == nullptr) return fail_init(control, kThreadIONoExitEvent);
    HostThreadStart start{&thread_io_start, made, made->exit_event};
    made->thread = platform->ops->thread_create(platform, &start, 0, kThreadName);
    if (made->thread == nullptr) return fail_init(control, kThreadIONoThread);
    return 0;
}

Status ThreadIO_Term(ThreadIOControl** control) {
    ThreadIOControl* made = *control;
    if (made == nullptr) return -1;
    // The host's kernel events were used: let it know before they go.
    if (made->flag1 == 0) host_event_term();
    // The platform's closes answer nothing, so there is nothing to OR.
    release_ring(made);
    *control = nullptr;
    return 0;
}

Status pipeline_debug_options(int32_t* on, int32_t* simulated, int32_t* slots) {
    char value[kDebugValueBytes];
    int32_t length = kDebugValueBytes;
    Status s = host_option_get("DEBUG", 5, 0, 0, 0, value, &length, 0, current_task_io_context());
    if (s != 0) return status_same(s, static_cast<uint32_t>(kStatusOptionNotSet)) ? 0 : s;
    // The host reports the value's true length; only what fitted was copied.
    if (length > kDebugValueBytes) length = kDebugValueBytes;
    if (length <= 0) return 0;
    length = remove_chars(value, length, " ", 1);
    host_upcase(value, length);
    if (find_substring(value, length, kTokenDisable, text_length(kTokenDisable)) >= 0) *on = 0;
    if (find_substring(value, length, kTokenSimulated, text_length(kTokenSimulated)) >= 0) *simulated = 1;
    int32_t at = find_substring(value, length, kTokenBuffers, text_length(kTokenBuffers));
    if (at >= 0) {
        int32_t first = at + text_length(kTokenBuffers);
        int32_t end = first;
        while (end < length && value[end] >= '0' && value[end] <= '9') ++end;
        int32_t n = 0;
        // A ring needs at least one slot: NUMBUFFERS=0 leaves the count alone.
        if (end > first && host_text_to_int(value + first, end - first, 0, &n) == 0 && n >= 1) *slots = n;
    }
    return 0;
}
