// The host kernel's contract: the record every module receives in mcn_main,
// the objects it hands out, and the numbering of its service vectors.
//
// Modules never call the host directly: they call the stubs of host_calls.h,
// which mark the vector in use and call entry S of vector V. The host
// stand-in fills the same table from this one header.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "common/status.h"

// ---------------------------------------------------------------------------
// Vector and service numbers. Vector 1 service 2, vector 0 services 151 and
// 211 and vector 326 (the client-call interface) are fixed by the system;
// the rest are this host's numbering.
// ---------------------------------------------------------------------------
constexpr int kHostVectorCount = 327;
constexpr int kHostServicesPerVector = 256;

constexpr int kVecKernel = 0;
constexpr int kSvcEventTerm = 151;
constexpr int kSvcYield = 211;

constexpr int kVecModules = 1;
constexpr int kSvcModuleHook = 2;
constexpr int kSvcModuleLoad = 3;
constexpr int kSvcModuleEntry = 4;
constexpr int kSvcModuleUnload = 5;
constexpr int kSvcVectorBind = 6;
constexpr int kSvcInterfaceRegister = 7;
constexpr int kSvcInterfaceRelease = 8;
constexpr int kSvcLoadEngineImage = 9;
constexpr int kSvcReleaseEngineImage = 10;

constexpr int kVecMemory = 2;
constexpr int kSvcPoolCreate = 1;
constexpr int kSvcPoolCreateSmall = 2;
constexpr int kSvcPoolDestroy = 3;
constexpr int kSvcMemFree = 4;

constexpr int kVecMessages = 3;
constexpr int kSvcMsgSetInserts = 1;
constexpr int kSvcMsgIssue = 2;
constexpr int kSvcMsgTargetPresent = 3;
constexpr int kSvcMsgTargetGet = 4;
constexpr int kSvcMsgIssueTo = 5;
constexpr int kSvcMsgIssueCatalog = 6;
constexpr int kSvcMsgFormat = 7;
constexpr int kSvcMsgTextRef = 8;
constexpr int kSvcMsgTextGet = 9;
constexpr int kSvcRcText = 10;
constexpr int kSvcFatalError = 11;

constexpr int kVecTrace = 4;
constexpr int kSvcTracePrintf = 1;
constexpr int kSvcLogPrintf = 2;
constexpr int kSvcLogFlush = 3;
constexpr int kSvcSnprintf = 4;
constexpr int kSvcTimerMark = 5;
constexpr int kSvcTimerElapsed = 6;

constexpr int kVecOptions = 5;
constexpr int kSvcGetenv = 1;
constexpr int kSvcOptionGet = 2;
constexpr int kSvcOptionGetNum = 3;
constexpr int kSvcOptionGetSwitch = 4;

constexpr int kVecTasks = 6;
constexpr int kSvcEventInit = 1;
constexpr int kSvcEventPost = 2;
constexpr int kSvcWait = 3;   // wtgwait
constexpr int kSvcClear = 4;  // wtgclr
constexpr int kSvcLockAcquire = 5;
constexpr int kSvcLockRelease = 6;
constexpr int kSvcLockNodeAlloc = 7;
constexpr int kSvcTaskValueSet = 8;
constexpr int kSvcTaskValueGet = 9;
constexpr int kSvcAttentionRegister = 10;
constexpr int kSvcAttentionUnregister = 11;
constexpr int kSvcTaskEndRegister = 12;
constexpr int kSvcTaskEndUnregister = 13;
constexpr int kSvcCallbackForget = 14;

constexpr int kVecFiles = 7;
constexpr int kSvcFilerefAssign = 1;
constexpr int kSvcFileOpen = 2;
constexpr int kSvcFileInfo = 3;
constexpr int kSvcFileClose = 4;
constexpr int kSvcFileDelete = 5;
constexpr int kSvcOsCommand = 6;
constexpr int kSvcSettingGet = 7;
constexpr int kSvcSettingSet = 8;
constexpr int kSvcStreamRead = 9;

