// Thin wrappers over the platform's thread wait and system query.
#include "common/host_calls.h"
#include "common/runtime.h"

// Forwards a wait to a thread object's own operation and returns its status. When the caller names
// no specific thread, the platform's current thread is tried first, then its default thread, and
// the call fails with a status if neither exists.
Status platform_call(void* thread_object, int32_t count, HostEvent** events, void* argument, uint8_t alertable,
                     int32_t timeout_ms) {
    PlatformServices* platform = module_platform();
    HostThread* thread = static_cast<HostThread*>(thread_object);
    // NULL or the platform itself stands for "the calling thread".
    if (thread_object == nullptr || thread_object == platform) {
        // The argument may be the platform pointer itself, so the cast value must be dropped
        // before a real thread is looked up.
        thread = nullptr;
        if (platform != nullptr && platform->ops != nullptr && platform->ops->thread_current != nullptr) {
            thread = platform->ops->thread_current(platform);
        }
        if (thread == nullptr && platform != nullptr) thread = platform->default_thread;
        if (thread == nullptr) return kStatusNoThreadObject;
    }
    return thread->ops->wait(thread, count, events, argument, alertable, timeout_ms);
}

int32_t platform_query33() {
    // Zero is the answer when the query service is absent, and the query's status is discarded.
    int32_t value = 0;
    PlatformServices* platform = module_platform();
    if (platform != nullptr && platform->ops != nullptr && platform->ops->system_query != nullptr) {
        (void)platform->ops->system_query(platform, kPlatformQueryItem, kPlatformQueryFlags, &value);
    }
    return value;
}
