// ZELGATE's records as the engine and the back ends use them: the library
// connection, the open table, its columns, the DBMS error block, the SQL text
// buffer and the keyword records. ZELGATE's stand-in builds them from this
// same header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/cli_records.h"
#include "common/host_kernel.h"
#include "engine/core/engine_vector.h"
#include "engine/core/option_records.h"

struct ConnectionRecord;
struct TableState;
struct CliColumn;
struct SqlFunctionMap;

constexpr int32_t kDbmsMessageBytes = 1024;

struct DbmsErrorBlock {
    char* message;             // 1024 bytes; the client layer writes Oracle's text here
    int32_t message_length;
    int32_t reserved0;
    char* formatted;           // made by gate_format_dbms_error; the first insert
    int32_t formatted_length;  // counts the NUL
    int32_t native_code;       // the negated Oracle number, stored before formatting
};
static_assert(sizeof(DbmsErrorBlock) == 32);

// SQL text buffer: the text is kept NUL-terminated after every operation.
struct SqlTextBuffer {
    char* text;
    int32_t length;
    int32_t capacity;
    HostPool* pool;
    uint8_t reserved[16];
};
static_assert(sizeof(SqlTextBuffer) == 40);
static_assert(offsetof(SqlTextBuffer, length) == 8);

// A keyword record occupies two slots: the text pointer, then the length in
// the low 32 bits of the next slot.
struct KeywordRecord {
    const char* text;
    int32_t length;
    int32_t reserved;
};
static_assert(sizeof(KeywordRecord) == 16);

// ZELGATE's record of a library.
struct LibraryRecord {
    char name[8];              // blank padded
    OptionSet* options;
    ConnectRequest* request;
    uint8_t flags;             // 0x10: the rename uses the alternate member names
    uint8_t reserved[7];
};
constexpr uint8_t kLibraryFlagAlternateRenameNames = 0x10;

struct ConnectRequest {
    ConnectionRecord* connection;
    HostPool* pool;
    EngineHandle engine;
    OptionSet* options;
    int32_t connection_number;
    int32_t reserved0;
    DbmsErrorBlock error;
    int32_t connect_mode;      // 1: the library has a connection of its own
    uint32_t connect_flags;
    LibraryRecord* library;
    uint32_t prompt_flags;
    uint32_t trace_flags;
    SqlFunctionMap* function_map;
    uint32_t status_field;     // receives the note of a logon with information
    uint32_t reserved1;
};
constexpr int32_t kConnectModeOwnConnection = 1;
constexpr uint32_t kConnectFlagAlternate = 0x10;
constexpr uint32_t kPromptShown = 0x1;
constexpr uint32_t kPromptWanted = 0x2;
constexpr uint32_t kTraceFlagSecondSqlByte = 0x4;

// Times of one open table.
struct TableTiming {
    int32_t enabled;
    int32_t suspended;
    int32_t snapshot;
    int32_t reserved;
    double fetch_last, fetch_total;
    double prepare_last, prepare_total;
    double execute_last, execute_total;
    double insert_last, insert_total;
    double update_last, update_total;
    double delete_last, delete_total;
    double fetch_accumulator;
    double reported_insert, reported_update, reported_delete;
    HostTimerMark mark1, mark2;
};

struct ColumnList;

struct TableHandle {
    TableState* state;
    ConnectRequest* request;
    uint32_t open_flags;
    uint32_t reserved0;
    ColumnList* columns;
    ColumnList* alternate_columns;
    HostPool* pool;
    OptionText name_given;
    OptionText name_dbms;
    void* verbatim_name;
    OptionSet* dataset_options;  // may be absent
    void* existence_test;
    uint32_t close_outcome;
    uint32_t reserved1;
    uint64_t errors_so_far;
    uint64_t rows_processed;
    DbmsErrorBlock error;
    void* io_context;
    uint32_t request_flags;
    uint32_t reserved2;
    TableTiming timing;
    int32_t order_group_mark;
    int32_t reserved3;
    int64_t row_limit;
    int32_t row_length;
    uint32_t length_flags;       // 0x2: character lengths count characters
    // The last reported time of each DML kind; the accumulated ones are in
    // the timing record.
    double reported_update_last;
    double reported_insert_last;
    double reported_delete_last;
};

