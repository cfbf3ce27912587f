// zelrun as a user runs it: its output, its failures and its help.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_fixture.h"
#include "tests/support/shell_run.h"

namespace {

// Runs zelrun with arguments and environment prefix; stderr joins stdout.
RunResult zelrun(const std::string& args, const std::string& env = "") {
    return shell_run("cd / && env -u ZEL_BRIDGE_ORACLE_LOWER_IMAGE " + env + " '" + std::string(ZEL_TEST_BIN_DIR) +
                     "/zelrun' " + args);
}

TEST(Zelrun, VersionListsEveryModuleFromAnyFolder) {
    RunResult r = zelrun("version");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (const char* name :
         {"qbengine  kind 2", "qbcli11   kind 1", "qbcli12   kind 1", "qbdescrb  kind 1", "qbtblldr  kind 2"})
        EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
}

TEST(Zelrun, StartPrintsTheClientModuleAndTracesEntries) {
    // The 11.2 client version must select qbcli11 rather than qbcli12.
    RunResult r = zelrun("start --trace entry", "ZELOCI_CLIENT_VERSION=11.2.0.4.0");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("client module: qbcli11\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ORACLE: orinit()"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ORACLE: yheterm()"), std::string::npos) << r.out;

    // Tracing the database calls must not bring the entry lines with it. The option also stands
    // before the command here and after it above; both places are accepted.
    RunResult quiet = zelrun("--trace dbms start");
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.out.find("ORACLE: orinit()"), std::string::npos) << quiet.out;
}

TEST(Zelrun, FailureShowsTheMessageWithInsertsAndTheStatus) {
    // Names a module that can't be loaded, so the start fails and the message must carry that name
    // as its insert.
    RunResult r = zelrun("start", "ZEL_BRIDGE_ORACLE_LOWER_IMAGE=qbcli12xyz");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("qbcli12xyz"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status 0x80025C48\n"), std::string::npos) << r.out;
    // The closing line is 18 characters long: 7 for the word and blank, 10 for the code, 1 for the
    // newline.
    EXPECT_EQ(r.out.substr(r.out.size() - 18), "status 0x80025C48\n") << "the status is the last line";
}

TEST(Zelrun, HelpAndUsageErrors) {
    // Help ends with 0 and misuse with 2, which keeps both apart from the 1 of a failed start.
    EXPECT_EQ(zelrun("--help").exit_code, 0);
    EXPECT_EQ(zelrun("start --help").exit_code, 0);
    EXPECT_EQ(zelrun("frobnicate").exit_code, 2);
    EXPECT_EQ(zelrun("start --trace bogus").exit_code, 2);
}

}  // namespace
