// The read road end to end on the embedded database: the exact SELECT texts
// that the road writes, run by the database (the call journal shows what it
// received), and zelrun describe and read as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/table_state.h"
#include "platform/gate/driver/suite_connect.h"
#include "platform/gate/driver/suite_read.h"
#include "platform/gate/driver/suite_sql.h"
#include "platform/gate/driver/suite_threaded.h"
#include "tests/support/host_fixture.h"
#include "tests/support/shell_run.h"
#include "tests/support/zeloci_admin.h"

namespace {

// Must stay free of blanks and single quotes, because it stands bare in the option strings and
// between single quotes in a shell command.
const char kPassword[] = "Rd-9f2kQ7x";

// One database with the account SCOTT, reached as ORCL (release 19) and as
// ORA11 (release 11.2); an owner-only options file for zelrun.
class ReadRoad : public HostTest {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(make_temp_dir());
        ASSERT_TRUE(make_scott_database(*dir_, kPassword));
        ASSERT_EQ(zeloci_init(*dir_ + "/db11"), 0);
        ASSERT_EQ(zeloci_set(*dir_ + "/db11", "server_release", "11.2.0.4.0"), 0);
        ASSERT_EQ(zeloci_user(*dir_ + "/db11", "scott", kPassword), 0);
        write_text_file(*dir_ + "/aliases", "ORCL default = " + *dir_ + "/db\nORA11 = " + *dir_ + "/db11\n");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Both environment variables are in place before the engine starts, so nothing that it brings
    // up can miss them.
    void SetUp() override {
        setenv("ZELOCI_ALIASES", (*dir_ + "/aliases").c_str(), 1);
        // The test's name keeps the journals apart; with one shared file, a statement from an
        // earlier test could satisfy a later check.
        journal_ = *dir_ + "/journal-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setenv("ZELOCI_JOURNAL", journal_.c_str(), 1);
        config.log.kind = HostSinkKind::kMemory;
        start_engine();
    }
    // The libraries go first, while the engine they were opened on is still there; the base class
    // cleans up after that.
    void TearDown() override {
        for (SuiteLibrary* library : libraries_) {
            // A library whose open failed may have no request or no connection; it is then freed
            // without a disconnect.
            if (library->request != nullptr && library->request->connection != nullptr)
                suite_library_disconnect(library);
            suite_library_free(library);
            delete library;
        }
        libraries_.clear();
        HostTest::TearDown();
        unsetenv("ZELOCI_JOURNAL");
    }

    SuiteLibrary* library(const std::string& options) {
        auto* l = new SuiteLibrary;
        libraries_.push_back(l);
        Status s =
            suite_library_open(&engine, "ROADLIB", "USER=scott PASSWORD=" + std::string(kPassword) + " " + options, l);
        EXPECT_EQ(s, 0) << host_status_text(host, s);
        return l;
    }
    void sql(SuiteLibrary* l, const std::string& text) {
        std::string message;
        ASSERT_EQ(suite_library_run_sql(l, text, &message), 0) << text << ": " << message;
    }
    // Statement texts the database received, in order.
    std::vector<std::string> journal_texts() {
        return journal_statement_texts(journal_);
    }

    RunResult zelrun(const std::string& args, const std::string& err = "") {
        return shell_run("cd / && env -u ZEL_BRIDGE_ORACLE_LOWER_IMAGE -u ZELOCI_JOURNAL ZELOCI_ALIASES=" +
                             shell_quoted(*dir_ + "/aliases") + " " +
                             shell_quoted(std::string(ZEL_TEST_BIN_DIR) + "/zelrun") + " " + args,
                         err);
    }
    std::string lib_file() { return *dir_ + "/lib"; }

