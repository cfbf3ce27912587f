// Tables of the embedded database opened and described as ZELGATE does it:
// oropen, a SELECT text, then ZELGATE's describe sequence (orprep, ordesci,
// ornvar, the ColumnList, ordesca, ordesc, ordtfmt), with readers for what
// the describe and the default formats left in the BindItems.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/describe.h"
#include "engine/core/gate_services.h"
#include "tests/engine/statements_fixture.h"

namespace desctest {

using stmttest::hex;

class EngineDescribeTest : public stmttest::TableTest {
protected:
    // Creates a table (its name must be new to the test program).
    void create(const std::string& name, const std::string& columns);

    // Opens the table with the data-set options and writes the query text
    // (empty: the engine's SELECT of all columns). The describe is left to
    // the test.
    SuiteTableOptions* opened(const std::string& table, const std::string& query = "",
                              const std::string& dataset_options = "");
    // ZELGATE's describe of the open table (slot 227).
    Status describe(SuiteTableOptions* t);
    // opened, then describe, which must succeed.
    SuiteTableOptions* described(const std::string& table, const std::string& query = "",
                                 const std::string& dataset_options = "");
    // ZELGATE's release of the columns (slot 232).
    Status release(SuiteTableOptions* t);

    ColumnList* columns(SuiteTableOptions* t) { return t->table->columns; }
    BindItem& item(SuiteTableOptions* t, int i) { return t->table->columns->items[i]; }
    CliColumn& column(SuiteTableOptions* t, int i) { return *t->table->columns->items[i].column; }
    // The position of the column of that name, -1 when none.
    int position(SuiteTableOptions* t, const std::string& name);

    template <typename Fn>
    Fn callback(int slot) {
        return engine_slot_fn<Fn>(engine.engine, slot);
    }

    // The log lines holding the text.
    std::vector<std::string> logged(const std::string& text);
};

std::string name_of(const CliColumn& c);
// A BindItem's format and informat name (as long as its length says).
std::string format_name(const BindItem& b);
std::string informat_name(const BindItem& b);

}  // namespace desctest
