// Attention and task-end handlers, host_callback_forget, and the test
// triggers that deliver an attention or end the task while the task thread
// waits in wtgwait. A handler runs with the handler lock held, so once an
// unregister or a forget has returned, the host never calls it again.
#include <algorithm>
#include <chrono>

#include "platform/host/threads_state.h"

namespace {

// Between two attentions of the trigger: long enough to let the broken
// call come back, short enough that a test never notices.
constexpr auto kAttentionRepeat = std::chrono::milliseconds(2);

Status svc_attention_register(int32_t a1, int32_t a2, HostAttentionHandler handler) {
    HostThreading* th = host_threading();
    if (th == nullptr || handler == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> lock(th->handler_mutex);
    th->attention[{a1, a2}] = handler;
    th->counters.attention_registrations.fetch_add(1);
    return 0;
}

Status svc_attention_unregister(int32_t a1, int32_t a2) {
    HostThreading* th = host_threading();
    if (th == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> lock(th->handler_mutex);
    th->attention.erase({a1, a2});
    return 0;
}

Status svc_task_end_register(HostTaskEndHandler handler) {
    HostThreading* th = host_threading();
    if (th == nullptr || handler == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> lock(th->handler_mutex);
    if (std::find(th->task_end.begin(), th->task_end.end(), handler) == th->task_end.end())
        th->task_end.push_back(handler);
    th->counters.task_end_registrations.fetch_add(1);
    return 0;
}

Status svc_task_end_unregister(HostTaskEndHandler handler) {
    HostThreading* th = host_threading();
    if (th == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> lock(th->handler_mutex);
    th->task_end.erase(std::remove(th->task_end.begin(), th->task_end.end(), handler), th->task_end.end());
    return 0;
}

// Drops every reference the host holds to the routine.
Status svc_callback_forget(void* handler) {
    HostThreading* th = host_threading();
    if (th == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> lock(th->handler_mutex);
    for (auto it = th->attention.begin(); it != th->attention.end();) {
        it = reinterpret_cast<void*>(it->second) == handler ? th->attention.erase(it) : std::next(it);
    }
    th->task_end.erase(std::remove_if(th->task_end.begin(), th->task_end.end(),
                                      [&](HostTaskEndHandler h) { return reinterpret_cast<void*>(h) == handler; }),
                       th->task_end.end());
    return 0;
}

// The attention: the first registered handler runs; its answer is kept.
int32_t deliver_attention(HostThreading* th) {
    std::lock_guard<std::recursive_mutex> lock(th->handler_mutex);
    if (th->attention.empty()) return -1;
    HostAttentionHandler handler = th->attention.begin()->second;
    th->counters.attentions_delivered.fetch_add(1);
    int32_t answer = handler(nullptr);
    th->counters.last_attention_result.store(answer);
    return answer;
}

// The end of the task: each task-end handler still registered runs once,
// in the order of registration (a handler may unregister others).
int32_t deliver_task_end(HostThreading* th) {
    std::lock_guard<std::recursive_mutex> lock(th->handler_mutex);
    std::vector<HostTaskEndHandler> handlers = th->task_end;
    int32_t ran = 0;
    for (HostTaskEndHandler handler : handlers) {
        if (std::find(th->task_end.begin(), th->task_end.end(), handler) == th->task_end.end()) continue;
        th->counters.task_ends_delivered.fetch_add(1);
        handler(nullptr);
        ++ran;
    }
    return ran;
}

// Attentions, repeated until the task's wait is over: a user who presses
// the key again when the first press came before the call had started.
void attention_while_waiting(HostThreading* th, int32_t count, HostKernelEvent** events) {
    for (;;) {
        deliver_attention(th);
        std::unique_lock<std::mutex> lock(th->mutex);
        if (th->changed.wait_for(lock, kAttentionRepeat, [&]() { return host_kernel_events_set(count, events); }))
            return;
    }
}

}  // namespace

std::thread host_wait_triggers(Host* host, int64_t wait_number, int32_t count, HostKernelEvent** events) {
    HostThreading* th = host->threading;
    void (*gate)() = host->config.trigger_gate;
    if (host->config.attention_at_wait == wait_number) {
        return std::thread([=]() {
            if (gate != nullptr) gate();
            attention_while_waiting(th, count, events);
        });
    }
    if (host->config.task_end_at_wait == wait_number) {
        return std::thread([=]() {
            if (gate != nullptr) gate();
            deliver_task_end(th);
        });
    }
    return std::thread();
}

void host_set_trigger_gate(Host* host, void (*gate)()) {
    if (host != nullptr) host->config.trigger_gate = gate;
}

void host_install_attention_services(Host* host) {
    host_set(host, kVecTasks, kSvcAttentionRegister, &svc_attention_register);
    host_set(host, kVecTasks, kSvcAttentionUnregister, &svc_attention_unregister);
    host_set(host, kVecTasks, kSvcTaskEndRegister, &svc_task_end_register);
    host_set(host, kVecTasks, kSvcTaskEndUnregister, &svc_task_end_unregister);
    host_set(host, kVecTasks, kSvcCallbackForget, &svc_callback_forget);
}

int32_t host_raise_attention(Host* host) {
    return host != nullptr && host->threading != nullptr ? deliver_attention(host->threading) : -1;
}

int32_t host_end_task(Host* host) {
    return host != nullptr && host->threading != nullptr ? deliver_task_end(host->threading) : 0;
}

HostHandlerCounts host_registered_handlers(Host* host) {
    HostHandlerCounts counts;
    if (host == nullptr || host->threading == nullptr) return counts;
    std::lock_guard<std::recursive_mutex> lock(host->threading->handler_mutex);
    counts.attention = static_cast<int32_t>(host->threading->attention.size());
    counts.task_end = static_cast<int32_t>(host->threading->task_end.size());
    return counts;
}

void host_arm_trigger(Host* host, HostTrigger trigger, int64_t nth_from_now) {
    HostThreading* th = host != nullptr ? host->threading : nullptr;
    if (th == nullptr) return;
    auto at = [&](int64_t so_far) { return nth_from_now > 0 ? so_far + nth_from_now : 0; };
    switch (trigger) {
        case HostTrigger::kAttentionAtWait:
            host->config.attention_at_wait = at(th->counters.task_waits.load());
            break;
        case HostTrigger::kTaskEndAtWait:
            host->config.task_end_at_wait = at(th->counters.task_waits.load());
            break;
        case HostTrigger::kThreadCreateFails:
            host->config.thread_create_fail_at = at(th->thread_create_number.load());
            break;
        case HostTrigger::kEventCreateFails:
            host->config.event_create_fail_at = at(th->event_create_number.load());
            break;
    }
}
