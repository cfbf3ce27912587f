// The engine's statement record and its column sets; the row-array layout
// the client layer defines and binds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/cli_records.h"
#include "engine/core/gate_records.h"

// Header of an array of CliColumns with the three row arrays. Columns are
// row-interleaved: a value slot is the column's buffer length rounded up to
// 8, every column has an 8-byte indicator slot, and only external type 1
// has an 8-byte length slot.
struct CliColumnSet {
    uint32_t count;
    uint32_t value_stride;
    uint32_t indicator_stride;
    uint32_t length_stride;
    CliColumn* columns;
    void* owner_word;        // the threaded read keeps its column map here
    uint32_t flags;          // kCliSet*
    int32_t reserved0;
    void* values;
    int32_t values_size;
    int32_t reserved1;
    void* indicators;
    int32_t indicators_size;
    int32_t reserved2;
    void* lengths;
    int32_t lengths_size;
    int32_t reserved3;
};
constexpr uint32_t kCliSetHasDescriptors = 0x1;
constexpr uint32_t kCliSetForUpdate = 0x10;

struct ThreadIOControl;

struct EngineStatement {
    uint32_t open_flag;
    uint32_t reserved0;
    CliStatement client;
    SqlTextBuffer sql;
    CliColumnSet select_list;
    CliColumnSet binds;
    uint32_t flags;              // kStmt*
    uint32_t rows_per_buffer;
    uint32_t rows_in_buffer;
    uint32_t reserved1;
    uint64_t rows_delivered;
    uint64_t row_index;
    uint32_t value_bind_count;
    uint32_t extra_where_bind_count;
    uint32_t end_of_data;
    uint32_t reserved2;
    CliColumn* constant_bind;
    int32_t statement_number;
    uint32_t reserved3;
    ThreadIOControl* read_ahead;
    uint32_t execute_count;
    uint32_t reserved4;
};
constexpr uint32_t kStmtHiddenRowid = 0x1;
constexpr uint32_t kStmtConstantBindReused = 0x10;

// Statement slots of a TableState.
constexpr int kStatementRead = 0;
constexpr int kStatementUpdate = 1;
constexpr int kStatementInsert = 2;
constexpr int kStatementDelete = 3;
constexpr int kStatementSlots = 4;
