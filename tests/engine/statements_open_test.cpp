// Statements of an open table against the embedded database: the read
// statement that oropen opens, write statements in the other slots, what
// close releases, the connection lock around exactly the short client calls,
// and the failures of allocation and release.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/core/statements.h"
#include "platform/oci/oci.h"
#include "tests/engine/statements_fixture.h"

namespace stmttest {
namespace {

class StatementsTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        if (HasFatalFailure()) return;
        make_table("T1", "(A NUMBER, B VARCHAR2(10))");
    }
    HostCounters counters() { return host_counters(host); }
};

TEST_F(StatementsTest, OpenGivesTheReadStatementItsClientStatementAndTheTablesErrorBlock) {
    SuiteTableOptions* t = open_table("T1");
    ASSERT_NE(state(t), nullptr);
    TableHandle* h = t->table;
    EngineStatement* read = read_statement(t);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->open_flag, 1u);
    EXPECT_EQ(read->rows_in_buffer, 0u);
    EXPECT_NE(read->client.statement, nullptr) << "the client statement is allocated";
    EXPECT_EQ(read->client.connection, &connection()->client);
    EXPECT_EQ(read->client.error.message, h->error.message);
    EXPECT_EQ(read->client.error.message_length, &h->error.message_length);
    ASSERT_NE(read->sql.text, nullptr) << "the SQL text buffer is created";
    EXPECT_EQ(read->sql.length, 0);
    EXPECT_NE(state(t)->sql.text, nullptr) << "and the table SQL buffer";
    for (int slot = 1; slot < kStatementSlots; ++slot) EXPECT_EQ(state(t)->statements[slot], nullptr) << slot;
    EXPECT_EQ(state(t)->flags, kTableSuiteNullOrder);
}

TEST_F(StatementsTest, WriteStatementsOpenAndCloseInEverySlot) {
    SuiteTableOptions* t = open_table("T1");
    NotingPool pool;
    noting_pool_init(&pool, t->table->pool);
    t->table->pool = &pool;
    for (int slot : {kStatementUpdate, kStatementInsert, kStatementDelete}) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(hex(open_statement(t->table, slot)), hex(0));
        EngineStatement* s = state(t)->statements[slot];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->open_flag, 1u);
        EXPECT_NE(s->client.statement, nullptr);
        EXPECT_NE(s->client.statement, read_statement(t)->client.statement) << "a statement handle of its own";
    }
    for (int slot : {kStatementDelete, kStatementInsert, kStatementUpdate}) {
        EngineStatement* s = state(t)->statements[slot];
        ASSERT_EQ(hex(close_statement(t->table, slot)), hex(0));
        EXPECT_EQ(state(t)->statements[slot], nullptr);
        EXPECT_EQ(pool.freed.count(s), 1u) << "the record goes back to the pool";
    }
    t->table->pool = pool.inner;
}

