// The SqlFunctionMap of a connection: the built-in rows, SQL_FUNCTIONS=ALL,
// external lists appended or in place of the built-in rows, and the smaller
// maps of an Oracle 8 server.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "engine/core/engine_globals.h"
#include "platform/gate/module/gate_connect_services.h"
#include "tests/engine/connection_fixture.h"

namespace conntest {
namespace {

// Connects libraries with different SQL_FUNCTIONS settings and inspects the map that the connect
// leaves in request->function_map. SetUp writes one external list into a directory that the
// environment names, and only then starts the engine; map_of opens a connection and hands back its
// map. The tests share one set of numbers: 39 built-in rows, 9 more with ALL, and 3 from the list.
// The test of refused lists calls open itself, because it needs the library after a failed
// connect, where map_of would give null.
class ConnectionFunctionsTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        list_dir_ = root_ + "/funcs";
        ASSERT_EQ(::mkdir(list_dir_.c_str(), 0700), 0);
        // The environment is part of config, so it must be set before start(). FUNCS.MYFUNCS in
        // the options then leads to myfuncs.functions in this directory.
        config.environment["ZELLIB_FUNCS"] = list_dir_;
        // Three of the five lines are rows, so appending turns 39 rows into 42 and 29 into 32. The
        // comment line and the blank line must not count, and mylen has no bits field.
        write_file(list_dir_ + "/myfuncs.functions",
                   "# suite name, Oracle text, bits\n"
                   "\n"
                   "mylen, LENGTHB\n"
                   "NOW,SYSTIMESTAMP,0x1\n"
                   "MEDIAN,MEDIAN,2\n");
        start();
    }

    // A failed connect is reported with its status text and gives null, so a caller must assert on
    // the result before it reads rows. Disconnecting the library clears the request's pointer to
    // the map.
    const SqlFunctionMap* map_of(const std::string& options, const std::string& path = "orcl") {
        SuiteLibrary* lib = nullptr;
        Status s = open("USER=scott PASSWORD=tiger PATH=" + path + " " + options, &lib);
        EXPECT_EQ(s, 0) << hex(s) << " " << host_status_text(host, s);
        return s == 0 ? lib->request->function_map : nullptr;
    }

    // Row texts come with a length, so the string is built from the pair and does not depend on a
    // terminator.
    static std::string name(const SqlFunctionMapRow& r) { return std::string(r.suite_name, r.suite_length); }
    static std::string oracle(const SqlFunctionMapRow& r) { return std::string(r.oracle_text, r.oracle_length); }

    std::string list_dir_;
};

TEST_F(ConnectionFunctionsTest, RowCountsAndCapabilitiesByServerAndSetting) {
    struct Case {
        const char* options;
        const char* path;
        int32_t rows;
        bool oracle8_bit;
        // True when the map points straight at the engine's built-in table. With a SQL_FUNCTIONS
        // setting the rows lie elsewhere, even where the built-in ones are part of them.
        bool builtin_rows;
    } const cases[] = {
        {"", "orcl", 39, false, true},
        {"", "ora8", 29, true, true},
        {"SQL_FUNCTIONS=ALL", "orcl", 48, false, false},
        {"SQL_FUNCTIONS=all", "ora8", 38, true, false},
        {"SQL_FUNCTIONS=EXTERNAL_APPEND=FUNCS.MYFUNCS", "orcl", 42, false, false},
        {"SQL_FUNCTIONS=EXTERNAL_APPEND=funcs.myfuncs", "ora8", 32, true, false},
        {"SQL_FUNCTIONS=EXTERNAL_REPLACE=FUNCS.MYFUNCS", "orcl", 3, false, false},
        {"SQL_FUNCTIONS=\"EXTERNAL_REPLACE = FUNCS . MYFUNCS\"", "orcl", 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " on " + c.path);
        const SqlFunctionMap* map = map_of(c.options, c.path);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->row_count, c.rows);
        EXPECT_EQ((map->capabilities & kSqlMapCapabilityOracle8) != 0, c.oracle8_bit);
        // The common bits must be present whatever the server; the Oracle 8 bit is checked apart
        // because it varies.
        EXPECT_EQ(map->capabilities & kSqlMapCapabilities, kSqlMapCapabilities);
        EXPECT_EQ(map->rows == engine_globals(engine.engine)->builtin_functions, c.builtin_rows);
        // A length of zero marks a row that was counted but never filled, as a refused list leaves
        // behind.
        for (int32_t i = 0; i < map->row_count; ++i) EXPECT_GT(map->rows[i].suite_length, 0) << "row " << i;
    }
}

