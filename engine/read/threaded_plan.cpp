// xot_partition_plan and xot_key_column: the split of a threaded read. The
// catalogue queries run on the library's connection through CliOps, on a
// statement of their own; a failed query only steers the plan.
#include "engine/read/threaded_plan.h"

#include <cstring>
#include <optional>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/statements.h"
#include "engine/read/constants.h"
#include "engine/read/sql_text_common.h"
#include "engine/read/threaded_records.h"

namespace {

constexpr uint32_t kFreeKnownSize = 0;
constexpr uint16_t kExternalTypeFloat = 4;
constexpr int8_t kScaleOfFloat = -127;
constexpr int32_t kOracleNoData = -1403;

constexpr char kAllViews[] = "ALL";
constexpr char kUserViews[] = "USER";
constexpr char kPartTables[] = "_PART_TABLES";
constexpr char kTabPartitions[] = "_TAB_PARTITIONS";
constexpr char kConstraints[] = "_CONSTRAINTS";
constexpr char kConsColumns[] = "_CONS_COLUMNS";
constexpr char kPartitionCount[] = "PARTITION_COUNT";
constexpr char kPartitionName[] = "PARTITION_NAME";
constexpr char kConstraintName[] = "CONSTRAINT_NAME";
constexpr char kConstraintType[] = "CONSTRAINT_TYPE";
constexpr char kPrimaryKeyType[] = "P";

// A counted piece of SQL text: a literal or an engine keyword.
struct Piece {
    const char* text;
    int32_t length;
};
template <size_t N>
constexpr Piece piece(const char (&literal)[N]) {
    return Piece{literal, static_cast<int32_t>(N - 1)};
}
template <size_t Chars>
Piece piece(const SqlKeyword<Chars>& keyword) {
    return Piece{keyword.text, keyword.length};
}

// A column whose values MOD() can split: an integer NUMBER that ZELGATE has
// not placed in generated SQL of its own.
bool is_integer_number(const BindItem* item) {
    const CliColumn* c = item->column;
    return c != nullptr && c->external_type == kExternalTypeFloat && c->precision != 0 && c->scale <= 0 &&
           c->scale != kScaleOfFloat && (item->second_flags & kBindSecondInGeneratedSql) == 0;
}

const ColumnList* query_columns(const TableHandle* t) {
    return t->alternate_columns != nullptr ? t->alternate_columns : t->columns;
}

// The owner the catalogue queries name: the data-set SCHEMA, else the
// Libname SCHEMA; upper-cased when the library does not quote names. With
// an owner the ALL_ views are read, else the USER_ views.
class CatalogueScope {
public:
    explicit CatalogueScope(TableHandle* t) : pool_(t->pool) {
        const OptionText* schema = option_sql_text(dataset_or_libname(t, kDsSchema, kLibSchema));
        if (option_sql_text_empty(schema)) return;
        length_ = schema->length;
        if (!option_is(common_option(table_libname_options(t), kComLibQuoteTableNames), "NO")) {
            text_ = schema->text;
            return;
        }
        // The option keeps its value as the user wrote it.
        copy_ = static_cast<char*>(pool_alloc(pool_, static_cast<size_t>(length_), 0));
        if (copy_ == nullptr) {
            failed_ = true;
            return;
        }
        std::memcpy(copy_, schema->text, static_cast<size_t>(length_));
        host_upcase(copy_, length_);
        text_ = copy_;
    }
    ~CatalogueScope() {
        if (copy_ != nullptr) pool_free(pool_, copy_, length_, kFreeKnownSize);
    }
    CatalogueScope(const CatalogueScope&) = delete;
    CatalogueScope& operator=(const CatalogueScope&) = delete;

