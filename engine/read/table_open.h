// Opening and closing a table: the TableState of one open table, its read
// statement, and the DEBUG tokens that open and prepare read.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"

// Creates the TableState and opens the read statement (slot 557).
Status oropen(TableHandle* table);
// Re-applies the INSERTBUFF rule of an update open when ZELGATE reopens an
// open table (slot 601); always 0.
Status orropen(TableHandle* table);
// Finishes a bulk load, commits or rolls back, closes every statement and
// frees the TableState (slot 558).
Status orclose(TableHandle* table);

// The host's DEBUG system option as read into a buffer of a given size.
// `length` is the length of the whole value, which may exceed the bytes
// read; `set` is false when the option is not set.
constexpr int32_t kDebugValueBytes = 30;
struct DebugValue {
    char text[kDebugValueBytes];
    int32_t length;
    bool set;
};
// Reads DEBUG into the first buffer_bytes (at most kDebugValueBytes) of
// the value; not set is no failure, any other failure is returned.
Status read_debug_option(void* io_context, int32_t buffer_bytes, DebugValue* value);
// A token counts only when the whole DEBUG value equals it, letters folded,
// whatever the size of the buffer the value was read into.
bool debug_value_is(const DebugValue& value, const char* token);

constexpr Status kStatusReadLockNotNolock = status_from_bits(0x80121046u);  // 578/70
constexpr Status kStatusCommitFailedAtClose = status_from_bits(0x8002582Fu);  // 75/47, insert: status text
