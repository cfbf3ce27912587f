// Modules, interfaces and engine images. A module name (8 characters,
// blank padded) resolves only to "<lower-case name>.so" inside the module
// directory; names that could reach outside it are refused. A file loaded
// twice is one module with a reference count, so mcn_main runs once.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "engine/core/engine_vector.h"
#include "platform/host/host_state.h"

namespace {

// The three host header words of a registered interface record come
// before its function slots.
constexpr size_t kInterfaceHeaderBytes = 24;

using ModuleEntryFn = Status (*)(void*, void*, void*, void*);
using EngineEntryFn = Status (*)(void*, EngineLoadRequest*);
using YhetermFn = Status (*)(void*);

// A printable form of a refused or missing name for the message insert.
std::string insert_form(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        auto u = static_cast<unsigned char>(c);
        // Control bytes and DEL become '?', so the name cannot break the log line; bytes from 0x80
        // up pass unchanged.
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void set_name_insert(Host* host, std::string_view raw) {
    std::string text = insert_form(raw);
    // The insert ends with its NUL, in the same form as a text passed with a counted length.
    text.push_back('\0');
    host_set_inserts(host, {text});
}

// Reads at most 8 bytes, so a full name needs no NUL. A null pointer gives an empty view, which
// host_resolve_module_name refuses. The view points into the caller's memory and must not outlive
// it.
std::string_view name8_view(const char* name8) {
    if (name8 == nullptr) return {};
    return std::string_view(name8, strnlen(name8, 8));
}

// The name must be in the lower-case form made by host_resolve_module_name, and the caller must
// hold module_mutex.
HostModule* find_loaded_by_name(Host* host, const std::string& name) {
    for (HostModule* m : host->modules) {
        if (m->name == name) return m;
    }
    return nullptr;
}

// Points an interface vector back at "not available" once what it was bound
// to is gone.
void unbind_record(Host* host, void* record) {
    // Goes on after a match, because the same record can be registered under several ids and so be
    // bound to several vectors.
    for (auto it = host->bound_vectors.begin(); it != host->bound_vectors.end();) {
        if (it->second.record == record) {
            host->kernel.vectors[it->first] = it->first == kVecCliInterface ? host->cli_unbound : host->unassigned;
            it = host->bound_vectors.erase(it);
        } else {
            ++it;
        }
    }
}

void drop_interfaces_of(Host* host, HostModule* module) {
    for (auto it = host->interfaces.begin(); it != host->interfaces.end();) {
        if (it->second.owner == module) {
            unbind_record(host, it->second.record);
            it = host->interfaces.erase(it);
        } else {
            ++it;
        }
    }
}

// Unloads whatever the reference count says; the callers decide when that is right. Interfaces are
// dropped first, so that no kernel vector still leads into the library when dlclose may unmap it.
// The handle leaves host->modules before it is deleted, so later lookups fail. The pointer is
// dangling after this call.
void unload_now(Host* host, HostModule* module) {
    drop_interfaces_of(host, module);
    host->modules.erase(module);
    module->magic = 0;
    if (module->library != nullptr) dlclose(module->library);
    delete module;
}

Status svc_module_load(void** module, const char* name8, uint32_t, int32_t, int32_t, void*) {
    Host* host = host_live();
    if (module != nullptr) *module = nullptr;
    if (host == nullptr || module == nullptr) return kStatusUnknownRequest;
    HostModule* loaded = nullptr;
    Status s = host_module_load_by_name(host, name8_view(name8), &loaded);
    if (s == 0) *module = loaded;
    return s;
}

Status svc_module_entry(void* module, void** entry) {
    Host* host = host_live();
    if (entry != nullptr) *entry = nullptr;
    if (host == nullptr || entry == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    HostModule* m = host_find_module(host, module);
    if (m == nullptr) return kStatusInvalidHandle;
    return host_module_entry_of(m, entry);
}

Status svc_module_unload(void* module, int32_t) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    HostModule* m = host_find_module(host, module);
    if (m == nullptr) return kStatusInvalidHandle;
    return host_module_unload_one(host, m);
}

// Binds the interface registered under the id to the vector its low 16
// bits number; runs the named module's entry first when nothing is
// registered yet. The host's own vectors can never be bound over.
Status svc_vector_bind(uint32_t interface_id, const char* name8, int32_t) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    // Id 0x00030021 numbers vector 0x21, which is 33. The range check that follows also keeps the
    // index inside the kernel's vector array.
    int vector = static_cast<int>(interface_id & 0xFFFFu);
    if (vector < kHostServiceVectors || vector >= kHostVectorCount) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    if (host->interfaces.find(interface_id) == host->interfaces.end()) {
        std::string name;
        Status s = host_resolve_module_name(name8_view(name8), &name);
        if (s != 0) {
            set_name_insert(host, name8_view(name8));
            return s;
        }
        // Binding does not load anything: the module has to be loaded already, or the call fails
        // with its name as the insert.
        HostModule* m = find_loaded_by_name(host, name);
        if (m == nullptr) {
            set_name_insert(host, name8_view(name8));
            return kStatusModuleNotLoadedHost;
        }
        void* entry = nullptr;
        s = host_module_entry_of(m, &entry);
        if (s != 0) return s;
        // Runs module code with module_mutex held. The last argument is the same handle that
        // mcn_main received, which is the value svc_interface_register expects for the owner.
        s = reinterpret_cast<ModuleEntryFn>(entry)(nullptr, nullptr, nullptr, m);
        if (s != 0) return s;
        // Looked up again because a status of 0 from the entry does not prove that it registered
        // this id.
        if (host->interfaces.find(interface_id) == host->interfaces.end()) return kStatusInterfaceNotRegistered;
    }
    HostInterfaceEntry entry = host->interfaces[interface_id];
    // Skips the header so that slot 0 is the first function: a record at 0x1000 gives a vector at
    // 0x1018.
    host->kernel.vectors[vector] =
        reinterpret_cast<void**>(static_cast<uint8_t*>(entry.record) + kInterfaceHeaderBytes);
    // Remembered so that unbind_record can find this vector once the interface is released,
    // registered anew or lost with its module.
    host->bound_vectors[vector] = entry;
    return 0;
}

// The module value is the one mcn_main received; it names the owner, whose
// unload drops the registration.
Status svc_interface_register(uint32_t interface_id, void* iface, uint64_t module_value, void*) {
    Host* host = host_live();
    if (host == nullptr || iface == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    HostModule* owner = host_find_module(host, reinterpret_cast<void*>(static_cast<uintptr_t>(module_value)));
    if (owner == nullptr) return kStatusInvalidHandle;
    auto found = host->interfaces.find(interface_id);
    // The owner may register its id again, but an id held by another module is refused and keeps
    // its record.
    if (found != host->interfaces.end() && found->second.owner != owner) {
        host_log_line(host, "host: interface already registered by module " + found->second.owner->name);
        return kStatusUnknownRequest;
    }
    // Vectors bound to the earlier record are reset, even if the new record is the same one; they
    // must be bound again before use.
    if (found != host->interfaces.end()) unbind_record(host, found->second.record);
    host->interfaces[interface_id] = HostInterfaceEntry{iface, owner};
    return 0;
}

Status svc_interface_release(uint32_t interface_id, void*, void*, void*) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    auto found = host->interfaces.find(interface_id);
    if (found == host->interfaces.end()) return kStatusInterfaceNotRegistered;
    unbind_record(host, found->second.record);
    host->interfaces.erase(found);
    return 0;
}

Status svc_load_engine_image(void*, const char* name8, int32_t, void** image_record, void** module) {
    Host* host = host_live();
    if (image_record != nullptr) *image_record = nullptr;
    if (module != nullptr) *module = nullptr;
    if (host == nullptr || image_record == nullptr || module == nullptr) return kStatusUnknownRequest;
    HostEngineImage* image = nullptr;
    // Passes no place for the engine's own status, so a caller of this service learns an engine's
    // reason for failing only from the log.
    Status s = host_engine_image_load(host, name8_view(name8), 0, &image, module, nullptr);
    if (s == 0) *image_record = image;
    return s;
}

Status svc_release_engine_image(void* module) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    return host_engine_image_release(host, module);
}

