// The write road as ZELGATE drives it, through the engine's call-back slots
// and ZELGATE's describe and BindItem services.
#include "platform/gate/driver/suite_write.h"

#include <algorithm>
#include <cstring>

#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"

namespace {

using TableFn = Status (*)(TableHandle* table);
using RowFn = Status (*)(TableHandle* table, const void* row);
using RenameFn = Status (*)(TableHandle* table, const MemberNameRecord* names);
using DescribeFn = Status (*)(TableHandle* table, int32_t mode);

// An open for update.
constexpr uint32_t kOpenForUpdate = kOpenRead | 0x8;

// The suite's missing numeric value.
constexpr uint64_t kMissingBits = 0xFFFFD10000000000ull;
// A numeric value, and a by-reference value: its address, then its 32-bit
// length in the slot after it.
constexpr int32_t kNumericBytes = 8;
// A by-reference value takes two 8-byte slots: the address in bytes 0 to 7, the length in bytes 8
// to 11, and bytes 12 to 15 unused, which keeps the next item aligned.
constexpr int32_t kReferenceSlotBytes = 16;
constexpr int32_t kReferenceLengthOffset = 8;
constexpr int32_t kReferenceLengthWidth = 4;
constexpr int32_t kRowAlign = 8;
// Any non-zero value marks an existence test.
constexpr uintptr_t kExistenceTestMark = 1;

template <typename Fn>
Fn slot_fn(const SuiteWrite* write, int slot) {
    return engine_slot_fn<Fn>(write->table.engine->engine, slot);
}

// An empty text still yields a pointer to one NUL byte, so a null result means only that the pool
// gave no memory.
char* pool_text(HostPool* pool, const std::string& text) {
    auto* copy = static_cast<char*>(pool_alloc(pool, text.size() + 1, kPoolZeroFill));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Rounds up to the next multiple of 8, with a negative size taken as 0: 0 stays 0, 1 gives 8, 8
// stays 8 and 10 gives 16.
int32_t aligned(int32_t bytes) { return (std::max(bytes, 0) + kRowAlign - 1) / kRowAlign * kRowAlign; }

void size_row(SuiteWrite* write) {
    const ColumnList* list = write->table.table->columns;
    write->row.assign(suite_row_bytes(list) / sizeof(uint64_t) + 1, 0);
}

// Fills one item and moves *row_offset past its place in the row, so the calls must follow column
// order. A 10-byte text at offset 8 sends the next item to 24.
Status fill_item(SuiteWrite* write, const SuiteNewColumn& c, int32_t* row_offset, BindItem* item) {
    HostPool* pool = write->table.pool;
    item->name = pool_text(pool, c.name);
    item->name_length = static_cast<int16_t>(c.name.size());
    item->label = pool_text(pool, c.label);
    item->label_length = static_cast<int16_t>(c.label.size());
    item->format_name = pool_text(pool, c.format);
    item->format_name_length = static_cast<uint16_t>(c.format.size());
    // One test after the three copies is enough, as nothing reads them before it.
    if (item->name == nullptr || item->label == nullptr || item->format_name == nullptr) return kStatusOutOfMemory;
    item->kind = c.kind;
    item->format_width = static_cast<uint16_t>(std::max(c.format_width, 0));
    item->format_decimals = static_cast<int16_t>(c.format_decimals);
    if (c.raw_bytes) item->flags |= kBindRawBytes;
    item->row_offset = *row_offset;
    switch (c.kind) {
        case kBindKindNumeric:
            item->value_length = kNumericBytes;
            *row_offset += kNumericBytes;
            break;
        case kBindKindByReference:
            // The row holds only the 8-byte address, so that is the value's length; the column's
            // own length goes into declared_length.
            item->value_length = kNumericBytes;
            item->declared_length = c.length;
            item->length_slot_indicator = 1;
            item->length_slot_offset = *row_offset + kReferenceLengthOffset;
            item->length_slot_width = kReferenceLengthWidth;
            *row_offset += kReferenceSlotBytes;
            break;
        default:
            item->value_length = c.length;
            item->declared_length = c.length;
            *row_offset += aligned(c.length);
            break;
    }
    // Marking comes last because the service receives the item alone and needs its kind, format
    // and lengths in place.
    return slot_fn<GateMarkBindItemFn>(write, kSlotGateMarkBindItem)(item);
}

// One value into the suite's row; a by-reference text is kept in *text.
void put_value(uint8_t* row, const BindItem& item, const SuiteValue& value, std::string* text) {
    uint8_t* at = row + item.row_offset;
    switch (item.kind) {
        case kBindKindNumeric: {
            if (value.missing) {
                std::memcpy(at, &kMissingBits, sizeof kMissingBits);
            } else {
                std::memcpy(at, &value.number, sizeof value.number);
            }
            break;
        }
        case kBindKindByReference: {
            *text = value.text;
            const char* data = value.null_reference ? nullptr : text->data();
            const int32_t length = value.null_reference ? 0 : static_cast<int32_t>(value.text.size());
            std::memcpy(at, &data, sizeof data);
            std::memcpy(row + item.length_slot_offset, &length, sizeof length);
            break;
        }
        default: {
            const size_t width = static_cast<size_t>(std::max(item.value_length, 0));
            std::memset(at, ' ', width);
            std::memcpy(at, value.text.data(), std::min(width, value.text.size()));
            break;
        }
    }
}

template <typename Fn>
Fn update_fn(const SuiteUpdate* update, int slot) {
    return engine_slot_fn<Fn>(update->table.engine->engine, slot);
}

// An open of the named table for its own DDL, closed again afterwards.
Status ddl_open(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                const std::string& dataset_options, uint32_t request_flags, SuiteWrite* write) {
    return suite_write_open(engine, library, name, dataset_options, write, request_flags);
}

// For a name that does not fit, the record holds the first kMemberNameBytes bytes and a pointer
// into the caller's string, so that string must outlive the record.
MemberNameRecord member_name(const std::string& name) {
    MemberNameRecord r{};
    const size_t n = std::min(name.size(), static_cast<size_t>(kMemberNameBytes));
    std::memcpy(r.name, name.data(), n);
    r.name_length = static_cast<int16_t>(n);
    if (name.size() > n) {
        // A longer name travels as the alternate name.
        r.alternate = name.c_str();
        r.alternate_length = static_cast<int16_t>(name.size());
        r.flags |= kMemberNameHasAlternate;
    }
    return r;
}

}  // namespace

Status suite_write_open(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                        const std::string& dataset_options, SuiteWrite* write, uint32_t request_flags) {
    *write = SuiteWrite{};
    Status s = suite_table_options(engine, library, dataset_options, &write->table);
    if (s != 0) return s;
    // The flags are added to those the options already set, and before the open so that oropen
    // sees them.
    write->table.table->request_flags |= request_flags;
    s = suite_table_open(&write->table, name, kOpenOutput);
    // Follows the handle's state rather than the status. After a failure the caller still calls
    // suite_write_close, which frees the table's records.
    write->open = write->table.table->state != nullptr;
    return s;
}

// Builds the list in the table's pool and attaches it to the handle. Columns keep the order given,
// and their row offsets follow from it.
Status suite_write_map_columns(SuiteWrite* write, const std::vector<SuiteNewColumn>& columns) {
    TableHandle* handle = write->table.table;
    HostPool* pool = write->table.pool;
    auto* list = static_cast<ColumnList*>(pool_alloc(pool, sizeof(ColumnList), kPoolZeroFill));
    const size_t count = columns.size();
    // The added byte keeps the request above zero when there are no columns, so null can be read
    // as a failed allocation here and for the map.
    auto* items = static_cast<BindItem*>(pool_alloc(pool, sizeof(BindItem) * count + 1, kPoolZeroFill));
    auto* map = static_cast<int32_t*>(pool_alloc(pool, sizeof(int32_t) * count + 1, kPoolZeroFill));
    if (list == nullptr || items == nullptr || map == nullptr) return kStatusOutOfMemory;
    std::memset(list, 0, sizeof *list);
    std::memset(items, 0, sizeof(BindItem) * count);
    list->items = items;
    list->index_map = map;
    list->visible_count = static_cast<int32_t>(count);
    list->total_count = static_cast<int32_t>(count);
    handle->columns = list;
    int32_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
        // The map is the identity: three columns give 0, 1, 2.
        map[i] = static_cast<int32_t>(i);
        items[i].column_index = static_cast<int32_t>(i);
        Status s = fill_item(write, columns[i], &offset, &items[i]);
        if (s != 0) return s;
    }
    // The row can be sized only now, when every item has its offset and length.
    size_row(write);
    return slot_fn<TableFn>(write, kSlotOrovar)(handle);
}