// The read statement's select-list columns belong to ordesct; a write
// statement's columns go with the statement. Row arrays go in every slot.
TEST_F(StatementsTest, CloseReleasesTheColumnsOfWriteStatementsOnly) {
    SuiteTableOptions* t = open_table("T1");
    TableHandle* h = t->table;
    ASSERT_EQ(hex(open_statement(h, kStatementInsert)), hex(0));
    EngineStatement* read = read_statement(t);
    EngineStatement* insert = state(t)->statements[kStatementInsert];
    auto columns = [&](CliColumnSet* set, uint32_t count) {
        set->count = count;
        set->columns = static_cast<CliColumn*>(pool_alloc(h->pool, count * sizeof(CliColumn), kPoolZeroFill));
        for (uint32_t i = 0; i < count; ++i) set->columns[i].buffer_length = 8 * (i + 1);
    };
    columns(&read->select_list, 2);
    columns(&insert->binds, 3);
    read->rows_per_buffer = 10;
    insert->rows_per_buffer = 5;
    ASSERT_EQ(orubuf(h, kStatementRead, kRowArraySelectList, kRowArrayModeBuffer), 0);
    ASSERT_EQ(orubuf(h, kStatementInsert, kRowArrayBindSet, kRowArrayModeBuffer), 0);
    insert->binds.flags |= kCliSetHasDescriptors;

    NotingPool pool;
    noting_pool_init(&pool, h->pool);
    h->pool = &pool;
    probe_.install(host_kernel(host), connection());
    probe_.fail_slot = kCliSlotFreeDescriptors;  // the columns hold no descriptors to free
    const void* read_columns = read->select_list.columns;
    const void* insert_columns = insert->binds.columns;
    const void* read_values = read->select_list.values;
    const void* insert_values = insert->binds.values;

    ASSERT_EQ(hex(close_statement(h, kStatementInsert)), hex(0));
    EXPECT_EQ(pool.freed.count(const_cast<void*>(insert_columns)), 1u) << "insert columns released";
    EXPECT_EQ(pool.freed.count(const_cast<void*>(insert_values)), 1u) << "insert row arrays released";
    EXPECT_EQ(probe_.count(kCliSlotFreeDescriptors), 1) << "descriptors released through the client layer";

    ASSERT_EQ(hex(close_statement(h, kStatementRead)), hex(0));
    EXPECT_EQ(pool.freed.count(const_cast<void*>(read_columns)), 0u) << "read columns stay for ordesct";
    EXPECT_EQ(pool.freed.count(const_cast<void*>(read_values)), 1u) << "read row arrays released";
    EXPECT_EQ(probe_.count(kCliSlotFreeDescriptors), 1);
    EXPECT_EQ(state(t)->statements[kStatementRead], nullptr);
    h->pool = pool.inner;
    pool_free(h->pool, const_cast<void*>(read_columns), -1, 0);
}

// Allocation and release are short calls, each alone under the lock; the
// prepare is a long call and runs without it. Every take has its give-back.
TEST_F(StatementsTest, ConnectionLockHoldsExactlyTheShortCalls) {
    probe_.install(host_kernel(host), connection());
    force_slow_lock_path();
    HostCounters before = counters();
    SuiteTableOptions* t = open_table("T1");
    EXPECT_FALSE(connection()->lock.owner_node != nullptr) << "given back after the open";
    ASSERT_EQ(hex(suite_table_query_all(t)), hex(0));
    ASSERT_EQ(hex(suite_table_prepare(t)), hex(0));
    ASSERT_EQ(hex(suite_table_close(t)), hex(0));
    EXPECT_EQ(connection()->lock.owner_node, nullptr);

    const std::vector<int> expected = {kCliSlotStmtAlloc, kCliSlotDescribeQuery, kCliSlotStmtFree};
    EXPECT_EQ(probe_.slots(), expected);
    for (const CliCall& call : probe_.calls) {
        bool short_call = call.slot == kCliSlotStmtAlloc || call.slot == kCliSlotStmtFree;
        EXPECT_EQ(call.lock_held, short_call) << "slot " << call.slot;
    }
    HostCounters after = counters();
    EXPECT_EQ(after.lock_acquires - before.lock_acquires, 2) << "one take per short call, never nested";
    EXPECT_EQ(after.lock_releases - before.lock_releases, 2);
}

TEST_F(StatementsTest, WithoutConnectionLockingNoLockIsTaken) {
    uint32_t flags = engine_flags(engine.engine);
    engine_set_slot_u32(engine.engine, kSlotEngineFlags, flags & ~kEngineFlagConnectionLocking);
    probe_.install(host_kernel(host), connection());
    force_slow_lock_path();
    HostCounters before = counters();
    SuiteTableOptions* t = open_table("T1");
    ASSERT_EQ(hex(suite_table_close(t)), hex(0));
    EXPECT_EQ(counters().lock_acquires, before.lock_acquires);
    for (const CliCall& call : probe_.calls) EXPECT_FALSE(call.lock_held) << "slot " << call.slot;
    engine_set_slot_u32(engine.engine, kSlotEngineFlags, flags);
}

