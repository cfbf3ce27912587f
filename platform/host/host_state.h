// The host stand-in's own state and the pieces its service files share.
// Nothing here crosses a module boundary: modules see only the HostKernel.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/host_kernel.h"
#include "common/module_shape.h"
#include "platform/host/host.h"

// Vectors 0 .. kHostServiceVectors-1 are the host's own; vector 326 is the
// bound client-call interface; every other vector has no service.
constexpr int kHostServiceVectors = kVecStandIn + 1;

// A loaded module file; the handle modules and drivers hold is its address.
struct HostModule {
    uint64_t magic;
    std::string name;  // lower case, trailing blanks cut
    std::string path;
    void* library;
    const ImageInformation* image;
    int32_t references;
    uint64_t sequence;  // load order, for unloading in reverse at the end
};
constexpr uint64_t kHostModuleMagic = 0x5A454C4D4F44554CULL;

struct HostInterfaceEntry {
    void* record;
    HostModule* owner;
};

struct HostPoolImpl;
struct HostThreading;
struct HostFiles;

struct HostSinkState {
    HostSink config;
    int fd = -1;
    std::vector<std::string> lines;
};

struct HostAtomicCounters {
    std::atomic<int64_t> modules_loaded{0};
    std::atomic<int64_t> modules_unloaded{0};
    std::atomic<int64_t> pools_created{0};
    std::atomic<int64_t> pools_destroyed{0};
    std::atomic<int64_t> pool_allocations{0};
    std::atomic<int64_t> libraries_loaded{0};
    std::atomic<int64_t> libraries_released{0};
    std::atomic<int64_t> lock_acquires{0};
    std::atomic<int64_t> lock_releases{0};
    std::atomic<int64_t> yields{0};
    std::atomic<int64_t> transcodes{0};
    std::atomic<int64_t> login_answers_read{0};
    std::atomic<int64_t> fatal_errors{0};
};

struct HostTaskContext {
    uint64_t marker;  // something for modules to pass back
};

struct Host {
    HostKernel kernel{};
    HostConfig config;
    std::thread::id task_thread;

    HostTask task{};
    HostThreadRecord thread_record{};
    HostTaskContext io_context{};
    HostTaskContext memory_context{};
    HostTaskContext module_context{};
    PlatformServices platform{};
    HostThread task_thread_object{};

    // Service arrays of the host's vectors; vectors without services and an
    // unbound vector 326 point at the shared arrays.
    void* services[kHostServiceVectors][kHostServicesPerVector]{};
    void* unassigned[kHostServicesPerVector]{};
    void* cli_unbound[kHostServicesPerVector]{};

    HostAtomicCounters counters;

    // Sinks and the interactive message target.
    std::mutex sink_mutex;
    HostSinkState log;
    HostSinkState trace;
    std::vector<std::string> target_messages;

    // Options and environment (config copies that tests may change).
    std::mutex settings_mutex;

    // Pending message inserts.
    std::mutex insert_mutex;
    std::vector<std::string> inserts;

    // Modules, interfaces, engine images, native libraries.
    std::recursive_mutex module_mutex;
    std::set<HostModule*> modules;
    uint64_t module_sequence = 0;
    std::map<std::string, int64_t> loads_by_name;
    std::map<std::string, int64_t> unloads_by_name;
    std::map<uint32_t, HostInterfaceEntry> interfaces;
    std::map<int, HostInterfaceEntry> bound_vectors;  // vector number -> what it is bound to
    std::vector<std::unique_ptr<HostEngineImage>> engine_images;
    std::multiset<void*> library_loads;

    // Memory.
    std::mutex pool_mutex;
    std::set<HostPoolImpl*> pools;
    std::atomic<int64_t> pool_allocation_number{0};
    std::atomic<int64_t> pool_create_number{0};
    std::unordered_map<void*, size_t> host_values;  // option values allocated with flag 256

    // Locks.
    std::mutex lock_mutex;
    std::vector<std::unique_ptr<HostLockNode>> lock_nodes;
    std::vector<HostLockNode*> private_free_nodes;  // the slow path's own, never the kernel's list

    // Task values by name.
    std::mutex task_value_mutex;
    std::map<std::string, void*> task_values;

    // Transcoding calls, for the fault knob.
    std::atomic<int64_t> transcode_number{0};

    // Login script position.
    std::mutex login_mutex;
    size_t login_next = 0;

