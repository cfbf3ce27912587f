// The table-load back end's steps, shared by its files. Every record comes
// from the LoadContext's allocator; the engine is reached only through
// EngineVector slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backends/procedure_records.h"
#include "engine/core/gate_records.h"
#include "engine/core/gate_services.h"

// A row slot's width: the value's bytes rounded up to 8.
inline int32_t round_up8(int32_t n) { return (n + 7) & ~7; }

// The procedure's call-backs.
Status dblet(LoadContext* context);
Status dblct(LoadContext* context);
Status dblint(LoadContext* context);

// Records for the engine: the main TableHandle, its ConnectRequest and both
// option sets.
Status opninit(LoadContext* context, TableHandle** main);
// Frees the records, releases the engine; the release's status.
Status dblterm(LoadContext* context);

// Connects with the LoadOptions' USER, PASSWORD and PATH, or keeps the
// connection when they are unchanged, and opens the main statement.
Status dbl_connect(LoadContext* context);
// Mode 4 connects as dbl_connect does; mode 5 frees the main statement and
// disconnects; other modes do nothing.
Status dbl_session(LoadContext* context, int32_t mode);
Status dbl_disconnect(LoadContext* context);
// Closes and frees the APPEND handle's statement, frees the handle and the
// column map, and clears them from the LoadState, so that each is given
// back once; 0 without a handle. A failure of the statement is returned and
// the handle kept.
Status dbl_release_append(LoadContext* context);
constexpr int32_t kSessionConnect = 4;
constexpr int32_t kSessionDisconnect = 5;

// The table name of the LoadOptions into the handle, as given and in the
// engine's encoding.
Status dbl_set_table_name(LoadContext* context, TableHandle* handle);
// The handle's ColumnList, BindItems and CliColumns from the loaded ACDATA
// records, and the TABLESPACE statement option.
Status dbl_setup_columns(LoadContext* context, TableHandle* handle);

// count copies of the width-byte pattern, one after another.
void fill_pattern(const void* pattern, int32_t width, void* destination, int32_t count);

// What the call-backs share.
inline EngineHandle load_engine(const LoadContext* context) { return context->engine_image->engine_handle; }
template <typename Fn>
inline Fn load_slot(const LoadContext* context, int slot) {
    return engine_slot_fn<Fn>(load_engine(context), slot);
}
// Zero-filled from the allocator; NULL without memory.
void* load_alloc(LoadContext* context, size_t bytes);
void load_free(LoadContext* context, void* block, size_t bytes);
// ZELGATE's report of a failed call, with the handle's DBMS error block;
// the status is handed back.
Status load_report(LoadContext* context, TableHandle* handle, Status status);
// A call that finds records it needs missing answers as one whose
// LoadState could not be made.
constexpr Status kLoadNotSetUp = kStatusOutOfMemory;
// 0 when the run's records are in place, else why not.
Status load_ready(const LoadContext* context);
// Character-like Oracle types of the APPEND match (1, 8, 96).
bool load_character_type(uint16_t oracle_type);

constexpr int32_t kTableLoadDescribeMode = 3;
