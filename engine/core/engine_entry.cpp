// The engine module's entry: loads ZELGATE and the client-call module, builds
// the EngineVector and runs initialisation; and the termination call-back.
#include "engine/core/engine_entry.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/callback_table.h"
#include "engine/core/engine_globals.h"

namespace {

// Brings the engine up and takes it down again. engine_entry loads ZELGATE and, unless the caller
// wants no client, the module that choose_client_module names; it then creates the pool, allocates
// the EngineVector in it, calls ZELGATE's entry, stores the call-backs and runs initialisation
// through its slot. Each step runs only while status is 0, and one block near the end undoes what
// was acquired. The vector carries the pool and the ZELGATE handle on to yheterm, which needs both
// for the shutdown.
constexpr char kGateModuleName[8] = {'Z', 'E', 'L', 'G', 'A', 'T', 'E', ' '};
constexpr char kLowerImageVariable[] = "ZEL_BRIDGE_ORACLE_LOWER_IMAGE";
constexpr int32_t kLowerImageVariableLength = 29;
constexpr int32_t kLowerImageBufferBytes = 30;
constexpr uint32_t kModuleLoadFlags = 0x100;
constexpr int32_t kBindMode = 1;
constexpr uint32_t kPoolInitial = 0x4700;
constexpr uint32_t kPoolIncrement = 0x1A00;
constexpr int32_t kPoolMode = 2;
constexpr int32_t kMinimumClientMajor = 11;
constexpr uint32_t kMsgSetEngine = 75;
constexpr uint32_t kMsgClientVersionText = 1095;
constexpr int32_t kRcTextBytes = 1024;

using OciClientVersionFn = void (*)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);

// Error E: a module that cannot be loaded, entered or bound. The name insert
// is a NUL-terminated copy so its length counts the NUL.
Status module_failure(const char* name, int32_t name_length, Status failing) {
    char text[kRcTextBytes];
    int32_t n = host_rc_text(nullptr, text, failing, kRcTextBytes, 0, 0);
    // Clamped to 0 to 1023, so the NUL written below stays inside text whatever length comes back.
    if (n < 0) n = 0;
    if (n >= kRcTextBytes) n = kRcTextBytes - 1;
    text[n] = '\0';
    // Nine bytes hold an eight-character module name and its NUL, so name_length must not exceed
    // 8.
    char name_copy[9];
    std::memcpy(name_copy, name, static_cast<size_t>(name_length));
    name_copy[name_length] = '\0';
    host_msg_set_inserts(2, name_copy, name_length + 1, text, n + 1);
    return kStatusModuleNotLoaded;
}

