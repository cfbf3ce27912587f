#include "tests/engine/statements_fixture.h"

#include <cstring>
#include <type_traits>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"

namespace stmttest {
namespace {

CliProbe* g_probe = nullptr;

bool lock_held(const ConnectionRecord* connection) {
    return connection != nullptr && connection->lock.owner_node != nullptr && connection->lock.owner_node->locked == 1;
}

template <typename T>
void* as_pointer(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return const_cast<void*>(static_cast<const void*>(value));
    } else {
        return nullptr;
    }
}

template <int Slot, typename Fn>
struct Hook;
template <int Slot, typename R, typename... A>
struct Hook<Slot, R (*)(A...)> {
    static R call(A... arguments) {
        CliProbe* probe = g_probe;
        probe->calls.push_back({Slot, lock_held(probe->watched_connection)});
        if (probe->fail_slot == Slot) {
            if (probe->fail_action != nullptr) {
                void* pointers[] = {as_pointer(arguments)..., nullptr, nullptr};
                probe->fail_action(pointers[0], pointers[1]);
            }
            return static_cast<R>(probe->fail_result);
        }
        return reinterpret_cast<R (*)(A...)>(probe->original[Slot])(arguments...);
    }
};

template <int Slot, typename Fn>
void hook(void** slots) {
    slots[Slot] = reinterpret_cast<void*>(&Hook<Slot, Fn>::call);
}

void* noting_alloc(HostPool* pool, size_t size, uint32_t flags) {
    auto* noting = static_cast<NotingPool*>(pool);
    ++noting->allocations;
    return pool_alloc(noting->inner, size, flags);
}

void noting_free(HostPool* pool, void* block, int64_t size, uint32_t flags) {
    auto* noting = static_cast<NotingPool*>(pool);
    if (block != nullptr) noting->freed.insert(block);
    pool_free(noting->inner, block, size, flags);
}

using CommitFn = CliCommitFn;

}  // namespace

void CliProbe::install(HostKernel* kernel, const ConnectionRecord* watched) {
    remove();
    calls.clear();
    kernel_ = kernel;
    saved_ = kernel->vectors[kVecCliInterface];
    watched_connection = watched;
    for (int i = 0; i < kCliInterfaceSlots; ++i) original[i] = saved_[i];
    std::memcpy(slots_, original, sizeof slots_);
    hook<kCliSlotStmtFree, CliStmtFreeFn>(slots_);
    hook<kCliSlotCommit, CommitFn>(slots_);
    hook<kCliSlotRollback, CommitFn>(slots_);
    hook<kCliSlotPrepare, CliPrepareFn>(slots_);
    hook<kCliSlotSyntaxCheck, CliSyntaxCheckFn>(slots_);
    hook<kCliSlotExecuteInterruptible, CliExecuteFn>(slots_);
    hook<kCliSlotDescribeQuery, CliDescribeQueryFn>(slots_);
    hook<kCliSlotStmtAlloc, CliStmtAllocFn>(slots_);
    hook<kCliSlotDescribeColumn, CliDescribeColumnFn>(slots_);
    hook<kCliSlotDescribeColumns, CliDescribeColumnsFn>(slots_);
    hook<kCliSlotFetch, CliFetchFn>(slots_);
    hook<kCliSlotExecImmediateInterruptible, CliExecImmediateSlotFn>(slots_);
    hook<kCliSlotDefineColumns, CliDefineColumnsFn>(slots_);
    hook<kCliSlotBindColumns, CliBindColumnsFn>(slots_);
    hook<kCliSlotParamCount, CliParamCountFn>(slots_);
    hook<kCliSlotFreeDescriptors, CliFreeDescriptorsFn>(slots_);
    g_probe = this;
    kernel->vectors[kVecCliInterface] = slots_;
}

void CliProbe::remove() {
    if (kernel_ == nullptr) return;
    kernel_->vectors[kVecCliInterface] = saved_;
    kernel_ = nullptr;
    if (g_probe == this) g_probe = nullptr;
}

std::vector<int> CliProbe::slots() const {
    std::vector<int> out;
    for (const CliCall& c : calls) out.push_back(c.slot);
    return out;
}

