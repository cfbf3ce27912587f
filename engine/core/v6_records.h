// The records of a V6 descriptor, the older stored table description, as
// they lie in the host stream: a header, the descriptor record with the
// connection values, one ACDATA column record per column and the stored
// clause lines. ACDATA is also the column record that the table-describe
// back end returns and that the table-load procedure hands over. All
// integers are little-endian; texts are blank padded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/acdata_record.h"

constexpr int32_t kV6HeaderBytes = 56;
constexpr int32_t kV6ClauseLineBytes = 72;

struct V6Header {
    uint8_t reserved0[28];
    int32_t clause_lines;        // m
    uint8_t reserved1[24];
};
static_assert(sizeof(V6Header) == kV6HeaderBytes);
static_assert(offsetof(V6Header, clause_lines) == 28);

constexpr int kV6PathBytes = 80;
constexpr int kV6TableNameBytes = 61;
constexpr int kV6UserBytes = 30;
constexpr int kV6PasswordBytes = 44;
constexpr int kV6PasswordPlainBytes = 30;   // at most, after the host's password service
constexpr int kV6TablespaceBytes = 18;

struct V6DescriptorRecord {
    uint8_t reserved0[4];
    char path[kV6PathBytes];
    char table_name[kV6TableNameBytes];
    char user[kV6UserBytes];
    char password[kV6PasswordBytes];    // the stored form
    char tablespace[kV6TablespaceBytes];
    uint8_t reserved1[15];
    int32_t column_count;               // n
    uint8_t reserved2[4];
};
static_assert(sizeof(V6DescriptorRecord) == 260);
static_assert(offsetof(V6DescriptorRecord, path) == 4);
static_assert(offsetof(V6DescriptorRecord, table_name) == 84);
static_assert(offsetof(V6DescriptorRecord, user) == 145);
static_assert(offsetof(V6DescriptorRecord, password) == 175);
static_assert(offsetof(V6DescriptorRecord, tablespace) == 219);
static_assert(offsetof(V6DescriptorRecord, column_count) == 252);

// The blocks of one descriptor as stream_read_block read them, from the
// open table's pool.
struct V6Block {
    V6Header* header;
    V6DescriptorRecord* record;
    ACDATA* columns;            // record->column_count records
};
static_assert(sizeof(V6Block) == 24);
