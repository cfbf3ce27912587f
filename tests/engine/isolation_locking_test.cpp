// The transaction mode and the locks of an open, settled by the SELECT
// execute: what reaches the server is read from the OCI stand-in's journal
// of a library of its own (transaction starts, commits, the LOCK TABLE
// texts), what the open keeps from the TableState flags and the trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/isolation_locking.h"
#include "engine/core/table_state.h"
#include "engine/read/pass_through.h"
#include "platform/gate/driver/suite_pass_through.h"
#include "tests/engine/read_fixture.h"

namespace readtest {
namespace {

using ExecuteFn = Status (*)(TableHandle*, GateKeyRequest*, void*, void*);
using EndReadFn = Status (*)(TableHandle*, void*, void*);

// Either bit on top of kOpenRead makes the execute follow the UPDATE_ options instead of the READ_
// ones. The case table runs a TABLE lock through both bits and expects the same EXCLUSIVE lock.
constexpr uint32_t kUpdateOpen = kOpenRead | 0x8;
constexpr uint32_t kOtherUpdateOpen = kOpenRead | 0x10000000;
constexpr uint32_t kFirstPass = kOpenRead | kOpenFirstPassOfTwo;
// Mask for lock_flags(): comparisons see these five bits and no others, so unrelated TableState
// flags cannot break an equality check. kTableRowsWritten is not in it, so the test that needs
// that flag reads the state directly.
constexpr uint32_t kLockFlags = kTableExtraWhere | kTableReadOnlyTransaction | kTableWorkToCommit |
                                kTableWriteLockTaken | kTableLockedWork;

// The calls of a journal that settle transactions and locks: "start",
// "commit", "rollback", and the text of each LOCK statement.
class Journal {
public:
    explicit Journal(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    // The events since the last call.
    std::vector<std::string> events() {
        // The file is read again from its start on each call, and seen_ then skips the lines
        // already reported. A journal that does not exist yet gives no lines and so an empty
        // result.
        std::ifstream in(path_);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        std::vector<std::string> found;
        for (size_t i = seen_; i < lines.size(); ++i) {
            std::istringstream fields(lines[i]);
            std::string session, function, text;
            // A line is session, function and text, separated by tabs. The session is read just to
            // step over it, so events of different sessions in one journal are not told apart. The
            // text runs to the end of the line and may contain tabs itself.
            std::getline(fields, session, '\t');
            std::getline(fields, function, '\t');
            std::getline(fields, text);
            if (function == "OCITransStart") found.push_back("start");
            if (function == "OCITransCommit") found.push_back("commit");
            if (function == "OCITransRollback") found.push_back("rollback");
            // Searching backwards from position 0 can match at the very start alone, which makes
            // this a prefix test. A SELECT that names the table LOCKED contains the same four
            // letters further on and is not reported.
            if (function == "OCIStmtExecute" && text.rfind("LOCK", 0) == 0) found.push_back(text);
        }
        // Counts raw lines, not events, because the loop above indexes raw lines. Calls that were
        // filtered out are therefore consumed too.
        seen_ = lines.size();
        return found;
    }

private:
    std::string path_;
    size_t seen_ = 0;
};

// Fixture for the lock tests. A test connects with journaled(), runs open_and_execute() or
// execute_again(), and then compares journal_->events(), lock_flags() and the traces. Reading the
// events consumes them, so each comparison covers just what happened since the previous one, and
// the order of the calls in a test matters.
class LockingTest : public ReadTest {
protected:
    void SetUp() override {
        config.options["CPUCOUNT"] = std::string("1");
        ReadTest::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it has to be
        // checked here before the table is made.
        if (HasFatalFailure()) return;
        // The row counts of 3 expected by the fetches below come from this table.
        make_numbered_table("LOCKED", 3);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a fault setting left behind would reach
        // the connections of later tests.
        unsetenv("ZELOCI_FAIL_CALL");
        ReadTest::TearDown();
    }

