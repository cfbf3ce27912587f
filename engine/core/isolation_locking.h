// The transaction mode and the locks of an open table, settled before each
// execute of its SELECT: serializable and read-only transactions, the LOCK
// TABLE statement of the ROW and TABLE lock types, and the choice between
// row locks and the extra WHERE clause for updates.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// ROW read locks on a data set whose library has no connection of its own.
constexpr Status kStatusRowLockNeedsOwnConnection = status_from_bits(0x80025824u);  // 75/36
// SERIALIZABLE together with OR_UPD_NOWHERE=NO, or a serializable start
// refused by a server without serializable transactions.
constexpr Status kStatusSerializableRefused = status_from_bits(0x8002581Bu);        // 75/27
// The transaction start failed (insert: the DBMS text).
constexpr Status kStatusTransactionStartFailed = status_from_bits(0x8002580Cu);     // 75/12

// Oracle's answers the transaction start reacts to.
constexpr int32_t kOraTransactionActive = -1453;
constexpr int32_t kOraSerializableUnavailable = -2178;

// Sets up the transaction mode and the locks the open asks for. Runs on the
// task thread; the transaction start runs without the connection lock, the
// lock statement through the pass-through route. 0, or the failure.
Status orlock(TableHandle* table);