// Picks the client-call module from ZEL_BRIDGE_ORACLE_LOWER_IMAGE, or from the
// installed client's version; name8 receives the blank-padded name.
Status choose_client_module(char* name8) {
    char value[kLowerImageBufferBytes + 1] = {};
    int32_t length = 0;
    // A result other than 0 is taken as "variable found". The variable then decides alone: neither
    // the installed client nor its version is looked at.
    if (host_getenv(kLowerImageVariable, kLowerImageVariableLength, value, kLowerImageBufferBytes, &length) != 0) {
        if (length < 0) length = 0;
        if (length > kLowerImageBufferBytes) length = kLowerImageBufferBytes;
        // Trimmed before the length test, so a seven-character name followed by three blanks is
        // accepted rather than refused as ten characters.
        length = trim_trailing_blanks(value, length);
        value[length] = '\0';
        if (trace_entry_on()) host_trace_printf("ORACLE: Environment variable %s = %s", kLowerImageVariable, value);
        if (length > 8) {
            host_msg_set_inserts(2, kLowerImageVariable, kLowerImageVariableLength + 1, value, length + 1);
            return kStatusLowerImageTooLong;
        }
        copy_blank_padded(value, length, name8, 8);
        return 0;
    }

    // The client library is loaded here only to ask for its version; both paths that follow a
    // successful load release it.
    PlatformServices* platform = module_platform();
    void* library = platform->ops->library_load(platform, u"oci.dll", 7, 1, nullptr);
    if (library == nullptr) {
        host_msg_set_inserts(1, "oci.dll", 8);
        return kStatusNoClientLibrary;
    }
    auto version = reinterpret_cast<OciClientVersionFn>(
        platform->ops->library_symbol(platform, library, u"OCIClientVersion", 16));
    if (version == nullptr) {
        platform->ops->library_release(platform, library);
        host_msg_set_inserts(1, "OCIClientVersion", 17);
        return kStatusNoClientVersion;
    }
    int32_t major = 0, minor = 0, update = 0, patch = 0, port_update = 0;
    version(&major, &minor, &update, &patch, &port_update);
    platform->ops->library_release(platform, library);
    if (trace_entry_on())
        host_trace_printf("ORACLE: Oracle client version %d.%d.%d.%d.%d found", major, minor, update, patch,
                          port_update);
    // Only the major number counts: 10.2 is refused, 11.2 takes qbcli11, and 12 or higher, such as
    // 19, takes qbcli12.
    if (major < kMinimumClientMajor) {
        char text[128];
        int32_t n = host_msg_format(text, sizeof text, kMsgSetEngine, kMsgClientVersionText, major, minor, update);
        if (n < 0) n = 0;
        if (n > 127) n = 127;
        text[n] = '\0';
        host_msg_set_inserts(1, text, n + 1);
        return kStatusClientTooOld;
    }
    std::memcpy(name8, major == kMinimumClientMajor ? "qbcli11 " : "qbcli12 ", 8);
    return 0;
}

// Must run before initialisation, because engine_entry reaches that routine through its slot.
void store_callbacks(EngineHandle engine) {
    for (const EngineCallback& cb : engine_callbacks()) engine_set_slot(engine, cb.slot, cb.routine);
    engine_set_slot(engine, kSlotEngineModuleName, nullptr);
    // This slot holds the eight characters themselves, not a pointer to them.
    std::memcpy(engine_vector_base(engine) + 8 * kSlotEngineModuleName, "QBENGINE", 8);
}

}  // namespace

Status callback_not_handled() { return kResultNotHandled; }

