// User names and passwords reach OCI and nothing else: no trace, log line,
// message or journal line holds them, on any connect path, failed logons
// included.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "tests/client/client_fixture.h"

namespace clitest {
namespace {

// Runs eight logons, some good and some failing at different points, over three connect paths,
// then searches what the host collected for three marker texts. SetUp turns on the trace and the
// message target before the host starts, and the journal before the first logon through the layer,
// so that the search has material. The connection records stay alive to the end because their
// message buffers are searched too. Both sides of the search are lowered first, so letter case
// cannot hide a match.
constexpr char kUser[] = "ZqUserMark";
constexpr char kPassword[] = "Xv7Secret-Pw93";
constexpr char kWrongPassword[] = "Kp2Wrong-Mark58";

// Oracle folds unquoted names to upper case, so an exact search could miss a leaked name. The
// lambda takes unsigned char because std::tolower is undefined for negative values other than EOF.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

enum class Path { kDirect, kGuarded, kModuleSlot };

class CredentialSecrecyTest : public ClientTest {
protected:
    void SetUp() override {
        // Sets every byte of the trace settings to 1. This has to come before ClientTest::SetUp,
        // which starts the host.
        std::memset(&config.trace, 1, sizeof config.trace);
        config.message_target = true;
        ClientTest::SetUp();
        add_user(db_dir_, kUser, kPassword);
        warn_dir_ = make_database("warn");
        add_user(warn_dir_, kUser, kPassword);
        set_setting(warn_dir_, "password_expiry_days", "3");
        write_aliases("ORCL default = " + db_dir_ + "\nWARN = " + warn_dir_ + "\n");
        journal_ = start_journal();
        start_engine();
    }

    int32_t connect(TestConnection* c, Path path, const Logon& logon) {
        CliCallContext ctx{engine.engine, nullptr};
        switch (path) {
            case Path::kDirect: return env_and_connect(c, logon);
            case Path::kGuarded: return env_and_connect_guarded(c, logon, &ctx);
            case Path::kModuleSlot: break;
        }
        // The engine's own road: the bound module's slots 20 and 15.
        int32_t r = host_cli<CliEnvCreateFn>(kCliSlotEnvCreate)(&c->conn);
        // A failed environment creation ends the attempt here, in step with the env_and_connect
        // helpers, which return the first result that is not 0.
        if (r != 0) return r;
        auto length = [](const std::string& s) { return static_cast<int32_t>(s.size()); };
        return host_cli<CliConnectFn>(kCliSlotConnectGuarded)(&c->conn, logon.user.data(), length(logon.user),
                                                               logon.password.data(), length(logon.password),
                                                               logon.path.data(), length(logon.path), &ctx);
    }

    std::string warn_dir_;
    std::string journal_;
};

TEST_F(CredentialSecrecyTest, NoSinkEverHoldsTheCredentials) {
    struct Case {
        const char* what;
        Logon logon;
        const char* fail_at;  // nullptr: no injected failure
        bool succeeds;
    };
    const Case cases[] = {
        {"good logon", {kUser, kPassword, "ORCL"}, nullptr, true},
        {"logon with a warning", {kUser, kPassword, "WARN"}, nullptr, true},
        {"wrong password", {kUser, kWrongPassword, "ORCL"}, nullptr, false},
        {"unknown alias", {kUser, kPassword, "NOSUCH"}, nullptr, false},
        {"user without password", {kUser, "", "ORCL"}, nullptr, false},
        {"session begin fails", {kUser, kPassword, "ORCL"}, "2", false},
        {"server release fails", {kUser, kPassword, "ORCL"}, "3", false},
        {"logoff fails", {kUser, kPassword, "ORCL"}, "4", true},
    };
    // Three paths times eight cases leave 24 records, each with its own message buffer to search
    // after the disconnect.
    std::vector<std::unique_ptr<TestConnection>> kept;
    for (Path path : {Path::kDirect, Path::kGuarded, Path::kModuleSlot}) {
        for (const Case& k : cases) {
            if (k.fail_at != nullptr) setenv("ZELOCI_FAIL_AT", k.fail_at, 1);
            auto c = std::make_unique<TestConnection>();
            int32_t r = connect(c.get(), path, k.logon);
            // Cleared before the next case, which would otherwise inherit the injected failure.
            unsetenv("ZELOCI_FAIL_AT");
            EXPECT_EQ(r == 0, k.succeeds) << k.what << ": " << r << " " << c->text();
            if (r == 0) cli_disconnect(&c->conn);
            kept.push_back(std::move(c));
        }
    }

    struct Sink {
        std::string name;
        std::string text;
    };
    std::vector<Sink> sinks;
    auto join = [](const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    };
    sinks.push_back({"log", join(host_log_lines(host))});
    sinks.push_back({"trace", join(host_trace_lines(host))});
    sinks.push_back({"messages", join(host_target_messages(host))});
    sinks.push_back({"journal", read_file(journal_)});
    for (const auto& c : kept) sinks.push_back({"error block", c->text()});
    // An empty sink would pass the search without proving anything. The indexes follow the push
    // order above: 1 is the trace, 3 the journal.
    EXPECT_FALSE(sinks[1].text.empty()) << "tracing was on, so the trace sink is not empty";
    EXPECT_FALSE(sinks[3].text.empty()) << "the journal recorded the logons";

    for (const Sink& sink : sinks) {
        const std::string text = lower(sink.text);
        // The wrong password is searched for as well, since a rejected logon must not reveal what
        // was typed.
        for (const char* secret : {kUser, kPassword, kWrongPassword}) {
            EXPECT_EQ(text.find(lower(secret)), std::string::npos) << secret << " in the " << sink.name << ":\n"
                                                                   << sink.text;
        }
    }
}

}  // namespace
}  // namespace clitest
