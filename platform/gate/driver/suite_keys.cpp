// Index discovery and keyed reads through the engine's call-back slots.
#include "platform/gate/driver/suite_keys.h"

#include <algorithm>
#include <cstring>

#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"

namespace {

using OrqidxFn = Status (*)(TableHandle* table, const OptionText* name);
using OrfmidxFn = Status (*)(TableHandle* table, GateIndexColumn* out, const OptionText* index_name,
                             const OptionText* column_name, ColumnList* columns);
using OrdxsetFn = Status (*)(TableHandle* table, GateKeyRequest* keys);
using ExecuteFn = Status (*)(TableHandle* table, GateKeyRequest* keys, void* argument3, void* argument4);
using EndReadFn = Status (*)(TableHandle* table, void* argument2, void* argument3);
using TableFn = Status (*)(TableHandle* table);

// The suite's missing numeric value.
constexpr uint64_t kMissingNumber = 0xFFFFD10000000000ull;

template <typename Fn>
Fn slot_fn(const SuiteTableOptions* table, int slot) {
    // Nothing here checks Fn against the slot, so each alias above must keep the exact parameters
    // of the slot it is used with.
    return engine_slot_fn<Fn>(table->engine->engine, slot);
}

std::string text_of(const OptionText& text) {
    return text.text != nullptr && text.length > 0 ? std::string(text.text, static_cast<size_t>(text.length))
                                                   : std::string();
}

// Only visible columns can match, and the whole name must agree byte for byte, case included. The
// pointer leads into the list's own items, so it holds only as long as that array does.
BindItem* item_named(ColumnList* list, const std::string& name) {
    for (int32_t i = 0; i < list->visible_count && i < list->total_count; ++i) {
        BindItem& item = list->items[i];
        if (item.column != nullptr && item.column->name_length == name.size() &&
            std::memcmp(item.column->name, name.data(), name.size()) == 0)
            return &item;
    }
    return nullptr;
}

}  // namespace

Status suite_index_columns(SuiteTableOptions* table, const std::string& table_name,
                           const std::string& dataset_options, std::vector<SuiteIndexColumn>* columns) {
    columns->clear();
    // These are the columns of the caller's table, not of the second open made below, so the
    // positions found can be used on the caller's list.
    ColumnList* described = table->table != nullptr ? table->table->columns : nullptr;
    if (described == nullptr) return kStatusUnknownRequest;
    SuiteTableOptions list;
    Status s = suite_table_options(table->engine, table->library, dataset_options, &list);
    if (s == 0) s = suite_table_open(&list, table_name);
    if (s == 0) s = slot_fn<OrqidxFn>(&list, kSlotOrqidx)(list.table, &list.table->name_dbms);
    bool described_list = false;
    if (s == 0) {
        s = suite_read_describe(&list);
        // Set even when the describe failed, so that whatever it had built is still released
        // below.
        described_list = true;
    }
    if (s == 0) {
        SuiteRead read;
        s = suite_read_start(&list, &read);
        SuiteRow row;
        // The values in row go unused. orfmidx works on the row just fetched on list.table, so it
        // has to run before the next fetch.
        while (s == 0 && (s = suite_read_next(&read, &row)) == 0) {
            GateIndexColumn found{};
            s = slot_fn<OrfmidxFn>(&list, kSlotOrfmidx)(list.table, &found, nullptr, nullptr, described);
            if (s != 0) break;
            // text_of copies both names before the next fetch. The position is a distance between
            // pointers: a match on &described->items[2] gives 2.
            columns->push_back({text_of(found.index_name), text_of(found.column_name),
                                static_cast<int32_t>(found.item - described->items)});
        }
        if (s == kResultEndOfData) s = 0;
        Status r = suite_read_end(&read);
        if (s == 0) s = r;
    }
    if (described_list) {
        Status r = suite_read_release_columns(&list);
        if (s == 0) s = r;
    }
    // A null state means the open never came about, so there is nothing to close, but the records
    // still have to be freed.
    if (list.table != nullptr && list.table->state != nullptr) {
        Status r = suite_table_close(&list);
        if (s == 0) s = r;
    }
    suite_table_free(&list);
    return s;
}

