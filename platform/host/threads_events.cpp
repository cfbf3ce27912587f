// Platform threads, events and heaps, and the host kernel events
// (host_event_init, host_event_post, wtgwait, wtgclr), on the standard
// library. Every event and kernel event of the host shares one lock and
// one condition: a post wakes every waiter, and each looks at its own.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/threads_state.h"

namespace {

// Marks kernel event storage that host_event_init has set up.
constexpr uint32_t kKernelEventMagic = 0x4B455654u;

thread_local HostThreadObject* t_current_thread = nullptr;

// The Nth creation fails (and every later one with repeat).
bool fails_now(int64_t number, int64_t at, bool repeat) { return at > 0 && (number == at || (repeat && number > at)); }

HostThreadObject* thread_object(HostThread* thread) {
    auto* object = static_cast<HostThreadObject*>(thread);
    return object != nullptr && object->magic == kHostThreadMagic ? object : nullptr;
}

HostEventObject* event_object(HostEvent* event) {
    auto* object = static_cast<HostEventObject*>(event);
    return object != nullptr && object->magic == kHostEventMagic ? object : nullptr;
}

HostHeapObject* heap_object(HostHeap* heap) {
    auto* object = static_cast<HostHeapObject*>(heap);
    return object != nullptr && object->magic == kHostHeapMagic ? object : nullptr;
}

void log_line(const std::string& line) {
    Host* host = host_live();
    if (host != nullptr) host_log_line(host, line);
}

// Sets an event (and its kernel event) and wakes every waiter. The caller
// holds the threading lock.
void set_event_locked(HostEventObject* event) {
    event->set = true;
    if (event->kernel_event != nullptr) event->kernel_event->set_state.store(1, std::memory_order_release);
}

// ---- Thread objects ---------------------------------------------------------

// A thread the host made is joined at its close once its routine has
// returned; closed before that, it is joined when the host ends. The task
// thread's object lives as long as the host.
void thread_close(HostThread* thread) {
    HostThreading* th = host_threading();
    HostThreadObject* object = thread_object(thread);
    if (th == nullptr || object == nullptr || object == &th->task_thread) return;
    bool join_now = false;
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        if (object->closed) return;
        object->closed = true;
        join_now = object->routine_returned;
        if (join_now) th->threads.remove(object);
    }
    th->counters.threads_closed.fetch_add(1);
    if (join_now) {
        if (object->thread.joinable()) object->thread.join();
        object->magic = 0;
        delete object;
    }
}

// Waits until one of the events is set (an automatic-reset event is taken
// back by the wait that sees it): 0, or 0x803FC006 once timeout_ms have
// passed; a negative time-out waits without limit. With no event to wait
// for only the time-out can come, so it comes at once.
Status thread_wait(HostThread*, int32_t count, HostEvent** events, void*, uint8_t, int32_t timeout_ms) {
    HostThreading* th = host_threading();
    if (th == nullptr) return kStatusUnknownRequest;
    if (count <= 0 || events == nullptr) return kStatusWaitTimeout;
    auto ready = [&]() {
        for (int32_t i = 0; i < count; ++i) {
            HostEventObject* event = event_object(events[i]);
            if (event == nullptr || !event->set) continue;
            if (!event->manual_reset) event->set = false;
            return true;
        }
        return false;
    };
    std::unique_lock<std::mutex> lock(th->mutex);
    if (timeout_ms < 0) {
        th->changed.wait(lock, ready);
        return 0;
    }
    return th->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready) ? 0 : kStatusWaitTimeout;
}

Status thread_register_exception_handler(HostThread* thread, HostExceptionHandler handler, void* data) {
    HostThreadObject* object = thread_object(thread);
    if (object == nullptr || handler == nullptr) return kStatusUnknownRequest;
    object->handler = handler;
    object->handler_data = data;
    return 0;
}

