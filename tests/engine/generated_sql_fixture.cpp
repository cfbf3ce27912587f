/*
 * Builds by hand the records that writers of generated SQL read, and links them to an open table.
 * A test calls open() with its options, then set_columns(), and passes on the pointers from
 * context(), read() or piece(). The records are fixture members joined by raw pointers, so a new
 * open() or set_columns() changes what earlier pointers show. The SQL buffers are made and freed
 * through engine slots, so their release needs a live engine.
 */
#include "tests/engine/generated_sql_fixture.h"

#include <cstdio>
#include <cstring>

namespace gensql {

// Statuses are compared as text so that a failed check prints 0x8002580C rather than a decimal
// number.
std::string hex(Status s) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(s));
    return text;
}

// Takes the length from the record and needs no terminating zero; a buffer without text gives an
// empty string.
std::string text_of(const SqlTextBuffer& sql) {
    return sql.text != nullptr ? std::string(sql.text, static_cast<size_t>(sql.length)) : std::string();
}

std::string text_of(const SqlPiece& piece) {
    return std::string(piece.text, static_cast<size_t>(piece.length > 0 ? piece.length : 0));
}

void GeneratedSqlTest::SetUp() {
    config.trace.routine_entry = 1;
    config.trace.dbms_call = 1;
    config.trace.sql_text[0] = 1;
    start_engine();
}

void GeneratedSqlTest::TearDown() {
    // Restored last to first: if a slot held A and was replaced by B and then C, the list has A
    // and B, and writing B before A leaves A. This comes before free_buffers(), which calls
    // through a slot that may have been replaced.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) engine_set_slot(engine.engine, it->first, it->second);
    saved_.clear();
    free_buffers();
    suite_table_free(&table_);
    suite_library_free(&library_);
    HostTest::TearDown();
}

void GeneratedSqlTest::free_buffers() {
    // The flag lets open() and TearDown() both call this, even when open() never got as far as
    // making the buffers.
    if (!buffers_) return;
    slot<GateSqlbufFreeFn>(kSlotGateSqlbufFree)(&read_.sql);
    slot<GateSqlbufFreeFn>(kSlotGateSqlbufFree)(&clause_);
    buffers_ = false;
}

void GeneratedSqlTest::open(const std::string& libname_options, const std::string& dataset_options,
                            const std::string& name) {
    // A test may open twice, so the former buffers, table and library go first, in the reverse of
    // the order they were made.
    free_buffers();
    suite_table_free(&table_);
    suite_library_free(&library_);
    ASSERT_EQ(hex(suite_library_assign(&engine, "MYLIB", libname_options, &library_)), hex(0)) << libname_options;
    ASSERT_EQ(hex(suite_table_options(&engine, &library_, dataset_options, &table_)), hex(0)) << dataset_options;
    connection_ = ConnectionRecord{};
    function_map_ = SqlFunctionMap{};
    library_.request->connection = &connection_;
    library_.request->function_map = &function_map_;
    library_.request->connection_number = 3;
    // The option text keeps a pointer into name_, so the name is copied to a member that outlives
    // this call. For EMP the two numbers are 3 and 4, the second counting the terminating zero.
    name_ = name;
    t()->name_dbms = OptionText{static_cast<int32_t>(name_.size()), static_cast<int32_t>(name_.size()) + 1,
                                name_.data(), nullptr};
    t()->open_flags = kOpenRead;
    state_ = TableState{};
    read_ = EngineStatement{};
    state_.statements[kStatementRead] = &read_;
    t()->state = &state_;
    ASSERT_EQ(slot<GateSqlbufCreateFn>(kSlotGateSqlbufCreate)(t()->pool, &read_.sql, 64), 0);
    ASSERT_EQ(slot<GateSqlbufCreateFn>(kSlotGateSqlbufCreate)(t()->pool, &clause_, 64), 0);
    buffers_ = true;
    context_ = PassDownContext{&clause_, t(), engine.engine};
    connection_context_ = GateConnectionContext{library_.request};
    node_ = GateQueryNode{&context_};
    set_columns({});
}

void GeneratedSqlTest::fill(const std::vector<ColumnSpec>& specs, ColumnList* list, std::vector<CliColumn>* cli,
                            std::vector<BindItem>* items, std::vector<std::string>* names,
                            std::vector<int32_t>* map) {
    // The vectors get their full size before the loop takes addresses in them; growing them later
    // would leave item.column and item.name dangling.
    cli->assign(specs.size(), CliColumn{});
    items->assign(specs.size(), BindItem{});
    names->assign(specs.size(), std::string());
    map->assign(specs.size(), 0);
    for (size_t i = 0; i < specs.size(); ++i) {
        const ColumnSpec& s = specs[i];
        CliColumn& c = (*cli)[i];
        std::memcpy(c.name, s.oracle_name.data(), s.oracle_name.size());
        c.name_length = static_cast<uint32_t>(s.oracle_name.size());
        c.oracle_type = s.oracle_type;
        c.nullable = s.nullable ? 1 : 0;
        c.buffer_length = s.buffer_length;
        c.external_type = 1;
        c.scale = s.scale;
        (*names)[i] = s.suite_name.empty() ? s.oracle_name : s.suite_name;
        BindItem& item = (*items)[i];
        item.column = &c;
        item.name = (*names)[i].data();
        item.name_length = static_cast<int16_t>((*names)[i].size());
        item.date_class = s.date_class;
        (*map)[i] = static_cast<int32_t>(i);
    }
    *list = ColumnList{};
    list->visible_count = static_cast<int32_t>(specs.size());
    list->total_count = list->visible_count;
    list->items = items->data();
    list->index_map = map->data();
}

// The two lists have separate storage, so a table can carry both at once.
void GeneratedSqlTest::set_columns(const std::vector<ColumnSpec>& specs, bool alternate) {
    if (alternate) {
        fill(specs, &alternate_, &alternate_cli_, &alternate_items_, &alternate_names_, &alternate_map_);
        t()->alternate_columns = &alternate_;
    } else {
        fill(specs, &columns_, &cli_, &items_, &suite_names_, &index_map_);
        t()->columns = &columns_;
    }
}

void GeneratedSqlTest::oracle8(bool on) {
    if (on) {
        connection_.flags |= kConnectionOracle8;
    } else {
        connection_.flags &= ~kConnectionOracle8;
    }
}

void GeneratedSqlTest::reset_clause() { slot<GateSqlbufResetFn>(kSlotGateSqlbufReset)(&clause_); }

// There is one piece_, so a second call overwrites the piece returned before.
SqlPiece* GeneratedSqlTest::piece(uint32_t request_flags, uint32_t option_flags, bool with_node) {
    piece_ = SqlPiece{};
    piece_.request_flags = request_flags;
    piece_.option_flags = option_flags;
    piece_.node = with_node ? &node_ : nullptr;
    piece_.engine = engine.engine;
    return &piece_;
}

std::vector<std::string> GeneratedSqlTest::traces_with(const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : host_trace_lines(host))
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

void GeneratedSqlTest::interpose(int n, void* routine) {
    saved_.push_back({n, engine_slot(engine.engine, n)});
    engine_set_slot(engine.engine, n, routine);
}

}  // namespace gensql
