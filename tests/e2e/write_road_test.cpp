// The write road end to end on the embedded database: a table created and
// filled as the suite does it, rows inserted into a table of every type the
// road binds, read back through the read road, with the statements the
// database received; and zelrun load as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gate/driver/suite_connect.h"
#include "platform/gate/driver/suite_read.h"
#include "platform/gate/driver/suite_sql.h"
#include "platform/gate/driver/suite_write.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/host_fixture.h"
#include "tests/support/shell_run.h"
#include "tests/support/zeloci_admin.h"

namespace {

constexpr char kPassword[] = "Wr-4h8sLq2";
// Days from 1 January 1960 to 1 January 2000: 40 * 365 = 14600, plus 10 leap days.
constexpr double k1Jan2000 = 14610;
// Seconds in a day; a day count times this is the datetime of that day's midnight.
constexpr double kDay = 86400;

class WriteRoad : public HostTest {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(make_temp_dir());
        ASSERT_TRUE(make_scott_database(*dir_, kPassword));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        setenv("ZELOCI_ALIASES", (*dir_ + "/aliases").c_str(), 1);
        journal_ = *dir_ + "/journal-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setenv("ZELOCI_JOURNAL", journal_.c_str(), 1);
        config.log.kind = HostSinkKind::kMemory;
        start_engine();
        library_ = new SuiteLibrary;
        Status s = suite_library_open(
            &engine, "WRITELIB", "USER=scott PASSWORD=" + std::string(kPassword) + " PATH=orcl DBSERVER_MAX_BYTES=1",
            library_);
        ASSERT_EQ(s, 0) << host_status_text(host, s);
    }
    void TearDown() override {
        release_library(&library_);
        HostTest::TearDown();
        unsetenv("ZELOCI_JOURNAL");
    }
    void sql(const std::string& text) { run_library_sql(library_, text); }
    std::vector<std::string> journal_texts() {
        return journal_statement_texts(journal_);
    }
    bool received(const std::string& text) {
        std::vector<std::string> texts = journal_texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<SuiteRow> read_back(const std::string& name, std::vector<SuiteColumn>* columns = nullptr) {
        SuiteReadResult result;
        Status s = suite_read_table(&engine, library_, name, "", &result);
        EXPECT_EQ(s, 0) << host_status_text(host, s);
        if (columns != nullptr) *columns = result.columns;
        return result.rows;
    }
    RunResult zelrun(const std::string& args, const std::string& err = "") {
        return shell_run("cd / && env -u ZEL_BRIDGE_ORACLE_LOWER_IMAGE -u ZELOCI_JOURNAL ZELOCI_ALIASES=" +
                             shell_quoted(*dir_ + "/aliases") + " " +
                             shell_quoted(std::string(ZEL_TEST_BIN_DIR) + "/zelrun") + " " + args,
                         err);
    }


    static std::string* dir_;
    std::string journal_;
    SuiteLibrary* library_ = nullptr;
};
std::string* WriteRoad::dir_ = nullptr;

TEST_F(WriteRoad, CreateAndFillRunsTheRoadsStatementsAndReadsBack) {
    const std::vector<SuiteNewColumn> columns = {
        column("ID", kBindKindNumeric, 8, "", 6),
        column("NAME", kBindKindCharacter, 12, "$", 12),
        column("PRICE", kBindKindNumeric, 8, "", 9, 2),
        column("BORN", kBindKindNumeric, 8, "DATE", 9),
        column("SEEN", kBindKindNumeric, 8, "DATETIME", 26, 3),
    };
    std::vector<SuiteRow> rows;
    for (int i = 1; i <= 23; ++i)
        rows.push_back({number(i), text("item " + std::to_string(i)), i % 5 == 0 ? missing() : number(i * 1.25),
                        number(k1Jan2000 + i), number((k1Jan2000 + i) * kDay + 0.125)});
    bool existed = true;
    Status s = suite_create_table(&engine, library_, "ROAD_NEW", "INSERTBUFF=10", columns, rows, &existed);
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(received("SELECT * FROM ROAD_NEW")) << "the existence test";
    EXPECT_TRUE(
        received("CREATE TABLE ROAD_NEW(ID NUMBER (6),NAME VARCHAR2 (12),PRICE NUMBER (8,2),BORN DATE,"
                 "SEEN TIMESTAMP(3))"));
    EXPECT_TRUE(
        received("INSERT  INTO ROAD_NEW (ID,NAME,PRICE,BORN,SEEN) VALUES (:ID,:NAME,:PRICE,TO_DATE(:BORN,"
                 "'DDMONYYYY','NLS_DATE_LANGUAGE=American'),TO_TIMESTAMP(:SEEN,'DDMONYYYY:HH24:MI:SS.FF',"
                 "'NLS_DATE_LANGUAGE=American'))"));

    std::vector<SuiteRow> back = read_back("ROAD_NEW");
    ASSERT_EQ(back.size(), rows.size());
    std::sort(back.begin(), back.end(), [](const SuiteRow& a, const SuiteRow& b) { return a[0].number < b[0].number; });
    for (size_t i = 0; i < back.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        EXPECT_EQ(back[i][0].number, n);
        EXPECT_EQ(trimmed(back[i][1].text), "item " + std::to_string(n));
        if (n % 5 == 0) {
            EXPECT_TRUE(back[i][2].missing) << n;
        } else {
            EXPECT_EQ(back[i][2].number, n * 1.25) << n;
        }
        EXPECT_EQ(back[i][3].number, (k1Jan2000 + n) * kDay) << n;
        EXPECT_DOUBLE_EQ(back[i][4].number, (k1Jan2000 + n) * kDay + 0.125) << n;
    }

    // A second create finds the table and writes nothing.
    existed = false;
    s = suite_create_table(&engine, library_, "ROAD_NEW", "", columns, rows, &existed);
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(existed);
    EXPECT_EQ(read_back("ROAD_NEW").size(), rows.size());
}

TEST_F(WriteRoad, InsertIntoATableOfEveryBoundType) {
    sql("CREATE TABLE ROAD_TYPES (N NUMBER(8,2), C CHAR(6), V VARCHAR2(10), D DATE, T TIMESTAMP(3), "
        "YM INTERVAL YEAR(2) TO MONTH, DS INTERVAL DAY(3) TO SECOND(6), R RAW(4), L CLOB, B BINARY_DOUBLE)");
    std::vector<SuiteColumn> columns;
    ASSERT_EQ(suite_describe_table(&engine, library_, "ROAD_TYPES", "", &columns), 0);
    ASSERT_EQ(columns.size(), 10u);
    const SuiteRow row = {number(12.5),
                          text("ab"),
                          text("hello"),
                          number(k1Jan2000 * kDay),
                          number(k1Jan2000 * kDay + 3723.25),
                          number(27),
                          number(86401.5),
                          text("\x01\x02\x03"),
                          text("a long text"),
                          number(0.25)};
    Status s = suite_insert_rows(&engine, library_, "ROAD_TYPES", "", {row, row});
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    EXPECT_TRUE(
        received("INSERT  INTO ROAD_TYPES (\"N\",\"C\",\"V\",\"D\",\"T\",\"YM\",\"DS\",\"R\",\"L\",\"B\") "
                 "VALUES (:\"N\",:\"C\",:\"V\",TO_DATE(:\"D\",'DDMONYYYY:HH24:MI:SS','NLS_DATE_LANGUAGE="
                 "American'),TO_TIMESTAMP(:\"T\",'DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'),"
                 "NUMTOYMINTERVAL(:\"YM\",'MONTH'),NUMTODSINTERVAL(:\"DS\",'SECOND'),:\"R\",:\"L\",:\"B\")"));

    std::vector<SuiteRow> back = read_back("ROAD_TYPES");
    ASSERT_EQ(back.size(), 2u);
    const SuiteRow& r = back[0];
    EXPECT_EQ(r[0].number, 12.5);
    EXPECT_EQ(r[1].text.substr(0, 6), "ab    ");
    EXPECT_EQ(trimmed(r[2].text), "hello");
    EXPECT_EQ(r[3].number, k1Jan2000 * kDay);
    EXPECT_DOUBLE_EQ(r[4].number, k1Jan2000 * kDay + 3723.25);
    EXPECT_EQ(r[5].number, 27);
    EXPECT_DOUBLE_EQ(r[6].number, 86401.5);
    EXPECT_EQ(r[7].text.substr(0, 3), "\x01\x02\x03");
    EXPECT_EQ(trimmed(r[8].text), "a long text");
    EXPECT_EQ(r[9].number, 0.25);
}

// The lines of the log from the direct-path header on.
std::vector<std::string> lines_from(const std::vector<std::string>& log, const std::string& first) {
    auto at = std::find(log.begin(), log.end(), first);
    return std::vector<std::string>(at, log.end());
}

TEST_F(WriteRoad, DirectPathLoadOfEveryKindReadsBackAndLogsItsHeader) {
    sql("CREATE TABLE ROAD_API (N NUMBER(8,2), C CHAR(6), V VARCHAR2(10), D DATE, T TIMESTAMP(3), "
        "YM INTERVAL YEAR(2) TO MONTH, DS INTERVAL DAY(3) TO SECOND(6), R RAW(4), L CLOB, B BINARY_DOUBLE)");
    std::vector<SuiteRow> rows;
    for (int i = 1; i <= 25; ++i)
        rows.push_back({number(i + 0.5), text("c" + std::to_string(i)), i % 7 == 0 ? text("") : text("v" + std::to_string(i)),
                        number((k1Jan2000 + i) * kDay + 3723), number((k1Jan2000 + i) * kDay + 3723.25),
                        number(i), number(86400.0 * i + 1.5), text("\x01\x02\x03\x04"),
                        text("long " + std::to_string(i)),
                        i % 5 == 0 ? missing() : number(i * 0.25)});
    Status s = suite_insert_rows(&engine, library_, "ROAD_API", "SQLLDR=YES BL_BULKLOAD_API=YES INSERTBUFF=10", rows);
    ASSERT_EQ(s, 0) << host_status_text(host, s);

    const std::vector<std::string> expected = {
        "*************************************************************",
        "*                 API Bulkload  log                         *",
        "*************************************************************\n",
        "TABLE: ROAD_API",
        "   Number to Load: ALL",
        "   Number to skip: 0",
        "   Errors Allowed: 0",
        "   Skip Index Maintenance: YES",
        "   Skip Unusable Indexes: YES",
        "   Column array rows : 10",
        "   Column array columns : 10",
        "   Stream buffer bytes  :256000",
        "        25 Rows successfully loaded.",
        "         0 Rows not loaded due to data errors.",
        "*************************************************************",
        "*                 API Bulkload  log  END                    *",
        "*************************************************************\n",
    };
    EXPECT_EQ(lines_from(host_log_lines(host), expected[0]), expected);

    std::vector<SuiteRow> back = read_back("ROAD_API");
    ASSERT_EQ(back.size(), rows.size());
    std::sort(back.begin(), back.end(), [](const SuiteRow& a, const SuiteRow& b) { return a[0].number < b[0].number; });
    for (int i = 1; i <= 25; ++i) {
        const SuiteRow& r = back[static_cast<size_t>(i - 1)];
        EXPECT_EQ(r[0].number, i + 0.5);
        EXPECT_EQ(trimmed(r[1].text), "c" + std::to_string(i));
        EXPECT_EQ(trimmed(r[2].text), i % 7 == 0 ? "" : "v" + std::to_string(i)) << i;
        EXPECT_EQ(r[3].number, (k1Jan2000 + i) * kDay + 3723) << "DATE through DD/MM/YYYY:HH24:MI:SS";
        EXPECT_DOUBLE_EQ(r[4].number, (k1Jan2000 + i) * kDay + 3723.25) << "TIMESTAMP through its mask";
        EXPECT_EQ(r[5].number, i);
        EXPECT_DOUBLE_EQ(r[6].number, 86400.0 * i + 1.5);
        EXPECT_EQ(r[7].text.substr(0, 4), "\x01\x02\x03\x04") << "every byte of a full RAW";
        EXPECT_EQ(trimmed(r[8].text), "long " + std::to_string(i));
        if (i % 5 == 0) {
            EXPECT_TRUE(r[9].missing) << i;
        } else {
            EXPECT_EQ(r[9].number, i * 0.25) << i;
        }
    }
}

TEST_F(WriteRoad, DirectPathLoadRejectsRowsOracleRefusesAndReportsThem) {
    sql("CREATE TABLE ROAD_API_BAD (ID NUMBER(4) NOT NULL, NAME VARCHAR2(3))");
    std::vector<SuiteRow> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back({i == 4 || i == 11 ? missing() : number(i), text("n" + std::to_string(i))});
    Status s = suite_insert_rows(&engine, library_, "ROAD_API_BAD",
                                 "SQLLDR=YES BL_BULKLOAD_API=YES INSERTBUFF=5 BL_API_SKIP_INDEX_MAINTENANCE=NO "
                                 "BL_API_SKIP_UNUSABLE_INDEXES=NO",
                                 rows);
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    const std::vector<std::string> log = host_log_lines(host);
    const std::vector<std::string> tail = lines_from(log, "        10 Rows successfully loaded.");
    ASSERT_GE(tail.size(), 7u);
    EXPECT_EQ(tail[1], "         2 Rows not loaded due to data errors.");
    EXPECT_EQ(tail[2], "\nError Details:\n");
    EXPECT_EQ(tail[3], "Record    4: Rejected - Error on Column 1");
    EXPECT_EQ(tail[4], "ORA-01400: cannot insert NULL into (\"SCOTT\".\"ROAD_API_BAD\".\"ID\")");
    EXPECT_EQ(tail[5], "Record   11: Rejected - Error on Column 1");
    EXPECT_NE(std::find(log.begin(), log.end(), "   Skip Index Maintenance: NO"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "   Skip Unusable Indexes: NO"), log.end());
    EXPECT_EQ(read_back("ROAD_API_BAD").size(), 10u);
}

TEST_F(WriteRoad, DirectPathLoadIntoATableItCreatesAndIntoAPartition) {
    const std::vector<SuiteNewColumn> columns = {
        column("ID", kBindKindNumeric, 8, "", 6),
        column("SEEN", kBindKindNumeric, 8, "DATETIME", 20),
    };
    std::vector<SuiteRow> rows;
    for (int i = 1; i <= 3; ++i) rows.push_back({number(i), number((k1Jan2000 + i) * kDay + 59.6)});
    bool existed = true;
    Status s = suite_create_table(&engine, library_, "ROAD_API_NEW", "SQLLDR=YES BL_BULKLOAD_API=YES INSERTBUFF=2",
                                  columns, rows, &existed);
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    std::vector<SuiteRow> back = read_back("ROAD_API_NEW");
    ASSERT_EQ(back.size(), 3u);
    std::sort(back.begin(), back.end(), [](const SuiteRow& a, const SuiteRow& b) { return a[0].number < b[0].number; });
    EXPECT_EQ(back[0][1].number, (k1Jan2000 + 1) * kDay + 60) << "a datetime is written without fraction";

    // A partition the table does not have is refused before any row goes
    // in; rows outside the named partition are rejected with Oracle's answer.
    sql("CREATE TABLE ROAD_API_PART (ID NUMBER(4)) PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (10))");
    s = suite_insert_rows(&engine, library_, "ROAD_API_PART", "SQLLDR=YES BL_BULKLOAD_API=YES OR_PARTITION=P9",
                          {{number(1)}});
    EXPECT_NE(s, 0);
    s = suite_insert_rows(&engine, library_, "ROAD_API_PART", "SQLLDR=YES BL_BULKLOAD_API=YES OR_PARTITION=P1",
                          {{number(1)}, {number(12)}});
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    const std::vector<std::string> log = host_log_lines(host);
    EXPECT_NE(std::find(log.begin(), log.end(), "PARTITION: P1"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "ORA-14401: inserted partition key is outside specified partition"),
              log.end());
    EXPECT_EQ(read_back("ROAD_API_PART").size(), 1u);
}

TEST_F(WriteRoad, DirectPathSetUpThatOracleRefusesFailsTheRowAndWritesNoHeader) {
    sql("CREATE TABLE ROAD_API_REFUSED (ID NUMBER(4))");
    // The direct-path prepare of a library opened now fails as Oracle would.
    setenv("ZELOCI_FAIL_CALL", "OCIDirPathPrepare:1031", 1);
    SuiteLibrary refused;
    Status s = suite_library_open(&engine, "REFUSED",
                                  "USER=scott PASSWORD=" + std::string(kPassword) + " PATH=orcl CONNECTION=UNIQUE",
                                  &refused);
    unsetenv("ZELOCI_FAIL_CALL");
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    s = suite_insert_rows(&engine, &refused, "ROAD_API_REFUSED", "SQLLDR=YES BL_BULKLOAD_API=YES", {{number(1)}});
    EXPECT_EQ(s, 0x8002585Bu) << host_status_text(host, s);
    EXPECT_NE(host_status_text(host, s).find("ORA-01031"), std::string::npos) << host_status_text(host, s);
    const std::vector<std::string> log = host_log_lines(host);
    EXPECT_EQ(std::find(log.begin(), log.end(), "*                 API Bulkload  log                         *"),
              log.end());
    suite_library_disconnect(&refused);
    suite_library_free(&refused);
    EXPECT_EQ(read_back("ROAD_API_REFUSED").size(), 0u);
}

TEST_F(WriteRoad, ZelrunLoadCreatesTheTableAndReadShowsIt) {
    const std::string csv = *dir_ + "/people.csv";
    std::ofstream(csv) << "ID:4.,NAME:$10.,BORN:DATE9.,AT:DATETIME20.\n"
                       << "1,Ada,1990-12-10,2000-01-01 10:30:00\n"
                       << "2,\"Bob, Jr.\",,.\n";
    RunResult r = zelrun("load --libname-file " + shell_quoted(*dir_ + "/lib") + " PEOPLE " + shell_quoted(csv));
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("2 rows loaded"), std::string::npos) << r.out;
    r = zelrun("read --libname-file " + shell_quoted(*dir_ + "/lib") + " PEOPLE", *dir_ + "/read.err");
    ASSERT_EQ(r.exit_code, 0) << r.out << read_file(*dir_ + "/read.err");
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 3u) << r.out;
    EXPECT_EQ(got[0], "ID\tNAME\tBORN\tAT");
    EXPECT_EQ(got[1].substr(0, 6), "1\tAda\t") << got[1];
    EXPECT_NE(got[1].find("10DEC1990"), std::string::npos) << got[1];
    EXPECT_NE(got[1].find("01JAN2000:10:30:00"), std::string::npos) << got[1];
    EXPECT_EQ(got[2], "2\tBob, Jr.\t.\t.") << got[2];

    r = zelrun("load --libname-file " + shell_quoted(*dir_ + "/lib") + " PEOPLE " + shell_quoted(csv));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("table PEOPLE exists already"), std::string::npos) << r.out;

    std::ofstream(*dir_ + "/bad.csv") << "ID:4.\nx\n";
    r = zelrun("load --libname-file " + shell_quoted(*dir_ + "/lib") + " BAD " + shell_quoted(*dir_ + "/bad.csv"));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("value 'x' of column ID does not fit its format"), std::string::npos) << r.out;
}

