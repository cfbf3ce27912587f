// dblint: one operation of the load procedure per call: an SQL text, a
// commit, a row, or the end of a run; and the row the insert hands over.
#include <algorithm>
#include <cstring>

#include "backends/qbtblldr/load_internal.h"
#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/describe.h"

namespace {

using TableFn = Status (*)(TableHandle* table);
using OrexecFn = Status (*)(TableHandle* table, char* text);
using InsertRowFn = Status (*)(TableHandle* table, const void* row);

constexpr int32_t kOraNoRowTouched = -1403;

void trace(const char* line) {
    if (trace_entry_on()) host_trace_printf("%s", line);
}

bool append_mode(const LoadContext* context) { return context->append != 0 && context->state->append != nullptr; }

TableHandle* row_handle(const LoadContext* context) {
    return append_mode(context) ? context->state->append : context->state->main;
}

Status execute_sql(LoadContext* context) {
    trace("ORACLE: In orodb(dblint): Execute SQL statement");
    Status s = dbl_connect(context);
    if (s != 0) return s;
    const int32_t length = context->sql_length != nullptr ? std::max(*context->sql_length, 0) : 0;
    auto* text = static_cast<char*>(load_alloc(context, static_cast<size_t>(length) + 1));
    if (text == nullptr) return kStatusOutOfMemory;
    if (length > 0) std::memcpy(text, context->values[0], static_cast<size_t>(length));
    if (trace_entry_on()) {
        host_trace_printf("ORACLE: dblint(): SQL statement to process is:");
        host_trace_printf("%s", text);
    }
    TableHandle* main = context->state->main;
    main->error.native_code = 0;
    s = load_slot<OrexecFn>(context, kSlotOrexec)(main, text);
    load_free(context, text, static_cast<size_t>(length) + 1);
    if (s == 0 || main->error.native_code == kOraNoRowTouched) return 0;
    return load_report(context, main, s);
}

// The matched existing columns get their places in the row once, in the
// order of the match list.
void lay_out_append_row(LoadState* state) {
    ColumnList* list = state->append->columns;
    int32_t offset = 0;
    for (int32_t k = 0; k < list->matched_count; ++k) {
        const int32_t at = list->index_map[k];
        BindItem& item = list->items[at];
        item.row_offset = offset;
        item.column_index = at;
        offset += round_up8(item.value_length);
    }
    state->row_bytes = offset;
    state->append_laid_out = 1;
}

Status build_row(LoadContext* context) {
    LoadState* state = context->state;
    const bool append = append_mode(context);
    if (append && state->append_laid_out == 0) lay_out_append_row(state);
    const ColumnList* main_list = state->main->columns;
    if (!append) {
        int32_t bytes = 0;
        for (int32_t i = 0; i < main_list->visible_count; ++i) bytes += round_up8(main_list->items[i].value_length);
        state->row_bytes = bytes;
    }
    // Columns set up again after a terminate can make a longer row.
    if (state->row_buffer == nullptr || state->row_capacity < state->row_bytes) {
        load_free(context, state->row_buffer, static_cast<size_t>(state->row_capacity));
        state->row_capacity = std::max(state->row_bytes, 8);
        state->row_buffer = load_alloc(context, static_cast<size_t>(state->row_capacity));
        if (state->row_buffer == nullptr) {
            state->row_capacity = 0;
            return kStatusOutOfMemory;
        }
    }
    auto* row = static_cast<uint8_t*>(state->row_buffer);
    if (!append) {
        for (int32_t i = 0; i < main_list->visible_count; ++i) {
            const BindItem& item = main_list->items[i];
            std::memcpy(row + item.row_offset, context->values[i], static_cast<size_t>(item.value_length));
        }
        return 0;
    }
    const ColumnList* list = state->append->columns;
    const KeywordRecord blank = gate_keyword(load_engine(context), kKwBlank);
    for (int32_t k = 0; k < list->matched_count; ++k) {
        const int32_t at = list->index_map[k];
        const BindItem& existing = list->items[at];
        const int32_t j = state->column_map[at];
        const BindItem& loaded = main_list->items[j];
        uint8_t* slot = row + existing.row_offset;
        const uint16_t type = existing.column->oracle_type;
        if ((type == kOracleTypeVarchar2 || type == kOracleTypeChar) && blank.length > 0)
            fill_pattern(blank.text, blank.length, slot, existing.value_length / blank.length);
        const int32_t n = std::min(loaded.value_length, existing.value_length);
        if (n > 0) std::memcpy(slot, context->values[j], static_cast<size_t>(n));
    }
    return 0;
}

// The records build_row reads, which dblct makes: a row before them (or
// after a dblct that failed) is refused.
Status row_ready(const LoadContext* context) {
    const LoadState* state = context->state;
    if (state->prepared == 0 || state->main->columns == nullptr) return kLoadNotSetUp;
    if (!append_mode(context)) return 0;
    const ColumnList* existing = state->append->columns;
    return existing != nullptr && existing->index_map != nullptr && state->column_map != nullptr ? 0 : kLoadNotSetUp;
}

Status insert(LoadContext* context) {
    trace("ORACLE: dblint()-- Insert");
    Status s = row_ready(context);
    if (s != 0) return s;
    s = build_row(context);
    if (s != 0) return s;
    TableHandle* handle = row_handle(context);
    s = load_slot<InsertRowFn>(context, kSlotInsertRow)(handle, context->state->row_buffer);
    if (s == 0) return 0;
    load_report(context, handle, s);
    if ((handle->request_flags & kRequestRowCallbackFailed) != 0) context->result_flags |= kLoadResultInsertMarked;
    return s;
}

Status commit(LoadContext* context) {
    trace("ORACLE:  dblint()-- Commit");
    TableHandle* handle = row_handle(context);
    Status s = load_slot<TableFn>(context, kSlotOrforc)(handle);
    return s == 0 ? 0 : load_report(context, handle, s);
}

Status terminate(LoadContext* context) {
    trace("ORACLE: dblint(): Terminate and cleanup");
    LoadState* state = context->state;
    if (state == nullptr) {
        // Nothing was set up; only the engine is given back.
        if (context->final_call == 0 || context->module == nullptr) return 0;
        void* module = context->module;
        context->module = nullptr;
        context->engine_image = nullptr;
        return host_release_engine_image(module);
    }
    if (state->connected != 0) {
        Status s = dbl_disconnect(context);
        if (s != 0) return s;
    }
    return context->final_call != 0 ? dblterm(context) : 0;
}

}  // namespace

void fill_pattern(const void* pattern, int32_t width, void* destination, int32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i) std::memcpy(out + static_cast<size_t>(i) * width, pattern, static_cast<size_t>(width));
}

Status dblint(LoadContext* context) {
    if (context->operation == kLoadOpTerminate) return terminate(context);
    if (context->operation < kLoadOpExecute || context->operation > kLoadOpInsert) return 0;
    Status s = load_ready(context);
    if (s != 0) return s;
    switch (context->operation) {
        case kLoadOpExecute: return execute_sql(context);
        case kLoadOpCommit: return commit(context);
        default: return insert(context);
    }
}