    // Threads, events, heaps, kernel events, attention and task-end handlers
    // (threads_events.cpp, attention.cpp).
    HostThreading* threading = nullptr;
    // File references and numbered settings (files_commands.cpp).
    HostFiles* files = nullptr;
};

// The live host (one per process); services find their host through it.
Host* host_live();

// Service installation: each service file fills its vector's entries.
void host_set_service(Host* host, int vector, int service, void* routine);
template <typename Fn>
void host_set(Host* host, int vector, int service, Fn routine) {
    host_set_service(host, vector, service, reinterpret_cast<void*>(routine));
}
void host_install_kernel_services(Host* host);
void host_install_module_services(Host* host);
void host_install_memory_services(Host* host);
void host_install_message_services(Host* host);
void host_install_trace_services(Host* host);
void host_install_option_services(Host* host);
void host_install_task_services(Host* host);
void host_install_encoding_services(Host* host);
void host_install_date_services(Host* host);
void host_install_secret_services(Host* host);
void host_install_stream_services(Host* host);
void host_install_standin_services(Host* host);
void host_install_unavailable_services(Host* host);
void host_install_platform_services(Host* host);
// After the platform services: threads, events, heaps, kernel events, attention.
void host_install_thread_services(Host* host);
void host_install_file_services(Host* host);

// Tear-down helpers, called by host_destroy in this order.
void host_release_all_threads(Host* host);  // joins what the host made; first of all
void host_release_all_modules(Host* host);
void host_release_all_pools(Host* host);
void host_release_all_libraries(Host* host);
void host_close_sinks(Host* host);
void host_free_threading(Host* host);
void host_free_files(Host* host);  // last, just before the host itself
void host_fill_thread_counters(Host* host, HostCounters* counters);

// Sinks: one line each (no line end in the text).
void host_open_sinks(Host* host);
void host_log_line(Host* host, std::string_view line);
void host_trace_line(Host* host, std::string_view line);
void host_flush_sinks(Host* host);

// Messages.
std::string host_message_text(Host* host, Status status);  // consumes the pending inserts
const char* host_catalog_text(uint32_t set, uint32_t number);  // NULL when absent
void host_set_inserts(Host* host, std::vector<std::string> inserts);
std::vector<std::string> host_take_inserts(Host* host);
void host_issue_message(Host* host, Status status);  // to the log, at once

// Settings lookups (case-insensitive names for options).
std::optional<std::string> host_lookup_env(Host* host, std::string_view name);
bool host_lookup_option(Host* host, std::string_view name, std::optional<std::string>* value, Status* failure);

// Modules (the services call these with the module mutex taken inside).
Status host_module_load_by_name(Host* host, std::string_view name, HostModule** module);
Status host_module_unload_one(Host* host, HostModule* module);
HostModule* host_find_module(Host* host, void* handle);
Status host_module_entry_of(HostModule* module, void** entry);
Status host_resolve_module_name(std::string_view raw, std::string* name);

// Engine images.
Status host_engine_image_load(Host* host, std::string_view name, int32_t status_word, HostEngineImage** image,
                              void** module, Status* engine_status);
Status host_engine_image_release(Host* host, void* module);

// Memory values allocated for callers (option values with flag 256).
void* host_value_alloc(Host* host, size_t size);
bool host_value_free(Host* host, void* value);

// Encodings.
struct HostEncodingDef {
    int32_t id;
    const char* host_name;     // the host's own name (lookup mode 2)
    const char* oracle_name;   // Oracle character-set name
    int8_t bytes_per_char;
    bool fixed_width;
    bool multi_byte;
};
const HostEncodingDef* host_encoding_def(int32_t id);
// Converts between two encodings; status 0, kStatusTranscodeFailed
// (unmappable or malformed) or kStatusOutOfMemory.
Status host_convert(const void* text, size_t bytes, int32_t from, int32_t to, std::string* out);
void host_fill_case_fold(int32_t encoding, uint8_t table[256]);
// Length of the character that starts at text[0] in a multi-byte encoding.
size_t host_char_length(int32_t encoding, const uint8_t* text, size_t remaining);
Status host_to_utf16(const char* text, int32_t bytes, char16_t* destination, int32_t room_bytes, int32_t* out_bytes);
Status host_from_utf16(const char16_t* text, int32_t bytes, char* destination, int32_t room_bytes,
                       int32_t* out_bytes);
char16_t host_map_case_unit(char16_t unit, bool to_upper);

// Lower-case ASCII copy, for names.
std::string host_ascii_lower(std::string_view text);
std::string host_ascii_upper(std::string_view text);
