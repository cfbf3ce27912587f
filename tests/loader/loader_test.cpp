// The sqlldr stand-in as a program: control files of the grammar the
// engine writes, fixed and delimited records from a file or standard
// input, the parameter file, the log and bad files, and its exit codes.
// The rows it loads are counted through a session of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oci.h"
#include "tests/support/host_fixture.h"
#include "tests/support/shell_run.h"
#include "tests/support/zeloci_admin.h"

namespace {

constexpr char kPassword[] = "Ld\"9-zq";

std::string double_bytes(double v) {
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}

class LoaderTest : public ::testing::Test {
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
        work_ = *dir_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::create_directories(work_);
        OCIEnvCreate(&env_, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&err_), OCI_HTYPE_ERROR, 0, nullptr);
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&svc_), OCI_HTYPE_SVCCTX, 0, nullptr);
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&srv_), OCI_HTYPE_SERVER, 0, nullptr);
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&ses_), OCI_HTYPE_SESSION, 0, nullptr);
        ASSERT_EQ(OCIServerAttach(srv_, err_, reinterpret_cast<const OraText*>("orcl"), 4, OCI_DEFAULT), OCI_SUCCESS);
        OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, srv_, 0, OCI_ATTR_SERVER, err_);
        OCIAttrSet(ses_, OCI_HTYPE_SESSION, const_cast<char*>("scott"), 5, OCI_ATTR_USERNAME, err_);
        OCIAttrSet(ses_, OCI_HTYPE_SESSION, const_cast<char*>(kPassword), sizeof kPassword - 1, OCI_ATTR_PASSWORD,
                   err_);
        ASSERT_EQ(OCISessionBegin(svc_, err_, ses_, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_SUCCESS);
        OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, ses_, 0, OCI_ATTR_SESSION, err_);
    }
    void TearDown() override {
        OCISessionEnd(svc_, err_, ses_, OCI_DEFAULT);
        OCIServerDetach(srv_, err_, OCI_DEFAULT);
        OCIHandleFree(env_, OCI_HTYPE_ENV);
    }

    std::string error_text() {
        sb4 code = 0;
        OraText text[1024] = {};
        OCIErrorGet(err_, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
        return reinterpret_cast<char*>(text);
    }
    // Runs the text as a client would; with a define of the first column
    // as a number when value is given.
    sword run(const std::string& text, double* value) {
        OCIStmt* stmt = nullptr;
        OCIHandleAlloc(env_, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
        sword r = OCIStmtPrepare(stmt, err_, reinterpret_cast<const OraText*>(text.data()),
                                 static_cast<ub4>(text.size()), OCI_NTV_SYNTAX, OCI_DEFAULT);
        OCIDefine* define = nullptr;
        sb2 indicator = 0;
        if (r == OCI_SUCCESS && value != nullptr)
            r = OCIDefineByPos(stmt, &define, err_, 1, value, sizeof *value, SQLT_FLT, &indicator, nullptr, nullptr,
                               OCI_DEFAULT);
        if (r == OCI_SUCCESS) r = OCIStmtExecute(svc_, stmt, err_, value != nullptr ? 0 : 1, 0, nullptr, nullptr,
                                                 OCI_DEFAULT);
        if (r == OCI_SUCCESS && value != nullptr) r = OCIStmtFetch2(stmt, err_, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        OCIHandleFree(stmt, OCI_HTYPE_STMT);
        return r;
    }
    void sql(const std::string& text) {
        ASSERT_EQ(run(text, nullptr), OCI_SUCCESS) << text << ": " << error_text();
        OCITransCommit(svc_, err_, OCI_DEFAULT);
    }
    int64_t number(const std::string& query) {
        double value = -1;
        EXPECT_EQ(run(query, &value), OCI_SUCCESS) << query << ": " << error_text();
        return static_cast<int64_t>(value);
    }

    // The USERID as the engine's command line hands it over.
    std::string userid(const std::string& password = kPassword) {
        return "USERID=\"scott/\"\"" + password + "\"\"@orcl\"";
    }
    int sqlldr(const std::vector<std::string>& keys, const std::string& input = "") {
        std::vector<std::string> argv = {std::string(ZEL_TEST_BIN_DIR) + "/sqlldr"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        return run_program(argv, input);
    }
    std::vector<std::string> keys(const std::string& name) {
        return {userid(), "CONTROL='" + work_ + name + ".ctl'", "LOG='" + work_ + name + ".log'",
                "BAD='" + work_ + name + ".bad'", "DISCARD='" + work_ + name + ".dsc'"};
    }
    std::string log(const std::string& name) { return read_file(work_ + name + ".log"); }

    static std::string* dir_;
    std::string work_;
    OCIEnv* env_ = nullptr;
    OCIError* err_ = nullptr;
    OCISvcCtx* svc_ = nullptr;
    OCIServer* srv_ = nullptr;
    OCISession* ses_ = nullptr;
};
std::string* LoaderTest::dir_ = nullptr;

TEST_F(LoaderTest, FixedRecordsFromAFileLoadEveryFieldKind) {
    sql("CREATE TABLE LD_FIX (N NUMBER, S VARCHAR2(6), D DATE, T TIMESTAMP(3), YM INTERVAL YEAR(2) TO MONTH, "
        "DS INTERVAL DAY(2) TO SECOND(3))");
    write_text_file(work_ + "fix.ctl",
                    "OPTIONS (DIRECT=TRUE , ERRORS=1000000) LOAD DATA INFILE \"" + work_ + "fix.dat\" \"FIX 78   \""
                    " INTO TABLE LD_FIX APPEND (\"N\" POSITION(1:8) DOUBLE  NULLIF \"N\"=BLANKS ,"
                    "\"S\" POSITION(9:14) CHAR  NULLIF \"S\"=BLANKS ,"
                    "\"D\" POSITION(15:33) DATE \"DD/MM/YYYY:HH24:MI:SS\" TERMINATED BY ''  NULLIF \"D\"=BLANKS ,"
                    "\"T\" POSITION(34:56) TIMESTAMP \"DD/MM/YYYY:HH24:MI:SS.FF\" TERMINATED BY ''  NULLIF \"T\"=BLANKS ,"
                    "\"YM\" POSITION(57:62) INTERVAL YEAR TO MONTH  TERMINATED BY '' NULLIF \"YM\"=BLANKS ,"
                    "\"DS\" POSITION(63:78) INTERVAL DAY TO SECOND  TERMINATED BY '' NULLIF \"DS\"=BLANKS )\n");
    std::string data = double_bytes(1.5) + "abc   " + "02/01/2000:10:11:12" + "02/01/2000:10:11:12.250" + "+ 1- 2" +
                       "+ 1 01:01:01.500";
    data += std::string(8, ' ') + std::string(6, ' ') + std::string(19, ' ') + std::string(23, ' ') +
            std::string(6, ' ') + std::string(16, ' ');
    std::ofstream(work_ + "fix.dat", std::ios::binary) << data;
    ASSERT_EQ(sqlldr(keys("fix")), 0) << log("fix");
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_FIX"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_FIX WHERE N = 1.5 AND S = 'abc' AND "
                     "D = TO_DATE('2000-01-02 10:11:12','YYYY-MM-DD HH24:MI:SS')"),
              1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_FIX WHERE YM = NUMTOYMINTERVAL(14,'MONTH') AND "
                     "DS = NUMTODSINTERVAL(90061.5,'SECOND')"),
              1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_FIX WHERE N IS NULL AND S IS NULL AND D IS NULL AND T IS NULL AND "
                     "YM IS NULL AND DS IS NULL"),
              1);
    EXPECT_NE(log("fix").find("  2 Rows successfully loaded."), std::string::npos) << log("fix");
    EXPECT_FALSE(std::filesystem::exists(work_ + "fix.bad"));
}

