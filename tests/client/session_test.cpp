// Environment, logon and logoff through the client-call layer, against
// databases made by zeloci-admin.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/client_fixture.h"

namespace clitest {
namespace {

using Functions = std::vector<std::string>;

// Narrows each UTF-16 unit to one byte, which is right for ASCII alone; version texts of digits
// and dots keep to that. The text must end in a zero unit.
std::string utf8(const char16_t* text) {
    std::string out;
    for (; *text != u'\0'; ++text) out += static_cast<char>(*text);
    return out;
}

// Packs a release as 8, 4, 8, 4 and 8 bits from the top: 11.2.0.4.0 becomes 0x0B200400. The parts
// are not masked, so a maintenance number above 15 would spill into the major number.
constexpr uint32_t packed(uint32_t major, uint32_t maintenance, uint32_t update, uint32_t component,
                          uint32_t platform) {
    return major << 24 | maintenance << 20 | update << 12 | component << 8 | platform;
}

class SessionTest : public ClientTest {};

TEST_F(SessionTest, LogonFillsTheRecordAndLogoffClearsIt) {
    TestConnection c;
    ASSERT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << c.text();
    EXPECT_NE(c.conn.environment, nullptr);
    EXPECT_NE(c.conn.service_context, nullptr);
    EXPECT_NE(c.conn.server, nullptr);
    EXPECT_NE(c.conn.session, nullptr);
    EXPECT_NE(c.conn.transaction, nullptr);
    EXPECT_NE(c.conn.error.error_handle, nullptr);
    EXPECT_EQ(c.conn.error.flags, 0u);
    EXPECT_EQ(c.length, 0) << c.text();
    // Handles that are not null prove little by themselves; a query shows that the session really
    // answers.
    int64_t one = 0;
    EXPECT_EQ(observe_sql(&c, "SELECT 1", &one), 0);
    EXPECT_EQ(one, 1);

    EXPECT_EQ(cli_disconnect(&c.conn), 0) << c.text();
    EXPECT_TRUE(no_handles(c.conn));
    // A second logoff finds nothing to free.
    EXPECT_EQ(cli_disconnect(&c.conn), 0);
    EXPECT_TRUE(no_handles(c.conn));
}

TEST_F(SessionTest, FailedLogonsReportTheOracleErrorAndLeaveNoHandle) {
    struct Case {
        const char* what;
        Logon logon;
        int32_t result;
        const char* text;  // nullptr: any text of the code
    };
    const Case cases[] = {
        {"wrong password", {"scott", "lion", "ORCL"}, -1017, "ORA-01017: invalid username/password; logon denied"},
        {"unknown user", {"nobody", "tiger", "ORCL"}, -1017, "ORA-01017: invalid username/password; logon denied"},
        {"unknown alias", {"scott", "tiger", "NOSUCH"}, -12154,
         "ORA-12154: TNS:could not resolve the connect identifier specified"},
        // Only the user-name attribute is set: database credentials
        // without a password.
        {"user without password", {"scott", "", "ORCL"}, -1005, nullptr},
        {"external credentials not admitted", {"", "", "ORCL"}, -1017, nullptr},
    };
    for (const Case& k : cases) {
        TestConnection c;
        EXPECT_EQ(env_and_connect(&c, k.logon), k.result) << k.what << ": " << c.text();
        EXPECT_TRUE(no_handles(c.conn)) << k.what;
        // The call returns the code negated while the record keeps it positive: -1017 against
        // 1017.
        EXPECT_EQ(c.conn.error.oracle_code, -k.result) << k.what;
        EXPECT_EQ(c.conn.error.last_status, OCI_ERROR) << k.what;
        // The reported length counts the terminating zero: the 50 characters of the ORA-01017 text
        // give 51.
        EXPECT_EQ(c.length, static_cast<int32_t>(std::strlen(c.message)) + 1) << k.what;
        if (k.text != nullptr) {
            EXPECT_EQ(c.text(), k.text) << k.what;
        }
        // The engine's retry: a new environment and a good logon on the
        // same record.
        EXPECT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << k.what << ": " << c.text();
    }
}

TEST_F(SessionTest, AFailingStepUndoesExactlyWhatTheLogonDid) {
    // Server calls of a logon: 1 attach, 2 session begin, 3 release.
    struct Case {
        // The number of the server call that fails, with an optional Oracle code after a colon.
        // Without a code the test expects 3113.
        const char* fail_at;
        Functions journal;
    };
    // Only steps that succeeded are undone. A failed attach leaves nothing to undo, a failed
    // session begin needs just the detach, and a failed release call needs the session end and
    // then the detach.
    const Case cases[] = {
        {"1", {"OCIServerAttach"}},
        {"2", {"OCIServerAttach", "OCISessionBegin", "OCIServerDetach"}},
        {"3:1012",
         {"OCIServerAttach", "OCISessionBegin", "OCIServerRelease", "OCISessionEnd", "OCIServerDetach"}},
    };
    for (const Case& k : cases) {
        // Started before the logon, or the attach would be missing from the list.
        std::string journal = start_journal();
        setenv("ZELOCI_FAIL_AT", k.fail_at, 1);
        TestConnection c;
        int32_t expected = std::strchr(k.fail_at, ':') != nullptr ? -1012 : -3113;
        EXPECT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), expected) << k.fail_at << ": " << c.text();
        unsetenv("ZELOCI_FAIL_AT");
        EXPECT_TRUE(no_handles(c.conn)) << k.fail_at;
        EXPECT_EQ(journal_functions(journal), k.journal) << k.fail_at;
    }
}

