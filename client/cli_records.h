// The client-call layer's records and vectors as the engine sees them: the
// CliInterface bound under kCliInterfaceId, the CliOps table, the call
// context of the long calls, and the connection and statement blocks that
// the engine embeds in its own records. OCI handles are opaque here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/host_kernel.h"
#include "common/status.h"

struct CliColumn;
struct CliColumnSet;
struct CliDirPathLoad;
struct CliDatetimeParts;
struct CliIntervalParts;

// ---------------------------------------------------------------------------
// Error block, connection and statement.
// ---------------------------------------------------------------------------
struct CliErrorBlock {
    void* error_handle;      // OCIError, or the environment when none could be made
    int32_t oracle_code;     // last captured code, e.g. 942
    int32_t reserved0;
    char* message;           // 1024 bytes owned by the caller
    int32_t* message_length; // owned by the caller
    int32_t last_status;     // OCI status of the last failing call
    uint32_t flags;          // kCliErrorSuccessWithInfo
};
static_assert(sizeof(CliErrorBlock) == 40);
constexpr uint32_t kCliErrorSuccessWithInfo = 0x1;
constexpr int32_t kCliMessageBytes = 1024;

constexpr int kCliVersionUnits = 100;
constexpr int kCliCharsetNameBytes = 100;
constexpr int kCliClientCharsetBytes = 102;

struct CliConnection {
    void* environment;       // OCIEnv
    void* service_context;   // OCISvcCtx
    void* server;            // OCIServer
    void* session;           // OCISession
    void* transaction;       // OCITrans
    char16_t client_version[kCliVersionUnits];
    char16_t server_version[kCliVersionUnits];
    uint32_t server_release;
    uint32_t flags;          // kCliConn*
    CliErrorBlock error;
    int32_t server_bytes_per_char;
    int32_t client_bytes_per_char;
    char server_charset[kCliCharsetNameBytes];
    uint16_t server_charset_length;
    char client_charset[kCliClientCharsetBytes];
    int32_t extended_string_mode;  // 0 ask the server, 1 never, 2 always
    int32_t reserved0;
};

// Extended-string modes, from the MAX_STRING_SIZE Libname option.
constexpr int32_t kCliExtendedStringsAsk = 0;
constexpr int32_t kCliExtendedStringsNever = 1;
constexpr int32_t kCliExtendedStringsAlways = 2;

constexpr uint32_t kCliConnNoInterrupt = 0x1;
constexpr uint32_t kCliConnAdjustByteLengths = 0x2;
constexpr uint32_t kCliConnAdjustNcharLengths = 0x4;
constexpr uint32_t kCliConnServerFixedWidth = 0x8;
constexpr uint32_t kCliConnRelease10 = 0x10;
constexpr uint32_t kCliConnRelease40 = 0x40;
constexpr uint32_t kCliConnExtendedStrings = 0x80;
constexpr uint32_t kCliConnNumberAsDouble = 0x100;

static_assert(offsetof(CliConnection, client_version) == 40);
static_assert(offsetof(CliConnection, server_release) == 440);
static_assert(offsetof(CliConnection, error) == 448);
static_assert(offsetof(CliConnection, server_charset) == 496);
static_assert(offsetof(CliConnection, server_charset_length) == 596);
static_assert(offsetof(CliConnection, client_charset) == 598);
static_assert(offsetof(CliConnection, extended_string_mode) == 700);
static_assert(sizeof(CliConnection) == 712);

struct CliStatement {
    CliConnection* connection;
    void* statement;         // OCIStmt
    CliErrorBlock error;
    uint64_t row_count;      // rows of the last execute immediate
    uint16_t function_code;  // OCI's SQL function code of the last execute immediate
    uint16_t reserved0;
    uint32_t reserved1;
};
static_assert(offsetof(CliStatement, error) == 16);
static_assert(offsetof(CliStatement, row_count) == 56);
static_assert(offsetof(CliStatement, function_code) == 64);
static_assert(sizeof(CliStatement) == 72);

