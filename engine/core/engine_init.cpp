// orinit: declares the engine to ZELGATE (identity, capability header,
// property block) and, with a client layer, builds the EngineGlobals.
#include "engine/core/engine_init.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "engine/read/pipeline_switch.h"

namespace {

// The same length as the token below without its NUL, so a buffer filled by a matching value has
// no terminator and must be compared by length.
constexpr int32_t kDebugBufferBytes = 23;
constexpr char kRereadExposureToken[] = "DBMS_REREAD_EXPOSURE_ON";
constexpr uint16_t kRowsetLimitDefault = 92;
constexpr uint16_t kRowsetLimitRereadExposure = 29;
constexpr size_t kCapabilityRowsetLimit = 0x08;
constexpr int32_t kWidthBufferBytes = 3;

// One field of the capability header. The offset counts bytes from the start of the vector, not
// from the handle, and the field is 16 bits wide unless wide is set.
struct CapabilityValue {
    size_t offset;
    uint32_t value;
    bool wide;  // 32-bit field
    bool add;   // "or" the bits into what the field holds
};

// The last entry ends at byte 0x4C + 4 = 80, so the table stays below the engine tag at byte 88.
// Fields 0x34 and 0x48 are left out because the entry sets them itself. The two entries marked add
// keep bits that are already there.
const CapabilityValue kCapabilities[] = {
    {0x00, 2135, false, false}, {0x02, 31, false, false},      {0x04, 1, false, false},
    {0x08, kRowsetLimitDefault, false, false},                 {0x0A, 21, false, false},
    {0x0C, 23, false, false},   {0x0E, 0x4903, false, false},  {0x12, 5, false, false},
    {0x14, 0x20, false, true},  {0x18, 255, false, false},     {0x1A, 0, false, false},
    {0x1C, 2, false, false},    {0x1E, 1, false, false},       {0x24, 0x0A00, false, true},
    {0x26, 256, false, false},  {0x28, 256, false, false},     {0x2A, 256, false, false},
    {0x2E, 0x7FFF, false, false}, {0x30, 1, false, false},     {0x38, 0x7FFFFFFF, true, false},
    {0x4C, 0x7FFFFFFF, true, false},
};

enum class PropertyOp { kAssign, kOr, kClear, kClearThenSet };
// One change to a 32-bit word of the property block. Only kClearThenSet uses extra; the other
// operations ignore it.
struct PropertyWrite {
    size_t offset;
    PropertyOp op;
    uint32_t value;
    uint32_t extra;  // bits set after the clear
};

// Each offset occurs once, so the order of the rows does not matter. Rows that set or clear bits
// depend on what the word already holds, while kAssign rows discard it.
const PropertyWrite kPropertyBlock[] = {
    {0xAA0, PropertyOp::kAssign, 1, 0},          {0xAAC, PropertyOp::kAssign, 0x400, 0},
    {0xAB0, PropertyOp::kAssign, 4896, 0},       {0xAB4, PropertyOp::kAssign, 0, 0},
    {0xAB8, PropertyOp::kAssign, 5696, 0},       {0xABC, PropertyOp::kAssign, 3328, 0},
    {0xAC0, PropertyOp::kAssign, 76352, 0},      {0xAC4, PropertyOp::kAssign, 70400, 0},
    {0xAC8, PropertyOp::kAssign, 9176, 0},       {0xACC, PropertyOp::kAssign, 0, 0},
    {0xAD0, PropertyOp::kAssign, 74944, 0},      {0xAD4, PropertyOp::kAssign, 70400, 0},
    {0xAE8, PropertyOp::kAssign, 18, 0},         {0xAFC, PropertyOp::kClearThenSet, 0x23, 0x2000},
    {0xB00, PropertyOp::kOr, 0xCBB, 0},          {0xB04, PropertyOp::kAssign, 1, 0},
    {0xB08, PropertyOp::kAssign, 16, 0},         {0xB24, PropertyOp::kOr, 0x1, 0},
    {0xB3C, PropertyOp::kOr, 0x1, 0},            {0xB40, PropertyOp::kOr, 0x13, 0},
    {0xB44, PropertyOp::kClear, 0x40000000, 0},  {0xB48, PropertyOp::kClear, 0x98, 0},
    {0xB58, PropertyOp::kClear, 0x3, 0},         {0xB74, PropertyOp::kOr, 0x1, 0},
};
constexpr size_t kPropertyClientWordA = 0xB14;
constexpr size_t kPropertyClientWordB = 0xB18;
constexpr size_t kPropertyFunctionRows = 0xB5C;
constexpr size_t kPropertyFunctionLevel = 0xB80;

void write_capabilities(EngineHandle engine) {
    for (const CapabilityValue& c : kCapabilities) {
        if (c.wide) {
            engine_set_word32(engine, c.offset, c.add ? engine_word32(engine, c.offset) | c.value : c.value);
        } else {
            // The narrow entries all fit in 16 bits, so the cast loses nothing. A larger value
            // needs wide, or its upper half would be dropped here.
            uint16_t v = static_cast<uint16_t>(c.value);
            engine_set_word16(engine, c.offset, c.add ? static_cast<uint16_t>(engine_word16(engine, c.offset) | v) : v);
        }
    }
}

// Reads, changes and writes back each word, so bits outside the mask survive. For the word at
// 0xAFC, an old value of 0xFF loses 0x23 and gains 0x2000: 0xFF becomes 0xDC, then 0x20DC.
void write_property_block(EngineHandle engine) {
    for (const PropertyWrite& p : kPropertyBlock) {
        uint32_t w = engine_word32(engine, p.offset);
        switch (p.op) {
            case PropertyOp::kAssign: w = p.value; break;
            case PropertyOp::kOr: w |= p.value; break;
            case PropertyOp::kClear: w &= ~p.value; break;
            case PropertyOp::kClearThenSet: w = (w & ~p.value) | p.extra; break;
        }
        engine_set_word32(engine, p.offset, w);
    }
}

// Reads DEBUG; only a value that equals the token as a whole counts.
Status read_reread_exposure(EngineHandle engine) {
    char value[kDebugBufferBytes] = {};
    // Passes the buffer size in and carries the length of the value out.
    int32_t length = kDebugBufferBytes;
    Status s = host_option_get("DEBUG", 5, 0, 0, 0, value, &length, 0, current_task_io_context());
    // An option that is not set is the normal case and keeps the default rowset limit; any other
    // negative status ends orinit.
    if (s < 0 && !status_same(s, static_cast<uint32_t>(kStatusOptionNotSet))) return s;
    // The length test comes first so that a shorter value cannot match as a prefix. A nonzero
    // result of equal_collated means that the texts are equal.
    if (s == 0 && length == kDebugBufferBytes &&
        equal_collated(value, length, kRereadExposureToken, kDebugBufferBytes) != 0)
        engine_set_word16(engine, kCapabilityRowsetLimit, kRowsetLimitRereadExposure);
    return 0;
}

// A byte width from the environment: found -> its unsigned value (0 when the
// text holds no leading digits).
bool read_width(const char* name, int32_t* width) {
    char value[kWidthBufferBytes + 1] = {};
    int32_t length = 0;
    // 18 is the length of both variable names that read_byte_widths passes; a name of another
    // length would need its own count.
    if (host_getenv(name, 18, value, kWidthBufferBytes, &length) == 0) return false;
    // The reported length is forced into 0 to 3, so that the parser never reads beyond the bytes
    // that the buffer can hold.
    if (length < 0) length = 0;
    if (length > kWidthBufferBytes) length = kWidthBufferBytes;
    int32_t used = 0;
    int32_t parsed = 0;
    parse_int_field(value, length, 0, &used, &parsed);
    *width = parsed;
    return true;
}

// Settles the bytes per character on each side. The environment comes first, and the flags record
// which widths came from it. The client side then falls back to the host encoding, and the server
// side to 1.
void read_byte_widths(EngineGlobals* g) {
    int32_t width = 0;
    if (read_width("DBSERVER_MAX_BYTES", &width)) {
        g->server_bytes_per_char = width;
        g->width_flags |= kWidthServerFromEnv;
    } else {
        g->server_bytes_per_char = 1;
    }
    // A client width of 0 would divide later; it counts as not given.
    if (read_width("DBCLIENT_MAX_BYTES", &width) && width != 0) {
        g->client_bytes_per_char = width;
        g->width_flags |= kWidthClientFromEnv;
        // Returning here skips the host encoding, so kWidthHostFixed is not set when the client
        // width was given.
        return;
    }
    // Stored before the platform is asked, so the width stays 1 when there is no platform, the
    // query fails or it reports no positive width.
    g->client_bytes_per_char = 1;
    PlatformServices* platform = module_platform();
    HostEncodingInfo info{};
    if (platform != nullptr &&
        platform->ops->encoding_info(platform, module_host_kernel()->encoding.host_encoding, &info) == 0) {
        if (info.bytes_per_char > 0) g->client_bytes_per_char = info.bytes_per_char;
        if (info.fixed_width != 0) g->width_flags |= kWidthHostFixed;
    }
}

}  // namespace

