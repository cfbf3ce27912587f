// PlatformServices: native libraries (only names of the configured map,
// never a search path), the UTF-16 formatted write, the task thread's
// object, the system query and the encoding services.
#include <dlfcn.h>

#include <cstring>

#include "platform/host/formatter.h"
#include "platform/host/host_state.h"

// Supplies the function tables behind the host's platform object and its task thread;
// host_install_platform_services must link them before either object is used. Functions that need
// host state fetch it through host_live instead of the object they are called on, and do nothing
// or refuse when there is none. Library handles pass through one shared record guarded by
// module_mutex: a load adds to it, symbol lookup and release consult it, and
// host_release_all_libraries empties it. Conversions out of UTF-16 all end in from_utf16_into; a
// transcoder merely remembers the target encoding between open and close, with a magic value to
// recognise a genuine handle.
struct HostUtf16Transcoder {
    uint64_t magic;
    int32_t destination_encoding;
};

namespace {

// Stored by ps_transcoder_open and compared before a handle is used, so that a pointer to some
// other object is turned down.
constexpr uint64_t kTranscoderMagic = 0x5A454C5452414E53ULL;
constexpr int32_t kSystemQueryItem33 = 33;
constexpr int32_t kSystemQuery33Value = 1;

// ASCII form of a UTF-16 name; false when a unit is not ASCII.
bool ascii_name(const char16_t* name, int32_t units, std::string* out) {
    out->clear();
    if (name == nullptr) return false;
    size_t n = 0;
    // A negative count means the name ends at its first zero unit; otherwise the count alone
    // decides and no terminator is needed.
    if (units < 0) {
        while (name[n] != 0) ++n;
    } else {
        n = static_cast<size_t>(units);
    }
    for (size_t i = 0; i < n; ++i) {
        // A zero unit can only turn up here with an explicit count. It is refused because the
        // result is later used as a C string, where "ab", zero, "c" would silently become the name
        // "ab". On failure out may already hold the leading part.
        if (name[i] == 0 || name[i] > 0x7F) return false;
        out->push_back(static_cast<char>(name[i]));
    }
    return true;
}

void* ps_library_load(PlatformServices*, const char16_t* name, int32_t name_units, int32_t, void*) {
    Host* host = host_live();
    if (host == nullptr) return nullptr;
    std::string ascii;
    if (!ascii_name(name, name_units, &ascii)) return nullptr;
    // The lookup ignores case by lowering the request, so "Foo" and "FOO" both search for "foo",
    // and a map key containing capitals can never match.
    std::string key = host_ascii_lower(ascii);
    auto found = host->config.native_libraries.find(key);
    // A name mapped to an empty path is treated like an absent one, before dlopen is reached.
    if (found == host->config.native_libraries.end() || found->second.empty()) {
        host_log_line(host, "host: native library " + ascii + " is not in the host's map");
        return nullptr;
    }
    // RTLD_NOW makes unresolved functions fail here, where the reason can be logged, and not at
    // some later call. RTLD_LOCAL keeps the library's symbols from satisfying references in
    // libraries loaded afterwards.
    void* library = dlopen(found->second.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Read once and kept, because dlerror clears its message when it is called and a second
        // call would return null.
        const char* why = dlerror();
        host_log_line(host, "host: cannot load " + found->second + ": " + (why != nullptr ? why : "unknown reason"));
        return nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
        // dlopen returns the same handle when a library is opened again, so the multiset keeps one
        // entry per load: two loads give two entries and need two releases.
        host->library_loads.insert(library);
    }
    host->counters.libraries_loaded.fetch_add(1);
    return library;
}

void* ps_library_symbol(PlatformServices*, void* library, const char16_t* name, int32_t name_units) {
    Host* host = host_live();
    if (host == nullptr || library == nullptr) return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
        // Only handles recorded by ps_library_load get as far as dlsym; an unknown or fully
        // released one yields nullptr.
        if (host->library_loads.find(library) == host->library_loads.end()) return nullptr;
    }
    std::string ascii;
    if (!ascii_name(name, name_units, &ascii)) return nullptr;
    return dlsym(library, ascii.c_str());
}