// Rows read from an open for update are changed and removed by their ROWID;
// the database receives the SELECT with the hidden ROWID and the two
// statements, each prepared once.
TEST_F(WriteRoad, UpdateAndDeleteTheRowsOfAnOpenForUpdate) {
    sql("CREATE TABLE ROAD_UPD (K NUMBER NOT NULL, S VARCHAR2(10))");
    for (int k = 1; k <= 6; ++k) sql("INSERT INTO ROAD_UPD VALUES (" + std::to_string(k) + ", 'row')");
    SuiteUpdate update;
    Status s = suite_update_open(&engine, library_, "ROAD_UPD", "UPDATEBUFF=2", &update);
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    SuiteRow row;
    while ((s = suite_update_next(&update, &row)) == 0) {
        const int k = static_cast<int>(row[0].number);
        if (k % 3 == 0) {
            s = suite_delete_row(&update);
        } else if (k % 2 == 0) {
            s = suite_update_row(&update, {row[0], text("even " + std::to_string(k))});
        }
        ASSERT_EQ(s, 0) << k << ": " << host_status_text(host, s);
    }
    EXPECT_EQ(s, kResultEndOfData);
    s = suite_update_commit(&update);
    EXPECT_EQ(s, 0) << host_status_text(host, s);
    EXPECT_EQ(suite_update_close(&update), 0);

    EXPECT_TRUE(received("SELECT  \"K\", \"S\", ROWID FROM ROAD_UPD FOR UPDATE "));
    const std::vector<std::string> texts = journal_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "UPDATE ROAD_UPD SET \"K\"=:\"K\",\"S\"=:\"S\" WHERE  (ROWID=:hv)"),
              1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "DELETE  FROM ROAD_UPD  WHERE  ROWID=:hv"), 1);

    std::vector<SuiteRow> back = read_back("ROAD_UPD");
    std::sort(back.begin(), back.end(), [](const SuiteRow& a, const SuiteRow& b) { return a[0].number < b[0].number; });
    std::vector<std::string> seen;
    for (const SuiteRow& r : back) seen.push_back(std::to_string(static_cast<int>(r[0].number)) + " " + trimmed(r[1].text));
    EXPECT_EQ(seen, (std::vector<std::string>{"1 row", "2 even 2", "4 even 4", "5 row"}));
}

TEST_F(WriteRoad, ZelrunLoadThroughTheLoaderReportsItsNoteAsDone) {
    const std::string csv = *dir_ + "/bulk.csv";
    std::ofstream(csv) << "ID:4.,NAME:$10.\n1,Ada\n2,Bob\n";
    setenv("SQLLDRPATH", (std::string(ZEL_TEST_BIN_DIR) + "/sqlldr").c_str(), 1);
    setenv("WORK", (*dir_ + "/").c_str(), 1);
    RunResult r = zelrun("load --libname-file " + shell_quoted(*dir_ + "/lib") + " BULKPEOPLE " + shell_quoted(csv) +
                         " --dsoptions SQLLDR=YES");
    unsetenv("SQLLDRPATH");
    unsetenv("WORK");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("SQL*Loader has run; its log is"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 Rows successfully loaded."), std::string::npos) << r.out;
    EXPECT_EQ(read_back("BULKPEOPLE").size(), 2u);
}

}  // namespace
