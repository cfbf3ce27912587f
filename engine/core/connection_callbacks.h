// The engine's call-backs of a library connection: open (orcon), close
// (ordcon), reuse (connection_matches), PATH (get_connection_path) and the
// library and table information lists (orgtlin, yoeinfs, yoeinfr), with the
// steps of orcon that other Parts reuse.
#pragma once

#include <cstdint>

#include "client/cli_records.h"
#include "common/status.h"
#include "engine/core/connection_records.h"
#include "engine/core/gate_records.h"

// Opens the Oracle connection of one library (slot 530).
Status orcon(ConnectRequest* request);
// Logs the library's connection off and frees its records (slot 531); a
// failed logoff leaves everything in place for another try.
Status ordcon(ConnectRequest* request);
// 1 when the open connection in *cell can serve the library of the request,
// else 0 (slot 598).
int32_t connection_matches(ConnectRequest* request, ConnectionRecord** cell);
// The DBMS form of the PATH option (slot 547).
Status get_connection_path(OptionSet* options, const char** text, int32_t* length);
// Library information (slot 570); the list comes from the engine pool.
Status orgtlin(EngineHandle engine, GateRequest* request, MemberInfoList** list);
// Table information (slot 150) and its release (slot 151); the list comes
// from the TableHandle's pool.
Status yoeinfs(GateRequest* request, MemberInfoList** list);
Status yoeinfr(GateRequest* request, MemberInfoList* list);

// Strips a legacy ",BUFFSIZE=n" suffix from the DBMS form of PATH and gives
// BUFFSIZE its number unless the user wrote BUFFSIZE.
Status split_buffsize_from_path(ConnectRequest* request);
// Shows the login window: 0 when the user confirmed (the typed values are
// in USER, PASSWORD and PATH), 0x8012102C when the user cancelled.
Status connect_prompt(ConnectRequest* request);
// The connection's client and server version texts in the host encoding,
// NUL-terminated, in two buffers of kVersionTextBytes.
Status version_texts_to_session(const CliConnection* connection, char* client_text, char* server_text);
constexpr int32_t kVersionTextBytes = 100;

// The pool's free operation with the given size and flags; returns 0.
Status free_record(HostPool* pool, void* record, int64_t size, uint32_t flags);
