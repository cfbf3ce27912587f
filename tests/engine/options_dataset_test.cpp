// Data-set options of a table reference: parsed by ZELGATE's parser through
// ordspar, validated against the library's connection sharing, and
// defaulted by the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/libname_options.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "tests/support/host_fixture.h"

namespace {

// Prints the status as its bit pattern, so a failed comparison shows eight hex digits instead of a
// signed decimal; status 0 reads 0x00000000.
std::string hex(Status s) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(s));
    return text;
}

// A number sits in the first four bytes of the value block itself, not in a text. The helper
// checks neither kind nor has_value, so call it only on a number entry whose value is set.
int32_t number_of(const OptionEntry* e) {
    int32_t n = 0;
    std::memcpy(&n, e->value, sizeof n);
    return n;
}

// Compared with the host's whole log, so the two leading blanks and the closing period count.
constexpr char kSqlldrPathLine[] =
    "  Option BL_SQLLDR_PATH is ignored. Please use ZEL system option SQLLDRPATH to specify the location of sqlldr.";

// Each test parses a text into a fresh table reference, runs the defaults itself if it needs them,
// and then looks at single entries through ds(). Until with_library() has run, the table is
// created with a null library.
class DatasetOptionsTest : public HostTest {
protected:
    void SetUp() override { start_engine(/*no_client=*/true); }
    // The table was created with a pointer to the library, and both with a pointer to the engine,
    // so they go in that order before the base class tears down the rest.
    void TearDown() override {
        suite_table_free(&table);
        suite_library_free(&library);
        HostTest::TearDown();
    }

    // A library assigned with the text, whose ConnectRequest the table's
    // parse request then carries.
    void with_library(const std::string& text) {
        // The one library member is reused by looping tests, so the previous assignment is
        // released first.
        suite_library_free(&library);
        ASSERT_EQ(suite_library_assign(&engine, "MYLIB", text, &library), 0);
        // Set after the assertion, so a failed assignment leaves parse() passing a null library.
        has_library = true;
    }
    // Starts from a new table on each call, so no value or flag of an earlier text carries over.
    // The result is the creation failure, if there is one, or else the parse status; defaults are
    // not applied here.
    Status parse(const std::string& text) {
        suite_table_free(&table);
        Status s = suite_table_create(&engine, has_library ? &library : nullptr, &table);
        if (s != 0) return s;
        return suite_table_parse(&table, text);
    }
    // The pointer leads into the current table. Fetch it again after parse(), which frees that
    // table and creates another.
    OptionEntry* ds(int index) { return &table.options->engine_table[index]; }

    SuiteLibrary library;
    SuiteTableOptions table;
    bool has_library = false;
};

struct LoadMethodCase {
    const char* written;
    Status status;
};

TEST_F(DatasetOptionsTest, LoadMethodTakesItsFourWordsInAnyCase) {
    // TRUNC and TRUNCATED fall on either side of TRUNCATE, so neither a prefix nor a longer word
    // may match. A quoted empty value is refused too, not taken as an option left out.
    const LoadMethodCase cases[] = {{"INSERT", 0},
                                    {"append", 0},
                                    {"Replace", 0},
                                    {"truncate", 0},
                                    {"TRUNC", kStatusOptionValueRefused},
                                    {"TRUNCATED", kStatusOptionValueRefused},
                                    {"''", kStatusOptionValueRefused}};
    for (const LoadMethodCase& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(hex(parse(std::string("BL_LOAD_METHOD=") + c.written)), hex(c.status));
        // A refused value is also withdrawn from its entry, not merely reported.
        EXPECT_EQ(ds(kDsBlLoadMethod)->has_value, c.status == 0 ? 1 : 0);
    }
}

struct IsolationCase {
    const char* library;  // NULL: no library connection request
    const char* text;
    Status status;
    // Index of the entry that must have lost its value, or -1 when the case expects none to be
    // cleared.
    int cleared;
};