// The layer's statement allocation made the error handle but not the
// statement handle.
void* g_error_handle = nullptr;
void half_allocate(void* connection, void* statement) {
    auto* conn = static_cast<CliConnection*>(connection);
    auto* stmt = static_cast<CliStatement*>(statement);
    using AllocFn = sword (*)(const void*, void**, ub4, size_t, void**);
    void* oci = dlopen(module_path("libzeloci.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(oci, nullptr);
    auto alloc = reinterpret_cast<AllocFn>(dlsym(oci, "OCIHandleAlloc"));
    ASSERT_NE(alloc, nullptr);
    stmt->connection = conn;
    ASSERT_EQ(alloc(conn->environment, &stmt->error.error_handle, OCI_HTYPE_ERROR, 0, nullptr), OCI_SUCCESS);
    g_error_handle = stmt->error.error_handle;
    dlclose(oci);
}

sword free_handle(void* handle, ub4 type) {
    using FreeFn = sword (*)(void*, ub4);
    void* oci = dlopen(module_path("libzeloci.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto free = reinterpret_cast<FreeFn>(dlsym(oci, "OCIHandleFree"));
    sword r = free(handle, type);
    dlclose(oci);
    return r;
}

TEST_F(StatementsTest, FailedAllocationStaysInItsSlotAndCloseStillFreesItsErrorHandle) {
    probe_.install(host_kernel(host), connection());
    probe_.fail_slot = kCliSlotStmtAlloc;
    probe_.fail_result = -1;
    probe_.fail_action = &half_allocate;
    g_error_handle = nullptr;
    SuiteTableOptions* t = table_options();
    Status s = suite_table_open(t, "T1");
    EXPECT_EQ(hex(s), hex(0x80025807));
    EXPECT_EQ(host_status_text(host, s), "ORACLE statement could not be set up: ORA-00001");
    EXPECT_EQ(t->table->error.native_code, -1);
    ASSERT_NE(state(t), nullptr) << "the TableState stays for orclose";
    EngineStatement* read = read_statement(t);
    ASSERT_NE(read, nullptr) << "the record stays in its slot";
    EXPECT_EQ(read->open_flag, 0u);
    ASSERT_NE(g_error_handle, nullptr);

    probe_.fail_slot = 0;
    ASSERT_EQ(hex(suite_table_close(t)), hex(0));
    EXPECT_EQ(state(t), nullptr);
    EXPECT_EQ(probe_.count(kCliSlotStmtFree), 1);
    EXPECT_EQ(free_handle(g_error_handle, OCI_HTYPE_ERROR), OCI_INVALID_HANDLE)
        << "the error handle of the half-made statement was freed";
}

TEST_F(StatementsTest, FailingReleaseKeepsTheRecordInItsSlot) {
    SuiteTableOptions* t = open_table("T1");
    ASSERT_EQ(hex(open_statement(t->table, kStatementUpdate)), hex(0));
    EngineStatement* update = state(t)->statements[kStatementUpdate];
    probe_.install(host_kernel(host), connection());
    probe_.fail_slot = kCliSlotStmtFree;
    probe_.fail_result = -1;
    Status s = close_statement(t->table, kStatementUpdate);
    EXPECT_EQ(hex(s), hex(0x8002580A));
    EXPECT_EQ(host_status_text(host, s), "ORACLE statement could not be released: ORA-00001");
    EXPECT_EQ(state(t)->statements[kStatementUpdate], update);
    EXPECT_FALSE(connection()->lock.owner_node != nullptr) << "the lock is given back before the error";

    probe_.fail_slot = 0;
    EXPECT_EQ(hex(close_statement(t->table, kStatementUpdate)), hex(0));
    EXPECT_EQ(state(t)->statements[kStatementUpdate], nullptr);
}

TEST_F(StatementsTest, OutOfMemoryForTheRecord) {
    SuiteTableOptions* t = open_table("T1");
    struct FailingPool : HostPool {
    } failing;
    failing.alloc = [](HostPool*, size_t, uint32_t) -> void* { return nullptr; };
    failing.free = [](HostPool*, void*, int64_t, uint32_t) {};
    HostPool* own = t->table->pool;
    t->table->pool = &failing;
    EXPECT_EQ(hex(open_statement(t->table, kStatementDelete)), hex(0x80000803));
    EXPECT_EQ(state(t)->statements[kStatementDelete], nullptr);
    t->table->pool = own;
}

}  // namespace
}  // namespace stmttest