    // A library on a connection of its own (CONNECTION=UNIQUE), or on one
    // that shares, whose OCI environment journals every server call. A
    // fault setting applies to that connection only.
    SuiteLibrary* journaled(const std::string& name, bool own, const std::string& options,
                            const std::string& fail_call = "") {
        // Replaces the journal of an earlier library: events() from here on reports the newest
        // one. A test that opens several libraries gives each its own name, which also gives each
        // its own file.
        journal_ = std::make_unique<Journal>(root_ + "/" + name + ".journal");
        // The two variables are set just around the open, so that this connection journals and
        // fails as asked while connections made later by the same test do not.
        setenv("ZELOCI_JOURNAL", journal_->path().c_str(), 1);
        if (!fail_call.empty()) setenv("ZELOCI_FAIL_CALL", fail_call.c_str(), 1);
        SuiteLibrary* library = nullptr;
        const std::string sharing = own ? "CONNECTION=UNIQUE " : "SQL_FUNCTIONS=ALL ";
        Status s = open("USER=scott PASSWORD=tiger PATH=orcl " + sharing + options, &library, name);
        unsetenv("ZELOCI_JOURNAL");
        unsetenv("ZELOCI_FAIL_CALL");
        // A non-fatal check, because gtest's ASSERT macros need a function that returns void. The
        // caller still gets the pointer and has to deal with a failed open.
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s) << " for " << options;
        // Drops whatever connecting has journaled, so the first events() of a test begins with its
        // own open.
        journal_->events();
        return library;
    }