    static std::string* dir_;
    std::string journal_;
    // The fixture owns these; a test must not free or delete a library that it got from library().
    std::vector<SuiteLibrary*> libraries_;
};
std::string* ReadRoad::dir_ = nullptr;

// ---------------------------------------------------------------------------
// The SELECT texts of the road, run by the database.
// ---------------------------------------------------------------------------

struct TextCase {
    const char* what;
    const char* libname;
    const char* dataset;
    // 0 means no limit. Any other value is set on the opened table and does not come from the
    // options.
    int64_t row_limit;
    std::string expected;
    size_t rows;
};

TEST_F(ReadRoad, TheRoadsSelectTextsRunOnTheDatabase) {
    // Both databases get the same three rows, because the cases below run on either one.
    for (const char* path : {"PATH=orcl", "PATH=ora11"}) {
        SuiteLibrary* setup = library(path);
        sql(setup, "CREATE TABLE ROAD (N NUMBER, S VARCHAR2(4))");
        for (int i = 1; i <= 3; ++i) sql(setup, "INSERT INTO ROAD VALUES (" + std::to_string(i) + ", 'r')");
    }
    // The limit is right-justified in 20 places, so the single digit 2 has 19 blanks in front of
    // it, besides the one after FIRST.
    const std::string fetch_first_2 = " FETCH FIRST " + std::string(19, ' ') + "2 ROWS ONLY";
    // Schema names keep the case they were given in, so SCHEMA=scott yields scott.ROAD. Where the
    // limit is not written into the text, on release 11 or with FETCH_FIRST=NO, all three rows
    // come back although row_limit is 2.
    const TextCase cases[] = {
        {"all columns", "PATH=orcl", "", 0, "SELECT * FROM ROAD", 3},
        {"schema", "PATH=orcl", "SCHEMA=SCOTT", 0, "SELECT * FROM SCOTT.ROAD", 3},
        {"schema of the library", "PATH=orcl SCHEMA=scott", "", 0, "SELECT * FROM scott.ROAD", 3},
        {"quoted names", "PATH=orcl QUOTE_TABLE_NAMES=YES", "", 0, "SELECT * FROM \"ROAD\"", 3},
        {"quoted schema and name", "PATH=orcl", "SCHEMA=SCOTT QUOTE_TABLE_NAMES=YES", 0,
         "SELECT * FROM \"SCOTT\".\"ROAD\"", 3},
        {"hints", "PATH=orcl", "HINTS='/*+ FULL(ROAD) */'", 0, "SELECT  /*+ FULL(ROAD) */ * FROM ROAD", 3},
        {"row limit on release 19", "PATH=orcl", "", 2, "SELECT * FROM ROAD" + fetch_first_2, 2},
        {"row limit on release 11", "PATH=ora11", "", 2, "SELECT * FROM ROAD", 3},
        {"row limit turned off", "PATH=orcl", "FETCH_FIRST=NO", 2, "SELECT * FROM ROAD", 3},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases differ only in their library options, so each opens a library of its own,
        // which stays open until TearDown.
        SuiteLibrary* l = library(c.libname);
        SuiteTableOptions table;
        ASSERT_EQ(suite_table_options(&engine, l, c.dataset, &table), 0);
        ASSERT_EQ(suite_table_open(&table, "ROAD"), 0);
        // The limit has to be set between open and query, because the query call composes the
        // SELECT text that is checked next.
        table.table->row_limit = c.row_limit;
        ASSERT_EQ(suite_table_query_all(&table), 0);
        // The text is taken by its stored length, so the check does not depend on a terminator.
        const SqlTextBuffer& text = table.table->state->statements[kStatementRead]->sql;
        EXPECT_EQ(std::string(text.text, static_cast<size_t>(text.length)), c.expected);
        Status s = suite_read_describe(&table);
        ASSERT_EQ(s, 0) << host_status_text(host, s);
        SuiteRead read;
        ASSERT_EQ(suite_read_start(&table, &read), 0);
        SuiteRow row;
        size_t rows = 0;
        while ((s = suite_read_next(&read, &row)) == 0) ++rows;
        // The loop stops at any nonzero status, so this check tells a complete read from one that
        // broke off with an error.
        EXPECT_EQ(s, kResultEndOfData) << host_status_text(host, s);
        EXPECT_EQ(rows, c.rows);
        // Cleanup mirrors the steps above in reverse: the read, the columns from the describe, the
        // open table, and last the options structure.
        EXPECT_EQ(suite_read_end(&read), 0);
        EXPECT_EQ(suite_read_release_columns(&table), 0);
        EXPECT_EQ(suite_table_close(&table), 0);
        suite_table_free(&table);
        std::vector<std::string> texts = journal_texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.expected), texts.end()) << "the database ran it";
    }
}