int CliProbe::count(int slot) const {
    int n = 0;
    for (const CliCall& c : calls) n += c.slot == slot ? 1 : 0;
    return n;
}

void noting_pool_init(NotingPool* pool, HostPool* inner) {
    pool->alloc = &noting_alloc;
    pool->free = &noting_free;
    pool->inner = inner;
}

void TableTest::SetUp() {
    ConnectionTest::SetUp();
    if (HasFatalFailure()) return;
    start();
    if (HasFatalFailure()) return;
    Status s = open("USER=scott PASSWORD=tiger PATH=orcl " + libname_options_, &library_);
    ASSERT_EQ(hex(s), hex(0)) << host_status_text(host, s);
}

void TableTest::TearDown() {
    probe_.remove();
    for (auto it = saved_slots_.rbegin(); it != saved_slots_.rend(); ++it)
        engine_set_slot(engine.engine, it->slot, it->routine);
    saved_slots_.clear();
    if (slow_path_) {
        HostKernel* kernel = host_kernel(host);
        kernel->no_task = saved_no_task_;
        kernel->threads_active = saved_threads_;
    }
    for (SuiteTableOptions* t : tables_) {
        if (t->table != nullptr && t->table->state != nullptr) suite_table_close(t);
        suite_table_free(t);
        delete t;
    }
    tables_.clear();
    ConnectionTest::TearDown();
}

int32_t TableTest::run_sql(const std::string& sql) {
    int32_t r = try_sql(sql);
    EXPECT_EQ(r, 0) << sql << ": " << last_sql_message_;
    return r;
}

void TableTest::make_table(const std::string& name, const std::string& columns) {
    try_sql("DROP TABLE " + name);
    ASSERT_EQ(run_sql("CREATE TABLE " + name + " " + columns), 0);
}

int32_t TableTest::try_sql(const std::string& sql) {
    char message[kCliMessageBytes] = {};
    int32_t length = 0;
    CliStatement statement{};
    statement.error.message = message;
    statement.error.message_length = &length;
    CliConnection* client = &connection()->client;
    int32_t r = host_cli<CliStmtAllocFn>(kCliSlotStmtAlloc)(client, &statement);
    CliCallContext context{engine.engine, &connection()->lock};
    if (r == 0) r = host_cli<CliExecImmediateSlotFn>(kCliSlotExecImmediateInterruptible)(client, &statement,
                                                                                       sql.c_str(), &context);
    if (r == 0) r = host_cli<CliCommitFn>(kCliSlotCommit)(client, &statement);
    last_sql_message_ = message;
    host_cli<CliStmtFreeFn>(kCliSlotStmtFree)(client, &statement);
    return r;
}

SuiteTableOptions* TableTest::table_options(const std::string& dataset_options, SuiteLibrary* library) {
    auto* t = new SuiteTableOptions;
    tables_.push_back(t);
    Status s = suite_table_options(&engine, library != nullptr ? library : library_, dataset_options, t);
    EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s) << " for " << dataset_options;
    return t;
}

SuiteTableOptions* TableTest::open_table(const std::string& name, const std::string& dataset_options,
                                         uint32_t open_flags, SuiteLibrary* library) {
    SuiteTableOptions* t = table_options(dataset_options, library);
    Status s = suite_table_open(t, name, open_flags);
    EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s) << " opening " << name;
    return t;
}

void TableTest::force_slow_lock_path() {
    HostKernel* kernel = host_kernel(host);
    if (!slow_path_) {
        saved_no_task_ = kernel->no_task;
        saved_threads_ = kernel->threads_active;
        slow_path_ = true;
    }
    kernel->no_task = 1;
    kernel->threads_active = 1;
}

void TableTest::replace_slot(int slot, void* routine) {
    saved_slots_.push_back({slot, engine_slot(engine.engine, slot)});
    engine_set_slot(engine.engine, slot, routine);
}

std::string TableTest::sql_text(SuiteTableOptions* t) {
    const SqlTextBuffer& sql = read_statement(t)->sql;
    return sql.text != nullptr ? std::string(sql.text, static_cast<size_t>(sql.length)) : std::string();
}

}  // namespace stmttest
