// Fault injection at the Nth server call, round-trip counts and the call
// journal.
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// Tests here that use ZELOCI_FAIL_AT or ZELOCI_JOURNAL set it after SetUp and before their own
// logon, so that the first server call of that logon is already counted or written down.
class OciFaults : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_standard_database();
    }
    // Reading the counter must not add to it: RoundTripsCountServerCallsOnly reads 3 twice, with
    // nothing but client-side calls in between.
    ub8 round_trips(const Connection& c) {
        ub8 trips = 0;
        EXPECT_EQ(OCIAttrGet(c.svc, OCI_HTYPE_SVCCTX, &trips, nullptr, ZELOCI_ATTR_ROUND_TRIPS, c.err), OCI_SUCCESS);
        return trips;
    }
};

// The server calls of a logon and a first unit of work, one step each.
std::vector<std::pair<const char*, std::function<sword(Connection&)>>> server_steps() {
    // The order is fixed. Step i must make exactly one server call, because index i then stands
    // for call number i + 1 in ZELOCI_FAIL_AT. Steps also build on earlier ones: a session can
    // begin only on an attached server.
    return {
        {"attach", [](Connection& c) {
             return OCIServerAttach(c.srv, c.err, reinterpret_cast<const OraText*>("ORCL"), 4, OCI_DEFAULT);
         }},
        {"session begin", [](Connection& c) {
             // Setting attributes costs no server call, so these lines do not shift the numbering
             // and call 2 is the session begin. The server and the credentials must be on the
             // handles before that call.
             OCIAttrSet(c.svc, OCI_HTYPE_SVCCTX, c.srv, 0, OCI_ATTR_SERVER, c.err);
             OCIAttrSet(c.ses, OCI_HTYPE_SESSION, const_cast<char*>("scott"), 5, OCI_ATTR_USERNAME, c.err);
             OCIAttrSet(c.ses, OCI_HTYPE_SESSION, const_cast<char*>("tiger"), 5, OCI_ATTR_PASSWORD, c.err);
             return OCISessionBegin(c.svc, c.err, c.ses, OCI_CRED_RDBMS, OCI_DEFAULT);
         }},
        {"server release", [](Connection& c) {
             return OCIServerRelease(c.svc, c.err, nullptr, 0, OCI_HTYPE_SVCCTX, &c.release);
         }},
        {"statement", [](Connection& c) { return zeloci_test_execute(c.svc, c.err, "SELECT 1", nullptr); }},
        {"commit", [](Connection& c) { return OCITransCommit(c.svc, c.err, OCI_DEFAULT); }},
    };
}

// A setting is a call number with an optional error code; without a code the error is 3113. With
// "4:ORA-02178" the first three steps succeed, the statement at index 3 fails with 2178 and
// succeeds when repeated, and the commit then goes through.
TEST_F(OciFaults, TheChosenServerCallFailsWithTheChosenError) {
    struct Case {
        const char* setting;
        size_t failing;  // index of the step that must fail
        sb4 code;
    } cases[] = {
        {"1", 0, 3113}, {"2:1017", 1, 1017}, {"3", 2, 3113}, {"4:ORA-02178", 3, 2178}, {"5:1012", 4, 1012},
    };
    auto steps = server_steps();
    for (const Case& k : cases) {
        setenv("ZELOCI_FAIL_AT", k.setting, 1);
        Connection c;
        // The handles are built by hand because logon() makes the first three server calls in one
        // go, and no step could then be checked by itself.
        ASSERT_EQ(OCIEnvCreate(&c.env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr), OCI_SUCCESS);
        OCIHandleAlloc(c.env, reinterpret_cast<void**>(&c.err), OCI_HTYPE_ERROR, 0, nullptr);
        OCIHandleAlloc(c.env, reinterpret_cast<void**>(&c.svc), OCI_HTYPE_SVCCTX, 0, nullptr);
        OCIHandleAlloc(c.env, reinterpret_cast<void**>(&c.srv), OCI_HTYPE_SERVER, 0, nullptr);
        OCIHandleAlloc(c.env, reinterpret_cast<void**>(&c.ses), OCI_HTYPE_SESSION, 0, nullptr);
        for (size_t i = 0; i < steps.size(); ++i) {
            sword status = steps[i].second(c);
            // The steps on both sides of the failing one are checked too, so an error that came
            // one call early or late would show.
            if (i != k.failing) {
                EXPECT_EQ(status, OCI_SUCCESS) << k.setting << ": " << steps[i].first << ": " << error_text(c.err);
                continue;
            }
            EXPECT_EQ(status, OCI_ERROR) << k.setting << ": " << steps[i].first;
            EXPECT_EQ(error_code(c.err), k.code) << k.setting;
            // Only that call: the same step succeeds when made again.
            EXPECT_EQ(steps[i].second(c), OCI_SUCCESS) << k.setting << ": " << steps[i].first << " again";
        }
        // No session end or detach is made here; freeing the environment also frees the handles
        // allocated from it.
        OCIHandleFree(c.env, OCI_HTYPE_ENV);
    }
}

