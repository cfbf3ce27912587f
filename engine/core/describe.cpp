// Describe call-backs. ZELGATE calls them in the order the data need:
// ornvar (the count) before ordesca (count CliColumns) before ordesc (which
// fills them) before ordtfmt; ordesct after the last use of the columns.
#include "engine/core/describe.h"

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_lock.h"
#include "engine/core/gate_services.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/sql_text_common.h"

namespace {

// Answers ZELGATE's describe requests for a table's read statement, and gives out column names and
// define types. The shared state is the statement's select_list: ornvar stores its count, ordesca
// allocates that many CliColumns, ordesc has the client fill them and points the table's BindItems
// at them, and ordesct gives the array back. orcolnm and orclnam read names through BindItems,
// which point into such arrays and must not be used once the array is freed. The two client calls
// run under the connection lock. choose_define_type stands apart and works on a single column.
constexpr uint32_t kColumnAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;
constexpr uint32_t kColumnFreeFlags = 0;

// A call on a table whose read statement or connection is missing.
constexpr Status kStatusNoReadStatement = kStatusUnknownRequest;

// The blanks at both ends let these words follow a name or keyword directly.
constexpr char kNullsFirstWords[] = " NULLS FIRST ";
constexpr char kNullsLastWords[] = " NULLS LAST ";

// The failure of a client call, with the DBMS text as the one insert;
// ZELGATE's own failure to format the text wins.
Status describe_failure(TableHandle* t, int32_t native_code) {
    Status s = table_format_dbms_error(t, native_code);
    if (s != 0) return s;
    host_msg_set_inserts(1, t->error.formatted, t->error.formatted_length);
    return kStatusDescribeFailed;
}

Status column_number_refused(int32_t n) {
    // The insert is the number's four raw bytes, not its decimal text.
    host_msg_set_inserts(1, reinterpret_cast<const char*>(&n), static_cast<int32_t>(sizeof n));
    return kStatusColumnBeyondList;
}

// Null when the table has no request, so callers must test the result before they lock the
// connection.
ConnectionRecord* table_connection(const TableHandle* t) {
    return t->request != nullptr ? t->request->connection : nullptr;
}

bool character_semantics(const TableHandle* t) { return (t->length_flags & kLengthFlagCharacters) != 0; }

}  // namespace

Status ordesci(TableHandle*) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordesci()");
    return 0;
}

Status ornvar(TableHandle* t) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ornvar()");
    EngineStatement* read = read_statement(t);
    ConnectionRecord* connection = table_connection(t);
    if (read == nullptr || connection == nullptr) return kStatusNoReadStatement;
    const EngineHandle engine = table_engine(t);

    // A local takes the count, so a failed call leaves the statement's previous count unchanged.
    uint32_t count = 0;
    Status s = connection_lock_enter(engine, connection);
    if (s != 0) return s;
    int32_t r = host_cli<CliParamCountFn>(kCliSlotParamCount)(&connection->client, &read->client, &count);
    // Released before the result is tested, so a failing call does not leave the connection
    // locked.
    connection_lock_leave(engine, connection);
    if (r != 0) return describe_failure(t, r);

    if (trace_entry_on()) host_trace_printf("ORACLE: No. of columns : %d", static_cast<int32_t>(count));
    read->select_list.count = count;
    if (ColumnList* list = t->columns) {
        list->total_count = static_cast<int32_t>(count);
        // An update open selects the ROWID last; the suite does not see it.
        bool hidden_rowid = is_update_open(t) && (read->flags & kStmtHiddenRowid) != 0 && count > 0;
        // With 5 selected columns and a hidden ROWID, total_count is 5 and visible_count is 4, so
        // orcolnm refuses number 5.
        list->visible_count = static_cast<int32_t>(hidden_rowid ? count - 1 : count);
    }
    return 0;
}

Status ordesca(TableHandle* t) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordesca()");
    EngineStatement* read = read_statement(t);
    if (read == nullptr) return kStatusNoReadStatement;
    // The count must stay as it is until ordesct: a larger one would let the describe run past the
    // array, and ordesct computes the size to free from it.
    size_t bytes = sizeof(CliColumn) * read->select_list.count;
    auto* columns = static_cast<CliColumn*>(pool_alloc(t->pool, bytes, kColumnAllocFlags));
    // Stored before it is tested: after a failed allocation the pointer is null and ordesc refuses
    // the statement.
    read->select_list.columns = columns;
    return columns != nullptr ? 0 : kStatusOutOfMemory;
}

