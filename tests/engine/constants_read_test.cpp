// A WHERE clause passed down as ZELGATE builds it, run on the database: the
// column reference and the character constant's bind written by the
// converters, the read through the constant bind, and the next constant
// executed on the same prepared statement.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/gate_services.h"
#include "engine/read/constants.h"
#include "tests/engine/read_fixture.h"

namespace readtest {
namespace {

using TextFn = Status (*)(TableHandle* table, const char* text, int32_t length);

class ConstantsReadTest : public ReadTest {
protected:
    void SetUp() override {
        libname_options_ = "BIND_CHAR_CONSTANTS=YES";
        ReadTest::SetUp();
        if (HasFatalFailure()) return;
        fresh_table("CB_ROWS", "N NUMBER, S VARCHAR2(10)");
        for (const char* row : {"1, 'abc'", "2, 'xyz'", "3, 'abc'"})
            ASSERT_EQ(run_sql(std::string("INSERT INTO CB_ROWS VALUES (") + row + ")"), 0);
    }
    void TearDown() override {
        if (clause_made_) engine_slot_fn<GateSqlbufFreeFn>(engine.engine, kSlotGateSqlbufFree)(&clause_);
        ReadTest::TearDown();
    }

    // ZELGATE's clause "S" = <constant>, built through the converters.
    Status where_s_equals(TableHandle* t, const std::string& value) {
        EngineHandle e = engine.engine;
        if (!clause_made_) {
            if (Status s = engine_slot_fn<GateSqlbufCreateFn>(e, kSlotGateSqlbufCreate)(t->pool, &clause_, 64))
                return s;
            clause_made_ = true;
        }
        engine_slot_fn<GateSqlbufResetFn>(e, kSlotGateSqlbufReset)(&clause_);
        context_ = PassDownContext{&clause_, t, e};
        PassDownOperand column{};
        column.column_number = 2;
        Status s = engine_slot_fn<OrtgnamFn>(e, kSlotOrtgnam)(&column, &context_, nullptr);
        if (s != static_cast<Status>(kColumnClassCharacter)) return s;
        if ((s = engine_slot_fn<PassDownConverterFn>(e, kSlotOrcvnam)(&column, nullptr, &context_)) != 0) return s;
        if ((s = engine_slot_fn<GateSqlbufAppendFn>(e, kSlotGateSqlbufAppend)("=", 1, &clause_)) != 0) return s;
        PassDownOperand constant{};
        constant.value.text = value.data();
        constant.text_length = static_cast<int32_t>(value.size());
        return engine_slot_fn<OrcvchrFn>(e, kSlotOrcvchr)(&constant, &context_);
    }
    std::vector<double> numbers(const std::vector<SuiteRow>& rows) {
        std::vector<double> n;
        for (const SuiteRow& row : rows) n.push_back(row[0].number);
        return n;
    }

    SqlTextBuffer clause_{};
    bool clause_made_ = false;
    PassDownContext context_{};
};

TEST_F(ConstantsReadTest, TheConstantBindServesSuccessiveConstantsOfOnePreparedQuery) {
    OpenRead open;
    ReadSetup setup;
    setup.execute = false;
    ASSERT_EQ(hex(open_read("CB_ROWS", setup, &open)), hex(0));
    TableHandle* t = open.table->table;

    // ZELGATE's query: the table's SELECT with its WHERE clause, prepared
    // and described anew.
    ASSERT_EQ(hex(where_s_equals(t, "abc")), hex(0));
    EXPECT_EQ(std::string(clause_.text, clause_.length), "\"S\"=:\"S\"");
    const std::string where = " WHERE " + std::string(clause_.text, clause_.length);
    ASSERT_EQ(engine_slot_fn<TextFn>(engine.engine, kSlotOrqany)(t, where.data(), static_cast<int32_t>(where.size())),
              0);
    EXPECT_EQ(sql_text(open.table), "SELECT * FROM CB_ROWS WHERE \"S\"=:\"S\"");
    ASSERT_EQ(suite_read_release_columns(open.table), 0);
    ASSERT_EQ(hex(suite_read_describe(open.table)), hex(0));
    ASSERT_EQ(hex(suite_read_start(open.table, &open.read)), hex(0));
    EXPECT_EQ(numbers(fetch_all(&open)), (std::vector<double>{1, 3}));
    ASSERT_EQ(suite_read_end(&open.read), 0);

    // The next constant replaces the bound value; the prepare is skipped and
    // the same statement runs again.
    ASSERT_EQ(hex(where_s_equals(t, "xyz")), hex(0));
    EXPECT_NE(read_statement(open.table)->flags & kStmtConstantBindReused, 0u);
    probe_.install(host_kernel(host), connection());
    ASSERT_EQ(hex(suite_table_prepare(open.table)), hex(0));
    EXPECT_EQ(probe_.count(kCliSlotDescribeQuery), 0) << "no second prepare";
    // The skip serves that query alone: a later query without a new
    // constant is prepared again, not run as the statement prepared before.
    ASSERT_EQ(hex(suite_table_prepare(open.table)), hex(0));
    EXPECT_EQ(probe_.count(kCliSlotDescribeQuery), 1) << "a later query is prepared";
    probe_.remove();
    // The suite's row buffer stays where the columns point into it.
    SuiteRead first = std::move(open.read);
    ASSERT_EQ(hex(suite_read_start(open.table, &open.read)), hex(0));
    EXPECT_EQ(numbers(fetch_all(&open)), (std::vector<double>{2}));
    finish(&open);
}

}  // namespace
}  // namespace readtest
