// The login window of a library connection: shown when the library asks
// for it, its answers used for the logon, shown again after a failed logon,
// and cancelled.
#include <string>

#include "tests/engine/connection_fixture.h"

namespace conntest {
namespace {

// Scripts what a user types into the login window and counts how many answers a connect reads.
// start_with puts the script into the configuration before the host starts; each entry holds user,
// password, path and a flag that is false for a cancel. The tests then connect and compare the
// count with the options, the status and the messages shown.
class ConnectionLoginTest : public ConnectionTest {
protected:
    void start_with(std::vector<HostLoginScriptEntry> script, bool target = false) {
        config.login_script = std::move(script);
        config.message_target = target;
        start();
    }
    int64_t answers() { return host_counters(host).login_answers_read; }
    std::string given(SuiteLibrary* lib, int index) { return suite_option_text(lib_option(lib, index)); }
};

TEST_F(ConnectionLoginTest, WindowAnswersAreUsedForTheLogon) {
    start_with({{"scott", "tiger", "orcl", true}});
    SuiteLibrary* lib = nullptr;
    // Both options are there to be overwritten: the logon can succeed as scott on orcl only if the
    // typed values replace them.
    Status s = open("LOGIN_PROMPT=YES USER=nobody PATH=elsewhere", &lib);
    ASSERT_EQ(s, 0) << hex(s) << " " << host_status_text(host, s);
    EXPECT_EQ(answers(), 1);
    EXPECT_EQ(lib->request->prompt_flags & kPromptShown, kPromptShown);
    EXPECT_EQ(given(lib, kLibUser), "scott");
    EXPECT_EQ(given(lib, kLibPath), "orcl");
    EXPECT_EQ(lib_option(lib, kLibPassword)->user_given, 1);
    EXPECT_EQ(std::string(record(lib)->user->text), "scott");
    EXPECT_FALSE(any_line_holds("tiger"));
}

TEST_F(ConnectionLoginTest, CallerCanAskForTheWindow) {
    start_with({{"scott", "tiger", "orcl", true}});
    SuiteLibrary* lib = assign("USER=scott");
    // The flag has to be set between assigning and connecting, which is why this test does not use
    // open. The options contain no LOGIN_PROMPT, so the flag alone brings up the window.
    lib->request->prompt_flags |= kPromptWanted;
    ASSERT_EQ(suite_library_connect(lib), 0);
    EXPECT_EQ(answers(), 1);
}

TEST_F(ConnectionLoginTest, WindowIsNotShownUnlessAsked) {
    start_with({{"scott", "tiger", "orcl", true}});
    SuiteLibrary* lib = nullptr;
    EXPECT_EQ(open("USER=scott PASSWORD=wrong PATH=orcl", &lib), kStatusLogonFailed);
    // The script holds an answer that would log on, so a count of zero shows that the window was
    // not tried.
    EXPECT_EQ(answers(), 0) << "a failed logon without the window fails at once";
}

TEST_F(ConnectionLoginTest, FailedLogonShowsTheMessageAndTheWindowAgain) {
    start_with({{"scott", "wrong", "orcl", true}, {"scott", "tiger", "orcl", true}}, /*target=*/true);
    SuiteLibrary* lib = nullptr;
    Status s = open("LOGIN_PROMPT=YES", &lib);
    ASSERT_EQ(s, 0) << hex(s);
    EXPECT_EQ(answers(), 2);
    std::vector<std::string> shown = host_target_messages(host);
    // One message for two answers: the failed logon is reported and the successful one adds
    // nothing.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("ORACLE connection error: ORA-01017"), std::string::npos) << shown[0];
    EXPECT_FALSE(any_line_holds("wrong"));
}

TEST_F(ConnectionLoginTest, CancelEndsTheConnect) {
    struct Case {
        const char* what;
        std::vector<HostLoginScriptEntry> script;
        // Counts answers actually read. When the script is used up, the second window finds no
        // entry and ends as a cancel, so the count stays at 1.
        int64_t answers;
    } const cases[] = {
        {"cancelled at once", {{"", "", "", false}}, 1},
        {"cancelled after a failed logon", {{"scott", "wrong", "orcl", true}, {"", "", "", false}}, 2},
        {"script used up after a failed logon", {{"scott", "wrong", "orcl", true}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(c.script);
        SuiteLibrary* lib = nullptr;
        Status s = open("LOGIN_PROMPT=YES", &lib);
        EXPECT_EQ(s, kStatusLoginCancelled) << hex(s);
        EXPECT_EQ(host_status_text(host, s), "The login window was cancelled.");
        EXPECT_EQ(answers(), c.answers);
        EXPECT_EQ(lib->request->connection, nullptr);
        // The script is fixed when the host starts, so each case needs a new host. The fixture is
        // torn down by hand and set up again with a default configuration; after the last case
        // this leaves it set up for the tear-down that the test framework runs itself.
        TearDown();
        config = HostConfig{};
        ConnectionTest::SetUp();
    }
}

TEST_F(ConnectionLoginTest, WindowIsShownOncePerLibrary) {
    // The second entry would let a second window succeed, so the count of 1 proves that the
    // reconnect did not show one.
    start_with({{"scott", "tiger", "orcl", true}, {"scott", "tiger", "orcl", true}});
    SuiteLibrary* lib = nullptr;
    ASSERT_EQ(open("LOGIN_PROMPT=YES", &lib), 0);
    ASSERT_EQ(suite_library_disconnect(lib), 0);
    ASSERT_EQ(suite_library_connect(lib), 0) << "the typed values stay in the options";
    EXPECT_EQ(answers(), 1);
}

}  // namespace
}  // namespace conntest