// Context of the long calls: the layer reads only the EngineHandle, and only
// around the logon; it never touches the lock.
struct CliCallContext {
    void* engine;            // EngineHandle
    HostLock* lock;          // the connection's ConnectionLock
};
static_assert(sizeof(CliCallContext) == 16);

// ---------------------------------------------------------------------------
// CliInterface: three host words, then 31 slots reached as vector 326.
// ---------------------------------------------------------------------------
constexpr int kCliInterfaceSlots = 31;
struct CliInterface {
    uint64_t host_words[3];
    void* slots[kCliInterfaceSlots];
};
static_assert(offsetof(CliInterface, slots) == 24);

constexpr int kCliSlotIfaceRelease = 1;
constexpr int kCliSlotStmtFree = 2;
constexpr int kCliSlotCommit = 3;
constexpr int kCliSlotRollback = 4;
constexpr int kCliSlotPrepare = 5;
constexpr int kCliSlotSyntaxCheck = 6;
constexpr int kCliSlotExecuteInterruptible = 7;
constexpr int kCliSlotDescribeQuery = 8;
constexpr int kCliSlotStmtAlloc = 9;
constexpr int kCliSlotDescribeColumn = 10;
constexpr int kCliSlotDescribeColumns = 11;
constexpr int kCliSlotFetch = 12;
constexpr int kCliSlotArrayExecute = 13;
constexpr int kCliSlotExecImmediateInterruptible = 14;
constexpr int kCliSlotConnectGuarded = 15;
constexpr int kCliSlotDisconnect = 16;
constexpr int kCliSlotDefineColumns = 17;
constexpr int kCliSlotBindColumns = 18;
constexpr int kCliSlotParamCount = 19;
constexpr int kCliSlotEnvCreate = 20;
constexpr int kCliSlotHookNoop = 21;
constexpr int kCliSlotOpsInit = 22;
constexpr int kCliSlotTransStart = 23;
constexpr int kCliSlotFreeDescriptors = 24;
constexpr int kCliSlotDatetimeParts = 25;
constexpr int kCliSlotIntervalParts = 26;
constexpr int kCliSlotIntervalFromText = 27;
constexpr int kCliSlotDirpathPrepare = 28;
constexpr int kCliSlotDirpathLoad = 29;
constexpr int kCliSlotDirpathFinish = 30;

// ---------------------------------------------------------------------------
// CliOps: 28 direct operations kept in the EngineGlobals; index 26 is never
// written by the layer.
// ---------------------------------------------------------------------------
constexpr int kCliOpsCount = 28;
struct CliOps {
    void* ops[kCliOpsCount];
};
static_assert(sizeof(CliOps) == 224);

constexpr int kCliOpEnvCreate = 0;
constexpr int kCliOpConnect = 1;
constexpr int kCliOpDisconnect = 2;
constexpr int kCliOpStmtAlloc = 3;
constexpr int kCliOpStmtFree = 4;
constexpr int kCliOpPrepare = 5;
constexpr int kCliOpDescribeQuery = 6;
constexpr int kCliOpExecute = 7;
constexpr int kCliOpArrayExecute = 8;
constexpr int kCliOpExecImmediate = 9;
constexpr int kCliOpParamCount = 10;
constexpr int kCliOpDescribeColumn = 11;
constexpr int kCliOpDescribeColumns = 12;
constexpr int kCliOpDefineColumn = 13;
constexpr int kCliOpDefineColumns = 14;
constexpr int kCliOpBindColumn = 15;
constexpr int kCliOpBindColumns = 16;
constexpr int kCliOpFetch = 17;
constexpr int kCliOpCommit = 18;
constexpr int kCliOpRollback = 19;
constexpr int kCliOpTransStart = 20;
constexpr int kCliOpCaptureError = 21;
constexpr int kCliOpEmpty = 22;
constexpr int kCliOpDatetimeParts = 23;
constexpr int kCliOpFreeDescriptors = 24;
constexpr int kCliOpIntervalParts = 25;
constexpr int kCliOpUnwritten = 26;
constexpr int kCliOpBreak = 27;