// The second hook of every module descriptor; nothing to do here.
int32_t svc_module_hook(void*, void*, void*, void*) { return 1; }

}  // namespace

// Trailing blanks are cut before the length check, so "ORA     " becomes "ora", while nine
// characters without padding are refused. A name of blanks alone is refused as empty. The output
// is written only on success.
Status host_resolve_module_name(std::string_view raw, std::string* name) {
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    if (raw.empty() || raw.size() > 8) return kStatusModuleNameRefused;
    // A single dot is allowed, so "A.B" becomes "a.b"; two dots in a row are refused wherever they
    // stand.
    if (raw.find("..") != std::string_view::npos) return kStatusModuleNameRefused;
    for (char c : raw) {
        auto u = static_cast<unsigned char>(c);
        // The control-byte test also catches a NUL inside the name, which would otherwise end the
        // path early when it is passed to dlopen as a C string.
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return kStatusModuleNameRefused;
    }
    *name = host_ascii_lower(raw);
    return 0;
}

// Compares the address with the set of live modules and does not read through it, so an unknown
// handle is harmless here. The caller must hold module_mutex and keep it for as long as it uses
// the result.
HostModule* host_find_module(Host* host, void* handle) {
    auto* m = static_cast<HostModule*>(handle);
    if (handle == nullptr || host->modules.find(m) == host->modules.end()) return nullptr;
    return m;
}