void ps_library_release(PlatformServices*, void* library) {
    Host* host = host_live();
    if (host == nullptr || library == nullptr) return;
    {
        std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
        auto found = host->library_loads.find(library);
        if (found == host->library_loads.end()) return;
        // Erasing by iterator drops a single entry; erasing by value would forget every load of
        // this handle. Since the entry goes before dlclose, a repeated release of the same load
        // finds nothing and does not close twice.
        host->library_loads.erase(found);
    }
    host->counters.libraries_released.fetch_add(1);
    dlclose(library);
}

// Formats into at most capacity units (a NUL when room is left); a text
// that does not fit is cut and reported.
Status ps_vformat(PlatformServices*, const char16_t* format, int32_t format_units, char16_t* destination,
                  int32_t capacity_units, int32_t* out_units, va_list values) {
    if (out_units != nullptr) *out_units = 0;
    if (format == nullptr || destination == nullptr || capacity_units < 0) return kStatusUnknownRequest;
    size_t length = 0;
    if (format_units < 0) {
        while (format[length] != 0) ++length;
    } else {
        length = static_cast<size_t>(format_units);
    }
    va_list copy;
    // The formatter takes a pointer to a va_list. A va_list parameter may have decayed to a
    // pointer, so its address can have the wrong type; a local copy is a real va_list and also
    // leaves the caller's list unconsumed.
    va_copy(copy, values);
    HostVaArgs args(&copy);
    std::u16string text = host_format16(format, length, args);
    va_end(copy);
    auto room = static_cast<size_t>(capacity_units);
    size_t n = std::min(text.size(), room);
    if (n > 0) std::memcpy(destination, text.data(), n * sizeof(char16_t));
    // With five units of text, capacity 6 adds a NUL, capacity 5 fits without one and still
    // returns 0, and capacity 3 stores three units, reports 3 and returns the overflow status.
    if (n < room) destination[n] = 0;
    if (out_units != nullptr) *out_units = static_cast<int32_t>(n);
    return n < text.size() ? kStatusFieldOverflow : 0;
}

void log_not_available(const char* service) {
    Host* host = host_live();
    if (host != nullptr) host_log_line(host, std::string("host service ") + service + " not available");
}

HostThread* ps_thread_create(PlatformServices*, const HostThreadStart*, int32_t, const char*) {
    log_not_available("thread_create");
    return nullptr;
}

HostThread* ps_thread_current(PlatformServices*) {
    Host* host = host_live();
    // Other threads get nullptr, since the host keeps a thread object for the task thread alone.
    if (host == nullptr || std::this_thread::get_id() != host->task_thread) return nullptr;
    return &host->task_thread_object;
}

HostEvent* ps_event_create(PlatformServices*, const HostEventAttributes*, int32_t, const char*) {
    log_not_available("event_create");
    return nullptr;
}

HostHeap* ps_heap_create(PlatformServices*, const char*, const void*) {
    log_not_available("heap_create");
    return nullptr;
}

// Items other than the one known leave *value untouched. A null value pointer is accepted, which
// lets a caller ask only whether the item is supported.
Status ps_system_query(PlatformServices*, int32_t item, uint32_t, int32_t* value) {
    if (item != kSystemQueryItem33) return kStatusUnknownRequest;
    if (value != nullptr) *value = kSystemQuery33Value;
    return 0;
}

Status ps_encoding_info(PlatformServices*, int32_t encoding_id, HostEncodingInfo* info) {
    const HostEncodingDef* def = host_encoding_def(encoding_id);
    if (def == nullptr) return kStatusNoSuchEncoding;
    if (info != nullptr) {
        // Cleared first so that members not filled in below read as zero instead of the caller's
        // old contents.
        std::memset(info, 0, sizeof *info);
        info->bytes_per_char = def->bytes_per_char;
        info->fixed_width = def->fixed_width ? 1 : 0;
    }
    return 0;
}