// Operation signatures (a dash in the interface table is an unused argument).
using CliIfaceReleaseFn = Status (*)(void* unused, void* a2, void* a3, void* a4);
using CliOpsInitFn = Status (*)(CliOps* ops);
using CliEnvCreateFn = int32_t (*)(CliConnection* conn);
using CliConnectFn = int32_t (*)(CliConnection* conn, const char* user, int32_t user_length, const char* password,
                                 int32_t password_length, const char* path, int32_t path_length,
                                 CliCallContext* ctx);
using CliDisconnectFn = int32_t (*)(CliConnection* conn);
using CliStmtAllocFn = int32_t (*)(CliConnection* conn, CliStatement* stmt);
using CliStmtFreeFn = int32_t (*)(void* unused, CliStatement* stmt);
using CliCommitFn = int32_t (*)(CliConnection* conn, CliStatement* stmt);
using CliTransStartFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, uint32_t mode);
using CliCaptureErrorFn = int32_t (*)(CliErrorBlock* block, int32_t oci_status);
using CliBreakFn = int32_t (*)(CliConnection* conn);
using CliHookNoopFn = void (*)();
using CliPrepareFn = int32_t (*)(void* unused, CliStatement* stmt, const char* sql, CliCallContext* ctx);
using CliSyntaxCheckFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, const char* sql, CliCallContext* ctx);
using CliDescribeQueryFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, const char* sql,
                                       CliCallContext* ctx);
using CliExecuteFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, uint32_t iterations, uint32_t unused,
                                 CliCallContext* ctx);
using CliParamCountFn = int32_t (*)(void* unused, CliStatement* stmt, uint32_t* count);
using CliDescribeColumnFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, uint32_t position,
                                        CliColumn* column);
using CliDescribeColumnsFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, CliColumnSet* set);
using CliDefineColumnFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, uint32_t position, CliColumn* column,
                                      uint32_t value_stride, uint32_t indicator_stride, uint32_t length_stride,
                                      uint32_t unused, uint32_t rows);
using CliDefineColumnsFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, CliColumnSet* set, uint32_t unused,
                                       uint32_t rows);
using CliBindColumnFn = int32_t (*)(void* unused, CliStatement* stmt, uint32_t unused_position, CliColumn* column,
                                    uint32_t value_stride, uint32_t indicator_stride, uint32_t length_stride);
using CliBindColumnsFn = int32_t (*)(void* unused, CliStatement* stmt, CliColumnSet* set);
using CliFreeDescriptorsFn = int32_t (*)(CliStatement* stmt, CliColumnSet* set, uint32_t rows);
using CliArrayExecuteFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, uint32_t iterations,
                                      int32_t error_limit, int32_t* error_count, int32_t* rows_processed,
                                      CliCallContext* ctx);
using CliExecImmediateFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, const char* sql);
using CliExecImmediateSlotFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, const char* sql,
                                           CliCallContext* ctx);
using CliFetchFn = int32_t (*)(void* unused, CliStatement* stmt, uint32_t rows, uint64_t* cumulative_rows,
                               CliCallContext* ctx);
using CliDatetimePartsFn = int32_t (*)(CliStatement* stmt, void* const* descriptor, CliDatetimeParts* parts);
using CliIntervalPartsFn = int32_t (*)(CliStatement* stmt, void* const* descriptor, CliIntervalParts* parts,
                                       uint32_t external_type);
using CliIntervalFromTextFn = int32_t (*)(CliStatement* stmt, void* const* descriptor, const char* text,
                                          int32_t length);