// ---------------------------------------------------------------------------
// Threaded reads: split by partitions or by MOD(), every thread on a session
// of its own, together the rows of the plain read.
// ---------------------------------------------------------------------------

// A row as comparable text: each value's number bits or text.
std::string row_key(const SuiteRow& row) {
    std::string key;
    for (const SuiteValue& v : row) {
        if (v.missing) {
            key += "<missing>|";
        } else if (!v.text.empty()) {
            key += v.text + "|";
        } else {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g|", v.number);
            key += number;
        }
    }
    return key;
}
std::vector<std::string> sorted_keys(const std::vector<SuiteRow>& rows) {
    std::vector<std::string> keys;
    for (const SuiteRow& row : rows) keys.push_back(row_key(row));
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST_F(ReadRoad, AThreadedReadDeliversThePlainReadsRowsOverSessionsOfItsOwn) {
    SuiteLibrary* setup = library("PATH=orcl");
    sql(setup,
        "CREATE TABLE THREADED (ID NUMBER(6), NAME VARCHAR2(12), CODE CHAR(4), PRICE NUMBER(10,2), "
        "RATIO BINARY_DOUBLE, BORN DATE, STAMP TIMESTAMP(3), TERM INTERVAL YEAR TO MONTH, "
        "SPAN INTERVAL DAY TO SECOND(2), BYTES RAW(4), NOTE CLOB) PARTITION BY RANGE (ID) "
        "(PARTITION LOW VALUES LESS THAN (50), PARTITION HIGH VALUES LESS THAN (MAXVALUE))");
    for (int id = 1; id <= 120; ++id) {
        const std::string n = std::to_string(id);
        if (id % 7 == 0) {
            sql(setup, "INSERT INTO THREADED (ID) VALUES (" + n + ")");
            continue;
        }
        const std::string day = std::to_string(10 + id % 19);
        sql(setup, "INSERT INTO THREADED VALUES (" + n + ", 'name " + n + "', 'C" + n + "', " + n + ".25, " + n +
                       ".5, TO_DATE('1999-12-" + day + " 23:59:58', 'YYYY-MM-DD HH24:MI:SS')" +
                       ", TIMESTAMP '2024-02-29 12:00:00.125', NUMTOYMINTERVAL(" + n +
                       ", 'MONTH'), NUMTODSINTERVAL(" + n + ".25, 'SECOND'), '01FF', 'note " + n + "')");
    }
    SuiteLibrary* l = library("PATH=orcl CONNECTION=UNIQUE");
    SuiteReadResult plain;
    ASSERT_EQ(suite_read_table(&engine, l, "THREADED", "", &plain), 0);
    ASSERT_EQ(plain.rows.size(), 120u);

    struct Split {
        const char* what;
        int32_t mode;
        int32_t threads;
        size_t sessions;
    };
    for (const Split& split : {Split{"partitions", kXotModeByPartition, 0, 2}, Split{"MOD", kXotModeByMod, 3, 3}}) {
        SCOPED_TRACE(split.what);
        std::remove(journal_.c_str());
        SuiteThreadedSetup threaded;
        threaded.mode = split.mode;
        threaded.mod_threads = split.threads;
        threaded.dataset_options = "BUFFSIZE=16";
        SuiteThreadedResult r;
        Status s = suite_threaded_read(&engine, l, "THREADED", threaded, &r);
        ASSERT_EQ(s, 0) << r.message;
        EXPECT_EQ(r.mode, split.mode);
        EXPECT_EQ(r.threads.size(), split.sessions);
        EXPECT_EQ(sorted_keys(suite_threaded_rows(r)), sorted_keys(plain.rows));

        // Each thread logged on, ran its own query and logged off again.
        std::map<std::string, std::vector<std::string>> calls;
        std::istringstream lines(read_file(journal_));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string session, function;
            std::getline(fields, session, '\t');
            std::getline(fields, function, '\t');
            if (function == "OCISessionBegin" || function == "OCISessionEnd") calls[session].push_back(function);
        }
        ASSERT_EQ(calls.size(), split.sessions);
        for (const auto& [session, functions] : calls)
            EXPECT_EQ(functions, (std::vector<std::string>{"OCISessionBegin", "OCISessionEnd"})) << session;
        EXPECT_EQ(read_file(journal_).find(kPassword), std::string::npos) << "no password reaches the journal";
    }
}

