// ZELGATE's side of a describe: it drives the engine's describe call-backs
// through the EngineVector and owns the ColumnList they fill.
#include "platform/gate/module/gate_describe.h"

#include <cstring>
#include <string>

#include "common/host_calls.h"

namespace {

// Two services the engine reaches through its slots: a format check that classifies a column's
// format name, and the describe and close of a statement. gate_describe drives the engine's
// call-backs in a fixed order and hangs a ColumnList on the TableHandle between them, so the later
// call-backs find storage sized by the earlier ones. The list belongs to the handle and comes from
// its pool; a new describe or gate_close_statement releases it.
struct DateFormat {
    const char* name;
    int32_t date_class;
};
const DateFormat kDateFormats[] = {
    {"DATE", kDateClassDate},
    {"DDMMYY", kDateClassDate},
    {"TIME", kDateClassTime},
    {"DATETIME", kDateClassDatetime},
};
const char* const kNumericFormats[] = {"F", "BEST"};

std::string format_name_of(const BindItem* item) {
    // An item without a format name gives the empty string, which the hook needs to recognise a
    // bare width. The name is read by its length, so no NUL is expected; "date  " becomes "DATE".
    if (item->format_name == nullptr) return std::string();
    std::string name(item->format_name, item->format_name_length);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

template <typename Fn>
Fn engine_call(EngineHandle engine, int slot) {
    return engine_slot_fn<Fn>(engine, slot);
}

void free_column_list(TableHandle* t) {
    ColumnList* list = t->columns;
    if (list == nullptr) return;
    // Both arrays go before the list, since their pointers are read from it. Clearing the handle's
    // pointer makes a second call do nothing.
    if (list->items != nullptr) pool_free(t->pool, list->items, -1, 0);
    if (list->index_map != nullptr) pool_free(t->pool, list->index_map, -1, 0);
    pool_free(t->pool, list, -1, 0);
    t->columns = nullptr;
}

}  // namespace

int32_t gate_column_format_hook(BindItem* item, int32_t mode) {
    if (item == nullptr) return 0;
    const std::string name = format_name_of(item);
    // The whole name must match, so DATETIME is not taken for DATE and the table's order does not
    // matter.
    for (const DateFormat& f : kDateFormats) {
        if (name == f.name) {
            item->date_class = f.date_class;
            return 1;
        }
    }
    if (mode == kGateHookNumericToo) {
        for (const char* numeric : kNumericFormats)
            if (name == numeric) return 1;
        // No name but a positive width is a plain numeric format; no name and no width falls
        // through to 0.
        if (name.empty() && item->format_width > 0) return 1;
    }
    return 0;
}

Status gate_describe(TableHandle* t, int32_t) {
    if (t == nullptr || t->request == nullptr) return kStatusUnknownRequest;
    const EngineHandle engine = t->request->engine;
    using TableCallback = Status (*)(TableHandle*);
    Status s = engine_call<TableCallback>(engine, kSlotOrprep)(t);
    // If either call-back fails, the list of an earlier describe is still on the handle.
    if (s == 0) s = engine_call<TableCallback>(engine, kSlotOrdesci)(t);
    if (s != 0) return s;

    // A describe starts from a fresh list; ornvar fills in its counts.
    free_column_list(t);
    auto* list = static_cast<ColumnList*>(pool_alloc(t->pool, sizeof(ColumnList), kPoolZeroFill));
    if (list == nullptr) return kStatusOutOfMemory;
    std::memset(list, 0, sizeof *list);
    // The list is attached before ornvar runs because the call-back receives only the handle.
    // After a later failure it stays there until the next describe or the close frees it.
    t->columns = list;
    s = engine_call<TableCallback>(engine, kSlotOrnvar)(t);
    if (s != 0) return s;

    const auto count = static_cast<size_t>(list->total_count > 0 ? list->total_count : 0);
    // The extra byte keeps the requested size above zero when the query has no columns, so a null
    // result can only mean failure.
    list->items = static_cast<BindItem*>(pool_alloc(t->pool, sizeof(BindItem) * count + 1, kPoolZeroFill));
    list->index_map = static_cast<int32_t*>(pool_alloc(t->pool, sizeof(int32_t) * count + 1, kPoolZeroFill));
    if (list->items == nullptr || list->index_map == nullptr) return kStatusOutOfMemory;
    std::memset(list->items, 0, sizeof(BindItem) * count);
    for (size_t i = 0; i < count; ++i) {
        // The map starts as the identity: three columns give 0, 1, 2.
        list->index_map[i] = static_cast<int32_t>(i);
        list->items[i].column_index = static_cast<int32_t>(i);
    }

    for (int slot : {kSlotOrdesca, kSlotOrdesc, kSlotOrdtfmt}) {
        s = engine_call<TableCallback>(engine, slot)(t);
        if (s != 0) return s;
    }
    return 0;
}

Status gate_close_statement(TableHandle* t) {
    if (t == nullptr || t->request == nullptr) return kStatusUnknownRequest;
    using TableCallback = Status (*)(TableHandle*);
    Status s = engine_call<TableCallback>(t->request->engine, kSlotOrdesct)(t);
    // The list is released even when ordesct fails, and its status is still returned.
    free_column_list(t);
    return s;
}
