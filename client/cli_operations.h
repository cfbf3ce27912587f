// The operations of the client-call layer, as cli_interface.cpp wires them
// into the CliInterface slots and the CliOps table. Each reports into the
// error block its operation names and returns 0, -1 (invalid handle) or the
// negated Oracle error number.
#pragma once

#include <cstdint>

#include "client/cli_records.h"

// Environment and session. Calling order per connection record:
// cli_env_create, cli_connect (or its guarded form), ..., cli_disconnect.
// A failed cli_connect leaves the record without handles, its environment
// included, so cli_env_create must run again before the next attempt.
int32_t cli_env_create(CliConnection* conn);
int32_t cli_connect(CliConnection* conn, const char* user, int32_t user_length, const char* password,
                    int32_t password_length, const char* path, int32_t path_length, CliCallContext* unused);
// cli_connect inside ZELGATE's logon section, reached through the
// EngineHandle of the call context.
int32_t cli_connect_guarded(CliConnection* conn, const char* user, int32_t user_length, const char* password,
                            int32_t password_length, const char* path, int32_t path_length, CliCallContext* ctx);
// Frees what the record holds and clears each field it frees, so a second
// call does nothing.
int32_t cli_disconnect(CliConnection* conn);

// Transactions on the connection's service context; the statement's block
// receives the error.
int32_t cli_commit(CliConnection* conn, CliStatement* stmt);
int32_t cli_rollback(CliConnection* conn, CliStatement* stmt);
// Mode bits: kCliTransModeSerializable wins over kCliTransModeReadOnly;
// neither gives a default start.
int32_t cli_trans_start(CliConnection* conn, CliStatement* stmt, uint32_t mode);

// Statements. Every operation below reports into the statement's block. The
// trailing context of the long calls is not read.
int32_t cli_stmt_alloc(CliConnection* conn, CliStatement* stmt);
// Frees the statement handle and the error handle that exist; a handle whose
// allocation failed is not freed, and each field is cleared once freed.
int32_t cli_stmt_free(void* unused, CliStatement* stmt);
int32_t cli_prepare(void* unused, CliStatement* stmt, const char* sql, CliCallContext* ctx);
// Prepare and parse-only execute; a CREATE statement is only prepared.
int32_t cli_syntax_check(CliConnection* conn, CliStatement* stmt, const char* sql, CliCallContext* ctx);
// Prepare and describe-only execute of a query: no row is fetched.
int32_t cli_describe_query(CliConnection* conn, CliStatement* stmt, const char* sql, CliCallContext* ctx);
// Execute on the caller's thread; the engine passes 0 iterations for a query.
int32_t cli_execute(CliConnection* conn, CliStatement* stmt, uint32_t iterations, uint32_t unused,
                    CliCallContext* ctx);
int32_t cli_param_count(void* unused, CliStatement* stmt, uint32_t* count);

// Columns: describe into a CliColumn, define a select list and bind
// variables over the row arrays of a CliColumnSet, release the per-row
// descriptors.
int32_t cli_describe_column(CliConnection* conn, CliStatement* stmt, uint32_t position, CliColumn* column);
int32_t cli_describe_columns(CliConnection* conn, CliStatement* stmt, CliColumnSet* set);
int32_t cli_define_column(CliConnection* conn, CliStatement* stmt, uint32_t position, CliColumn* column,
                          uint32_t value_stride, uint32_t indicator_stride, uint32_t length_stride, uint32_t unused,
                          uint32_t rows);
int32_t cli_define_columns(CliConnection* conn, CliStatement* stmt, CliColumnSet* set, uint32_t unused,
                           uint32_t rows);
int32_t cli_bind_column(void* unused, CliStatement* stmt, uint32_t unused_position, CliColumn* column,
                        uint32_t value_stride, uint32_t indicator_stride, uint32_t length_stride);
int32_t cli_bind_columns(void* unused, CliStatement* stmt, CliColumnSet* set);
// Frees the descriptors that the define allocated and marks them freed, so a
// later define allocates new ones.
int32_t cli_free_descriptors(CliStatement* stmt, CliColumnSet* set, uint32_t rows);

// Array execute past failing rows up to the error limit (0: no limit).
int32_t cli_array_execute(CliConnection* conn, CliStatement* stmt, uint32_t iterations, int32_t error_limit,
                          int32_t* error_count, int32_t* rows_processed, CliCallContext* ctx);
// One complete SQL text on a statement handle of its own; the statement
// lends its error block and receives the row count and function code.
int32_t cli_exec_immediate(CliConnection* conn, CliStatement* stmt, const char* sql);
// The next rows of an executed query; *cumulative_rows counts every row
// fetched since the execute. -1403 at the end, truncation is success.
int32_t cli_fetch(void* unused, CliStatement* stmt, uint32_t rows, uint64_t* cumulative_rows, CliCallContext* ctx);

// Fetched TIMESTAMP and INTERVAL descriptors split into parts. `descriptor`
// is the address of the row's value slot, which holds the descriptor.
int32_t cli_datetime_parts(CliStatement* stmt, void* const* descriptor, CliDatetimeParts* parts);
int32_t cli_interval_parts(CliStatement* stmt, void* const* descriptor, CliIntervalParts* parts,
                           uint32_t external_type);
// Text to interval; the raw OCI status, nothing captured.
int32_t cli_interval_from_text(CliStatement* stmt, void* const* descriptor, const char* text, int32_t length);

// Interruptible execution. With connection flag kCliConnNoInterrupt the
// call runs on the caller's thread; otherwise on a worker thread while the
// task waits, and a host attention breaks it. When no worker can be made
// the call runs on the caller's thread all the same.
int32_t cli_execute_interruptible(CliConnection* conn, CliStatement* stmt, uint32_t iterations, uint32_t fourth,
                                  CliCallContext* ctx);
int32_t cli_exec_immediate_interruptible(CliConnection* conn, CliStatement* stmt, const char* sql,
                                         CliCallContext* ctx);
// The worker routines; the CliExecTask receives the result. Each returns 0.
int32_t cli_exec_worker(void* task);
int32_t cli_exec_immediate_worker(void* task);
// The host's call-backs while a worker runs: the attention breaks the
// running call (answer 12302); the end of the task breaks it unless an
// attention did, waits for the worker and releases it (answer 0). Without
// a wait record of the current call they touch no record.
int32_t cli_attention_handler(void* unused);
int32_t cli_worker_cleanup(void* unused);
// OCIBreak on the connection's service context, captured into the
// connection's error block.
int32_t cli_break(CliConnection* conn);

// Direct-path load of one table (the engine's CliDirPathLoad): prepare
// once, load once per filled set of row arrays, finish once (a load that
// reached the error limit has finished already). Errors go into the
// statement's block, or the connection's for a finish without a statement.
int32_t cli_dirpath_prepare(CliConnection* conn, CliStatement* stmt, CliDirPathLoad* load, void* unused);
int32_t cli_dirpath_load(void* unused, CliStatement* stmt, CliDirPathLoad* load, CliColumnSet* set, uint32_t rows,
                         int32_t unused_budget, void* unused_last);
int32_t cli_dirpath_finish(CliConnection* conn, CliStatement* stmt, CliDirPathLoad* load, void* unused);
