// A connected library on the embedded database and the tables of one test,
// with the tools the tests of statements, open, prepare and read buffers
// share: SQL run through the client layer as the engine reaches it, a probe
// that sits in the client-call vector and notes each call with the state of
// the connection lock, and a pool that notes what is freed.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "client/cli_records.h"
#include "engine/core/statement_records.h"
#include "engine/core/table_state.h"
#include "tests/engine/connection_fixture.h"

namespace stmttest {

using conntest::hex;

// One call that reached the client-call vector.
struct CliCall {
    int slot;
    bool lock_held;  // the watched connection's lock was held during the call
};

// Replaces the host's vector of the client-call interface with a copy whose
// slots note each call and then run the layer's own operation, or answer a
// chosen result instead.
class CliProbe {
public:
    void install(HostKernel* kernel, const ConnectionRecord* watched);
    void remove();
    ~CliProbe() { remove(); }

    // The slots called, in order.
    std::vector<int> slots() const;
    int count(int slot) const;
    void clear() { calls.clear(); }

    std::vector<CliCall> calls;
    // A slot that answers `fail_result` (after `fail_action`, when set)
    // instead of running the layer's operation.
    int fail_slot = 0;
    int32_t fail_result = 0;
    void (*fail_action)(void* argument1, void* argument2) = nullptr;

    // Internal: the layer's own slots and what the probe watches.
    void* original[kCliInterfaceSlots] = {};
    const ConnectionRecord* watched_connection = nullptr;

private:
    HostKernel* kernel_ = nullptr;
    void** saved_ = nullptr;
    void* slots_[kCliInterfaceSlots] = {};
};

// A HostPool that hands every call on to another pool and notes the blocks
// freed through it.
struct NotingPool : HostPool {
    HostPool* inner = nullptr;
    std::set<void*> freed;
    int64_t allocations = 0;
};
void noting_pool_init(NotingPool* pool, HostPool* inner);

class TableTest : public conntest::ConnectionTest {
protected:
    // Connects MYLIB as SCOTT on ORCL (libname_options are added).
    void SetUp() override;
    void TearDown() override;

    // Library options for SetUp; a subclass sets them before calling it.
    std::string libname_options_;

    // Runs one SQL text on the library's connection through the client
    // layer's execute immediate and commits; the Oracle result (0 or the
    // negated error).
    int32_t run_sql(const std::string& sql);
    // run_sql without the expectation that it succeeds.
    int32_t try_sql(const std::string& sql);
    // Drops the table if the shared database has it, then creates it with
    // the columns, e.g. "(A NUMBER, B VARCHAR2(10))".
    void make_table(const std::string& name, const std::string& columns);

    // Data-set options parsed and defaulted for a new table of the library;
    // the table is closed (when open) and freed at tear-down.
    SuiteTableOptions* table_options(const std::string& dataset_options = "", SuiteLibrary* library = nullptr);
    // table_options, then oropen on the name.
    SuiteTableOptions* open_table(const std::string& name, const std::string& dataset_options = "",
                                  uint32_t open_flags = kOpenRead, SuiteLibrary* library = nullptr);

    ConnectionRecord* connection() { return library_->request->connection; }
    TableState* state(SuiteTableOptions* t) { return t->table->state; }
    EngineStatement* read_statement(SuiteTableOptions* t) { return t->table->state->statements[kStatementRead]; }

    // Makes every take and give-back of a ConnectionLock go through the
    // host's lock services, so that the host's counters see each one.
    void force_slow_lock_path();

    // Replaces an EngineVector slot for the rest of the test.
    void replace_slot(int slot, void* routine);

    std::string sql_text(SuiteTableOptions* t);

    SuiteLibrary* library_ = nullptr;
    std::string last_sql_message_;
    std::vector<SuiteTableOptions*> tables_;
    CliProbe probe_;

private:
    struct SavedSlot {
        int slot;
        void* routine;
    };
    std::vector<SavedSlot> saved_slots_;
    bool slow_path_ = false;
    uint8_t saved_no_task_ = 0, saved_threads_ = 0;
};

}  // namespace stmttest
