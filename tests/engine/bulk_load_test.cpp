// SQL*Loader bulk loads as the engine prepares them on the embedded
// database: the names of the load files, the control file's text for every
// column kind, the command line and its masked trace, the parameter file,
// the data records, and the finish with a stand-in loader whose exit code
// and log the test chooses.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/write/bulk_load.h"
#include "engine/write/bulk_load_records.h"
#include "tests/engine/write_fixture.h"
#include "tests/support/shell_run.h"

namespace writetest {
namespace {

constexpr double kDay = 86400;
constexpr double k1Jan2000 = 14610;

double g_unique_number = 17;
std::string* g_work_directory = nullptr;

Status fixed_unique_number(EngineHandle, double* value) {
    *value = g_unique_number;
    return 0;
}
Status fixed_work_directory(EngineHandle, char* buffer) {
    std::strcpy(buffer, g_work_directory->c_str());
    return 0;
}

std::string name_of(const OptionText& t) { return std::string(t.text, static_cast<size_t>(t.length)); }

class BulkLoadTest : public WriteTest {
protected:
    void SetUp() override {
        libname_options_ = "DBSERVER_MAX_BYTES=1";
        WriteTest::SetUp();
        if (HasFatalFailure()) return;
        work_ = make_temp_dir() + "/";
        g_work_directory = &work_;
        g_unique_number = 17;
        replace_slot(kSlotGateUniqueNumber, reinterpret_cast<void*>(&fixed_unique_number));
        replace_slot(kSlotGateWorkDirectory, reinterpret_cast<void*>(&fixed_work_directory));
    }
    void TearDown() override {
        WriteTest::TearDown();
        g_work_directory = nullptr;
    }