constexpr int kVecEncodings = 8;
constexpr int kSvcTranscode = 1;
constexpr int kSvcUpcase = 2;
constexpr int kSvcMbcsCompareNocase = 3;
constexpr int kSvcMbcsEqualNocase = 4;
constexpr int kSvcEncodingLookup = 5;

constexpr int kVecDates = 9;
constexpr int kSvcDateFromMdy = 1;
constexpr int kSvcDatetimeFrom = 2;
constexpr int kSvcTimeFrom = 3;
constexpr int kSvcDatepart = 4;
constexpr int kSvcFormatLookup = 5;
constexpr int kSvcFormatApply = 6;
constexpr int kSvcInformatDate = 7;
constexpr int kSvcFormatParse = 8;
constexpr int kSvcFormatCatalog = 9;
constexpr int kSvcNumToText = 10;
constexpr int kSvcNumConvert = 11;
constexpr int kSvcTextToInt = 12;

constexpr int kVecSecrets = 10;
constexpr int kSvcPasswordDecode = 1;

// The client-call interface is reached through the vector numbered by the
// low 16 bits of its identifier.
constexpr uint32_t kCliInterfaceId = 0xB0146u;
constexpr int kVecCliInterface = static_cast<int>(kCliInterfaceId & 0xFFFFu);
static_assert(kVecCliInterface == 326 && kVecCliInterface < kHostVectorCount);

// ---------------------------------------------------------------------------
// Encoding ids. Id 28 is fixed by the system (the at-sign of the keyword
// table is transcoded from it); the others are this host's.
// ---------------------------------------------------------------------------
constexpr int32_t kEncodingUsAscii = 28;
constexpr int32_t kEncodingLatin1 = 1;
constexpr int32_t kEncodingWindows1252 = 2;
constexpr int32_t kEncodingUtf8 = 20;
constexpr int32_t kEncodingUtf16le = 40;
constexpr int32_t kEncodingShiftJis = 50;  // the multi-byte host encoding of tests

// ---------------------------------------------------------------------------
// Objects handed out by the host.
// ---------------------------------------------------------------------------

// Memory pool: alloc is the first slot, free the second. Flag 0x2 and flag
// 0x2000 both return zero-filled memory; free accepts size -1 and NULL.
struct HostPool;
using PoolAllocFn = void* (*)(HostPool* pool, size_t size, uint32_t flags);
using PoolFreeFn = void (*)(HostPool* pool, void* block, int64_t size, uint32_t flags);
struct HostPool {
    PoolAllocFn alloc;
    PoolFreeFn free;
};
constexpr uint32_t kPoolZeroFill = 0x2;
constexpr uint32_t kPoolZeroFillLarge = 0x2000;

inline void* pool_alloc(HostPool* pool, size_t size, uint32_t flags) { return pool->alloc(pool, size, flags); }
inline void pool_free(HostPool* pool, void* block, int64_t size, uint32_t flags) { pool->free(pool, block, size, flags); }

// One byte per trace kind; the caller tests the byte, the host prints.
struct TraceSettings {
    uint8_t dbms_call;      // details of Oracle calls
    uint8_t routine_entry;  // "ORACLE: oropen()"
    uint8_t threaded_read;
    uint8_t timing;         // timing collection
    uint8_t brief;
    uint8_t sql_text[2];
    uint8_t timing_totals;
};
static_assert(sizeof(TraceSettings) == 8);

struct HostTask {
    uint64_t identity;
    void* io_context;
};

struct HostThreadRecord {
    uint64_t identity;
};

// Connection lock record: zero when allocated, set up by the slow path.
struct HostLockNode;
struct HostLock {
    uint32_t magic;  // kHostLockMagic once initialised
    uint32_t reserved;
    HostLockNode* owner_node;
};
static_assert(sizeof(HostLock) == 16);
constexpr uint32_t kHostLockMagic = 0x4239256u;

struct HostLockNode {
    int32_t state;   // 0 held, 2 back on the free list
    int32_t locked;  // 1 while held
    uint64_t owner;
    HostLockNode* self;
    HostLock* lock;
    void* waiters;   // non-NULL while others wait (host-owned)
    HostLockNode* next_free;
};

