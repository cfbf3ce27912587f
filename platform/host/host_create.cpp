// Creating and ending a host: the HostKernel record, its vector table and
// the driver-side accessors.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/host/host_state.h"

#ifndef ZEL_DEFAULT_MODULE_DIR
// Without a build-time definition, modules are looked for relative to the process's working
// directory.
#define ZEL_DEFAULT_MODULE_DIR "."
#endif

namespace {

// Written only under g_create_mutex, but read by the services without it, hence the atomic.
std::atomic<Host*> g_live_host{nullptr};
// Makes the check for a live host and the later store one step, so two racing creators cannot both
// succeed.
std::mutex g_create_mutex;

constexpr uint64_t kTaskIdentity = 0x1001;
// Differs from the task's identity because locks record an owner: owner_identity prefers the
// current thread record, so locks taken through the host carry 0x2001 while that record is set.
constexpr uint64_t kTaskThreadIdentity = 0x2001;

// hardware_concurrency may answer 0 and sysconf -1; the result is still at least "1".
std::string machine_processor_count() {
    unsigned count = std::thread::hardware_concurrency();
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (count == 0 && online > 0) count = static_cast<unsigned>(online);
    if (count == 0) count = 1;
    return std::to_string(count);
}

// Names of options are matched without regard to case, native libraries too.
void normalise_config(HostConfig& config) {
    std::map<std::string, std::optional<std::string>> options;
    // Names that differ only in case collapse into one entry and the last in map order wins: with
    // "DEBUG" and "debug" both given, "debug" sorts later and its value stays.
    for (auto& [name, value] : config.options) options[host_ascii_upper(name)] = value;
    // An entry holding std::nullopt counts as present, so a driver can keep CPUCOUNT unset.
    if (options.find("CPUCOUNT") == options.end()) options["CPUCOUNT"] = machine_processor_count();
    config.options = std::move(options);

    std::map<std::string, Status> failures;
    for (auto& [name, status] : config.option_failures) failures[host_ascii_upper(name)] = status;
    config.option_failures = std::move(failures);

    std::map<std::string, std::string> libraries;
    for (auto& [name, path] : config.native_libraries) libraries[host_ascii_lower(name)] = path;
    // Looked up after lower-casing, so an entry named "OCI.DLL" also suppresses this default.
    if (libraries.find("oci.dll") == libraries.end()) libraries["oci.dll"] = config.module_dir + "/libzeloci.so";
    config.native_libraries = std::move(libraries);
}

}  // namespace

HostConfig::HostConfig() : module_dir(ZEL_DEFAULT_MODULE_DIR) {}

// The acquire pairs with the release store in host_create: a thread that sees the pointer also
// sees the finished vector table.
Host* host_live() { return g_live_host.load(std::memory_order_acquire); }

std::string host_ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only A-Z change, whatever the C locale; other bytes pass through and the length stays
        // the same.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string host_ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

void host_set_service(Host* host, int vector, int service, void* routine) {
    // Numbers outside the table are ignored without a report, so a slot that stays unavailable may
    // come from a wrong constant.
    if (vector < 0 || vector >= kHostServiceVectors || service < 0 || service >= kHostServicesPerVector) return;
    host->services[vector][service] = routine;
}

