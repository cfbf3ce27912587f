// The pipelined read's entry points while its ring is not built, and the
// DEBUG tokens of development test mode.
#include "engine/read/pipelined_read.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "engine/core/engine_init.h"

namespace {

constexpr int32_t kDebugValueBytes = 256;
constexpr char kTokenDisable[] = "DISABLE_PIPELINED_READ";
constexpr char kTokenSimulated[] = "PLX_SIMULATED_PIPELINEREAD_NOJW";
constexpr char kTokenBuffers[] = "NUMBUFFERS=";

template <size_t N>
constexpr int32_t text_length(const char (&)[N]) {
    return static_cast<int32_t>(N - 1);
}

}  // namespace

// No ring can be made yet: the caller's read fetches directly.
Status ThreadIO_Init(ThreadIOControl** control, ConnectionRecord*, EngineStatement*, CliColumnSet*, CliColumnSet*,
                     EngineGlobals*, uint32_t, int32_t, uint32_t, ThreadIORoutine read_routine,
                     ThreadIORoutine write_routine, uint32_t, uint32_t, uint32_t) {
    *control = nullptr;
    if (read_routine != nullptr && write_routine != nullptr) return kThreadIOBothRoutines;
    return kThreadIONoThread;
}

Status ThreadIO_Term(ThreadIOControl** control) {
    if (*control == nullptr) return -1;
    *control = nullptr;
    return 0;
}

Status thread_io_read_loop(ThreadIOControl*) { return 0; }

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
