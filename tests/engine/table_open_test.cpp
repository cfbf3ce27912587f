// oropen, orropen and orclose on the embedded database: the open flags and
// DEBUG tokens, the option rules of open, the outcomes of close (commit,
// rollback, their failures) and closing a read that was never ended.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"
#include "engine/core/statements.h"
#include "engine/read/table_open.h"
#include "engine/write/bulk_load_records.h"
#include "tests/engine/statements_fixture.h"

namespace stmttest {
namespace {

// The other update bits are tested as kOpenUpdateMask & ~kUpdateOpen, so a rule tied to this
// single bit would be noticed.
constexpr uint32_t kUpdateOpen = 0x8;

// Each test starts with a fresh T1 and works on the TableState behind the option block, whose
// flags and statements show what open and close did.
class TableOpenTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // make_table would run on a setup that is not complete.
        if (HasFatalFailure()) return;
        make_table("T1", "(A NUMBER, B VARCHAR2(10))");
    }
    // Only a whole line matches. The trace also holds the lines of earlier opens, so a test clears
    // the sinks before the call it asks about.
    bool traced(const std::string& line) {
        std::vector<std::string> lines = host_trace_lines(host);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The pointer leads into the table's own options, so a write through it changes what the
    // engine reads next.
    OptionEntry* ds_option(SuiteTableOptions* t, int index) { return &t->options->engine_table[index]; }
};

TEST_F(TableOpenTest, OpenFlagsFromTheDebugTokens) {
    // The DEBUG value is compared as a whole and without regard to case. V6 and V6_FORMATSX do
    // nothing, and two tokens in one value switch on neither. kTableSuiteNullOrder works the other
    // way round: it is set by default and its token clears it.
    struct Case {
        std::optional<std::string> debug;
        bool v6_formats;
        bool suite_null_order;
    } const cases[] = {
        {std::nullopt, false, true},
        {"V6_FORMATS", true, true},
        {"v6_formats", true, true},
        {"V6", false, true},
        {"V6_FORMATS DBMS_SELECT", false, true},
        {"V6_FORMATSX", false, true},
        {"ORA_DONOT_SORTNULLS_LIKE_ZEL", false, false},
        {"ora_donot_sortnulls_like_zel", false, false},
        {"ORA_DONOT_SORTNULLS_LIKE_ZEL1", false, true},
        {"ORA_DONOT_SORTNULLS_LIKE_ZEL V6_FORMATS", false, true},
        {"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug.value_or("(not set)"));
        host_set_option(host, "DEBUG", c.debug);
        SuiteTableOptions* t = open_table("T1");
        ASSERT_NE(state(t), nullptr);
        EXPECT_EQ((state(t)->flags & kTableV6Formats) != 0, c.v6_formats);
        EXPECT_EQ((state(t)->flags & kTableSuiteNullOrder) != 0, c.suite_null_order);
        // No bit besides these two may be set after a plain open, so a new default flag would have
        // to be added here.
        EXPECT_EQ(state(t)->flags & ~(kTableV6Formats | kTableSuiteNullOrder), 0u);
        ASSERT_EQ(hex(suite_table_close(t)), hex(0));
    }
    host_set_option(host, "DEBUG", std::nullopt);
}

// The replacement below is a plain function without access to the test object, so its answer is
// passed through a global.
Status g_debug_failure = 0;
// It is put into the service table through a cast to void*, so the compiler does not check its
// parameters; they have to match those of the option service it replaces. Names other than DEBUG
// are answered as not set, which leaves DEBUG as the only possible cause of a failed open.
Status failing_option_get(const char* name, int32_t name_length, int32_t, int32_t, int32_t, void*, int32_t* length,
                          uint32_t, void*) {
    if (length != nullptr) *length = 0;
    return std::string(name, static_cast<size_t>(name_length)) == "DEBUG" ? g_debug_failure : kStatusOptionNotSet;
}

TEST_F(TableOpenTest, UnreadableDebugOptionFailsTheOpen) {
    HostKernel* kernel = host_kernel(host);
    // The slot belongs to the host's kernel, so the old pointer is kept and put back once both
    // opens are done.
    void* saved = kernel->vectors[kVecOptions][kSvcOptionGet];
    kernel->vectors[kVecOptions][kSvcOptionGet] = reinterpret_cast<void*>(&failing_option_get);
    g_debug_failure = kStatusOutOfMemory;
    SuiteTableOptions* t = table_options();
    // 0x80000803 is the value of kStatusOutOfMemory: the status of the option service comes back
    // unchanged.
    EXPECT_EQ(hex(suite_table_open(t, "T1")), hex(0x80000803));
    ASSERT_NE(state(t), nullptr) << "the TableState stays for orclose";
    EXPECT_NE(read_statement(t), nullptr);
    g_debug_failure = kStatusOptionNotSet;
    SuiteTableOptions* u = table_options();
    EXPECT_EQ(hex(suite_table_open(u, "T1")), hex(0)) << "not set is no failure";
    kernel->vectors[kVecOptions][kSvcOptionGet] = saved;
}

// These options belong to the library, not to a table, so they need a fixture that sets them
// before the base SetUp runs.
class TableOpenLibnameTest : public TableOpenTest {
protected:
    void SetUp() override {
        libname_options_ = "BIND_CHAR_CONSTANTS=YES TEMP_TABLES=YES";
        TableOpenTest::SetUp();
    }
};

TEST_F(TableOpenLibnameTest, BindCharConstantsSetsItsFlag) {
    SuiteTableOptions* t = open_table("T1");
    EXPECT_NE(state(t)->flags & kTableBindCharConstants, 0u);
}

TEST_F(TableOpenLibnameTest, TemporaryTablesDropSchemaAndDblinkWithOneTraceLineEach) {
    // Cleared so that the counts below cover this one open and can ask for exactly one line for
    // each option.
    host_clear_sinks(host);
    SuiteTableOptions* t = open_table("T1", "SCHEMA=HR DBLINK=FAR");
    // The option is dropped by resetting has_value, so later readers of the entry see it as not
    // given.
    EXPECT_EQ(ds_option(t, kDsSchema)->has_value, 0);
    EXPECT_EQ(ds_option(t, kDsDblink)->has_value, 0);
    std::vector<std::string> lines = host_trace_lines(host);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ORACLE: Warning:SCHEMA= Dataset option is being ignored"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ORACLE: Warning:DBLINK= Dataset option is being ignored"), 1);