    // A new table under a load that keeps its files and runs nothing.
    static constexpr const char* kKeep = "SQLLDR=YES BL_SUPPRESS_ACTUAL_LOAD=YES BL_DELETE_FILES=NO ";
    SuiteWrite* load_new(const std::string& name, const std::vector<SuiteNewColumn>& columns,
                         const std::string& options, Status* status) {
        try_sql("DROP TABLE " + name);
        SuiteWrite* w = open_new(name, columns, options);
        *status = suite_write_create(w);
        return w;
    }
    BulkLoadState* load_of(SuiteWrite* w) { return w->table.table->state->bulk_load; }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(work_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string work_;
};

TEST_F(BulkLoadTest, FileNamesAreTheBaseNameWithTheirExtensionsUnlessGiven) {
    struct Case {
        std::string options;
        double number;
        std::string control, data, log, parfile;
    };
    const std::vector<Case> cases = {
        {"", 17, "@BL_CLASS_17.ctl", "@BL_CLASS_17.dat", "@BL_CLASS_17.log", "@BL_CLASS_17.par"},
        {"BL_DEFAULT_DIR='@sub'", 17, "@subBL_CLASS_17.ctl", "@subBL_CLASS_17.dat", "@subBL_CLASS_17.log",
         "@subBL_CLASS_17.par"},
        {"BL_CONTROL='@my.ctl' BL_LOG='@my.log'", 17, "@my.ctl", "@BL_CLASS_17.dat", "@my.log", "@BL_CLASS_17.par"},
        {"", -5, "@BL_CLASS_-5.ctl", "@BL_CLASS_-5.dat", "@BL_CLASS_-5.log", "@BL_CLASS_-5.par"},
    };
    auto at = [&](std::string s) {
        for (size_t p = s.find('@'); p != std::string::npos; p = s.find('@', p + work_.size())) s.replace(p, 1, work_);
        return s;
    };
    for (const Case& c : cases) {
        g_unique_number = c.number;
        Status s = 0;
        SuiteWrite* t = load_new("CLASS", {number("N")}, kKeep + at(c.options), &s);
        ASSERT_EQ(hex(s), hex(0)) << c.options << " " << host_status_text(host, s);
        BulkLoadFileNames* n = load_of(t)->names;
        EXPECT_EQ(name_of(n->control), at(c.control)) << c.options;
        EXPECT_EQ(name_of(n->data), at(c.data)) << c.options;
        EXPECT_EQ(name_of(n->log), at(c.log)) << c.options;
        EXPECT_EQ(name_of(n->parfile), at(c.parfile)) << c.options;
        EXPECT_EQ(n->control.text[n->control.length], '\0');
        EXPECT_EQ(name_of(n->program), "sqlldr");
        EXPECT_EQ(name_of(n->direct), "TRUE");
        EXPECT_EQ(name_of(n->options), ", ERRORS=1000000");
        EXPECT_EQ(name_of(n->method), "INSERT");
        close(t);
    }
}

TEST_F(BulkLoadTest, TheLoaderPathWithABlankIsQuotedAndTheLoadMethodIsChecked) {
    host_set_option(host, "SQLLDRPATH", "/opt/ora \"home\"/sqlldr");
    Status s = 0;
    SuiteWrite* t = load_new("BL_Q", {number("N")}, kKeep, &s);
    ASSERT_EQ(hex(s), hex(0));
    EXPECT_EQ(name_of(load_of(t)->names->program), "\"/opt/ora \"\"home\"\"/sqlldr\"");
    close(t);
    host_set_option(host, "SQLLDRPATH", std::nullopt);

    // Refused before any file is written.
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
    load_new("BL_M", {number("N")}, kKeep + std::string("BL_LOAD_METHOD=APPEND"), &s);
    EXPECT_EQ(hex(s), hex(0x8002582B));
    EXPECT_TRUE(files().empty());
    run_sql("CREATE TABLE BL_E (N NUMBER)");
    SuiteWrite* e = open_existing("BL_E", kKeep + std::string("BL_LOAD_METHOD=INSERT"));
    EXPECT_EQ(hex(suite_write_row(e, {num(1)})), hex(0x8002582A));
    EXPECT_TRUE(files().empty());
    try_sql("DROP TABLE BL_E");
}

// Every column kind of an existing table, in fixed records: the control
// file byte for byte, and the record the row became.
TEST_F(BulkLoadTest, TheControlFileAndRecordOfEveryColumnKind) {
    try_sql("DROP TABLE BL_KINDS");
    run_sql("CREATE TABLE BL_KINDS (N NUMBER, V VARCHAR2(10), D DATE, T6 TIMESTAMP(6), T0 TIMESTAMP(0), "
            "YM INTERVAL YEAR(2) TO MONTH, DS INTERVAL DAY(2) TO SECOND(6), R RAW(4), B BINARY_DOUBLE)");
    SuiteWrite* w = open_existing("BL_KINDS", kKeep);
    ASSERT_EQ(hex(suite_write_row(w, {num(1), str("abc"), num(k1Jan2000 * kDay), num(k1Jan2000 * kDay + 1.5),
                                      num(k1Jan2000 * kDay), num(14), num(90061.25), str("ab"), num(0.5)})),
              hex(0));
    BulkLoadState* load = load_of(w);
    EXPECT_EQ(load->record_length, 119);
    EXPECT_EQ(read_file(name_of(load->names->control)),
              "OPTIONS (DIRECT=TRUE , ERRORS=1000000) LOAD DATA INFILE \"" + work_ +
                  "BL_BL_KINDS_17.dat\" \"FIX 119" + std::string(57, ' ') +
                  "\" INTO TABLE BL_KINDS APPEND (\"N\" POSITION(1:8) DOUBLE  NULLIF \"N\"=BLANKS ,"
                  "\"V\" POSITION(9:18) CHAR ,"
                  "\"D\" POSITION(19:37) DATE \"DD/MM/YYYY:HH24:MI:SS\" TERMINATED BY ''  NULLIF \"D\"=BLANKS ,"
                  "\"T6\" POSITION(38:63) TIMESTAMP \"DD/MM/YYYY:HH24:MI:SS.FF\" TERMINATED BY ''  NULLIF \"T6\"=BLANKS ,"
                  "\"T0\" POSITION(64:82) TIMESTAMP \"DD/MM/YYYY:HH24:MI:SS.FF\" TERMINATED BY ''  NULLIF \"T0\"=BLANKS ,"
                  "\"YM\" POSITION(83:88) INTERVAL YEAR TO MONTH  TERMINATED BY ''  NULLIF \"YM\"=BLANKS ,"
                  "\"DS\" POSITION(89:107) INTERVAL DAY TO SECOND  TERMINATED BY ''  NULLIF \"DS\"=BLANKS ,"
                  "\"R\" POSITION(108:111) RAW ,\"B\" POSITION(112:119) DOUBLE  NULLIF \"B\"=BLANKS )\n");
    const std::string data = read_file(name_of(load->names->data));
    ASSERT_EQ(data.size(), 119u);
    double n = 0;
    double b = 0;
    std::memcpy(&n, data.data(), 8);
    std::memcpy(&b, data.data() + 111, 8);
    EXPECT_EQ(n, 1.0);
    EXPECT_EQ(b, 0.5);
    EXPECT_EQ(data.substr(8, 103),
              "abc       01/01/2000:00:00:0001/01/2000:00:00:01.50000001/01/2000:00:00:00+ 1- 2+ 1 01:01:01.250000ab  ");
    close(w);
}

TEST_F(BulkLoadTest, DelimitedRecordsEncloseTextAndEndWithALineFeed) {
    Status s = 0;
    SuiteWrite* w = load_new("BL_DELIM", {number("A"), text("B", 20), datetime("C", "DATETIME", 20)},
                             kKeep + std::string("BL_DELIMITED_DATAFILE=YES MISSING_AS_NULL=YES"), &s);
    ASSERT_EQ(hex(s), hex(0));
    BulkLoadState* load = load_of(w);
    // 8 + (20 + 1 + 2) + (19 + 1) + the line feed.
    EXPECT_EQ(load->record_length, 52);
    EXPECT_EQ(read_file(name_of(load->names->control)),
              "OPTIONS (DIRECT=TRUE , ERRORS=1000000) LOAD DATA INFILE \"" + work_ +
                  "BL_BL_DELIM_17.dat\"  INTO TABLE BL_DELIM INSERT (A  DOUBLE  NULLIF A=BLANKS ,"
                  "B  TERMINATED BY ','  ENCLOSED BY '\"' NULLIF B=BLANKS ,"
                  "C  DATE \"DD/MM/YYYY:HH24:MI:SS\" TERMINATED BY ','  NULLIF C=BLANKS )\n");
    // A missing number is eight blanks without a terminator; 23:59:59.6 is
    // the next day's midnight; an empty text under the NULL rule is a blank.
    ASSERT_EQ(hex(suite_write_row(w, {missing(), str("ABC"), num((k1Jan2000 + 1) * kDay - 0.4)})), hex(0));
    ASSERT_EQ(hex(suite_write_row(w, {missing(), str(""), missing()})), hex(0));
    // An enclosure inside a value is doubled, so that the field does not end there.
    ASSERT_EQ(hex(suite_write_row(w, {missing(), str("say \"hi\""), missing()})), hex(0));
    // Doubled enclosures may make a record longer than the record length;
    // it is still written whole.
    ASSERT_EQ(hex(suite_write_row(w, {missing(), str(std::string(20, '"')), missing()})), hex(0));
    EXPECT_EQ(read_file(name_of(load->names->data)),
              "        \"ABC\",02/01/2000:00:00:00,\n"
              "        \" \"," + std::string(19, ' ') + ",\n"
              "        \"say \"\"hi\"\"\"," + std::string(19, ' ') + ",\n"
              "        " + std::string(42, '"') + "," + std::string(19, ' ') + ",\n");
    close(w);
}

TEST_F(BulkLoadTest, FixedTextFieldsArePaddedAndMissingTextFillsEmptyOnes) {
    Status s = 0;
    SuiteWrite* w = load_new("BL_FIX", {text("A", 4), text("B", 4)}, kKeep + std::string("MISSING_CHAR_TEXT='?'"), &s);
    ASSERT_EQ(hex(s), hex(0));
    ASSERT_EQ(hex(suite_write_row(w, {str("wxyz"), str("")})), hex(0));
    EXPECT_EQ(read_file(name_of(load_of(w)->names->data)), "wxyz?   ");
    close(w);
}

TEST_F(BulkLoadTest, DateTextsCarryIntoTheNextDayOnlyWhenTheyWouldRound) {
    struct Case {
        double value;
        int32_t date_class;
        int32_t fraction;
        const char* text;
    };
    const double day = (k1Jan2000 + 1) * kDay;
    const Case cases[] = {
        {day - 0.4, kDateClassDatetime, 0, "02/01/2000:00:00:00"},
        {day - 0.0004, kDateClassDatetime, 3, "02/01/2000:00:00:00.000"},
        {day - 0.0006, kDateClassDatetime, 3, "01/01/2000:23:59:59.999"},
        {-1.5, kDateClassDatetime, 1, "31/12/1959:23:59:58.5"},
        {k1Jan2000, kDateClassDate, 0, "01/01/2000"},
        {3723.25, kDateClassTime, 2, "01:02:03.25"},
        {1, kDateClassNone, 0, ""},
    };
    for (const Case& c : cases) {
        char text[64] = {};
        int32_t width = -1;
        ASSERT_EQ(hex(bl_date_text(engine.engine, c.value, c.date_class, c.fraction, text, &width)), hex(0));
        EXPECT_EQ(std::string(text, static_cast<size_t>(width)), c.text) << c.value;
    }
}

TEST_F(BulkLoadTest, TheCommandKeepsThePasswordAndTheTraceMasksIt) {
    TraceSettings& trace = host_kernel(host)->trace;
    trace.sql_text[0] = 1;
    Status s = 0;
    SuiteWrite* w = load_new("BL_CMD", {number("N")}, kKeep, &s);
    trace.sql_text[0] = 0;
    ASSERT_EQ(hex(s), hex(0));
    const std::string keys = " CONTROL=\"'" + work_ + "BL_BL_CMD_17.ctl'\" LOG=\"'" + work_ + "BL_BL_CMD_17.log'\" BAD=\"'" +
                             work_ + "BL_BL_CMD_17.bad'\" DISCARD=\"'" + work_ + "BL_BL_CMD_17.dsc'\"";
    BulkLoadState* load = load_of(w);
    EXPECT_EQ(std::string(load->command, static_cast<size_t>(load->command_length)),
              "sqlldr \"USERID=\\\"scott/\\\"\\\"tiger\\\"\\\"@orcl\\\"\"" + keys);
    std::vector<std::string> lines = traces();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "ORACLE: sqlldr \"USERID=\\\"scott/\\\"\\\"XXXXX\\\"\\\"@orcl\\\"\"" + keys),
              lines.end());
    for (const std::string& l : lines) EXPECT_EQ(l.find("tiger"), std::string::npos) << l;
    close(w);