// Mode bits of cli_trans_start: serializable wins over read-only; neither
// gives a default transaction.
constexpr uint32_t kCliTransModeSerializable = 0x1;
constexpr uint32_t kCliTransModeReadOnly = 0x2;

// ---------------------------------------------------------------------------
// CliColumn: one column's describe, define and bind record. The engine
// allocates arrays of them zero-filled and hands them over in a CliColumnSet.
// ---------------------------------------------------------------------------
constexpr int kCliColumnNameBytes = 264;
constexpr int kCliColumnNameMax = 262;
constexpr int kCliPlaceholderBytes = 268;

struct CliColumn {
    uint16_t data_size;          // bytes of the value as described (set by the engine for binds)
    uint16_t oracle_type;        // OCI data-type code
    char name[kCliColumnNameBytes];
    uint32_t name_length;        // at most 262
    char placeholder[kCliPlaceholderBytes];  // bind variable name, written by the engine
    uint32_t placeholder_length;
    int16_t precision;
    int8_t scale;
    uint8_t nullable;
    void* value;                 // row-0 value slot (or descriptor-pointer slot)
    uint32_t buffer_length;      // bytes of one row's value slot
    uint16_t external_type;
    uint16_t reserved0;
    int16_t* indicators;         // row-0 indicator slot (8-byte slots)
    uint16_t* lengths;           // row-0 length slot; only for external type 1
    void* unused;
    const char* type_text;       // CREATE TABLE type written for the column, when given
    int32_t type_text_length;
    int32_t reserved1;
    const char* date_mask;       // date format of a direct-path load
    uint32_t date_mask_length;
    uint32_t flags;              // kCliCol*
    uint8_t charset_form;        // 1 implicit, 2 national
    uint8_t reserved2[7];
    const char* substitute;      // written in place of the bind variable (flag 0x100000)
    int32_t substitute_length;
    int32_t reserved3;
};
static_assert(offsetof(CliColumn, name) == 4);
static_assert(offsetof(CliColumn, name_length) == 268);
static_assert(offsetof(CliColumn, placeholder) == 272);
static_assert(offsetof(CliColumn, placeholder_length) == 540);
static_assert(offsetof(CliColumn, value) == 552);

constexpr uint32_t kCliColDescribed = 0x1;
constexpr uint32_t kCliColEngine2 = 0x2;
constexpr uint32_t kCliColDateTime = 0x4;
constexpr uint32_t kCliColEngine8 = 0x8;
constexpr uint32_t kCliColEngine10 = 0x10;
constexpr uint32_t kCliColEngine20 = 0x20;
constexpr uint32_t kCliColEngine40 = 0x40;
constexpr uint32_t kCliColEngine80 = 0x80;
constexpr uint32_t kCliColEngine100 = 0x100;
constexpr uint32_t kCliColDescriptorSlots = 0x200;
constexpr uint32_t kCliColDescTimestamp = 0x400;
constexpr uint32_t kCliColDescTimestampTz = 0x800;
constexpr uint32_t kCliColDescTimestampLtz = 0x1000;
constexpr uint32_t kCliColDescIntervalYm = 0x2000;
constexpr uint32_t kCliColDescIntervalDs = 0x4000;
constexpr uint32_t kCliColTimestamp = 0x8000;
constexpr uint32_t kCliColInterval = 0x10000;
constexpr uint32_t kCliColEngine20000 = 0x20000;
constexpr uint32_t kCliColDescRowid = 0x40000;
constexpr uint32_t kCliColForUpdate = 0x80000;
constexpr uint32_t kCliColNotBound = 0x100000;
constexpr uint32_t kCliColDescriptorsAllocated = 0x200000;
constexpr uint32_t kCliColCharSemantics = 0x400000;

// ---------------------------------------------------------------------------
// Direct-path load: the block of one load inside the engine's load record,
// and the rejected-row entries the layer fills.
// ---------------------------------------------------------------------------
constexpr int kCliDirPathNameBytes = 262;
constexpr int kCliRejectedMessageBytes = 1030;

