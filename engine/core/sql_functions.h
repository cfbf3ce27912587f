// Rows of the SQL-function map: which suite function ZELGATE may pass down
// to Oracle, under which name, and whether the engine writes the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/status.h"

struct SqlFunctionMapRow {
    char suite_name[32];    // upper case, zero padded
    int32_t suite_length;
    char oracle_text[52];   // zero padded
    int32_t oracle_length;
    uint32_t zero;
    uint64_t bits;          // kSqlFunction*
    int32_t special;        // 1: the engine writes the call itself
    int32_t identity;       // fixed per function
    uint8_t unused[32];
};
static_assert(sizeof(SqlFunctionMapRow) == 144);
static_assert(offsetof(SqlFunctionMapRow, suite_length) == 0x20);
static_assert(offsetof(SqlFunctionMapRow, oracle_text) == 0x24);
static_assert(offsetof(SqlFunctionMapRow, oracle_length) == 0x58);
static_assert(offsetof(SqlFunctionMapRow, zero) == 0x5C);
static_assert(offsetof(SqlFunctionMapRow, bits) == 0x60);
static_assert(offsetof(SqlFunctionMapRow, special) == 0x68);
static_assert(offsetof(SqlFunctionMapRow, identity) == 0x6C);
static_assert(offsetof(SqlFunctionMapRow, unused) == 0x70);

constexpr uint64_t kSqlFunctionNoArguments = 0x1;
constexpr uint64_t kSqlFunctionAggregate = 0x2;
constexpr uint64_t kSqlFunctionDate = 0x8;

constexpr int kSqlBaseFunctionCount = 29;
constexpr int kSqlExtractFunctionCount = 10;
constexpr int kSqlExtendedFunctionCount = 9;
constexpr int kSqlBuiltinRowCapacity = 58;
constexpr int kSqlBuiltinRowsFilled = kSqlBaseFunctionCount + kSqlExtractFunctionCount;

// Each filler writes its rows at first, first + 1, ... into zero-filled rows.
Status add_base_functions(int32_t first, SqlFunctionMapRow* rows);
Status add_extract_functions(int32_t first, SqlFunctionMapRow* rows);
Status add_extended_functions(int32_t first, SqlFunctionMapRow* rows);