// Open flags.
constexpr uint32_t kOpenRead = 0x1;
constexpr uint32_t kOpenOutput = 0x2;
constexpr uint32_t kOpenUpdateMask = 0x10000008;
constexpr uint32_t kOpenFirstPassOfTwo = 0x1000000;
inline bool is_update_open(const TableHandle* t) { return (t->open_flags & kOpenUpdateMask) != 0; }

// Close outcome bits that make orclose roll back.
constexpr uint32_t kCloseRollbackMask = 0x40001;

// Request flags.
constexpr uint32_t kRequestLockTypeCheck = 0x1;
constexpr uint32_t kRequestRowsBuffered = 0x2;
constexpr uint32_t kRequestRestartTransaction = 0x4;
constexpr uint32_t kRequestUnsupportedColumn = 0x8;
constexpr uint32_t kRequestRowCallbackFailed = 0x40;
constexpr uint32_t kRequestNoTypesNoFormats = 0x200;
constexpr uint32_t kRequestChangedColumnsOnly = 0x10000;
constexpr uint32_t kRequestRebuildUpdate = 0x20000;
constexpr uint32_t kRequestGlobalTemporary = 0x100000;
constexpr uint32_t kRequestConnectionPerThread = 0x1000000;
constexpr uint32_t kRequestPassThroughQuery = 0x2000000;

constexpr uint32_t kLengthFlagCharacters = 0x2;

// The suite's description of one column.
struct BindItem {
    CliColumn* column;
    uint16_t format_width;
    int16_t format_decimals;
    int16_t informat_width;
    int16_t informat_decimals;
    uint32_t flags;              // kBindNotNull, kBindRawBytes
    int32_t row_offset;
    int32_t value_length;
    int32_t declared_length;     // kind 6: characters
    int16_t name_length;
    int16_t label_length;
    int32_t column_index;
    char* name;
    char* label;
    uint8_t kind;                // kBindKind*
    int8_t length_slot_indicator;
    uint16_t reserved0;
    int32_t length_slot_offset;
    int32_t length_slot_width;   // 4
    uint32_t length_slot_bits;   // only bit 0 is read
    const char* format_name;     // 8-character names
    const char* informat_name;
    uint16_t format_name_length;
    uint16_t informat_name_length;
    uint16_t digits;             // 16 for numbers
    uint16_t transfer_length;
    uint8_t dbms_type;
    uint8_t reserved1[7];
    void* value;                 // where the fetch puts a by-reference value
    int32_t conversion_flag;
    int32_t date_class;          // kDateClass*
    int32_t format_kind;         // 4: the format fixes NUMBER precision and scale
    uint32_t second_flags;       // kBindSecond*
    int32_t varying_offset;      // kind 6: the value's place in the area of varying values
    int32_t varying_width;       // kind 6: its bytes there (the CliColumn buffer width)
    uint8_t reserved2[120];
};
static_assert(sizeof(BindItem) == 256);
static_assert(offsetof(BindItem, dbms_type) == 96);
static_assert(offsetof(BindItem, conversion_flag) == 112);
static_assert(offsetof(BindItem, varying_offset) == 128);

constexpr uint32_t kBindNotNull = 0x1;
constexpr uint32_t kBindRawBytes = 0x800;
constexpr uint8_t kBindKindUnsupported = 0;
constexpr uint8_t kBindKindNumeric = 1;
constexpr uint8_t kBindKindCharacter = 2;
constexpr uint8_t kBindKindByReference = 6;
constexpr int32_t kDateClassNone = 0;
constexpr int32_t kDateClassDate = 1;
constexpr int32_t kDateClassTime = 2;
constexpr int32_t kDateClassDatetime = 3;
constexpr int32_t kFormatKindNumericWidthDecimals = 4;
constexpr uint32_t kBindSecondUnsupported = 0x1;
constexpr uint32_t kBindSecondInSetList = 0x2;
constexpr uint32_t kBindSecondInGeneratedSql = 0x4;

