// The suite side: what the suite and ZELGATE's driving side do with an
// engine, in the order the engine relies on. It reaches the engine only
// through EngineVector slots.
#pragma once

#include <string>

#include "common/status.h"
#include "engine/core/engine_vector.h"
#include "engine/core/gate_records.h"
#include "platform/host/host.h"

struct SuiteEngine {
    Host* host = nullptr;
    void* module = nullptr;            // the engine module, as the host loaded it
    EngineHandle engine = nullptr;
};

// Creates an engine; no_client asks for an engine without a client layer.
// A failure leaves the entry's inserts pending for the caller's message.
Status suite_engine_start(Host* host, SuiteEngine* engine, bool no_client = false);
// Ends the engine (yheterm) and unloads its module.
Status suite_engine_end(SuiteEngine* engine);

// The descriptor name of the client-call module the engine bound, trailing
// blanks cut; empty without a client layer.
std::string suite_client_module_name(const SuiteEngine& engine);

// The host's message text of a status (its pending inserts consumed).
std::string suite_status_message(Host* host, Status status);

// A pool of the host's, as the suite makes one for a library, a table or a
// procedure, and its end.
Status suite_pool_create(Host* host, HostPool** pool);
void suite_pool_destroy(Host* host, HostPool* pool);

// ---------------------------------------------------------------------------
// Options. A library or a table's options live in an OptionSet of their own
// pool; the engine validates what ZELGATE's parser stored and supplies the
// defaults, in the order parse, then defaults.
// ---------------------------------------------------------------------------

// A library as the suite assigns it, before any connection is made.
struct SuiteLibrary {
    SuiteEngine* engine = nullptr;
    HostPool* pool = nullptr;
    OptionSet* options = nullptr;
    LibraryRecord* record = nullptr;
    ConnectRequest* request = nullptr;
};

// Makes the library's records (name: up to 8 characters) with an empty
// OptionSet.
Status suite_library_create(SuiteEngine* engine, const std::string& name, SuiteLibrary* library);
// Runs the engine's Libname parse (slot 526) on the text; context 1 parses
// the options of a pass-through CONNECT. result receives the parser's result
// field when not NULL.
Status suite_library_parse(SuiteLibrary* library, const std::string& options_text, int32_t context = 0,
                           int32_t* result = nullptr);
// Runs the engine's Libname defaults (slot 584).
Status suite_library_defaults(SuiteLibrary* library);
// create, parse and defaults; on failure the records stay for inspection.
Status suite_library_assign(SuiteEngine* engine, const std::string& name, const std::string& options_text,
                            SuiteLibrary* library);
void suite_library_free(SuiteLibrary* library);

// The data-set options of one table reference; the library may be NULL.
struct SuiteTableOptions {
    SuiteEngine* engine = nullptr;
    SuiteLibrary* library = nullptr;
    HostPool* pool = nullptr;
    OptionSet* options = nullptr;
    TableHandle* table = nullptr;
};

Status suite_table_create(SuiteEngine* engine, SuiteLibrary* library, SuiteTableOptions* table);
// The engine's data-set parse (slot 527). The request carries the library's
// ConnectRequest when the table has a library.
Status suite_table_parse(SuiteTableOptions* table, const std::string& options_text);
// The engine's data-set defaults (slot 585).
Status suite_table_defaults(SuiteTableOptions* table);
// create, parse and defaults.
Status suite_table_options(SuiteEngine* engine, SuiteLibrary* library, const std::string& options_text,
                           SuiteTableOptions* table);
void suite_table_free(SuiteTableOptions* table);

// Copies of a table's option tables through the engine's copy operations
// (slot 628) and ZELGATE's copy service. After each successful copy the
// copied block's address is kept in the copy record's release pointer.
struct SuiteOptionCopies {
    OptionCopyOps ops{};
    GateRequest request{};
    OptionTableCopy libname{};
    OptionTableCopy dataset{};
    HostPool* pool = nullptr;
};
// Both tables of an open table (the table needs a library).
Status suite_copy_table_options(SuiteTableOptions* table, SuiteOptionCopies* copies);
// The Libname table only.
Status suite_copy_library_options(SuiteLibrary* library, SuiteOptionCopies* copies);
Status suite_free_option_copies(SuiteOptionCopies* copies);
Status suite_free_library_option_copies(SuiteOptionCopies* copies);

// Entry k of a set's engine or common table, by name of the table.
const OptionEntry* suite_engine_option(const OptionSet* set, int index);
const OptionEntry* suite_common_option(const OptionSet* set, int index);
// The value as given (the first of a chain), or "" when there is none.
std::string suite_option_text(const OptionEntry* entry);

// ---------------------------------------------------------------------------
// One open table, driven as ZELGATE drives it: options (above) -> open ->
// SELECT text -> prepare -> describe -> read buffers -> execute and fetch ->
// buffers released -> close.
// ---------------------------------------------------------------------------

// Names the table (SuiteTableOptions made by suite_table_options) and opens
// it through oropen (slot 557) with the open flags. Before the first open
// the table's DBMS error block gets its 1024-byte message buffer and the
// TableHandle the task's I/O context.
Status suite_table_open(SuiteTableOptions* table, const std::string& name, uint32_t open_flags = kOpenRead);
// The SELECT of all columns (orqall, slot 563), or ZELGATE's own text
// appended to the read statement's text (orqany, slot 565).
Status suite_table_query_all(SuiteTableOptions* table);
Status suite_table_query_text(SuiteTableOptions* table, const std::string& text);
// ZELGATE's own query in place of the read statement's text: SELECT, the
// first count columns of its column list (orqacol, with the hidden ROWID of
// an update open), FROM, the table reference (slot 561) and the closing
// clauses (orqacls).
Status suite_table_query_columns(SuiteTableOptions* table, int32_t count);
// orprep (slot 587); an existence test sets the existence-test field for
// the call only.
Status suite_table_prepare(SuiteTableOptions* table, bool existence_test = false);
// orsytxck (slot 627).
Status suite_table_syntax_check(SuiteTableOptions* table);
// orgbfi (slot 538) with the suite's row buffer (NULL: none), and orgbft
// (slot 542).
Status suite_table_buffers(SuiteTableOptions* table, void* row_buffer);
Status suite_table_release_buffers(SuiteTableOptions* table);
// orclose (slot 558) with the close outcome word.
Status suite_table_close(SuiteTableOptions* table, uint32_t close_outcome = 0);

// The bytes a suite row needs for every item of the list: each value's
// place rounded up to 8 bytes, a by-reference value an address and its
// length slot.
size_t suite_row_bytes(const ColumnList* list);
