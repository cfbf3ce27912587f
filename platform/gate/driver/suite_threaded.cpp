// ZELGATE's driving of a threaded read through the engine's call-back
// slots, its threads on std::thread.
#include "platform/gate/driver/suite_threaded.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"

namespace {

using PrepareFn = Status (*)(TableHandle* table, XotReadRequest* read);
using PlanFn = Status (*)(TableHandle* table, int32_t* mode, int32_t* count, XotPlanRequest* plan);
using OpenFn = Status (*)(TableHandle* table, XotThreadRequest* thread);
using DeliverFn = Status (*)(XotThreadRequest* thread);
using TableFn = Status (*)(TableHandle* table);
using TextFn = Status (*)(TableHandle* table, const char* text, int32_t length);

constexpr Status kNoMoreRows = status_from_bits(0x803FC064u);

template <typename Fn>
Fn slot(EngineHandle engine, int number) {
    return engine_slot_fn<Fn>(engine, number);
}

std::string text_of(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) return std::string();
    return std::string(text, static_cast<size_t>(length));
}

// ZELGATE's condition of thread k of n on the MOD column; the first thread
// also takes the rows whose column is NULL.
std::string mod_condition(const std::string& column, int32_t k, int32_t n, bool nullable) {
    std::string quoted = "\"" + column + "\"";
    std::string condition = "MOD(ABS(" + quoted + "), " + std::to_string(n) + ") = " + std::to_string(k);
    if (nullable && k == 0) condition = "(" + condition + " OR " + quoted + " IS NULL)";
    return " WHERE " + condition;
}

// The visible columns of one delivered row.
SuiteRow row_values(const ColumnList* list, const uint8_t* row) {
    SuiteRow values;
    for (int32_t i = 0; i < list->matched_count; ++i) {
        const BindItem& item = list->items[list->index_map[i]];
        values.push_back(suite_value_at(item, row + item.row_offset));
    }
    return values;
}

struct ThreadRun {
    XotThreadRequest request{};
    SuiteThreadOutcome outcome;
    std::promise<void> opened;
    std::thread thread;
};

// One thread's road: open (the driver waits for it), deliveries until no
// row remains, close.
void run_thread(EngineHandle engine, TableHandle* table, const ColumnList* list, ThreadRun* run) {
    XotThreadRequest& request = run->request;
    SuiteThreadOutcome& out = run->outcome;
    out.open_status = slot<OpenFn>(engine, kSlotOryotopn)(table, &request);
    out.row_buffer_size = request.row_buffer_size;
    run->opened.set_value();
    if (out.open_status == 0) {
        request.open_marker = 1;
        for (;;) {
            Status s = slot<DeliverFn>(engine, kSlotXotConnectExecute)(&request);
            if (s == kNoMoreRows) break;
            if (s != 0) {
                out.read_status = s;
                out.native_code = request.native_code;
                out.message_kind = request.message_kind;
                out.message = text_of(request.message, request.message_length);
                if (request.message_kind == kXotMessageDbmsWithSql)
                    out.message_sql = text_of(request.sql, request.sql_length - 1);
                break;
            }
            out.deliveries.push_back(request.rows_delivered);
            const auto* buffer = static_cast<const uint8_t*>(request.row_buffer);
            for (int32_t j = 0; j < request.rows_delivered; ++j)
                out.rows.push_back(row_values(list, buffer + static_cast<size_t>(j) * request.read->row_length));
        }
    }
    out.close_status = slot<OpenFn>(engine, kSlotXotClose)(table, &request);
}

// Writes thread k's query into the read statement's text.
Status write_thread_query(EngineHandle engine, TableHandle* table, const SuiteThreadedResult& plan, int32_t k,
                          int32_t threads) {
    Status s = slot<TableFn>(engine, kSlotOrqall)(table);
    if (s != 0 || plan.mode != kXotModeByMod) return s;
    const ColumnList* list = table->alternate_columns != nullptr ? table->alternate_columns : table->columns;
    const CliColumn* column = list->items[plan.mod_column - 1].column;
    const std::string condition = mod_condition(text_of(column->name, static_cast<int32_t>(column->name_length)), k,
                                                threads, plan.mod_nullable);
    return slot<TextFn>(engine, kSlotOrqany)(table, condition.data(), static_cast<int32_t>(condition.size()));
}

