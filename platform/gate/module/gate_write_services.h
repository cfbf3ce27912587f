// ZELGATE's services for the write road: the user's statement options in a
// CREATE TABLE, the notice that a transaction ended, the last word on an
// error code, unique numbers, the marks of a BindItem's format, and the
// spare TableHandles with their open and close.
#pragma once

#include "engine/core/gate_services.h"

// At the point after the column list: {blank} and the DBMS value of common
// data-set entry 19 when given; nothing at the other points.
Status gate_statement_options(TableHandle* table, SqlTextBuffer* buffer, uint32_t point);
// Nothing to do for the stand-in; the engine ignores the result.
Status gate_end_of_transaction(TableHandle* table);
// Leaves the result as the engine has it.
Status gate_report_error_code(TableHandle* table, Status* result);
// 1, 2, 3, ... for the life of the process.
Status gate_unique_number(EngineHandle engine, double* value);
// The suite's work directory, ending in a separator, NUL-terminated in the
// caller's buffer of kGateWorkDirectoryBytes: the host system option WORK
// when set, else the environment's TMPDIR, else /tmp.
Status gate_work_directory(EngineHandle engine, char* buffer);
// Sets the item's date class from a date, time or datetime format, and the
// format kind that lets a numeric w.d format fix NUMBER precision and scale.
Status gate_mark_bind_item(BindItem* item);

// A zeroed TableHandle from the pool with its DBMS error block's message
// buffer and the task's I/O context; no ColumnList, no data-set options.
Status gate_alloc_table_handle(TableHandle** handle, EngineHandle engine, HostPool* pool);
Status gate_free_table_handle(TableHandle* handle);
// oropen and orclose of a spare TableHandle.
Status gate_open_statement(TableHandle* table);
Status gate_free_statement(TableHandle* table);