Status suite_write_table_exists(SuiteWrite* write) {
    TableHandle* handle = write->table.table;
    // Set for this call only and cleared on every outcome, so the create or insert that follows on
    // the handle is not taken for a test.
    handle->existence_test = reinterpret_cast<void*>(kExistenceTestMark);
    Status s = slot_fn<TableFn>(write, kSlotTableExists)(handle);
    handle->existence_test = nullptr;
    return s;
}

// Works from the columns already on the handle, so suite_write_map_columns has to come first.
Status suite_write_create(SuiteWrite* write) { return slot_fn<TableFn>(write, kSlotOroload)(write->table.table); }

Status suite_write_describe(SuiteWrite* write) {
    Status s = suite_table_query_all(&write->table);
    if (s != 0) return s;
    // Set before the describe runs, so that suite_write_close releases the statement through
    // ZELGATE even when the describe fails.
    write->described = true;
    s = slot_fn<DescribeFn>(write, kSlotGateDescribe)(write->table.table, 0);
    // The offsets now come from the described items, so the buffer is sized from them before a row
    // is written.
    if (s == 0) size_row(write);
    return s;
}

Status suite_write_row(SuiteWrite* write, const SuiteRow& values) {
    const ColumnList* list = write->table.table->columns;
    if (list == nullptr || list->items == nullptr) return kStatusUnknownRequest;
    const size_t count = static_cast<size_t>(std::max(list->visible_count, 0));
    write->texts.assign(count, std::string());
    std::fill(write->row.begin(), write->row.end(), 0);
    auto* row = reinterpret_cast<uint8_t*>(write->row.data());
    for (size_t i = 0; i < count && i < values.size(); ++i) put_value(row, list->items[i], values[i], &write->texts[i]);
    return slot_fn<RowFn>(write, kSlotInsertRow)(write->table.table, write->row.data());
}