// A first load opens the library, runs mcn_main and checks the image it returns; a later load of
// the same name only adds a reference. Each successful call needs one unload to balance it. When
// the call fails, the name is left as the pending insert for the status text.
Status host_module_load_by_name(Host* host, std::string_view raw, HostModule** module) {
    *module = nullptr;
    // The mutex has to be recursive: mcn_main runs below while it is held, and a service called
    // from there, such as svc_interface_register, locks it again on the same thread.
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    std::string name;
    Status s = host_resolve_module_name(raw, &name);
    if (s != 0) {
        set_name_insert(host, raw);
        return s;
    }
    HostModule* m = find_loaded_by_name(host, name);
    if (m == nullptr) {
        std::string path = host->config.module_dir + "/" + name + ".so";
        // RTLD_NOW makes an unresolved function fail here, where it is reported, and not at some
        // later call. RTLD_LOCAL keeps the module's symbols from being used to resolve those of
        // modules loaded later.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            // Read at once, because a further dl call could replace the text.
            const char* why = dlerror();
            host_log_line(host, "host: cannot load " + path + ": " + (why != nullptr ? why : "unknown reason"));
            set_name_insert(host, raw);
            return kStatusModuleNotFound;
        }
        auto main = reinterpret_cast<McnMainFn>(dlsym(library, "mcn_main"));
        if (main == nullptr) {
            dlclose(library);
            set_name_insert(host, raw);
            return kStatusModuleBadImage;
        }
        m = new HostModule{kHostModuleMagic, name, path, library, nullptr, 0, ++host->module_sequence};
        // Must come before mcn_main, since svc_interface_register accepts only an owner found in
        // this set and the module may register from inside mcn_main.
        host->modules.insert(m);
        const ImageInformation* image = main(&host->kernel, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m)));
        if (image == nullptr || image->magic != kImageMagic) {
            // A plain dlclose would not be enough here, as mcn_main may already have registered
            // interfaces that point into the library.
            unload_now(host, m);
            set_name_insert(host, raw);
            return kStatusModuleBadImage;
        }
        m->image = image;
    }
    // A new module starts with 0 references, so this one line serves first and repeated loads
    // alike.
    ++m->references;
    host->counters.modules_loaded.fetch_add(1);
    ++host->loads_by_name[name];
    *module = m;
    return 0;
}

// The entry routine of the first descriptor of the module's list.
Status host_module_entry_of(HostModule* module, void** entry) {
    *entry = nullptr;
    const ImageInformation* image = module->image;
    // The image stays null until mcn_main has returned a valid one, so asking for the entry before
    // that gives an error and not a crash.
    if (image == nullptr || image->descriptor_list == nullptr || image->descriptor_list[0] == nullptr) {
        return kStatusModuleBadImage;
    }
    void* routine = image->descriptor_list[0]->entry;
    if (routine == nullptr) return kStatusModuleBadImage;
    *entry = routine;
    return 0;
}

// With 2 references the first call leaves the library loaded and the second closes it. After the
// last one the module is deleted, so callers must not touch it again.
Status host_module_unload_one(Host* host, HostModule* module) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    host->counters.modules_unloaded.fetch_add(1);
    // Counted before the reference is dropped, because the name goes away with the module.
    ++host->unloads_by_name[module->name];
    if (--module->references <= 0) unload_now(host, module);
    return 0;
}

