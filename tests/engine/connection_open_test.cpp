// orcon through the engine vector with the options a user writes: logon,
// its failures, the note of a logon with information, the legacy BUFFSIZE
// suffix of PATH, the client character set, byte widths and flags.
#include <algorithm>
#include <cstring>
#include <string>

#include "client/cli_records.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "tests/engine/connection_fixture.h"

namespace conntest {
namespace {

using OrconFn = Status (*)(ConnectRequest*);

// Opens library connections against the embedded databases and checks what orcon leaves behind in
// the request, the record, the connection cell and the trace. SetUp starts host and engine at
// once, so most tests vary only the option text, often in a table of cases. After a success they
// read the record and may disconnect; after a failure they check that no connection remains in the
// request. The last test skips the suite's connect and calls orcon through its engine slot.
class ConnectionOpenTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        start();
    }
    // A null pointer gives "(none)" so that a missing copy cannot be taken for an empty one;
    // sql_functions, for instance, is a copy of length zero when the option is not given.
    std::string copy_text(const OptionText* t) { return t == nullptr ? "(none)" : std::string(t->text, t->length); }
};

TEST_F(ConnectionOpenTest, ConnectsAndDisconnectsWithTheOptionsAUserWrites) {
    SuiteLibrary* lib = nullptr;
    Status s = open("USER=scott PASSWORD=tiger PATH=orcl", &lib);
    ASSERT_EQ(s, 0) << hex(s) << " " << host_status_text(host, s);
    ConnectionRecord* r = record(lib);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(cell_of(lib), r) << "the connection cell holds the record";
    EXPECT_EQ(copy_text(r->user), "scott");
    EXPECT_EQ(copy_text(r->password), "tiger");
    EXPECT_EQ(copy_text(r->path), "orcl");
    EXPECT_EQ(copy_text(r->sql_functions), "");
    EXPECT_EQ(r->client_encoding, nullptr) << "no client-encoding option, no copy";
    EXPECT_NE(r->client.service_context, nullptr);
    // The major release is in the top byte, so 19.3.0.0.0 gives 19 after the shift.
    EXPECT_EQ(r->client.server_release >> 24, 19u);
    // Masking with both bits checks two things at once: the 40 bit is set and the 10 bit is not.
    EXPECT_EQ(r->client.flags & (kCliConnRelease10 | kCliConnRelease40), kCliConnRelease40);
    EXPECT_NE(r->client.flags & kCliConnAdjustNcharLengths, 0u);
    EXPECT_EQ(r->flags & kConnectionNoInterrupt, kConnectionNoInterrupt) << "OR_ENABLE_INTERRUPT defaults to NO";
    EXPECT_EQ(r->client.server_bytes_per_char, 4) << "AL32UTF8 server";
    // Zero here means a logon without information; a logon with information also returns 0 but
    // leaves its code in this field.
    EXPECT_EQ(lib->request->status_field, 0u);

    const SqlFunctionMap* map = lib->request->function_map;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->map_word, kSqlMapWordRows);
    // Compared for equality and not by mask, so the Oracle 8 bit must be absent too.
    EXPECT_EQ(map->capabilities, kSqlMapCapabilities);
    EXPECT_EQ(map->limit, 1000);
    EXPECT_EQ(map->row_count, 39);
    EXPECT_EQ(map->rows, engine_globals(engine.engine)->builtin_functions) << "default rows are the built-in ones";

    // Apart from the logon values, these lines spell out the defaults in force, so changing a
    // default breaks this list.
    for (const char* line :
         {"ORACLE: orcon()", "ORACLE: PHYSICAL connect successful.", "ORACLE: USER=scott", "ORACLE: PATH=orcl",
          "ORACLE: No schema specified using database default.", "ORACLE: Client version: 19.3.0.0.0",
          "ORACLE: Server version: 19.3.0.0.0", "ORACLE: --OR_ENABLE_INTERRUPT set to NO--",
          "ORACLE: DBSERVER_MAX_BYTES=4", "ORACLE: DBCLIENT_MAX_BYTES=1",
          "ORACLE: ADJUST_BYTE_SEMANTIC_COLUMN_LENGTHS=NO", "ORACLE: ADJUST_NCHAR_COLUMN_LENGTHS=YES",
          "ORACLE: DB_LENGTH_SEMANTICS_BYTE=YES", "ORACLE: DBSERVER_ENCODING_FIXED=NO",
          "ORACLE: MAX_STRING_SIZE=STANDARD"})
        EXPECT_TRUE(traced(line)) << line;

    s = suite_library_disconnect(lib);
    ASSERT_EQ(s, 0) << hex(s);
    // Disconnecting has to clear the record, the map and the cell; a pointer left in one of them
    // would lead to a connection that has ended.
    EXPECT_EQ(lib->request->connection, nullptr);
    EXPECT_EQ(lib->request->function_map, nullptr);
    EXPECT_EQ(cell_of(lib), nullptr);
    for (const char* line : {"ORACLE:  ordcon", "ORACLE: Successfully disconnected.", "ORACLE: USER=scott"})
        EXPECT_TRUE(traced(line)) << line;
    EXPECT_FALSE(any_line_holds("tiger")) << "the password reaches no trace or log";
}