// Host kernel event storage (32 bytes); the set-state word is read without
// a lock by the task, so it is atomic.
struct HostKernelEvent {
    std::atomic<uint32_t> set_state;
    uint32_t reserved0;
    void* host_private;
    uint64_t reserved[2];
};
static_assert(sizeof(HostKernelEvent) == 32);

struct HostTimerMark {
    int64_t nanoseconds;
};

// Platform objects.
struct HostThread;
struct HostEvent;
struct HostHeap;

// The routine's result is the thread's exit code, which the host keeps.
using HostThreadRoutine = int32_t (*)(void* parameter);
struct HostThreadStart {
    HostThreadRoutine routine;
    void* parameter;
    HostEvent* exit_event;  // posted when the routine returns
};

using HostExceptionHandler = int32_t (*)(HostThread* thread, void* data, uint32_t code);

struct HostThreadOps {
    void (*close)(HostThread* thread);
    Status (*wait)(HostThread* thread, int32_t count, HostEvent** events, void* argument,
                   uint8_t alertable, int32_t timeout_ms);
    Status (*register_exception_handler)(HostThread* thread, HostExceptionHandler handler, void* data);
    void (*long_jump)(HostThread* thread);
};
struct HostThread {
    const HostThreadOps* ops;
};

// Event attributes: initial state, manual reset, and the kernel event that a
// post sets as well (the storage a reference cell refers to once
// host_event_init has set both up), or NULL.
struct HostEventAttributes {
    uint8_t initially_set;
    uint8_t manual_reset;
    uint8_t reserved[6];
    HostKernelEvent* kernel_event;
};

struct HostEventOps {
    void (*close)(HostEvent* event);
    Status (*reset)(HostEvent* event);
    Status (*post)(HostEvent* event);
    int32_t (*poll)(HostEvent* event);  // 1 when set, never blocks
};
struct HostEvent {
    const HostEventOps* ops;
};

struct HostHeapOps {
    void* (*alloc)(HostHeap* heap, size_t size, uint32_t flags);
    void (*destroy)(HostHeap* heap);
};
struct HostHeap {
    const HostHeapOps* ops;
};

// Encoding information by id.
struct HostEncodingInfo {
    int8_t bytes_per_char;
    uint8_t fixed_width;
    uint8_t reserved[6];
};

struct HostUtf16Transcoder;

struct PlatformServices;
struct PlatformServicesOps {
    // Native libraries.
    void* (*library_load)(PlatformServices* ps, const char16_t* name, int32_t name_units, int32_t flags, void* reserved);
    void* (*library_symbol)(PlatformServices* ps, void* library, const char16_t* name, int32_t name_units);
    void (*library_release)(PlatformServices* ps, void* library);
    // Formatted write into UTF-16.
    Status (*vformat)(PlatformServices* ps, const char16_t* format, int32_t format_units, char16_t* destination,
                      int32_t capacity_units, int32_t* out_units, va_list values);
    // Threads, events, heaps.
    HostThread* (*thread_create)(PlatformServices* ps, const HostThreadStart* start, int32_t reserved, const char* name);
    HostThread* (*thread_current)(PlatformServices* ps);
    HostEvent* (*event_create)(PlatformServices* ps, const HostEventAttributes* attributes, int32_t reserved,
                               const char* name);
    HostHeap* (*heap_create)(PlatformServices* ps, const char* name, const void* attributes);
    Status (*system_query)(PlatformServices* ps, int32_t item, uint32_t flags, int32_t* value);
    // Encodings.
    Status (*encoding_info)(PlatformServices* ps, int32_t encoding_id, HostEncodingInfo* info);
    Status (*encoding_oracle_name)(PlatformServices* ps, int32_t encoding_id, char16_t* name, int32_t capacity_units,
                                   int32_t* out_units);
    Status (*transcoder_open)(PlatformServices* ps, int32_t destination_encoding, HostUtf16Transcoder** transcoder);
    Status (*transcoder_run)(HostUtf16Transcoder* transcoder, const char16_t* text, int32_t units, char* destination,
                             int32_t capacity, int32_t* out_bytes);
    void (*transcoder_close)(HostUtf16Transcoder* transcoder);
    Status (*utf16_to_single_byte)(PlatformServices* ps, const char16_t* text, int32_t units, char* destination,
                                   int32_t capacity, int32_t* out_bytes);
    Status (*host_text_to_utf16)(PlatformServices* ps, const char* text, int32_t bytes, char16_t* destination,
                                 int32_t capacity_units, int32_t* out_units);
    Status (*utf16_to_host_text)(PlatformServices* ps, const char16_t* text, int32_t units, char* destination,
                                 int32_t capacity, int32_t* out_bytes);
    // Case mapping of UTF-16 units above 127; to_upper selects the direction.
    char16_t (*map_case)(PlatformServices* ps, char16_t unit, int32_t to_upper);
};
struct PlatformServices {
    const PlatformServicesOps* ops;
    HostThread* default_thread;  // used when the caller has no thread object
};