struct ColumnList {
    void* leading;
    int32_t visible_count;
    int32_t reserved0;
    int32_t* index_map;
    int32_t total_count;         // hidden ROWID included
    int32_t reserved1;
    BindItem* items;
    int32_t matched_count;
    int32_t changed_count;
};

// ZELGATE's request record as call-backs receive it: it leads to the open
// table (NULL for a library request) and to the library's record.
struct GateRequest {
    TableHandle* table;
    LibraryRecord* library;
};

// The engine's record of one open library's connection, allocated
// zero-filled from the engine pool; the DBMS forms of the copied options'
// texts follow the fixed part, one after another.
struct ConnectionRecord {
    OptionText* path;              // the copies point into texts[]
    OptionText* user;
    OptionText* password;
    OptionText* sql_functions;
    OptionText* client_encoding;   // NULL when the library has no client-encoding option
    CliConnection client;
    HostLock lock;                 // zero until the host's slow lock path sets it up
    uint32_t flags;                // kConnection*
    uint32_t reserved0;
    OptionText texts[5];           // kConnectionText*
};
static_assert(offsetof(ConnectionRecord, client) == 40);
static_assert(offsetof(ConnectionRecord, lock) == 752);
static_assert(offsetof(ConnectionRecord, flags) == 768);
static_assert(offsetof(ConnectionRecord, texts) == 776);
static_assert(sizeof(ConnectionRecord) == 896);

constexpr uint32_t kConnectionOracle8 = 0x1;
constexpr uint32_t kConnectionClientFixedWidth = 0x2;
constexpr uint32_t kConnectionNoInterrupt = 0x4;
constexpr uint32_t kConnectionBinaryDouble = 0x8;

constexpr int kConnectionTextUser = 0;
constexpr int kConnectionTextPassword = 1;
constexpr int kConnectionTextPath = 2;
constexpr int kConnectionTextSqlFunctions = 3;
constexpr int kConnectionTextClientEncoding = 4;

// ZELGATE's records of a threaded read: the read's own request (handed to
// xot_prepare and reached from every thread), the request of the split
// plan, and the request of one thread.
struct XotReadContext;
struct XotThreadRecord;

struct XotReadRequest {
    XotReadContext* context;         // set by xot_prepare
    int32_t row_length;              // set by xot_prepare: the suite's row length, a multiple of 8
    uint32_t flags;                  // kXotRead*
    const char* pre_statement;       // NUL-terminated; NULL when none
    const char* post_statement;
    DbmsErrorBlock* post_error;      // receives the post-statement's failure
};
static_assert(offsetof(XotReadRequest, flags) == 12);
static_assert(offsetof(XotReadRequest, post_error) == 32);
static_assert(sizeof(XotReadRequest) == 40);
constexpr uint32_t kXotReadPrepared = 0x2;

// The MOD column that the plan chose (from 1) and whether it is nullable.
struct XotPlanRequest {
    int32_t column_number;
    uint32_t flags;                  // kXotPlan*
};
static_assert(sizeof(XotPlanRequest) == 8);
constexpr uint32_t kXotPlanNullable = 0x1;

// Split modes of xot_partition_plan.
constexpr int32_t kXotModeByMod = 1;
constexpr int32_t kXotModeByPartition = 2;
constexpr int32_t kXotModePartitionOrMod = 3;

struct XotThreadRequest {
    XotThreadRecord* record;         // set by oryotopn
    XotReadRequest* read;
    void* row_buffer;                // set by oryotopn: rows per buffer x row length
    int64_t row_buffer_size;
    int32_t rows_delivered;
    int32_t thread_id;
    int32_t open_marker;             // non-zero once the thread is open
    int32_t native_code;             // ZELGATE's message of a failure
    int32_t message_kind;            // kXotMessage*
    int32_t message_length;
    const char* message;
    const char* sql;
    int32_t sql_length;
    int32_t reserved0;
};
static_assert(offsetof(XotThreadRequest, rows_delivered) == 32);
static_assert(offsetof(XotThreadRequest, message) == 56);
static_assert(offsetof(XotThreadRequest, sql_length) == 72);
static_assert(sizeof(XotThreadRequest) == 80);
constexpr int32_t kXotMessageDbms = 1;
constexpr int32_t kXotMessageDbmsWithSql = 2;