// Leaves the routine of a thread the host made, from that thread: its exit
// event is then posted as if the routine had returned. Anywhere else there
// is no jump buffer, and nothing happens.
void thread_long_jump(HostThread* thread) {
    HostThreadObject* object = thread_object(thread);
    if (object != nullptr && object == t_current_thread && object->jump_ready) siglongjmp(object->jump, 1);
    log_line("host: long jump without a jump buffer");
}

constexpr HostThreadOps kThreadOps = {&thread_close, &thread_wait, &thread_register_exception_handler,
                                      &thread_long_jump};

// The body of every thread the host makes: the routine (which a long jump
// may leave), then its exit event. Once the routine is done a close joins
// the thread at once: what is left of the body touches no module's memory.
void thread_body(HostThreadObject* object) {
    t_current_thread = object;
    if (sigsetjmp(object->jump, 0) == 0) {
        object->jump_ready = true;
        object->exit_code = object->start.routine(object->start.parameter);
    }
    object->jump_ready = false;
    t_current_thread = nullptr;
    HostThreading* th = host_threading();
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        object->routine_returned = true;
        HostEventObject* exit_event = event_object(object->start.exit_event);
        if (exit_event != nullptr) set_event_locked(exit_event);
    }
    th->changed.notify_all();
}

HostThread* ps_thread_create(PlatformServices*, const HostThreadStart* start, int32_t, const char*) {
    Host* host = host_live();
    HostThreading* th = host_threading();
    if (host == nullptr || th == nullptr || start == nullptr || start->routine == nullptr) return nullptr;
    int64_t number = th->thread_create_number.fetch_add(1) + 1;
    if (fails_now(number, host->config.thread_create_fail_at, host->config.thread_create_fail_repeat)) {
        host_log_line(host, "host: thread creation refused");
        return nullptr;
    }
    auto* object = new HostThreadObject();
    object->ops = &kThreadOps;
    object->magic = kHostThreadMagic;
    object->start = *start;
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        th->threads.push_back(object);
    }
    try {
        object->thread = std::thread(&thread_body, object);
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(th->mutex);
            th->threads.remove(object);
        }
        delete object;
        host_log_line(host, "host: the system refused a thread");
        return nullptr;
    }
    th->counters.threads_created.fetch_add(1);
    return object;
}

// A thread the host made has its own object, the task thread has the
// host's; any other thread has none.
HostThread* ps_thread_current(PlatformServices*) {
    Host* host = host_live();
    HostThreading* th = host_threading();
    if (host == nullptr || th == nullptr) return nullptr;
    if (t_current_thread != nullptr) return t_current_thread;
    return std::this_thread::get_id() == host->task_thread ? &th->task_thread : nullptr;
}

// ---- Events -----------------------------------------------------------------

void event_close(HostEvent* event) {
    HostThreading* th = host_threading();
    HostEventObject* object = event_object(event);
    if (th == nullptr || object == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        object->magic = 0;
        th->events.erase(object);
    }
    th->counters.events_closed.fetch_add(1);
    delete object;
}

Status event_reset(HostEvent* event) {
    HostThreading* th = host_threading();
    HostEventObject* object = event_object(event);
    if (th == nullptr || object == nullptr) return kStatusInvalidHandle;
    std::lock_guard<std::mutex> lock(th->mutex);
    object->set = false;
    return 0;
}

Status event_post(HostEvent* event) {
    HostThreading* th = host_threading();
    HostEventObject* object = event_object(event);
    if (th == nullptr || object == nullptr) return kStatusInvalidHandle;
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        set_event_locked(object);
    }
    th->changed.notify_all();
    return 0;
}

int32_t event_poll(HostEvent* event) {
    HostThreading* th = host_threading();
    HostEventObject* object = event_object(event);
    if (th == nullptr || object == nullptr) return 0;
    std::lock_guard<std::mutex> lock(th->mutex);
    return object->set ? 1 : 0;
}

constexpr HostEventOps kEventOps = {&event_close, &event_reset, &event_post, &event_poll};