    // A password that ends in a backslash: the backslash is doubled before
    // the escaped quote that follows it, and all of it is masked.
    OptionText* password_field = connection()->password;
    std::string secret = "s3c\\";
    OptionText password{static_cast<int32_t>(secret.size()), 0, secret.data(), nullptr};
    connection()->password = &password;
    host_clear_sinks(host);
    trace.sql_text[0] = 1;
    w = load_new("BL_CMD", {number("N")}, kKeep, &s);
    trace.sql_text[0] = 0;
    connection()->password = password_field;
    ASSERT_EQ(hex(s), hex(0));
    load = load_of(w);
    EXPECT_EQ(std::string(load->command, static_cast<size_t>(load->command_length)),
              "sqlldr \"USERID=\\\"scott/\\\"\\\"s3c\\\\\\\"\\\"@orcl\\\"\"" + keys);
    lines = traces();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "ORACLE: sqlldr \"USERID=\\\"scott/\\\"\\\"XXXXX\\\"\\\"@orcl\\\"\"" + keys),
              lines.end());
    for (const std::string& l : lines) EXPECT_EQ(l.find("s3c"), std::string::npos) << l;
    close(w);
}

TEST_F(BulkLoadTest, AParameterFileTakesTheCredentialsOutOfTheCommand) {
    TraceSettings& trace = host_kernel(host)->trace;
    trace.sql_text[0] = 1;
    Status s = 0;
    const std::string par = work_ + "my.par";
    SuiteWrite* w = load_new("BL_PF", {number("N")}, kKeep + std::string("BL_PARFILE='") + par + "'", &s);
    trace.sql_text[0] = 0;
    ASSERT_EQ(hex(s), hex(0));
    const std::string keys = " CONTROL='" + work_ + "BL_BL_PF_17.ctl' LOG='" + work_ + "BL_BL_PF_17.log' BAD='" + work_ +
                             "BL_BL_PF_17.bad' DISCARD='" + work_ + "BL_BL_PF_17.dsc'";
    EXPECT_EQ(read_file(par), "USERID=\"scott/\"\"tiger\"\"@orcl\"" + keys);
    struct stat st {};
    ASSERT_EQ(stat(par.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    BulkLoadState* load = load_of(w);
    EXPECT_EQ(std::string(load->command, static_cast<size_t>(load->command_length)),
              "sqlldr  PARFILE=\"'" + par + "'\"");
    std::vector<std::string> lines = traces();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "ORACLE: ****PARFILE contents****: USERID=\"scott/\"\"XXXXX\"\"@orcl\"" + keys),
              lines.end());
    close(w);
    EXPECT_FALSE(std::filesystem::exists(par)) << "the finish deletes the parameter file";
}