// ZELGATE's request to write a series of sub-queries joined by UNION ALL.
struct GateSubqueryRequest {
    int32_t count;
    int32_t reserved0;
};

// ZELGATE's request of a pass-through CONNECT as orptcon sees it: a flag
// word whose bit 0x1 tells ZELGATE that PRESERVE_COMMENTS is in force.
struct PassThroughConnectRequest {
    uint32_t flags;
    uint32_t reserved0;
};
constexpr uint32_t kPassThroughPreserveComments = 0x1;

// ZELGATE's request of a keyed read, handed to ordxset and the SELECT
// execute: the SQL buffer that receives the key's WHERE clause, the count
// of key values waiting to be bound (non-zero when a new key value came),
// the key value (the key columns' host values side by side, each as wide
// as its BindItem's value length) and the key list: the count of key
// columns and the chain of their items, in key order.
struct GateKeyItem {
    GateKeyItem* next;
    BindItem* item;
};
struct GateKeyRequest {
    SqlTextBuffer* sql;
    int16_t new_key_values;
    int16_t reserved0;
    int32_t reserved1;
    void* key_value;
    int32_t key_count;
    int32_t reserved2;
    GateKeyItem* keys;
};
static_assert(offsetof(GateKeyRequest, new_key_values) == 8);
static_assert(offsetof(GateKeyRequest, key_value) == 16);
static_assert(offsetof(GateKeyRequest, keys) == 32);
static_assert(offsetof(GateKeyRequest, key_count) == 24);
static_assert(sizeof(GateKeyRequest) == 40);

// ZELGATE's record of one column of an index, written by orfmidx: copies
// of the column's name and of the index name (from the open table's pool)
// and the column's BindItem in the table's ColumnList.
struct GateIndexColumn {
    OptionText column_name;
    OptionText index_name;
    BindItem* item;
};
static_assert(offsetof(GateIndexColumn, index_name) == 24);
static_assert(offsetof(GateIndexColumn, item) == 48);
static_assert(sizeof(GateIndexColumn) == 56);

// ---------------------------------------------------------------------------
// ZELGATE's records of generated SQL: the pass-down of a WHERE clause
// operand by operand, and the pieces of a whole query that ZELGATE writes
// itself.
// ---------------------------------------------------------------------------

// What a converter receives with each operand: the clause's text buffer,
// the query's open table and the EngineHandle.
struct PassDownContext {
    SqlTextBuffer* sql;
    TableHandle* table;
    EngineHandle engine;
};
static_assert(sizeof(PassDownContext) == 24);

// One operand: a number (numeric, date, time or datetime constant) or the
// text of a character constant; the class that ortgnam wrote; the column's
// 1-based position in the query's column list.
struct PassDownOperand {
    union {
        double number;
        const char* text;
    } value;
    int32_t text_length;
    uint32_t class_word;         // kColumnClass*
    int32_t column_number;
    int32_t reserved0;
};
static_assert(sizeof(PassDownOperand) == 24);
static_assert(offsetof(PassDownOperand, text_length) == 8);
static_assert(offsetof(PassDownOperand, class_word) == 12);
static_assert(offsetof(PassDownOperand, column_number) == 16);

// Column classes of the class word.
constexpr uint32_t kColumnClassNone = 0;
constexpr uint32_t kColumnClassNumeric = 0x20;
constexpr uint32_t kColumnClassFixedCharacter = 0x40;
constexpr uint32_t kColumnClassDate = 0x80;
constexpr uint32_t kColumnClassDatetime = 0x100;
constexpr uint32_t kColumnClassTime = 0x200;
constexpr uint32_t kColumnClassRawBytes = 0x800;
constexpr uint32_t kColumnClassCharacter = 0x1000;
constexpr uint32_t kColumnClassNotNull = 0x10000000;

// ZELGATE's query node of a whole-query statement: it leads to the
// pass-down context, and so to the open table, of the table concerned.
struct GateQueryNode {
    PassDownContext* context;
};

// ZELGATE's connection context, the first argument of most piece
// call-backs: it leads to the library's ConnectRequest.
struct GateConnectionContext {
    ConnectRequest* request;
};