// Gives NULL when the kernel's no_task is set or no task is current, so callers need not test the
// task themselves.
void* current_task_io_context() {
    HostKernel* k = module_host_kernel();
    return k->no_task == 0 && k->current_task != nullptr ? k->current_task->io_context : nullptr;
}

// Runs in a fixed order: identity and capabilities, the DEBUG override, the property block, and
// then, only with a client layer, the globals. The first step that fails ends it, and its status
// is returned.
Status orinit(EngineHandle engine) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orinit()");
    uint8_t* base = engine_vector_base(engine);
    std::memcpy(base + kEngineTagOffset, "EORA", 4);
    copy_blank_padded("ORACLE", 6, reinterpret_cast<char*>(base + kEngineNameOffset), 16);
    // The name is blank padded to 16 bytes, and this NUL overwrites the first blank, so the field
    // can also be read as a C string of length 6.
    base[kEngineNameOffset + 6] = '\0';
    engine_set_word32(engine, kEngineNameLengthOffset, 6);
    write_capabilities(engine);

    Status s = read_reread_exposure(engine);
    if (s != 0) return s;
    write_property_block(engine);
    // An engine without a client layer succeeds here with its header and property block written
    // but no EngineGlobals, so the flag must be in slot 665 before the call.
    if ((engine_flags(engine) & kEngineFlagNoClientLayer) != 0) return 0;

    engine_set_word32(engine, kPropertyClientWordA, 0xFFFFFFFFu);
    engine_set_word32(engine, kPropertyClientWordB, 0xFFFFFFFFu);
    // ZELGATE gets the address of the block itself, so the table's values and the two client words
    // must be in place by now.
    s = engine_slot_fn<GateSetPropertiesFn>(engine, kSlotGateSetProperties)(
        engine, reinterpret_cast<uint32_t*>(base + kPropertyBlockStart));
    if (s != 0) return s;

    HostPool* pool = engine_pool(engine);
    // The record is zero-filled, so a field that no later step sets reads as zero or NULL.
    auto* g = static_cast<EngineGlobals*>(pool_alloc(pool, sizeof(EngineGlobals), kPoolZeroFill | kPoolZeroFillLarge));
    if (g == nullptr) return kStatusOutOfMemory;
    // Stored before the remaining steps, so that the record stays reachable through its slot if
    // one of them fails.
    engine_set_slot(engine, kSlotEngineGlobals, g);
    g->builtin_functions = static_cast<SqlFunctionMapRow*>(
        pool_alloc(pool, kSqlBuiltinRowCapacity * sizeof(SqlFunctionMapRow), kPoolZeroFill));
    if (g->builtin_functions == nullptr) return kStatusOutOfMemory;
    add_base_functions(0, g->builtin_functions);
    // The base rows start at 0 and these follow directly after them. The status of both calls is
    // dropped because fill returns only 0.
    add_extract_functions(kSqlBaseFunctionCount, g->builtin_functions);

    // Adds one bit and keeps the others, unlike the level word below, which is overwritten. Both
    // are set before ZELGATE's init step runs.
    engine_set_word32(engine, kPropertyFunctionRows, engine_word32(engine, kPropertyFunctionRows) | 0x2);
    engine_set_word32(engine, kPropertyFunctionLevel, 3);
    s = engine_slot_fn<GateInitStepFn>(engine, kSlotGateInitStep)(engine);
    if (s != 0) return s;
    s = orkwin(engine);
    if (s != 0) return s;

    s = host_format_lookup(current_task_io_context(), "DDMMYY", 6, kFormatCategoryFormat, 0, &g->ddmmyy_format);
    if (s != 0) return s;
    g->datetime_format = engine_slot(engine, kSlotDatetimeFormatHandle);
    g->time_format = engine_slot(engine, kSlotTimeFormatHandle);

    s = host_cli<CliOpsInitFn>(kCliSlotOpsInit)(&g->cli_ops);
    if (s != 0) return s;
    engine_set_slot_u32(engine, kSlotSqlStatementCounter, 1);

    read_byte_widths(g);
    g->read_ahead_switch = 1;
    double cpus = 0;
    // One processor is the default when CPUCOUNT cannot be read or is out of range.
    g->processor_count = 1;
    // The bounds keep the conversion to int32_t defined, and a NaN fails them too. Fractions are
    // cut off, so 7.9 gives 7.
    if (host_option_get_num("CPUCOUNT", 8, 0, 0, 0, &cpus, 0, 0) == 0 && cpus >= 0 && cpus < 2147483647.0)
        g->processor_count = static_cast<int32_t>(cpus);
    g->pipelined_read_code = pipeline_env_switch("ZEL_BRIDGE_PIPELINEREAD", 23);
    return 0;
}

Status orterm(EngineHandle engine) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orterm()");
    EngineGlobals* g = engine_globals(engine);
    if (g != nullptr) {
        // The module handle lives in the globals, so the module is unloaded before the record is
        // freed.
        if (g->client_module != nullptr) host_module_unload(g->client_module, 0);
        pool_free(engine_pool(engine), g, sizeof(EngineGlobals), 0);
    }
    return 0;
}