Status suite_keyed_read_start(SuiteTableOptions* table, const std::vector<std::string>& key_columns,
                              SuiteKeyedRead* keyed) {
    keyed->table = table;
    ColumnList* list = table->table->columns;
    if (list == nullptr || list->items == nullptr) return kStatusUnknownRequest;
    EngineHandle engine = table->engine->engine;

    keyed->items.assign(key_columns.size(), GateKeyItem{});
    size_t value_bytes = 0;
    for (size_t i = 0; i < key_columns.size(); ++i) {
        BindItem* item = item_named(list, key_columns[i]);
        if (item == nullptr) return kStatusUnknownRequest;
        keyed->items[i].item = item;
        keyed->items[i].next = i + 1 < key_columns.size() ? &keyed->items[i + 1] : nullptr;
        value_bytes += static_cast<size_t>(std::max(item->value_length, 0));
    }
    keyed->key_value.assign(value_bytes / sizeof(uint64_t) + 1, 0);

    Status s = engine_slot_fn<GateSqlbufCreateFn>(engine, kSlotGateSqlbufCreate)(
        table->pool, &keyed->clause, static_cast<int32_t>(engine_word32(engine, kPropertyInitialSqlBufferSize)));
    if (s != 0) return s;
    keyed->clause_made = true;
    keyed->request = GateKeyRequest{};
    keyed->request.sql = &keyed->clause;
    keyed->request.key_value = keyed->key_value.data();
    keyed->request.key_count = static_cast<int32_t>(key_columns.size());
    keyed->request.keys = keyed->items.empty() ? nullptr : keyed->items.data();
    s = slot_fn<OrdxsetFn>(table, kSlotOrdxset)(table->table, &keyed->request);
    if (s != 0) return s;

    // ZELGATE's query: its SELECT, " WHERE ", the key's clause.
    const KeywordRecord where = gate_keyword(engine, kKwWhere);
    std::string text = " " + std::string(where.text, static_cast<size_t>(where.length)) +
                       std::string(keyed->clause.text, static_cast<size_t>(keyed->clause.length));
    s = suite_table_query_text(table, text);
    if (s == 0) s = suite_table_prepare(table);
    if (s != 0) return s;

    keyed->read = SuiteRead{};
    keyed->read.table = table;
    keyed->read.row.assign(suite_row_bytes(list) / sizeof(uint64_t) + 1, 0);
    s = suite_table_buffers(table, keyed->read.row.data());
    if (s == 0) keyed->read.buffers = true;
    return s;
}

Status suite_keyed_read_lookup(SuiteKeyedRead* keyed, const std::vector<SuiteValue>& key, std::vector<SuiteRow>* rows,
                               bool new_value) {
    rows->clear();
    // Without new_value the stored key stays as the last call left it. When key has fewer values
    // than there are key columns, the remaining columns keep their earlier bytes.
    if (new_value) {
        auto* bytes = reinterpret_cast<uint8_t*>(keyed->key_value.data());
        size_t at = 0;
        for (size_t i = 0; i < keyed->items.size() && i < key.size(); ++i) {
            const BindItem* item = keyed->items[i].item;
            const size_t width = static_cast<size_t>(std::max(item->value_length, 0));
            if (item->kind == kBindKindNumeric && width >= sizeof(double)) {
                if (key[i].missing) {
                    std::memcpy(bytes + at, &kMissingNumber, sizeof kMissingNumber);
                } else {
                    std::memcpy(bytes + at, &key[i].number, sizeof key[i].number);
                }
            } else {
                // With a length of 5, AB becomes AB and three blanks, while a longer text is cut
                // at 5 bytes.
                std::memset(bytes + at, ' ', width);
                std::memcpy(bytes + at, key[i].text.data(), std::min(width, key[i].text.size()));
            }
            // The step is the full width, as in the sum made by suite_keyed_read_start, so the
            // values stay within key_value.
            at += width;
        }
        keyed->request.new_key_values = 1;
    }
    SuiteTableOptions* table = keyed->table;
    Status s = slot_fn<ExecuteFn>(table, kSlotSelectExecute)(table->table, &keyed->request, nullptr, nullptr);
    keyed->read.executed = true;
    SuiteRow row;
    while (s == 0 && (s = suite_read_next(&keyed->read, &row)) == 0) rows->push_back(row);
    if (s == kResultEndOfData) s = 0;
    // end_read runs after a failure as well, so the statement is reset before the next lookup.
    // Clearing the flag then keeps suite_keyed_read_end from running it a second time.
    Status r = slot_fn<EndReadFn>(table, kSlotEndRead)(table->table, nullptr, nullptr);
    keyed->read.executed = false;
    return s != 0 ? s : r;
}

// Each part is guarded by its flag, so a second call does nothing. The clause was made with the
// table's pool, so this must come before suite_table_free; the table itself stays open.
Status suite_keyed_read_end(SuiteKeyedRead* keyed) {
    Status s = suite_read_end(&keyed->read);
    if (keyed->clause_made) {
        EngineHandle engine = keyed->table->engine->engine;
        Status r = engine_slot_fn<GateSqlbufFreeFn>(engine, kSlotGateSqlbufFree)(&keyed->clause);
        if (s == 0) s = r;
        keyed->clause_made = false;
    }
    return s;
}