TEST_F(DatasetOptionsTest, IsolationLevelsWithAndWithoutTheLibrarysConnectionRequest) {
    // A library assigned with an empty text behaves like CONNECTION=SHARED: reading as
    // SERIALIZABLE is refused, updating as SERIALIZABLE is not. In the row that also has
    // UPDATE_ISOLATION_LEVEL=BAD, the connection status is the one returned, so that check comes
    // before the word check of the update level. CONNECTION=UNIQUE lifts only the sharing rule;
    // SERIAL stays a refused word.
    const IsolationCase cases[] = {
        // No library: only the word check.
        {nullptr, "READ_ISOLATION_LEVEL=SERIALIZABLE", 0, -1},
        {nullptr, "READ_ISOLATION_LEVEL=readcommitted", 0, -1},
        {nullptr, "READ_ISOLATION_LEVEL=SERIAL", kStatusOptionValueRefused, kDsReadIsolationLevel},
        {nullptr, "UPDATE_ISOLATION_LEVEL=DIRTY", kStatusOptionValueRefused, kDsUpdateIsolationLevel},
        // A library that shares its connection.
        {"CONNECTION=SHARED", "READ_ISOLATION_LEVEL=serializable", kStatusSerializableNeedsUnique,
         kDsReadIsolationLevel},
        {"", "READ_ISOLATION_LEVEL=SERIALIZABLE UPDATE_ISOLATION_LEVEL=BAD", kStatusSerializableNeedsUnique,
         kDsReadIsolationLevel},
        {"", "UPDATE_ISOLATION_LEVEL=SERIALIZABLE", 0, -1},
        {"", "READ_ISOLATION_LEVEL=SERIAL", kStatusOptionValueRefused, kDsReadIsolationLevel},
        // A library with a connection of its own.
        {"CONNECTION=UNIQUE", "READ_ISOLATION_LEVEL=SERIALIZABLE", 0, -1},
        {"CONNECTION=unique", "READ_ISOLATION_LEVEL=SERIAL", kStatusOptionValueRefused, kDsReadIsolationLevel},
    };
    for (const IsolationCase& c : cases) {
        SCOPED_TRACE(std::string(c.library != nullptr ? c.library : "(no library)") + " / " + c.text);
        // The flag outlives an iteration. Without the reset, a case with a null library placed
        // after one with a library would be parsed with the earlier library.
        has_library = false;
        if (c.library != nullptr) with_library(c.library);
        EXPECT_EQ(hex(parse(c.text)), hex(c.status));
        if (c.cleared >= 0) {
            EXPECT_EQ(ds(c.cleared)->has_value, 0);
        }
    }
}

struct SqlldrPathCase {
    const char* name;
    // nullopt means the system option is not set, as distinct from set to an empty string; the
    // user's path survives in both cases.
    std::optional<std::string> system_option;
    bool failing;  // reading the system option fails
    // True when the entry must lose its value and the log line must appear; the two go together.
    bool ignored;
};

TEST_F(DatasetOptionsTest, SqlldrPathGivesWayToTheSystemOptionWithOneLogLine) {
    const SqlldrPathCase cases[] = {
        {"set", std::string("/opt/loader/sqlldr"), false, true},
        {"set but empty", std::string(""), false, false},
        {"not set", std::nullopt, false, false},
        {"host failure", std::string("/opt/loader/sqlldr"), true, false},
    };
    for (const SqlldrPathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The system option is part of the host's configuration, so each case needs a new host.
        // Table, engine and old host are taken down in that order before the configuration is
        // rebuilt.
        suite_table_free(&table);
        end_engine();
        host_destroy(host);
        host = nullptr;
        // Clears a read failure planted by an earlier case. The failing case still sets a path, so
        // only the failure can explain why BL_SQLLDR_PATH is kept.
        config = HostConfig{};
        config.options["SQLLDRPATH"] = c.system_option;
        if (c.failing) config.option_failures["SQLLDRPATH"] = status_from_bits(0x8000081Eu);
        start_engine(/*no_client=*/true);
        // Status 0 is expected even when the system option cannot be read. BL_LOG is the control:
        // it must keep its value while its neighbour is dropped.
        EXPECT_EQ(parse("BL_SQLLDR_PATH=/usr/local/bin/sqlldr BL_LOG=load.log"), 0);
        EXPECT_EQ(ds(kDsBlSqlldrPath)->has_value, c.ignored ? 0 : 1);
        EXPECT_EQ(ds(kDsBlLog)->has_value, 1);
        std::vector<std::string> expected;
        if (c.ignored) expected.push_back(kSqlldrPathLine);
        // With expected left empty, this also proves that nothing was logged in the cases that
        // keep the path.
        EXPECT_EQ(host_log_lines(host), expected);
        ASSERT_EQ(suite_table_defaults(&table), 0);
        EXPECT_EQ(ds(kDsBlSqlldrPath)->has_value, c.ignored ? 0 : 1) << "BL_SQLLDR_PATH has no default";
    }
}