    // Without a second clearing, the warnings of the first open would still be found.
    host_clear_sinks(host);
    SuiteTableOptions* u = open_table("T1");
    EXPECT_FALSE(traced("ORACLE: Warning:SCHEMA= Dataset option is being ignored")) << "nothing given, no line";
    EXPECT_NE(state(u), nullptr);
}

TEST_F(TableOpenTest, SchemaAndDblinkStayWithoutTemporaryTables) {
    // The counterpart to the test above: the same two options, but on a library without
    // TEMP_TABLES, keep their values.
    SuiteTableOptions* t = open_table("T1", "SCHEMA=HR DBLINK=FAR");
    EXPECT_EQ(ds_option(t, kDsSchema)->has_value, 1);
    EXPECT_EQ(ds_option(t, kDsDblink)->has_value, 1);
}

TEST_F(TableOpenTest, NamelessOpenThatAsksForTheCheckNeedsNolock) {
    // The open is refused only when three things come together: the request flag is set, the name
    // is empty, and the library's lock type is not NOLOCK, where an unset type counts as not
    // NOLOCK. Changing any one of them lets the open through, and the lock type is compared
    // without regard to case.
    struct Case {
        const char* library;   // common READ_LOCK_TYPE on the library
        bool check;            // request flag 0x1
        const char* name;
        uint32_t expected;
    } const cases[] = {
        {"", true, "", 0x80121046},
        {"READ_LOCK_TYPE=TABLE", true, "", 0x80121046},
        {"READ_LOCK_TYPE=nolock", true, "", 0},
        {"", false, "", 0},
        {"", true, "T1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + (c.check ? " checked " : " unchecked ") + c.name);
        SuiteLibrary* lib = nullptr;
        ASSERT_EQ(hex(open(std::string("USER=scott PASSWORD=tiger PATH=orcl ") + c.library, &lib, "LIB2")), hex(0));
        SuiteTableOptions* t = table_options("", lib);
        // The flag has to be on the handle before the open, which is where it is read.
        t->table->request_flags = c.check ? kRequestLockTypeCheck : 0;
        Status s = suite_table_open(t, c.name);
        EXPECT_EQ(hex(s), hex(c.expected));
        EXPECT_EQ(state(t) != nullptr, c.expected == 0) << "the check comes before the TableState";
        if (state(t) != nullptr) suite_table_close(t);
        suite_library_disconnect(lib);
    }
}

TEST_F(TableOpenTest, UpdateOpenWithSingleRowInsertResetsInsertbuffUnlessTheUserGaveIt) {
    // The reset to 1 needs an update open, SINGLE_ROW_INSERT=YES in either case, and no INSERTBUFF
    // from the user. A user's 5 stays 5 without a warning, and read and output opens leave the
    // option unset.
    struct Case {
        const char* options;
        uint32_t open_flags;
        bool has_value;
        int32_t insertbuff;
        bool traced;
    } const cases[] = {
        {"SINGLE_ROW_INSERT=YES", kUpdateOpen, true, 1, true},
        {"SINGLE_ROW_INSERT=yes", kOpenUpdateMask & ~kUpdateOpen, true, 1, true},
        {"SINGLE_ROW_INSERT=YES INSERTBUFF=5", kUpdateOpen, true, 5, false},
        {"SINGLE_ROW_INSERT=NO", kUpdateOpen, false, 0, false},
        {"SINGLE_ROW_INSERT=YES", kOpenRead, false, 0, false},
        {"SINGLE_ROW_INSERT=YES", kOpenOutput, false, 0, false},
    };
    const std::string line = "ORACLE: ****Warning****:INSERTBUFF= Dataset option is being RESET to 1";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " flags " + hex(static_cast<Status>(c.open_flags)));
        host_clear_sinks(host);
        SuiteTableOptions* t = open_table("T1", c.options, c.open_flags);
        const OptionEntry* insertbuff = ds_option(t, kDsInsertbuff);
        EXPECT_EQ(insertbuff->has_value != 0, c.has_value);
        if (c.has_value) {
            EXPECT_EQ(option_value_number(insertbuff->value), c.insertbuff);
        }
        EXPECT_EQ(traced(line), c.traced);

        // orropen applies the same rule to a reopened table, and touches
        // nothing else.
        OptionEntry* entry = ds_option(t, kDsInsertbuff);
        // This undoes the reset of the open, so that any value found below comes from the reopen.
        // The INSERTBUFF=5 case expects no reset here either, although its has_value is now 0, so
        // the rule cannot go by has_value alone.
        entry->has_value = 0;
        uint32_t flags = state(t)->flags;
        host_clear_sinks(host);
        EXPECT_EQ(engine_slot_fn<Status (*)(TableHandle*)>(engine.engine, kSlotOrropen)(t->table), 0);
        EXPECT_EQ(entry->has_value != 0, c.traced);
        EXPECT_EQ(traced(line), c.traced);
        EXPECT_EQ(state(t)->flags, flags);
        ASSERT_EQ(hex(suite_table_close(t)), hex(0));
    }
}

