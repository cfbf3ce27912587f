// Records of the two procedure back ends as the host hands them over: the
// describe procedure's request, and the table-load procedure's context,
// options and the back end's own state. Byte offsets are part of the
// interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/host_kernel.h"
#include "common/status.h"
#include "engine/core/acdata_record.h"

struct TableHandle;


// The table-describe procedure's request. The allocator's first slot
// allocates (object, size, flags), as a HostPool's does.
constexpr int32_t kDescribePathBytes = 80;
constexpr int32_t kDescribeTableBytes = 61;
constexpr int32_t kDescribeUserBytes = 30;
constexpr int32_t kDescribePasswordBytes = 30;
constexpr int32_t kDescribeMessageBytes = 288;
struct DescribeRequest {
    char path[kDescribePathBytes];
    char table[kDescribeTableBytes];
    char user[kDescribeUserBytes];
    char password[kDescribePasswordBytes];
    char unused201[31];
    HostPool* allocator;
    void* unused240;
    ACDATA* columns;          // out
    int32_t column_count;     // out
    int32_t reserved260;
    char* message;            // allocated by the entry when NULL
    int32_t message_length;   // in/out
    int32_t reserved276;
};
static_assert(offsetof(DescribeRequest, table) == 80);
static_assert(offsetof(DescribeRequest, user) == 141);
static_assert(offsetof(DescribeRequest, password) == 171);
static_assert(offsetof(DescribeRequest, allocator) == 232);
static_assert(offsetof(DescribeRequest, columns) == 248);
static_assert(offsetof(DescribeRequest, column_count) == 256);
static_assert(offsetof(DescribeRequest, message) == 264);
static_assert(offsetof(DescribeRequest, message_length) == 272);

// qbdescrb's results besides 0 and the status of a failed table handle.
constexpr Status kDescribeOutOfMemory = 1;
constexpr Status kDescribeFailed = 0x70;

// The table-load procedure's options, each blank padded and possibly ended
// early by a NUL. The password is plain text.
constexpr int32_t kLoadPathBytes = 80;
constexpr int32_t kLoadTableBytes = 61;
constexpr int32_t kLoadUserBytes = 30;
constexpr int32_t kLoadPasswordBytes = 44;
constexpr int32_t kLoadTablespaceBytes = 18;
struct LoadOptions {
    char path[kLoadPathBytes];
    char table[kLoadTableBytes];
    char user[kLoadUserBytes];
    char password[kLoadPasswordBytes];
    char tablespace[kLoadTablespaceBytes];
};
static_assert(offsetof(LoadOptions, table) == 80);
static_assert(offsetof(LoadOptions, user) == 141);
static_assert(offsetof(LoadOptions, password) == 171);
static_assert(offsetof(LoadOptions, tablespace) == 215);
static_assert(sizeof(LoadOptions) == 233);

struct LoadState;

// The host's record of one run of the table-load procedure.
struct LoadContext {
    int32_t final_call;        // non-zero: the terminate operation ends the run
    int32_t acdata_count;
    int32_t loaded_count;      // ACDATA records whose load flag is 1
    int32_t reserved0;
    LoadOptions* options;
    ACDATA* columns;
    void** callbacks;          // the procedure's call-back table
    HostPool* allocator;       // slot 0 allocates, slot 1 frees
    int32_t operation;         // kLoadOp*
    int32_t reserved1;
    void** values;             // operation 1: the SQL text; 3: one value per loaded column
    int32_t* sql_length;
    LoadState* state;
    int32_t append;
    int32_t reserved2;
    void* module;              // the engine module, as the host loaded it
    HostEngineImage* engine_image;
    uint32_t result_flags;     // kLoadResult*
    uint32_t reserved3;
};
static_assert(offsetof(LoadContext, options) == 16);
static_assert(offsetof(LoadContext, callbacks) == 32);
static_assert(offsetof(LoadContext, allocator) == 40);
static_assert(offsetof(LoadContext, operation) == 48);
static_assert(offsetof(LoadContext, values) == 56);
static_assert(offsetof(LoadContext, state) == 72);
static_assert(offsetof(LoadContext, append) == 80);
static_assert(offsetof(LoadContext, module) == 88);
static_assert(offsetof(LoadContext, engine_image) == 96);
static_assert(offsetof(LoadContext, result_flags) == 104);
static_assert(sizeof(LoadContext) == 112);

// Where the entry puts its call-backs in the procedure's table.
constexpr int kLoadCallbackCreate = 11;     // dblct
constexpr int kLoadCallbackExists = 12;     // dblet
constexpr int kLoadCallbackOperation = 13;  // dblint
constexpr int kLoadCallbackSlots = 14;
using LoadCallbackFn = Status (*)(LoadContext* context);

constexpr int32_t kLoadOpTerminate = 0;
constexpr int32_t kLoadOpExecute = 1;
constexpr int32_t kLoadOpCommit = 2;
constexpr int32_t kLoadOpInsert = 3;

constexpr uint32_t kLoadResultInsertMarked = 0x1;

// The back end's state of one run, zero-filled by dblinit. The first six
// fields are the record's own; the rest is the back end's bookkeeping.
struct LoadState {
    uint32_t connected;
    uint32_t prepared;          // the columns were set up
    TableHandle* main;
    TableHandle* append;        // the existing table in APPEND mode
    int32_t* column_map;        // per existing column: the loaded column feeding it, or -1
    void* row_buffer;           // the row handed to insert_row
    int32_t row_bytes;
    int32_t append_laid_out;    // the APPEND row layout is made
    Status setup_status;        // what opninit left; non-zero: the run cannot go on
    int32_t row_capacity;       // bytes of the row buffer
};
static_assert(offsetof(LoadState, main) == 8);
static_assert(offsetof(LoadState, column_map) == 24);
static_assert(offsetof(LoadState, row_buffer) == 32);

// Codes of the table-load back end (message set 75).
constexpr Status kStatusLoadTableExists = status_from_bits(0x8002587Au);       // 75/122, insert: the table
constexpr Status kStatusLoadCreatedTypeDiffers = status_from_bits(0x8002581Au);  // 75/26, insert: the column
constexpr Status kStatusLoadTypesIncompatible = status_from_bits(0x8002587Du);  // 75/125, insert: the column
constexpr Status kStatusLoadNoColumnMatches = status_from_bits(0x8002587Eu);    // 75/126, insert: the table
constexpr uint32_t kMessageSetEngine = 75;
constexpr uint32_t kMessageColumnShorter = 25;                                  // 75/25, a note