// Host encoding record: the ids the modules need and converters between the
// host encoding and UTF-16 (lengths in bytes on both sides).
using HostToUtf16Fn = Status (*)(const char* text, int32_t bytes, char16_t* destination, int32_t room_bytes,
                                 int32_t* out_bytes);
using Utf16ToHostFn = Status (*)(const char16_t* text, int32_t bytes, char* destination, int32_t room_bytes,
                                 int32_t* out_bytes);
struct HostEncodingRecord {
    int32_t host_encoding;           // encoding of the suite's texts and values
    int32_t builtin_text_encoding;   // encoding of texts built into the modules
    int32_t at_sign_target;          // where the keyword table's at-sign goes
    int32_t stored_descriptor_encoding;
    int32_t dbms_connection_encoding;  // host encoding's id on DBMS connections
    int32_t reserved;
    HostToUtf16Fn to_utf16;
    Utf16ToHostFn from_utf16;
};

// ---------------------------------------------------------------------------
// The HostKernel record.
// ---------------------------------------------------------------------------
struct HostKernel {
    void** vectors[kHostVectorCount];
    uint8_t vector_in_use[kHostVectorCount];
    uint8_t no_task;        // current_task is absent while set
    uint8_t multi_byte;     // host encoding is a multi-byte one
    uint8_t threads_active;
    uint8_t reserved0[5];
    HostTask* current_task;
    void* task_memory_context;
    void* module_context;
    uint8_t case_fold[256];
    HostEncodingRecord encoding;
    TraceSettings trace;
    HostThreadRecord* current_thread;
    HostLockNode* lock_node_free_list;
    PlatformServices* platform;
    void* host_private;
};

// ---------------------------------------------------------------------------
// Records passed to services.
// ---------------------------------------------------------------------------
struct HostFile;
struct HostFileOps {
    Status (*write)(HostFile* file, const void* bytes, int32_t length);
    Status (*read)(HostFile* file, void* buffer, int32_t capacity, int32_t* length);
    Status (*close)(HostFile* file);
};
struct HostFile {
    const HostFileOps* ops;
};
struct HostFileAttributes {
    uint32_t word1;
    uint32_t word2;
    int32_t record_length;
};
struct HostCommandOptions {
    int32_t word1;
    int32_t word2;
    void* reserved;
};

// Format catalogue entry.
struct HostFormatInfo {
    int32_t min_width;
    int32_t max_width;
    int32_t default_width;
    int32_t min_decimals;
    int32_t max_decimals;
    int32_t default_decimals;
    uint32_t flags;  // 0x200: decimals may reach the width
};
constexpr uint32_t kFormatDecimalsMayReachWidth = 0x200;

using HostAttentionHandler = int32_t (*)(void* data);
using HostTaskEndHandler = int32_t (*)(void* data);

// ---------------------------------------------------------------------------
// Engine images: the record host_load_engine_image hands out. One record per
// engine module name, shared by every caller that loads it and reference
// counted; the engine ends (yheterm) when the last caller releases it.
// ---------------------------------------------------------------------------
struct HostEngineImage {
    void* engine_handle;  // the EngineHandle (address of slot 11)
    void* engine_vector;  // the EngineVector
    void** slot17;        // the first output of the load request
    void* module;         // the host's module handle of the engine module
    char name[8];         // blank-padded module name, as loaded
    int32_t references;
    int32_t entry_status;  // status word the engine entry left
};
static_assert(sizeof(HostEngineImage) == 48);
static_assert(offsetof(HostEngineImage, engine_handle) == 0);
static_assert(offsetof(HostEngineImage, module) == 24);
static_assert(offsetof(HostEngineImage, name) == 32);