// The threads of the plan, started one after another; each open ends
// before the next query is written. The first failure of any thread.
Status run_threads(EngineHandle engine, TableHandle* table, XotReadRequest* read, SuiteThreadedResult* result,
                   int32_t threads) {
    const ColumnList* list = table->alternate_columns != nullptr ? table->alternate_columns : table->columns;
    std::vector<std::unique_ptr<ThreadRun>> runs;
    Status first = 0;
    for (int32_t k = 0; k < threads; ++k) {
        Status s = write_thread_query(engine, table, *result, k, threads);
        if (s != 0) {
            first = s;
            break;
        }
        auto run = std::make_unique<ThreadRun>();
        run->request.read = read;
        run->request.thread_id = k + 1;
        run->outcome.thread_id = k + 1;
        const EngineStatement* statement = table->state->statements[kStatementRead];
        run->outcome.sql = text_of(statement->sql.text, statement->sql.length);
        std::future<void> opened = run->opened.get_future();
        run->thread = std::thread(run_thread, engine, table, list, run.get());
        opened.wait();
        runs.push_back(std::move(run));
    }
    for (auto& run : runs) {
        run->thread.join();
        const SuiteThreadOutcome& out = run->outcome;
        for (Status s : {out.open_status, out.read_status, out.close_status})
            if (first == 0 && s != 0) first = s;
        result->threads.push_back(out);
    }
    return first;
}

}  // namespace

Status suite_threaded_read(SuiteEngine* engine, SuiteLibrary* library, const std::string& name,
                           const SuiteThreadedSetup& setup, SuiteThreadedResult* result) {
    *result = SuiteThreadedResult{};
    const EngineHandle handle = engine->engine;
    SuiteTableOptions table;
    Status s = suite_table_options(engine, library, setup.dataset_options, &table);
    if (s == 0) s = suite_table_open(&table, name);
    if (s == 0 && setup.character_semantics) table.table->length_flags |= kLengthFlagCharacters;
    if (s == 0) s = suite_table_query_all(&table);
    bool described = false;
    if (s == 0) {
        s = suite_read_describe(&table);
        described = true;
    }

    XotReadRequest read{};
    bool prepared = false;
    if (s == 0) {
        // ZELGATE's row of the query's columns, and the count of them.
        TableHandle* t = table.table;
        ColumnList* list = t->columns;
        list->matched_count = list->visible_count;
        t->row_length = static_cast<int32_t>(suite_row_bytes(list));
        result->columns = suite_read_columns(&table);
        read.pre_statement = setup.pre_statement.empty() ? nullptr : setup.pre_statement.c_str();
        read.post_statement = setup.post_statement.empty() ? nullptr : setup.post_statement.c_str();
        read.post_error = &t->error;
        s = result->prepare_status = slot<PrepareFn>(handle, kSlotXotPrepare)(t, &read);
        prepared = true;
    }
    if (s == 0) {
        TableHandle* t = table.table;
        result->row_length = read.row_length;
        int32_t mode = setup.mode;
        int32_t count = 0;
        XotPlanRequest plan{};
        s = result->plan_status = slot<PlanFn>(handle, kSlotXotPartitionPlan)(t, &mode, &count, &plan);
        result->mode = mode;
        result->partition_count = count;
        result->mod_column = plan.column_number;
        result->mod_nullable = (plan.flags & kXotPlanNullable) != 0;
        result->request_flags = t->request_flags;
        if (s == 0 && setup.before_threads != nullptr) setup.before_threads(t, setup.argument);
        // Any other mode leaves the read to ZELGATE's plain road.
        if (s == 0 && (mode == kXotModeByPartition || mode == kXotModeByMod)) {
            const int32_t threads = mode == kXotModeByPartition ? count : std::max(setup.mod_threads, 1);
            s = run_threads(handle, t, &read, result, threads);
        }
    }
    if (prepared) {
        Status r = slot<PrepareFn>(handle, kSlotXotFree)(table.table, &read);
        if (s == 0) s = r;
    }
    s = suite_read_close_table(&table, described, s);
    if (s != 0) result->message = suite_status_message(engine->host, s);
    return s;
}

std::vector<SuiteRow> suite_threaded_rows(const SuiteThreadedResult& result) {
    std::vector<SuiteRow> rows;
    for (const SuiteThreadOutcome& thread : result.threads) rows.insert(rows.end(), thread.rows.begin(), thread.rows.end());
    return rows;
}