Status ps_encoding_oracle_name(PlatformServices*, int32_t encoding_id, char16_t* name, int32_t capacity_units,
                               int32_t* out_units) {
    if (out_units != nullptr) *out_units = 0;
    const HostEncodingDef* def = host_encoding_def(encoding_id);
    if (def == nullptr || def->oracle_name == nullptr) return kStatusNoSuchEncoding;
    size_t n = std::strlen(def->oracle_name);
    // A name is never cut: if it does not fit, nothing is written and the count stays 0. An exact
    // fit is accepted, but then no NUL follows and the caller must go by the count.
    if (name == nullptr || capacity_units < 0 || n > static_cast<size_t>(capacity_units)) return kStatusTranscodeNoRoom;
    for (size_t i = 0; i < n; ++i) name[i] = static_cast<char16_t>(def->oracle_name[i]);
    if (n < static_cast<size_t>(capacity_units)) name[n] = 0;
    if (out_units != nullptr) *out_units = static_cast<int32_t>(n);
    return 0;
}

// UTF-16 (units) into an encoding; a NULL destination only measures.
Status from_utf16_into(const char16_t* text, int32_t units, int32_t encoding, char* destination, int32_t capacity,
                       int32_t* out_bytes, bool terminate) {
    if (out_bytes != nullptr) *out_bytes = 0;
    if (units < 0 || (text == nullptr && units > 0)) return kStatusUnknownRequest;
    std::string out;
    // The conversion works in bytes, hence two per unit. It goes to a temporary string first, so a
    // failed conversion or a short buffer leaves the destination untouched.
    Status s = host_convert(text, static_cast<size_t>(units) * 2, kEncodingUtf16le, encoding, &out);
    if (s != 0) return s;
    if (destination != nullptr) {
        // Unlike ps_vformat, this refuses instead of cutting, which could split a multi-byte
        // character. For three bytes of output, capacity 2 fails with a count of 0, 3 fits without
        // a NUL, and 4 leaves room for one if terminate is set. Capacity is ignored when only
        // measuring.
        if (capacity < 0 || out.size() > static_cast<size_t>(capacity)) return kStatusTranscodeNoRoom;
        if (!out.empty()) std::memcpy(destination, out.data(), out.size());
        if (terminate && out.size() < static_cast<size_t>(capacity)) destination[out.size()] = '\0';
    }
    if (out_bytes != nullptr) *out_bytes = static_cast<int32_t>(out.size());
    return 0;
}

// On success the caller owns the transcoder and must hand it to ps_transcoder_close. An unknown
// encoding is refused here, leaving the caller's pointer null.
Status ps_transcoder_open(PlatformServices*, int32_t destination_encoding, HostUtf16Transcoder** transcoder) {
    if (transcoder == nullptr) return kStatusUnknownRequest;
    *transcoder = nullptr;
    if (host_encoding_def(destination_encoding) == nullptr) return kStatusNoSuchEncoding;
    *transcoder = new HostUtf16Transcoder{kTranscoderMagic, destination_encoding};
    return 0;
}

Status ps_transcoder_run(HostUtf16Transcoder* transcoder, const char16_t* text, int32_t units, char* destination,
                         int32_t capacity, int32_t* out_bytes) {
    if (transcoder == nullptr || transcoder->magic != kTranscoderMagic) return kStatusInvalidHandle;
    // Nothing carries over between runs, so a surrogate pair has to arrive whole within one call.
    return from_utf16_into(text, units, transcoder->destination_encoding, destination, capacity, out_bytes, true);
}

void ps_transcoder_close(HostUtf16Transcoder* transcoder) {
    if (transcoder == nullptr || transcoder->magic != kTranscoderMagic) return;
    transcoder->magic = 0;
    delete transcoder;
}

// Into the host encoding when it is single-byte, else into US-ASCII.
Status ps_utf16_to_single_byte(PlatformServices*, const char16_t* text, int32_t units, char* destination,
                               int32_t capacity, int32_t* out_bytes) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    int32_t encoding = host->kernel.multi_byte != 0 ? kEncodingUsAscii : host->kernel.encoding.host_encoding;
    return from_utf16_into(text, units, encoding, destination, capacity, out_bytes, true);
}

