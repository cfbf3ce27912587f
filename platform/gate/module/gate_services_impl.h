// The ZELGATE stand-in's services, by role. gate_entry stores them in the
// EngineVector slots of engine/core/gate_services.h.
#pragma once

#include "common/host_calls.h"
#include "engine/core/gate_services.h"

// SQL text buffers.
Status gate_sqlbuf_create(HostPool* pool, SqlTextBuffer* buffer, int32_t initial_size);
Status gate_sqlbuf_append(const char* text, int32_t length, SqlTextBuffer* buffer);
Status gate_sqlbuf_append_to(const char* text, int64_t length, SqlTextBuffer* buffer);
Status gate_sqlbuf_reset(SqlTextBuffer* buffer);
Status gate_sqlbuf_free(SqlTextBuffer* buffer);

// Life cycle.
Status gate_set_properties(EngineHandle engine, uint32_t* property_block);
Status gate_init_step(EngineHandle engine);
Status gate_term(EngineHandle engine);
Status gate_section_enter(int32_t code, EngineHandle engine, int32_t reserved);
Status gate_section_leave(int32_t code, EngineHandle engine, int32_t reserved);

// Errors. gate_report_dbms_error writes the status's message, with the
// inserts its caller left, to the log.
Status gate_format_dbms_error(EngineHandle engine, DbmsErrorBlock* block);
Status gate_report_dbms_error(EngineHandle engine, void* reserved, DbmsErrorBlock* block, Status status);

// Connection information.
Status gate_product_title(EngineHandle engine, const char* title, ConnectionInfoRecord* record);
Status gate_connection_info(ConnectionInfoRecord* record, void* request, EngineHandle engine);
Status gate_options_text(EngineHandle engine, OptionSet* options, int32_t reserved, char* block, int32_t size,
                         int32_t* length);

// A service of a role that is not served yet.
Status gate_service_not_available();

// The stand-in's default sizes.
constexpr int32_t kGateInitialSqlBufferSize = 1024;
