// Oracle column types: what a declared type text means (type code, sizes,
// precision, scale, length semantics, character-set form), how a value of
// that type is kept in SQLite, and the compact store specification that
// the SQL front hands to the store conversion of each written column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "oci.h"

namespace zeloci {

// Oracle type codes as describe reports them.
constexpr ub2 kOraVarchar2 = 1;
constexpr ub2 kOraNumber = 2;
constexpr ub2 kOraLong = 8;
constexpr ub2 kOraRowid = 11;
constexpr ub2 kOraDate = 12;
constexpr ub2 kOraRaw = 23;
constexpr ub2 kOraLongRaw = 24;
constexpr ub2 kOraChar = 96;
constexpr ub2 kOraBinaryFloat = 100;
constexpr ub2 kOraBinaryDouble = 101;
constexpr ub2 kOraClob = 112;
constexpr ub2 kOraBlob = 113;
constexpr ub2 kOraTimestamp = 187;
constexpr ub2 kOraTimestampTz = 188;
constexpr ub2 kOraIntervalYm = 189;
constexpr ub2 kOraIntervalDs = 190;
constexpr ub2 kOraTimestampLtz = 232;

// Describe answers that are not declared anywhere.
constexpr sb1 kScaleUnspecified = -127;  // NUMBER and FLOAT without a scale
constexpr sb2 kFloatDefaultPrecision = 126;
constexpr sb2 kIntegerPrecision = 38;
constexpr ub2 kNumberDataSize = 22;
constexpr ub2 kDateDataSize = 7;
constexpr ub2 kTimestampDataSize = 11;
constexpr ub2 kTimestampTzDataSize = 13;
constexpr ub2 kIntervalYmDataSize = 5;
constexpr ub2 kIntervalDsDataSize = 11;
constexpr ub2 kRowidDataSize = 10;
constexpr ub2 kLobDataSize = 4000;
constexpr ub2 kRowidTextLength = 18;

// Longest character and RAW columns, in bytes.
constexpr ub4 kMaxVarcharStandard = 4000;
constexpr ub4 kMaxVarcharExtended = 32767;
constexpr ub4 kMaxCharBytes = 2000;
constexpr ub4 kMaxRawStandard = 2000;

// How values of a type are kept in SQLite and converted.
enum class ValueClass : uint8_t {
    kText,          // TEXT (CHAR values blank-padded)
    kNumber,        // INTEGER when integral, else REAL
    kBinaryFloat,   // REAL rounded to single precision
    kBinaryDouble,  // REAL
    kDate,          // TEXT "YYYY-MM-DD HH:MM:SS"
    kTimestamp,     // TEXT "YYYY-MM-DD HH:MM:SS[.fraction]"
    kTimestampTz,   // TEXT "YYYY-MM-DD HH:MM:SS[.fraction] +HH:MM"
    kIntervalYm,    // INTEGER months
    kIntervalDs,    // INTEGER nanoseconds
    kRaw,           // BLOB
    kRowid,         // TEXT, 18 characters
};

struct ColumnType {
    ub2 code = 0;
    ub4 length = 0;        // declared length: characters or bytes (text), bytes (RAW)
    ub2 data_size = 0;     // bytes, as describe reports them
    sb2 precision = 0;
    sb1 scale = 0;
    bool char_semantics = false;
    ub1 charset_form = SQLCS_IMPLICIT;
};

// What a type text needs to know of the database it is declared in.
struct TypeContext {
    int32_t server_bytes_per_char = 4;
    int32_t national_bytes_per_char = 2;
    bool extended_strings = false;
};

// Parses a declared type ("VARCHAR2 (20 CHAR )", "NUMBER(7,2)",
// "TIMESTAMP(6) WITH TIME ZONE", "INTERVAL DAY(3) TO SECOND", "INTEGER").
// Returns 0, or the Oracle error of a bad type (ORA-00902, 00906, 00907,
// 00910, 01723, 01727, 01728).
int32_t parse_column_type(std::string_view text, const TypeContext& context, ColumnType* out);

ValueClass value_class(ub2 code);

// The SQLite column type that gives the storage class the right affinity.
const char* storage_type(ub2 code);

// The describe answer of a bare NUMBER expression, a VARCHAR2 of n bytes, ...
ColumnType number_type();
ColumnType varchar_type(ub4 bytes);
ColumnType char_literal_type(ub4 bytes);
ColumnType date_type();
ColumnType timestamp_type(ub2 code, sb1 fraction_digits);
ColumnType interval_type(ub2 code, sb2 leading, sb1 fraction_digits);
ColumnType rowid_type();

// What the store conversion of a written column needs: the column's type,
// whether the server counts one byte per character, and the column's
// qualified name for error texts ("SCOTT"."T"."A").
struct StoreSpec {
    ColumnType type;
    bool single_byte_server = false;
    std::string column_label;
};

std::string encode_store_spec(const StoreSpec& spec);
bool decode_store_spec(std::string_view text, StoreSpec* out);

}  // namespace zeloci
