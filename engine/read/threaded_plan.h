// How a threaded read is split: one Oracle partition per thread, or a MOD()
// condition on an integer NUMBER column, found through catalogue queries on
// the library's connection.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"

// Slot 616. Mode on entry: kXotModeByPartition, kXotModePartitionOrMod or
// kXotModeByMod (any other returns 0 at once). On return: by partition with
// the partition count (the names in the TableState's PartitionList), or by
// MOD with the plan's 1-based column number and its nullable flag.
Status xot_partition_plan(TableHandle* table, int32_t* mode, int32_t* partition_count, XotPlanRequest* plan);

// The primary-key columns of the table (at most 100) recorded in its
// PartitionList; 0 after any failure.
int32_t xot_key_column(TableHandle* table);

// The largest primary key xot_key_column reads.
constexpr uint32_t kXotKeyColumnsMax = 100;