    bool failed() const { return failed_; }
    bool has_owner() const { return text_ != nullptr && length_ > 0; }
    const char* text() const { return text_; }
    int32_t length() const { return length_; }

private:
    HostPool* pool_;
    const char* text_ = nullptr;
    char* copy_ = nullptr;
    int32_t length_ = 0;
    bool failed_ = false;
};

// One catalogue query of one column on the library's connection: its
// statement, text buffer, column and row arrays, given back by the
// destructor.
class CatalogueQuery {
public:
    explicit CatalogueQuery(TableHandle* t)
        : table_(t), engine_(table_engine(t)), ops_(&engine_globals(engine_)->cli_ops) {
        ConnectionRecord* connection = t->request != nullptr ? t->request->connection : nullptr;
        if (connection == nullptr) return;
        connection_ = &connection->client;
        context_ = CliCallContext{engine_, &connection->lock};
        statement_.error.message = message_;
        statement_.error.message_length = &message_length_;
        column_ = static_cast<CliColumn*>(pool_alloc(t->pool, sizeof(CliColumn), kPoolZeroFill));
        if (column_ == nullptr) return;
        std::memset(column_, 0, sizeof *column_);
        set_.count = 1;
        set_.columns = column_;
        if (engine_slot_fn<GateSqlbufCreateFn>(engine_, kSlotGateSqlbufCreate)(
                t->pool, &sql_, static_cast<int32_t>(engine_word32(engine_, kPropertyInitialSqlBufferSize))) != 0)
            return;
        sql_made_ = true;
        statement_made_ = cli_op<CliStmtAllocFn>(ops_, kCliOpStmtAlloc)(connection_, &statement_) == 0;
    }
    ~CatalogueQuery() {
        if (connection_ != nullptr) cli_op<CliStmtFreeFn>(ops_, kCliOpStmtFree)(nullptr, &statement_);
        if (sql_made_) engine_slot_fn<GateSqlbufFreeFn>(engine_, kSlotGateSqlbufFree)(&sql_);
        free_arrays();
        if (column_ != nullptr) pool_free(table_->pool, column_, sizeof *column_, kFreeKnownSize);
    }
    CatalogueQuery(const CatalogueQuery&) = delete;
    CatalogueQuery& operator=(const CatalogueQuery&) = delete;

    bool ready() const { return statement_made_; }

    // A fresh text: {SELECT} {blank} column {blank} {FROM} {blank} view
    // {blank} {WHERE} {blank} TABLE_NAME {=} {'} table {'}, and with an
    // owner {blank} {AND} {blank} owner_column {=} {'} owner {'}.
    void start(Piece column, Piece view, const CatalogueScope& scope, Piece owner_column) {
        engine_slot_fn<GateSqlbufResetFn>(engine_, kSlotGateSqlbufReset)(&sql_);
        appender_.emplace(engine_, &sql_);
        SqlAppender& q = *appender_;
        q.add(kKwSelect);
        q.add(kKwBlank);
        q.add(column.text, column.length);
        q.add(kKwBlank);
        q.add(kKwFrom);
        q.add(kKwBlank);
        if (scope.has_owner()) {
            q.add_literal(kAllViews);
        } else {
            q.add_literal(kUserViews);
        }
        q.add(view.text, view.length);
        q.add(kKwBlank);
        q.add(kKwWhere);
        q.add(kKwBlank);
        equals(piece(sql_keywords(engine_).table_name), Piece{table_->name_dbms.text, table_->name_dbms.length});
        if (scope.has_owner()) {
            and_();
            equals(owner_column, Piece{scope.text(), scope.length()});
        }
    }
    // {blank} {AND} {blank}
    void and_() {
        appender_->add(kKwBlank);
        appender_->add(kKwAnd);
        appender_->add(kKwBlank);
    }
    // name {=} {'} value {'}, the value's quotes doubled.
    void equals(Piece name, Piece value) {
        SqlAppender& q = *appender_;
        q.add(name.text, name.length);
        q.add(kKwEquals);
        q.add(kKwQuote);
        add_string_literal_body(q, value.text, value.text != nullptr ? value.length : 0);
        q.add(kKwQuote);
    }

    // Prepares and describes the text, defines its one column over arrays
    // of `rows` rows and executes it: with one iteration the first row
    // arrives at once; with none, the rows come by a fetch of `rows`. The
    // rows delivered, or -1 after a failure.
    int64_t run(uint32_t rows, uint32_t iterations) {
        if (!ready() || appender_->status() != 0 || sql_.text == nullptr) return -1;
        if (cli_op<CliDescribeQueryFn>(ops_, kCliOpDescribeQuery)(connection_, &statement_, sql_.text, &context_) != 0)
            return -1;
        if (cli_op<CliDescribeColumnFn>(ops_, kCliOpDescribeColumn)(connection_, &statement_, 1, column_) != 0)
            return -1;
        free_arrays();
        if (alloc_row_arrays(&set_, rows, table_->pool) != 0) return -1;
        if (cli_op<CliDefineColumnsFn>(ops_, kCliOpDefineColumns)(connection_, &statement_, &set_, 0, rows) != 0)
            return -1;
        int32_t r = cli_op<CliExecuteFn>(ops_, kCliOpExecute)(connection_, &statement_, iterations, 0, &context_);
        if (r != 0) return -1;
        if (iterations != 0) return 1;
        uint64_t fetched = 0;
        r = cli_op<CliFetchFn>(ops_, kCliOpFetch)(nullptr, &statement_, rows, &fetched, &context_);
        if (r != 0 && r != kOracleNoData) return -1;
        return static_cast<int64_t>(fetched);
    }