TEST_F(OciFaults, AFailedLogoffCanBeRepeated) {
    // The logon makes three server calls (attach, session begin, server release), so call 4 is the
    // OCISessionEnd below.
    setenv("ZELOCI_FAIL_AT", "4:3113", 1);
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    EXPECT_EQ(OCISessionEnd(c.svc, c.err, c.ses, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(error_code(c.err), 3113);
    // The refused end must leave the session in place, as logoff now has to end it again.
    logoff(&c);
}

TEST_F(OciFaults, RoundTripsCountServerCallsOnly) {
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c.err);
    EXPECT_EQ(round_trips(c), 3u);  // attach, session begin, server release
    // Client-side calls are free.
    OCIBreak(c.svc, c.err);
    ub1 maxlen = 0;
    OCIAttrGet(c.svc, OCI_HTYPE_SVCCTX, &maxlen, nullptr, OCI_ATTR_VARTYPE_MAXLEN_COMPAT, c.err);
    sword major = 0;
    OCIClientVersion(&major, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(round_trips(c), 3u);
    // These four calls raise the count from 3 to 7. The rollback counts as well, although the
    // commit has just ended the transaction.
    exec_ok(c, "SELECT 1");
    OCITransStart(c.svc, c.err, 0, 0);
    OCITransCommit(c.svc, c.err, OCI_DEFAULT);
    OCITransRollback(c.svc, c.err, OCI_DEFAULT);
    EXPECT_EQ(round_trips(c), 7u);
    ub8 from_session = 0;
    // The session handle must report the same total as the service context.
    ASSERT_EQ(OCIAttrGet(c.ses, OCI_HTYPE_SESSION, &from_session, nullptr, ZELOCI_ATTR_ROUND_TRIPS, c.err),
              OCI_SUCCESS);
    EXPECT_EQ(from_session, 7u);
    logoff(&c);
}

// getline drops the line ends, and a newline at the very end gives no extra empty line: "a\nb\n"
// comes back as two lines. A missing last newline would go unnoticed here, so the journal test
// looks at the last character itself.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST_F(OciFaults, JournalHasALinePerServerCallAndNoPassword) {
    const std::string secret = "Xyzzy-Secret-42";
    const std::string wrong = "Plugh-Wrong-77";
    add_user(db_dir_, "alice", secret);
    std::string journal = root_ + "/journal";
    setenv("ZELOCI_JOURNAL", journal.c_str(), 1);

    Connection bad;
    ASSERT_EQ(logon(&bad, "alice", wrong, "ORCL"), OCI_ERROR);
    // The logon was refused, so there is no session to end. Freeing the environment must not add a
    // journal line, since the size check below allows this connection two.
    OCIHandleFree(bad.env, OCI_HTYPE_ENV);
    Connection c;
    ASSERT_EQ(logon(&c, "alice", secret, "ORCL"), OCI_SUCCESS) << error_text(c.err);
    ub4 number = 0;
    ASSERT_EQ(OCIAttrGet(c.svc, OCI_HTYPE_SVCCTX, &number, nullptr, ZELOCI_ATTR_SESSION_NUMBER, c.err), OCI_SUCCESS);
    // The newline and the tab must come out escaped: a raw newline would split the entry in two
    // and a raw tab would look like a field separator.
    exec_ok(c, "SELECT 1\nFROM T\tWHERE 1 = 0");
    // The new password is written as eight asterisks although it is longer, so the entry does not
    // give away its length.
    exec_error(c, "ALTER USER alice IDENTIFIED BY " + secret + " REPLACE old");
    logoff(&c);

    std::string text = read_file(journal);
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
    EXPECT_EQ(text.find(wrong), std::string::npos) << text;
    std::string n = std::to_string(number);
    std::vector<std::string> expected_tail = {
        n + "\tOCIServerAttach",
        n + "\tOCISessionBegin",
        n + "\tOCIServerRelease",
        n + "\tzeloci_test_execute\tSELECT 1\\nFROM T\\tWHERE 1 = 0",
        n + "\tzeloci_test_execute\tALTER USER alice IDENTIFIED BY ******** REPLACE old",
        n + "\tOCISessionEnd",
        n + "\tOCIServerDetach",
    };
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 2 + expected_tail.size()) << text;  // the refused logon: attach and session begin
    EXPECT_EQ(lines[1].substr(lines[1].find('\t')), "\tOCISessionBegin");
    EXPECT_NE(lines[0].substr(0, lines[0].find('\t')), n);  // another session number
    for (size_t i = 0; i < expected_tail.size(); ++i) EXPECT_EQ(lines[2 + i], expected_tail[i]);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(OciFaults, JournalLinesOfSessionsAndProcessesNeverMix) {
    std::string journal = root_ + "/journal";
    setenv("ZELOCI_JOURNAL", journal.c_str(), 1);
    constexpr int kThreads = 3;
    constexpr int kCalls = 100;
    // Each statement is over 3000 characters long, so that a line written in pieces would have a
    // real chance of being torn by another writer.
    const std::string long_text = "SELECT '" + std::string(3000, 'q') + "'";
    // The peer starts after the variable is set, so that its process can inherit the journal path.
    PeerProcess peer;
    ASSERT_TRUE(peer.start("ORCL", "scott", "tiger"));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            Connection c;
            // A failed ASSERT leaves just this lambda, not the test; the statements the thread did
            // not make then show in the count below.
            ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS);
            for (int i = 0; i < kCalls; ++i) zeloci_test_execute(c.svc, c.err, long_text.c_str(), nullptr);
            logoff(&c);
        });
    }
    for (int i = 0; i < kCalls; ++i) ASSERT_EQ(peer.call("exec " + long_text), "ok 0");
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(peer.finish(), 0);

    std::vector<std::string> lines = lines_of(read_file(journal));
    std::set<std::string> sessions;
    int statements = 0;
    for (const std::string& line : lines) {
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line.substr(0, 80);
        // Nothing but digits may stand before the first tab; the tail of another writer's line
        // would break this.
        ASSERT_EQ(line.find_first_not_of("0123456789"), tab) << line.substr(0, 80);
        sessions.insert(line.substr(0, tab));
        if (line.find("\tzeloci_test_execute\t") == tab) {
            ASSERT_EQ(line.substr(tab), "\tzeloci_test_execute\t" + long_text) << line.substr(0, 80);
            ++statements;
        }
    }
    // (3 + 1) * 100 = 400 statements, so no line was lost, and four session numbers, so the peer
    // process did not reuse a number of this one.
    EXPECT_EQ(statements, (kThreads + 1) * kCalls);
    EXPECT_EQ(sessions.size(), static_cast<size_t>(kThreads + 1));
}

}  // namespace
}  // namespace ocitest