constexpr int32_t kSqlPieceTextBytes = 1024;
constexpr int32_t kSqlPieceNameBytes = 256;
constexpr int32_t kSqlPieceOptionNameBytes = 50;

// One of the separate name fields of a piece (not NUL-terminated).
struct SqlPieceName {
    char text[kSqlPieceNameBytes];
    int32_t length;
};
static_assert(sizeof(SqlPieceName) == 260);

// One entry of a piece's option list: the option's name (blank or NUL
// padded) and its NUL-terminated value.
struct SqlPieceOption {
    int32_t used;
    char name[kSqlPieceOptionNameBytes];
    const char* value;
};
static_assert(offsetof(SqlPieceOption, value) == 56);
static_assert(sizeof(SqlPieceOption) == 64);

// A piece of a whole-query statement that a call-back writes for ZELGATE.
struct SqlPiece {
    char text[kSqlPieceTextBytes];   // not NUL-terminated
    int32_t length;
    int32_t reserved0;
    GateQueryNode* node;             // NULL when the piece concerns no table of the query
    uint32_t request_flags;          // kPieceRequest*
    uint32_t reserved1;
    SqlPieceName schema;
    SqlPieceName table;
    SqlPieceName link;
    uint32_t option_flags;           // kPieceOption*
    int32_t option_count;
    SqlPieceOption* options;
    EngineHandle engine;             // used when node is NULL
};
static_assert(offsetof(SqlPiece, length) == 1024);
static_assert(offsetof(SqlPiece, node) == 1032);
static_assert(offsetof(SqlPiece, request_flags) == 1040);
static_assert(offsetof(SqlPiece, schema) == 1048);
static_assert(offsetof(SqlPiece, option_flags) == 1828);
static_assert(offsetof(SqlPiece, options) == 1840);
static_assert(offsetof(SqlPiece, engine) == 1848);

constexpr uint32_t kPieceRequestNoLink = 0x1;
constexpr uint32_t kPieceRequestCreateLeading = 0x4;
constexpr uint32_t kPieceRequestCreateTrailing = 0x8;
constexpr uint32_t kPieceRequestNameFields = 0x20;

constexpr uint32_t kPieceOptionOlderHints = 0x1;
constexpr uint32_t kPieceOptionKinds = 0xF;
constexpr uint32_t kPieceOptionHints = 0x10;
constexpr uint32_t kPieceOptionPostStatement = 0x100010;
constexpr uint32_t kPieceOptionLibraryPostStatement = 0x100000;

// ZELGATE's flag word of a data-set OptionSet: the options were written in
// the older form.
constexpr uint32_t kOptionSetOlderForm = 0x100;

// One argument of a function call: its Oracle text.
struct FunctionCallArgument {
    const char* text;
    int32_t length;
    int32_t reserved0;
};
static_assert(sizeof(FunctionCallArgument) == 16);

// ZELGATE's record of one suite function call to write in Oracle's form;
// argument_count FunctionCallArguments follow the record.
struct FunctionCall {
    int32_t argument_count;
    int32_t map_row;                 // row of the connection's SqlFunctionMap
    char* output;
    int32_t output_length;           // written by the call-back
    int32_t output_size;
};
static_assert(sizeof(FunctionCall) == 24);
static_assert(offsetof(FunctionCall, output_length) == 16);

inline FunctionCallArgument* function_call_arguments(FunctionCall* call) {
    return reinterpret_cast<FunctionCallArgument*>(call + 1);
}

// ZELGATE's record of one member name of a rename: the name in place, and
// an alternate name that bit 0 of the flags says is present.
constexpr int kMemberNameBytes = 32;
struct MemberNameRecord {
    int16_t name_length;
    char name[kMemberNameBytes];
    uint8_t flags;                   // kMemberNameHasAlternate
    uint8_t reserved0[5];
    const char* alternate;
    int16_t alternate_length;
    uint8_t reserved1[6];
};
static_assert(offsetof(MemberNameRecord, name) == 2);
static_assert(offsetof(MemberNameRecord, alternate) == 40);
static_assert(sizeof(MemberNameRecord) == 56);
constexpr uint8_t kMemberNameHasAlternate = 0x1;
