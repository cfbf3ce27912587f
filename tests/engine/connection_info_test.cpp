// connection_info: the answers by type, and the connection string for the
// host's SQL driver, whose values can never add or end a key.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "tests/support/host_fixture.h"

namespace {

using ConnectionInfoFn = Status (*)(EngineHandle, void*, int32_t, ConnectionInfoRecord*);

// Calls connection_info through its engine slot on a request built by hand, so no logon takes
// place. SetUp links option tables, library and request; set_option fills one table entry, and
// call runs the function and leaves its answer in a ConnectionInfoRecord. Type 1 gives the
// connection string, which the tests compare both alone and wrapped for the driver. The request
// holds plain pointers into the fixture's vectors, texts and pool, so these must stay in place
// until the call is over.
struct OptionValueSpec {
    int entry;
    std::string value;
    uint32_t parser_flags;
};

class ConnectionInfoTest : public HostTest {
protected:
    void SetUp() override {
        config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = "qbcli12";
        start_engine();
        ASSERT_EQ(host_pool_create(&pool, 4096, 4096, 2, nullptr), 0);
        // The tables get their full size here because options keeps raw pointers to their data.
        // Resizing them later could leave those pointers dangling, so the tests only overwrite
        // entries in place.
        engine_table.assign(30, OptionEntry{});
        common_table.assign(43, OptionEntry{});
        options.engine_table = engine_table.data();
        options.common_table = common_table.data();
        options.pool = pool;
        options.engine_count = 30;
        options.common_count = 43;
        // The name fills eight bytes, padded with blanks and without a terminator. The expected
        // strings end in CATALOG=MYLIB, so the padding has to be cut off.
        std::memcpy(library.name, "MYLIB   ", 8);
        library.options = &options;
        request.library = &library;
        request.connection_number = 3;
        request.engine = engine.engine;
    }
    void TearDown() override {
        // The pointer is still null if SetUp stopped before the pool was made.
        if (pool != nullptr) host_pool_destroy(pool);
        HostTest::TearDown();
    }

    // Entries keep the addresses of the value and its text, so both need storage that does not
    // move as more are added: values are held through unique_ptr and texts in a std::list. A
    // vector of strings could move short texts when it grows.
    void set_option(OptionEntry& e, const std::string& text, uint32_t parser_flags, bool user_given = true) {
        values.push_back(std::make_unique<OptionValue>());
        texts.push_back(text);
        OptionValue* v = values.back().get();
        *v = OptionValue{};
        // The first number is the text length and the second counts the terminator too: "scott"
        // gives 5 and 6.
        v->given = OptionText{static_cast<int32_t>(text.size()), static_cast<int32_t>(text.size()) + 1,
                              texts.back().data(), pool};
        v->dbms = v->given;
        e.value = v;
        e.has_value = 1;
        e.user_given = user_given ? 1 : 0;
        e.parser_flags = parser_flags;
    }

    Status call(int32_t type, ConnectionInfoRecord* record) {
        return engine_slot_fn<ConnectionInfoFn>(engine.engine, kSlotConnectionInfo)(engine.engine, &request, type,
                                                                                     record);
    }

    // Keeps the low byte of each UTF-16 unit, which loses nothing for the ASCII texts expected
    // here.
    static std::string narrow(const char16_t* text, int32_t units) {
        std::string out;
        for (int32_t i = 0; i < units; ++i) out.push_back(static_cast<char>(text[i]));
        return out;
    }