// Probes in the COMMIT and ROLLBACK slots.
struct EndCalls {
    // Counts the calls and holds the answers the probes are to give. Each case assigns a fresh
    // EndCalls first, so nothing carries over from the case before.
    int commits = 0;
    int rollbacks = 0;
    Status commit_result = 0;
    Status rollback_result = 0;
};
EndCalls g_end;
// The real commit is not called, so the case alone decides the result.
Status probe_commit(TableHandle*) {
    ++g_end.commits;
    return g_end.commit_result;
}
Status probe_rollback(TableHandle*) {
    ++g_end.rollbacks;
    return g_end.rollback_result;
}

TEST_F(TableOpenTest, CloseCommitsOrRollsBackByTheOpenAndItsOutcome) {
    // For a read the outcome does not matter: work to commit or a read-only transaction leads to a
    // commit. For output and update opens a nonzero outcome leads to a rollback, and a zero
    // outcome to a commit if there is work. kTableRolledBack suppresses both of these, but not the
    // commit that ends a read-only transaction, as the last case shows.
    struct Case {
        const char* what;
        uint32_t open_flags;
        uint32_t close_outcome;
        uint32_t table_flags;
        int commits, rollbacks;
    } const cases[] = {
        {"plain read", kOpenRead, 0, 0, 0, 0},
        {"read with a read-only transaction", kOpenRead, 0, kTableReadOnlyTransaction, 1, 0},
        {"read with work, failed outcome", kOpenRead, 0x1, kTableWorkToCommit, 1, 0},
        {"output that wrote rows", kOpenOutput, 0, kTableWorkToCommit, 1, 0},
        {"output rolled back already", kOpenOutput, 0, kTableWorkToCommit | kTableRolledBack, 0, 0},
        {"output, failed outcome", kOpenOutput, 0x40000, kTableWorkToCommit, 0, 1},
        {"update, failed outcome", kUpdateOpen, 0x1, 0, 0, 1},
        {"update, failed outcome, rolled back", kUpdateOpen, 0x1, kTableRolledBack, 0, 0},
        {"update with nothing to do", kUpdateOpen, 0, 0, 0, 0},
        {"rolled back with a read-only transaction", kOpenRead, 0, kTableRolledBack | kTableReadOnlyTransaction, 1, 0},
    };
    // Close reaches commit and rollback through the engine's slots, so replacing the slots is
    // enough to catch both calls.
    replace_slot(kSlotOrforc, reinterpret_cast<void*>(&probe_commit));
    replace_slot(kSlotOrrlbk, reinterpret_cast<void*>(&probe_rollback));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_end = EndCalls{};
        SuiteTableOptions* t = open_table("T1", "", c.open_flags);
        // The flags are added by hand after the open, in place of the reading or writing that
        // would otherwise set them.
        state(t)->flags |= c.table_flags;
        EXPECT_EQ(hex(suite_table_close(t, c.close_outcome)), hex(0));
        EXPECT_EQ(g_end.commits, c.commits);
        EXPECT_EQ(g_end.rollbacks, c.rollbacks);
        EXPECT_EQ(t->table->state, nullptr);
    }
}

