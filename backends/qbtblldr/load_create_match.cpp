// dblct: without APPEND the table is created from the loaded columns and
// read back, so that the loaded columns follow what Oracle made; with
// APPEND the existing table's columns are matched to the loaded ones by
// name, which gives the map the insert operation uses.
#include <cstring>

#include "backends/qbtblldr/load_internal.h"
#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/describe.h"
#include "engine/core/table_state.h"

namespace {

using TableFn = Status (*)(TableHandle* table);

// Character-like types of the check of a created table.
bool created_character_type(uint16_t t) { return load_character_type(t) || t == kOracleTypeLongRaw; }

CliColumn* loaded_column(TableHandle* main, int32_t i) {
    return &table_state(main)->statements[kStatementRead]->select_list.columns[i];
}

void note_shorter(const char* loaded, int32_t loaded_length, const char* existing, int32_t existing_length) {
    host_msg_issue_catalog(kMessageSetEngine, kMessageColumnShorter, 2, loaded, loaded_length + 1, existing,
                           existing_length + 1);
}

Status column_insert(const CliColumn& column, Status status) {
    host_msg_set_inserts(1, column.name, static_cast<int32_t>(column.name_length) + 1);
    return status;
}

// open, verbatim name, SELECT of all columns and describe of a handle.
Status describe_handle(LoadContext* context, TableHandle* handle, bool set_name) {
    Status s = load_slot<GateTableFn>(context, kSlotGateOpenStatement)(handle);
    if (s != 0) return s;
    table_state(handle)->flags |= kTableVerbatimName;
    if (set_name) {
        s = dbl_set_table_name(context, handle);
        if (s != 0) return s;
    }
    s = load_slot<TableFn>(context, kSlotOrqall)(handle);
    if (s != 0) return s;
    return load_slot<GateDescribeFn>(context, kSlotGateDescribe)(handle, kTableLoadDescribeMode);
}

// Compares the created table's columns, by position, with the loaded ones.
Status check_created(TableHandle* main, TableHandle* created) {
    const ColumnList* described = created->columns;
    ColumnList* loaded = main->columns;
    for (int32_t i = 0; i < described->visible_count && i < loaded->visible_count; ++i) {
        CliColumn& e = *described->items[i].column;
        CliColumn& l = *loaded_column(main, i);
        const BindItem& item = loaded->items[i];
        uint16_t type = e.oracle_type;
        if (created_character_type(type)) {
            type = kOracleTypeVarchar2;
            if (e.data_size == 0) e.data_size = static_cast<uint16_t>(item.value_length);
        }
        // A loaded character column counts as one type too, whichever
        // character code its ACDATA record carries.
        const uint16_t loaded_type = created_character_type(l.oracle_type) ? kOracleTypeVarchar2 : l.oracle_type;
        if (type != loaded_type) return column_insert(l, kStatusLoadCreatedTypeDiffers);
        if (type == kOracleTypeVarchar2 && e.data_size < item.value_length) {
            note_shorter(item.name, item.name_length, e.name, static_cast<int32_t>(e.name_length));
            l.data_size = e.data_size;
            l.oracle_type = e.oracle_type;
            l.buffer_length = e.buffer_length;
            l.external_type = e.external_type;
        }
    }
    return 0;
}

Status create_and_check(LoadContext* context) {
    TableHandle* main = context->state->main;
    Status s = load_slot<TableFn>(context, kSlotOrovar)(main);
    if (s == 0) s = load_slot<TableFn>(context, kSlotOroload)(main);
    if (s != 0) return s;

    TableHandle* created = nullptr;
    s = load_slot<GateAllocTableHandleFn>(context, kSlotGateAllocTableHandle)(&created, load_engine(context), main->pool);
    if (s != 0) return s;
    created->open_flags = main->open_flags;
    created->pool = main->pool;
    created->dataset_options = main->dataset_options;
    created->request = main->request;
    created->name_given = main->name_given;
    created->name_dbms = main->name_dbms;

    // The second handle is given back on every path, so that a failed check
    // leaves no statement open on the connection.
    s = describe_handle(context, created, false);
    if (s == 0) s = check_created(main, created);
    Status close = 0;
    Status free = 0;
    if (created->state != nullptr) {
        close = load_slot<GateTableFn>(context, kSlotGateCloseStatement)(created);
        free = load_slot<GateTableFn>(context, kSlotGateFreeStatement)(created);
    }
    load_slot<GateFreeTableHandleFn>(context, kSlotGateFreeTableHandle)(created);
    if (s != 0) return s;
    return close != 0 ? close : free;
}

// How an existing column E takes the loaded column L of the same name.
Status match_types(CliColumn& l, CliColumn& e, BindItem& loaded_item) {
    const uint16_t tl = l.oracle_type;
    const uint16_t te = e.oracle_type;
    const bool characters = load_character_type(tl) && load_character_type(te);
    if (tl == te || characters) {
        if (characters && e.data_size < l.data_size)
            note_shorter(l.name, static_cast<int32_t>(l.name_length), e.name, static_cast<int32_t>(e.name_length));
        return 0;
    }
    if (te == kOracleTypeDate && tl == kOracleTypeNumber) {
        loaded_item.date_class = kDateClassDate;
        l.oracle_type = kOracleTypeDate;
        l.external_type = kDefineTypeDate;
        l.data_size = e.data_size;
        l.buffer_length = e.data_size;
        return 0;
    }
    return column_insert(l, kStatusLoadTypesIncompatible);
}

Status match_existing(LoadContext* context) {
    LoadState* state = context->state;
    TableHandle* main = state->main;
    // A second dblct of the run replaces the handle of the first.
    Status s = dbl_release_append(context);
    if (s != 0) return s;
    TableHandle* append = nullptr;
    s = load_slot<GateAllocTableHandleFn>(context, kSlotGateAllocTableHandle)(&append, load_engine(context),
                                                                              context->allocator);
    if (s != 0) return s;
    state->append = append;
    state->append_laid_out = 0;
    append->request = main->request;
    append->dataset_options = main->dataset_options;
    append->pool = main->pool;
    s = describe_handle(context, append, true);
    if (s != 0) return s;

    ColumnList* existing = append->columns;
    ColumnList* loaded = main->columns;
    const int32_t described = existing->visible_count;
    const int32_t count = loaded->visible_count;
    state->column_map = static_cast<int32_t*>(load_alloc(context, sizeof(int32_t) * static_cast<size_t>(described + 1)));
    auto* matches = static_cast<int32_t*>(load_alloc(context, sizeof(int32_t) * static_cast<size_t>(count + 1)));
    if (state->column_map == nullptr || matches == nullptr) return kStatusOutOfMemory;
    // The match list takes the place of ZELGATE's identity map, from the
    // same pool.
    if (existing->index_map != nullptr) pool_free(append->pool, existing->index_map, -1, 0);
    existing->index_map = matches;
    existing->matched_count = 0;
    int32_t matched = 0;

    for (int32_t i = 0; i < described; ++i) {
        BindItem& item = existing->items[i];
        CliColumn& e = *item.column;
        state->column_map[i] = -1;
        for (int32_t j = 0; j < count; ++j) {
            CliColumn& l = *loaded_column(main, j);
            if (compare_collated_padded(l.name, static_cast<int32_t>(l.name_length), e.name,
                                        static_cast<int32_t>(e.name_length), 0) != 0)
                continue;
            BindItem& loaded_item = loaded->items[j];
            if (e.data_size == 0) {
                e.data_size = l.data_size;
                e.buffer_length = static_cast<uint32_t>(e.data_size) + 4;
                item.value_length = loaded_item.value_length;
            }
            s = match_types(l, e, loaded_item);
            if (s != 0) return s;
            item.format_name = loaded_item.format_name;
            item.format_name_length = loaded_item.format_name_length;
            item.date_class = loaded_item.date_class;
            state->column_map[i] = j;
            matches[matched++] = i;
            break;
        }
    }
    if (matched == 0) {
        host_msg_set_inserts(1, append->name_given.text, append->name_given.length + 1);
        return kStatusLoadNoColumnMatches;
    }
    existing->matched_count = matched;
    return 0;
}

}  // namespace

Status dblct(LoadContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: dblct()");
    Status s = load_ready(context);
    if (s != 0) return s;
    LoadState* state = context->state;
    if (state->connected == 0) {
        s = dbl_connect(context);
        if (s != 0) return s;
    }
    s = dbl_setup_columns(context, state->main);
    if (s != 0) return s;
    return context->append != 0 ? match_existing(context) : create_and_check(context);
}
