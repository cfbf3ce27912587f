// update_row and ordel. Bind columns, in order: the update's value binds
// (every select-list column but the ROWID, or only the changed ones), then
// the ROWID bind ":hv", then in the extra-where mode one old-value bind per
// column but the ROWID. A failure in the call that opened a statement
// closes it again, so that the next call builds it afresh; a failure of the
// array execute leaves it in place. The connection lock is held only around
// the bind.
#include "engine/write/update_delete.h"

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/describe.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_indexes.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/sql_text_common.h"
#include "engine/read/table_reference.h"
#include "engine/write/array_execute.h"
#include "engine/write/dml_binds.h"
#include "engine/write/insert_row.h"
#include "engine/write/write_common.h"

namespace {

constexpr uint32_t kBindAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;
constexpr int16_t kIndicatorNull = -1;

// The read statement's ROWID column's value is bound in every update row.
constexpr uint32_t kCliColRowidBound = kCliColEngine40;
// An empty character value is bound as NULL.
constexpr uint32_t kCliColEmptyIsNull = kCliColEngine20;

// The read statement as the write statements use it: its select list of n
// columns, the last one the hidden ROWID.
struct ReadColumns {
    EngineStatement* read = nullptr;
    CliColumnSet* set = nullptr;
    uint32_t n = 0;

    CliColumn& rowid() const { return set->columns[n - 1]; }
};

// Only an update open's read, whose select list ends with the ROWID, can
// address a row.
bool read_columns(const TableHandle* table, ReadColumns* out) {
    EngineStatement* read = read_statement(table);
    if (read == nullptr || (read->flags & kStmtHiddenRowid) == 0 || read->select_list.columns == nullptr ||
        read->select_list.count == 0)
        return false;
    out->read = read;
    out->set = &read->select_list;
    out->n = read->select_list.count;
    return true;
}

// The row the fetch delivered last; false when none was delivered.
bool current_row(const ReadColumns& r, uint64_t* row) {
    if (r.read->row_index == 0) return false;
    *row = r.read->row_index - 1;
    return true;
}

bool extra_where(const TableHandle* table) { return (table_state(table)->flags & kTableExtraWhere) != 0; }

bool changed_columns_mode(const TableHandle* table) {
    return (table->request_flags & kRequestChangedColumnsOnly) != 0;
}

// ZELGATE's mark of a column in the SET list of a changed-columns update.
bool marked(const BindItem& item) { return (item.second_flags & kBindSecondInSetList) != 0; }

bool long_type(uint16_t type) {
    return type == kOracleTypeLong || type == kOracleTypeLongRaw || type == kOracleTypeClob ||
           type == kOracleTypeBlob;
}

bool quoted(const TableHandle* table, const CliColumn& column) {
    return quote_column_name(table, column.name, static_cast<int32_t>(column.name_length));
}

// A bind column takes the read column's description; it owns none of the
// read's descriptors.
void copy_read_column(const CliColumn& from, CliColumn* to) {
    copy_column_description(from, to);
    to->flags &= ~kCliColDescriptorsAllocated;
}

Status alloc_binds(TableHandle* table, EngineStatement* statement, uint32_t count) {
    const size_t bytes = sizeof(CliColumn) * count;
    auto* binds = static_cast<CliColumn*>(pool_alloc(table->pool, bytes, kBindAllocFlags));
    if (binds == nullptr) return kStatusOutOfMemory;
    std::memset(binds, 0, bytes);
    statement->binds.columns = binds;
    statement->binds.count = count;
    return 0;
}

// The ROWID bind, a copy of the read's ROWID column under ":hv".
void make_rowid_bind(EngineHandle engine, const ReadColumns& r, CliColumn* bind) {
    copy_read_column(r.rowid(), bind);
    const auto& hv = sql_keywords(engine).hv;
    std::memcpy(bind->placeholder, hv.text, static_cast<size_t>(hv.length));
    bind->placeholder[hv.length] = '\0';
    bind->placeholder_length = static_cast<uint32_t>(hv.length);
}

// One old-value bind for each of the read's columns but the ROWID, from
// binds[first] on, each named after its column with "_old".
Status make_old_value_binds(TableHandle* table, const ReadColumns& r, CliColumn* binds) {
    EngineHandle engine = table_engine(table);
    const auto& suffix = sql_keywords(engine).old_suffix;
    for (uint32_t k = 0; k + 1 < r.n; ++k) {
        const CliColumn& from = r.set->columns[k];
        if (long_type(from.oracle_type)) return kStatusLongColumnInExtraWhere;
        copy_read_column(from, &binds[k]);
        if (!write_placeholder(engine, &binds[k], quoted(table, binds[k]), suffix.text, suffix.length))
            return kStatusColumnCountDiffers;
    }
    return 0;
}

// ((c=o)), with OR ((c IS NULL) AND ( o IS NULL)) inside for a nullable
// column, for each old-value bind.
void append_old_value_comparisons(const TableHandle* table, SqlAppender& out, const CliColumn* binds,
                                  uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        const CliColumn& b = binds[k];
        const int32_t name_length = static_cast<int32_t>(b.name_length);
        const int32_t old_length = static_cast<int32_t>(b.placeholder_length);
        const bool quote = quoted(table, b);
        out.add(kKwBlank);
        out.add(kKwAnd);
        out.add(kKwOpenParen);
        out.add(kKwOpenParen);
        out.add_identifier(b.name, name_length, quote);
        out.add(kKwEquals);
        out.add(b.placeholder, old_length);
        out.add(kKwCloseParen);
        if (b.nullable != 0) append_or_both_null(out, b.name, name_length, quote, b.placeholder, old_length);
        out.add(kKwCloseParen);
    }
}