    // Opens the table of the library with the data-set options, writes its
    // SELECT, describes it and runs select_execute; the execute's status.
    // The OpenRead lives as long as the test.
    Status open_and_execute(SuiteLibrary* library, const std::string& dataset, uint32_t open_flags, OpenRead** out) {
        // Each OpenRead is allocated separately, so the pointers given to the caller and to reads_
        // stay valid when the vector grows. The caller's pointer is set before any step can fail,
        // which lets a test look at the flags and the error of a refused execute.
        opens_.push_back(std::make_unique<OpenRead>());
        OpenRead* open = opens_.back().get();
        *out = open;
        open->table = open_table("LOCKED", dataset, open_flags, library);
        if (open->table->table->state == nullptr) return kStatusUnknownRequest;
        // The SELECT has to be written and described before it can be executed. A failure in
        // either step returns its status before the open joins reads_; an open whose execute fails
        // is already on that list.
        Status s = suite_table_query_all(open->table);
        if (s == 0) s = suite_read_describe(open->table);
        if (s != 0) return s;
        reads_.push_back(open);
        return suite_read_start(open->table, &open->read);
    }
    // Runs the same SELECT again without writing or describing it anew. The running read is ended
    // first, then the engine's execute slot is called directly on the same table handle, so flags
    // kept from the earlier execute are still in force. This is how the tests tell a transaction
    // that continues from one that is started again.
    Status execute_again(OpenRead* open) {
        EXPECT_EQ(engine_slot_fn<EndReadFn>(engine.engine, kSlotEndRead)(open->table->table, nullptr, nullptr), 0);
        return engine_slot_fn<ExecuteFn>(engine.engine, kSlotSelectExecute)(open->table->table, nullptr, nullptr,
                                                                             nullptr);
    }
    uint32_t lock_flags(OpenRead* open) { return state(open->table)->flags & kLockFlags; }
    // Compares whole lines, so a trace that merely contains the text does not count. Tests clear
    // the sinks first to limit the count to one step.
    size_t traced_count(const std::string& line) {
        std::vector<std::string> lines = traces();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    std::unique_ptr<Journal> journal_;
    std::vector<std::unique_ptr<OpenRead>> opens_;
};

// One open and what it must leave behind. Events and flags are compared exactly, so an extra
// server call or a stray flag fails the case. The traces are a selection: each listed line must
// appear once, and other lines may appear as well.
struct LockCase {
    const char* what;
    bool own;                     // the library has a connection of its own
    const char* libname;
    const char* dataset;
    uint32_t open_flags;
    Status status;
    std::vector<std::string> events;
    uint32_t flags;               // the TableState's transaction and lock flags afterwards
    std::vector<std::string> traces;
};

// gtest finds this overload by the argument's namespace and prints the case's description in a
// failure instead of its raw bytes.
void PrintTo(const LockCase& c, std::ostream* out) { *out << c.what; }

class LockCaseTest : public LockingTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockCaseTest, TheExecuteStartsWhatTheOpenAsksFor) {
    const LockCase& c = GetParam();
    SuiteLibrary* library = journaled("LOCKLIB", c.own, c.libname);
    ASSERT_NE(library, nullptr);
    OpenRead* open = nullptr;
    // Cleared after the connect, so the trace counts below belong to this open alone.
    host_clear_sinks(host);
    Status s = open_and_execute(library, c.dataset, c.open_flags, &open);
    EXPECT_EQ(hex(s), hex(c.status)) << host_status_text(host, s);
    EXPECT_EQ(journal_->events(), c.events);
    // Checked for refused opens too. A read refused for SERIALIZABLE leaves no flag, while an
    // update refused for the same reason keeps kTableWorkToCommit.
    EXPECT_EQ(hex(static_cast<Status>(lock_flags(open))), hex(static_cast<Status>(c.flags)));
    // Expected once whatever the outcome, including the cases that end in a refusal.
    EXPECT_EQ(traced_count("ORACLE: orlock()"), 1u);
    for (const std::string& line : c.traces) EXPECT_EQ(traced_count(line), 1u) << line;
    // A refused execute has no rows to fetch; after a successful one the locks and transactions
    // must not change what the SELECT returns.
    if (s == 0) {
        EXPECT_EQ(fetch_all(open).size(), 3u);
    }
}

const char kLockRowShare[] = "LOCK TABLE LOCKED IN ROW SHARE MODE";
const char kSerializable[] = "ORACLE: Start Transaction Serializable";
constexpr Status kOk = 0;
// Expected alone after a LOCK TABLE for a read: no transaction was started explicitly, but the
// lock still needs a commit to release it.
constexpr uint32_t kWork = kTableWorkToCommit;
// Goes with a serializable start that succeeded; each case that expects these flags also expects
// "start" in its events.
constexpr uint32_t kSerial = kTableLockedWork | kTableWorkToCommit;
// Expected for TABLE and ROW locks of an update alike. With ROW no LOCK statement is journaled,
// because the SELECT takes the locks itself through FOR UPDATE.
constexpr uint32_t kWriteLock = kTableWriteLockTaken | kTableWorkToCommit;

// The cases fix several rules. A data-set option wins over the same library option, and its value
// may be in lower case. SERIALIZABLE with OR_UPD_NOWHERE=NO is refused before any server call,
// hence the empty events. When both are needed, "start" comes before the LOCK text, since Oracle
// accepts SET TRANSACTION only as the first statement of a transaction. Flags add up: a
// serializable update with a TABLE lock ends with kSerial | kWriteLock, which is kTableLockedWork,
// kTableWorkToCommit and kTableWriteLockTaken.
const LockCase kLockCases[] = {
    // Reads.
    {"read with the defaults", true, "", "", kOpenRead, kOk, {}, 0, {}},
    {"read committed", true, "", "READ_ISOLATION_LEVEL=READCOMMITTED", kOpenRead, kOk, {}, 0, {}},
    {"read serializable from the library", true, "READ_ISOLATION_LEVEL=SERIALIZABLE", "", kOpenRead, kOk, {"start"},
     kSerial, {kSerializable}},
    {"read serializable from the data set over the library", true, "READ_ISOLATION_LEVEL=READCOMMITTED",
     "READ_ISOLATION_LEVEL=serializable", kOpenRead, kOk, {"start"}, kSerial, {kSerializable}},
    {"read committed from the data set over the library", true, "READ_ISOLATION_LEVEL=SERIALIZABLE",
     "READ_ISOLATION_LEVEL=READCOMMITTED", kOpenRead, kOk, {}, 0, {}},
    {"read serializable with OR_UPD_NOWHERE=NO", true, "READ_ISOLATION_LEVEL=SERIALIZABLE", "OR_UPD_NOWHERE=NO",
     kOpenRead, kStatusSerializableRefused, {}, 0, {}},
    {"read, ROW lock of the data set", true, "", "READ_LOCK_TYPE=ROW", kOpenRead, kOk, {kLockRowShare}, kWork, {}},
    {"read, ROW lock of the library", true, "READ_LOCK_TYPE=ROW", "", kOpenRead, kOk, {kLockRowShare}, kWork, {}},
    {"read, TABLE lock with LOCKWAIT=NO", true, "LOCKWAIT=NO", "READ_LOCK_TYPE=TABLE", kOpenRead, kOk,
     {"LOCK TABLE LOCKED IN SHARE MODE NOWAIT"}, kWork, {}},
    {"read, NOLOCK of the data set over the library's TABLE", true, "READ_LOCK_TYPE=TABLE", "READ_LOCK_TYPE=NOLOCK",
     kOpenRead, kOk, {}, 0, {}},
    {"read serializable with a TABLE lock", true, "READ_ISOLATION_LEVEL=SERIALIZABLE", "READ_LOCK_TYPE=TABLE",
     kOpenRead, kOk, {"start", "LOCK TABLE LOCKED IN SHARE MODE"}, kSerial, {kSerializable}},
    {"read, lock of a quoted and qualified reference", true, "SCHEMA=SCOTT QUOTE_TABLE_NAMES=YES",
     "READ_LOCK_TYPE=ROW", kOpenRead, kOk, {"LOCK TABLE \"SCOTT\".\"LOCKED\" IN ROW SHARE MODE"}, kWork, {}},
    {"read, lock of a qualified reference", true, "", "SCHEMA=SCOTT READ_LOCK_TYPE=TABLE", kOpenRead, kOk,
     {"LOCK TABLE SCOTT.LOCKED IN SHARE MODE"}, kWork, {}},
    {"read, ROW lock without a connection of its own", false, "", "READ_LOCK_TYPE=ROW", kOpenRead,
     kStatusRowLockNeedsOwnConnection, {}, 0, {}},
    {"read, TABLE lock without a connection of its own", false, "", "READ_LOCK_TYPE=TABLE", kOpenRead, kOk,
     {"LOCK TABLE LOCKED IN SHARE MODE"}, kWork, {}},
    // Updates.
    {"update, TABLE lock with LOCKWAIT=NO", true, "LOCKWAIT=NO", "UPDATE_LOCK_TYPE=TABLE", kUpdateOpen, kOk,
     {"LOCK TABLE LOCKED IN EXCLUSIVE MODE NOWAIT"}, kWriteLock, {}},
    {"update with the other update bit, TABLE lock", true, "UPDATE_LOCK_TYPE=TABLE", "", kOtherUpdateOpen, kOk,
     {"LOCK TABLE LOCKED IN EXCLUSIVE MODE"}, kWriteLock, {}},
    {"update, ROW lock", true, "", "UPDATE_LOCK_TYPE=ROW", kUpdateOpen, kOk, {}, kWriteLock,
     {"ORACLE:Updates with ROW LOCK--Select FOR UPDATE"}},
    {"update without a lock type takes row locks", true, "", "", kUpdateOpen, kOk, {}, kWriteLock,
     {"ORACLE:Updates with ROW LOCK--Select FOR UPDATE"}},
    {"update, NOLOCK with OR_UPD_NOWHERE=NO", true, "OR_UPD_NOWHERE=NO", "UPDATE_LOCK_TYPE=NOLOCK", kUpdateOpen, kOk,
     {}, kTableExtraWhere | kWork, {"ORACLE: Update with NOLOCK--extra where clause"}},
    {"update, NOLOCK", true, "", "UPDATE_LOCK_TYPE=NOLOCK", kUpdateOpen, kOk, {"start"}, kSerial,
     {"ORACLE: Update with NOLOCK--serializable transaction.",
      "ORACLE: WARNING- We may be overriding user specified/default isolation level.", kSerializable}},
    {"update, NOLOCK and SERIALIZABLE start once", true, "UPDATE_ISOLATION_LEVEL=SERIALIZABLE",
     "UPDATE_LOCK_TYPE=NOLOCK", kUpdateOpen, kOk, {"start"}, kSerial, {kSerializable}},
    {"update, SERIALIZABLE with OR_UPD_NOWHERE=NO", true, "", "UPDATE_ISOLATION_LEVEL=SERIALIZABLE OR_UPD_NOWHERE=NO",
     kUpdateOpen, kStatusSerializableRefused, {}, kWork, {}},
    {"update, SERIALIZABLE with a TABLE lock", true, "UPDATE_ISOLATION_LEVEL=SERIALIZABLE", "UPDATE_LOCK_TYPE=TABLE",
     kUpdateOpen, kOk, {"start", "LOCK TABLE LOCKED IN EXCLUSIVE MODE"}, kSerial | kWriteLock, {kSerializable}},
    {"update, NOLOCK without a connection of its own", false, "", "UPDATE_LOCK_TYPE=NOLOCK", kUpdateOpen, kOk,
     {"start"}, kSerial, {kSerializable}},
    {"update, ROW lock without a connection of its own", false, "", "UPDATE_LOCK_TYPE=ROW", kUpdateOpen, kOk, {},
     kWriteLock, {}},
};

INSTANTIATE_TEST_SUITE_P(Opens, LockCaseTest, ::testing::ValuesIn(kLockCases),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                             std::string name;
                             // gtest allows just letters, digits and underscores in test names and
                             // requires them to be unique. "update, ROW lock" becomes
                             // "update__ROW_lock", so two descriptions that differ in punctuation
                             // alone would collide. The cast matters because isalnum is undefined
                             // for negative char values.
                             for (const char* p = info.param.what; *p != '\0'; ++p)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

// A started transaction serves every later execute of the open; ZELGATE's
// restart bit starts it again, committing the one still open first.
TEST_F(LockingTest, ASerializableReadStartsOnceUntilARestartIsAsked) {
    SuiteLibrary* library = journaled("LOCKLIB", true, "READ_ISOLATION_LEVEL=SERIALIZABLE");
    OpenRead* open = nullptr;
    ASSERT_EQ(hex(open_and_execute(library, "", kOpenRead, &open)), hex(0));
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"start"}));
    EXPECT_EQ(fetch_all(open).size(), 3u);
    ASSERT_EQ(hex(execute_again(open)), hex(0));
    EXPECT_EQ(journal_->events(), std::vector<std::string>{}) << "the second execute starts nothing";
    EXPECT_EQ(fetch_all(open).size(), 3u);