TEST_F(TableOpenTest, FailedCommitOrRollbackStillClosesEverything) {
    // Only a failed commit under ERROR_LIMIT=1 gets a status of its own, with the text of the
    // first failure inside its message. Under another limit or none the commit's status comes back
    // as it is, and so does a failed rollback even with a limit of 1. A commit that answers with a
    // note is not turned into a failure.
    struct Case {
        const char* what;
        const char* options;
        uint32_t open_flags;
        uint32_t close_outcome;
        Status commit_result, rollback_result;
        uint32_t expected;
        const char* message;  // the message of the expected status, or nullptr
    } const cases[] = {
        {"commit fails with error limit 1", "ERROR_LIMIT=1", kOpenOutput, 0, kStatusOutOfMemory, 0, 0x8002582F,
         "ORACLE commit failed: Out of memory."},
        {"commit fails, another limit", "ERROR_LIMIT=2", kOpenOutput, 0, kStatusOutOfMemory, 0, 0x80000803, nullptr},
        {"commit fails, no limit", "", kOpenOutput, 0, kStatusOutOfMemory, 0, 0x80000803, nullptr},
        {"commit note with error limit 1", "ERROR_LIMIT=1", kOpenOutput, 0, kStatusLogonWithInfo, 0, 0x14025834,
         nullptr},
        {"rollback fails", "ERROR_LIMIT=1", kUpdateOpen, 0x1, 0, kStatusOutOfMemory, 0x80000803, nullptr},
    };
    replace_slot(kSlotOrforc, reinterpret_cast<void*>(&probe_commit));
    replace_slot(kSlotOrrlbk, reinterpret_cast<void*>(&probe_rollback));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_end = EndCalls{};
        g_end.commit_result = c.commit_result;
        g_end.rollback_result = c.rollback_result;
        SuiteTableOptions* t = open_table("T1", c.options, c.open_flags);
        // Without work to commit the output cases would never reach the commit probe. The rollback
        // case is steered by its close outcome instead.
        state(t)->flags |= kTableWorkToCommit;
        // A second statement next to the read statement that open made, which accounts for the two
        // frees expected below.
        ASSERT_EQ(hex(open_statement(t->table, kStatementInsert)), hex(0));
        // Installed after the open and removed before the next one, so that only the calls made by
        // close are counted.
        probe_.install(host_kernel(host), connection());
        Status s = suite_table_close(t, c.close_outcome);
        EXPECT_EQ(hex(s), hex(static_cast<Status>(c.expected)));
        if (c.message != nullptr) {
            EXPECT_EQ(host_status_text(host, s), c.message);
        }
        EXPECT_EQ(probe_.count(kCliSlotStmtFree), 2) << "both statements are closed";
        EXPECT_EQ(t->table->state, nullptr) << "and the TableState freed";
        probe_.remove();
    }
}