Status append_table_reference(TableHandle* table, EngineStatement* statement) {
    return engine_slot_fn<AppendTableReferenceFn>(table_engine(table), kSlotAppendTableReference)(table,
                                                                                                &statement->sql);
}

Status reset_text(TableHandle* table, EngineStatement* statement) {
    return engine_slot_fn<GateSqlbufResetFn>(table_engine(table), kSlotGateSqlbufReset)(&statement->sql);
}

// Row r of the old-value binds from the read's current row: a NULL stays
// NULL, any other value is copied whole, with its length for type 1.
void copy_old_values(const ReadColumns& r, uint64_t read_row, CliColumnSet& binds, uint32_t first, uint64_t row) {
    for (uint32_t k = 0; k + 1 < r.n; ++k) {
        const CliColumn& from = r.set->columns[k];
        const CliColumn& to = binds.columns[first + k];
        const BindSlots source = slots_of(from, *r.set, read_row);
        const BindSlots target = slots_of(to, binds, row);
        if (*source.indicator == kIndicatorNull) {
            *target.indicator = kIndicatorNull;
            continue;
        }
        *target.indicator = 0;
        std::memcpy(target.value, source.value, std::min(to.buffer_length, from.buffer_length));
        if (to.external_type == kExternalTypeWithLength && source.length != nullptr && target.length != nullptr)
            *target.length = *source.length;
    }
}

// The delete's ROWID bind from the read's current row.
void copy_rowid(const ReadColumns& r, uint64_t read_row, CliColumnSet& binds, uint64_t row) {
    const CliColumn& from = r.rowid();
    const CliColumn& to = binds.columns[0];
    const BindSlots source = slots_of(from, *r.set, read_row);
    const BindSlots target = slots_of(to, binds, row);
    *target.indicator = 0;
    std::memcpy(target.value, source.value, std::min(to.buffer_length, from.buffer_length));
}

// A value that lives in a descriptor of the read is bound as that
// descriptor, and the read's next fetch writes other rows' values into it:
// rows that bind such values cannot wait in the arrays and run at once.
bool binds_read_descriptors(const CliColumnSet& binds, uint32_t first) {
    for (uint32_t k = first; k < binds.count; ++k)
        if ((binds.columns[k].flags & kCliColDescriptorSlots) != 0) return true;
    return false;
}

// Rows per execute of both statements; above 1 the rows are buffered.
uint32_t set_rows_per_execute(TableHandle* table, EngineStatement* statement, uint32_t rows) {
    statement->rows_per_buffer = rows;
    if (rows > 1) table->request_flags |= kRequestRowsBuffered;
    return rows;
}