// The system option alone causes no message; the line depends on the user having written
// BL_SQLLDR_PATH.
TEST_F(DatasetOptionsTest, SqlldrPathUntouchedWhenNotGiven) {
    end_engine();
    host_destroy(host);
    host = nullptr;
    config.options["SQLLDRPATH"] = "/opt/loader/sqlldr";
    start_engine(/*no_client=*/true);
    EXPECT_EQ(parse("BL_LOG=x"), 0);
    EXPECT_TRUE(host_log_lines(host).empty());
}

TEST_F(DatasetOptionsTest, EntryTraceUnderTheRoutineEntryByte) {
    TraceSettings entry{};
    entry.routine_entry = 1;
    host_set_trace(host, entry);
    EXPECT_EQ(parse(""), 0);
    EXPECT_EQ(host_trace_lines(host), std::vector<std::string>{"ORACLE: ordspar"});
    // Trace lines accumulate in the host, so the first line would otherwise still be there when
    // the second half expects none.
    host_clear_sinks(host);
    TraceSettings dbms{};
    dbms.dbms_call = 1;
    host_set_trace(host, dbms);
    EXPECT_EQ(parse(""), 0);
    EXPECT_TRUE(host_trace_lines(host).empty());
}

struct DefaultCase {
    int index;
    const char* text;  // NULL: a number
    // Compared only when text is null; the rows with a text carry 0 as filler.
    int32_t number;
};

TEST_F(DatasetOptionsTest, DefaultsOfTheTable) {
    const DefaultCase defaulted[] = {
        {kDsBlDeleteDatafile, "YES", 0},     {kDsBlUsePipe, "NO", 0},
        {kDsBlPreserveBlanks, "NO", 0},      {kDsBlRecoverable, "YES", 0},
        {kDsDbOneConnectPerThread, "YES", 0}, {kDsBlReturnWarningsAsErrors, "NO", 0},
        {kDsBlSuppressActualLoad, "NO", 0},  {kDsBlTerminatedBy, ",", 0},
        {kDsBlEnclosedBy, "\"", 0},          {kDsBlApiDateCachesize, nullptr, 1000},
        {kDsBlApiNoIndexErrors, "NO", 0},    {kDsBlApiParallel, "NO", 0},
        {kDsBlApiNolog, "YES", 0},           {kDsBlApiSkipRows, nullptr, 0},
        {kDsBlApiRowsToLoad, nullptr, 0},    {kDsBlApiSkipIndexMaintenance, "YES", 0},
        {kDsBlApiSkipUnusableIndexes, "YES", 0}, {kDsBlApiStreamsize, nullptr, 256000},
    };
    // One given option has a default (BL_USE_PIPE, normally NO) and the other has none
    // (INSERTBUFF), so both loops meet a value that the defaults must not touch.
    ASSERT_EQ(parse("BL_USE_PIPE=YES INSERTBUFF=20"), 0);
    ASSERT_EQ(suite_table_defaults(&table), 0);
    EXPECT_EQ(table.options->engine_count, kDatasetOptionCount);
    // Marks the entries seen by the first loop; the second loop takes the remaining ones, so an
    // option missing from the list is checked as having no default.
    std::vector<bool> has_default(kDatasetOptionCount, false);
    for (const DefaultCase& c : defaulted) {
        has_default[c.index] = true;
        const OptionEntry* e = ds(c.index);
        SCOPED_TRACE(e->names[0]);
        ASSERT_EQ(e->has_value, 1);
        if (c.index == kDsBlUsePipe) {
            EXPECT_EQ(e->user_given, 1);
            EXPECT_TRUE(option_is(e, "YES")) << "a given option keeps its value";
            continue;
        }
        EXPECT_EQ(e->defaulted, 1);
        EXPECT_EQ(e->user_given, 0);
        if (c.text == nullptr) {
            EXPECT_EQ(number_of(e), c.number);
        } else {
            EXPECT_EQ(std::string(e->value->given.text), c.text);
            // The size counts the terminator: "YES" has length 3 and size 4.
            EXPECT_EQ(e->value->given.size, e->value->given.length + 1);
        }
    }
    for (int i = 0; i < kDatasetOptionCount; ++i) {
        if (has_default[i]) continue;
        const OptionEntry* e = ds(i);
        SCOPED_TRACE(e->names[0]);
        ASSERT_NE(e->value, nullptr) << "every entry not given gets an empty value";
        if (i == kDsInsertbuff) {
            EXPECT_EQ(number_of(e), 20);
            EXPECT_EQ(e->user_given, 1);
            continue;
        }
        // An entry without a default still owns a value block, but its flags stay 0 and its text
        // stays null.
        EXPECT_EQ(e->has_value, 0);
        EXPECT_EQ(e->defaulted, 0);
        EXPECT_EQ(e->value->given.text, nullptr);
        EXPECT_EQ(e->value->next, nullptr);
    }
}