TEST_F(ConnectionOpenTest, FailedLogonGivesTheEngineCodeWithTheDbmsText) {
    // PASSWORD=TIGER differs from the right password only in case, so its failure shows that the
    // password is not folded on the way to the server. The unknown alias fails with another native
    // code but gives the same engine status.
    struct Case {
        const char* options;
        int32_t native;
        const char* text;
    } const cases[] = {
        {"USER=scott PASSWORD=wrong PATH=orcl", -1017, "ORA-01017"},
        {"USER=scott PASSWORD=TIGER PATH=orcl", -1017, "ORA-01017"},
        {"USER=scott PASSWORD=tiger PATH=nosuchalias", -12154, "ORA-12154"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Without this, trace lines of the previous case could satisfy the checks below.
        host_clear_sinks(host);
        SuiteLibrary* lib = nullptr;
        Status s = open(c.options, &lib);
        EXPECT_EQ(s, kStatusLogonFailed) << hex(s);
        // The native code is the ORA number with a minus sign: ORA-01017 gives -1017.
        EXPECT_EQ(lib->request->error.native_code, c.native);
        std::string message = host_status_text(host, s);
        // rfind from position 0 can match only at the start, so this checks the prefix of the
        // message.
        EXPECT_EQ(message.rfind("ORACLE connection error: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.text), std::string::npos) << "first insert is the DBMS text: " << message;
        EXPECT_EQ(lib->request->connection, nullptr);
        // A failed logon leaves no map either, unlike a failure while the map is being filled,
        // which keeps the connection registered.
        EXPECT_EQ(lib->request->function_map, nullptr);
        EXPECT_EQ(cell_of(lib), nullptr);
        EXPECT_TRUE(traced("ORACLE: Connection to ORACLE failed."));
        EXPECT_TRUE(traced("ORACLE:  No SCHEMA was given; the user's own schema is used. "));
        EXPECT_FALSE(any_line_holds("wrong"));
        EXPECT_FALSE(any_line_holds("TIGER"));
    }
}

TEST_F(ConnectionOpenTest, LogonWithInformationLeavesTheNoteAndCountsAsDone) {
    SuiteLibrary* lib = nullptr;
    Status s = open("USER=scott PASSWORD=tiger PATH=expiry", &lib);
    ASSERT_EQ(s, 0) << hex(s);
    // The return value is 0, so a caller learns of the information only from status_field; record
    // and map are there as after a plain logon.
    EXPECT_EQ(lib->request->status_field, static_cast<uint32_t>(kStatusLogonWithInfo));
    EXPECT_NE(record(lib), nullptr);
    EXPECT_NE(lib->request->function_map, nullptr);
    bool noted = false;
    for (const std::string& line : logs())
        if (line.find("ORACLE connected with information: ORA-28002") != std::string::npos) noted = true;
    EXPECT_TRUE(noted) << "the suite writes the note with the DBMS text";
}

// The note's formatting fails after the logon: the connection stays open
// and registered, and is already marked by its server release.
Status failing_format(EngineHandle, DbmsErrorBlock*) { return kStatusOutOfMemory; }

TEST_F(ConnectionOpenTest, FailedNoteFormattingKeepsAConnectionMarkedByItsRelease) {
    SuiteLibrary* lib = assign("USER=scott PASSWORD=tiger PATH=expiry");
    void* real = engine_slot(engine.engine, kSlotGateFormatDbmsError);
    engine_set_slot(engine.engine, kSlotGateFormatDbmsError, reinterpret_cast<void*>(&failing_format));
    Status s = suite_library_connect(lib);
    engine_set_slot(engine.engine, kSlotGateFormatDbmsError, real);
    EXPECT_EQ(s, kStatusOutOfMemory) << hex(s);
    ASSERT_NE(record(lib), nullptr);
    EXPECT_EQ(cell_of(lib), record(lib));
    EXPECT_NE(record(lib)->client.flags & kCliConnRelease40, 0u);
    EXPECT_EQ(lib->request->function_map, nullptr);
    EXPECT_EQ(suite_library_disconnect(lib), 0);
}

TEST_F(ConnectionOpenTest, LeadingAtSignIsDroppedForTheLogonOnly) {
    SuiteLibrary* lib = nullptr;
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=@orcl", &lib), 0);
    // The record and the trace keep the text as the user wrote it; that the open succeeded shows
    // that the at-sign did not reach the logon.
    EXPECT_EQ(copy_text(record(lib)->path), "@orcl");
    EXPECT_TRUE(traced("ORACLE: PATH=@orcl"));
}

TEST_F(ConnectionOpenTest, EngineWithoutClientLayerCannotConnect) {
    // Only the engine is replaced; the host that start() brought up goes on running.
    end_engine();
    start_engine(/*no_client=*/true);
    SuiteLibrary* lib = nullptr;
    EXPECT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl", &lib), kStatusNoClientLayer);
    EXPECT_EQ(lib->request->connection, nullptr);
}

// PATH=connect-string,BUFFSIZE=n: the logon uses the connect string, and
// BUFFSIZE takes n unless the user wrote BUFFSIZE.
TEST_F(ConnectionOpenTest, BuffsizeSuffixOfPath) {
    // The cases with an error expect 250, the value BUFFSIZE has when no suffix was accepted. Case
    // and the blanks around the words do not matter to the suffix, but a blank before the comma
    // remains part of the path: "orcl , buffsize = 100" leaves "orcl " with its blank.
    struct Case {
        const char* options;
        Status status;
        int32_t buffsize;
        bool user_given;
        const char* path;  // what the logon and the record keep
    } const cases[] = {
        {"USER=scott PASSWORD=tiger PATH=\"orcl,BUFFSIZE=100\"", 0, 100, false, "orcl"},
        {"USER=scott PASSWORD=tiger PATH=\"orcl , buffsize = 100\"", 0, 100, false, "orcl "},
        {"USER=scott PASSWORD=tiger PATH=\"orcl,BUFFSIZE=100\" BUFFSIZE=50", 0, 50, true, "orcl"},
        {"USER=scott PASSWORD=tiger PATH=\"orcl BUFFSIZE=100\"", kStatusBuffsizeNoComma, 250, false, ""},
        {"USER=scott PASSWORD=tiger PATH=\"BUFFSIZE=100\"", kStatusBuffsizeNoComma, 250, false, ""},
        {"USER=scott PASSWORD=tiger PATH=\"  BUFFSIZE=100\"", kStatusBuffsizeNoComma, 250, false, ""},
        {"USER=scott PASSWORD=tiger PATH=\"orcl,BUFFSIZE 100\"", kStatusBuffsizeNoEquals, 250, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SuiteLibrary* lib = nullptr;
        Status s = open(c.options, &lib);
        EXPECT_EQ(s, c.status) << hex(s) << " " << host_status_text(host, s);
        const OptionEntry* buffsize = lib_option(lib, kLibBuffsize);
        int32_t n = 0;
        // The number is stored as a four-byte integer at the start of the value, so its bytes are
        // copied into n.
        std::memcpy(&n, buffsize->value, sizeof n);
        EXPECT_EQ(n, c.buffsize);
        // An entry has a value even when it comes from the default or the suffix; user_given tells
        // whether the user wrote BUFFSIZE.
        EXPECT_EQ(buffsize->has_value, 1);
        EXPECT_EQ(buffsize->user_given != 0, c.user_given);
        if (c.status == 0) {
            // A number taken from the suffix counts as defaulted, so later code can still tell it
            // from one that the user wrote as BUFFSIZE.
            EXPECT_EQ(buffsize->defaulted != 0, !c.user_given);
            EXPECT_EQ(copy_text(record(lib)->path), c.path) << "everything from the comma on is gone";
            EXPECT_TRUE(traced(std::string("ORACLE: PATH=") + c.path));
            EXPECT_EQ(suite_library_disconnect(lib), 0);
        } else {
            EXPECT_EQ(lib->request->connection, nullptr) << "nothing allocated";
        }
        host_clear_sinks(host);
    }
}

// The work buffer bounds what is inspected: a longer PATH is refused
// instead of being read or written past the buffer.
TEST_F(ConnectionOpenTest, PathLongerThanTheWorkBufferIsRefused) {
    // Exactly 5000 bytes still fit and get as far as the logon, which fails because no such alias
    // exists. The second PATH has 5000 + 12 = 5012 bytes and is refused before the logon, with a
    // status of its own.
    std::string path(5000, 'A');
    SuiteLibrary* lib = nullptr;
    Status s = open("USER=scott PASSWORD=tiger PATH=" + path, &lib);
    EXPECT_EQ(s, kStatusLogonFailed) << "5000 bytes are inspected (and then unknown): " << hex(s);
    s = open("USER=scott PASSWORD=tiger PATH=" + path + "A,BUFFSIZE=9", &lib);
    EXPECT_EQ(s, kStatusPathTooLong) << hex(s);
    EXPECT_EQ(lib->request->connection, nullptr);
    int32_t n = 0;
    std::memcpy(&n, lib_option(lib, kLibBuffsize)->value, sizeof n);
    EXPECT_EQ(n, 250) << "the suffix was not read";
}

TEST_F(ConnectionOpenTest, ClientCharacterSetFromTheClientEncoding) {
    // The lookup ignores case and trailing blanks: both ZEL and "zel  " map to WE8MSWIN1252. The
    // record and the trace still carry the name as written, blanks included.
    struct Case {
        const char* encoding;
        Status status;
        const char* charset;
    } const cases[] = {
        {"utf-8", 0, "AL32UTF8"},
        {"ZEL", 0, "WE8MSWIN1252"},
        {"zel  ", 0, "WE8MSWIN1252"},
        {"nosuchencoding", kStatusUnknownEncoding, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        host_clear_sinks(host);
        SuiteLibrary* lib = nullptr;
        Status s = open(std::string("USER=scott PASSWORD=tiger PATH=orcl CLIENT_ENCODING=\"") + c.encoding + "\"", &lib);
        EXPECT_EQ(s, c.status) << hex(s) << " " << host_status_text(host, s);
        if (s != 0) {
            EXPECT_EQ(host_status_text(host, s), std::string("The host knows no encoding named ") + c.encoding + ".");
            EXPECT_EQ(lib->request->connection, nullptr);
            // No connection exists in this case, so there is no record to read and nothing to
            // disconnect.
            continue;
        }
        EXPECT_STREQ(record(lib)->client.client_charset, c.charset);
        EXPECT_EQ(copy_text(record(lib)->client_encoding), c.encoding);
        EXPECT_TRUE(traced(std::string("ORACLE: The ZEL encoding ") + c.encoding + " is mapped to the Oracle encoding " +
                           c.charset + ","));
        EXPECT_EQ(suite_library_disconnect(lib), 0);
    }
}

TEST_F(ConnectionOpenTest, SchemaLineOfTheConnectTrace) {
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl SCHEMA=other"), 0);
    EXPECT_TRUE(traced("ORACLE: SCHEMA=other"));
    EXPECT_FALSE(traced("ORACLE: No schema specified using database default."));
}

// Byte widths and the flags that follow from the server and the options.
TEST_F(ConnectionOpenTest, ByteWidthsAndConnectionFlags) {
    // A zero in one of the four masks means that the case makes no statement about those bits. The
    // server width follows the character set, 3 for UTF8 and 4 for AL32UTF8, unless an option
    // gives a width; an option of 0 acts as if it were not given. A client width above 1 switches
    // on the byte-length adjustment: DBCLIENT_MAX_BYTES=3 sets it, and an explicit NO clears it
    // again.
    struct Case {
        const char* options;
        int32_t server_bytes;
        int32_t client_bytes;
        uint32_t cli_set, cli_clear;
        uint32_t conn_set, conn_clear;
    } const cases[] = {
        {"PATH=utf8db", 3, 1, kCliConnAdjustNcharLengths, kCliConnAdjustByteLengths, 0, kConnectionBinaryDouble},
        {"PATH=utf8db DBSERVER_MAX_BYTES=2", 2, 1, 0, 0, 0, 0},
        {"PATH=orcl DBCLIENT_MAX_BYTES=3", 4, 3, kCliConnAdjustByteLengths, 0, 0, 0},
        {"PATH=orcl DBCLIENT_MAX_BYTES=0 DBSERVER_MAX_BYTES=0", 4, 1, 0, kCliConnAdjustByteLengths, 0, 0},
        {"PATH=orcl DBCLIENT_MAX_BYTES=3 ADJUST_BYTE_SEMANTIC_COLUMN_LENGTHS=NO", 4, 3, 0, kCliConnAdjustByteLengths,
         0, 0},
        {"PATH=orcl ADJUST_BYTE_SEMANTIC_COLUMN_LENGTHS=YES", 4, 1, kCliConnAdjustByteLengths, 0, 0, 0},
        {"PATH=orcl ADJUST_NCHAR_COLUMN_LENGTHS=no", 4, 1, 0, kCliConnAdjustNcharLengths, 0, 0},
        {"PATH=orcl DBSERVER_ENCODING_FIXED=YES DBCLIENT_ENCODING_FIXED=YES", 4, 1, kCliConnServerFixedWidth, 0,
         kConnectionClientFixedWidth, 0},
        {"PATH=orcl OR_BIND_NUMBER_TO_BINARY_DOUBLE=YES", 4, 1, kCliConnNumberAsDouble, 0, 0, 0},
        {"PATH=orcl OR_ENABLE_INTERRUPT=YES", 4, 1, 0, 0, 0, kConnectionNoInterrupt},
        // OR_BINARY_DOUBLE: the default YES counts with servers 10 and 11 only.
        {"PATH=orcl", 4, 1, kCliConnRelease40, kCliConnRelease10, 0, kConnectionBinaryDouble},
        {"PATH=orcl OR_BINARY_DOUBLE=YES", 4, 1, 0, 0, kConnectionBinaryDouble, 0},
        {"PATH=ora11", 4, 1, kCliConnRelease10, kCliConnRelease40, kConnectionBinaryDouble, 0},
        {"PATH=ora11 OR_BINARY_DOUBLE=NO", 4, 1, 0, 0, 0, kConnectionBinaryDouble},
        {"PATH=ora8", 4, 1, 0, kCliConnRelease10 | kCliConnRelease40, kConnectionOracle8, kConnectionBinaryDouble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SuiteLibrary* lib = nullptr;
        Status s = open(std::string("USER=scott PASSWORD=tiger ") + c.options, &lib);
        ASSERT_EQ(s, 0) << hex(s) << " " << host_status_text(host, s);
        const ConnectionRecord* r = record(lib);
        EXPECT_EQ(r->client.server_bytes_per_char, c.server_bytes);
        EXPECT_EQ(r->client.client_bytes_per_char, c.client_bytes);
        // Every bit of the set mask must be present and, in the next check, no bit of the clear
        // mask, so flags outside both masks cannot fail the case.
        EXPECT_EQ(r->client.flags & c.cli_set, c.cli_set);
        EXPECT_EQ(r->client.flags & c.cli_clear, 0u);
        EXPECT_EQ(r->flags & c.conn_set, c.conn_set);
        EXPECT_EQ(r->flags & c.conn_clear, 0u);
        EXPECT_EQ(suite_library_disconnect(lib), 0);
    }
}

// Direct calls of orcon on a request the suite prepared, for the early
// failures that need no database.
TEST_F(ConnectionOpenTest, UnknownEncodingFreesTheRecordAndSetsTheInserts) {
    SuiteLibrary* lib = assign("USER=scott PASSWORD=tiger PATH=orcl CLIENT_ENCODING=klingon");
    // A normal connect prepares the request itself. Since this test calls orcon directly, it has
    // to initialise the error block here, with the library's pool, before the call.
    ASSERT_EQ(engine_slot_fn<Status (*)(EngineHandle, HostPool*, DbmsErrorBlock*)>(
                  engine.engine, kSlotGateInitConnectRequest)(engine.engine, lib->pool, &lib->request->error),
              0);
    // Taken after the preparation, so that the comparison at the end measures orcon alone.
    HostCounters before = host_counters(host);
    Status s = engine_slot_fn<OrconFn>(engine.engine, kSlotOrcon)(lib->request);
    EXPECT_EQ(s, kStatusUnknownEncoding);
    EXPECT_EQ(host_status_text(host, s), "The host knows no encoding named klingon.");
    // The encoding is rejected before the client environment is made, so the record must be gone
    // and the count of loaded libraries unchanged.
    EXPECT_EQ(lib->request->connection, nullptr);
    EXPECT_EQ(host_counters(host).libraries_loaded, before.libraries_loaded) << "no environment was made";
}

}  // namespace
}  // namespace conntest