TEST_F(TableOpenTest, EachCallBackTracesItsEntry) {
    host_clear_sinks(host);
    SuiteTableOptions* t = open_table("T1");
    // The calls below follow the order of a normal read. The two buffer calls stand for two
    // call-backs each, orgbfi with orubuf and orgbft with orufbuf, so nine entries are expected
    // from fewer calls.
    ASSERT_EQ(hex(suite_table_query_all(t)), hex(0));
    ASSERT_EQ(hex(suite_table_prepare(t)), hex(0));
    ASSERT_EQ(hex(suite_table_syntax_check(t)), hex(0));
    ASSERT_EQ(hex(suite_table_buffers(t, nullptr)), hex(0));
    ASSERT_EQ(hex(suite_table_release_buffers(t)), hex(0));
    EXPECT_EQ(engine_slot_fn<Status (*)(TableHandle*)>(engine.engine, kSlotOrropen)(t->table), 0);
    ASSERT_EQ(hex(suite_table_close(t)), hex(0));
    std::vector<std::string> entries;
    // Keeps the entry lines only, those that name a routine beginning with "or" and end in "()";
    // other trace output is skipped.
    for (const std::string& line : host_trace_lines(host))
        if (line.rfind("ORACLE: or", 0) == 0 && line.size() > 2 && line.compare(line.size() - 2, 2, "()") == 0)
            entries.push_back(line);
    const std::vector<std::string> expected = {"ORACLE: oropen()",  "ORACLE: orprep()",  "ORACLE: orsytxck()",
                                               "ORACLE: orgbfi()",  "ORACLE: orubuf()",  "ORACLE: orgbft()",
                                               "ORACLE: orufbuf()", "ORACLE: orropen()", "ORACLE: orclose()"};
    // orqall traces its own entry too; only these call-backs are counted here.
    std::vector<std::string> ours;
    // The filter keeps repeats, so a call-back that traced its entry twice or out of turn would
    // still fail the comparison.
    for (const std::string& e : entries)
        if (std::find(expected.begin(), expected.end(), e) != expected.end()) ours.push_back(e);
    EXPECT_EQ(ours, expected);
}

TEST_F(TableOpenTest, CloseWithoutTableStateAnswersZero) {
    // The options are built but never opened, so the handle has no TableState, and close treats
    // that as nothing to do.
    SuiteTableOptions* t = table_options();
    EXPECT_EQ(suite_table_close(t), 0);
}