Status suite_write_commit(SuiteWrite* write) { return slot_fn<TableFn>(write, kSlotOrforc)(write->table.table); }

// The create and insert roads below do not call this; they ask for the rollback through the close
// outcome.
Status suite_write_rollback(SuiteWrite* write) { return slot_fn<TableFn>(write, kSlotOrrlbk)(write->table.table); }

Status suite_write_close(SuiteWrite* write, uint32_t close_outcome) {
    Status s = 0;
    TableHandle* handle = write->table.table;
    if (handle != nullptr && handle->state != nullptr) {
        // The columns orovar or the describe made go before the close.
        s = write->described ? slot_fn<TableFn>(write, kSlotGateCloseStatement)(handle)
                             : slot_fn<TableFn>(write, kSlotOrdesct)(handle);
        Status r = suite_table_close(&write->table, close_outcome);
        if (s == 0) s = r;
    }
    write->state_released = handle != nullptr && handle->state == nullptr;
    suite_table_free(&write->table);
    write->open = false;
    return s;
}

Status suite_create_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                          const std::string& dataset_options, const std::vector<SuiteNewColumn>& columns,
                          const std::vector<SuiteRow>& rows, bool* existed) {
    *existed = false;
    SuiteWrite write;
    Status s = suite_write_open(engine, library, name, dataset_options, &write);
    if (s == 0) s = suite_write_map_columns(&write, columns);
    if (s == 0) {
        s = suite_write_table_exists(&write);
        // A status of 0 means the table is there: the road ends without writing and returns 0, so
        // the caller must look at *existed.
        if (s == 0) {
            *existed = true;
        } else if (s == kResultTableAbsent) {
            // The create's status replaces the absent result, which therefore does not reach the
            // caller as a failure. Any other status from the test skips the create and is
            // returned.
            s = suite_write_create(&write);
            for (size_t i = 0; s == 0 && i < rows.size(); ++i) s = suite_write_row(&write, rows[i]);
            if (s == 0) s = suite_write_commit(&write);
        }
    }
    // Runs after every outcome, a failed open included. Only a negative status asks for the
    // rollback; a positive one stops the rows and the commit but closes with outcome 0.
    Status r = suite_write_close(&write, s < 0 ? kCloseRollbackMask : 0);
    return s != 0 ? s : r;
}

// Each row is matched by position to the columns as the describe lists them, not by name. An empty
// set of rows still goes through the describe and the commit.
Status suite_insert_rows(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                         const std::string& dataset_options, const std::vector<SuiteRow>& rows) {
    SuiteWrite write;
    Status s = suite_write_open(engine, library, name, dataset_options, &write);
    if (s == 0) s = suite_write_describe(&write);
    // The first non-zero status ends the loop and skips the commit, so the rows before it are not
    // committed by this function.
    for (size_t i = 0; s == 0 && i < rows.size(); ++i) s = suite_write_row(&write, rows[i]);
    if (s == 0) s = suite_write_commit(&write);
    Status r = suite_write_close(&write, s < 0 ? kCloseRollbackMask : 0);
    return s != 0 ? s : r;
}