// Counts the row and executes the array when it is full; the execute's
// failure is returned as it is.
Status row_done(TableHandle* table, EngineStatement* statement, int kind) {
    statement->rows_in_buffer += 1;
    statement->row_index += 1;
    if (statement->rows_in_buffer >= statement->rows_per_buffer) {
        Status s = execute_dml_array(table, kind);
        if (s != 0) return s;
    }
    table_state(table)->flags |= kTableRowsWritten;
    return 0;
}

// A failure of a row call-back: flag 0x40, and the statement closed when
// this call opened it.
Status fail_call(TableHandle* table, int slot, Status s, bool opened_here) {
    table->request_flags |= kRequestRowCallbackFailed;
    TableState* state = table_state(table);
    if (opened_here && state->statements[slot] != nullptr) close_statement(table, slot);
    return s;
}

// ---------------------------------------------------------------------------
// Delete.
// ---------------------------------------------------------------------------

Status build_delete(TableHandle* table, const ReadColumns& r, EngineStatement* del) {
    EngineHandle engine = table_engine(table);
    const SqlKeywordTable& kw = sql_keywords(engine);
    const bool extra = extra_where(table);
    Status s = alloc_binds(table, del, extra ? r.n : 1);
    if (s != 0) return s;
    make_rowid_bind(engine, r, &del->binds.columns[0]);
    if (extra) {
        s = make_old_value_binds(table, r, &del->binds.columns[1]);
        if (s != 0) return s;
    }
    del->value_bind_count = 0;
    del->extra_where_bind_count = extra ? r.n - 1 : 0;

    s = reset_text(table, del);
    if (s != 0) return s;
    SqlAppender out(engine, &del->sql);
    out.add(kKwDelete);
    append_dml_hints(table, out);
    out.add(kKwBlank);
    out.add(kKwFrom);
    if (!out.ok()) return out.status();
    s = append_table_reference(table, del);
    if (s != 0) return s;
    out.add(kKwBlank);
    out.add(kKwBlank);
    out.add(kKwWhere);
    out.add(kKwBlank);
    out.add(kw.rowid);
    out.add(kKwEquals);
    out.add(kw.hv);
    append_old_value_comparisons(table, out, &del->binds.columns[1], del->extra_where_bind_count);
    append_post_statement(table, out);
    if (!out.ok()) return out.status();

    s = dml_prepare(table, del, "Delete statement");
    if (s != 0) return s;
    set_rows_per_execute(table, del,
                         binds_read_descriptors(del->binds, 0)
                             ? 1
                             : dml_rows_per_execute(table, kDsUpdatebuff, kLibUpdatebuff));
    s = orubuf(table, kStatementDelete, kRowArrayBindSet, kRowArrayModeBuffer);
    if (s != 0) return s;
    s = dml_bind(table, del);
    if (s != 0) return s;
    del->open_flag = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Update.
// ---------------------------------------------------------------------------

// The BindItem of select-list column i, when ZELGATE's list has one.
const BindItem* item_of(const TableHandle* table, uint32_t i) {
    const ColumnList* list = table->columns;
    if (list == nullptr || list->items == nullptr || static_cast<int64_t>(i) >= list->total_count) return nullptr;
    return &list->items[i];
}

// The value binds the update writes: every column but the ROWID, or in
// changed-columns mode the marked ones.
bool value_bind_count(const TableHandle* table, const ReadColumns& r, uint32_t* count) {
    const bool changed_only = changed_columns_mode(table);
    uint32_t v = 0;
    for (uint32_t i = 0; i < r.n; ++i) {
        const BindItem* item = item_of(table, i);
        if (item == nullptr || item->column == nullptr) return false;
        if (i + 1 < r.n && (!changed_only || marked(*item))) ++v;
    }
    *count = v;
    return true;
}

Status append_update_text(TableHandle* table, const ReadColumns& r, EngineStatement* update) {
    EngineHandle engine = table_engine(table);
    const SqlKeywordTable& kw = sql_keywords(engine);
    Status s = reset_text(table, update);
    if (s != 0) return s;
    SqlAppender out(engine, &update->sql);
    out.add(kKwUpdate);
    append_dml_hints(table, out);
    if (!out.ok()) return out.status();
    s = append_table_reference(table, update);
    if (s != 0) return s;
    out.add(kKwBlank);
    out.add(kKwSet);

    const bool changed_only = changed_columns_mode(table);
    uint32_t k = 0;
    for (uint32_t i = 0; i + 1 < r.n && out.ok(); ++i) {
        const BindItem& item = *item_of(table, i);
        if (changed_only && !marked(item)) continue;
        CliColumn& c = update->binds.columns[k];
        if (k > 0) out.add(kKwComma);
        ++k;
        out.add_identifier(c.name, static_cast<int32_t>(c.name_length), quoted(table, c));
        out.add(kKwEquals);
        if (!out.ok()) break;
        bool plain = false;
        s = append_value_expression(table, item, &c, &update->sql, out, &plain);
        if (s != 0) return s;
        if (plain && item.kind == kBindKindCharacter && empty_char_is_null(table, c)) c.flags |= kCliColEmptyIsNull;
    }
    out.add(kKwBlank);
    out.add(kKwWhere);
    out.add(kKwBlank);
    out.add(kKwOpenParen);
    out.add(kw.rowid);
    out.add(kKwEquals);
    out.add(kw.hv);
    out.add(kKwCloseParen);
    append_old_value_comparisons(table, out, &update->binds.columns[update->value_bind_count + 1],
                                 update->extra_where_bind_count);
    append_post_statement(table, out);
    return out.status();
}

Status build_update(TableHandle* table, const ReadColumns& r, EngineStatement* update) {
    EngineHandle engine = table_engine(table);
    uint32_t v = 0;
    if (!value_bind_count(table, r, &v)) return kStatusColumnCountDiffers;
    const bool extra = extra_where(table);
    update->value_bind_count = v;
    update->extra_where_bind_count = extra ? r.n - 1 : 0;
    Status s = alloc_binds(table, update, v + 1 + update->extra_where_bind_count);
    if (s != 0) return s;

    const bool changed_only = changed_columns_mode(table);
    CliColumn* binds = update->binds.columns;
    uint32_t k = 0;
    for (uint32_t i = 0; i + 1 < r.n; ++i) {
        const BindItem& item = *item_of(table, i);
        if (changed_only && !marked(item)) continue;
        copy_read_column(*item.column, &binds[k]);
        if (!write_placeholder(engine, &binds[k], quoted(table, binds[k]))) return kStatusColumnCountDiffers;
        ++k;
    }
    r.rowid().flags |= kCliColRowidBound;
    make_rowid_bind(engine, r, &binds[v]);
    if (extra) {
        s = make_old_value_binds(table, r, &binds[v + 1]);
        if (s != 0) return s;
    }

    s = append_update_text(table, r, update);
    if (s != 0) return s;
    s = dml_prepare(table, update, "Update statement");
    if (s != 0) return s;
    // A statement rebuilt for every row runs each row at once, so that no
    // row waits in arrays that the next call gives back.
    const bool rebuild = (table->request_flags & kRequestRebuildUpdate) != 0;
    const bool at_once = rebuild || binds_read_descriptors(update->binds, v);
    const uint32_t rows = set_rows_per_execute(
        table, update, at_once ? 1 : dml_rows_per_execute(table, kDsUpdatebuff, kLibUpdatebuff));
    if (trace_dbms_on()) host_trace_printf("ORACLE:  UPDATEBUFF option value set to %d.", static_cast<int32_t>(rows));
    s = orubuf(table, kStatementUpdate, kRowArrayBindSet, kRowArrayModeBuffer);
    if (s != 0) return s;
    s = dml_bind(table, update);
    if (s != 0) return s;
    update->open_flag = 0;
    return 0;
}

bool same_name(const CliColumn& a, const CliColumn& b) {
    return a.name_length == b.name_length && std::memcmp(a.name, b.name, a.name_length) == 0;
}

// The written columns of the suite's row into the next row of the value
// binds and the ROWID bind. In changed-columns mode the marks must still
// pick the columns the statement was built for.
Status convert_update_row(TableHandle* table, const ReadColumns& r, EngineStatement* update, const uint8_t* row) {
    const bool changed_only = changed_columns_mode(table);
    const MissingText missing = missing_text(table);
    CliColumnSet& binds = update->binds;
    const uint32_t written = update->value_bind_count + 1;
    const uint64_t at = update->row_index;
    uint32_t k = 0;
    for (uint32_t i = 0; i < r.n; ++i) {
        const BindItem* item = item_of(table, i);
        if (item == nullptr || item->column == nullptr) return kStatusColumnCountDiffers;
        const bool rowid = (item->column->flags & kCliColRowidBound) != 0;
        if (changed_only && !rowid && !marked(*item)) continue;
        if (k >= written || (changed_only && !same_name(binds.columns[k], *item->column)))
            return kStatusColumnCountDiffers;
        CliColumn& c = binds.columns[k++];
        if (c.external_type == kDefineTypeUrowid) {
            // Copied as it is, without a missing-value test.
            const BindSlots slots = slots_of(c, binds, at);
            *slots.indicator = 0;
            const uint32_t n =
                std::min<uint32_t>(c.buffer_length, static_cast<uint32_t>(std::max(item->value_length, 0)));
            std::memset(slots.value, 0, c.buffer_length);
            std::memcpy(slots.value, row + item->row_offset, n);
            continue;
        }
        Status s = convert_bind_value(table, *item, c, binds, at, row, missing);
        if (s != 0) return s;
    }
    return k == written ? 0 : kStatusColumnCountDiffers;
}

}  // namespace