Status ordesc(TableHandle* t) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordesc()");
    EngineStatement* read = read_statement(t);
    ConnectionRecord* connection = table_connection(t);
    if (read == nullptr || connection == nullptr || read->select_list.columns == nullptr)
        return kStatusNoReadStatement;
    const EngineHandle engine = table_engine(t);
    CliColumnSet* set = &read->select_list;
    // The flag travels inside the set, so it has to be in place before the client call.
    if (is_update_open(t)) set->flags |= kCliSetForUpdate;

    Status s = connection_lock_enter(engine, connection);
    if (s != 0) return s;
    int32_t r = host_cli<CliDescribeColumnsFn>(kCliSlotDescribeColumns)(&connection->client, &read->client, set);
    connection_lock_leave(engine, connection);
    if (trace_dbms_on()) host_trace_printf("ORACLE: DESCRIBE on ORACLE_%d", read->statement_number);
    if (r != 0) return describe_failure(t, r);

    ColumnList* list = t->columns;
    // A table without BindItems still succeeds; the statement's columns are filled and only the
    // wiring is left out.
    if (list == nullptr || list->items == nullptr) return 0;
    // Sizes count characters for the suite when it asks; a CHAR column keeps
    // its byte size. A client width below 1 divides by nothing.
    const int32_t client_width = connection->client.client_bytes_per_char;
    const uint32_t described = set->count;
    // Stops at the shorter of the two counts, which are kept in separate records. A hidden ROWID
    // is wired too, since total_count includes it.
    for (int32_t i = 0; i < list->total_count && static_cast<uint32_t>(i) < described; ++i) {
        BindItem* item = &list->items[i];
        CliColumn* column = &set->columns[i];
        // A pointer into the statement's array, not a copy, so it is valid only until ordesct
        // frees that array.
        item->column = column;
        if (column->nullable == 0) item->flags |= kBindNotNull;
        // A VARCHAR2 of 120 bytes with 4 bytes per client character becomes 30; with a width of 1
        // the size stays 120.
        if (character_semantics(t) && column->oracle_type == kOracleTypeVarchar2 && client_width > 1)
            column->data_size = static_cast<uint16_t>(column->data_size / client_width);
    }
    return 0;
}

Status ordesct(TableHandle* t) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordesct()");
    EngineStatement* read = read_statement(t);
    if (read == nullptr || read->select_list.columns == nullptr) return 0;
    pool_free(t->pool, read->select_list.columns, static_cast<int64_t>(sizeof(CliColumn) * read->select_list.count),
              kColumnFreeFlags);
    // Cleared so that a repeated call finds nothing to free, and ordesc refuses to run until
    // ordesca has allocated again.
    read->select_list.columns = nullptr;
    return 0;
}

Status orcolnm(ColumnList* list, int32_t n, ColumnNameOut* out) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcolnm()");
    // The limit is visible_count, not total_count, which keeps a hidden ROWID from being named. An
    // item not yet wired to a column gets the same refusal as a number out of range.
    if (list == nullptr || n < 1 || n > list->visible_count || list->items == nullptr ||
        list->items[n - 1].column == nullptr)
        return column_number_refused(n);
    const CliColumn* column = list->items[n - 1].column;
    out->length = static_cast<int32_t>(column->name_length);
    out->zero = 0;
    out->name = column->name;
    return 0;
}

Status orclnam(TableHandle* t, int32_t n, SqlTextBuffer* buffer, uint32_t flags) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orclnam()");
    // The alternate list is used only if the flag asks for it and the table has one; otherwise the
    // table's own columns serve.
    const ColumnList* list =
        (flags & kColumnNameFromAlternate) != 0 && t->alternate_columns != nullptr ? t->alternate_columns : t->columns;
    if (list == nullptr || n < 1 || n > list->visible_count || list->items == nullptr ||
        list->items[n - 1].column == nullptr)
        return column_number_refused(n);
    const CliColumn* column = list->items[n - 1].column;

    // Names are quoted, except on an output-mapped table whose data set does
    // not ask to keep them as they are.
    const TableState* state = table_state(t);
    // A table without a TableState is quoted as well, so the option is read only for output-mapped
    // tables.
    bool quote = state == nullptr || (state->flags & kTableOutputMapped) == 0 ||
                 option_is(common_option(table_dataset_options(t), kComDsKeepNames), "YES");
    const bool suite_null_order = state != nullptr && (state->flags & kTableSuiteNullOrder) != 0;

    SqlAppender sql(table_engine(t), buffer);
    sql.add_identifier(column->name, static_cast<int32_t>(column->name_length), quote);
    // Ascending is the SQL default and needs no keyword. Oracle puts nulls last when ascending and
    // first when descending; the added words reverse both, so a descending column X becomes "X"
    // DESC NULLS LAST.
    if ((flags & kColumnNameAscending) != 0 && suite_null_order) sql.add_literal(kNullsFirstWords);
    if ((flags & kColumnNameDescending) != 0) {
        sql.add(kKwBlank);
        sql.add(kKwDesc);
        if (suite_null_order) sql.add_literal(kNullsLastWords);
    }
    return sql.status();
}

