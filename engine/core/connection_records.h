// Records of a library connection beside the ConnectionRecord (which lives
// with ZELGATE's records in gate_records.h): the SQL-function map handed to
// ZELGATE, the requests and readers of ZELGATE's SQL-function and login
// window services, the library-information list, and the codes of
// connection open and close. ZELGATE's stand-in builds the shared records
// from this same header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/sql_functions.h"

// ---------------------------------------------------------------------------
// SQL-function map: which of the suite's functions ZELGATE may pass down.
// Allocated zero-filled from the engine pool by orcon, freed by ordcon.
// ---------------------------------------------------------------------------
struct SqlFunctionMap {
    uint32_t map_word;          // kSqlMapWord*
    uint32_t reserved0;
    uint64_t capabilities;      // kSqlMapCapability*
    int32_t limit;
    int32_t row_count;
    SqlFunctionMapRow* rows;    // the built-in rows, or an array of the library's pool
};
static_assert(sizeof(SqlFunctionMap) == 32);
static_assert(offsetof(SqlFunctionMap, capabilities) == 8);
static_assert(offsetof(SqlFunctionMap, limit) == 16);
static_assert(offsetof(SqlFunctionMap, row_count) == 20);
static_assert(offsetof(SqlFunctionMap, rows) == 24);

constexpr uint32_t kSqlMapWordRows = 0x2;
constexpr uint64_t kSqlMapCapabilities = 0xF820000;
constexpr uint64_t kSqlMapCapabilityOracle8 = 0x2;
constexpr int32_t kSqlMapLimit = 1000;

// ---------------------------------------------------------------------------
// ZELGATE's reading of SQL_FUNCTIONS (built on the caller's stack).
// ---------------------------------------------------------------------------
constexpr int32_t kFunctionListLibraryBytes = 9;   // 8 characters and a NUL
constexpr int32_t kFunctionListMemberBytes = 33;   // 32 characters and a NUL

struct SqlFunctionsRequest {
    char engine_name[8];        // "ORACLE", NUL padded
    int32_t engine_name_length;
    int32_t reserved0;
    OptionSet* options;
    int32_t option_index;       // the SQL_FUNCTIONS entry of the engine's table
    int32_t mode;               // written by ZELGATE: kSqlFunctions*
    char* library;              // kFunctionListLibraryBytes, zeroed by the caller
    char* member;               // kFunctionListMemberBytes, zeroed by the caller
};
static_assert(offsetof(SqlFunctionsRequest, options) == 16);
static_assert(offsetof(SqlFunctionsRequest, mode) == 28);
static_assert(offsetof(SqlFunctionsRequest, library) == 32);
static_assert(sizeof(SqlFunctionsRequest) == 48);

constexpr int32_t kSqlFunctionsAll = 1;
constexpr int32_t kSqlFunctionsReplace = 2;   // EXTERNAL_REPLACE=library.member
constexpr int32_t kSqlFunctionsAppend = 3;    // EXTERNAL_APPEND=library.member

// ZELGATE's reader of an external function list. The engine reads the row
// count and sets the destination before the read; the rest is ZELGATE's.
struct FunctionListReader {
    int32_t row_count;
    int32_t reserved0;
    SqlFunctionMapRow* destination;
    void* gate_private[4];
};
static_assert(offsetof(FunctionListReader, destination) == 8);

// ---------------------------------------------------------------------------
// Login window: three fields (user, password, path), allocated zero-filled
// from the library's pool. The engine fills label, help, type, echo and
// width; ZELGATE gives each field its two value buffers (from the same
// pool), which the engine wipes and frees after the window.
// ---------------------------------------------------------------------------
struct LoginWindowField {
    const char* label;
    int32_t label_length;
    char type;                  // kLoginFieldText
    char echo;                  // '*' for the password, else 0
    uint16_t reserved0;
    int32_t width;
    int32_t reserved1;
    const char* help;
    int32_t help_length;
    int32_t reserved2;
    char* value;                // the text typed, host encoding, NUL-terminated
    int32_t value_size;
    int32_t reserved3;
    char* second;               // the same in the DBMS encoding, NUL-terminated
    int32_t second_size;
    int32_t reserved4;
};
static_assert(offsetof(LoginWindowField, type) == 12);
static_assert(offsetof(LoginWindowField, width) == 16);
static_assert(offsetof(LoginWindowField, help) == 24);
static_assert(offsetof(LoginWindowField, value) == 40);
static_assert(offsetof(LoginWindowField, second) == 56);
static_assert(sizeof(LoginWindowField) == 72);