TEST_F(BulkLoadTest, TheHeaderCarriesTheLoadOptionsAndTheColumnListItsClauses) {
    try_sql("DROP TABLE BL_OPT");
    run_sql("CREATE TABLE BL_OPT (A NUMBER, B VARCHAR2(4), C VARCHAR2(4))");
    SuiteWrite* w = open_existing("BL_OPT", kKeep + std::string("BL_OPTIONS='ROWS=10' BL_RECOVERABLE=NO "
                                                                 "BL_PRESERVE_BLANKS=YES SQLLDR_INDEX_OPTIONS=SINGLEROW "
                                                                 "BL_DIRECT_PATH=FALSE MISSING_AS_NULL=YES "
                                                                 "BL_SUPPRESS_NULLIF=(_ALL_=YES B=NO)"));
    ASSERT_EQ(hex(suite_write_row(w, {num(1), str("x"), str("y")})), hex(0));
    EXPECT_EQ(read_file(name_of(load_of(w)->names->control)),
              "OPTIONS (DIRECT=FALSE ,ROWS=10) UNRECOVERABLE  LOAD DATA INFILE \"" + work_ +
                  "BL_BL_OPT_17.dat\" \"FIX 16" + std::string(58, ' ') +
                  "\" PRESERVE BLANKS  INTO TABLE BL_OPT SINGLEROW APPEND (\"A\" POSITION(1:8) DOUBLE ,"
                  "\"B\" POSITION(9:12) CHAR  NULLIF \"B\"=BLANKS ,\"C\" POSITION(13:16) CHAR )\n");
    close(w);

    SuiteWrite* bad = open_existing("BL_OPT", kKeep + std::string("BL_SUPPRESS_NULLIF=(Z=YES)"));
    EXPECT_EQ(hex(suite_write_row(bad, {num(1), str("x"), str("y")})), hex(0x80025813));
}