    host_clear_sinks(host);
    // Set by hand on the handle, in place of a caller that asks for the restart.
    open->table->table->request_flags |= kRequestRestartTransaction;
    ASSERT_EQ(hex(execute_again(open)), hex(0));
    // The first "start" is an attempt that meets the transaction still open; the commit ends that
    // one and the second "start" succeeds. The journal records the failed call as well.
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"start", "commit", "start"}));
    EXPECT_EQ(traced_count("ORACLE: Explicit Commit was done."), 1u);
    EXPECT_EQ(lock_flags(open), kSerial);
    EXPECT_EQ(fetch_all(open).size(), 3u);
}

// A transaction the connection still has open (here: a change made through
// pass-through and not committed) meets the serializable start with
// ORA-01453: it is committed once and the start tried once more.
TEST_F(LockingTest, Ora01453LeadsToOneCommitAndOneRetry) {
    SuiteLibrary* library = journaled("LOCKLIB", true, "READ_ISOLATION_LEVEL=SERIALIZABLE");
    // The insert runs on the library's own connection and is left uncommitted, so a transaction is
    // already open when the read wants to start its own.
    ASSERT_EQ(hex(suite_execute_sql(library, "INSERT INTO LOCKED VALUES (4, 'ROW4')")), hex(0));
    // Drops what the insert journaled; the comparison below is about the read's execute alone.
    journal_->events();
    host_clear_sinks(host);
    OpenRead* open = nullptr;
    ASSERT_EQ(hex(open_and_execute(library, "", kOpenRead, &open)), hex(0)) << host_status_text(host, 0);
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"start", "commit", "start"}));
    EXPECT_EQ(traced_count("ORACLE: Explicit Commit was done."), 1u);
    // The three rows of the fixture and the inserted one.
    EXPECT_EQ(fetch_all(open).size(), 4u);
    // The COMMIT made the change visible to other sessions.
    SuiteReadResult other;
    ASSERT_EQ(hex(read_all("LOCKED", "", &other)), hex(0));
    EXPECT_EQ(other.rows.size(), 4u);
}

