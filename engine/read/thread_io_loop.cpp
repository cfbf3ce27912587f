// The pipelined read's I/O thread: its body fills ring slot after slot with
// array fetches while the task converts the rows of other slots; a fault in
// the body is caught, marked on the slot in work and handed to the task
// through that slot's done event. In simulated mode the task runs the same
// body on its own thread, a burst at a time.
#include <csetjmp>
#include <cstring>

#include "common/host_calls.h"
#include "engine/read/pipelined_read.h"

namespace {

// The platform's query after leaving the body through the long jump.
constexpr int32_t kSystemQueryAfterFault = 33;
constexpr uint32_t kSystemQueryAfterFaultFlags = 0x10000000u;
constexpr uint8_t kWaitAlertable = 1;
constexpr int32_t kWaitNoLimit = -1;
constexpr int32_t kExceptionHandled = 2;

// The fetched rows out of the statement's own arrays into the slot's.
void copy_rows(const ThreadIOControl* control, ThreadIOSlot* slot) {
    const auto rows = static_cast<uint64_t>(slot->rows_asked);
    if (control->value_stride != 0) std::memcpy(slot->values, control->saved_values, rows * control->value_stride);
    if (control->indicator_stride != 0)
        std::memcpy(slot->indicators, control->saved_indicators, rows * control->indicator_stride);
    if (control->length_stride != 0)
        std::memcpy(slot->lengths, control->saved_lengths, rows * control->length_stride);
}

void end_with(ThreadIOControl* control, int32_t state) { control->thread_state.store(state); }

// Fills the slot at the I/O cursor and those after it while their requests
// are set (waiting for them unless simulated), until the stop flag, the end
// of the data or a failure.
void fill_slots(ThreadIOControl* control) {
    PlatformServices* platform = module_platform();
    HostThread* self = control->simulated == 0 ? platform->ops->thread_current(platform) : nullptr;
    auto fetch = reinterpret_cast<CliFetchFn>(control->ops->ops[kCliOpFetch]);
    ThreadIOSlot* slot = control->io_slot.load();
    for (;;) {
        HostEvent* request = slot->request_event;
        if (request->ops->poll(request) == 0) {
            if (control->simulated != 0) return end_with(control, kThreadIOStateNormal);
            if (self->ops->wait(self, 1, &request, nullptr, kWaitAlertable, kWaitNoLimit) != 0)
                return end_with(control, kThreadIOStateWait);
        }
        if (request->ops->reset(request) != 0) return end_with(control, kThreadIOStateReset);
        if (control->stop.load() != 0) return end_with(control, kThreadIOStateNormal);

        control->in_client_call.store(1);
        int32_t status = fetch(control->client_connection, control->client_statement,
                               static_cast<uint32_t>(slot->rows_asked), &slot->cumulative_rows, nullptr);
        slot->status = status;
        control->in_client_call.store(0);
        copy_rows(control, slot);
        // An empty result ends the data; a failed fetch keeps its error,
        // whatever count it left.
        if (status == 0 && slot->cumulative_rows == 0) slot->status = status = kThreadIONoMoreData;
        if (slot->done_event->ops->post(slot->done_event) != 0) return end_with(control, kThreadIOStatePost);
        if (status != 0) return end_with(control, status == kThreadIONoMoreData ? kThreadIOStateNormal : status);

        slot = slot->next;
        control->io_slot.store(slot);
        control->counter = control->counter >= control->slot_count ? 1 : control->counter + 1;
    }
}

}  // namespace

Status thread_io_read_loop(ThreadIOControl* control) {
    sigjmp_buf jump;
    if (control->simulated == 0) {
        PlatformServices* platform = module_platform();
        HostThread* self = platform->ops->thread_current(platform);
        control->jump_buffer = &jump;
        Status s = self != nullptr
                       ? self->ops->register_exception_handler(self, &thread_io_exception_handler, control)
                       : kStatusNoThreadObject;
        if (s != 0) {
            end_with(control, kThreadIOStateNoHandler);
            return kStatusThreadIONoHandler;
        }
        // Back here only after a fault; what the slot needs is done.
        if (sigsetjmp(jump, 0) != 0) {
            int32_t value = 0;
            platform->ops->system_query(platform, kSystemQueryAfterFault, kSystemQueryAfterFaultFlags, &value);
            return 0;
        }
    }
    fill_slots(control);
    return 0;
}

int32_t thread_io_exception_handler(HostThread* thread, void* data, uint32_t code) {
    auto* control = static_cast<ThreadIOControl*>(data);
    ThreadIOSlot* slot = control->read_routine != nullptr ? control->io_slot.load() : control->task_slot;
    slot->flags |= kThreadIOSlotException;
    control->exception_code = static_cast<int32_t>(code);
    end_with(control, kThreadIOStateException);
    if (slot->done_event->ops->post(slot->done_event) != 0) end_with(control, kThreadIOStateExceptionPost);
    thread->ops->long_jump(thread);
    return kExceptionHandled;
}

void thread_io_run_inline(ThreadIOControl* control) {
    ThreadIOSlot* slot = thread_io_slots(control);
    for (int32_t i = 0; i < control->slot_count; ++i, slot = slot->next)
        if (slot->request_event->ops->poll(slot->request_event) == 0) return;
    ThreadIORoutine body = control->read_routine != nullptr ? control->read_routine : control->write_routine;
    body(control);
}