TEST_F(BulkLoadTest, TheUseridQuotesTheUserAndAPathOfADescription) {
    struct Case {
        std::string user, path, userid;
    };
    const std::vector<Case> cases = {
        {"sc\"ott", "orcl", "USERID=\"sc\"\"ott/\"\"XXXXX\"\"@orcl\""},
        {"scott", "@orcl", "USERID=\"scott/\"\"XXXXX\"\"@orcl\""},
        {"scott", "(DESCRIPTION = (ADDRESS=(HOST=h)))", "USERID=\"scott/\"\"XXXXX\"\"@\"\"(DESCRIPTION=(ADDRESS=(HOST=h)))\"\"\""},
    };
    const std::string par = work_ + "u.par";
    for (const Case& c : cases) {
        OptionText* user_field = connection()->user;
        OptionText* path_field = connection()->path;
        OptionText user{static_cast<int32_t>(c.user.size()), 0, const_cast<char*>(c.user.data()), nullptr};
        OptionText path{static_cast<int32_t>(c.path.size()), 0, const_cast<char*>(c.path.data()), nullptr};
        connection()->user = &user;
        connection()->path = &path;
        host_clear_sinks(host);
        host_kernel(host)->trace.sql_text[0] = 1;
        Status s = 0;
        SuiteWrite* w = load_new("BL_U", {number("N")}, kKeep + std::string("BL_PARFILE='") + par + "'", &s);
        host_kernel(host)->trace.sql_text[0] = 0;
        connection()->user = user_field;
        connection()->path = path_field;
        ASSERT_EQ(hex(s), hex(0));
        const std::string line = "ORACLE: ****PARFILE contents****: " + c.userid + " CONTROL=";
        bool found = false;
        for (const std::string& l : traces()) found = found || l.rfind(line, 0) == 0;
        EXPECT_TRUE(found) << line;
        close(w);
    }
}

// A stand-in loader that writes one log line and ends with the exit code
// of its environment.
class LoaderExitTest : public BulkLoadTest {
protected:
    void SetUp() override {
        BulkLoadTest::SetUp();
        if (HasFatalFailure()) return;
        script_ = make_temp_dir() + "/fakeldr";
        std::ofstream(script_) << "#!/bin/sh\n"
                                  "for a in \"$@\"; do case \"$a\" in LOG=*) l=${a#LOG=}; l=${l#\\'}; l=${l%\\'};; esac; done\n"
                                  "printf 'fake loader ran\\n\\nlast line\\n' > \"$l\"\n"
                                  "exit ${FAKELDR_EXIT:-0}\n";
        chmod(script_.c_str(), 0700);
        host_set_option(host, "SQLLDRPATH", script_);
    }
    void TearDown() override {
        unsetenv("FAKELDR_EXIT");
        BulkLoadTest::TearDown();
    }
    std::string script_;
};