// An event bound to a kernel event needs storage that host_event_init has
// set up; anything else is refused.
HostEvent* ps_event_create(PlatformServices*, const HostEventAttributes* attributes, int32_t, const char*) {
    Host* host = host_live();
    HostThreading* th = host_threading();
    if (host == nullptr || th == nullptr) return nullptr;
    int64_t number = th->event_create_number.fetch_add(1) + 1;
    if (fails_now(number, host->config.event_create_fail_at, host->config.event_create_fail_repeat)) {
        host_log_line(host, "host: event creation refused");
        return nullptr;
    }
    HostEventAttributes given{};
    if (attributes != nullptr) given = *attributes;
    if (given.kernel_event != nullptr && given.kernel_event->reserved0 != kKernelEventMagic) {
        host_log_line(host, "host: an event's kernel event is not set up");
        return nullptr;
    }
    auto* object = new HostEventObject();
    object->ops = &kEventOps;
    object->magic = kHostEventMagic;
    object->manual_reset = given.manual_reset != 0;
    object->kernel_event = given.kernel_event;
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        object->set = false;
        if (given.initially_set != 0) set_event_locked(object);
        th->events.insert(object);
    }
    th->counters.events_created.fetch_add(1);
    return object;
}

// ---- Heaps ------------------------------------------------------------------

// Blocks come zero-filled; a block of 0 bytes is a valid one.
void* heap_alloc(HostHeap* heap, size_t size, uint32_t) {
    HostHeapObject* object = heap_object(heap);
    if (object == nullptr) return nullptr;
    void* block = std::calloc(1, std::max<size_t>(size, 1));
    if (block == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(object->mutex);
    object->blocks.push_back(block);
    return block;
}

void heap_destroy(HostHeap* heap) {
    HostHeapObject* object = heap_object(heap);
    HostThreading* th = host_threading();
    if (object == nullptr) return;
    for (void* block : object->blocks) std::free(block);
    object->magic = 0;
    if (th != nullptr) {
        std::lock_guard<std::mutex> lock(th->mutex);
        th->heaps.erase(object);
    }
    delete object;
    if (th != nullptr) th->counters.heaps_destroyed.fetch_add(1);
}

constexpr HostHeapOps kHeapOps = {&heap_alloc, &heap_destroy};

HostHeap* ps_heap_create(PlatformServices*, const char*, const void*) {
    HostThreading* th = host_threading();
    if (th == nullptr) return nullptr;
    auto* object = new HostHeapObject();
    object->ops = &kHeapOps;
    object->magic = kHostHeapMagic;
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        th->heaps.insert(object);
    }
    th->counters.heaps_created.fetch_add(1);
    return object;
}

// ---- Host kernel events -----------------------------------------------------

// Sets up the storage (not set) and points the reference cell at it.
Status svc_event_init(void* cell, HostKernelEvent* storage) {
    HostThreading* th = host_threading();
    if (th == nullptr || storage == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::mutex> lock(th->mutex);
    storage->set_state.store(0, std::memory_order_release);
    storage->reserved0 = kKernelEventMagic;
    storage->host_private = cell;
    if (cell != nullptr) *static_cast<HostKernelEvent**>(cell) = storage;
    return 0;
}

Status svc_event_post(HostKernelEvent* storage) {
    HostThreading* th = host_threading();
    if (th == nullptr || storage == nullptr) return kStatusUnknownRequest;
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        storage->set_state.store(1, std::memory_order_release);
    }
    th->changed.notify_all();
    return 0;
}

// Blocks until one of the `count` kernel events the array points to is
// set; the wait does not clear it. The test triggers of the task thread
// act while it waits.
Status svc_wait(void*, int32_t count, int32_t, HostKernelEvent** events) {
    Host* host = host_live();
    HostThreading* th = host_threading();
    if (host == nullptr || th == nullptr || count <= 0 || events == nullptr) return kStatusUnknownRequest;
    std::thread trigger;
    if (std::this_thread::get_id() == host->task_thread) {
        int64_t number = th->counters.task_waits.fetch_add(1) + 1;
        trigger = host_wait_triggers(host, number, count, events);
    }
    {
        std::unique_lock<std::mutex> lock(th->mutex);
        th->changed.wait(lock, [&]() { return host_kernel_events_set(count, events); });
    }
    if (trigger.joinable()) trigger.join();
    return 0;
}