TEST_F(LoaderTest, DelimitedRecordsFromStandardInputKeepBinaryFieldsWhole) {
    sql("CREATE TABLE LD_DEL (N NUMBER, S VARCHAR2(12), D DATE)");
    write_text_file(work_ + "del.ctl",
                    "OPTIONS (DIRECT=TRUE , ERRORS=1000000) LOAD DATA INFILE \"-\"  INTO TABLE LD_DEL APPEND "
                    "(N  DOUBLE  NULLIF N=BLANKS ,S  TERMINATED BY ','  ENCLOSED BY '\"' NULLIF S=BLANKS ,"
                    "D  DATE \"DD/MM/YYYY\" TERMINATED BY ','  NULLIF D=BLANKS )\n");
    // The double's bytes hold a line feed and a comma.
    double odd = 0;
    const uint64_t bits = 0x40000000002C000Aull;
    std::memcpy(&odd, &bits, sizeof odd);
    const std::string input = double_bytes(odd) + "\"a, b\",03/04/2001,\n" + double_bytes(2) + "\" \",,\n" +
                              double_bytes(3) + "\"say \"\"hi\"\"\",,\n";
    ASSERT_EQ(sqlldr(keys("del"), input), 0) << log("del");
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_DEL"), 3);
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_DEL WHERE N = 3 AND S = 'say \"hi\"'"), 1) << "a doubled enclosure is one";
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_DEL WHERE S = 'a, b' AND D = TO_DATE('2001-04-03','YYYY-MM-DD')"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_DEL WHERE N = 2 AND S IS NULL AND D IS NULL"), 1);
}

