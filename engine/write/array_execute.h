// Executing the rows that the row call-backs buffer: the array execute of
// one INSERT, UPDATE or DELETE statement within the error limit, the flush
// of whatever is still buffered, COMMIT and ROLLBACK of an open table, and
// the lookup of a column of the table by its Oracle name.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/gate_records.h"
#include "engine/core/option_records.h"

// The statement kinds are the TableState slots of their statements.
constexpr int kDmlUpdate = 1;
constexpr int kDmlInsert = 2;
constexpr int kDmlDelete = 3;

constexpr Status kStatusCommitFailed = status_from_bits(0x80025804u);        // 75/4, insert: DBMS text
constexpr Status kStatusDmlRowsFailed = status_from_bits(0x8002580Cu);       // 75/12, insert: DBMS text
constexpr Status kStatusNoRowOrConflict = status_from_bits(0x80025814u);     // 75/20, insert: DBMS text
constexpr Status kStatusRollbackFailed = status_from_bits(0x80025818u);      // 75/24, insert: DBMS text
constexpr Status kStatusColumnNotFound = status_from_bits(0x80025813u);      // 75/19, insert: the name
constexpr Status kStatusDirectPathFailed = status_from_bits(0x8002585Bu);    // 75/91, DBMS text formatted

// Runs the statement's buffered rows as one array execute that skips
// failing rows within the error limit, and adds what was processed and
// what failed to the TableHandle's counts. The buffer is empty afterwards,
// whatever the outcome.
Status execute_dml_array(TableHandle* table, int kind);

// The rows of a buffer of `rows` that may still fail: the error limit less
// the errors so far, or every row without a limit.
int32_t dml_error_budget(const TableHandle* table, uint32_t rows);

// Executes buffered rows: the direct-path rows of a prepared API bulk
// load, then every statement that holds rows, in the order UPDATE, INSERT,
// DELETE, stopping at the first failure (which ZELGATE may change).
Status orflush(TableHandle* table);

// COMMIT (slot 552): flush, commit, and tell ZELGATE the transaction ended.
// A prepared bulk load is left alone.
Status orforc(TableHandle* table);
// ROLLBACK (slot 533). Nothing is flushed; buffered rows stay buffered.
Status orrlbk(TableHandle* table);

// The 0-based index of the column of the TableHandle's ColumnList whose
// Oracle name equals `name` (collated, same length); 0x80025813 with the
// name as insert when there is none.
Status find_column_by_name(TableHandle* table, const OptionText* name, int32_t* index);
