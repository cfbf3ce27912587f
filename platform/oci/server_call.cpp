// Server calls: counting, latency, fault injection.
#include "server_call.h"

#include <chrono>
#include <thread>

#include "errors.h"

namespace zeloci {

// Passes a call through in a fixed order: count, wait, journal, then the injected failures. A call
// made to fail has therefore already been counted and journalled.
sword server_call(OCIServer* server, OCIError* err, const char* function, const std::string_view* statement_text) {
    OCIEnv* env = server->env;
    // fetch_add returns the count before the call, so the first call is number 1 and a fail_at of
    // 0 can mean no failure.
    uint64_t call_number = env->server_calls.fetch_add(1) + 1;
    server->round_trips.fetch_add(1);
    if (env->knobs.round_trip_us > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(env->knobs.round_trip_us));
    }
    if (!env->knobs.journal_path.empty()) {
        journal_append(env->knobs.journal_path, journal_line(server->session_number, function, statement_text));
    }
    if (env->knobs.fail_at != 0 && call_number == env->knobs.fail_at) {
        return error_set(err, env->knobs.fail_code);
    }
    if (!env->knobs.fail_function.empty() && env->knobs.fail_function == function) {
        return error_set(err, env->knobs.fail_function_code);
    }
    return OCI_SUCCESS;
}

}  // namespace zeloci