// ---------------------------------------------------------------------------
// Read-ahead through the real modules: the DEBUG tokens of development test
// mode choose, read by read, between the I/O thread, its simulated form and
// direct fetches.
// ---------------------------------------------------------------------------

class ReadAheadRoad : public ReadRoad {
protected:
    void SetUp() override {
        config.environment["ZEL_BRIDGE_PIPELINEREAD"] = std::string("DEVELOPMENT_TEST_MODE");
        config.trace.routine_entry = 1;
        ReadRoad::SetUp();
    }
    // The rows of the whole table and the read-ahead trace line.
    Status read_rows(SuiteLibrary* l, const std::string& name, const std::string& dataset,
                     std::vector<SuiteRow>* rows, std::string* decision) {
        rows->clear();
        host_clear_sinks(host);
        SuiteTableOptions table;
        Status s = suite_table_options(&engine, l, dataset, &table);
        if (s == 0) s = suite_table_open(&table, name);
        if (s == 0) s = suite_table_query_all(&table);
        if (s == 0) s = suite_read_describe(&table);
        SuiteRead read;
        if (s == 0) s = suite_read_start(&table, &read);
        SuiteRow row;
        while (s == 0 && (s = suite_read_next(&read, &row)) == 0) rows->push_back(row);
        if (s == kResultEndOfData) s = 0;
        suite_read_end(&read);
        suite_read_release_columns(&table);
        suite_table_close(&table);
        suite_table_free(&table);
        for (const std::string& line : host_trace_lines(host))
            if (line.find("ThreadIO_Init") != std::string::npos) *decision = line;
        return s;
    }
};

// Many rings of rows of several types, NULLs among them, ending in the
// middle of a slot: the I/O thread, the simulated ring and direct fetches
// give the same rows.
TEST_F(ReadAheadRoad, ReadAheadGivesTheRowsOfADirectRead) {
    SuiteLibrary* l = library("PATH=orcl");
    sql(l, "CREATE TABLE AHEAD (N NUMBER, S VARCHAR2(20), C CHAR(5), D DATE, X BINARY_DOUBLE)");
    sql(l, "INSERT INTO AHEAD VALUES (1, 'first', 'c', TO_DATE('2001-02-03', 'YYYY-MM-DD'), 0.5)");
    sql(l, "INSERT INTO AHEAD (N) VALUES (2)");
    for (int have = 2; have < 2600; have *= 2)
        sql(l, "INSERT INTO AHEAD SELECT N + " + std::to_string(have) + ", S || 'x', C, D, X * 2 FROM AHEAD");
    sql(l, "DELETE FROM AHEAD WHERE N > 2600");
    const std::string dataset = "BUFFSIZE=120";

    struct Way {
        const char* debug;
        const char* decision;
    } ways[] = {
        {"DISABLE_PIPELINED_READ", "ORACLE: ThreadIO_Init, Pipelined read disallowed, ReadAhead envvar=-100003, "
                                   "numRows=120"},
        {nullptr, "ORACLE: ThreadIO_Init, status=0, numRows=120, NumBuffers=4, simulated=0"},
        {"NUMBUFFERS=3 PLX_SIMULATED_PIPELINEREAD_NOJW",
         "ORACLE: ThreadIO_Init, status=0, numRows=120, NumBuffers=3, simulated=1"},
    };
    std::vector<SuiteRow> direct;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.decision);
        host_set_option(host, "DEBUG", way.debug != nullptr ? std::optional<std::string>(way.debug) : std::nullopt);
        const HostCounters before = host_counters(host);
        std::vector<SuiteRow> rows;
        std::string decision;
        Status s = read_rows(l, "AHEAD", dataset, &rows, &decision);
        ASSERT_EQ(s, 0) << host_status_text(host, s);
        EXPECT_EQ(decision, way.decision);
        const HostCounters after = host_counters(host);
        EXPECT_EQ(after.threads_created - before.threads_created, way.debug == nullptr ? 1 : 0);
        EXPECT_EQ(after.threads_created - before.threads_created, after.threads_closed - before.threads_closed);
        EXPECT_EQ(after.events_created - before.events_created, after.events_closed - before.events_closed);
        ASSERT_EQ(rows.size(), 2600u);
        if (direct.empty()) {
            direct = rows;
            continue;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), direct[i].size());
            for (size_t k = 0; k < rows[i].size(); ++k) {
                ASSERT_EQ(rows[i][k].missing, direct[i][k].missing) << "row " << i << " column " << k;
                if (!rows[i][k].missing) {
                    ASSERT_EQ(rows[i][k].number, direct[i][k].number) << "row " << i << " column " << k;
                }
                ASSERT_EQ(rows[i][k].text, direct[i][k].text) << "row " << i << " column " << k;
            }
        }
    }
}