TEST_F(LockingTest, ASecondOra01453FailsTheExecuteWithTheDbmsText) {
    // Here the fault makes OCITransStart fail with ORA-01453 although no change is pending, so the
    // commit cannot help and the retry fails too.
    SuiteLibrary* library =
        journaled("LOCKLIB", true, "READ_ISOLATION_LEVEL=SERIALIZABLE", "OCITransStart:1453");
    host_clear_sinks(host);
    OpenRead* open = nullptr;
    Status s = open_and_execute(library, "", kOpenRead, &open);
    ASSERT_EQ(hex(s), hex(kStatusTransactionStartFailed));
    EXPECT_NE(host_status_text(host, s).find("ORA-01453"), std::string::npos) << host_status_text(host, s);
    // Ends after the second attempt: the retry is made once and does not loop.
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"start", "commit", "start"}));
    EXPECT_EQ(traced_count("ORACLE: Explicit Commit was done."), 1u);
    EXPECT_EQ(open->table->table->error.native_code, kOraTransactionActive);
    // No transaction began, so the flag that stands for one must not be set. The other lock flags
    // are left unchecked.
    EXPECT_EQ(lock_flags(open) & kTableLockedWork, 0u);
}

// ORA-02178 at each serializable start: a read with SERIALIZABLE is
// refused; an update without locks falls back to the extra WHERE clause
// and keeps to it; an update that asked for SERIALIZABLE is refused.
TEST_F(LockingTest, AServerWithoutSerializableTransactions) {
    struct Case {
        const char* what;
        const char* libname;
        const char* dataset;
        uint32_t open_flags;
        Status status;
        uint32_t flags;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        {"read serializable", "READ_ISOLATION_LEVEL=SERIALIZABLE", "", kOpenRead, kStatusSerializableRefused, 0, {}},
        {"update without locks", "", "UPDATE_LOCK_TYPE=NOLOCK", kUpdateOpen, 0, kTableExtraWhere | kWork,
         {"ORACLE:SERIALIZABLE is not valid for this Oracle server.",
          "ORACLE:So updates will be done with extra where clause"}},
        {"update serializable", "UPDATE_ISOLATION_LEVEL=SERIALIZABLE", "UPDATE_LOCK_TYPE=NOLOCK", kUpdateOpen,
         kStatusSerializableRefused, kWork, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a library and a journal file of its own, NOSER0 to NOSER2,
        // so no case reads the lines of another.
        SuiteLibrary* library = journaled("NOSER" + std::to_string(n++), true, c.libname, "OCITransStart:2178");
        host_clear_sinks(host);
        OpenRead* open = nullptr;
        Status s = open_and_execute(library, c.dataset, c.open_flags, &open);
        EXPECT_EQ(hex(s), hex(c.status)) << host_status_text(host, s);
        // A single attempt in all three cases: unlike ORA-01453, this error leads to no commit and
        // no retry.
        EXPECT_EQ(journal_->events(), (std::vector<std::string>{"start"}));
        EXPECT_EQ(lock_flags(open), c.flags);
        for (const std::string& line : c.traces) EXPECT_EQ(traced_count(line), 1u) << line;
        // The refused cases end here, as they have no read to fetch from or to execute again.
        if (s != 0) continue;
        EXPECT_EQ(fetch_all(open).size(), 3u);
        // The extra WHERE clause, once chosen, stays; nothing is started again.
        host_clear_sinks(host);
        ASSERT_EQ(hex(execute_again(open)), hex(0));
        EXPECT_EQ(journal_->events(), std::vector<std::string>{});
        EXPECT_EQ(traced_count("ORACLE: Update with NOLOCK--extra where clause"), 1u);
    }
}

// A two-pass read that the database keeps consistent: the first pass starts
// a read-only transaction, which refuses changes on the connection; later
// executes continue it; the next open that is no first pass ends it.
TEST_F(LockingTest, TwoPassSpoolingKeepsOneReadOnlyTransaction) {
    SuiteLibrary* library = journaled("LOCKLIB", true, "COMMIT_CONTROL=DBMS READ_ISOLATION_LEVEL=SERIALIZABLE");
    host_clear_sinks(host);
    OpenRead* open = nullptr;
    ASSERT_EQ(hex(open_and_execute(library, "", kFirstPass, &open)), hex(0));
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"start"})) << "the isolation level is not used";
    for (const char* line : {"ORACLE:Oracle Spooling for 2PASS started.", "ORACLE: Start Transaction Readonly",
                             "ORACLE: WARNING- READ_ISOLATION_LEVEL is ignored."})
        EXPECT_EQ(traced_count(line), 1u) << line;
    // The read-only flag takes the place of kTableLockedWork, which marks a serializable start.
    EXPECT_EQ(lock_flags(open), kTableReadOnlyTransaction | kWork);
    EXPECT_EQ(fetch_all(open).size(), 3u);

    // The read-only transaction refuses DML on the connection.
    Status s = suite_execute_sql(library, "UPDATE LOCKED SET N = N + 10");
    EXPECT_EQ(hex(s), hex(kStatusPassThroughFailed));
    EXPECT_NE(host_status_text(host, s).find("ORA-01456"), std::string::npos) << host_status_text(host, s);
    // Drops what the refused UPDATE journaled, so that the empty list below speaks for the second
    // execute alone.
    journal_->events();

    host_clear_sinks(host);
    ASSERT_EQ(hex(execute_again(open)), hex(0));
    // No commit and no start: both executes read within one transaction and so see the same state
    // of the database.
    EXPECT_EQ(journal_->events(), std::vector<std::string>{});
    EXPECT_EQ(traced_count("ORACLE:Oracle Spooling for 2PASS CONTINUING..."), 1u);
    EXPECT_EQ(fetch_all(open).size(), 3u);

    // The second pass is no first pass: the spooling transaction ends and
    // the library's isolation level applies again.
    host_clear_sinks(host);
    // Removes kOpenFirstPassOfTwo from the open, which turns the next execute into that of an
    // ordinary read.
    open->table->table->open_flags = kOpenRead;
    ASSERT_EQ(hex(execute_again(open)), hex(0));
    // The commit comes first because the spooling transaction is ended deliberately. The
    // serializable start then finds nothing open and needs no second attempt, unlike a restart,
    // which shows "start", "commit", "start".
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"commit", "start"}));
    EXPECT_EQ(traced_count("ORACLE:Oracle Spooling STOPPED."), 1u);
    // kTableReadOnlyTransaction is gone and kTableLockedWork has come in its place.
    EXPECT_EQ(lock_flags(open), kSerial);
    EXPECT_EQ(fetch_all(open).size(), 3u);
}