Host* host_create(const HostConfig& config) {
    std::lock_guard<std::mutex> guard(g_create_mutex);
    if (host_live() != nullptr) return nullptr;
    const HostEncodingDef* encoding = host_encoding_def(config.host_encoding);
    if (encoding == nullptr || encoding->id == kEncodingUtf16le) return nullptr;

    auto* host = new Host();
    host->config = config;
    normalise_config(host->config);
    host->task_thread = std::this_thread::get_id();

    HostKernel& k = host->kernel;
    k.no_task = 0;
    k.multi_byte = encoding->multi_byte ? 1 : 0;
    k.threads_active = 0;
    host->task.identity = kTaskIdentity;
    host->task.io_context = &host->io_context;
    host->thread_record.identity = kTaskThreadIdentity;
    k.current_task = &host->task;
    k.task_memory_context = &host->memory_context;
    k.module_context = &host->module_context;
    host_fill_case_fold(encoding->id, k.case_fold);
    k.encoding.host_encoding = encoding->id;
    k.encoding.builtin_text_encoding = encoding->id;
    k.encoding.at_sign_target = encoding->id;
    k.encoding.stored_descriptor_encoding = encoding->id;
    k.encoding.dbms_connection_encoding = encoding->id;
    k.encoding.to_utf16 = &host_to_utf16;
    k.encoding.from_utf16 = &host_from_utf16;
    k.trace = host->config.trace;
    k.current_thread = &host->thread_record;
    k.lock_node_free_list = nullptr;
    k.platform = &host->platform;
    k.host_private = host;

    host_open_sinks(host);

    // Defaults first (every slot answers "not available"), then the services.
    host_install_unavailable_services(host);
    host_install_kernel_services(host);
    host_install_module_services(host);
    host_install_memory_services(host);
    host_install_message_services(host);
    host_install_trace_services(host);
    host_install_option_services(host);
    host_install_task_services(host);
    host_install_encoding_services(host);
    host_install_date_services(host);
    host_install_secret_services(host);
    host_install_stream_services(host);
    host_install_standin_services(host);
    host_install_platform_services(host);
    host_install_thread_services(host);
    host_install_file_services(host);

    for (int v = 0; v < kHostVectorCount; ++v) {
        if (v < kHostServiceVectors) {
            k.vectors[v] = host->services[v];
        } else if (v == kVecCliInterface) {
            k.vectors[v] = host->cli_unbound;
        } else {
            k.vectors[v] = host->unassigned;
        }
    }

    g_live_host.store(host, std::memory_order_release);
    return host;
}

void host_destroy(Host* host) {
    if (host == nullptr) return;
    std::lock_guard<std::mutex> guard(g_create_mutex);
    host_release_all_threads(host);
    host_release_all_modules(host);
    host_release_all_pools(host);
    host_release_all_libraries(host);
    {
        std::lock_guard<std::mutex> values(host->pool_mutex);
        for (auto& [value, size] : host->host_values) std::free(value);
        host->host_values.clear();
    }
    host_close_sinks(host);
    if (host_live() == host) g_live_host.store(nullptr, std::memory_order_release);
    host_free_threading(host);
    host_free_files(host);
    delete host;
}

HostKernel* host_kernel(Host* host) { return host == nullptr ? nullptr : &host->kernel; }

void host_set_env(Host* host, const std::string& name, std::optional<std::string> value) {
    std::lock_guard<std::mutex> guard(host->settings_mutex);
    // std::nullopt is stored rather than erasing the entry, so the name reads as unset instead of
    // falling back to the process environment. The name keeps its case, unlike an option's.
    host->config.environment[name] = std::move(value);
}

void host_set_option(Host* host, const std::string& name, std::optional<std::string> value) {
    std::lock_guard<std::mutex> guard(host->settings_mutex);
    host->config.options[host_ascii_upper(name)] = std::move(value);
}

void host_set_trace(Host* host, const TraceSettings& trace) {
    host->config.trace = trace;
    // The kernel holds its own copy of the settings, so both must change together.
    host->kernel.trace = trace;
}

HostCounters host_counters(Host* host) {
    HostCounters c;
    // Each counter is loaded separately; while other threads run, the values need not belong to
    // one moment.
    const HostAtomicCounters& a = host->counters;
    c.modules_loaded = a.modules_loaded.load();
    c.modules_unloaded = a.modules_unloaded.load();
    c.pools_created = a.pools_created.load();
    c.pools_destroyed = a.pools_destroyed.load();
    c.pool_allocations = a.pool_allocations.load();
    c.libraries_loaded = a.libraries_loaded.load();
    c.libraries_released = a.libraries_released.load();
    c.lock_acquires = a.lock_acquires.load();
    c.lock_releases = a.lock_releases.load();
    c.yields = a.yields.load();
    c.transcodes = a.transcodes.load();
    c.login_answers_read = a.login_answers_read.load();
    c.fatal_errors = a.fatal_errors.load();
    host_fill_thread_counters(host, &c);
    {
        std::lock_guard<std::mutex> guard(host->pool_mutex);
        // Taken from the set of pools itself, not from created minus destroyed, so the set needs
        // its mutex.
        c.pools_alive = static_cast<int64_t>(host->pools.size());
    }
    return c;
}