// Every fetch of the database fails: the I/O thread's first one reaches
// the task as the read's DBMS error.
TEST_F(ReadAheadRoad, AFetchErrorOfTheIOThreadFailsTheRead) {
    setenv("ZELOCI_FAIL_CALL", "OCIStmtFetch2:3113", 1);
    SuiteLibrary* l = library("PATH=orcl");
    unsetenv("ZELOCI_FAIL_CALL");
    sql(l, "CREATE TABLE BROKEN (N NUMBER)");
    sql(l, "INSERT INTO BROKEN VALUES (1)");
    std::vector<SuiteRow> rows;
    std::string decision;
    Status s = read_rows(l, "BROKEN", "BUFFSIZE=10", &rows, &decision);
    EXPECT_EQ(decision, "ORACLE: ThreadIO_Init, status=0, numRows=10, NumBuffers=4, simulated=0");
    EXPECT_EQ(s, status_from_bits(0x80025808u));
    EXPECT_EQ(host_status_text(host, s).find("ORA-03113"), std::string("ORACLE fetch error: ").size())
        << host_status_text(host, s);
    EXPECT_TRUE(rows.empty());
}

// ---------------------------------------------------------------------------
// zelrun describe and read.
// ---------------------------------------------------------------------------

const char kShowcase[] =
    "CREATE TABLE SHOWCASE (NAME VARCHAR2(12), CODE CHAR(4), PRICE NUMBER(10,2), COUNTED NUMBER, "
    "RATIO BINARY_DOUBLE, BORN DATE, STAMP TIMESTAMP(3), STAMPLTZ TIMESTAMP WITH LOCAL TIME ZONE, "
    "TERM INTERVAL YEAR TO MONTH, SPAN INTERVAL DAY TO SECOND(2), BYTES RAW(4), NOTE CLOB)";
const char kShowcaseRow[] =
    "INSERT INTO SHOWCASE VALUES ('apple', 'A1', 12.5, 3, 0.25, "
    "TO_DATE('1999-12-31 23:59:58', 'YYYY-MM-DD HH24:MI:SS'), TIMESTAMP '2024-02-29 12:00:00.125', "
    "TIMESTAMP '2024-02-29 12:00:00', NUMTOYMINTERVAL(27, 'MONTH'), NUMTODSINTERVAL(90061.25, 'SECOND'), "
    "'01FF', 'a long note')";

class ZelrunRead : public ReadRoad {
protected:
    void SetUp() override {
        ReadRoad::SetUp();
        // The table outlives the test that made it, and a second CREATE of the same name would
        // fail, so only the first SetUp gets past this line.
        if (made_) return;
        SuiteLibrary* l = library("PATH=orcl");
        sql(l, kShowcase);
        sql(l, kShowcaseRow);
        // The other columns are left null, which shows how zelrun prints a missing value of either
        // kind: '.' for numeric columns, nothing for character columns.
        sql(l, "INSERT INTO SHOWCASE (NAME) VALUES ('empty')");
        made_ = true;
    }
    static bool made_;
};
bool ZelrunRead::made_ = false;

