// ZELGATE's services around a library connection: connection numbers and
// the sharing of open connections, the login window, and the SQL-function
// setting with its external function lists.
#pragma once

#include <cstdint>

#include "engine/core/connection_records.h"
#include "engine/core/gate_services.h"

// Connections (slots 235, 236, 244). gate_connect gives the request a
// connection number and calls orcon, or lets it share an open connection
// that connection_matches accepts (never for an own connection or a
// library with CONNECTION=UNIQUE); gate_disconnect calls ordcon when the
// last library of a connection leaves.
Status gate_connect(ConnectRequest* request);
Status gate_disconnect(ConnectRequest* request);
Status gate_init_connect_request(EngineHandle engine, HostPool* pool, DbmsErrorBlock* block);
// Forgets the connection uses of an engine (at its creation).
void gate_connections_reset(EngineHandle engine);

// Login window (slots 259, 260, 261). The answers come from the host's
// login script; a script that is used up cancels the window.
Status gate_prompt_define_field(void* window, int32_t field, OptionSet* options, int32_t entry, HostPool* pool);
Status gate_prompt_show(HostPool* pool, void (*empty_callback)(), const KeywordRecord* title, void* window,
                        int32_t field_count);
Status gate_prompt_get_field(void* window, int32_t field, OptionSet* options, int32_t entry, EngineHandle engine,
                             void* argument);

// SQL_FUNCTIONS (slot 280) and external function lists (slots 277, 278).
// The list library.member is the file <member>.functions, in lower case, in
// the directory that the host environment variable ZELLIB_<LIBRARY> names.
// Each line is NAME,ORACLE TEXT[,BITS]; blank lines and lines starting with
// '#' are skipped.
Status gate_sql_functions_setting(SqlFunctionsRequest* request);
Status gate_function_list_open(const char* library, const char* member, HostPool* pool, FunctionListReader** reader);
Status gate_function_list_read(FunctionListReader* reader);

// gate_sql_functions_setting's answer when SQL_FUNCTIONS names neither ALL
// nor an external list.
constexpr Status kGateNoSqlFunctionsSetting = 1;

// ZELGATE's codes of these services (message set 578).
constexpr Status kGateStatusNoConnectionNumber = status_from_bits(0x80000000u | (578u << 11) | 190u);
constexpr Status kGateStatusLibraryNotAssigned = status_from_bits(0x80000000u | (578u << 11) | 191u);
constexpr Status kGateStatusMemberNotFound = status_from_bits(0x80000000u | (578u << 11) | 192u);
constexpr Status kGateStatusFunctionRowInvalid = status_from_bits(0x80000000u | (578u << 11) | 193u);
constexpr Status kGateStatusLoginFieldInvalid = status_from_bits(0x80000000u | (578u << 11) | 194u);

// Identity of external rows: this base plus the row's place in its list.
constexpr int32_t kExternalRowIdentityBase = 1000;