struct BulkLoadErrorEntry {
    int32_t oracle_code;
    int32_t reserved0;
    uint64_t record;         // row number over the whole load, from 1
    uint16_t column;         // from 1
    char message[kCliRejectedMessageBytes];  // NUL-terminated
};
static_assert(offsetof(BulkLoadErrorEntry, record) == 8);
static_assert(offsetof(BulkLoadErrorEntry, column) == 16);
static_assert(offsetof(BulkLoadErrorEntry, message) == 18);
static_assert(sizeof(BulkLoadErrorEntry) == 1048);

struct CliDirPathLoad {
    void* context;               // OCIDirPathCtx (layer); none once finished
    void* column_array;          // OCIDirPathColArray (layer)
    void* stream;                // OCIDirPathStream (layer)
    uint32_t flags;              // kCliDirPath*
    char table_name[kCliDirPathNameBytes];
    uint16_t table_name_length;
    char schema_name[kCliDirPathNameBytes];
    uint16_t schema_name_length;     // 0: none
    char partition_name[kCliDirPathNameBytes];
    uint16_t partition_name_length;  // 0: none
    uint16_t column_count;       // columns of the bind set that the load takes
    void* column_list;           // not used by the layer
    uint32_t rows_to_skip;
    uint32_t rows_to_load;       // not used by the layer
    uint32_t errors_allowed;     // rejected rows that end the load; 0 no limit
    uint32_t column_array_rows;
    uint32_t column_array_columns;   // as OCI reports it after the prepare (layer)
    uint32_t date_cache_size;    // a 16-bit count; the upper half stays 0
    uint32_t stream_buffer_bytes;
    uint8_t recoverable;         // not passed to OCI
    uint8_t parallel;
    uint8_t no_log;
    uint8_t zero;
    uint8_t skip_index_maintenance;  // kCliDirPathNotGiven, 0 NO, 1 YES
    uint8_t skip_unusable_indexes;   // likewise
    uint8_t no_index_errors;
    uint8_t reserved0;
    CliColumnSet* bind_set;      // the columns that describe the load
    uint64_t rows_processed;     // loaded + rejected (layer)
    uint32_t row_offset;         // first column-array row still to convert (layer)
    uint32_t reserved1;
    uint64_t rows_rejected;      // (layer)
    uint64_t rows_loaded;        // (layer)
    BulkLoadErrorEntry* rejected;    // column_array_rows entries (engine)
};
static_assert(offsetof(CliDirPathLoad, flags) == 24);
static_assert(offsetof(CliDirPathLoad, table_name) == 28);
static_assert(offsetof(CliDirPathLoad, table_name_length) == 290);
static_assert(offsetof(CliDirPathLoad, schema_name) == 292);
static_assert(offsetof(CliDirPathLoad, schema_name_length) == 554);
static_assert(offsetof(CliDirPathLoad, partition_name) == 556);
static_assert(offsetof(CliDirPathLoad, partition_name_length) == 818);
static_assert(offsetof(CliDirPathLoad, column_count) == 820);
static_assert(offsetof(CliDirPathLoad, column_list) == 824);
static_assert(offsetof(CliDirPathLoad, rows_to_skip) == 832);
static_assert(offsetof(CliDirPathLoad, errors_allowed) == 840);
static_assert(offsetof(CliDirPathLoad, column_array_rows) == 844);
static_assert(offsetof(CliDirPathLoad, column_array_columns) == 848);
static_assert(offsetof(CliDirPathLoad, date_cache_size) == 852);
static_assert(offsetof(CliDirPathLoad, stream_buffer_bytes) == 856);
static_assert(offsetof(CliDirPathLoad, recoverable) == 860);
static_assert(offsetof(CliDirPathLoad, skip_index_maintenance) == 864);
static_assert(offsetof(CliDirPathLoad, no_index_errors) == 866);
static_assert(offsetof(CliDirPathLoad, bind_set) == 872);
static_assert(offsetof(CliDirPathLoad, rows_processed) == 880);
static_assert(offsetof(CliDirPathLoad, row_offset) == 888);
static_assert(offsetof(CliDirPathLoad, rows_rejected) == 896);
static_assert(offsetof(CliDirPathLoad, rows_loaded) == 904);
static_assert(offsetof(CliDirPathLoad, rejected) == 912);
static_assert(sizeof(CliDirPathLoad) == 920);

