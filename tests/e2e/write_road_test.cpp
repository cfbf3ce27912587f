// The write road end to end on the embedded database: a table created and
// filled as the suite does it, rows inserted into a table of every type the
// road binds, read back through the read road, with the statements the
// database received; and zelrun load as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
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

namespace {

struct RunResult {
    int exit_code;
    std::string out;
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

RunResult run(const std::string& command, const std::string& err = "") {
    RunResult r{};
    FILE* p = popen((command + (err.empty() ? " 2>&1" : " 2>" + quoted(err))).c_str(), "r");
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) r.out.append(buffer.data(), n);
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

constexpr char kPassword[] = "Wr-4h8sLq2";
constexpr double k1Jan2000 = 14610;
constexpr double kDay = 86400;

class WriteRoad : public HostTest {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(make_temp_dir());
        std::string admin = quoted(std::string(ZEL_TEST_BIN_DIR) + "/zeloci-admin");
        ASSERT_EQ(run(admin + " init " + quoted(*dir_ + "/db")).exit_code, 0);
        ASSERT_EQ(run("printf '%s\\n' " + quoted(kPassword) + " | " + admin + " user " + quoted(*dir_ + "/db") +
                      " scott")
                      .exit_code,
                  0);
        std::ofstream(*dir_ + "/aliases") << "ORCL default = " << *dir_ << "/db\n";
        std::ofstream(*dir_ + "/lib") << "USER=scott PASSWORD=" << kPassword << " PATH=orcl\n";
        chmod((*dir_ + "/lib").c_str(), 0600);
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
        Status s = suite_library_open(&engine, "WRITELIB", "USER=scott PASSWORD=" + std::string(kPassword) +
                                                               " PATH=orcl DBSERVER_MAX_BYTES=1",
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
        std::vector<std::string> texts;
        std::istringstream lines(read_file(journal_));
        std::string line;
        while (std::getline(lines, line)) {
            size_t first = line.find('\t');
            size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
            if (second != std::string::npos) texts.push_back(line.substr(second + 1));
        }
        return texts;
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
        return run("cd / && env -u ZEL_BRIDGE_ORACLE_LOWER_IMAGE -u ZELOCI_JOURNAL ZELOCI_ALIASES=" +
                       quoted(*dir_ + "/aliases") + " " + quoted(std::string(ZEL_TEST_BIN_DIR) + "/zelrun") + " " +
                       args,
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
    EXPECT_TRUE(received("CREATE TABLE ROAD_NEW(ID NUMBER (6),NAME VARCHAR2 (12),PRICE NUMBER (8,2),BORN DATE,"
                         "SEEN TIMESTAMP(3))"));
    EXPECT_TRUE(received("INSERT  INTO ROAD_NEW (ID,NAME,PRICE,BORN,SEEN) VALUES (:ID,:NAME,:PRICE,TO_DATE(:BORN,"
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
    const SuiteRow row = {number(12.5),        text("ab"),     text("hello"),    number(k1Jan2000 * kDay),
                          number(k1Jan2000 * kDay + 3723.25), number(27), number(86401.5), text("\x01\x02\x03"),
                          text("a long text"), number(0.25)};
    Status s = suite_insert_rows(&engine, library_, "ROAD_TYPES", "", {row, row});
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    EXPECT_TRUE(received("INSERT  INTO ROAD_TYPES (\"N\",\"C\",\"V\",\"D\",\"T\",\"YM\",\"DS\",\"R\",\"L\",\"B\") "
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

TEST_F(WriteRoad, ZelrunLoadCreatesTheTableAndReadShowsIt) {
    const std::string csv = *dir_ + "/people.csv";
    std::ofstream(csv) << "ID:4.,NAME:$10.,BORN:DATE9.,AT:DATETIME20.\n"
                       << "1,Ada,1990-12-10,2000-01-01 10:30:00\n"
                       << "2,\"Bob, Jr.\",,.\n";
    RunResult r = zelrun("load --libname-file " + quoted(*dir_ + "/lib") + " PEOPLE " + quoted(csv));
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("2 rows loaded"), std::string::npos) << r.out;
    r = zelrun("read --libname-file " + quoted(*dir_ + "/lib") + " PEOPLE", *dir_ + "/read.err");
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

    r = zelrun("load --libname-file " + quoted(*dir_ + "/lib") + " PEOPLE " + quoted(csv));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("table PEOPLE exists already"), std::string::npos) << r.out;

    std::ofstream(*dir_ + "/bad.csv") << "ID:4.\nx\n";
    r = zelrun("load --libname-file " + quoted(*dir_ + "/lib") + " BAD " + quoted(*dir_ + "/bad.csv"));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("value 'x' of column ID does not fit its format"), std::string::npos) << r.out;
}

TEST_F(WriteRoad, ZelrunLoadThroughTheLoaderReportsItsNoteAsDone) {
    const std::string csv = *dir_ + "/bulk.csv";
    std::ofstream(csv) << "ID:4.,NAME:$10.\n1,Ada\n2,Bob\n";
    setenv("SQLLDRPATH", (std::string(ZEL_TEST_BIN_DIR) + "/sqlldr").c_str(), 1);
    setenv("WORK", (*dir_ + "/").c_str(), 1);
    RunResult r = zelrun("load --libname-file " + quoted(*dir_ + "/lib") + " BULKPEOPLE " + quoted(csv) +
                         " --dsoptions SQLLDR=YES");
    unsetenv("SQLLDRPATH");
    unsetenv("WORK");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("SQL*Loader has run; its log is"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 Rows successfully loaded."), std::string::npos) << r.out;
    EXPECT_EQ(read_back("BULKPEOPLE").size(), 2u);
}

}  // namespace