TEST_F(LoaderExitTest, ExitCodesBecomeNotesWarningsOrErrorsAndTheLogIsCopied) {
    struct Case {
        const char* exit_code;
        const char* options;
        uint32_t status;
    };
    const Case cases[] = {
        {"0", "", 0x14025830}, {"2", "", 0x10025833}, {"2", "BL_RETURN_WARNINGS_AS_ERRORS=YES", 0x80025830},
        {"1", "", 0x80025830}, {"3", "", 0x80025830},
    };
    for (const Case& c : cases) {
        setenv("FAKELDR_EXIT", c.exit_code, 1);
        host_clear_sinks(host);
        TraceSettings& trace = host_kernel(host)->trace;
        trace.sql_text[0] = 1;
        Status s = 0;
        SuiteWrite* w = load_new("BL_EXIT", {number("N")}, std::string("SQLLDR=YES ") + c.options, &s);
        ASSERT_EQ(hex(s), hex(0));
        ASSERT_EQ(hex(suite_write_row(w, {num(1)})), hex(0));
        const std::string log = name_of(load_of(w)->names->log);
        bool released = false;
        s = close(w, 0, &released);
        trace.sql_text[0] = 0;
        EXPECT_EQ(hex(s), hex(c.status)) << c.exit_code << " " << c.options;
        // A note or a warning counts as done: the close still gives everything back.
        EXPECT_EQ(released, !status_is_error(s)) << c.exit_code << " " << c.options;
        EXPECT_NE(host_status_text(host, s).find(log), std::string::npos);
        const std::vector<std::string> logged = host_log_lines(host);
        EXPECT_NE(std::find(logged.begin(), logged.end(), "\n************** Begin:  SQL*Loader Log File **************"),
                  logged.end());
        EXPECT_NE(std::find(logged.begin(), logged.end(), "fake loader ran"), logged.end());
        EXPECT_NE(std::find(logged.begin(), logged.end(), ""), logged.end()) << "an empty log line is copied";
        EXPECT_NE(std::find(logged.begin(), logged.end(), "************** End:    SQL*Loader Log File **************\n"),
                  logged.end());
        const std::vector<std::string> lines = traces();
        const bool code_traced =
            std::find(lines.begin(), lines.end(),
                      std::string("ORACLE: **Operating System code from Sqlldr** =  ") + c.exit_code) != lines.end();
        EXPECT_EQ(code_traced, std::string(c.exit_code) != "0") << c.exit_code;
        EXPECT_TRUE(files().empty()) << "data, control and log files are deleted";
    }
}

TEST_F(LoaderExitTest, TheDeletionOptionsChooseWhichFilesStay) {
    struct Case {
        const char* options;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"BL_DELETE_FILES=NO", {"BL_BL_DEL_17.ctl", "BL_BL_DEL_17.dat", "BL_BL_DEL_17.log"}},
        {"BL_DELETE_ONLY_DATAFILE=YES", {"BL_BL_DEL_17.ctl", "BL_BL_DEL_17.log"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Status s = 0;
        SuiteWrite* w = load_new("BL_DEL", {number("N")}, std::string("SQLLDR=YES ") + c.options, &s);
        ASSERT_EQ(hex(s), hex(0));
        ASSERT_EQ(hex(suite_write_row(w, {num(1)})), hex(0));
        EXPECT_EQ(hex(close(w)), hex(0x14025830));
        EXPECT_EQ(files(), c.kept) << c.options;
        for (const std::string& f : files()) std::filesystem::remove(work_ + f);
    }
}

TEST_F(LoaderExitTest, ALoaderThatCannotBeRunIsReported) {
    host_set_option(host, "SQLLDRPATH", work_ + "no-such-loader");
    Status s = 0;
    SuiteWrite* w = load_new("BL_NONE", {number("N")}, "SQLLDR=YES", &s);
    ASSERT_EQ(hex(s), hex(0));
    EXPECT_EQ(hex(close(w)), hex(0x80121078));

    // The parameter file with the password does not stay behind.
    const std::string par = work_ + "none.par";
    w = load_new("BL_NONE", {number("N")}, "SQLLDR=YES BL_PARFILE='" + par + "'", &s);
    ASSERT_EQ(hex(s), hex(0));
    ASSERT_TRUE(std::filesystem::exists(par));
    EXPECT_EQ(hex(close(w)), hex(0x80121078));
    EXPECT_FALSE(std::filesystem::exists(par));
}

}  // namespace
}  // namespace writetest
