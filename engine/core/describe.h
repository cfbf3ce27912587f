// Describe call-backs: the column count of the read statement, its
// CliColumn array, the describe that fills it and wires ZELGATE's BindItems
// to it, column names for ZELGATE and for SQL text, and the release of the
// array. Also the define type of a column built from a stored descriptor.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

// Oracle type codes as the describe reports them.
constexpr uint16_t kOracleTypeVarchar2 = 1;
constexpr uint16_t kOracleTypeNumber = 2;
constexpr uint16_t kOracleTypeLong = 8;
constexpr uint16_t kOracleTypeRowid = 11;
constexpr uint16_t kOracleTypeDate = 12;
constexpr uint16_t kOracleTypeRaw = 23;
constexpr uint16_t kOracleTypeLongRaw = 24;
constexpr uint16_t kOracleTypeChar = 96;
constexpr uint16_t kOracleTypeUrowid = 104;
constexpr uint16_t kOracleTypeMlslabel = 106;
constexpr uint16_t kOracleTypeNamedObject = 108;
constexpr uint16_t kOracleTypeRef = 110;
constexpr uint16_t kOracleTypeClob = 112;
constexpr uint16_t kOracleTypeBlob = 113;
constexpr uint16_t kOracleTypeFileLob = 114;
constexpr uint16_t kOracleTypeFileLob2 = 115;
constexpr uint16_t kOracleTypeNamedCollection = 122;
constexpr uint16_t kOracleTypeAnsiDate = 184;
constexpr uint16_t kOracleTypeTime = 185;
constexpr uint16_t kOracleTypeTimeTz = 186;
constexpr uint16_t kOracleTypeTimestamp = 187;
constexpr uint16_t kOracleTypeTimestampTz = 188;
constexpr uint16_t kOracleTypeIntervalYm = 189;
constexpr uint16_t kOracleTypeIntervalDs = 190;
constexpr uint16_t kOracleTypeTimestampLtz = 232;

// External (define) types the engine chooses or meets.
constexpr uint16_t kDefineTypeVarchar = 1;
constexpr uint16_t kDefineTypeFloat = 4;
constexpr uint16_t kDefineTypeRowidText = 5;
constexpr uint16_t kDefineTypeVarcharPrefixed = 9;
constexpr uint16_t kDefineTypeDate = 12;
constexpr uint16_t kDefineTypeRaw = 15;
constexpr uint16_t kDefineTypeBinaryDouble = 22;
constexpr uint16_t kDefineTypeLong = 94;
constexpr uint16_t kDefineTypeLongRaw = 95;
constexpr uint16_t kDefineTypeChar = 96;
constexpr uint16_t kDefineTypeUrowid = 104;
constexpr uint16_t kDefineTypeTimestamp = 187;
constexpr uint16_t kDefineTypeTimestampTz = 188;
constexpr uint16_t kDefineTypeIntervalYm = 189;
constexpr uint16_t kDefineTypeIntervalDs = 190;
constexpr uint16_t kDefineTypeTimestampLtz = 232;

// What orcolnm hands out: the name stays inside the CliColumn.
struct ColumnNameOut {
    int32_t length;
    int32_t zero;
    const char* name;
};
static_assert(sizeof(ColumnNameOut) == 16);

// orclnam flags.
constexpr uint32_t kColumnNameFromAlternate = 0x1;
constexpr uint32_t kColumnNameAscending = 0x2;
constexpr uint32_t kColumnNameDescending = 0x4;

constexpr Status kStatusDescribeFailed = status_from_bits(0x80025806u);    // 75/6, insert: DBMS text
constexpr Status kStatusColumnBeyondList = status_from_bits(0x80121032u);  // 578/50, insert: the number

// Start of a describe (slot 556); trace only.
Status ordesci(TableHandle* table);
// Column count of the read statement (slot 574).
Status ornvar(TableHandle* table);
// Allocates the read statement's select-list CliColumns (slot 586).
Status ordesca(TableHandle* table);
// Describes every column and wires the BindItems to them (slot 537).
Status ordesc(TableHandle* table);
// Frees the select-list CliColumns (slot 567); always 0.
Status ordesct(TableHandle* table);
// Name of the n-th visible column, n from 1 (slots 553 and 591).
Status orcolnm(ColumnList* list, int32_t n, ColumnNameOut* out);
// Appends the n-th column's name, quoted, to an SQL text, with a sort
// direction and the suite's NULL order when asked (slot 599).
Status orclnam(TableHandle* table, int32_t n, SqlTextBuffer* buffer, uint32_t flags);

// External type and buffer width of a column from its Oracle type; marks it
// described.
void choose_define_type(CliColumn* column);
