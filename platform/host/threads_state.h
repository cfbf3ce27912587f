// What the thread, event and attention services of the host stand-in share:
// one lock and one condition for every event and kernel event of the host
// (a post wakes every waiter, each waiter looks at its own events), the
// threads it made, the handlers it holds, and their counters.
#pragma once

#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/host_state.h"

// A platform thread object: a thread the host made, or the task thread's
// own object (which has no std::thread).
struct HostThreadObject : HostThread {
    uint64_t magic;
    std::thread thread;                  // empty for the task thread
    HostThreadStart start{};
    HostExceptionHandler handler = nullptr;
    void* handler_data = nullptr;
    sigjmp_buf jump{};                   // where a long jump leaves the routine
    bool jump_ready = false;
    int32_t exit_code = 0;               // what the routine returned
    bool routine_returned = false;       // under the threading lock
    bool closed = false;                 // under the threading lock
};
constexpr uint64_t kHostThreadMagic = 0x5A454C5448524541ULL;

struct HostEventObject : HostEvent {
    uint64_t magic;
    bool set;                            // under the threading lock
    bool manual_reset;
    HostKernelEvent* kernel_event;       // set as well when posted, or NULL
};
constexpr uint64_t kHostEventMagic = 0x5A454C4556454E54ULL;

struct HostHeapObject : HostHeap {
    uint64_t magic;
    std::mutex mutex;
    std::vector<void*> blocks;
};
constexpr uint64_t kHostHeapMagic = 0x5A454C4845415021ULL;

struct HostThreadingCounters {
    std::atomic<int64_t> threads_created{0};
    std::atomic<int64_t> threads_closed{0};
    std::atomic<int64_t> events_created{0};
    std::atomic<int64_t> events_closed{0};
    std::atomic<int64_t> heaps_created{0};
    std::atomic<int64_t> heaps_destroyed{0};
    std::atomic<int64_t> attention_registrations{0};
    std::atomic<int64_t> attentions_delivered{0};
    std::atomic<int32_t> last_attention_result{0};
    std::atomic<int64_t> task_end_registrations{0};
    std::atomic<int64_t> task_ends_delivered{0};
    std::atomic<int64_t> task_waits{0};  // host-kernel waits of the task thread
};

struct HostThreading {
    // Events, kernel events and thread objects.
    std::mutex mutex;
    std::condition_variable changed;
    std::list<HostThreadObject*> threads;  // made by the host, not yet joined
    std::set<HostEventObject*> events;     // not yet closed; freed with the host
    std::set<HostHeapObject*> heaps;       // not yet destroyed; freed with the host
    HostThreadObject task_thread;
    PlatformServicesOps ops{};             // the platform's table with the thread services
    std::atomic<int64_t> thread_create_number{0};
    std::atomic<int64_t> event_create_number{0};

    // Handlers. Calls into a handler hold handler_mutex, so that once an
    // unregister or a forget has returned the host calls that handler no
    // more; it is recursive because a task-end handler unregisters.
    std::recursive_mutex handler_mutex;
    std::map<std::pair<int32_t, int32_t>, HostAttentionHandler> attention;
    std::vector<HostTaskEndHandler> task_end;

    HostThreadingCounters counters;
};

// The live host's threading state (NULL without a host).
HostThreading* host_threading();

// The attention, task-end and callback services (attention.cpp).
void host_install_attention_services(Host* host);

// The task thread's host-kernel wait hook of the test triggers: called by
// wtgwait on the task thread with the events it waits for; returns a
// helper thread to join once the wait is over (or an empty one).
std::thread host_wait_triggers(Host* host, int64_t wait_number, int32_t count, HostKernelEvent** events);
// True when one of the kernel events is set (caller holds the threading lock).
bool host_kernel_events_set(int32_t count, HostKernelEvent* const* events);
