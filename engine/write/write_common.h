// What the write call-backs share: the suite's column count of a
// ColumnList and the identifier-quote rule for column names.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/core/gate_records.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/table_state.h"

// The columns the suite sees; never more than the BindItems the list holds.
inline int32_t column_list_count(const ColumnList* list) {
    if (list == nullptr || list->items == nullptr) return 0;
    return std::max(0, std::min(list->visible_count, list->total_count));
}

// Column names are quoted, except on an output-mapped table whose data set
// does not ask to keep them as they are.
inline bool quote_column_names(const TableHandle* table) {
    const TableState* state = table_state(table);
    return state == nullptr || (state->flags & kTableOutputMapped) == 0 ||
           option_is(common_option(table->dataset_options, kComDsKeepNames), "YES");
}

// A name Oracle takes without quotes: a letter first, then letters, digits,
// '_', '$' and '#' (bytes above 0x7F count as letters). Anything else is
// quoted whatever the quoting rule says, so that a column name or label can
// never add SQL of its own to a statement.
inline bool plain_identifier(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) return false;
    for (int32_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
        const bool other = (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
        if (!letter && (i == 0 || !other)) return false;
    }
    return true;
}

// Whether a column name is written in identifier quotes.
inline bool quote_column_name(const TableHandle* table, const char* name, int32_t length) {
    return quote_column_names(table) || !plain_identifier(name, length);
}

// The columns a call writes: the ColumnList's mapped columns through its
// index map when it has a mapped count, else all its columns in order.
struct WrittenColumns {
    ColumnList* list = nullptr;
    int32_t count = 0;
    bool mapped = false;

    BindItem* item(int32_t i) const {
        if (!mapped) return &list->items[i];
        const int32_t at = list->index_map[i];
        return at >= 0 && at < list->total_count ? &list->items[at] : nullptr;
    }
};

inline WrittenColumns written_columns(TableHandle* table) {
    WrittenColumns w;
    w.list = table->columns;
    TableState* state = table_state(table);
    if (w.list != nullptr && w.list->items != nullptr && w.list->matched_count > 0 && w.list->index_map != nullptr) {
        w.mapped = true;
        w.count = w.list->matched_count;
        state->flags |= kTableInsertByIndexMap;
    } else {
        w.count = column_list_count(w.list);
        state->flags &= ~kTableInsertByIndexMap;
    }
    return w;
}