TEST_F(LockingTest, ASpoolingRestartCommitsAndStartsAgain) {
    SuiteLibrary* library = journaled("LOCKLIB", true, "COMMIT_CONTROL=DBMS");
    OpenRead* open = nullptr;
    ASSERT_EQ(hex(open_and_execute(library, "READ_LOCK_TYPE=TABLE", kFirstPass, &open)), hex(0));
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"start", "LOCK TABLE LOCKED IN SHARE MODE"}));
    EXPECT_EQ(fetch_all(open).size(), 3u);
    open->table->table->request_flags |= kRequestRestartTransaction;
    ASSERT_EQ(hex(execute_again(open)), hex(0));
    // The commit between the two starts also releases the table lock, so the LOCK statement has to
    // be sent again, after the start that succeeded.
    EXPECT_EQ(journal_->events(),
              (std::vector<std::string>{"start", "commit", "start", "LOCK TABLE LOCKED IN SHARE MODE"}));
    EXPECT_EQ(lock_flags(open), kTableReadOnlyTransaction | kWork);
}

// The lock statement's lock lasts until the close commits the open's work.
TEST_F(LockingTest, TheTableLockHoldsUntilTheClose) {
    SuiteLibrary* library = journaled("LOCKLIB", true, "");
    OpenRead* open = nullptr;
    ASSERT_EQ(hex(open_and_execute(library, "READ_LOCK_TYPE=TABLE", kOpenRead, &open)), hex(0));
    EXPECT_EQ(fetch_all(open).size(), 3u);
    // SHARE and EXCLUSIVE conflict between sessions, and NOWAIT makes the server answer ORA-00054
    // at once instead of blocking the test. The result is the negated Oracle error number.
    EXPECT_EQ(try_sql("LOCK TABLE LOCKED IN EXCLUSIVE MODE NOWAIT"), -54) << last_sql_message_;
    finish(open);
    ASSERT_EQ(hex(suite_table_close(open->table)), hex(0));
    // Nothing was read from the journal since the connect, so the list covers the whole life of
    // the open; the commit at its end belongs to the close.
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"LOCK TABLE LOCKED IN SHARE MODE", "commit"}));
    // The very statement that failed above now succeeds, which shows that the lock went with the
    // commit.
    EXPECT_EQ(try_sql("LOCK TABLE LOCKED IN EXCLUSIVE MODE NOWAIT"), 0) << last_sql_message_;
}

// A write open whose rows wait for their COMMIT commits them before the
// serializable start.
TEST_F(LockingTest, RowsWrittenSinceTheLastCommitAreCommittedBeforeTheStart) {
    SuiteLibrary* library = journaled("LOCKLIB", true, "");
    OpenRead* open = nullptr;
    ASSERT_EQ(hex(open_and_execute(library, "UPDATE_LOCK_TYPE=NOLOCK", kUpdateOpen, &open)), hex(0));
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"start"}));
    // Sets the flag directly instead of writing rows, which is enough to make the next start see
    // work that waits for its commit.
    state(open->table)->flags |= kTableRowsWritten;
    open->table->table->request_flags |= kRequestRestartTransaction;
    ASSERT_EQ(hex(execute_again(open)), hex(0));
    // With written rows pending, the commit goes ahead of the start, so there is no failed first
    // attempt as in the other restarts.
    EXPECT_EQ(journal_->events(), (std::vector<std::string>{"commit", "start"}));
    // The commit has to clear the flag; otherwise rows already committed would still count as
    // waiting.
    EXPECT_EQ(state(open->table)->flags & kTableRowsWritten, 0u);
}

}  // namespace
}  // namespace readtest