    // Row `row` of the column: as a number, or as text and length.
    double number(uint32_t row) const {
        double v = 0;
        std::memcpy(&v, static_cast<const char*>(column_->value) + row * set_.value_stride, sizeof v);
        return v;
    }
    const char* text(uint32_t row, int32_t* length) const {
        uint16_t n = 0;
        if (column_->lengths != nullptr)
            std::memcpy(&n, reinterpret_cast<const char*>(column_->lengths) + row * set_.length_stride, sizeof n);
        *length = static_cast<int32_t>(n < column_->buffer_length ? n : column_->buffer_length);
        return static_cast<const char*>(column_->value) + row * set_.value_stride;
    }

private:
    void free_arrays() {
        HostPool* pool = table_->pool;
        if (set_.values != nullptr) pool_free(pool, set_.values, set_.values_size, kFreeKnownSize);
        if (set_.lengths != nullptr) pool_free(pool, set_.lengths, set_.lengths_size, kFreeKnownSize);
        if (set_.indicators != nullptr) pool_free(pool, set_.indicators, set_.indicators_size, kFreeKnownSize);
        set_.values = set_.lengths = set_.indicators = nullptr;
        set_.values_size = set_.lengths_size = set_.indicators_size = 0;
    }

    TableHandle* table_;
    EngineHandle engine_;
    const CliOps* ops_;
    CliConnection* connection_ = nullptr;
    CliCallContext context_{};
    CliStatement statement_{};
    char message_[kCliMessageBytes] = {};
    int32_t message_length_ = 0;
    CliColumn* column_ = nullptr;
    CliColumnSet set_{};
    SqlTextBuffer sql_{};
    std::optional<SqlAppender> appender_;
    bool sql_made_ = false;
    bool statement_made_ = false;
};

// The TableState's PartitionList, allocated on first use.
PartitionList* partition_list(TableHandle* t) {
    TableState* state = table_state(t);
    if (state == nullptr) return nullptr;
    if (state->partitions == nullptr) {
        auto* list = static_cast<PartitionList*>(pool_alloc(t->pool, sizeof(PartitionList), kPoolZeroFill));
        if (list == nullptr) return nullptr;
        std::memset(list, 0, sizeof *list);
        state->partitions = list;
    }
    return state->partitions;
}

// The partitions of the table into its PartitionList; their count, or 0
// when it has none or a query failed.
int32_t read_partitions(TableHandle* t) {
    CatalogueScope scope(t);
    if (scope.failed()) return 0;
    const SqlKeywordTable& kw = sql_keywords(table_engine(t));
    CatalogueQuery q(t);
    if (!q.ready()) return 0;
    q.start(piece(kPartitionCount), piece(kPartTables), scope, piece(kw.owner));
    if (q.run(1, 1) != 1) return 0;
    const double counted = q.number(0);
    if (!(counted >= 1) || counted > INT32_MAX) return 0;
    const auto count = static_cast<int32_t>(counted);

    q.start(piece(kPartitionName), piece(kTabPartitions), scope, piece(kw.table_owner));
    if (q.run(static_cast<uint32_t>(count), 0) < count) return 0;
    PartitionList* list = partition_list(t);
    if (list == nullptr) return 0;
    const size_t bytes = sizeof(PartitionName) * static_cast<size_t>(count);
    auto* names = static_cast<PartitionName*>(pool_alloc(t->pool, bytes, kPoolZeroFill | kPoolZeroFillLarge));
    if (names == nullptr) return 0;
    std::memset(names, 0, bytes);
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        const char* name = q.text(static_cast<uint32_t>(i), &length);
        if (length > kPartitionNameBytes) length = kPartitionNameBytes;
        std::memcpy(names[i].name, name, static_cast<size_t>(length));
        names[i].length = length;
    }
    if (list->names != nullptr) pool_free(t->pool, list->names, sizeof(PartitionName) * list->count, kFreeKnownSize);
    list->names = names;
    list->count = count;
    list->next = 0;
    return count;
}

// The column MOD() splits on: the single integer key column, else the first
// visible integer NUMBER column; -1 when there is none.
int32_t mod_column(TableHandle* t) {
    const ColumnList* list = query_columns(t);
    if (list == nullptr || list->items == nullptr) return -1;
    if (xot_key_column(t) == 1) {
        const PartitionList* keys = table_state(t)->partitions;
        if ((keys->keys[0].flags & kPartitionKeyIntegerNumber) != 0) return keys->keys[0].position;
    }
    for (int32_t i = 0; i < list->visible_count && i < list->total_count; ++i)
        if (is_integer_number(&list->items[i])) return i;
    return -1;
}

}  // namespace

