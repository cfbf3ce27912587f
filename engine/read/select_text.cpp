// SELECT text for ZELGATE: orqall writes a whole query of all columns;
// orqacol, orqacls, orqany, orqsub and orqsub2 write the pieces of a query
// that ZELGATE builds itself.
#include "engine/read/select_text.h"

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/read/sql_text_common.h"
#include "engine/read/table_reference.h"

namespace {

constexpr char kFetchFirstWords[] = " FETCH FIRST ";
constexpr char kRowsOnlyWords[] = " ROWS ONLY";
constexpr int32_t kRowLimitWidth = 20;

// A call on a table whose read statement was never opened.
constexpr Status kStatusNoReadStatement = kStatusUnknownRequest;

// Whether ZELGATE's query orders or groups its rows: its own mark, or the
// data set's ORDER BY text. A text that cannot be analysed counts as one
// that does.
bool query_orders_or_groups(const TableHandle* t) {
    if (t->order_group_mark != 0) return true;
    const OptionEntry* order_by = common_option(table_dataset_options(t), kComDsOrderBy);
    if (!option_given(order_by)) return false;
    const OptionText* text = option_sql_text(order_by);
    SqlTextSummary summary{};
    auto analyse = engine_slot_fn<GateAnalyseSqlTextFn>(table_engine(t), kSlotGateAnalyseSqlText);
    Status s = analyse(text != nullptr && text->text != nullptr ? text->text : "",
                       text != nullptr && text->text != nullptr ? text->length : 0, &summary);
    return s != 0 || summary.has_order_by != 0 || summary.has_group_by != 0;
}

// FETCH FIRST n ROWS ONLY for the suite's row limit, on servers that take
// it, unless the data set turns it off. With check_order, a query that
// orders or groups its rows gets none (the limit would apply before them).
void append_fetch_first(const TableHandle* t, SqlAppender& sql, bool check_order) {
    const int64_t limit = t->row_limit;
    if (!server_takes_fetch_first(t) || limit <= 0) return;
    const OptionEntry* fetch_first = common_option(table_dataset_options(t), kComDsFetchFirst);
    if (option_given(fetch_first) && !option_is(fetch_first, "YES")) return;
    if (check_order && query_orders_or_groups(t)) {
        if (trace_entry_on())
            host_trace_printf(
                "ORACLE: ORDER/GROUP BY specified.  Could not generate FETCH FIRST n ROWS ONLY clause");
        return;
    }
    char field[kRowLimitWidth];
    if (format_int64_right(limit, field, kRowLimitWidth) != 0) return;
    sql.add_literal(kFetchFirstWords);
    sql.add(field, kRowLimitWidth);
    sql.add_literal(kRowsOnlyWords);
}

// The data set's hints, between blanks, when given.
void append_hints(const TableHandle* t, SqlAppender& sql) {
    const OptionEntry* hints = engine_option(table_dataset_options(t), kDsHints);
    if (!option_given(hints)) return;
    sql.add(kKwBlank);
    if (const OptionText* text = option_sql_text(hints)) sql.add(*text);
    sql.add(kKwBlank);
}

// Column names are quoted, except those of an output-mapped table unless
// the data set keeps names as they are.
bool quote_column_names(const TableHandle* t) {
    if (t->state == nullptr || (t->state->flags & kTableOutputMapped) == 0) return true;
    return option_is(common_option(table_dataset_options(t), kComDsKeepNames), "YES");
}

}  // namespace

Status orqall(TableHandle* t) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqall()");
    EngineStatement* read = read_statement(t);
    if (read == nullptr) return kStatusNoReadStatement;
    const EngineHandle engine = table_engine(t);
    Status s = engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset)(&read->sql);
    if (s != 0) return s;

    SqlAppender sql(engine, &read->sql);
    sql.add(kKwSelect);
    append_hints(t, sql);
    sql.add(kKwStar);
    sql.add(kKwBlank);
    sql.add(kKwFrom);
    if (!sql.ok()) return sql.status();
    s = engine_slot_fn<AppendTableReferenceFn>(engine, kSlotAppendTableReference)(t, &read->sql);
    if (s != 0) return s;
    append_fetch_first(t, sql, /*check_order=*/true);
    return sql.status();
}

Status orqacol(TableHandle* t, int32_t count, SqlTextBuffer* buffer) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqacol()");
    const EngineHandle engine = table_engine(t);
    const ColumnList* list = t->alternate_columns != nullptr ? t->alternate_columns : t->columns;
    SqlAppender sql(engine, buffer);
    append_hints(t, sql);
    const bool quote = quote_column_names(t);
    for (int32_t i = 0; i < count && sql.ok(); ++i) {
        const CliColumn* column = list->items[list->index_map[i]].column;
        if (i > 0) sql.add(kKwComma);
        sql.add(kKwBlank);
        sql.add_identifier(column->name, static_cast<int32_t>(column->name_length), quote);
    }
    if (is_update_open(t)) {
        if (count > 0) sql.add(kKwComma);
        sql.add(kKwBlank);
        sql.add(sql_keywords(engine).rowid);
        // The ROWID is the last select item; the describe leaves it out of
        // the columns it reports.
        EngineStatement* read = read_statement(t);
        if (sql.ok() && read != nullptr) read->flags |= kStmtHiddenRowid;
    }
    return sql.status();
}

Status orqacls(TableHandle* t, void*, SqlTextBuffer* buffer) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqacls()");
    const EngineHandle engine = table_engine(t);
    SqlAppender sql(engine, buffer);
    if (is_update_open(t)) {
        const OptionEntry* lock_type = common_dataset_or_libname(t, kComDsUpdateLockType, kComLibUpdateLockType);
        if (!option_is(lock_type, "NOLOCK")) {
            sql.add(kKwBlank);
            sql.add(kKwFor);
            sql.add(kKwUpdate);
            if (option_is(engine_option(table_libname_options(t), kLibLockwait), "NO")) {
                sql.add(kKwBlank);
                sql.add(sql_keywords(engine).nowait);
            }
        }
    }
    append_fetch_first(t, sql, /*check_order=*/false);
    return sql.status();
}

Status orqany(TableHandle* t, const char* text, int32_t length) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqany()");
    EngineStatement* read = read_statement(t);
    if (read == nullptr) return kStatusNoReadStatement;
    return engine_slot_fn<GateSqlbufAppendToFn>(table_engine(t), kSlotGateSqlbufAppendTo)(
        text, static_cast<int64_t>(length), &read->sql);
}

Status orqsub(TableHandle* t, const char* text, int32_t length) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqsub()");
    EngineStatement* read = read_statement(t);
    if (read == nullptr) return kStatusNoReadStatement;
    return engine_slot_fn<GateSubqueryFn>(table_engine(t), kSlotGateSubquery)(t, &read->sql, text, length);
}

Status orqsub2(TableHandle* t, const char* text, int32_t length, const GateSubqueryRequest* request) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqsub2()");
    EngineStatement* read = read_statement(t);
    if (read == nullptr) return kStatusNoReadStatement;
    const EngineHandle engine = table_engine(t);
    auto subquery = engine_slot_fn<GateSubqueryRepeatFn>(engine, kSlotGateSubqueryRepeat);
    SqlAppender sql(engine, &read->sql);
    const int32_t count = request != nullptr ? request->count : 0;
    for (int32_t i = 0; i < count; ++i) {
        Status s = subquery(t, &read->sql, text, length, i == 0 ? 1 : 0);
        if (s != 0) return s;
        if (i + 1 < count) {
            sql.add(sql_keywords(engine).union_all);
            if (!sql.ok()) return sql.status();
        }
    }
    return 0;
}