// Identities stay with their functions wherever the rows are placed.
TEST_F(ConnectionFunctionsTest, AllRowsKeepTheirIdentities) {
    const SqlFunctionMap* all = map_of("SQL_FUNCTIONS=ALL");
    ASSERT_NE(all, nullptr);
    for (int32_t i = 0; i < all->row_count; ++i) EXPECT_EQ(all->rows[i].identity, i);
    EXPECT_EQ(name(all->rows[39]), "DATEPART");
    EXPECT_EQ(name(all->rows[46]), "TRIM");
    EXPECT_EQ(oracle(all->rows[46]), "RTRIM");

    const SqlFunctionMap* all8 = map_of("SQL_FUNCTIONS=ALL", "ora8");
    ASSERT_NE(all8, nullptr);
    // The 29 built-in rows of an Oracle 8 server end at index 28, so the additional ones move up
    // by ten places while their identities stay. Index 29 holds identity 39, and index 37 holds 39
    // + 8 = 47.
    EXPECT_EQ(name(all8->rows[28]), "VAR");
    EXPECT_EQ(name(all8->rows[29]), "DATEPART");
    EXPECT_EQ(all8->rows[29].identity, 39);
    EXPECT_EQ(all8->rows[37].identity, 47);
}

TEST_F(ConnectionFunctionsTest, ExternalListRowsFollowOrReplaceTheBuiltInRows) {
    const SqlFunctionMap* append = map_of("SQL_FUNCTIONS=EXTERNAL_APPEND=FUNCS.MYFUNCS");
    ASSERT_NE(append, nullptr);
    // Index 38 is the last of the 39 built-in rows; the list takes 39 to 41 in the order of its
    // lines.
    EXPECT_EQ(name(append->rows[38]), "DTEXTYEAR");
    EXPECT_EQ(name(append->rows[39]), "MYLEN") << "names are upper-cased";
    EXPECT_EQ(oracle(append->rows[39]), "LENGTHB");
    EXPECT_EQ(name(append->rows[40]), "NOW");
    // The list gives 0x1 for NOW and 2 for MEDIAN, so both hexadecimal and decimal bits have to be
    // read.
    EXPECT_EQ(append->rows[40].bits, kSqlFunctionNoArguments);
    EXPECT_EQ(append->rows[41].bits, kSqlFunctionAggregate);
    EXPECT_TRUE(traced("External Function List trace:APPEND functions from INPUT dataset."));
    EXPECT_TRUE(traced("ORACLE: DBMS Function passthru' List loaded from EXTERNAL ZEL Dataset:FUNCS.MYFUNCS"));

    const SqlFunctionMap* replace = map_of("SQL_FUNCTIONS=EXTERNAL_REPLACE=FUNCS.MYFUNCS");
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(name(replace->rows[0]), "MYLEN");
    EXPECT_EQ(name(replace->rows[2]), "MEDIAN");
    EXPECT_TRUE(traced("External Function List trace:REPLACE with functions from INPUT dataset."));
}

// A list row that does not fit a map row is refused before it is written;
// the connection stays open and registered.
TEST_F(ConnectionFunctionsTest, BadListsAreRefused) {
    // The valid line after the 33-character name shows whether loading stops at the refused row or
    // merely skips it.
    write_file(list_dir_ + "/longname.functions", "OK,ABS\n" + std::string(33, 'N') + ",ABS\nNEVER,ABS\n");
    write_file(list_dir_ + "/longtext.functions", "F," + std::string(53, 'x') + "\n");
    write_file(list_dir_ + "/nocomma.functions", "JUSTANAME\n");
    struct Case {
        const char* options;
        Status status;
    } const cases[] = {
        {"SQL_FUNCTIONS=EXTERNAL_REPLACE=FUNCS.LONGNAME", kGateStatusFunctionRowInvalid},
        {"SQL_FUNCTIONS=EXTERNAL_APPEND=FUNCS.LONGTEXT", kGateStatusFunctionRowInvalid},
        {"SQL_FUNCTIONS=EXTERNAL_APPEND=FUNCS.NOCOMMA", kGateStatusFunctionRowInvalid},
        {"SQL_FUNCTIONS=EXTERNAL_APPEND=FUNCS.MISSING", kGateStatusMemberNotFound},
        {"SQL_FUNCTIONS=EXTERNAL_APPEND=NOLIB.MYFUNCS", kGateStatusLibraryNotAssigned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SuiteLibrary* lib = nullptr;
        Status s = open(std::string("USER=scott PASSWORD=tiger PATH=orcl ") + c.options, &lib);
        EXPECT_EQ(s, c.status) << hex(s);
        EXPECT_NE(record(lib), nullptr) << "failures of the map leave the connection registered";
        // The connect returned an error, yet the record still has to be released by a disconnect.
        EXPECT_EQ(suite_library_disconnect(lib), 0);
        EXPECT_EQ(record(lib), nullptr);
    }
    SuiteLibrary* lib = nullptr;
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl SQL_FUNCTIONS=EXTERNAL_REPLACE=FUNCS.LONGNAME", &lib),
              kGateStatusFunctionRowInvalid);
    const SqlFunctionMap* map = lib->request->function_map;
    ASSERT_NE(map, nullptr);
    // The count covers the three lines of the list although only the first was written, so after a
    // failed connect row_count does not tell how many rows are filled.
    ASSERT_EQ(map->row_count, 3);
    EXPECT_EQ(name(map->rows[0]), "OK");
    EXPECT_EQ(map->rows[1].suite_length, 0) << "the long row was not written";
    EXPECT_EQ(map->rows[2].suite_length, 0) << "nor anything after it";
}

}  // namespace
}  // namespace conntest
