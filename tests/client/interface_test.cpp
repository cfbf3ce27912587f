// The two vectors of the built modules: the CliInterface the host binds as
// vector 326 and the CliOps table that slot 22 writes.
#include <cstring>
#include <string>

#include "common/host_calls.h"
#include "tests/client/client_fixture.h"

namespace clitest {
namespace {

// Only compared, never followed as a pointer.
void* const kUntouched = reinterpret_cast<void*>(0x5EED5EEDu);

// The parameter is the name of the module, so each test runs once against each built module.
class InterfaceTest : public ClientTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Loads the module, binds its interface and fills a CliOps table through
    // slot 22, with index 26 holding a recognisable value.
    void bind() {
        const std::string name = GetParam();
        ASSERT_EQ(host_load_module(host, name, &module_), 0) << name;
        std::string name8 = name;
        // The bind takes the name as eight characters filled with blanks, so "qbcli11" gets one
        // blank at its end. The load above takes it as it is.
        name8.resize(8, ' ');
        ASSERT_EQ(host_vector_bind(kCliInterfaceId, name8.c_str(), 1), 0) << name;
        // Read only after the bind, which puts the module's interface into the kernel's vector
        // table.
        slots_ = module_host_kernel()->vectors[kVecCliInterface];
        ASSERT_NE(slots_, nullptr);
        // The table is cleared first, so an entry that is not null afterwards was written by the
        // init. The one index the init must skip gets its marker after the clearing.
        for (void*& entry : ops_.ops) entry = nullptr;
        ops_.ops[kCliOpUnwritten] = kUntouched;
        ASSERT_EQ(reinterpret_cast<CliOpsInitFn>(slots_[kCliSlotOpsInit])(&ops_), 0);
    }
    void TearDown() override {
        // Null when bind stopped before the load succeeded. The unload comes before the base
        // class's TearDown because it still needs the host.
        if (module_ != nullptr) host_unload_module(host, module_);
        ClientTest::TearDown();
    }
    void* module_ = nullptr;
    void** slots_ = nullptr;
    CliOps ops_{};
};

TEST_P(InterfaceTest, OpsInitWritesEveryIndexButTwentySix) {
    bind();
    EXPECT_EQ(ops_.ops[kCliOpUnwritten], kUntouched);
    // Relies on the clearing in bind, where each of these entries started as null.
    for (int i = 0; i < kCliOpsCount; ++i) {
        if (i != kCliOpUnwritten) {
            EXPECT_NE(ops_.ops[i], nullptr) << "index " << i;
        }
    }
    // Slot 0 of the interface carries no routine, so callers must not call through it.
    EXPECT_EQ(slots_[0], nullptr);
}

TEST_P(InterfaceTest, WrapperSlotsDifferFromTheDirectOperations) {
    bind();
    struct Pair {
        int slot;
        int index;
    };
    // Interruptible execute, interruptible execute immediate, guarded logon.
    for (Pair p : {Pair{kCliSlotExecuteInterruptible, kCliOpExecute},
                   Pair{kCliSlotExecImmediateInterruptible, kCliOpExecImmediate},
                   Pair{kCliSlotConnectGuarded, kCliOpConnect}}) {
        // The vector offers the wrapped form and the CliOps table the direct one. If the addresses
        // were equal, one of the two kinds of caller would get the wrong behaviour.
        EXPECT_NE(slots_[p.slot], ops_.ops[p.index]) << "slot " << p.slot << ", index " << p.index;
    }
}

TEST_P(InterfaceTest, OneRoutineServesBothVectorsWhereNoWrapperIsAsked) {
    bind();
    struct Pair {
        int slot;
        int index;
    };
    // Equal addresses alone would also hold for two null entries. That the table's side is filled
    // is checked by the test of the init.
    for (Pair p : {Pair{kCliSlotEnvCreate, kCliOpEnvCreate}, Pair{kCliSlotDisconnect, kCliOpDisconnect},
                   Pair{kCliSlotCommit, kCliOpCommit}, Pair{kCliSlotRollback, kCliOpRollback},
                   Pair{kCliSlotTransStart, kCliOpTransStart}, Pair{kCliSlotStmtFree, kCliOpStmtFree},
                   Pair{kCliSlotPrepare, kCliOpPrepare}, Pair{kCliSlotDescribeQuery, kCliOpDescribeQuery},
                   Pair{kCliSlotStmtAlloc, kCliOpStmtAlloc}, Pair{kCliSlotDescribeColumn, kCliOpDescribeColumn},
                   Pair{kCliSlotDescribeColumns, kCliOpDescribeColumns}, Pair{kCliSlotFetch, kCliOpFetch},
                   Pair{kCliSlotArrayExecute, kCliOpArrayExecute}, Pair{kCliSlotDefineColumns, kCliOpDefineColumns},
                   Pair{kCliSlotBindColumns, kCliOpBindColumns}, Pair{kCliSlotParamCount, kCliOpParamCount},
                   Pair{kCliSlotFreeDescriptors, kCliOpFreeDescriptors},
                   Pair{kCliSlotDatetimeParts, kCliOpDatetimeParts},
                   Pair{kCliSlotIntervalParts, kCliOpIntervalParts}}) {
        EXPECT_EQ(slots_[p.slot], ops_.ops[p.index]) << "slot " << p.slot << ", index " << p.index;
    }
}

TEST_P(InterfaceTest, TheModulesOperationsWorkOverOneConnection) {
    bind();
    TestConnection c;
    // Routines are taken from both vectors in turn and used on one connection, which shows that
    // they share its state. The entries are untyped pointers, so each cast must name the type that
    // belongs to its index.
    auto env_create = reinterpret_cast<CliEnvCreateFn>(slots_[kCliSlotEnvCreate]);
    auto connect = reinterpret_cast<CliConnectFn>(ops_.ops[kCliOpConnect]);
    auto trans_start = reinterpret_cast<CliTransStartFn>(slots_[kCliSlotTransStart]);
    auto capture = reinterpret_cast<CliCaptureErrorFn>(ops_.ops[kCliOpCaptureError]);
    auto disconnect = reinterpret_cast<CliDisconnectFn>(slots_[kCliSlotDisconnect]);
    ASSERT_EQ(env_create(&c.conn), 0);
    // The null call context will do for the direct connect, which takes no gate section.
    ASSERT_EQ(connect(&c.conn, "scott", 5, "tiger", 5, "ORCL", 4, nullptr), 0) << c.text();
    TestStatement s(&c);
    ASSERT_EQ(trans_start(&c.conn, &s.stmt, kCliTransModeSerializable), 0) << s.text();
    // The first transaction is still active, so a second start fails with ORA-01453.
    EXPECT_EQ(trans_start(&c.conn, &s.stmt, kCliTransModeSerializable), -1453);
    // Index 21 reads the same record again.
    CliErrorBlock again = s.stmt.error;
    // The copied block points to the same error handle, where the record of the failed start still
    // lies. No OCI call has come between to replace it, so a second capture gives the same code.
    EXPECT_EQ(capture(&again, OCI_ERROR), -1453);
    EXPECT_EQ(disconnect(&c.conn), 0) << c.text();
    // The disconnect must leave no handle behind in the connection.
    EXPECT_TRUE(no_handles(c.conn));
}

// The module name becomes the suffix of the test name. It may be used as it is because it consists
// of letters and digits only.
INSTANTIATE_TEST_SUITE_P(BothGenerations, InterfaceTest, ::testing::Values("qbcli11", "qbcli12"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace clitest