// A data file that closes without a word.
Status quiet_close(HostFile*) { return 0; }
const HostFileOps kQuietFile = {nullptr, nullptr, &quiet_close};

TEST_F(TableOpenTest, FailedBulkLoadFinishKeepsTheWholeTableState) {
    SuiteTableOptions* t = open_table("T1");
    TableState* s = state(t);
    // A load whose row failed: the loader does not run, and its missing log
    // fails the finish.
    HostFile data{&kQuietFile};
    BulkLoadFileNames names{};
    std::string log = make_temp_dir() + "/absent.log";
    names.log.text = log.data();
    names.log.length = static_cast<int32_t>(log.size());
    BulkLoadState load{};
    load.data_file = &data;
    load.names = &names;
    s->bulk_load = &load;
    s->flags |= kTableBulkLoadPrepared | kTableBulkRowFailed;
    probe_.install(host_kernel(host), connection());
    EXPECT_NE(suite_table_close(t), 0);
    EXPECT_EQ(state(t), s);
    EXPECT_NE(s->statements[kStatementRead], nullptr);
    EXPECT_TRUE(probe_.calls.empty()) << "nothing closed";
    probe_.remove();
    EXPECT_EQ(load.data_file, nullptr) << "the data file is closed once";
    s->flags &= ~kTableBulkLoadPrepared;
    s->bulk_load = nullptr;
    EXPECT_EQ(hex(suite_table_close(t)), hex(0));
}

int g_end_reads = 0;
Status probe_end_read(TableHandle* table, void*, void*) {
    ++g_end_reads;
    table->state->statements[kStatementRead]->read_ahead = nullptr;
    return 0;
}

// A table closed in the middle of a read: the I/O thread is stopped before
// anything else, the select list's descriptors are given back, its arrays
// are freed with the statement.
TEST_F(TableOpenTest, CloseOfAReadThatWasNotEndedReleasesItSafely) {
    SuiteTableOptions* t = open_table("T1");
    EngineStatement* read = read_statement(t);
    // The columns belong to the test and the select list only points at them, so they have to live
    // until close is done. The value arrays are allocated by suite_table_buffers from the lengths
    // set here.
    std::vector<CliColumn> columns(2);
    columns[0].buffer_length = 8;
    columns[1].buffer_length = 10;
    columns[1].external_type = 1;
    read->select_list.count = 2;
    read->select_list.columns = columns.data();
    ASSERT_EQ(hex(suite_table_buffers(t, nullptr)), hex(0));
    // Set by hand after the buffers exist, so that close goes through the release of descriptors.
    read->select_list.flags |= kCliSetHasDescriptors;
    read->open_flag = 0;  // fetching
    int dummy = 0;
    read->read_ahead = reinterpret_cast<ThreadIOControl*>(&dummy);
    g_end_reads = 0;
    replace_slot(kSlotEndRead, reinterpret_cast<void*>(&probe_end_read));

    NotingPool pool;
    // The noting pool wraps the table's pool only after the arrays were allocated, so its freed
    // set shows what close gives back.
    noting_pool_init(&pool, t->table->pool);
    t->table->pool = &pool;
    // Noted now, because close frees the statement that holds this pointer.
    const void* values = read->select_list.values;
    probe_.install(host_kernel(host), connection());
    // Giving back the descriptors is made to fail, yet close still answers 0 and goes on to free
    // the statement.
    probe_.fail_slot = kCliSlotFreeDescriptors;
    ASSERT_EQ(hex(suite_table_close(t)), hex(0));
    EXPECT_EQ(g_end_reads, 1) << "the read-ahead was stopped";
    EXPECT_EQ(probe_.slots(), (std::vector<int>{kCliSlotFreeDescriptors, kCliSlotStmtFree}));
    EXPECT_EQ(pool.freed.count(const_cast<void*>(values)), 1u);
    EXPECT_EQ(t->table->state, nullptr);
    // The noting pool is a local of this test, so the handle must get its own pool back before the
    // function ends.
    t->table->pool = pool.inner;
}

}  // namespace
}  // namespace stmttest
