// The host-kernel stand-in as a driver (a test, zelrun, a back-end test)
// sees it: create a host from a configuration, load modules and engines
// through it, read what it logged and traced, and look at its counters.
//
// One host is live at a time in a process: the services in the kernel's
// vectors are plain routines and reach the live host through one pointer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/host_kernel.h"
#include "common/module_shape.h"
#include "common/status.h"

// Where log or trace lines go.
enum class HostSinkKind { kMemory, kStderr, kFile, kDiscard };
struct HostSink {
    HostSinkKind kind = HostSinkKind::kMemory;
    std::string path;  // kFile: created owner-only, appended to, never through a symbolic link
};

// One scripted answer of the login window.
struct HostLoginScriptEntry {
    std::string user;
    std::string password;
    std::string path;
    bool confirm = true;  // false: the user cancels
};

struct HostConfig {
    HostConfig();

    std::string module_dir;  // default ZEL_DEFAULT_MODULE_DIR
    // Native libraries by name (matched without regard to case). "oci.dll"
    // defaults to <module_dir>/libzeloci.so when it has no entry.
    std::map<std::string, std::string> native_libraries;
    // System options (DEBUG, CPUCOUNT, SQLLDRPATH, DBFMTIGNORE, any name;
    // names without regard to case). std::nullopt = not set. CPUCOUNT
    // defaults to the machine's processor count when it has no entry.
    std::map<std::string, std::optional<std::string>> options;
    // A status that reading the named option fails with (not "not set").
    std::map<std::string, Status> option_failures;
    // Consulted before the process environment; std::nullopt = unset.
    std::map<std::string, std::optional<std::string>> environment;
    TraceSettings trace{};
    int32_t host_encoding = kEncodingWindows1252;  // kEncodingShiftJis for the multi-byte mode
    HostSink log;
    HostSink trace_sink;
    // Fault knobs: the Nth call (from 1) fails; 0 = never. With *_repeat
    // every later call fails too.
    int64_t transcode_fail_at = 0;
    Status transcode_fail_status = kStatusOutOfMemory;
    bool transcode_fail_repeat = false;
    int64_t pool_fail_at = 0;  // counts allocations over all pools
    bool pool_fail_repeat = false;
    int64_t pool_create_fail_at = 0;  // counts pool creations
    // An interactive message target exists (messages to it are kept).
    bool message_target = false;
    std::vector<HostLoginScriptEntry> login_script;
    // host_fatal_error aborts the process unless this is set (tests).
    bool fatal_error_returns = false;
    // Threads and events: the Nth creation (from 1) fails; 0 = never.
    int64_t thread_create_fail_at = 0;
    bool thread_create_fail_repeat = false;
    int64_t event_create_fail_at = 0;
    bool event_create_fail_repeat = false;
    // Test triggers at the Nth host-kernel wait (wtgwait) of the task thread
    // (from 1; 0 = never): another thread delivers attentions until the
    // wait ends, or ends the task once (runs its task-end handlers).
    int64_t attention_at_wait = 0;
    int64_t task_end_at_wait = 0;
    // When set, the trigger's thread calls it first and delivers once it
    // returns: a test's own condition (a call under way, for one).
    void (*trigger_gate)() = nullptr;
};

struct Host;

Host* host_create(const HostConfig& config);  // NULL while another host is live
void host_destroy(Host* host);
HostKernel* host_kernel(Host* host);

// Memory sinks (lines without their line end) and the interactive target.
std::vector<std::string> host_log_lines(Host* host);
std::vector<std::string> host_trace_lines(Host* host);
std::vector<std::string> host_target_messages(Host* host);
void host_clear_sinks(Host* host);

// Changes between engine creations, for tests.
void host_set_env(Host* host, const std::string& name, std::optional<std::string> value);
void host_set_option(Host* host, const std::string& name, std::optional<std::string> value);
void host_set_trace(Host* host, const TraceSettings& trace);

