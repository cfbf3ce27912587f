// The engine's record of one open table, and the one list of its flags,
// through which the read, write and bulk-load call-backs of the table talk.
#pragma once

#include <cstdint>

#include "engine/core/gate_records.h"
#include "engine/core/statement_records.h"

struct BulkLoadState;
struct ApiLoadRecord;
struct PartitionList;

struct TableState {
    EngineStatement* statements[kStatementSlots];  // read, update, insert, delete
    SqlTextBuffer sql;                             // the table SQL buffer
    uint32_t flags;                                // kTable*
    uint32_t reserved0;
    BulkLoadState* bulk_load;
    ApiLoadRecord* direct_path;
    PartitionList* partitions;
    int32_t current_column;                        // the column orcvnam wrote last, from 1; 0 none
    uint32_t reserved1;
};

constexpr uint32_t kTableExtraWhere = 0x1;             // update/delete use the extra-where mode
constexpr uint32_t kTableReadOnlyTransaction = 0x2;
constexpr uint32_t kTableWorkToCommit = 0x4;
constexpr uint32_t kTableTransactionEnded = 0x8;
constexpr uint32_t kTableInsertByIndexMap = 0x10;
constexpr uint32_t kTableUserTypeTexts = 0x20;
constexpr uint32_t kTableWriteLockTaken = 0x40;
constexpr uint32_t kTableRolledBack = 0x80;
constexpr uint32_t kTableLockedWork = 0x100;
constexpr uint32_t kTableBulkLoadPrepared = 0x200;
constexpr uint32_t kTableBulkRowFailed = 0x400;
constexpr uint32_t kTableHostNumbers = 0x800;
constexpr uint32_t kTableBulkThroughPipe = 0x1000;
constexpr uint32_t kTableOutputMapped = 0x2000;
constexpr uint32_t kTableRowsWritten = 0x4000;
constexpr uint32_t kTableVerbatimName = 0x8000;
constexpr uint32_t kTableV6Formats = 0x10000;
constexpr uint32_t kTableBulkIntoExisting = 0x20000;
constexpr uint32_t kTableBindCharConstants = 0x40000;
constexpr uint32_t kTableSuiteNullOrder = 0x80000;
constexpr uint32_t kTableOrovarRan = 0x100000;
constexpr uint32_t kTableDirectPath = 0x200000;

inline TableState* table_state(const TableHandle* t) { return t->state; }
inline EngineHandle table_engine(const TableHandle* t) { return t->request->engine; }

// The partitions of a threaded read and its key columns, kept with the
// TableState once planned. Each table reference written while partitions are
// listed names the next one.
constexpr int kPartitionNameBytes = 256;
struct PartitionName {
    char name[kPartitionNameBytes];  // not NUL-terminated
    int32_t length;
};
static_assert(sizeof(PartitionName) == 260);

struct PartitionKeyColumn {
    int32_t position;                // in the column list, from 0
    int32_t reserved0;
    BindItem* item;
    uint32_t flags;                  // kPartitionKey*
    uint32_t reserved1;
};
constexpr uint32_t kPartitionKeyIntegerNumber = 0x1;

struct PartitionList {
    int32_t count;
    int32_t reserved0;
    PartitionName* names;            // count entries
    int32_t next;                    // the name the table reference appends next
    int32_t key_count;
    PartitionKeyColumn* keys;        // key_count entries
};
static_assert(offsetof(PartitionList, names) == 8);
static_assert(offsetof(PartitionList, next) == 16);
static_assert(offsetof(PartitionList, keys) == 24);
