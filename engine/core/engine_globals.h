// The engine's global record, pointed to by slot 12 of the EngineVector.
#pragma once

#include <cstdint>

#include "client/cli_records.h"
#include "engine/core/engine_vector.h"
#include "engine/core/sql_functions.h"
#include "engine/core/sql_keywords.h"

// Keeps the engine-wide settings and tables in one record per EngineVector, and gives typed access
// to that record and to the engine's pool through the EngineHandle alone.
struct EngineGlobals {
    SqlKeywordTable keywords;
    void* client_module;              // unloaded by orterm
    CliOps cli_ops;
    SqlFunctionMapRow* builtin_functions;  // 58 rows, 0-38 filled
    int32_t server_bytes_per_char;
    int32_t client_bytes_per_char;
    uint32_t width_flags;             // kWidth*
    int32_t reserved0;
    void* ddmmyy_format;
    void* datetime_format;
    void* time_format;
    int32_t read_ahead_switch;
    int32_t processor_count;
    int32_t pipelined_read_code;
    int32_t reserved1;
};

constexpr uint32_t kWidthHostFixed = 0x1;
constexpr uint32_t kWidthServerFromEnv = 0x2;
constexpr uint32_t kWidthClientFromEnv = 0x4;

// Null while the slot is unset, which yheterm tests before it runs orterm.
inline EngineGlobals* engine_globals(EngineHandle engine) {
    return static_cast<EngineGlobals*>(engine_slot(engine, kSlotEngineGlobals));
}
// The EngineVector is allocated from this pool, so the handle must not be used after the pool is
// destroyed.
inline HostPool* engine_pool(EngineHandle engine) {
    return static_cast<HostPool*>(engine_slot(engine, kSlotEnginePool));
}