constexpr int32_t kLoginFieldCount = 3;
constexpr int32_t kLoginFieldUser = 0;
constexpr int32_t kLoginFieldPassword = 1;
constexpr int32_t kLoginFieldPath = 2;
constexpr char kLoginFieldText = 'T';
constexpr char kLoginEchoHidden = '*';
constexpr int32_t kLoginUserWidth = 30;
constexpr int32_t kLoginPasswordWidth = 30;
constexpr int32_t kLoginPathWidth = 70;

struct LoginWindow {
    LoginWindowField fields[kLoginFieldCount];
};
static_assert(sizeof(LoginWindow) == 216);

// gate_prompt_show's answers besides a status.
constexpr Status kPromptConfirmed = 0;
constexpr Status kPromptCancelled = 1;

// ---------------------------------------------------------------------------
// Library information: a heading and up to three (label, value) items. The
// heading text follows the fixed part, then a 4096-byte string area that
// holds every label and value, counted, not NUL-terminated.
// ---------------------------------------------------------------------------
struct MemberInfoItem {
    const char* label;
    int32_t label_length;
    int32_t reserved0;
    const char* value;
    int32_t value_length;
    int32_t reserved1;
};
static_assert(sizeof(MemberInfoItem) == 32);

constexpr int32_t kMemberInfoItems = 3;
constexpr int32_t kMemberInfoStringArea = 4096;

struct MemberInfoList {
    uint64_t unset;             // not set by the engine
    const char* heading;
    int32_t heading_length;
    int32_t item_count;
    int32_t item_count_again;
    int32_t reserved0;
    MemberInfoItem items[kMemberInfoItems];
};
static_assert(offsetof(MemberInfoList, heading) == 8);
static_assert(offsetof(MemberInfoList, item_count) == 20);
static_assert(offsetof(MemberInfoList, items) == 32);
static_assert(sizeof(MemberInfoList) == 128);

// ---------------------------------------------------------------------------
// Codes.
// ---------------------------------------------------------------------------
constexpr Status kStatusLogonFailed = status_from_bits(0x80025803u);          // 75/3, insert: DBMS text
constexpr Status kStatusNoClientLayer = status_from_bits(0x8002580Bu);        // 75/11
constexpr Status kStatusLogoffFailed = status_from_bits(0x8002580Fu);         // 75/15, insert: DBMS text
constexpr Status kStatusPathTooLong = status_from_bits(0x8002581Du);          // 75/29, insert: the limit
constexpr Status kStatusBuffsizeNoComma = status_from_bits(0x8002581Eu);      // 75/30
constexpr Status kStatusBuffsizeNoEquals = status_from_bits(0x8002581Fu);     // 75/31
constexpr Status kStatusEnvironmentFailed = status_from_bits(0x80025858u);    // 75/88
constexpr Status kStatusLogonWithInfo = status_from_bits(0x14025834u);        // 75/52, a note
constexpr Status kStatusLoginCancelled = status_from_bits(0x8012102Cu);       // 578/44
constexpr Status kStatusUnknownEncoding = status_from_bits(0x80121096u);      // 578/150
constexpr Status kStatusEncodingNoCharset = status_from_bits(0x80121097u);    // 578/151
constexpr Status kStatusTextNotConverted = status_from_bits(0x80121098u);     // 578/152
constexpr Status kStatusNoTranscoder = status_from_bits(0x801210A9u);         // 578/169
constexpr Status kStatusNoRequest = status_from_bits(0x80003815u);            // 7/21