Status svc_clear(HostKernelEvent* event) {
    HostThreading* th = host_threading();
    if (th == nullptr || event == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::mutex> lock(th->mutex);
    event->set_state.store(0, std::memory_order_release);
    return 0;
}

}  // namespace

HostThreading* host_threading() {
    Host* host = host_live();
    return host != nullptr ? host->threading : nullptr;
}

bool host_kernel_events_set(int32_t count, HostKernelEvent* const* events) {
    for (int32_t i = 0; i < count; ++i) {
        if (events[i] != nullptr && events[i]->set_state.load(std::memory_order_acquire) != 0) return true;
    }
    return false;
}

void host_install_thread_services(Host* host) {
    auto* th = new HostThreading();
    host->threading = th;
    th->task_thread.ops = &kThreadOps;
    th->task_thread.magic = kHostThreadMagic;
    if (host->platform.ops != nullptr) th->ops = *host->platform.ops;
    th->ops.thread_create = &ps_thread_create;
    th->ops.thread_current = &ps_thread_current;
    th->ops.event_create = &ps_event_create;
    th->ops.heap_create = &ps_heap_create;
    host->platform.ops = &th->ops;
    host->platform.default_thread = &th->task_thread;

    host_set(host, kVecTasks, kSvcEventInit, &svc_event_init);
    host_set(host, kVecTasks, kSvcEventPost, &svc_event_post);
    host_set(host, kVecTasks, kSvcWait, &svc_wait);
    host_set(host, kVecTasks, kSvcClear, &svc_clear);
    host_install_attention_services(host);
}

void host_release_all_threads(Host* host) {
    HostThreading* th = host->threading;
    if (th == nullptr) return;
    std::list<HostThreadObject*> left;
    {
        std::lock_guard<std::mutex> lock(th->mutex);
        left.swap(th->threads);
    }
    for (HostThreadObject* object : left) {
        if (object->thread.joinable()) object->thread.join();
        object->magic = 0;
        delete object;
    }
}

// What modules left open goes with the host.
void host_free_threading(Host* host) {
    HostThreading* th = host->threading;
    if (th == nullptr) return;
    for (HostEventObject* event : th->events) {
        event->magic = 0;
        delete event;
    }
    for (HostHeapObject* heap : th->heaps) {
        for (void* block : heap->blocks) std::free(block);
        heap->magic = 0;
        delete heap;
    }
    delete th;
    host->threading = nullptr;
}

int32_t host_raise_thread_exception(Host* host, uint32_t code) {
    if (host == nullptr || host->threading == nullptr) return -1;
    HostThreadObject* object = t_current_thread;
    if (object == nullptr && std::this_thread::get_id() == host->task_thread) object = &host->threading->task_thread;
    if (object == nullptr || object->handler == nullptr) return -1;
    return object->handler(object, object->handler_data, code);
}

void host_fill_thread_counters(Host* host, HostCounters* counters) {
    if (host->threading == nullptr) return;
    const HostThreadingCounters& c = host->threading->counters;
    counters->threads_created = c.threads_created.load();
    counters->threads_closed = c.threads_closed.load();
    counters->events_created = c.events_created.load();
    counters->events_closed = c.events_closed.load();
    counters->heaps_created = c.heaps_created.load();
    counters->heaps_destroyed = c.heaps_destroyed.load();
    counters->attention_registrations = c.attention_registrations.load();
    counters->attentions_delivered = c.attentions_delivered.load();
    counters->last_attention_result = c.last_attention_result.load();
    counters->task_end_registrations = c.task_end_registrations.load();
    counters->task_ends_delivered = c.task_ends_delivered.load();
    counters->task_waits = c.task_waits.load();
}
