// A statement's whole road through the interface slots of each built module
// (qbcli11 and qbcli12), and the one place where the two differ: the width
// of the row counts of the fetch and the execute immediate.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/host_calls.h"
#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

// Casts a raw table entry to the function type the caller names. Nothing checks the pair, so `Fn`
// must match the slot number: a wrong pair still compiles and calls through a false signature.
template <typename Fn>
Fn slot(void** slots, int number) {
    return reinterpret_cast<Fn>(slots[number]);
}

// Each test runs once per module name. The connection `c_` is opened by the base fixture's direct
// calls; only the statement work of the tests goes through `slots_`.
class ModuleStatementTest : public StatementTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        const std::string name = GetParam();
        ASSERT_EQ(host_load_module(host, name, &module_), 0) << name;
        // The bind takes the name padded with blanks to eight characters, so "qbcli11" becomes
        // "qbcli11 ". A name longer than eight would be cut by the same resize.
        std::string name8 = name;
        name8.resize(8, ' ');
        ASSERT_EQ(host_vector_bind(kCliInterfaceId, name8.c_str(), 1), 0) << name;
        // Read only after the bind has succeeded. The table is borrowed: nothing in the fixture
        // frees it.
        slots_ = module_host_kernel()->vectors[kVecCliInterface];
        ASSERT_NE(slots_, nullptr);
    }
    void TearDown() override {
        // googletest runs TearDown even after a fatal failure in SetUp, so the module may never
        // have been loaded. It goes before the base fixture takes its own state down.
        if (module_ != nullptr) host_unload_module(host, module_);
        StatementTest::TearDown();
    }
    void* module_ = nullptr;
    void** slots_ = nullptr;
};

TEST_P(ModuleStatementTest, AQueryRunsThroughTheInterfaceSlots) {
    // The record is the engine's: allocated and released through the slots.
    CliStatement stmt{};
    // The record keeps the addresses of these two locals, so both must live as long as `stmt` is
    // in use.
    char message[kCliMessageBytes] = {};
    int32_t length = 0;
    stmt.error.message = message;
    stmt.error.message_length = &length;
    CliCallContext ctx{};
    ASSERT_EQ(slot<CliStmtAllocFn>(slots_, kCliSlotStmtAlloc)(&c_.conn, &stmt), 0) << message;

    auto immediate = slot<CliExecImmediateSlotFn>(slots_, kCliSlotExecImmediateInterruptible);
    ASSERT_EQ(immediate(&c_.conn, &stmt, "CREATE TABLE T (ID NUMBER, TS TIMESTAMP(3))", &ctx), 0) << message;
    for (int i = 1; i <= 3; ++i) {
        // The date language is given in the call, so that JAN parses whatever language the session
        // has. The half second comes back below as nanoseconds.
        std::string sql = "INSERT INTO T VALUES (" + std::to_string(i) +
                          ", TO_TIMESTAMP('02JAN2020:10:11:12.5','DDMONYYYY:HH24:MI:SS.FF',"
                          "'NLS_DATE_LANGUAGE=American'))";
        ASSERT_EQ(immediate(&c_.conn, &stmt, sql.c_str(), &ctx), 0) << message;
        // The same statement record serves all three inserts, and its count is that of the last
        // one, not a running sum.
        EXPECT_EQ(stmt.row_count, 1u);
    }
    // A statement that touches no row answers with the negated ORA-01403, the same code that ends
    // a fetch.
    EXPECT_EQ(immediate(&c_.conn, &stmt, "DELETE FROM T WHERE ID = 99", &ctx), -1403);

    auto describe_query = slot<CliDescribeQueryFn>(slots_, kCliSlotDescribeQuery);
    ASSERT_EQ(describe_query(&c_.conn, &stmt, "SELECT ID, TS FROM T ORDER BY ID", &ctx), 0) << message;
    uint32_t count = 0;
    ASSERT_EQ(slot<CliParamCountFn>(slots_, kCliSlotParamCount)(nullptr, &stmt, &count), 0) << message;
    ASSERT_EQ(count, 2u);
    ColumnSet set(count);
    ASSERT_EQ(slot<CliDescribeColumnsFn>(slots_, kCliSlotDescribeColumns)(&c_.conn, &stmt, set.set()), 0) << message;
    // Must follow the describe, which supplies the column widths and types. The two rows of room
    // here match the row count of the define and of each fetch.
    set.lay_out(2);
    ASSERT_EQ(slot<CliDefineColumnsFn>(slots_, kCliSlotDefineColumns)(&c_.conn, &stmt, set.set(), 0, 2), 0) << message;
    ASSERT_EQ(slot<CliExecuteFn>(slots_, kCliSlotExecuteInterruptible)(&c_.conn, &stmt, 0, 0, &ctx), 0) << message;
    auto fetch = slot<CliFetchFn>(slots_, kCliSlotFetch);
    uint64_t total = 0;
    EXPECT_EQ(fetch(nullptr, &stmt, 2, &total, &ctx), 0) << message;
    EXPECT_EQ(total, 2u);
    // Three rows in batches of two: the last fetch delivers one row and reports the end in the
    // same call. `total` runs over the whole query, hence 3 and not 1.
    EXPECT_EQ(fetch(nullptr, &stmt, 2, &total, &ctx), -1403) << message;
    EXPECT_EQ(total, 3u);
    // Each fetch fills the arrays from row 0 again, so the third record has replaced the first.
    EXPECT_EQ(set.number(0, 0), 3.0);

    CliDatetimeParts parts{};
    ASSERT_EQ(slot<CliDatetimePartsFn>(slots_, kCliSlotDatetimeParts)(&stmt, set.descriptor_slot(0, 1), &parts), 0)
        << message;
    EXPECT_EQ(parts.year, 2020);
    EXPECT_EQ(parts.nanoseconds, 500000000u);

    // The descriptors go while their statement still exists, and for the same two rows that were
    // defined.
    EXPECT_EQ(slot<CliFreeDescriptorsFn>(slots_, kCliSlotFreeDescriptors)(&stmt, set.set(), 2), 0) << message;
    EXPECT_EQ(slot<CliStmtFreeFn>(slots_, kCliSlotStmtFree)(nullptr, &stmt), 0) << message;
}