// An empty text is enough, because the table's fixed columns are filled by the parse step without
// the defaults. Flags are compared as whole words, so a changed bit in these entries shows up
// here.
TEST_F(DatasetOptionsTest, TableCarriesNamesKindsFlagsAndMessages) {
    ASSERT_EQ(parse(""), 0);
    EXPECT_STREQ(ds(kDsHints)->names[1], "ORHINTS");
    EXPECT_EQ(ds(kDsHints)->flags, 0xCC00u);
    EXPECT_EQ(ds(kDsSchema)->flags, 0x9C00u);
    EXPECT_EQ(ds(kDsBlSuppressNullif)->flags, 0xEu);
    EXPECT_EQ(ds(kDsOrIdentityCols)->flags, 0x6u);
    EXPECT_EQ(ds(kDsOrUpdNowhere)->name_count, 3);
    EXPECT_EQ(ds(kDsSqlldr)->kind, kOptionKindSwitch);
    EXPECT_EQ(ds(kDsBlApiStreamsize)->kind, kOptionKindNumber);
    EXPECT_EQ(ds(kDsBlLoadMethod)->message_ids[0], message_id(75, 1060));
    EXPECT_EQ(ds(kDsBlSqlldrPath)->message_ids[0], 0u);
    for (int i = 0; i < kDatasetOptionCount; ++i) EXPECT_EQ(ds(i)->keyword_count, 0) << i;
}

TEST_F(DatasetOptionsTest, AliasesReachTheirEntries) {
    // Each option is written under another name than the one its index carries, for example
    // readbuff for the BUFFSIZE entry and bulkload for the SQLLDR entry. The quotes around the
    // hint are not part of the stored value.
    ASSERT_EQ(parse("orhints='/*+ FULL(t) */' bulkload=yes bl_delete_files=no readbuff=100 BL_API_BULKLOAD=YES"), 0);
    EXPECT_TRUE(option_is(ds(kDsHints), "/*+ FULL(t) */"));
    EXPECT_TRUE(option_is(ds(kDsSqlldr), "YES"));
    EXPECT_TRUE(option_is(ds(kDsBlDeleteDatafile), "NO"));
    EXPECT_EQ(number_of(ds(kDsBuffsize)), 100);
    EXPECT_TRUE(option_is(ds(kDsBlBulkloadApi), "YES"));
}

}  // namespace