Status ordel(TableHandle* table, const void*) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordel()");
    TableState* state = table_state(table);
    if (state == nullptr || table->request == nullptr || table->request->connection == nullptr)
        return kStatusUnknownRequest;
    ReadColumns r;
    uint64_t read_row = 0;
    if (!read_columns(table, &r) || !current_row(r, &read_row))
        return fail_call(table, kStatementDelete, kStatusUnknownRequest, false);

    bool opened_here = false;
    if (state->statements[kStatementDelete] == nullptr) {
        Status s = open_statement(table, kStatementDelete);
        opened_here = true;
        if (s == 0) s = build_delete(table, r, state->statements[kStatementDelete]);
        if (s != 0) return fail_call(table, kStatementDelete, s, opened_here);
    }
    EngineStatement* del = state->statements[kStatementDelete];
    copy_rowid(r, read_row, del->binds, del->row_index);
    if (del->extra_where_bind_count != 0) copy_old_values(r, read_row, del->binds, 1, del->row_index);
    return row_done(table, del, kDmlDelete);
}

Status update_row(TableHandle* table, const void* row) {
    TableState* state = table_state(table);
    if (state == nullptr || table->request == nullptr || table->request->connection == nullptr)
        return kStatusUnknownRequest;
    ReadColumns r;
    if (row == nullptr || !read_columns(table, &r))
        return fail_call(table, kStatementUpdate, kStatusUnknownRequest, false);

    EngineStatement* update = state->statements[kStatementUpdate];
    if (update != nullptr && (table->request_flags & kRequestRebuildUpdate) != 0) {
        // Rows still buffered (the mode came on after the statement was
        // built) go before their arrays do.
        if (update->rows_in_buffer != 0) {
            Status s = execute_dml_array(table, kDmlUpdate);
            if (s != 0) return s;
        }
        Status s = close_statement(table, kStatementUpdate);
        if (s != 0) return fail_call(table, kStatementUpdate, s, false);
        update = nullptr;
    }
    bool opened_here = false;
    if (update == nullptr) {
        Status s = open_statement(table, kStatementUpdate);
        opened_here = true;
        if (s == 0) s = build_update(table, r, state->statements[kStatementUpdate]);
        if (s != 0) return fail_call(table, kStatementUpdate, s, opened_here);
        update = state->statements[kStatementUpdate];
    }

    Status s = convert_update_row(table, r, update, static_cast<const uint8_t*>(row));
    if (s == 0 && update->extra_where_bind_count != 0) {
        uint64_t read_row = 0;
        if (current_row(r, &read_row)) {
            copy_old_values(r, read_row, update->binds, update->value_bind_count + 1, update->row_index);
        } else {
            s = kStatusUnknownRequest;
        }
    }
    if (s != 0) return fail_call(table, kStatementUpdate, s, opened_here);
    return row_done(table, update, kDmlUpdate);
}
