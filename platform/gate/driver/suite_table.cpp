// The suite side of one open table: naming it, the open and close
// call-backs, the SELECT text, the prepare and the read buffers, each
// through the engine's call-back slots.
#include <algorithm>
#include <cstring>

#include "common/host_kernel.h"
#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"
#include "platform/gate/driver/suite.h"

namespace {

using TableFn = Status (*)(TableHandle* table);
using TextFn = Status (*)(TableHandle* table, const char* text, int32_t length);
using BuffersFn = Status (*)(TableHandle* table, void** row_buffer);
using ColumnsFn = Status (*)(TableHandle* table, int32_t count, SqlTextBuffer* sql);
using ReferenceFn = Status (*)(TableHandle* table, SqlTextBuffer* sql);
using ClausesFn = Status (*)(TableHandle* table, void* query, SqlTextBuffer* sql);

constexpr int32_t kMessageBufferBytes = kDbmsMessageBytes;
// Any non-zero value marks an existence test.
constexpr uintptr_t kExistenceTestMark = 1;

// The slot number and Fn are not checked against each other here, so each caller must name the
// signature that belongs to its slot.
template <typename Fn>
Fn engine_callback(SuiteTableOptions* table, int slot) {
    return engine_slot_fn<Fn>(table->engine->engine, slot);
}

// A NUL-terminated copy of the name from the table's pool.
Status name_text(SuiteTableOptions* table, const std::string& name, OptionText* text) {
    // One byte more than the name is asked for, and the zero fill supplies the terminator that the
    // copy below leaves out. A name of 6 characters takes 7 bytes and is recorded with the lengths
    // 6 and 7; an empty name still gets its one NUL byte.
    auto* copy = static_cast<char*>(pool_alloc(table->pool, name.size() + 1, kPoolZeroFill));
    if (copy == nullptr) return kStatusOutOfMemory;
    std::memcpy(copy, name.data(), name.size());
    *text = OptionText{static_cast<int32_t>(name.size()), static_cast<int32_t>(name.size()) + 1, copy, table->pool};
    return 0;
}

// Null when the kernel says there is no task or has no current one; the open then goes ahead with
// a null context.
void* task_io_context(Host* host) {
    const HostKernel* kernel = host_kernel(host);
    return kernel->no_task == 0 && kernel->current_task != nullptr ? kernel->current_task->io_context : nullptr;
}

}  // namespace

Status suite_table_open(SuiteTableOptions* table, const std::string& name, uint32_t open_flags) {
    TableHandle* handle = table->table;
    if (handle == nullptr || handle->request == nullptr) return kStatusUnknownRequest;
    // A message buffer that the handle already has is kept, so a repeated open does not take
    // another from the pool.
    if (handle->error.message == nullptr) {
        handle->error.message = static_cast<char*>(pool_alloc(table->pool, kMessageBufferBytes, kPoolZeroFill));
        if (handle->error.message == nullptr) return kStatusOutOfMemory;
    }
    // The given name and the DBMS name get separate copies, so a change to one in place leaves the
    // other as it was.
    Status s = name_text(table, name, &handle->name_given);
    if (s == 0) s = name_text(table, name, &handle->name_dbms);
    if (s != 0) return s;
    // The call-back receives the handle alone, so the context and the flags must be in it before
    // the call.
    handle->io_context = task_io_context(table->engine->host);
    handle->open_flags = open_flags;
    return engine_callback<TableFn>(table, kSlotOropen)(handle);
}

Status suite_table_query_all(SuiteTableOptions* table) {
    return engine_callback<TableFn>(table, kSlotOrqall)(table->table);
}

Status suite_table_query_text(SuiteTableOptions* table, const std::string& text) {
    return engine_callback<TextFn>(table, kSlotOrqany)(table->table, text.data(), static_cast<int32_t>(text.size()));
}

Status suite_table_query_columns(SuiteTableOptions* table, int32_t count) {
    TableHandle* handle = table->table;
    if (handle->state == nullptr || handle->state->statements[kStatementRead] == nullptr) return kStatusUnknownRequest;
    SqlTextBuffer* sql = &handle->state->statements[kStatementRead]->sql;
    const EngineHandle engine = table->engine->engine;
    Status s = engine_callback<GateSqlbufResetFn>(table, kSlotGateSqlbufReset)(sql);
    auto append = engine_callback<GateSqlbufAppendFn>(table, kSlotGateSqlbufAppend);
    auto word = [&](GateKeyword k) {
        const KeywordRecord r = gate_keyword(engine, k);
        return append(r.text, r.length, sql);
    };
    if (s == 0) s = word(kKwSelect);
    if (s == 0) s = engine_callback<ColumnsFn>(table, kSlotOrqacol)(handle, count, sql);
    if (s == 0) s = word(kKwBlank);
    if (s == 0) s = word(kKwFrom);
    if (s == 0) s = engine_callback<ReferenceFn>(table, kSlotAppendTableReference)(handle, sql);
    if (s == 0) s = engine_callback<ClausesFn>(table, kSlotOrqacls)(handle, nullptr, sql);
    return s;
}

// The mark lasts for this one prepare. It is cleared whatever the status, or a later call on the
// same handle would still carry it.
Status suite_table_prepare(SuiteTableOptions* table, bool existence_test) {
    TableHandle* handle = table->table;
    handle->existence_test = existence_test ? reinterpret_cast<void*>(kExistenceTestMark) : nullptr;
    Status s = engine_callback<TableFn>(table, kSlotOrprep)(handle);
    handle->existence_test = nullptr;
    return s;
}

Status suite_table_syntax_check(SuiteTableOptions* table) {
    return engine_callback<TableFn>(table, kSlotOrsytxck)(table->table);
}

Status suite_table_buffers(SuiteTableOptions* table, void* row_buffer) {
    // The call-back takes the address of a pointer. It gets a local copy, so a pointer it stores
    // there does not reach the caller.
    void* buffer = row_buffer;
    return engine_callback<BuffersFn>(table, kSlotOrgbfi)(table->table, &buffer);
}

Status suite_table_release_buffers(SuiteTableOptions* table) {
    return engine_callback<TableFn>(table, kSlotOrgbft)(table->table);
}

Status suite_table_close(SuiteTableOptions* table, uint32_t close_outcome) {
    // The outcome travels in the handle, since the close call-back has no argument for it.
    table->table->close_outcome = close_outcome;
    return engine_callback<TableFn>(table, kSlotOrclose)(table->table);
}

size_t suite_row_bytes(const ColumnList* list) {
    constexpr int32_t kReferenceSlotBytes = 16;
    constexpr int32_t kRowAlign = 8;
    size_t bytes = 0;
    for (int32_t i = 0; i < list->total_count; ++i) {
        const BindItem& item = list->items[i];
        const int32_t width = item.kind == kBindKindByReference
                                  ? kReferenceSlotBytes
                                  : (std::max(item.value_length, 0) + kRowAlign - 1) / kRowAlign * kRowAlign;
        bytes = std::max(bytes, static_cast<size_t>(std::max(item.row_offset, 0)) + static_cast<size_t>(width));
    }
    return bytes;
}
