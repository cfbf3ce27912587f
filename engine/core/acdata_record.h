// The ACDATA column record, 120 bytes: what the table-describe back end
// returns per column, the column description the table-load procedure
// passes in, and the column record of the older stored table descriptions.
// Integers are little-endian; byte offsets are part of the interface.
#pragma once

#include <cstddef>
#include <cstdint>

// One column, 120 bytes.
constexpr int32_t kAcdataNameBytes = 32;
constexpr int32_t kAcdataTypeTextBytes = 16;
constexpr int32_t kAcdataFormatBytes = 8;
struct ACDATA {
    char name[kAcdataNameBytes];            // blank padded
    char name_end;                          // 0
    char type_text[kAcdataTypeTextBytes];   // NUL-terminated when shorter
    char blanks49[16];
    char format[kAcdataFormatBytes];        // blank padded
    char blanks73[4];
    char format2[kAcdataFormatBytes];
    char type_letter;                       // kAcdataNumeric or kAcdataCharacter
    uint8_t zero86[2];
    uint32_t oracle_type;
    uint32_t length;                        // length or precision
    int32_t scale;
    int32_t host_length;
    int32_t host_decimals;
    uint32_t nullable;                      // 0 = NOT NULL
    int32_t load;                           // 1 = load this column
    char blanks116[2];
    uint8_t zero118[2];
};
static_assert(sizeof(ACDATA) == 120);
static_assert(offsetof(ACDATA, name_end) == 32);
static_assert(offsetof(ACDATA, type_text) == 33);
static_assert(offsetof(ACDATA, blanks49) == 49);
static_assert(offsetof(ACDATA, format) == 65);
static_assert(offsetof(ACDATA, blanks73) == 73);
static_assert(offsetof(ACDATA, format2) == 77);
static_assert(offsetof(ACDATA, type_letter) == 85);
static_assert(offsetof(ACDATA, oracle_type) == 88);
static_assert(offsetof(ACDATA, length) == 92);
static_assert(offsetof(ACDATA, scale) == 96);
static_assert(offsetof(ACDATA, host_length) == 100);
static_assert(offsetof(ACDATA, host_decimals) == 104);
static_assert(offsetof(ACDATA, nullable) == 108);
static_assert(offsetof(ACDATA, load) == 112);
static_assert(offsetof(ACDATA, blanks116) == 116);
static_assert(offsetof(ACDATA, zero118) == 118);
constexpr char kAcdataNumeric = 'F';
constexpr char kAcdataCharacter = 'C';
constexpr int32_t kAcdataLoad = 1;
