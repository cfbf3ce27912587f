// The ZELGATE stand-in's services of the write road (see the header).
#include "platform/gate/module/gate_write_services.h"

#include <atomic>
#include <cstring>
#include <string>

#include "common/host_calls.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "platform/gate/module/gate_describe.h"
#include "platform/gate/module/gate_services_impl.h"

namespace {

using TableFn = Status (*)(TableHandle* table);

// Atomic, so threads asking at the same moment still get different numbers. The count goes out as
// a double, which is exact up to 2^53.
std::atomic<uint64_t> g_unique_numbers{0};

void* task_io_context() {
    const HostKernel* kernel = module_host_kernel();
    // Both conditions are tested before the task is read, so code running without a task gets
    // NULL.
    return kernel->no_task == 0 && kernel->current_task != nullptr ? kernel->current_task->io_context : nullptr;
}

// A numeric w.d format: no name or F, with a width.
bool numeric_width_format(const BindItem* item) {
    if (item->format_width == 0) return false;
    int32_t length = item->format_name_length;
    const char* name = item->format_name;
    while (length > 0 && name[length - 1] == ' ') --length;
    // Trailing blanks are already cut here: "F   " with length 4 comes down to 1 and passes, an
    // all-blank name comes down to 0 and passes, and a longer name such as "FX" fails.
    return length == 0 || (length == 1 && (name[0] == 'F' || name[0] == 'f'));
}

}  // namespace

Status gate_statement_options(TableHandle* table, SqlTextBuffer* buffer, uint32_t point) {
    if (table == nullptr || buffer == nullptr) return kStatusUnknownRequest;
    if (point != kStatementOptionsAfterColumns) return 0;
    const OptionEntry* entry = common_option(table->dataset_options, kComDsStatementOptions);
    if (entry == nullptr || entry->has_value == 0 || entry->value == nullptr) return 0;
    // The text in the DBMS encoding is preferred; the text as given serves only when no DBMS text
    // exists.
    const OptionText& text = entry->value->dbms.text != nullptr ? entry->value->dbms : entry->value->given;
    if (text.text == nullptr || text.length <= 0) return 0;
    // The blank keeps the option text apart from the SQL before it. It is appended only once a
    // text is known to follow, so an empty option leaves the buffer as it was.
    Status s = gate_sqlbuf_append(" ", 1, buffer);
    return s != 0 ? s : gate_sqlbuf_append(text.text, text.length, buffer);
}

Status gate_end_of_transaction(TableHandle*) { return 0; }

Status gate_report_error_code(TableHandle*, Status*) { return 0; }

Status gate_unique_number(EngineHandle, double* value) {
    if (value == nullptr) return kStatusUnknownRequest;
    *value = static_cast<double>(++g_unique_numbers);
    return 0;
}

Status gate_work_directory(EngineHandle, char* buffer) {
    if (buffer == nullptr) return kStatusUnknownRequest;
    char* value = nullptr;
    int32_t length = 0;
    std::string directory;
    if (host_option_get("WORK", 4, 0, 0, 0, &value, &length, kOptionHostAllocates, nullptr) == 0 && value != nullptr) {
        directory.assign(value, static_cast<size_t>(length));
        host_mem_free(value);
    }
    if (directory.empty()) {
        char env[kGateWorkDirectoryBytes];
        int32_t env_length = 0;
        if (host_getenv("TMPDIR", 6, env, sizeof env, &env_length) != 0 && env_length > 0 &&
            env_length < static_cast<int32_t>(sizeof env))
            directory.assign(env, static_cast<size_t>(env_length));
    }
    if (directory.empty()) directory = "/tmp";
    if (directory.back() != '/') directory.push_back('/');
    if (directory.size() >= static_cast<size_t>(kGateWorkDirectoryBytes)) return kStatusFieldOverflow;
    std::memcpy(buffer, directory.data(), directory.size());
    buffer[directory.size()] = '\0';
    return 0;
}

Status gate_mark_bind_item(BindItem* item) {
    if (item == nullptr) return kStatusUnknownRequest;
    // A nonzero answer from the hook ends the marking, so the numeric test below sees only items
    // the hook returned 0 for.
    if (gate_column_format_hook(item, 0) != 0) return 0;
    // A numeric item with width 8 and no format name gets the mark; with width 0 its format_kind
    // stays as it was.
    if (item->kind == kBindKindNumeric && numeric_width_format(item)) item->format_kind = kFormatKindNumericWidthDecimals;
    return 0;
}

Status gate_alloc_table_handle(TableHandle** handle, EngineHandle, HostPool* pool) {
    if (handle == nullptr || pool == nullptr) return kStatusUnknownRequest;
    *handle = nullptr;
    auto* t = static_cast<TableHandle*>(pool_alloc(pool, sizeof(TableHandle), kPoolZeroFill));
    if (t == nullptr) return kStatusOutOfMemory;
    std::memset(t, 0, sizeof *t);
    t->error.message = static_cast<char*>(pool_alloc(pool, kDbmsMessageBytes, kPoolZeroFill));
    if (t->error.message == nullptr) {
        // The handle goes back to the pool when its message buffer cannot be had; the caller then
        // sees NULL in *handle, set at the start.
        pool_free(pool, t, sizeof *t, 0);
        return kStatusOutOfMemory;
    }
    std::memset(t->error.message, 0, kDbmsMessageBytes);
    // gate_free_table_handle gets nothing but the handle, so the pool has to be remembered in it.
    t->pool = pool;
    t->io_context = task_io_context();
    *handle = t;
    return 0;
}

Status gate_free_table_handle(TableHandle* handle) {
    if (handle == nullptr) return 0;
    HostPool* pool = handle->pool;
    if (pool == nullptr) return kStatusUnknownRequest;
    // The message buffer goes first, because its pointer lives in the handle freed next. The size
    // must match the one used in gate_alloc_table_handle.
    if (handle->error.message != nullptr) pool_free(pool, handle->error.message, kDbmsMessageBytes, 0);
    pool_free(pool, handle, sizeof *handle, 0);
    return 0;
}

Status gate_open_statement(TableHandle* table) {
    if (table == nullptr || table->request == nullptr) return kStatusUnknownRequest;
    // Runs whatever function the engine has in its slot. A handle fresh from
    // gate_alloc_table_handle has a NULL request and is refused until the caller sets one.
    return engine_slot_fn<TableFn>(table->request->engine, kSlotOropen)(table);
}

Status gate_free_statement(TableHandle* table) {
    if (table == nullptr || table->request == nullptr) return kStatusUnknownRequest;
    return engine_slot_fn<TableFn>(table->request->engine, kSlotOrclose)(table);
}
