// The engine's records of a threaded read: the context that the threads of
// one read share, and the record of each thread with its own client blocks
// and row arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/cli_records.h"
#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

// Shared by every thread of one read and only read by them, except the
// connection counter, which numbers the threads' trace lines.
struct XotReadContext {
    const char* user;                // into the Libname options, not copies
    const char* password;
    const char* path;                // without a leading at-sign
    int32_t user_length;
    int32_t password_length;
    int32_t path_length;
    int32_t reserved0;
    HostPool* pool;                  // the TableHandle's
    int32_t connection_counter;
    uint32_t rows_per_buffer;
    uint32_t column_count;
    uint32_t reserved1;
    CliOps* cli_ops;                 // the EngineGlobals' table
    char* pre_statement;             // set only when converted from EXEC form
    int32_t pre_statement_length;
    int32_t reserved2;
    char* post_statement;
    int32_t post_statement_length;
    int32_t reserved3;
};
static_assert(offsetof(XotReadContext, user_length) == 24);
static_assert(offsetof(XotReadContext, pool) == 40);
static_assert(offsetof(XotReadContext, connection_counter) == 48);
static_assert(offsetof(XotReadContext, cli_ops) == 64);
static_assert(offsetof(XotReadContext, pre_statement) == 72);
static_assert(offsetof(XotReadContext, post_statement) == 88);
static_assert(sizeof(XotReadContext) == 104);

// Where one column goes in ZELGATE's row, kept in the column set's owner
// word. A by-reference value (its text counted in characters) is delivered
// as the fetch delivers it: the text's address in the thread's row arrays
// and its length, valid until the thread's next delivery.
struct XotColumnMapEntry {
    int32_t value_offset;
    int32_t value_length;
    int32_t date_class;              // kDateClass*
    int32_t by_reference;            // 1 for a BindItem of kind kBindKindByReference
};
static_assert(sizeof(XotColumnMapEntry) == 16);

struct XotThreadRecord {
    CliConnection connection;        // the thread's own session
    CliStatement statement;
    char message[kCliMessageBytes];  // both error blocks write here
    int32_t message_length;
    uint16_t sql_size;               // length + 1
    uint16_t reserved0;
    char* sql;                       // NUL-terminated copy of the thread's query
    CliColumnSet columns;            // owner word: XotColumnMapEntry[count]
    uint32_t rows_in_buffer;         // fetched, not yet delivered
    uint32_t reserved1;
    uint64_t rows_delivered;
    uint64_t rows_fetched;           // the client's cumulative count
    uint32_t state_flags;            // kXotThread*
    int32_t first_fetch;
    int32_t end_of_data;
    int32_t reserved2;
};
static_assert(offsetof(XotThreadRecord, statement) == 712);
static_assert(offsetof(XotThreadRecord, message) == 784);
static_assert(offsetof(XotThreadRecord, message_length) == 1808);
static_assert(offsetof(XotThreadRecord, sql) == 1816);
static_assert(offsetof(XotThreadRecord, columns) == 1824);
static_assert(offsetof(XotThreadRecord, rows_in_buffer) == 1912);
static_assert(offsetof(XotThreadRecord, state_flags) == 1936);
static_assert(sizeof(XotThreadRecord) == 1952);

constexpr uint32_t kXotThreadMustConnect = 0x1;

inline XotColumnMapEntry* xot_column_map(const XotThreadRecord* record) {
    return static_cast<XotColumnMapEntry*>(record->columns.owner_word);
}

// Codes of the threaded reads.
constexpr Status kStatusXotNoModColumn = status_from_bits(0x80121036u);     // 578/54
constexpr Status kStatusXotNoPartitions = status_from_bits(0x80121039u);    // 578/57
constexpr Status kStatusXotNoMoreRows = status_from_bits(0x803FC064u);
constexpr Status kStatusXotPostStatementFailed = status_from_bits(0x80025C45u);  // 75/1093: thread id, DBMS text
constexpr Status kStatusXotLogoffFailed = status_from_bits(0x80025C46u);         // 75/1094: thread id, DBMS text

// Operation `index` of the client's CliOps table.
template <typename Fn>
inline Fn cli_op(const CliOps* ops, int index) {
    return reinterpret_cast<Fn>(ops->ops[index]);
}