Status engine_entry(void*, EngineLoadRequest* request) {
    HostKernel* kernel = module_host_kernel();
    void* gate = nullptr;
    void* client = nullptr;
    HostPool* pool = nullptr;
    void* gate_entry_routine = nullptr;
    // The status word is input and output at once: the request is read here, before either exit
    // overwrites it with the result.
    bool no_client = *request->status_word == kEngineRequestNoClient;
    char client_name[8];
    Status status = host_module_load(&gate, kGateModuleName, kModuleLoadFlags, 1, 0, kernel->module_context);
    if (status != 0) {
        // Null tells the clean-up block that there is nothing to unload; after a later failure the
        // handle is still set and ZELGATE is unloaded.
        gate = nullptr;
        status = module_failure("ZELGATE", 7, status);
    }
    if (status == 0) {
        status = host_module_entry(gate, &gate_entry_routine);
        if (status != 0) status = module_failure("ZELGATE", 7, status);
    }
    if (status == 0 && !no_client) {
        status = choose_client_module(client_name);
        if (status == 0) {
            if (trace_entry_on()) {
                char shown[9];
                std::memcpy(shown, client_name, 8);
                shown[8] = '\0';
                host_trace_printf("ORACLE: Oracle lower layer to load is %s", shown);
            }
            status = host_module_load(&client, client_name, kModuleLoadFlags, 1, 0, kernel->module_context);
            if (status != 0) {
                client = nullptr;
                status = module_failure(client_name, 8, status);
            } else {
                // If binding fails, client stays set, unlike after a failed load, because the
                // module is in memory and the clean-up has to unload it.
                status = host_vector_bind(kCliInterfaceId, client_name, kBindMode);
                if (status != 0) status = module_failure(client_name, 8, status);
            }
        }
    }
    if (status == 0) status = host_pool_create(&pool, kPoolInitial, kPoolIncrement, kPoolMode, kernel->task_memory_context);
    if (status != 0) pool = nullptr;

    void* vector = nullptr;
    EngineHandle engine = nullptr;
    if (status == 0) {
        // The vector lives in the pool, so destroying the pool releases it and the failure path
        // needs no separate free.
        vector = pool_alloc(pool, kEngineVectorBytes, kPoolZeroFillLarge);
        if (vector == nullptr) status = kStatusVectorNotAllocated;
    }
    if (status == 0) {
        engine = engine_handle_of(vector);
        engine_set_slot(engine, kSlotVectorAddress, vector);
        engine_set_slot(engine, kSlotZero212, nullptr);
        engine_set_slot(engine, kSlotZero213, nullptr);
        engine_set_slot(engine, kSlotEnginePool, pool);
        engine_set_slot(engine, kSlotGateModule, gate);
        engine_set_word16(engine, kCapabilityField34, 0x20);
        // Set before the call to ZELGATE's entry, which receives this field as an argument; the OR
        // keeps the bits already there.
        engine_set_word16(engine, kCapabilityField48, engine_word16(engine, kCapabilityField48) | 0x20);
        auto gate_entry = reinterpret_cast<GateEntryFn>(gate_entry_routine);
        status = gate_entry(engine, gate, engine_word16(engine, kCapabilityField48));
    }
    if (status == 0) {
        // ZELGATE's entry has run by now, so in a slot that both write, the engine's routine is
        // the one that stays.
        store_callbacks(engine);
        // Stored before initialisation runs, so that routine can already see that there is no
        // client module.
        if (no_client) engine_set_slot_u32(engine, kSlotEngineFlags, engine_flags(engine) | kEngineFlagNoClientLayer);
        status = engine_slot_fn<Status (*)(EngineHandle)>(engine, kSlotOrinit)(engine);
    }
    // This waits for initialisation because it writes through the globals pointer, which must be
    // set by then.
    if (status == 0 && !no_client) engine_globals(engine)->client_module = client;

    // Handles never acquired are still null, so this one block serves a failure at each step. The
    // caller gets null outputs and the same status in the status word and as the return value.
    if (status != 0) {
        if (gate != nullptr) host_module_unload(gate, 0);
        if (client != nullptr) host_module_unload(client, 0);
        if (pool != nullptr) host_pool_destroy(pool);
        request->out_slot17 = nullptr;
        request->out_vector = nullptr;
        request->out_handle = nullptr;
        *request->status_word = status;
        return status;
    }
    // Hands out the address of the slot rather than its content, so the caller can follow later
    // changes to it.
    request->out_slot17 = reinterpret_cast<void**>(engine_vector_base(engine) + 8 * kSlotRequestOutput);
    request->out_vector = vector;
    request->out_handle = engine;
    *request->status_word = 0;
    return 0;
}

Status yheterm(EngineHandle engine) {
    if (trace_entry_on()) host_trace_printf("ORACLE: yheterm()");
    // Skipped when the globals were never set up. ZELGATE's termination runs either way, and its
    // status is the one returned.
    if (engine_globals(engine) != nullptr) engine_slot_fn<Status (*)(EngineHandle)>(engine, kSlotOrterm)(engine);
    Status status = engine_slot_fn<GateTermFn>(engine, kSlotGateTerm)(engine);
    // The vector goes with the pool: read what is still needed first.
    HostPool* pool = engine_pool(engine);
    void* gate = engine_slot(engine, kSlotGateModule);
    host_pool_destroy(pool);
    // ZELGATE is unloaded only after its own termination call has returned. The client module is
    // not handled here, since orterm unloads it.
    if (gate != nullptr) host_module_unload(gate, 0);
    return status;
}

Status engine_free(EngineHandle engine, void* block) {
    // The caller supplies only the block, so the size is passed as -1, where ordesct gives an
    // exact byte count.
    pool_free(engine_pool(engine), block, -1, 4);
    return 0;
}

// The answer depends on no input; the caller's record must have room for four 32-bit values.
Status fixed_capability_answer(void*, int32_t* record) {
    record[0] = 3;
    record[1] = 0;
    record[2] = 1;
    record[3] = 2;
    return 0;
}