TEST_F(LoaderTest, AParameterFileCarriesTheKeysAndNoFileShowsThePassword) {
    sql("CREATE TABLE LD_PAR (S VARCHAR2(4))");
    write_text_file(work_ + "par.ctl", "LOAD DATA INFILE \"" + work_ + "par.dat\" \"FIX 4\" INTO TABLE LD_PAR INSERT "
                                       "(\"S\" POSITION(1:4) CHAR )\n");
    std::ofstream(work_ + "par.dat", std::ios::binary) << "abcdwxyz";
    std::string items;
    for (const std::string& k : keys("par")) items += (items.empty() ? "" : " ") + k;
    write_text_file(work_ + "load.par", items);
    ASSERT_EQ(sqlldr({"PARFILE='" + work_ + "load.par'"}), 0) << log("par");
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_PAR"), 2);
    std::filesystem::remove(work_ + "load.par");
    for (const auto& e : std::filesystem::directory_iterator(work_)) {
        EXPECT_EQ(read_file(e.path()).find("9-zq"), std::string::npos) << e.path();
        struct stat st {};
        if (e.path().extension() == ".log") {
            ASSERT_EQ(stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << "the log is owner-only";
        }
    }
    // INSERT into a table that holds rows fails before loading.
    EXPECT_EQ(sqlldr(keys("par")), 1);
    EXPECT_NE(log("par").find("For INSERT option, table must be empty"), std::string::npos);
}

TEST_F(LoaderTest, RejectedRecordsGoToTheBadFileAndEndWithWarnings) {
    sql("CREATE TABLE LD_REJ (N NUMBER(2))");
    write_text_file(work_ + "rej.ctl", "OPTIONS (ERRORS=1) LOAD DATA INFILE \"" + work_ +
                                           "rej.dat\" \"FIX 8\" INTO TABLE LD_REJ APPEND (N POSITION(1:8) DOUBLE )\n");
    std::ofstream(work_ + "rej.dat", std::ios::binary)
        << double_bytes(1) + double_bytes(100) + double_bytes(2) + double_bytes(300) + double_bytes(3);
    EXPECT_EQ(sqlldr(keys("rej")), 2);
    // The second rejection passes ERRORS=1: the load stops, what it loaded stays.
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_REJ"), 2);
    EXPECT_EQ(read_file(work_ + "rej.bad"), double_bytes(100) + double_bytes(300));
    const std::string text = log("rej");
    EXPECT_NE(text.find("Record 2: Rejected - Error on table LD_REJ."), std::string::npos) << text;
    EXPECT_NE(text.find("MAXIMUM ERROR COUNT EXCEEDED"), std::string::npos) << text;
}

TEST_F(LoaderTest, LoadsThatCannotStartExitWithOne) {
    sql("CREATE TABLE LD_ONE (N NUMBER)");
    const std::string good = "LOAD DATA INFILE \"" + work_ + "one.dat\" \"FIX 8\" INTO TABLE LD_ONE APPEND "
                                                             "(N POSITION(1:8) DOUBLE )\n";
    std::ofstream(work_ + "one.dat", std::ios::binary) << double_bytes(1);
    struct Case {
        std::string control;
        bool wrong_password;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {good, true, "unable to begin a session"},
        {"LOAD DATA INFILE \"x\" INTO TABLE LD_ONE APPEND (N BOGUS)\n", false, "Syntax error"},
        {"LOAD DATA INFILE \"" + work_ + "one.dat\" \"FIX 8\" INTO TABLE LD_NONE APPEND (N POSITION(1:8) DOUBLE )\n",
         false, "ORA-00942"},
        {"LOAD DATA INFILE \"" + work_ + "none.dat\" \"FIX 8\" INTO TABLE LD_ONE APPEND (N POSITION(1:8) DOUBLE )\n",
         false, "Unable to open file"},
    };
    for (const Case& c : cases) {
        write_text_file(work_ + "one.ctl", c.control);
        std::vector<std::string> k = keys("one");
        if (c.wrong_password) k[0] = userid("wrong");
        EXPECT_EQ(sqlldr(k), 1) << c.logged;
        EXPECT_NE(log("one").find(c.logged), std::string::npos) << log("one");
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM LD_ONE"), 0);
}

}  // namespace
