// Opening a V6 descriptor through the engine's call-back slots, with the
// ColumnLists that ZELGATE makes around them.
#include "platform/gate/driver/suite_v6.h"

#include <algorithm>
#include <cstring>

#include "engine/core/describe.h"
#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"
#include "platform/gate/driver/suite_connect.h"

namespace {

using TableFn = Status (*)(TableHandle* table);
using StreamReadFn = Status (*)(void* stream, TableHandle* table, char** clause_text, int32_t* clause_length,
                                V6Block** block);
using ViewFn = Status (*)(TableHandle* table, V6Block* block);
using ColumnsFn = Status (*)(TableHandle* table, V6Block* block, ACDATA** records);

constexpr int32_t kRowAlign = 8;

template <typename Fn>
Fn slot_fn(const SuiteV6* v6, int slot) {
    return engine_slot_fn<Fn>(v6->open.table.engine->engine, slot);
}

// A zeroed ColumnList of count items with the identity as its index map.
ColumnList* new_column_list(HostPool* pool, int32_t count) {
    const auto n = static_cast<size_t>(std::max(count, 0));
    auto* list = static_cast<ColumnList*>(pool_alloc(pool, sizeof(ColumnList), kPoolZeroFill));
    auto* items = static_cast<BindItem*>(pool_alloc(pool, sizeof(BindItem) * n + 1, kPoolZeroFill));
    auto* map = static_cast<int32_t*>(pool_alloc(pool, sizeof(int32_t) * n + 1, kPoolZeroFill));
    if (list == nullptr || items == nullptr || map == nullptr) return nullptr;
    std::memset(list, 0, sizeof *list);
    std::memset(items, 0, sizeof(BindItem) * n);
    for (size_t i = 0; i < n; ++i) {
        map[i] = static_cast<int32_t>(i);
        items[i].column_index = static_cast<int32_t>(i);
    }
    list->items = items;
    list->index_map = map;
    list->visible_count = count;
    list->total_count = count;
    return list;
}

// ZELGATE keeps the descriptor's columns as its second list, each value at
// its place in the suite's row, and gives the table a fresh list for the
// read (one more item for an update open's ROWID).
Status second_list(SuiteV6* v6, int32_t columns) {
    TableHandle* handle = v6->open.table.table;
    ColumnList* descriptor = handle->columns;
    int32_t offset = 0;
    for (int32_t i = 0; i < columns; ++i) {
        descriptor->items[i].row_offset = offset;
        offset += (std::max(descriptor->items[i].value_length, 0) + kRowAlign - 1) / kRowAlign * kRowAlign;
    }
    ColumnList* fresh = new_column_list(v6->open.table.pool, columns + 1);
    if (fresh == nullptr) return kStatusOutOfMemory;
    handle->alternate_columns = descriptor;
    handle->columns = fresh;
    return 0;
}

}  // namespace

Status suite_v6_read(SuiteEngine* engine, HostStream* stream, const std::string& dataset_options, SuiteV6* v6) {
    *v6 = SuiteV6{};
    Status s = suite_library_create(engine, "V6LIB", &v6->library);
    if (s == 0) s = suite_table_options(engine, &v6->library, dataset_options, &v6->open.table);
    if (s != 0) return s;
    TableHandle* handle = v6->open.table.table;
    char* clause = nullptr;
    int32_t clause_length = 0;
    s = slot_fn<StreamReadFn>(v6, kSlotStreamReadBlock)(stream, handle, &clause, &clause_length, &v6->block);
    if (clause != nullptr && clause_length > 0) v6->clause.assign(clause, static_cast<size_t>(clause_length));
    if (s != 0) return s;
    const int32_t columns = v6->block->record->column_count;
    handle->columns = new_column_list(v6->open.table.pool, columns + 1);
    if (handle->columns == nullptr) return kStatusOutOfMemory;
    return slot_fn<ViewFn>(v6, kSlotOrv6vw)(handle, v6->block);
}

Status suite_v6_open(SuiteV6* v6, uint32_t open_flags) {
    TableHandle* handle = v6->open.table.table;
    Status s = suite_library_connect(&v6->library);
    v6->connected = s == 0;
    if (s != 0) return s;
    const std::string name(handle->name_given.text, static_cast<size_t>(std::max(handle->name_given.length, 0)));
    s = suite_table_open(&v6->open.table, name, open_flags);
    v6->opened = handle->state != nullptr;
    if (s != 0) return s;
    const int32_t columns = v6->block->record->column_count;
    s = slot_fn<ColumnsFn>(v6, kSlotOr6ivar)(handle, v6->block, &v6->records);
    if (s == 0) s = second_list(v6, columns);
    if (s == 0) s = suite_table_query_columns(&v6->open.table, columns);
    if (s == 0) s = suite_table_prepare(&v6->open.table);
    if (s == 0) s = slot_fn<TableFn>(v6, kSlotOrnvar)(handle);
    if (s == 0) {
        v6->open.described = true;
        s = slot_fn<TableFn>(v6, kSlotOrdesca)(handle);
    }
    if (s == 0) s = slot_fn<TableFn>(v6, kSlotOrv6fmt)(handle);
    if (s == 0) {
        v6->open.reading = true;
        s = suite_read_start(&v6->open.table, &v6->open.read);
    }
    return s;
}

Status suite_v6_close(SuiteV6* v6, uint32_t close_outcome) {
    SuiteUpdate& open = v6->open;
    Status s = 0;
    auto keep = [&s](Status r) {
        if (s == 0) s = r;
    };
    if (open.reading) keep(suite_read_end(&open.read));
    if (open.described) keep(suite_read_release_columns(&open.table));
    if (v6->opened) keep(suite_table_close(&open.table, close_outcome));
    // The library's options live in the table's pool: it leaves first.
    if (v6->connected) keep(suite_library_disconnect(&v6->library));
    open.reading = open.described = false;
    v6->opened = v6->connected = false;
    suite_table_free(&open.table);
    suite_library_free(&v6->library);
    return s;
}