TEST_F(SessionTest, PathLengthZeroAttachesTheDefaultDatabase) {
    TestConnection c;
    ASSERT_EQ(cli_env_create(&c.conn), 0);
    // This alias is unknown and would give -12154 if it were read. Success therefore shows that
    // the length decides, not the text.
    const char path[] = "NOSUCH";
    EXPECT_EQ(cli_connect(&c.conn, "scott", 5, "tiger", 5, path, 0, nullptr), 0) << c.text();
}

TEST_F(SessionTest, ExternalCredentialsWhenUserAndPasswordAreBothEmpty) {
    add_external_user(db_dir_, "ops", current_os_user());
    // Both aliases lead to the same database directory, and EXT alone is marked external. The same
    // empty logon through ORCL is refused with -1017 in the test of failed logons.
    write_aliases("ORCL default = " + db_dir_ + "\nEXT external = " + db_dir_ + "\n");
    TestConnection c;
    ASSERT_EQ(env_and_connect(&c, {"", "", "EXT"}), 0) << c.text();
    int64_t found = 0;
    EXPECT_EQ(observe_sql(&c, "SELECT count(*) FROM sqlite_master", &found), 0);

    // A user name alone still means database credentials, never external.
    TestConnection d;
    EXPECT_EQ(env_and_connect(&d, {"ops", "", "EXT"}), -1005) << d.text();
}