    HostPool* pool = nullptr;
    std::vector<OptionEntry> engine_table, common_table;
    std::vector<std::unique_ptr<OptionValue>> values;
    std::list<std::string> texts;
    OptionSet options{};
    LibraryRecord library{};
    ConnectRequest request{};
};

TEST_F(ConnectionInfoTest, SmallAnswersByType) {
    ConnectionInfoRecord record{};
    EXPECT_EQ(call(12, &record), 0);
    EXPECT_EQ(record.number, 73);

    record = ConnectionInfoRecord{};
    EXPECT_EQ(call(11, &record), 0);
    ASSERT_NE(record.answer_block, nullptr);
    EXPECT_EQ(std::string(record.answer_block, record.number), "ZEL/BRIDGE to Oracle");

    record = ConnectionInfoRecord{};
    EXPECT_EQ(call(4, &record), 0);
    // The answer is the connection_number that SetUp put into the request.
    EXPECT_EQ(record.number, 3);

    ConnectionInfoRecord untouched;
    // Filling the record with a pattern makes any write visible, even one of zeros, so the
    // comparison proves that a refused type leaves the record alone.
    std::memset(&untouched, 0x5A, sizeof untouched);
    ConnectionInfoRecord probe = untouched;
    EXPECT_EQ(static_cast<uint32_t>(call(3, &probe)), 0x8000080Bu);
    EXPECT_EQ(std::memcmp(&probe, &untouched, sizeof probe), 0);
}

struct StringCase {
    const char* name;
    std::vector<OptionValueSpec> given;
    // Sets entry 11 of the common table to "no". That decides the case of the schema: hr becomes
    // HR with it and stays hr without it.
    bool quote_table_names_no;
    std::string expected;
};

TEST_F(ConnectionInfoTest, ConnectionStringPiecesAndQuoting) {
    const uint32_t q = kParserFlagDoubleQuoted;
    // A value holding a separator, parenthesis or quote is wrapped in quotes and its inner quotes
    // are doubled: a"b becomes "a""b". In the badly quoted password the three inner quotes are
    // doubled as well, so ;UID=x; stays inside PWD instead of starting a key. The user is
    // upper-cased except where it stands in quotes of its own, so "Px"[scott] gives Px[SCOTT].
    const std::vector<StringCase> cases = {
        {"path only", {{2, "local", 0}}, false, "DRIVER=ORACLE;PATH=local;CATALOG=MYLIB"},
        {"user upper-cased", {{0, "scott", 0}}, false, "DRIVER=ORACLE;UID=SCOTT;CATALOG=MYLIB"},
        {"user quoted", {{0, "scott", q}}, false, "DRIVER=ORACLE;UID=\"SCOTT\";CATALOG=MYLIB"},
        {"user already quoted", {{0, "\"Mixed\"", q}}, false, "DRIVER=ORACLE;UID=\"Mixed\";CATALOG=MYLIB"},
        {"proxy user", {{0, "proxy[scott]", q}}, false, "DRIVER=ORACLE;UID=\"PROXY[SCOTT]\";CATALOG=MYLIB"},
        {"proxy user quoted outer", {{0, "\"Px\"[scott]", q}}, false,
         "DRIVER=ORACLE;UID=\"Px[SCOTT]\";CATALOG=MYLIB"},
        {"password kept as written", {{1, "Tiger", 0}}, false, "DRIVER=ORACLE;PWD=Tiger;CATALOG=MYLIB"},
        {"password quoted", {{1, "Tiger", q}}, false, "DRIVER=ORACLE;PWD=\"Tiger\";CATALOG=MYLIB"},
        {"password with separator", {{1, "x;y", 0}}, false, "DRIVER=ORACLE;PWD=\"x;y\";CATALOG=MYLIB"},
        {"password with quote", {{1, "a\"b", 0}}, false, "DRIVER=ORACLE;PWD=\"a\"\"b\";CATALOG=MYLIB"},
        {"password badly quoted", {{1, "\"a\";UID=x;\"", q}}, false,
         "DRIVER=ORACLE;PWD=\"\"\"a\"\";UID=x;\"\"\";CATALOG=MYLIB"},
        {"path quoted loses at-sign", {{2, "@db", q}}, false, "DRIVER=ORACLE;PATH=\"db\";CATALOG=MYLIB"},
        {"path with parenthesis", {{2, "(x)", 0}}, false, "DRIVER=ORACLE;PATH=\"(x)\";CATALOG=MYLIB"},
        {"schema upper-cased", {{8, "hr", 0}}, true, "DRIVER=ORACLE;SCHEMA=HR;CATALOG=MYLIB"},
        {"schema kept", {{8, "hr", 0}}, false, "DRIVER=ORACLE;SCHEMA=hr;CATALOG=MYLIB"},
        {"order of pieces",
         {{8, "S", 0}, {27, "EXTENDED", 0}, {2, "p", 0}, {1, "w", 0}, {0, "u", 0}},
         false,
         "DRIVER=ORACLE;UID=U;PWD=w;PATH=p;MAX_STRING_SIZE=EXTENDED;SCHEMA=S;CATALOG=MYLIB"},
    };
    for (const StringCase& c : cases) {
        // Clears what the previous case set; otherwise its options would turn up in this case's
        // string.
        for (OptionEntry& e : engine_table) e = OptionEntry{};
        for (OptionEntry& e : common_table) e = OptionEntry{};
        // The case "order of pieces" gives its options in another order than it expects them back,
        // so the order must come from connection_info and not from the caller.
        for (const OptionValueSpec& v : c.given) set_option(engine_table[v.entry], v.value, v.parser_flags);
        if (c.quote_table_names_no) set_option(common_table[11], "no", 0);
        ConnectionInfoRecord record{};
        ASSERT_EQ(call(1, &record), 0) << c.name;
        EXPECT_EQ(record.number, static_cast<int32_t>(c.expected.size())) << c.name;
        EXPECT_EQ(narrow(record.connection_string, record.number), c.expected) << c.name;
        // The wrapper adds 23 units before the string, "Driver=xbsql; conopts=(", and one closing
        // parenthesis after it, which makes 24.
        ASSERT_EQ(record.driver_units, record.number + 24) << c.name;
        EXPECT_EQ(narrow(record.driver_string, record.driver_units),
                  "Driver=xbsql; conopts=(" + c.expected + ")")
            << c.name;
        // Both texts share one block: the connection string starts 5000 bytes after the beginning,
        // where the options text lies.
        EXPECT_EQ(record.answer_block + 5000, reinterpret_cast<char*>(record.connection_string));
    }
}

TEST_F(ConnectionInfoTest, OptionsNotWrittenByTheUserStayOut) {
    // The entry has a value, but user_given is 0, and that alone must keep UID out.
    set_option(engine_table[0], "scott", 0, /*user_given=*/false);
    ConnectionInfoRecord record{};
    ASSERT_EQ(call(1, &record), 0);
    EXPECT_EQ(narrow(record.connection_string, record.number), "DRIVER=ORACLE;CATALOG=MYLIB");
}

TEST_F(ConnectionInfoTest, PasswordNeverReachesTraceOrLog) {
    // Tracing is switched on so that the searches below have lines in which a leaked password
    // could show.
    host_set_trace(host, TraceSettings{1, 1, 1, 1, 1, {1, 1}, 1});
    static const char* const kPasswordNames[] = {"PWD", "PW", "ORAPW", "PASS", "PASSWORD", "ORACLEPW"};
    // The table entries start out zeroed, so the option's names are supplied by hand; the first
    // one, PWD, is the key looked for in the options text.
    engine_table[1].name_count = 6;
    for (int i = 0; i < 6; ++i) engine_table[1].names[i] = kPasswordNames[i];
    set_option(engine_table[1], "Zq7SecretPw", 0);
    ConnectionInfoRecord record{};
    ASSERT_EQ(call(1, &record), 0);
    // The options text in the answer block masks it; only the connection string holds it.
    std::string options_text(record.answer_block, record.options_length);
    // Finding the key first matters: an empty options text would pass the check for the missing
    // password.
    EXPECT_NE(options_text.find("PWD="), std::string::npos) << options_text;
    EXPECT_EQ(options_text.find("Zq7SecretPw"), std::string::npos) << options_text;
    EXPECT_NE(narrow(record.connection_string, record.number).find("PWD=Zq7SecretPw;"), std::string::npos);
    for (const std::string& line : host_trace_lines(host)) EXPECT_EQ(line.find("Zq7SecretPw"), std::string::npos);
    for (const std::string& line : host_log_lines(host)) EXPECT_EQ(line.find("Zq7SecretPw"), std::string::npos);
}

}  // namespace