// Counters for tests.
struct HostCounters {
    int64_t modules_loaded = 0;
    int64_t modules_unloaded = 0;
    int64_t pools_created = 0;
    int64_t pools_destroyed = 0;
    int64_t pools_alive = 0;
    int64_t pool_allocations = 0;
    int64_t libraries_loaded = 0;
    int64_t libraries_released = 0;
    int64_t lock_acquires = 0;
    int64_t lock_releases = 0;
    int64_t yields = 0;
    int64_t transcodes = 0;
    int64_t login_answers_read = 0;
    int64_t fatal_errors = 0;
    int64_t threads_created = 0;
    int64_t threads_closed = 0;
    int64_t events_created = 0;
    int64_t events_closed = 0;
    int64_t heaps_created = 0;
    int64_t heaps_destroyed = 0;
    int64_t attention_registrations = 0;
    int64_t attentions_delivered = 0;
    int32_t last_attention_result = 0;  // what the last attention handler answered
    int64_t task_end_registrations = 0;
    int64_t task_ends_delivered = 0;
    int64_t task_waits = 0;             // host-kernel waits of the task thread
};
HostCounters host_counters(Host* host);
int64_t host_module_load_count(Host* host, const std::string& name);    // by name, any case
int64_t host_module_unload_count(Host* host, const std::string& name);
std::map<std::string, int32_t> host_loaded_modules(Host* host);  // lower-case name -> references

// Modules for drivers: name8 is 8 characters, blank padded; name any text
// of at most 8 characters (padded here).
Status host_load_module(Host* host, const char* name8, void** module);
Status host_load_module(Host* host, const std::string& name, void** module);
Status host_module_entry(Host* host, void* module, void** entry);
Status host_unload_module(Host* host, void* module);
const ImageInformation* host_module_image(Host* host, void* module);

// Engine images, as the back ends load them: load the engine module, call
// its entry with an EngineLoadRequest whose status word holds status_word
// (-1 asks for an engine without a client layer). engine_status receives
// the engine entry's own status when it fails.
Status host_engine_load(Host* host, const std::string& name, HostEngineImage** image, void** module,
                        int32_t status_word = 0, Status* engine_status = nullptr);
Status host_engine_release(Host* host, void* module);

// The catalogue text of a status with the pending inserts substituted
// (they are consumed).
std::string host_status_text(Host* host, Status status);

// The stored form of a descriptor password (test-only, reversible; it
// protects nothing) in a 44-byte field.
Status host_password_encode(const char* plain, int32_t length, char* field44);

// Host streams over a byte string, as the suite hands a stored descriptor
// to ZELGATE; host_stream_left tells the bytes not read yet.
struct HostStream;
HostStream* host_stream_create(Host* host, const std::string& bytes);
void host_stream_destroy(Host* host, HostStream* stream);
size_t host_stream_left(Host* host, const HostStream* stream);

// The scripted login answers, as the ZELGATE stand-in reads them.
Status host_login_answer_next(Host* host, HostLoginAnswer* answer);

// A command line split into arguments as the host's command and pipe
// services split it.
std::vector<std::string> host_split_command(const std::string& line);
// The value of a numbered host setting (0 when never set).
int32_t host_setting_value(Host* host, uint32_t id);

// Attention and task end, as the user or the host's own end of a task
// would cause them; the handlers run on the calling thread.
// host_raise_attention: the attention handler's answer, -1 when none is
// registered. host_end_task: the number of task-end handlers run.
int32_t host_raise_attention(Host* host);
int32_t host_end_task(Host* host);
// A fault in a thread the host made, raised from that thread: its
// exception handler runs with the code (and may long-jump out of the
// routine). The handler's answer, -1 without a handler.
int32_t host_raise_thread_exception(Host* host, uint32_t code);
// Arms a trigger or a knob of the configuration relative to now: the Nth
// host-kernel wait of the task thread, or the Nth thread or event
// creation, from now on (N from 1; 0 turns it off).
enum class HostTrigger { kAttentionAtWait, kTaskEndAtWait, kThreadCreateFails, kEventCreateFails };
void host_arm_trigger(Host* host, HostTrigger trigger, int64_t nth_from_now);
void host_set_trigger_gate(Host* host, void (*gate)());
// Handlers registered now.
struct HostHandlerCounts {
    int32_t attention = 0;
    int32_t task_end = 0;
};
HostHandlerCounts host_registered_handlers(Host* host);