TEST_F(SessionTest, LogonWithInformationIsSuccessAndKeepsTheWarning) {
    set_setting(db_dir_, "password_expiry_days", "7");
    TestConnection c;
    ASSERT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << c.text();
    const std::string warning = "ORA-28002: the password will expire within 7 days";
    // The return value is 0 as for a plain logon, so a caller learns of the warning only from the
    // error record: its flag, code, status and text.
    EXPECT_EQ(c.conn.error.flags & kCliErrorSuccessWithInfo, kCliErrorSuccessWithInfo);
    EXPECT_EQ(c.conn.error.oracle_code, 28002);
    EXPECT_EQ(c.conn.error.last_status, OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(c.text(), warning);
    EXPECT_EQ(c.length, static_cast<int32_t>(warning.size()) + 1);
    EXPECT_NE(c.conn.transaction, nullptr) << "the logon went on after the warning";
    // The release is asked for after the session begin, the step that gave the warning, so a value
    // here shows that the later steps ran too.
    EXPECT_NE(c.conn.server_release, 0u);
}

TEST_F(SessionTest, VersionTextsOfClientAndServer) {
    struct Case {
        const char* client;
        const char* server;
        const char* client_text;
        const char* server_text;
        uint32_t release;
    };
    // Short versions are filled up to five parts, as 8.1.7 to 8.1.7.0.0. The last server version
    // has the largest update, component and platform numbers their bits can hold, giving
    // 0x0C2FFFFF. The last two cases differ between client and server, so that a mix-up of the two
    // would show.
    const Case cases[] = {
        {"19.3.0.0.0", "19.3.0.0.0", "19.3.0.0.0", "19.3.0.0.0", packed(19, 3, 0, 0, 0)},
        {"11.2.0.4.0", "11.2.0.4.0", "11.2.0.4.0", "11.2.0.4.0", packed(11, 2, 0, 4, 0)},
        {"12.1", "8.1.7", "12.1.0.0.0", "8.1.7.0.0", packed(8, 1, 7, 0, 0)},
        {"23.4.1.2.0", "12.2.255.15.255", "23.4.1.2.0", "12.2.255.15.255", packed(12, 2, 255, 15, 255)},
    };
    for (const Case& k : cases) {
        setenv("ZELOCI_CLIENT_VERSION", k.client, 1);
        setenv("ZELOCI_SERVER_RELEASE", k.server, 1);
        TestConnection c;
        ASSERT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << c.text();
        EXPECT_EQ(utf8(c.conn.client_version), k.client_text) << k.client;
        EXPECT_EQ(utf8(c.conn.server_version), k.server_text) << k.server;
        // The packed number follows the server's version and not the client's: 8.1.7 gives
        // 0x08107000 although the client is 12.1.
        EXPECT_EQ(c.conn.server_release, k.release) << k.server;
    }
}

TEST_F(SessionTest, ServerCharacterSetName) {
    struct Case {
        const char* setting;  // nullptr: the database's default
        const char* name;
    };
    // The default must come first: a setting is written to the database directory, and no later
    // step of the loop takes it back.
    const Case cases[] = {{nullptr, "AL32UTF8"}, {"UTF8", "UTF8"}, {"WE8MSWIN1252", "WE8MSWIN1252"}};
    for (const Case& k : cases) {
        if (k.setting != nullptr) set_setting(db_dir_, "charset", k.setting);
        TestConnection c;
        ASSERT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << c.text();
        EXPECT_STREQ(c.conn.server_charset, k.name);
        // Unlike the length of the error message, this one leaves out the terminating zero.
        EXPECT_EQ(c.conn.server_charset_length, std::strlen(k.name));
    }
}

TEST_F(SessionTest, ExtendedStringFlagByModeAndServer) {
    struct Case {
        int32_t mode;
        const char* server;
        bool flag;
    };
    // The ask mode follows the server's setting, while the never and always modes are each tried
    // against a server that says the opposite. Mode 7 leaves the flag off even with an EXTENDED
    // server.
    const Case cases[] = {
        {kCliExtendedStringsAsk, "STANDARD", false}, {kCliExtendedStringsAsk, "EXTENDED", true},
        {kCliExtendedStringsNever, "EXTENDED", false}, {kCliExtendedStringsAlways, "STANDARD", true},
        {7, "EXTENDED", false},
    };
    for (const Case& k : cases) {
        set_setting(db_dir_, "max_string_size", k.server);
        TestConnection c;
        // Set before the logon, since the flag is already expected when the logon returns.
        c.conn.extended_string_mode = k.mode;
        ASSERT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << c.text();
        EXPECT_EQ((c.conn.flags & kCliConnExtendedStrings) != 0, k.flag) << "mode " << k.mode << ", " << k.server;
        EXPECT_EQ(c.conn.flags & ~kCliConnExtendedStrings, 0u) << "no other flag is the layer's";
    }
}

TEST_F(SessionTest, ClientCharacterSetNamesKnownOrNotAreAccepted) {
    for (const char* name : {"WE8ISO8859P1", "AL32UTF8", "NO_SUCH_CHARSET"}) {
        TestConnection c;
        // An unbounded copy, so each name must fit the field; the longest takes 16 bytes with its
        // terminating zero.
        std::strcpy(c.conn.client_charset, name);
        ASSERT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << name << ": " << c.text();
    }
}

TEST_F(SessionTest, LogoffWithoutServiceContextSkipsOnlyTheSessionEnd) {
    std::string journal = start_journal();
    TestConnection c;
    ASSERT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << c.text();
    c.conn.service_context = nullptr;  // freed with the environment below
    EXPECT_EQ(cli_disconnect(&c.conn), 0) << c.text();
    EXPECT_TRUE(no_handles(c.conn));
    // The session end is missing, but the detach still takes place: it does not depend on the
    // service context.
    Functions expected = {"OCIServerAttach", "OCISessionBegin", "OCIServerRelease", "OCIServerDetach"};
    EXPECT_EQ(journal_functions(journal), expected);
}

TEST_F(SessionTest, AFailedLogoffStopsAtItsStepAndCanBeRepeated) {
    std::string journal = start_journal();
    // Server call 4 is the session end.
    setenv("ZELOCI_FAIL_AT", "4", 1);
    TestConnection c;
    ASSERT_EQ(env_and_connect(&c, {"scott", "tiger", "ORCL"}), 0) << c.text();
    // The variable is gone before the logoff, yet call 4 still fails there: the library has taken
    // the value by then. The repeated logoff passes because the count has moved beyond 4.
    unsetenv("ZELOCI_FAIL_AT");
    // A copy of the pointer values for comparison only. It owns nothing, and the record must not
    // be logged off through it.
    CliConnection before = c.conn;
    EXPECT_EQ(cli_disconnect(&c.conn), -3113);
    EXPECT_EQ(c.conn.error.oracle_code, 3113);
    // Compares the fields in front of `client_version` byte by byte. The error record changes with
    // the failure, so its handle is compared separately.
    EXPECT_EQ(std::memcmp(&before, &c.conn, offsetof(CliConnection, client_version)), 0)
        << "no handle is freed after the failing step";
    EXPECT_EQ(c.conn.error.error_handle, before.error.error_handle);
    EXPECT_EQ(cli_disconnect(&c.conn), 0) << c.text();
    EXPECT_TRUE(no_handles(c.conn));
    // The failed session end is in the journal as well. The second logoff starts again at that
    // step, hence the name twice and a single detach.
    Functions expected = {"OCIServerAttach", "OCISessionBegin", "OCIServerRelease", "OCISessionEnd",
                          "OCISessionEnd",   "OCIServerDetach"};
    EXPECT_EQ(journal_functions(journal), expected);
}

TEST_F(SessionTest, ConnectWithoutEnvironmentFailsCleanly) {
    TestConnection c;
    // Without an environment the result is a bare -1 rather than an Oracle code, and no message is
    // written.
    EXPECT_EQ(cli_connect(&c.conn, "scott", 5, "tiger", 5, "ORCL", 4, nullptr), -1);
    EXPECT_TRUE(no_handles(c.conn));
    EXPECT_EQ(c.length, 0);
}

TEST_F(SessionTest, ThreadsLogOnAtOnceWithTheirOwnRecords) {
    constexpr int kThreads = 4;
    // Starts at 1, which is not success, so a thread that stored nothing would be noticed. Each
    // thread writes its own element and the vector is not resized, so no lock is needed.
    std::vector<int32_t> results(kThreads, 1);
    {
        std::vector<std::unique_ptr<TestConnection>> connections;
        std::vector<std::thread> threads;
        // All records exist before the first thread starts; growing the vector later could move
        // its elements while a thread reads them.
        for (int i = 0; i < kThreads; ++i) connections.push_back(std::make_unique<TestConnection>());
        for (int i = 0; i < kThreads; ++i) {
            // The index is captured by value because the loop goes on changing it; the vectors are
            // shared by reference.
            threads.emplace_back([&, i] {
                results[i] = env_and_connect(connections[i].get(), {"scott", "tiger", "ORCL"});
                if (results[i] == 0) results[i] = cli_disconnect(&connections[i]->conn);
            });
        }
        // Joined inside the block, while the connections still exist. Destroying a thread that is
        // still joinable would end the program.
        for (std::thread& t : threads) t.join();
    }
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], 0) << "thread " << i;
}

}  // namespace
}  // namespace clitest
