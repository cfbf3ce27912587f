// Connection close, reuse and library information: ordcon and a failed
// logoff, connection_matches and the sharing of a connection between
// libraries, get_connection_path, orterm, orgtlin, yoeinfs and yoeinfr.
#include <cstdlib>
#include <string>

#include "engine/core/connection_callbacks.h"
#include "tests/engine/connection_fixture.h"

namespace conntest {
namespace {

using MatchesFn = int32_t (*)(ConnectRequest*, ConnectionRecord**);
using PathFn = Status (*)(OptionSet*, const char**, int32_t*);
using OrdconFn = Status (*)(ConnectRequest*);
using TableInfoFn = Status (*)(GateRequest*, MemberInfoList**);
using TableInfoReleaseFn = Status (*)(GateRequest*, MemberInfoList*);

class ConnectionCloseTest : public ConnectionTest {
protected:
    // The base SetUp prepares the configuration without starting the engine; these tests need it
    // running before they assign a library.
    void SetUp() override {
        ConnectionTest::SetUp();
        start();
    }
    // Asks the engine whether the record can serve the library: 1 for yes, 0 for no. The slot gets
    // the address of this function's own parameter, so the caller's pointer cannot change.
    int32_t matches(SuiteLibrary* lib, ConnectionRecord* record) {
        return engine_slot_fn<MatchesFn>(engine.engine, kSlotConnectionMatches)(lib->request, &record);
    }
};

// Which libraries an open connection can serve: USER, PATH, SQL_FUNCTIONS
// and the client encoding compare without regard to case, PASSWORD byte for
// byte.
TEST_F(ConnectionCloseTest, ConnectionMatchesComparesTheConnectValues) {
    SuiteLibrary* owner = nullptr;
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl", &owner, "OWNER"), 0);
    // Each case is held against the owner's connection, which has neither SQL_FUNCTIONS nor
    // CLIENT_ENCODING. A value present on one side alone is a difference, as the case without PATH
    // shows. SQL_FUNCTIONS=ALL matches once kConnectFlagAlternate is set in the request.
    struct Case {
        const char* options;
        uint32_t connect_flags;
        int32_t expected;
    } const cases[] = {
        {"USER=scott PASSWORD=tiger PATH=orcl", 0, 1},
        {"USER=SCOTT PASSWORD=tiger PATH=ORCL", 0, 1},
        {"USER=scott PASSWORD=TIGER PATH=orcl", 0, 0},
        {"USER=scott PASSWORD=Tiger PATH=orcl", 0, 0},
        {"USER=scott PASSWORD=tiger2 PATH=orcl", 0, 0},
        {"USER=scott PASSWORD=tiger PATH=ora11", 0, 0},
        {"USER=scott PASSWORD=tiger", 0, 0},
        {"USER=scott PASSWORD=tiger PATH=orcl SQL_FUNCTIONS=ALL", 0, 0},
        {"USER=scott PASSWORD=tiger PATH=orcl SQL_FUNCTIONS=ALL", kConnectFlagAlternate, 1},
        {"USER=scott PASSWORD=tiger PATH=orcl CLIENT_ENCODING=utf-8", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The library is assigned but not connected: the match is decided from its options and
        // flags, before any logon.
        SuiteLibrary* other = assign(c.options, "OTHER");
        other->request->connect_flags = c.connect_flags;
        EXPECT_EQ(matches(other, record(owner)), c.expected);
    }
    // A null record gives 0 even for the library that owns the open connection.
    ConnectionRecord* none = nullptr;
    EXPECT_EQ(engine_slot_fn<MatchesFn>(engine.engine, kSlotConnectionMatches)(owner->request, &none), 0);
}

TEST_F(ConnectionCloseTest, ClientEncodingsMustAgree) {
    SuiteLibrary* owner = nullptr;
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl CLIENT_ENCODING=UTF-8", &owner, "OWNER"), 0);
    // Two spellings of one encoding match, but a library that names no encoding does not match a
    // connection opened with one.
    EXPECT_EQ(matches(assign("USER=scott PASSWORD=tiger PATH=orcl CLIENT_ENCODING=utf-8", "A"), record(owner)), 1);
    EXPECT_EQ(matches(assign("USER=scott PASSWORD=tiger PATH=orcl", "B"), record(owner)), 0);
}

TEST_F(ConnectionCloseTest, LibrariesWithTheSameLogonShareAConnection) {
    SuiteLibrary* first = nullptr;
    SuiteLibrary* second = nullptr;
    SuiteLibrary* other_path = nullptr;
    SuiteLibrary* other_functions = nullptr;
    SuiteLibrary* unique = nullptr;
    // The second library differs from the first in the case of USER and still shares. Each of the
    // next three changes or adds one option, which is enough for a connection of its own.
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl", &first, "FIRST"), 0);
    ASSERT_EQ(open("USER=SCOTT PASSWORD=tiger PATH=orcl", &second, "SECOND"), 0);
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=ora11", &other_path, "OTHERP"), 0);
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl SQL_FUNCTIONS=ALL", &other_functions, "OTHERF"), 0);
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl CONNECTION=UNIQUE", &unique, "UNIQ"), 0);
    // Sharing means one record, one connection number and one function map for both requests, not
    // merely equal values.
    EXPECT_EQ(record(second), record(first));
    EXPECT_EQ(second->request->connection_number, first->request->connection_number);
    EXPECT_EQ(second->request->function_map, first->request->function_map);
    EXPECT_NE(record(other_path), record(first)) << "a changed PATH gets its own connection";
    EXPECT_NE(record(other_functions), record(first)) << "a changed SQL_FUNCTIONS gets its own connection";
    EXPECT_NE(record(unique), record(first)) << "CONNECTION=UNIQUE never shares";

    // The connection stays while one of its libraries uses it.
    ConnectionRecord* shared = record(first);
    // The first disconnect clears this library's own pointer. The cell in the engine's table keeps
    // the record for the second library, and no logoff is traced.
    ASSERT_EQ(suite_library_disconnect(first), 0);
    EXPECT_EQ(record(first), nullptr);
    EXPECT_EQ(cell_of(second), shared);
    EXPECT_FALSE(traced("ORACLE: Successfully disconnected."));
    // With its last library gone the connection is logged off, and its cell becomes null.
    ASSERT_EQ(suite_library_disconnect(second), 0);
    EXPECT_EQ(cell_of(second), nullptr);
    EXPECT_TRUE(traced("ORACLE: Successfully disconnected."));
}

TEST_F(ConnectionCloseTest, FailedLogoffKeepsTheRecordForAnotherTry) {
    // Logon makes three server calls; the fourth, the session end, fails.
    setenv("ZELOCI_FAIL_AT", "4:3113", 1);
    SuiteLibrary* lib = nullptr;
    // The failure point counts server calls from the logon on, so the 4 has to follow any change
    // in the number of calls that a logon makes.
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl", &lib), 0);
    ConnectionRecord* kept = record(lib);
    Status s = suite_library_disconnect(lib);
    EXPECT_EQ(s, kStatusLogoffFailed) << hex(s);
    std::string message = host_status_text(host, s);
    EXPECT_NE(message.find("ORACLE logoff failed: ORA-03113"), std::string::npos) << message;
    // The native code is the ORA number with its sign turned: ORA-03113 is kept as -3113.
    EXPECT_EQ(lib->request->error.native_code, -3113);
    // After the failure the record, its cell and the function map all remain, because the repeated
    // disconnect below works on them. They are given up when a logoff succeeds.
    EXPECT_EQ(record(lib), kept);
    EXPECT_EQ(cell_of(lib), kept);
    EXPECT_NE(lib->request->function_map, nullptr);
    EXPECT_EQ(suite_library_disconnect(lib), 0) << "ordcon can be repeated";
    EXPECT_EQ(record(lib), nullptr);
    EXPECT_EQ(cell_of(lib), nullptr);
}

TEST_F(ConnectionCloseTest, OrdconWithoutConnectionDoesNothing) {
    SuiteLibrary* lib = assign("USER=scott");
    // A request that was assigned but not connected is no error for ordcon.
    EXPECT_EQ(engine_slot_fn<OrdconFn>(engine.engine, kSlotOrdcon)(lib->request), 0);
}

TEST_F(ConnectionCloseTest, ConnectionPathIsTheDbmsFormOfPath) {
    SuiteLibrary* lib = assign("PATH=\"orcl,BUFFSIZE=7\"");
    const char* text = nullptr;
    // Starts at -1 so that a call which leaves the length unset is noticed.
    int32_t length = -1;
    auto path = engine_slot_fn<PathFn>(engine.engine, kSlotGetConnectionPath);
    ASSERT_EQ(path(lib->options, &text, &length), 0);
    // The quotes around the option value are gone, while the comma and what follows it stay part
    // of the path. The text is taken by its length, not up to a terminator.
    EXPECT_EQ(std::string(text, length), "orcl,BUFFSIZE=7");
    SuiteLibrary* none = assign("USER=scott", "NONE");
    // A missing PATH is a success with length 0, which must replace the 15 left by the call
    // before.
    ASSERT_EQ(path(none->options, &text, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(ConnectionCloseTest, OrtermUnloadsTheClientModule) {
    // Read before and after end_engine(), so that the unload is tied to the end of the engine and
    // not to something earlier.
    EXPECT_EQ(host_module_unload_count(host, "qbcli12"), 0);
    end_engine();
    EXPECT_EQ(host_module_unload_count(host, "qbcli12"), 1);
    EXPECT_TRUE(traced("ORACLE: orterm()"));
}

TEST_F(ConnectionCloseTest, LibraryInformation) {
    // SCHEMA wins over USER as the schema shown: USER=scott with SCHEMA=other gives "other". The
    // two versions need a connection, so an unconnected library has the schema item alone, and
    // none at all when USER is missing too.
    struct Case {
        const char* options;
        bool connect;
        std::vector<std::pair<std::string, std::string>> items;
    } const cases[] = {
        {"USER=scott PASSWORD=tiger PATH=orcl", true,
         {{"Schema: ", "scott"}, {"Client version: ", "19.3.0.0.0"}, {"Server version: ", "19.3.0.0.0"}}},
        {"USER=scott PASSWORD=tiger PATH=ora11 SCHEMA=other", true,
         {{"Schema: ", "other"}, {"Client version: ", "19.3.0.0.0"}, {"Server version: ", "11.2.0.4.0"}}},
        {"USER=scott PASSWORD=tiger", false, {{"Schema: ", "scott"}}},
        {"PATH=orcl", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SuiteLibrary* lib = assign(c.options);
        if (c.connect) {
            ASSERT_EQ(suite_library_connect(lib), 0);
        }
        SuiteInformation info;
        ASSERT_EQ(suite_library_information(lib, &info), 0);
        EXPECT_EQ(info.heading, "ORACLE library information");
        // Has to be an ASSERT, since the loop below indexes info.items by the size of the expected
        // list.
        ASSERT_EQ(info.items.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(info.items[i].label, c.items[i].first);
            EXPECT_EQ(info.items[i].value, c.items[i].second);
        }
        // Reuses the same `info`; the item count must come out equal again, so the call has to
        // replace the earlier items and not add to them.
        ASSERT_EQ(suite_table_information(lib, "CLASS", &info), 0);
        EXPECT_EQ(info.heading, "CLASS MEMBER INFO");
        ASSERT_EQ(info.items.size(), c.items.size());
        if (!c.items.empty()) {
            EXPECT_EQ(info.items[0].value, c.items[0].second);
        }
        if (c.connect) {
            ASSERT_EQ(suite_library_disconnect(lib), 0);
        }
    }
    EXPECT_TRUE(traced("ORACLE: orgtlin()"));
    EXPECT_TRUE(traced("ORACLE: yoeinfs()"));
    EXPECT_TRUE(traced("ORACLE: yoeinfr()"));
}

// The string area is bounded: a name longer than it is cut, and texts that
// get no room leave their fields unset.
TEST_F(ConnectionCloseTest, InformationTextsAreCutAtTheStringArea) {
    // Must be longer than the room left for the value: if the string area grows beyond 5008 bytes,
    // this name has to grow with it.
    std::string schema(5000, 'S');
    SuiteLibrary* lib = assign("USER=scott PASSWORD=tiger PATH=orcl SCHEMA=" + schema);
    ASSERT_EQ(suite_library_connect(lib), 0);
    // Calls orgtlin directly with a request made by hand, because the test needs the raw lengths
    // and pointers of the list.
    GateRequest request{nullptr, lib->record};
    MemberInfoList* list = nullptr;
    ASSERT_EQ(engine_slot_fn<Status (*)(EngineHandle, GateRequest*, MemberInfoList**)>(engine.engine, kSlotOrgtlin)(
                  engine.engine, &request, &list),
              0);
    ASSERT_EQ(list->item_count, 3);
    EXPECT_EQ(list->item_count_again, 3);
    EXPECT_EQ(list->items[0].label_length, 8);
    // The label "Schema: " takes 8 bytes and the cut value all the rest. Nothing is left for the
    // two version items, yet they still count, so a reader of the list must expect null texts in
    // it.
    EXPECT_EQ(list->items[0].value_length, kMemberInfoStringArea - 8);
    EXPECT_EQ(list->items[1].label, nullptr);
    EXPECT_EQ(list->items[1].value_length, 0);
    EXPECT_EQ(list->items[2].value, nullptr);
    // The list belongs to the caller and came from the engine's memory, so it goes back through
    // the engine's own free routine.
    engine_slot_fn<Status (*)(EngineHandle, void*)>(engine.engine, kSlotEngineFree)(engine.engine, list);
}

TEST_F(ConnectionCloseTest, TableInformationNeedsARequest) {
    // A pointer that is not null and must not be followed: finding null afterwards proves that
    // yoeinfs clears the output even when it refuses the call.
    MemberInfoList* list = reinterpret_cast<MemberInfoList*>(0x1);
    EXPECT_EQ(engine_slot_fn<TableInfoReleaseFn>(engine.engine, kSlotYoeinfr)(nullptr, nullptr), kStatusNoRequest);
    EXPECT_EQ(engine_slot_fn<TableInfoFn>(engine.engine, kSlotYoeinfs)(nullptr, &list), kStatusNoRequest);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
}  // namespace conntest