TEST_F(ZelrunRead, DescribePrintsEachColumnsKindLengthFormatsAndTypeCode) {
    RunResult r = zelrun("describe --libname-file " + shell_quoted(lib_file()) + " SHOWCASE");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out,
              "column\tkind\tlength\tformat\tinformat\tDBMS type\n"
              "NAME\tcharacter\t12\t$12.\t$12.\t0\n"
              "CODE\tcharacter\t4\t$4.\t$4.\t0\n"
              "PRICE\tnumeric\t8\t12.2\t12.2\t22\n"
              "COUNTED\tnumeric\t8\t(none)\t(none)\t22\n"
              "RATIO\tnumeric\t8\t(none)\t(none)\t22\n"
              "BORN\tnumeric\t8\tDATETIME20.\tDATETIME20.\t15\n"
              "STAMP\tnumeric\t8\tDATETIME24.3\tDATETIME24.3\t18\n"
              "STAMPLTZ\tnumeric\t8\tDATETIME27.6\tDATETIME27.6\t19\n"
              "TERM\tnumeric\t8\t5.\t5.\t34\n"
              "SPAN\tnumeric\t8\t11.2\t11.2\t41\n"
              "BYTES\tcharacter\t4\t$HEX8.\t$HEX8.\t9\n"
              "NOTE\tcharacter\t32767\t$32767.\t$32767.\t0\n");
}

TEST_F(ZelrunRead, ReadPrintsFormattedRowsAndCountsThemOnStandardError) {
    const std::string expected =
        "NAME\tCODE\tPRICE\tCOUNTED\tRATIO\tBORN\tSTAMP\tSTAMPLTZ\tTERM\tSPAN\tBYTES\tNOTE\n"
        "apple\tA1\t12.50\t3\t0.25\t31DEC1999:23:59:58\t29FEB2024:12:00:00.125\t29FEB2024:12:00:00.000000\t27\t"
        "90061.25\t01FF\ta long note\n"
        "empty\t\t.\t.\t.\t.\t.\t.\t.\t.\t\t\n";
    for (const char* options : {"", " --dsoptions BUFFSIZE=1"}) {
        SCOPED_TRACE(options);
        const std::string err = *dir_ + "/read.err";
        RunResult r = zelrun("read --libname-file " + shell_quoted(lib_file()) + " SHOWCASE" + options, err);
        ASSERT_EQ(r.exit_code, 0) << r.out << read_file(err);
        EXPECT_EQ(r.out, expected);
        const std::string errors = read_file(err);
        ASSERT_GE(errors.size(), 12u);
        EXPECT_EQ(errors.substr(errors.rfind('\n', errors.size() - 2) + 1), "2 rows read\n") << errors;
        EXPECT_EQ((r.out + errors).find(kPassword), std::string::npos) << "the password is never shown";
    }
}

TEST_F(ZelrunRead, ReadOfAnEmptyTableCountsNoRows) {
    SuiteLibrary* l = library("PATH=orcl");
    sql(l, "CREATE TABLE NOTHING (N NUMBER)");
    const std::string err = *dir_ + "/empty.err";
    RunResult r = zelrun("read --libname-file " + shell_quoted(lib_file()) + " NOTHING", err);
    ASSERT_EQ(r.exit_code, 0) << r.out << read_file(err);
    EXPECT_EQ(r.out, "N\n");
    EXPECT_EQ(read_file(err), "0 rows read\n");
}

TEST_F(ZelrunRead, AMissingTableFailsWithTheDbmsText) {
    RunResult r = zelrun("read --libname-file " + shell_quoted(lib_file()) + " NO_SUCH_TABLE");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("ORA-00942"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status 0x80025805"), std::string::npos) << r.out;
    RunResult d = zelrun("describe --libname-file " + shell_quoted(lib_file()) + " NO_SUCH_TABLE");
    EXPECT_EQ(d.exit_code, 1) << d.out;
}

TEST_F(ZelrunRead, TableCommandsRefuseMisuse) {
    EXPECT_EQ(zelrun("read SHOWCASE").exit_code, 2) << "no library options";
    EXPECT_EQ(zelrun("read --libname-file " + shell_quoted(lib_file())).exit_code, 2) << "no table";
    EXPECT_EQ(zelrun("describe --libname-file " + shell_quoted(lib_file()) + " A B").exit_code, 2) << "two tables";
    EXPECT_EQ(zelrun("read --libname-file " + shell_quoted(lib_file()) + " SHOWCASE --dsoptions").exit_code, 2);
    EXPECT_EQ(zelrun("read --help").exit_code, 0);
}

}  // namespace