Status suite_drop_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                        const std::string& dataset_options, uint32_t request_flags) {
    SuiteWrite write;
    Status s = ddl_open(engine, library, name, dataset_options, request_flags, &write);
    if (s == 0) s = slot_fn<TableFn>(&write, kSlotOrdelm)(write.table.table);
    // The close uses outcome 0 even after a failed drop, and its status counts only when the drop
    // gave 0.
    Status r = suite_write_close(&write);
    return s != 0 ? s : r;
}

// The answer is the status itself: 0 for a table that is there, kResultTableAbsent for one that is
// not. Other non-zero values are failures, so a caller should not read every non-zero status as
// absent.
Status suite_table_exists(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                          const std::string& dataset_options) {
    SuiteWrite write;
    Status s = ddl_open(engine, library, name, dataset_options, 0, &write);
    if (s == 0) s = suite_write_table_exists(&write);
    Status r = suite_write_close(&write);
    return s != 0 ? s : r;
}

Status suite_rename_table(SuiteEngine* engine, SuiteLibrary* library, const std::string& old_name,
                          const std::string& new_name) {
    SuiteWrite write;
    Status s = ddl_open(engine, library, old_name, "", 0, &write);
    // The old name comes first, then the new one. Long names are referenced in the two parameters,
    // which live until after the call.
    const MemberNameRecord names[2] = {member_name(old_name), member_name(new_name)};
    if (s == 0) s = slot_fn<RenameFn>(&write, kSlotOrrnmm)(write.table.table, names);
    Status r = suite_write_close(&write);
    return s != 0 ? s : r;
}

Status suite_update_open(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                         const std::string& dataset_options, SuiteUpdate* update, uint32_t request_flags) {
    *update = SuiteUpdate{};
    Status s = suite_table_options(engine, library, dataset_options, &update->table);
    if (s != 0) return s;
    update->table.table->request_flags |= request_flags;
    s = suite_table_open(&update->table, name, kOpenForUpdate);
    if (s == 0) s = suite_table_query_all(&update->table);
    if (s == 0) {
        update->described = true;
        s = suite_read_describe(&update->table);
    }
    if (s == 0) {
        const ColumnList* list = update->table.table->columns;
        s = suite_table_query_columns(&update->table, list != nullptr ? list->visible_count : 0);
    }
    // The columns of the SELECT of all columns go; the query's own describe
    // makes them again with the ROWID.
    if (s == 0) s = update_fn<TableFn>(update, kSlotOrdesct)(update->table.table);
    if (s == 0) s = suite_read_describe(&update->table);
    if (s == 0) {
        update->reading = true;
        s = suite_read_start(&update->table, &update->read);
    }
    return s;
}

Status suite_update_next(SuiteUpdate* update, SuiteRow* row) { return suite_read_next(&update->read, row); }

Status suite_update_row(SuiteUpdate* update, const SuiteRow& values, const std::vector<bool>* changed) {
    ColumnList* list = update->table.table->columns;
    if (list == nullptr || list->items == nullptr || update->read.row.empty()) return kStatusUnknownRequest;
    const size_t count = static_cast<size_t>(std::max(list->visible_count, 0));
    update->texts.assign(count, std::string());
    auto* row = reinterpret_cast<uint8_t*>(update->read.row.data());
    for (size_t i = 0; i < count && i < values.size(); ++i) put_value(row, list->items[i], values[i], &update->texts[i]);
    if (changed != nullptr) {
        list->changed_count = 0;
        for (size_t i = 0; i < count; ++i) {
            const bool mark = i < changed->size() && (*changed)[i];
            BindItem& item = list->items[i];
            item.second_flags = mark ? item.second_flags | kBindSecondInSetList : item.second_flags & ~kBindSecondInSetList;
            if (mark) list->changed_count += 1;
        }
    }
    return update_fn<RowFn>(update, kSlotUpdateRow)(update->table.table, row);
}

Status suite_delete_row(SuiteUpdate* update) {
    return update_fn<RowFn>(update, kSlotOrdel)(update->table.table, update->read.row.data());
}

Status suite_update_commit(SuiteUpdate* update) {
    return update_fn<TableFn>(update, kSlotOrforc)(update->table.table);
}

Status suite_update_close(SuiteUpdate* update, uint32_t close_outcome) {
    Status s = 0;
    if (update->reading) {
        s = suite_read_end(&update->read);
        update->reading = false;
    }
    TableHandle* handle = update->table.table;
    if (handle != nullptr && handle->state != nullptr) {
        if (update->described) {
            Status r = suite_read_release_columns(&update->table);
            if (s == 0) s = r;
        }
        Status r = suite_table_close(&update->table, close_outcome);
        if (s == 0) s = r;
    }
    update->described = false;
    suite_table_free(&update->table);
    return s;
}