// The library's test setting lifts the counts of queries, so that a count
// above 4294967295 is seen without fetching that many rows.
TEST_P(ModuleStatementTest, OnlyTheTwelveClientReportsCountsBeyondThirtyTwoBits) {
    constexpr uint64_t kBase = 4294967291ull;  // 2^32 - 5
    const bool wide = std::string(GetParam()) == "qbcli12";
    ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE T (ID NUMBER)"));
    for (int i = 1; i <= 10; ++i) ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO T VALUES (" + std::to_string(i) + ")"));
    // The query below runs on a second connection, which would not see uncommitted rows.
    ASSERT_EQ(observe_sql(&c_, "COMMIT"), 0);
    // Set before the second logon, so that the connection under test is made with the base in
    // force.
    setenv("ZELOCI_ROW_COUNT_BASE", std::to_string(kBase).c_str(), 1);
    TestConnection lifted;
    ASSERT_EQ(env_and_connect(&lifted, {"scott", "tiger", "ORCL"}), 0) << lifted.text();

    CliStatement stmt{};
    char message[kCliMessageBytes] = {};
    int32_t length = 0;
    stmt.error.message = message;
    stmt.error.message_length = &length;
    ASSERT_EQ(slot<CliStmtAllocFn>(slots_, kCliSlotStmtAlloc)(&lifted.conn, &stmt), 0) << message;
    ASSERT_EQ(slot<CliDescribeQueryFn>(slots_, kCliSlotDescribeQuery)(&lifted.conn, &stmt, "SELECT ID FROM T",
                                                                        nullptr),
              0)
        << message;
    ColumnSet set(1);
    ASSERT_EQ(slot<CliDescribeColumnsFn>(slots_, kCliSlotDescribeColumns)(&lifted.conn, &stmt, set.set()), 0);
    set.lay_out(3);
    ASSERT_EQ(slot<CliDefineColumnsFn>(slots_, kCliSlotDefineColumns)(&lifted.conn, &stmt, set.set(), 0, 3), 0);
    ASSERT_EQ(slot<CliExecuteFn>(slots_, kCliSlotExecuteInterruptible)(&lifted.conn, &stmt, 0, 0, nullptr), 0)
        << message;
    auto fetch = slot<CliFetchFn>(slots_, kCliSlotFetch);
    // Ten rows in batches of three give 3, 6, 9 and, with the end reported, 10. The first total,
    // 4294967294, still fits 32 bits; the others pass 2^32, and the narrow client shows them as 1,
    // 4 and 5.
    for (uint64_t rows : {3u, 6u, 9u, 10u}) {
        uint64_t total = 0;
        int32_t r = fetch(nullptr, &stmt, 3, &total, nullptr);
        EXPECT_EQ(r, rows == 10 ? -1403 : 0) << message;
        uint64_t lifted_count = kBase + rows;
        EXPECT_EQ(total, wide ? lifted_count : lifted_count & 0xFFFFFFFFu) << rows << " rows";
    }
    EXPECT_EQ(slot<CliStmtFreeFn>(slots_, kCliSlotStmtFree)(nullptr, &stmt), 0) << message;
}

// The module name becomes the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothGenerations, ModuleStatementTest, ::testing::Values("qbcli11", "qbcli12"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace clitest
