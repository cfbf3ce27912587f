// zelrun connect as a user runs it: a library on an embedded database,
// its information lines, its failures, and passwords kept off the output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/host_fixture.h"
#include "tests/support/shell_run.h"
#include "tests/support/zeloci_admin.h"

namespace {

class ZelrunConnect : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(make_temp_dir());
        ASSERT_TRUE(make_scott_database(*dir_, "S3cret-pw"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    RunResult zelrun(const std::string& args) {
        return shell_run(
            "cd / && env -u ZEL_BRIDGE_ORACLE_LOWER_IMAGE -u ZELOCI_FAIL_AT -u ZELOCI_SERVER_RELEASE "
            "ZELOCI_ALIASES=" +
            shell_quoted(*dir_ + "/aliases") + " " + shell_quoted(std::string(ZEL_TEST_BIN_DIR) + "/zelrun") + " " +
            args);
    }
    std::string file(const std::string& name) { return *dir_ + "/" + name; }

    static std::string* dir_;
};
std::string* ZelrunConnect::dir_ = nullptr;

TEST_F(ZelrunConnect, PrintsTheLibraryAndMemberInformation) {
    write_private(file("lib"), "USER=scott\nPASSWORD=S3cret-pw\nPATH=orcl\n");
    RunResult r = zelrun("connect --libname-file " + shell_quoted(file("lib")) + " CLASS");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out,
              "library ORALIB connected\n"
              "ORACLE library information\n"
              "  Schema: scott\n"
              "  Client version: 19.3.0.0.0\n"
              "  Server version: 19.3.0.0.0\n"
              "CLASS MEMBER INFO\n"
              "  Schema: scott\n"
              "  Client version: 19.3.0.0.0\n"
              "  Server version: 19.3.0.0.0\n"
              "library ORALIB disconnected\n");
}

TEST_F(ZelrunConnect, TracesNeverShowThePassword) {
    write_private(file("lib"), "USER=scott PASSWORD=S3cret-pw PATH=orcl");
    RunResult r = zelrun("--trace all connect --libname-file " + shell_quoted(file("lib")));
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("ORACLE: PHYSICAL connect successful."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DUAL MEMBER INFO"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("S3cret-pw"), std::string::npos) << r.out;
}

TEST_F(ZelrunConnect, WrongPasswordShowsTheOracleErrorAndTheStatus) {
    // The double quotes are for the shell: they keep the three options together as the single
    // value of --libname.
    RunResult r = zelrun("connect --libname \"USER=scott PASSWORD=wrong PATH=orcl\"");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("ORACLE connection error: ORA-01017"), std::string::npos) << r.out;
    // "status " has 7 characters, the code 10 and the newline 1, so the last 18 characters are the
    // whole closing line.
    EXPECT_EQ(r.out.substr(r.out.size() - 18), "status 0x80025803\n") << r.out;
}

TEST_F(ZelrunConnect, LoginWindowAnswersComeFromTheLoginFile) {
    write_private(file("login"), "scott\twrong\torcl\nscott\tS3cret-pw\torcl\n");
    RunResult r = zelrun("connect --libname LOGIN_PROMPT=YES --login-file " + shell_quoted(file("login")));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("ORA-01017"), std::string::npos) << "the failed logon is shown: " << r.out;
    EXPECT_NE(r.out.find("library ORALIB disconnected"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("S3cret-pw"), std::string::npos) << r.out;

    write_private(file("cancel"), "cancel\n");
    r = zelrun("connect --libname LOGIN_PROMPT=YES --login-file " + shell_quoted(file("cancel")));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("The login window was cancelled."), std::string::npos) << r.out;
}

// Misuse ends with 2: no library options, an option without its value, a file that can't be
// opened, the same option twice, or a second member name.
TEST_F(ZelrunConnect, UsageErrors) {
    EXPECT_EQ(zelrun("connect").exit_code, 2);
    EXPECT_EQ(zelrun("connect --libname").exit_code, 2);
    EXPECT_EQ(zelrun("connect --libname-file /nonexistent/file").exit_code, 2);
    EXPECT_EQ(zelrun("connect --libname USER=a --libname USER=b").exit_code, 2);
    EXPECT_EQ(zelrun("connect --libname USER=a T1 T2").exit_code, 2);
    EXPECT_EQ(zelrun("connect --help").exit_code, 0);
}

TEST_F(ZelrunConnect, WarnsAboutAnOptionsFileOthersMayRead) {
    std::ofstream(file("open")) << "USER=scott PASSWORD=S3cret-pw PATH=orcl";
    chmod(file("open").c_str(), 0644);
    RunResult r = zelrun("connect --libname-file " + shell_quoted(file("open")));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("may be read by others than its owner"), std::string::npos) << r.out;
}

}  // namespace