int32_t xot_key_column(TableHandle* t) {
    const ColumnList* list = query_columns(t);
    if (list == nullptr || list->items == nullptr || table_state(t) == nullptr) return 0;
    CatalogueScope scope(t);
    if (scope.failed()) return 0;
    const SqlKeywordTable& kw = sql_keywords(table_engine(t));
    CatalogueQuery q(t);
    if (!q.ready()) return 0;

    q.start(piece(kConstraintName), piece(kConstraints), scope, piece(kw.owner));
    q.and_();
    q.equals(piece(kConstraintType), piece(kPrimaryKeyType));
    if (q.run(1, 1) != 1) return 0;
    int32_t constraint_length = 0;
    const char* fetched = q.text(0, &constraint_length);
    char constraint[kCliColumnNameBytes];
    if (constraint_length > kCliColumnNameMax) constraint_length = kCliColumnNameMax;
    std::memcpy(constraint, fetched, static_cast<size_t>(constraint_length));

    q.start(piece(kw.column_name), piece(kConsColumns), scope, piece(kw.owner));
    q.and_();
    q.equals(piece(kConstraintName), Piece{constraint, constraint_length});
    const int64_t count = q.run(kXotKeyColumnsMax, 0);
    if (count <= 0) return 0;

    PartitionList* partitions = partition_list(t);
    if (partitions == nullptr) return 0;
    const size_t bytes = sizeof(PartitionKeyColumn) * static_cast<size_t>(count);
    auto* keys = static_cast<PartitionKeyColumn*>(pool_alloc(t->pool, bytes, kPoolZeroFill));
    if (keys == nullptr) return 0;
    std::memset(keys, 0, bytes);
    for (int64_t k = 0; k < count; ++k) {
        int32_t length = 0;
        const char* name = q.text(static_cast<uint32_t>(k), &length);
        int32_t found = -1;
        for (int32_t i = 0; i < list->visible_count && i < list->total_count && found < 0; ++i) {
            const CliColumn* c = list->items[i].column;
            if (c != nullptr && equal_collated(c->name, static_cast<int32_t>(c->name_length), name, length) != 0)
                found = i;
        }
        if (found < 0) {
            // A key column outside the query: no key to split on.
            pool_free(t->pool, keys, static_cast<int64_t>(bytes), kFreeKnownSize);
            return 0;
        }
        BindItem* item = &list->items[found];
        item->column->flags |= kCliColEngine80;
        keys[k].position = found;
        keys[k].item = item;
        keys[k].flags = is_integer_number(item) ? kPartitionKeyIntegerNumber : 0;
    }
    if (partitions->keys != nullptr)
        pool_free(t->pool, partitions->keys, sizeof(PartitionKeyColumn) * partitions->key_count, kFreeKnownSize);
    partitions->keys = keys;
    partitions->key_count = static_cast<int32_t>(count);
    return static_cast<int32_t>(count);
}

Status xot_partition_plan(TableHandle* t, int32_t* mode, int32_t* partition_count, XotPlanRequest* plan) {
    if (*mode != kXotModeByPartition && *mode != kXotModePartitionOrMod && *mode != kXotModeByMod) return 0;

    if (*mode != kXotModeByMod) {
        int32_t count = 0;
        if (option_given(engine_option(table_dataset_options(t), kDsOrPartition))) {
            if (trace_threads_on())
                host_trace_printf(
                    "ORACLE:WARNING: Threading with partitions turned off because OR_PARTITION option specified");
        } else {
            count = read_partitions(t);
        }
        if (count > 0) {
            if (option_is(engine_option(table_dataset_options(t), kDsDbOneConnectPerThread), "YES"))
                t->request_flags |= kRequestConnectionPerThread;
            *mode = kXotModeByPartition;
            *partition_count = count;
            return 0;
        }
        if (*mode == kXotModeByPartition) return kStatusXotNoPartitions;
        *mode = kXotModeByMod;
    }

    const int32_t column = mod_column(t);
    if (column < 0) {
        if (trace_threads_on()) host_trace_printf("ORACLE:WARNING: Unable to find a partition column for use w/ MOD()");
        return kStatusXotNoModColumn;
    }
    const BindItem& item = query_columns(t)->items[column];
    plan->column_number = column + 1;
    if (item.column->nullable != 0) plan->flags |= kXotPlanNullable;
    return 0;
}
