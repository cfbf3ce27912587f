// Bulk loads end to end: the engine writes the control, data and parameter
// files, the real sqlldr stand-in loads them (from the file, or behind a
// pipe) into the embedded database, the rows read back through the read
// road, and the loader's log reaches the suite's log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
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
#include "tests/support/zeloci_admin.h"

namespace {

constexpr char kPassword[] = "Bk-7q\"x2";
constexpr double k1Jan2000 = 14610;
constexpr double kDay = 86400;
constexpr uint32_t kLoaderRan = 0x14025830;
constexpr uint32_t kLoaderWarnings = 0x10025833;
constexpr uint32_t kLoaderFailed = 0x80025830;

std::string hex(Status s) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", static_cast<uint32_t>(s));
    return b;
}

class BulkLoadRoad : public HostTest {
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
        clear_zeloci_knobs();
        setenv("ZELOCI_ALIASES", (*dir_ + "/aliases").c_str(), 1);
        work_ = *dir_ + "/work-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::create_directories(work_);
        config.log.kind = HostSinkKind::kMemory;
        config.trace_sink.kind = HostSinkKind::kMemory;
        config.trace.sql_text[0] = 1;
        config.options["SQLLDRPATH"] = std::string(ZEL_TEST_BIN_DIR) + "/sqlldr";
        config.options["WORK"] = work_;
        start_engine();
        library_ = new SuiteLibrary;
        Status s = suite_library_open(&engine, "BULKLIB", "USER=scott PASSWORD='" + std::string(kPassword) +
                                                              "' PATH=orcl DBSERVER_MAX_BYTES=1",
                                      library_);
        ASSERT_EQ(s, 0) << host_status_text(host, s);
    }
    void TearDown() override {
        release_library(&library_);
        HostTest::TearDown();
    }
    void sql(const std::string& text) { run_library_sql(library_, text); }
    std::vector<SuiteRow> read_back(const std::string& name) { return read_table(host, &engine, library_, name); }
    std::vector<std::string> work_files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(work_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool logged(const std::string& part) {
        for (const std::string& line : host_log_lines(host))
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    bool anywhere(const std::string& part) {
        for (const std::string& line : host_log_lines(host))
            if (line.find(part) != std::string::npos) return true;
        for (const std::string& line : host_trace_lines(host))
            if (line.find(part) != std::string::npos) return true;
        for (const std::string& f : work_files())
            if (read_file(work_ + f).find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<SuiteNewColumn> people_columns() {
        return {column("ID", kBindKindNumeric, 8, "", 6), column("NAME", kBindKindCharacter, 12, "$", 12),
                column("BORN", kBindKindNumeric, 8, "DATE", 9), column("SEEN", kBindKindNumeric, 8, "DATETIME", 26, 3)};
    }
    std::vector<SuiteRow> people_rows(int count) {
        std::vector<SuiteRow> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back({number(i), i % 7 == 0 ? text("") : text("name " + std::to_string(i)),
                            number(k1Jan2000 + i), i % 5 == 0 ? missing() : number((k1Jan2000 + i) * kDay + 0.125)});
        return rows;
    }
    void expect_people(const std::string& table, int count) {
        std::vector<SuiteRow> back = read_back(table);
        ASSERT_EQ(back.size(), static_cast<size_t>(count));
        std::sort(back.begin(), back.end(), [](const SuiteRow& a, const SuiteRow& b) { return a[0].number < b[0].number; });
        for (int i = 1; i <= count; ++i) {
            const SuiteRow& r = back[static_cast<size_t>(i - 1)];
            EXPECT_EQ(r[0].number, i);
            EXPECT_EQ(trimmed(r[1].text), i % 7 == 0 ? "" : "name " + std::to_string(i)) << i;
            EXPECT_EQ(r[2].number, (k1Jan2000 + i) * kDay) << i;
            if (i % 5 == 0) {
                EXPECT_TRUE(r[3].missing) << i;
            } else {
                EXPECT_DOUBLE_EQ(r[3].number, (k1Jan2000 + i) * kDay + 0.125) << i;
            }
        }
    }

    static std::string* dir_;
    std::string work_;
    SuiteLibrary* library_ = nullptr;
};
std::string* BulkLoadRoad::dir_ = nullptr;

TEST_F(BulkLoadRoad, CreateAndLoadSeveralHundredRowsThroughTheLoader) {
    bool existed = true;
    Status s = suite_create_table(&engine, library_, "BL_PEOPLE", "SQLLDR=YES", people_columns(), people_rows(300),
                                  &existed);
    EXPECT_TRUE(status_same(s, kLoaderRan)) << hex(s) << " " << host_status_text(host, s);
    EXPECT_FALSE(existed);
    expect_people("BL_PEOPLE", 300);
    // The loader's log is echoed between the banners; every load file is gone.
    EXPECT_TRUE(logged("************** Begin:  SQL*Loader Log File **************"));
    EXPECT_TRUE(logged("  300 Rows successfully loaded."));
    EXPECT_TRUE(logged("************** End:    SQL*Loader Log File **************"));
    EXPECT_TRUE(work_files().empty()) << work_files().front();
    // The traced command masks the password.
    EXPECT_FALSE(anywhere("Bk-7q"));
}

// Every column kind the loader takes, in fixed and in delimited records.
TEST_F(BulkLoadRoad, EveryColumnKindReadsBackAsWritten) {
    for (const char* mode : {"", "BL_DELIMITED_DATAFILE=YES"}) {
        sql("CREATE TABLE BL_KINDS (N NUMBER(8,2), C CHAR(6), V VARCHAR2(10), D DATE, T TIMESTAMP(3), "
            "YM INTERVAL YEAR(2) TO MONTH, DS INTERVAL DAY(3) TO SECOND(6), R RAW(4), B BINARY_DOUBLE)");
        const SuiteRow row = {number(12.5),         text("ab"),      text("hello, \"x\""), number(k1Jan2000 * kDay),
                              number(k1Jan2000 * kDay + 3723.25), number(27), number(86401.5), text("\x01\x02\x03"),
                              number(0.25)};
        const SuiteRow empty = {missing(), text(""), text(""), missing(), missing(), missing(), missing(), text(""),
                                missing()};
        Status s = suite_insert_rows(&engine, library_, "BL_KINDS", std::string("SQLLDR=YES ") + mode, {row, empty});
        EXPECT_TRUE(status_same(s, kLoaderRan)) << mode << " " << hex(s) << " " << host_status_text(host, s);
        std::vector<SuiteRow> back = read_back("BL_KINDS");
        ASSERT_EQ(back.size(), 2u) << mode;
        std::sort(back.begin(), back.end(), [](const SuiteRow& a, const SuiteRow& b) { return !a[0].missing && b[0].missing; });
        const SuiteRow& r = back[0];
        EXPECT_EQ(r[0].number, 12.5) << mode;
        EXPECT_EQ(r[1].text.substr(0, 6), "ab    ") << mode;
        EXPECT_EQ(trimmed(r[2].text), "hello, \"x\"") << mode;
        EXPECT_EQ(r[3].number, k1Jan2000 * kDay) << mode;
        EXPECT_DOUBLE_EQ(r[4].number, k1Jan2000 * kDay + 3723.25) << mode;
        EXPECT_EQ(r[5].number, 27) << mode;
        EXPECT_DOUBLE_EQ(r[6].number, 86401.5) << mode;
        EXPECT_EQ(r[7].text.substr(0, 3), "\x01\x02\x03") << mode;
        EXPECT_EQ(r[8].number, 0.25) << mode;
        for (size_t i : {0, 3, 4, 5, 6, 8}) EXPECT_TRUE(back[1][i].missing) << mode << " " << i;
        EXPECT_EQ(trimmed(back[1][2].text), "") << mode;
        sql("DROP TABLE BL_KINDS");
    }
}

TEST_F(BulkLoadRoad, ALoaderThatFailsBeforeLoadingIsAnError) {
    // An option the loader does not take stops it at the control file.
    bool existed = true;
    Status s = suite_create_table(&engine, library_, "BL_BADOPT", "SQLLDR=YES BL_OPTIONS='ROWS'", people_columns(),
                                  people_rows(3), &existed);
    EXPECT_TRUE(status_same(s, kLoaderFailed)) << hex(s);
    EXPECT_TRUE(logged("SQL*Loader-350: Syntax error"));
    EXPECT_TRUE(read_back("BL_BADOPT").empty());
}

TEST_F(BulkLoadRoad, InsertIntoAnExistingTableDelimitedThroughAPipe) {
    sql("CREATE TABLE BL_PIPED (ID NUMBER, NAME VARCHAR2(12), BORN DATE, SEEN TIMESTAMP(3))");
    sql("INSERT INTO BL_PIPED VALUES (0, 'before', NULL, NULL)");
    std::vector<SuiteRow> rows = people_rows(120);
    Status s_ = suite_insert_rows(&engine, library_, "BL_PIPED", "SQLLDR=YES BL_USE_PIPE=YES BL_DELIMITED_DATAFILE=YES", rows);
    EXPECT_TRUE(status_same(s_, kLoaderRan)) << hex(s_) << " " << host_status_text(host, s_);
    std::vector<SuiteRow> back = read_back("BL_PIPED");
    EXPECT_EQ(back.size(), 121u);
    EXPECT_TRUE(logged("  120 Rows successfully loaded."));
    EXPECT_TRUE(work_files().empty());
}

TEST_F(BulkLoadRoad, AParameterFileHoldsTheCredentialsAndIsOwnerOnly) {
    bool existed = true;
    const std::string par = work_ + "load.par";
    Status s = suite_create_table(&engine, library_, "BL_PAR",
                                  "SQLLDR=YES BL_PARFILE='" + par + "' BL_DELETE_FILES=NO", people_columns(),
                                  people_rows(10), &existed);
    EXPECT_TRUE(status_same(s, kLoaderRan)) << hex(s) << " " << host_status_text(host, s);
    expect_people("BL_PAR", 10);
    // The finish deletes the parameter file whatever BL_DELETE_FILES says;
    // the other files stay.
    EXPECT_FALSE(std::filesystem::exists(par));
    std::vector<std::string> files = work_files();
    EXPECT_EQ(files.size(), 3u);
    for (const std::string& f : files) {
        struct stat st {};
        ASSERT_EQ(stat((work_ + f).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << f;
    }
    EXPECT_FALSE(anywhere("Bk-7q"));
    bool traced = false;
    for (const std::string& line : host_trace_lines(host))
        traced = traced || line.find("ORACLE: ****PARFILE contents****: USERID=\"scott/\"\"XXXXXXXX\"\"@orcl\"") == 0;
    EXPECT_TRUE(traced);
}

TEST_F(BulkLoadRoad, RejectedRowsAreWarningsOrErrorsAsAsked) {
    sql("CREATE TABLE BL_SMALL (ID NUMBER(2), NAME VARCHAR2(12), BORN DATE, SEEN TIMESTAMP(3))");
    // Ids 100 and above do not fit NUMBER(2): the loader rejects them.
    std::vector<SuiteRow> rows = people_rows(3);
    rows.push_back({number(100), text("big"), missing(), missing()});
    Status s = suite_insert_rows(&engine, library_, "BL_SMALL", "SQLLDR=YES BL_DELETE_FILES=NO", rows);
    EXPECT_TRUE(status_same(s, kLoaderWarnings)) << hex(s);
    EXPECT_EQ(read_back("BL_SMALL").size(), 3u);
    EXPECT_TRUE(logged("Record 4: Rejected - Error on table BL_SMALL."));
    bool bad = false;
    for (const std::string& f : work_files()) bad = bad || (f.size() > 4 && f.substr(f.size() - 4) == ".bad");
    EXPECT_TRUE(bad);

    s = suite_insert_rows(&engine, library_, "BL_SMALL", "SQLLDR=YES BL_RETURN_WARNINGS_AS_ERRORS=YES", rows);
    EXPECT_TRUE(status_same(s, kLoaderFailed)) << hex(s);
}

TEST_F(BulkLoadRoad, APipeLoadWhoseLoaderFailsIsNotReportedAsLoaded) {
    sql("CREATE TABLE BL_PIPEBAD (ID NUMBER(2), NAME VARCHAR2(12), BORN DATE, SEEN TIMESTAMP(3))");
    std::vector<SuiteRow> rows = people_rows(2);
    rows.push_back({number(100), text("big"), missing(), missing()});
    Status s = suite_insert_rows(&engine, library_, "BL_PIPEBAD", "SQLLDR=YES BL_USE_PIPE=YES", rows);
    EXPECT_TRUE(status_same(s, kLoaderWarnings)) << hex(s);
    EXPECT_EQ(read_back("BL_PIPEBAD").size(), 2u);
}

TEST_F(BulkLoadRoad, ASuppressedLoadWritesTheAlertAndLoadsNothing) {
    sql("CREATE TABLE BL_LATER (ID NUMBER, NAME VARCHAR2(12), BORN DATE, SEEN TIMESTAMP(3))");
    Status s = suite_insert_rows(&engine, library_, "BL_LATER", "SQLLDR=YES BL_SUPPRESS_ACTUAL_LOAD=YES", people_rows(4));
    EXPECT_EQ(s, 0) << hex(s);
    EXPECT_TRUE(read_back("BL_LATER").empty());
    EXPECT_TRUE(logged("*----------------------ALERT!----------------------------*"));
    EXPECT_TRUE(logged("Specify BL_DELETE_FILES=NO if the DAT & CTL files are missing."));
    EXPECT_TRUE(work_files().empty());
    EXPECT_FALSE(anywhere("Bk-7q"));
}

}  // namespace