Status ps_host_text_to_utf16(PlatformServices*, const char* text, int32_t bytes, char16_t* destination,
                             int32_t capacity_units, int32_t* out_units) {
    Host* host = host_live();
    if (out_units != nullptr) *out_units = 0;
    if (host == nullptr || bytes < 0 || (text == nullptr && bytes > 0)) return kStatusUnknownRequest;
    std::string out;
    Status s =
        host_convert(text, static_cast<size_t>(bytes), host->kernel.encoding.host_encoding, kEncodingUtf16le, &out);
    if (s != 0) return s;
    // The converted string is counted in bytes but capacity and result are in units: 10 bytes are
    // 5 units. No NUL is ever added, and a null destination only measures.
    size_t units = out.size() / 2;
    if (destination != nullptr) {
        if (capacity_units < 0 || units > static_cast<size_t>(capacity_units)) return kStatusTranscodeNoRoom;
        if (units > 0) std::memcpy(destination, out.data(), out.size());
    }
    if (out_units != nullptr) *out_units = static_cast<int32_t>(units);
    return 0;
}

Status ps_utf16_to_host_text(PlatformServices*, const char16_t* text, int32_t units, char* destination,
                             int32_t capacity, int32_t* out_bytes) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    // Passes false for terminate, so even with room to spare no NUL is written; the end of the
    // text is known only from out_bytes.
    return from_utf16_into(text, units, host->kernel.encoding.host_encoding, destination, capacity, out_bytes, false);
}

// One unit in, one unit out: a mapping that lengthens the text cannot be expressed here.
char16_t ps_map_case(PlatformServices*, char16_t unit, int32_t to_upper) {
    return host_map_case_unit(unit, to_upper != 0);
}

// The task thread's object. Waiting on events comes with the event
// services; until then a wait ends at once with the time-out status.
void thread_close(HostThread*) {}

Status thread_wait(HostThread*, int32_t, HostEvent**, void*, uint8_t, int32_t) { return kStatusWaitTimeout; }

Status thread_register_exception_handler(HostThread*, HostExceptionHandler, void*) { return 0; }

void thread_long_jump(HostThread*) { log_not_available("long_jump"); }

constexpr HostThreadOps kTaskThreadOps = {&thread_close, &thread_wait, &thread_register_exception_handler,
                                          &thread_long_jump};

// Entries are matched by position, so the order must follow the declaration of
// PlatformServicesOps. The compiler will not catch every swap: ps_utf16_to_single_byte and
// ps_utf16_to_host_text have the same signature.
constexpr PlatformServicesOps kPlatformOps = {
    &ps_library_load,       &ps_library_symbol,   &ps_library_release,      &ps_vformat,
    &ps_thread_create,      &ps_thread_current,   &ps_event_create,         &ps_heap_create,
    &ps_system_query,       &ps_encoding_info,    &ps_encoding_oracle_name, &ps_transcoder_open,
    &ps_transcoder_run,     &ps_transcoder_close, &ps_utf16_to_single_byte, &ps_host_text_to_utf16,
    &ps_utf16_to_host_text, &ps_map_case,
};

}  // namespace

void host_install_platform_services(Host* host) {
    host->task_thread_object.ops = &kTaskThreadOps;
    host->platform.ops = &kPlatformOps;
    // Points into the host itself, so the host must not be moved or copied to another address once
    // this has run.
    host->platform.default_thread = &host->task_thread_object;
}

void host_release_all_libraries(Host* host) {
    std::multiset<void*> left;
    {
        std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
        // Taking the whole record in one step means a release arriving during the loop, even from
        // a library's own teardown code, finds nothing and cannot close a handle twice.
        left.swap(host->library_loads);
    }
    // A library loaded twice and never released appears twice here and is closed twice, matching
    // the count dlopen keeps.
    for (void* library : left) {
        host->counters.libraries_released.fetch_add(1);
        dlclose(library);
    }
}
