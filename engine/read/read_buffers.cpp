// orgbfi and orgbft: the read statement's row arrays between describe and
// execute, and after the read.
#include "engine/read/read_buffers.h"

#include <algorithm>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/fetch.h"

namespace {

constexpr int64_t kKilobyte = 1024;
constexpr int64_t kLargestRows = 2147483647;
// A fetch of zero rows would report an empty table as read.
constexpr int64_t kFewestRows = 1;
// The pool's free flag for a block whose recorded size is negative.
constexpr uint32_t kFreeUnknownSize = 4;
constexpr uint32_t kFreeKnownSize = 0;

int64_t option_number(const OptionEntry* entry) {
    return entry != nullptr && entry->value != nullptr ? option_value_number(entry->value) : 0;
}

bool user_gave(const OptionEntry* entry) { return entry != nullptr && entry->user_given != 0; }

void free_row_array(HostPool* pool, void** array, int32_t* size) {
    if (*array != nullptr) pool_free(pool, *array, *size, *size < 0 ? kFreeUnknownSize : kFreeKnownSize);
    *array = nullptr;
    *size = 0;
}

}  // namespace

uint32_t read_rows_per_buffer(const TableHandle* table, int64_t row_size) {
    const OptionSet* dataset = table->dataset_options;
    const OptionSet* libname = table->request->options;
    const OptionEntry* dataset_buffsize = engine_option(dataset, kDsBuffsize);
    const OptionEntry* libname_buffsize = engine_option(libname, kLibBuffsize);
    int64_t rows = option_given(dataset_buffsize) ? option_number(dataset_buffsize) : option_number(libname_buffsize);

    // Narrow rows fetch in larger arrays within the memory budget, unless the
    // user chose the rows; the budget is computed wide, so that a large
    // READBUFF_MEMORYSIZE cannot wrap.
    if (!user_gave(dataset_buffsize) && !user_gave(libname_buffsize)) {
        int64_t budget = option_number(engine_option(libname, kLibReadbuffMemorysize)) * kKilobyte;
        if (budget != 0 && row_size > 0 && row_size < budget) {
            int64_t by_memory = budget / row_size;
            if (by_memory <= kLargestRows) rows = std::max(rows, by_memory);
        }
    }
    return static_cast<uint32_t>(std::clamp(rows, kFewestRows, kLargestRows));
}

Status orgbfi(TableHandle* table, void** row_buffer) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orgbfi()");
    // Every column counts towards the row size; only a value pointer that
    // ZELGATE left empty is pointed into the row.
    int64_t row_size = 0;
    if (row_buffer != nullptr && *row_buffer != nullptr && table->columns != nullptr) {
        ColumnList* list = table->columns;
        for (int32_t i = 0; i < list->total_count; ++i) {
            BindItem& item = list->items[i];
            if (item.value == nullptr) item.value = static_cast<char*>(*row_buffer) + item.row_offset;
            row_size += item.value_length;
        }
    }

    TableState* state = table_state(table);
    EngineStatement* read = state != nullptr ? state->statements[kStatementRead] : nullptr;
    if (read == nullptr) return kStatusUnknownRequest;
    // A read in progress keeps its arrays.
    if (read->open_flag == 0) return 0;
    read->rows_per_buffer = read_rows_per_buffer(table, row_size);
    return orubuf(table, kStatementRead, kRowArraySelectList, kRowArrayModeBuffer);
}

Status orgbft(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orgbft()");
    TableState* state = table_state(table);
    EngineStatement* read = state != nullptr ? state->statements[kStatementRead] : nullptr;
    if (read == nullptr || read->open_flag == 0) return 0;
    // An I/O thread that still reads ahead fetches into these arrays.
    if (read->read_ahead != nullptr) end_read(table, nullptr, nullptr);
    orufbuf(table, kStatementRead, kRowArraySelectList, kRowArrayModeBuffer);
    CliColumnSet& set = read->select_list;
    free_row_array(table->pool, &set.values, &set.values_size);
    free_row_array(table->pool, &set.indicators, &set.indicators_size);
    free_row_array(table->pool, &set.lengths, &set.lengths_size);
    return 0;
}
