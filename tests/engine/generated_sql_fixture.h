// An engine on a live host with one library and one open table whose
// records the test builds itself, as ZELGATE hands them to the writers of
// generated SQL: the table's column list, its read statement and SQL
// buffers, the pass-down context of a WHERE clause and the records of a
// whole-query piece. No database is reached.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cli_records.h"
#include "engine/core/connection_records.h"
#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"
#include "tests/support/host_fixture.h"

namespace gensql {

std::string hex(Status s);
std::string text_of(const SqlTextBuffer& sql);
std::string text_of(const SqlPiece& piece);

// One column of the table's list.
struct ColumnSpec {
    std::string oracle_name;
    uint16_t oracle_type = 1;
    bool nullable = true;
    uint32_t buffer_length = 20;
    int32_t date_class = 0;         // the BindItem's date class
    std::string suite_name;         // the BindItem's name; the Oracle name when empty
    int8_t scale = 0;
};

class GeneratedSqlTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The library and the open table with their options; the table named
    // name, with a read statement and the clause buffer.
    void open(const std::string& libname_options, const std::string& dataset_options,
              const std::string& name = "EMP");
    // The table's column list (the alternate list when alternate is set).
    void set_columns(const std::vector<ColumnSpec>& specs, bool alternate = false);
    void oracle8(bool on);

    template <typename Fn>
    Fn slot(int n) {
        return engine_slot_fn<Fn>(engine.engine, n);
    }
    TableHandle* t() { return table_.table; }
    PassDownContext* context() { return &context_; }
    GateConnectionContext* connection_context() { return &connection_context_; }
    SqlTextBuffer* clause() { return &clause_; }
    EngineStatement* read() { return &read_; }
    void reset_clause();
    // A fresh piece with the flags, on the table's node or on none.
    SqlPiece* piece(uint32_t request_flags = 0, uint32_t option_flags = 0, bool with_node = true);

    // Lines of the trace so far that contain part.
    std::vector<std::string> traces_with(const std::string& part);

    // Puts a routine into an EngineVector slot until the test ends.
    void interpose(int n, void* routine);

    SuiteLibrary library_;
    SuiteTableOptions table_;
    ConnectionRecord connection_{};
    SqlFunctionMap function_map_{};
    TableState state_{};
    EngineStatement read_{};
    SqlTextBuffer clause_{};
    PassDownContext context_{};
    GateConnectionContext connection_context_{};
    GateQueryNode node_{};
    SqlPiece piece_{};
    ColumnList columns_{};
    ColumnList alternate_{};
    std::vector<CliColumn> cli_;
    std::vector<BindItem> items_;
    std::vector<std::string> suite_names_;
    std::vector<int32_t> index_map_;
    std::vector<CliColumn> alternate_cli_;
    std::vector<BindItem> alternate_items_;
    std::vector<std::string> alternate_names_;
    std::vector<int32_t> alternate_map_;
    std::string name_;
    bool buffers_ = false;
    std::vector<std::pair<int, void*>> saved_;

private:
    void free_buffers();
    void fill(const std::vector<ColumnSpec>& specs, ColumnList* list, std::vector<CliColumn>* cli,
              std::vector<BindItem>* items, std::vector<std::string>* names, std::vector<int32_t>* map);
};

}  // namespace gensql
