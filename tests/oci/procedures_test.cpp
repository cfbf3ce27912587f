// Anonymous blocks through the procedure registry: the calls a block runs,
// the blocks the library cannot run (ORA-06550), failures of procedures
// themselves, and a break while a block runs.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "oci_fixture.h"
#include "zeloci_procedures.h"

namespace ocitest {
namespace {

// Collects what record is handed. The three vectors grow in step, so one index means the same
// argument in each, counted across calls. A call without arguments adds nothing to them, and calls
// is then the sole trace of it.
struct Seen {
    std::vector<int> kinds;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    int calls = 0;
};

// The context is the pointer registered with the routine, here &seen_, so that object has to live
// as long as the registration. Returning 0 reports success and lets the block go on to its next
// call.
sb4 record(void* context, ub4 count, const ZelociArgument* arguments, char*, size_t) {
    auto* seen = static_cast<Seen*>(context);
    ++seen->calls;
    for (ub4 i = 0; i < count; ++i) {
        seen->kinds.push_back(arguments[i].kind);
        seen->numbers.push_back(arguments[i].number);
        // The text field is read just for text arguments. The other kinds push an empty string,
        // which keeps the index aligned with kinds and numbers.
        seen->texts.push_back(arguments[i].kind == ZELOCI_ARG_TEXT ? arguments[i].text : "");
    }
    return 0;
}

// A nonzero return fails the block: the value becomes the ORA number and the message its text,
// here "ORA-20001: the job refused to start". snprintf cuts the message to the room given.
sb4 fail_20001(void*, ub4, const ZelociArgument*, char* message, size_t room) {
    std::snprintf(message, room, "%s", "the job refused to start");
    return 20001;
}

class OciBlocks : public OciTest {
protected:
    // The registry calls take no connection, so definitions are not tied to c_. Clearing first
    // keeps those of an earlier test out of this one.
    void SetUp() override {
        OciTest::SetUp();
        make_standard_database();
        ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err);
        zeloci_procedures_clear();
        // The placeholders take the call's arguments by position: add_two(2, 3) inserts 2 + 3 = 5.
        // The definitions and the calls below differ in letter case, so the lookup has to fold
        // names.
        ASSERT_EQ(zeloci_procedure_define_sql("add_n", "INSERT INTO T (N) VALUES (:1)"), OCI_SUCCESS);
        ASSERT_EQ(zeloci_procedure_define_sql("SCOTT.ADD_TWO", "INSERT INTO T (N) SELECT :1 + :2 FROM DUAL"),
                  OCI_SUCCESS);
        ASSERT_EQ(zeloci_procedure_define_routine("RECORD", &record, &seen_), OCI_SUCCESS);
        ASSERT_EQ(zeloci_procedure_define_routine("FAILS", &fail_20001, nullptr), OCI_SUCCESS);
        ASSERT_EQ(zeloci_procedure_define_sql("WAITS", "SELECT zeloci_wait_for_break() FROM DUAL"), OCI_SUCCESS);
    }
    // Googletest runs TearDown even after a failed assertion in SetUp, hence the check of c_.env.
    // The registry goes first, while the seen_ that RECORD points to still exists.
    void TearDown() override {
        zeloci_procedures_clear();
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    Connection c_;
    Seen seen_;
};

TEST_F(OciBlocks, ABlockRunsItsCallsInOrder) {
    struct Case {
        std::string block;
        std::string rows_after;  // SELECT N FROM T ORDER BY N, joined by blanks
    } cases[] = {
        {"begin  add_n(5) ; end ;", "5"},
        {"BEGIN add_n(1); scott.add_two(2, 3); END;", "1 5 5"},
        {"begin  NULL; end;", "1 5 5"},
        {"begin add_n(-7); end", "-7 1 5 5"},
    };
    // The cases share one table and one transaction, so rows_after accumulates: 5, then 1 and 2 +
    // 3 on top of it, nothing from NULL, then -7. Reordering the cases breaks the expectations.
    for (const Case& k : cases) {
        Statement s(c_);
        ASSERT_EQ(s.run(k.block), OCI_SUCCESS) << k.block << ": " << s.error_text();
        // The block reports its own function code, not that of the INSERT it ran, and does so for
        // a block of NULL too.
        EXPECT_EQ(s.fncode(), 34) << k.block;
        std::string rows;
        for (const auto& row : query_rows(c_, "SELECT N FROM T ORDER BY N")) rows += (rows.empty() ? "" : " ") + row[0];
        EXPECT_EQ(rows, k.rows_after) << k.block;
    }
    // An empty table after the rollback shows that none of the blocks committed by itself.
    ASSERT_EQ(OCITransRollback(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM T"), "0") << "a block's changes are the transaction's";
}

TEST_F(OciBlocks, ARoutineReceivesTheArgumentsAsWritten) {
    // Covers both call forms, with a list and without parentheses. The doubled quote in 'it''s'
    // has to arrive as one.
    run_ok(c_, "BEGIN record(1, 'two', NULL, -3.5, 'it''s'); record; END;");
    EXPECT_EQ(seen_.calls, 2);
    // Five kinds for two calls: the second call passed no arguments.
    EXPECT_EQ(seen_.kinds, (std::vector<int>{ZELOCI_ARG_NUMBER, ZELOCI_ARG_TEXT, ZELOCI_ARG_NULL, ZELOCI_ARG_NUMBER,
                                             ZELOCI_ARG_TEXT}));
    EXPECT_EQ(seen_.numbers[0], 1.0);
    EXPECT_EQ(seen_.numbers[3], -3.5);
    EXPECT_EQ(seen_.texts[1], "two");
    EXPECT_EQ(seen_.texts[4], "it's");
}

TEST_F(OciBlocks, BlocksItCannotRunAreOra06550AndRunNothing) {
    struct Case {
        std::string block;
        std::string text;
    } cases[] = {
        {"begin  ; end ;", "ORA-06550: line 1, column 8:\nPLS-00103: Encountered the symbol \";\"\n"},
        {"BEGIN nope(1); END;", "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'NOPE' must be declared\n"},
        {"BEGIN add_n(1); nope; END;",
         "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'NOPE' must be declared\n"},
        {"BEGIN add_n(1) END;", "ORA-06550: line 1, column 16:\nPLS-00103: Encountered the symbol \"END\"\n"},
        {"BEGIN add_n(N); END;", "ORA-06550: line 1, column 13:\nPLS-00103: Encountered the symbol \"N\"\n"},
        {"DECLARE X NUMBER; BEGIN NULL; END;",
         "ORA-06550: line 1, column 1:\nPLS-00103: Encountered the symbol \"DECLARE\"\n"},
        {"BEGIN add_n(1);", "ORA-06550: line 1, column 15:\nPLS-00103: Encountered the symbol \"end-of-file\"\n"},
    };
    // Syntax errors carry the 1-based column of the unexpected symbol: in "BEGIN add_n(1) END;"
    // the call fills columns 7 to 14, so END is at 16.
    for (const Case& k : cases) {
        Statement s(c_);
        EXPECT_EQ(s.run(k.block), OCI_ERROR) << k.block;
        EXPECT_EQ(s.error_text(), k.text) << k.block;
    }
    // The third block has a good add_n(1) ahead of the unknown name. A count of 0 shows that the
    // whole block is checked before its first call runs.
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM T"), "0");
}

TEST_F(OciBlocks, AProcedureFailsWithItsOwnError) {
    struct Case {
        std::string block;
        std::string text;
    } cases[] = {
        {"BEGIN fails; END;", "ORA-20001: the job refused to start\n"},
        {"BEGIN add_n('abc'); END;", "ORA-01722: invalid number\n"},
        {"BEGIN scott.add_two(1); END;", "ORA-01008: not all variables bound\n"},
    };
    // Three sources of failure: a routine's return value, a text that the INSERT cannot turn into
    // a number, and a call with one argument for two placeholders, which leaves :2 unbound.
    for (const Case& k : cases) {
        Statement s(c_);
        EXPECT_EQ(s.run(k.block), OCI_ERROR) << k.block;
        EXPECT_EQ(s.error_text(), k.text) << k.block;
    }
    // Drop folds the name as well, so "Fails" removes FAILS and the second drop finds nothing.
    EXPECT_EQ(zeloci_procedure_drop("Fails"), OCI_SUCCESS);
    EXPECT_EQ(zeloci_procedure_drop("FAILS"), OCI_NO_DATA);
    // An empty name and a null routine pointer are refused at definition, before a block could
    // call them.
    EXPECT_EQ(zeloci_procedure_define_sql("", "SELECT 1 FROM DUAL"), OCI_ERROR);
    EXPECT_EQ(zeloci_procedure_define_routine("X", nullptr, nullptr), OCI_ERROR);
}

TEST_F(OciBlocks, ABreakEndsARunningBlockWithOra01013) {
    // Atomic because the main thread polls it while the caller sets it. The plain status needs no
    // such care: it is read after join, which orders the two threads.
    std::atomic<bool> done{false};
    sword status = OCI_SUCCESS;
    Statement s(c_);
    ASSERT_EQ(s.prepare("BEGIN waits; END;"), OCI_SUCCESS);
    std::thread caller([&] {
        status = s.execute(1);
        done = true;
    });
    // The breaks report into a handle of their own, apart from the statement's, which the caller
    // thread is using at that time.
    OCIError* break_err = nullptr;
    ASSERT_EQ(OCIHandleAlloc(c_.env, reinterpret_cast<void**>(&break_err), OCI_HTYPE_ERROR, 0, nullptr),
              OCI_SUCCESS);
    // A break before the call is under way changes nothing: break until it ends.
    while (!done) {
        OCIBreak(c_.svc, break_err);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    caller.join();
    EXPECT_EQ(status, OCI_ERROR);
    EXPECT_EQ(s.error_text(), "ORA-01013: user requested cancel of current operation\n");
    // The loop may send one more break after the execute has returned but before done is seen.
    // This block shows that the session still works and that a late break does not cancel the next
    // call.
    run_ok(c_, "BEGIN add_n(1); END;");
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM T"), "1");
    OCIHandleFree(break_err, OCI_HTYPE_ERROR);
}

}  // namespace
}  // namespace ocitest