// Keeps one image per module name. A repeated load adds a reference to the image alone, without
// calling the engine's entry or looking at status_word. The image itself holds a single module
// reference, which its last release gives back.
Status host_engine_image_load(Host* host, std::string_view raw, int32_t status_word, HostEngineImage** image,
                              void** module, Status* engine_status) {
    *image = nullptr;
    *module = nullptr;
    if (engine_status != nullptr) *engine_status = 0;
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    std::string name;
    Status s = host_resolve_module_name(raw, &name);
    if (s != 0) {
        set_name_insert(host, raw);
        return s;
    }
    for (auto& existing : host->engine_images) {
        auto* m = static_cast<HostModule*>(existing->module);
        // Compared in resolved form, so "ORA" and "ora     " share one image.
        if (m->name == name) {
            ++existing->references;
            *image = existing.get();
            *module = existing->module;
            return 0;
        }
    }
    HostModule* m = nullptr;
    s = host_module_load_by_name(host, raw, &m);
    // The failed load has already set the name as the insert.
    if (s != 0) return s;
    void* entry = nullptr;
    s = host_module_entry_of(m, &entry);
    if (s != 0) {
        host_module_unload_one(host, m);
        set_name_insert(host, raw);
        return s;
    }
    EngineLoadRequest request{};
    // The engine gets the address of this local, which it may change during the call; the pointer
    // is no longer valid once this function returns.
    int32_t word = status_word;
    request.status_word = &word;
    s = reinterpret_cast<EngineEntryFn>(entry)(nullptr, &request);
    // A status of 0 without a handle is a failure too, and gets kStatusEngineNotCreated as its
    // reason.
    if (s != 0 || request.out_handle == nullptr) {
        // The engine's own message goes to the log now; the caller gets a
        // host status whose text takes one insert, the engine's name.
        if (s == 0) s = kStatusEngineNotCreated;
        if (engine_status != nullptr) *engine_status = s;
        // Uses up the pending inserts, which may be the engine's own. The name for the caller's
        // status is therefore set only after this line; set earlier, it would end up in the
        // engine's message and be missing from the caller's.
        host_issue_message(host, s);
        host_module_unload_one(host, m);
        set_name_insert(host, raw);
        return kStatusEngineNotCreated;
    }
    auto record = std::make_unique<HostEngineImage>();
    record->engine_handle = request.out_handle;
    record->engine_vector = request.out_vector;
    record->slot17 = request.out_slot17;
    record->module = m;
    // The name is kept as the caller spelled it, padded with blanks and without a NUL.
    std::memset(record->name, ' ', sizeof record->name);
    std::memcpy(record->name, raw.data(), std::min(raw.size(), sizeof record->name));
    record->references = 1;
    record->entry_status = word;
    *image = record.get();
    *module = m;
    // Moving the unique_ptr does not move the record, so the pointer already given to the caller
    // stays valid, also when the vector grows.
    host->engine_images.push_back(std::move(record));
    return 0;
}

Status host_engine_image_release(Host* host, void* module) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    auto found = std::find_if(host->engine_images.begin(), host->engine_images.end(),
                              [module](const std::unique_ptr<HostEngineImage>& i) { return i->module == module; });
    if (found == host->engine_images.end()) return kStatusInvalidHandle;
    HostEngineImage* image = found->get();
    // Only the last release goes on to end the engine.
    if (--image->references > 0) return 0;
    Status s = 0;
    // The engine's end routine must run while its library is still loaded. Its status is returned
    // to the caller, but the image is removed whatever it says.
    auto yheterm = engine_slot_fn<YhetermFn>(image->engine_handle, kSlotYheterm);
    if (yheterm != nullptr) s = yheterm(image->engine_handle);
    // Read out now, because the erase below destroys the image.
    auto* m = static_cast<HostModule*>(image->module);
    host->engine_images.erase(found);
    // Checked again because the engine's end routine has run since the handle was stored.
    if (host_find_module(host, m) != nullptr) host_module_unload_one(host, m);
    return s;
}

