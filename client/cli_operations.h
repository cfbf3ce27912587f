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