constexpr uint32_t kCliDirPathQuoteNames = 0x1;
constexpr uint32_t kCliDirPathFinished = 0x2;
constexpr uint8_t kCliDirPathNotGiven = 255;

// Direct-path operations (a dash in the interface table is an unused argument).
using CliDirPathPrepareFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, CliDirPathLoad* load,
                                        void* unused);
using CliDirPathLoadFn = int32_t (*)(void* unused, CliStatement* stmt, CliDirPathLoad* load, CliColumnSet* set,
                                     uint32_t rows, int32_t unused_budget, void* unused_last);
using CliDirPathFinishFn = int32_t (*)(CliConnection* conn, CliStatement* stmt, CliDirPathLoad* load,
                                       void* unused);

// ---------------------------------------------------------------------------
// Parts of a fetched TIMESTAMP or INTERVAL descriptor, as the layer splits
// them for the engine's row conversion.
// ---------------------------------------------------------------------------
struct CliDatetimeParts {
    int16_t year;
    uint8_t month;           // 1-12
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t unwritten;       // never written by the layer
    uint32_t nanoseconds;    // fraction of a second
};
static_assert(offsetof(CliDatetimeParts, month) == 2);
static_assert(offsetof(CliDatetimeParts, second) == 6);
static_assert(offsetof(CliDatetimeParts, nanoseconds) == 8);
static_assert(sizeof(CliDatetimeParts) == 12);

// A year-to-month interval fills only years and months, a day-to-second
// interval only the last five; the other fields keep what the caller put.
struct CliIntervalParts {
    int32_t years;
    int32_t months;
    int32_t days;
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
    int32_t nanoseconds;
};
static_assert(offsetof(CliIntervalParts, days) == 8);
static_assert(offsetof(CliIntervalParts, nanoseconds) == 24);
static_assert(sizeof(CliIntervalParts) == 28);

// ---------------------------------------------------------------------------
// Interruptible execution: the task handed to the worker thread and the
// record of the caller's wait, both on the caller's stack. The worker
// alone writes result and done; the attention handler alone writes the
// interrupted flag.
// ---------------------------------------------------------------------------
struct CliExecTask {
    CliConnection* connection;
    CliStatement* statement;
    union {
        struct {
            uint32_t iterations;
            uint32_t fourth;     // passed on, never read
        } execute;
        const char* sql;         // the execute immediate's text
    } argument;
    uint64_t zero;               // always 0
    int32_t result;
    int32_t done;                // 1 once result is written
};
static_assert(offsetof(CliExecTask, argument) == 16);
static_assert(offsetof(CliExecTask, result) == 32);
static_assert(offsetof(CliExecTask, done) == 36);
static_assert(sizeof(CliExecTask) == 40);

struct CliWaitRecord {
    int32_t interrupted;         // 1 once an attention has broken the call
    int32_t reserved0;
    HostThread* thread;          // the worker; NULL once closed
    HostKernelEvent* event_storage;  // the kernel event the wait uses
    HostEvent* done_event;
    HostAttentionHandler attention_handler;
    HostTaskEndHandler cleanup_handler;
};
static_assert(offsetof(CliWaitRecord, thread) == 8);
static_assert(offsetof(CliWaitRecord, event_storage) == 16);
static_assert(offsetof(CliWaitRecord, cleanup_handler) == 40);
static_assert(sizeof(CliWaitRecord) == 48);