// Engine images go before modules, because ending an engine needs its code in memory. Modules
// still left are then unloaded without regard to their reference counts.
void host_release_all_modules(Host* host) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    while (!host->engine_images.empty()) {
        HostEngineImage* image = host->engine_images.back().get();
        // Makes the single release below the last one, so each round removes one image and the
        // loop ends.
        image->references = 1;
        host_log_line(host, "host: engine image still loaded at the end; released");
        host_engine_image_release(host, image->module);
    }
    // Works on a copy, since unload_now erases from the set.
    std::vector<HostModule*> left(host->modules.begin(), host->modules.end());
    // Newest first, so a module goes before the earlier ones it may rely on.
    std::sort(left.begin(), left.end(), [](HostModule* a, HostModule* b) { return a->sequence > b->sequence; });
    for (HostModule* m : left) {
        // An earlier round may have run code that unloaded this one; only the address is compared,
        // as the object may be gone.
        if (host->modules.find(m) == host->modules.end()) continue;
        host_log_line(host, "host: module " + m->name + " still loaded at the end; unloaded");
        unload_now(host, m);
    }
}

// This form reads at most 8 bytes, so "ENGINENAME" is taken as "ENGINENA". The std::string form
// below passes the whole name on, and there the same 10 characters are refused.
Status host_load_module(Host* host, const char* name8, void** module) {
    *module = nullptr;
    HostModule* m = nullptr;
    Status s = host_module_load_by_name(host, name8_view(name8), &m);
    *module = m;
    return s;
}

Status host_load_module(Host* host, const std::string& name, void** module) {
    *module = nullptr;
    HostModule* m = nullptr;
    Status s = host_module_load_by_name(host, name, &m);
    *module = m;
    return s;
}

Status host_module_entry(Host* host, void* module, void** entry) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    *entry = nullptr;
    HostModule* m = host_find_module(host, module);
    if (m == nullptr) return kStatusInvalidHandle;
    return host_module_entry_of(m, entry);
}

Status host_unload_module(Host* host, void* module) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    HostModule* m = host_find_module(host, module);
    if (m == nullptr) return kStatusInvalidHandle;
    return host_module_unload_one(host, m);
}

// The image is whatever mcn_main returned and is not copied, so it must not be used after the
// module is unloaded.
const ImageInformation* host_module_image(Host* host, void* module) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    HostModule* m = host_find_module(host, module);
    return m == nullptr ? nullptr : m->image;
}

Status host_engine_load(Host* host, const std::string& name, HostEngineImage** image, void** module,
                        int32_t status_word, Status* engine_status) {
    return host_engine_image_load(host, name, status_word, image, module, engine_status);
}

Status host_engine_release(Host* host, void* module) { return host_engine_image_release(host, module); }

// Counts successful loads, repeated ones included, and does not fall on unload. The name is
// resolved first, so case and padding make no difference; a refused name gives 0.
int64_t host_module_load_count(Host* host, const std::string& name) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    std::string key;
    if (host_resolve_module_name(name, &key) != 0) return 0;
    auto found = host->loads_by_name.find(key);
    return found == host->loads_by_name.end() ? 0 : found->second;
}

// Counts the unloads made through host_module_unload_one. Modules closed by
// host_release_all_modules with references left are not added, so a load count above this one
// points to a load that was not balanced.
int64_t host_module_unload_count(Host* host, const std::string& name) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    std::string key;
    if (host_resolve_module_name(name, &key) != 0) return 0;
    auto found = host->unloads_by_name.find(key);
    return found == host->unloads_by_name.end() ? 0 : found->second;
}

// Returns a copy of names and reference counts made under the lock, so it stays readable while
// modules come and go.
std::map<std::string, int32_t> host_loaded_modules(Host* host) {
    std::lock_guard<std::recursive_mutex> guard(host->module_mutex);
    std::map<std::string, int32_t> out;
    for (HostModule* m : host->modules) out[m->name] = m->references;
    return out;
}

void host_install_module_services(Host* host) {
    host_set(host, kVecModules, kSvcModuleHook, &svc_module_hook);
    host_set(host, kVecModules, kSvcModuleLoad, &svc_module_load);
    host_set(host, kVecModules, kSvcModuleEntry, &svc_module_entry);
    host_set(host, kVecModules, kSvcModuleUnload, &svc_module_unload);
    host_set(host, kVecModules, kSvcVectorBind, &svc_vector_bind);
    host_set(host, kVecModules, kSvcInterfaceRegister, &svc_interface_register);
    host_set(host, kVecModules, kSvcInterfaceRelease, &svc_interface_release);
    host_set(host, kVecModules, kSvcLoadEngineImage, &svc_load_engine_image);
    host_set(host, kVecModules, kSvcReleaseEngineImage, &svc_release_engine_image);
}