// ---------------------------------------------------------------------------
// Host failure codes (message set 1) of the services above.
// ---------------------------------------------------------------------------
constexpr Status kStatusModuleNotFound = status_from_bits(0x80000814u);      // 1/20, insert: name
constexpr Status kStatusModuleNameRefused = status_from_bits(0x80000815u);   // 1/21, insert: name
constexpr Status kStatusModuleBadImage = status_from_bits(0x80000816u);      // 1/22, insert: name
constexpr Status kStatusModuleNotLoadedHost = status_from_bits(0x80000817u); // 1/23, insert: name
constexpr Status kStatusInterfaceNotRegistered = status_from_bits(0x80000818u);  // 1/24
constexpr Status kStatusInvalidHandle = status_from_bits(0x80000819u);       // 1/25
constexpr Status kStatusEngineNotCreated = status_from_bits(0x8000081Au);    // 1/26, insert: name
constexpr Status kStatusNoSuchMessage = status_from_bits(0x8000081Bu);       // 1/27
constexpr Status kStatusLockNotHeld = status_from_bits(0x8000081Cu);         // 1/28
constexpr Status kStatusLockHeldBySelf = status_from_bits(0x8000081Du);      // 1/29
constexpr Status kStatusTranscodeFailed = status_from_bits(0x8000081Eu);     // 1/30
constexpr Status kStatusTranscodeNoRoom = status_from_bits(0x8000081Fu);     // 1/31
constexpr Status kStatusInvalidDate = status_from_bits(0x80000820u);         // 1/32
constexpr Status kStatusNotANumber = status_from_bits(0x80000821u);          // 1/33
constexpr Status kStatusNumberOverflow = status_from_bits(0x80000822u);      // 1/34
constexpr Status kStatusPasswordForm = status_from_bits(0x80000823u);        // 1/35
constexpr Status kStatusFileNotAssigned = status_from_bits(0x80000824u);     // 1/36
constexpr Status kStatusFileOpenFailed = status_from_bits(0x80000825u);      // 1/37, insert: name
constexpr Status kStatusFileWriteFailed = status_from_bits(0x80000826u);     // 1/38
constexpr Status kStatusFileReadFailed = status_from_bits(0x80000827u);      // 1/39
constexpr Status kStatusFileDeleteFailed = status_from_bits(0x80000828u);    // 1/40, insert: name
constexpr Status kStatusPipeCommandFailed = status_from_bits(0x80000829u);   // 1/41
// A command behind a pipe that ended with exit code 2 (completed with
// warnings): a warning, so the close itself counts as done.
constexpr Status kStatusPipeCommandWarnings = status_from_bits(0x1000082Au); // 1/42
constexpr Status kStatusStreamEnded = status_from_bits(0x8000082Bu);         // 1/43
constexpr Status kStatusFormatNotFound = status_from_bits(0x80066001u);      // 204/1, insert: name
constexpr Status kStatusFormatNotNumeric = status_from_bits(0x80066008u);    // 204/8

// ---------------------------------------------------------------------------
// Stand-in services that only the platform stand-ins call (never the
// system's own modules): the scripted answers of the login window.
// ---------------------------------------------------------------------------
constexpr int kVecStandIn = 11;
constexpr int kSvcLoginAnswerNext = 1;

constexpr int32_t kLoginCancel = 0;
constexpr int32_t kLoginConfirm = 1;
struct HostLoginAnswer {
    char user[32];      // NUL-terminated
    char password[32];  // NUL-terminated
    char path[72];      // NUL-terminated
    int32_t action;     // kLoginConfirm or kLoginCancel
    int32_t reserved;
};
static_assert(sizeof(HostLoginAnswer) == 144);
// 0 with the next scripted answer; kResultEndOfData when none is left.
using HostLoginAnswerNextFn = Status (*)(HostLoginAnswer* answer);
