// zelrun exec as a user runs it: statements passed through to the embedded
// database one by one, a statement that touches no row, and failures with
// the database's text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/shell_run.h"
#include "tests/support/zeloci_admin.h"

namespace {

class ZelrunExec : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(make_temp_dir());
        ASSERT_TRUE(make_scott_database(*dir_, "Ex3c-pw"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // zelrun exec with the statements, each an argument of its own.
    RunResult exec(const std::vector<std::string>& statements, const std::string& environment = "") {
        std::string arguments;
        for (const std::string& sql : statements) arguments += " " + shell_quoted(sql);
        return shell_run(
            "cd / && env -u ZEL_BRIDGE_ORACLE_LOWER_IMAGE -u ZELOCI_FAIL_AT -u ZEL_ORACLE_SQL_PT_GIVE_ERROR " +
            environment + " ZELOCI_ALIASES=" + shell_quoted(*dir_ + "/aliases") + " " +
            shell_quoted(std::string(ZEL_TEST_BIN_DIR) + "/zelrun") + " exec --libname-file " +
            shell_quoted(*dir_ + "/lib") + arguments);
    }

    static std::string* dir_;
};
std::string* ZelrunExec::dir_ = nullptr;

TEST_F(ZelrunExec, StatementsPassThroughInOrderInOneSession) {
    RunResult made = exec(
        {"CREATE TABLE EX (N NUMBER)", "INSERT INTO EX VALUES (1)", "\"INSERT INTO EX VALUES (2)\"", "COMMIT WORK"});
    EXPECT_EQ(made.exit_code, 0) << made.out;
    EXPECT_EQ(made.out, "4 statements run\n");
    // A change without a COMMIT ends with the session.
    EXPECT_EQ(exec({"UPDATE EX SET N = N * 10"}).out, "1 statement run\n");
    RunResult none = exec({"DELETE FROM EX WHERE N = 10", "UPDATE EX SET N = N + 1 WHERE N = 2", "COMMIT"});
    EXPECT_EQ(none.exit_code, 0) << none.out;
    EXPECT_EQ(none.out, "The statement touched no row.\n3 statements run\n");
    RunResult asked = exec({"DELETE FROM EX WHERE N = 2", "COMMIT"}, "ZEL_ORACLE_SQL_PT_GIVE_ERROR=1");
    EXPECT_EQ(asked.exit_code, 1);
    EXPECT_EQ(asked.out,
              "zelrun exec: statement 1 failed\nORACLE error: No rows were updated or deleted.\nstatus 0x8002580C\n");
    RunResult gone = exec({"DELETE FROM EX WHERE N = 3", "COMMIT"});
    EXPECT_EQ(gone.out, "2 statements run\n") << "the update of N = 2 was committed";
}

// The SQL trace shows a statement that sets a password with the password
// masked, whether the statement runs or not.
TEST_F(ZelrunExec, TheSqlTraceMasksAPasswordTheStatementSets) {
    RunResult r =
        shell_run("cd / && env -u ZEL_BRIDGE_ORACLE_LOWER_IMAGE -u ZELOCI_FAIL_AT ZELOCI_ALIASES=" +
                  shell_quoted(*dir_ + "/aliases") + " " + shell_quoted(std::string(ZEL_TEST_BIN_DIR) + "/zelrun") +
                  " --trace sql exec --libname-file " + shell_quoted(*dir_ + "/lib") + " " +
                  shell_quoted("ALTER USER scott IDENTIFIED BY Zq9-secret"));
    EXPECT_NE(r.out.find("ALTER USER scott IDENTIFIED BY ********\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Zq9-secret"), std::string::npos) << r.out;
}

TEST_F(ZelrunExec, FailuresShowTheDatabasesText) {
    struct Case {
        const char* sql;
        const char* text;
    } cases[] = {
        {"DROP TABLE NOWHERE", "ORA-00942: table or view does not exist"},
        {"EXEC nothing_defined(1)", "PLS-00201: identifier 'NOTHING_DEFINED' must be declared"},
        {"EXEC", "PLS-00103"},
    };
    for (const Case& c : cases) {
        RunResult r = exec({c.sql});
        EXPECT_EQ(r.exit_code, 1) << c.sql;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.sql << ": " << r.out;
        EXPECT_NE(r.out.find("status 0x8002580C"), std::string::npos) << r.out;
    }
    RunResult misuse = shell_run(shell_quoted(std::string(ZEL_TEST_BIN_DIR) + "/zelrun") + " exec --libname-file " +
                                 shell_quoted(*dir_ + "/lib"));
    EXPECT_EQ(misuse.exit_code, 2);
}

}  // namespace
