// ZELGATE's option parser, driven the way the suite drives it: a library or
// a table reference with an options text, through the engine's parse
// call-backs, which run the parser in slot 224.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/option_indexes.h"
#include "platform/gate/module/gate_options.h"
#include "platform/host/host_state.h"
#include "tests/support/host_fixture.h"

namespace {

// Feeds options texts through the engine's parse call-backs and checks the entries, value chains,
// flags and statuses that come out. The fixture holds one library and one table reference, and its
// parse helpers free the previous object of their kind first, so an entry pointer is good only
// until the next parse of that kind. Results are looked up by index, either in the engine's own
// table or in the common one. Refusals are judged by their status and by the message inserts taken
// from the host.
std::string hex(Status s) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(s));
    return text;
}

// Builds the status of a refusal that has no named constant: the message id of set and number with
// the top bit set, which makes the status negative as a signed number.
Status entry_message_status(uint32_t set, uint32_t number) {
    return status_from_bits(0x80000000u | message_id(set, number));
}

// A missing value, a null text and an empty text all come back as "", so a test that must tell
// them apart also checks has_value or the length.
std::string value_text(const OptionValue* v) {
    if (v == nullptr || v->given.text == nullptr) return "";
    return std::string(v->given.text, static_cast<size_t>(v->given.length));
}

// The second half of a name=value item: for NAME='CHAR(10)' this gives CHAR(10), while value_text
// gives NAME.
std::string second_text(const OptionValue* v) {
    if (v == nullptr || v->second_given.text == nullptr) return "";
    return std::string(v->second_given.text, static_cast<size_t>(v->second_given.length));
}

// Collects the first text of each value by following next. An entry without a value gives an empty
// list, and second texts are left out.
std::vector<std::string> chain(const OptionEntry* e) {
    std::vector<std::string> out;
    for (const OptionValue* v = e->value; v != nullptr; v = v->next) out.push_back(value_text(v));
    return out;
}

// The pending message inserts, each without the NUL its length counts.
std::vector<std::string> take_inserts(Host* host) {
    std::vector<std::string> out = host_take_inserts(host);
    // One trailing NUL at most is dropped, and an insert that has none stays as it is.
    for (std::string& t : out)
        if (!t.empty() && t.back() == '\0') t.pop_back();
    return out;
}

// A numeric option stores an int32_t where value points, so the bytes are copied instead of being
// read as an OptionValue. The entry must have a value, because nothing here tests for null.
int32_t number_of(const OptionEntry* e) {
    int32_t n = 0;
    std::memcpy(&n, e->value, sizeof n);
    return n;
}

class OptionParserTest : public HostTest {
protected:
    void SetUp() override { start_engine(/*no_client=*/true); }
    void TearDown() override {
        suite_library_free(&library);
        suite_table_free(&table);
        HostTest::TearDown();
    }

    // Parses a library's options text (no defaults).
    Status parse_library(const std::string& text, int32_t* result = nullptr) {
        // Freeing first lets one test parse many texts in a row without values carried over. On
        // the first call the library is still default-constructed, so the free has to accept that
        // state as well.
        suite_library_free(&library);
        Status s = suite_library_create(&engine, "MYLIB", &library);
        if (s != 0) return s;
        return suite_library_parse(&library, text, 0, result);
    }
    Status parse_table(const std::string& text) {
        suite_table_free(&table);
        // The table is created without a library, so nothing from a library's options can show up
        // in its entries.
        Status s = suite_table_create(&engine, nullptr, &table);
        if (s != 0) return s;
        return suite_table_parse(&table, text);
    }
    // The engine table and the common table of a set are indexed separately, so the same number
    // means different options in lib and lib_common, and likewise in ds and ds_common.
    const OptionEntry* lib(int index) { return suite_engine_option(library.options, index); }
    const OptionEntry* lib_common(int index) { return suite_common_option(library.options, index); }
    const OptionEntry* ds(int index) { return suite_engine_option(table.options, index); }
    const OptionEntry* ds_common(int index) { return suite_common_option(table.options, index); }

    SuiteLibrary library;
    SuiteTableOptions table;
};

TEST_F(OptionParserTest, UserTextFillsEngineEntriesWithGivenAndDbmsForms) {
    ASSERT_EQ(parse_library("USER=scott PASSWORD=\"x;y\" PATH=local BUFFSIZE=500 SQL_FUNCTIONS=ALL"), 0);
    // PASSWORD alone is written in quotes, so it alone expects a quoting bit. Its semicolon must
    // come through as part of the value.
    struct Expect {
        int index;
        const char* text;
        uint32_t quoting;
    } const texts[] = {{kLibUser, "scott", 0}, {kLibPassword, "x;y", kParserFlagDoubleQuoted},
                       {kLibPath, "local", 0}, {kLibSqlFunctions, "ALL", 0}};
    for (const Expect& x : texts) {
        const OptionEntry* e = lib(x.index);
        SCOPED_TRACE(e->names[0]);
        EXPECT_EQ(e->has_value, 1);
        EXPECT_EQ(e->user_given, 1);
        EXPECT_EQ(e->defaulted, 0);
        EXPECT_EQ(value_text(e->value), x.text);
        ASSERT_NE(e->value->dbms.text, nullptr);
        EXPECT_EQ(std::string(e->value->dbms.text, static_cast<size_t>(e->value->dbms.length)), x.text);
        // size counts the closing NUL and length does not: scott has length 5 and size 6.
        EXPECT_EQ(e->value->given.size, e->value->given.length + 1);
        EXPECT_EQ(e->value->given.text[e->value->given.length], '\0');
        EXPECT_EQ(e->value->given.pool, library.pool);
        EXPECT_EQ(e->value->next, nullptr);
        EXPECT_EQ(e->parser_flags & kParserQuotingBits, x.quoting);
    }
    EXPECT_EQ(lib(kLibBuffsize)->has_value, 1);
    EXPECT_EQ(number_of(lib(kLibBuffsize)), 500);
    EXPECT_EQ(lib(kLibInsertbuff)->has_value, 0) << "the parser supplies no defaults";
}

// The expected value is compared exactly. Names match in any letter case, but values keep the case
// they were given in, so "no" must not turn into "NO".
struct AliasCase {
    const char* text;
    int index;
    const char* value;
};

TEST_F(OptionParserTest, NamesAndAliasesMatchInAnyLetterCase) {
    const AliasCase cases[] = {
        {"uid=a", kLibUser, "a"},
        {"UserName=a", kLibUser, "a"},
        {"pw=b", kLibPassword, "b"},
        {"ORAPW=b", kLibPassword, "b"},
        {"pass=b", kLibPassword, "b"},
        {"OraclePW=b", kLibPassword, "b"},
        {"preserve=YES", kLibPreserveComments, "YES"},
        {"expand_byte_semantic_column_lengths=no", kLibAdjustByteSemanticColumnLengths, "no"},
        {"oracle_73_or_above=yes", kLibOrUpdNowhere, "yes"},
    };
    for (const AliasCase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(parse_library(c.text), 0);
        EXPECT_EQ(lib(c.index)->has_value, 1);
        EXPECT_EQ(value_text(lib(c.index)->value), c.value);
    }
    // These two aliases lead to a numeric entry, which holds no text to compare, so they stay out
    // of the table above.
    ASSERT_EQ(parse_library("readbuff=7"), 0);
    EXPECT_EQ(number_of(lib(kLibBuffsize)), 7);
    ASSERT_EQ(parse_library("BUFF = 8"), 0) << "blanks around the equals sign";
    EXPECT_EQ(number_of(lib(kLibBuffsize)), 8);
}

TEST_F(OptionParserTest, QuotedValuesLoseOnePairAndMarkTheQuotingBits) {
    // Inside a quoted value a doubled quote of the same kind stands for one: 'o''neil' becomes
    // o'neil. The outer pair is removed, and the flag records which kind it was.
    ASSERT_EQ(parse_library("USER='o''neil' PASSWORD=\"a \"\"b\"\" c\" PATH=\"\""), 0);
    EXPECT_EQ(value_text(lib(kLibUser)->value), "o'neil");
    EXPECT_EQ(lib(kLibUser)->parser_flags & kParserQuotingBits, kParserFlagSingleQuoted);
    EXPECT_EQ(value_text(lib(kLibPassword)->value), "a \"b\" c");
    EXPECT_EQ(lib(kLibPassword)->parser_flags & kParserQuotingBits, kParserFlagDoubleQuoted);
    EXPECT_EQ(lib(kLibPath)->has_value, 1) << "an empty quoted value is a value";
    EXPECT_EQ(lib(kLibPath)->value->given.length, 0);
}

TEST_F(OptionParserTest, ParenthesisedValuesBecomeChains) {
    // Commas and blanks both separate the items of a list, so this text gives three values, each
    // in the letter case it was written in.
    ASSERT_EQ(parse_library("DB_OBJECTS=(tables, VIEWS public_synonyms)"), 0);
    EXPECT_EQ(chain(lib(kLibDbObjects)), (std::vector<std::string>{"tables", "VIEWS", "public_synonyms"}));

    // Parentheses inside an item belong to it: NUMBER(8,2) stays whole, comma included, and does
    // not end the list. A name=value item splits into a first and a second text, with or without
    // blanks around the equals sign.
    ASSERT_EQ(parse_table("DBZELTYPE=(NAME='CHAR(10)' AMOUNT = NUMBER(8,2)) OR_IDENTITY_COLS=(ID)"), 0);
    const OptionEntry* types = ds(kDsDbzeltype);
    ASSERT_EQ(chain(types), (std::vector<std::string>{"NAME", "AMOUNT"}));
    EXPECT_EQ(second_text(types->value), "CHAR(10)");
    EXPECT_EQ(second_text(types->value->next), "NUMBER(8,2)");
    EXPECT_EQ(std::string(types->value->second_dbms.text), "CHAR(10)");
    // The quoting bits belong to the whole entry, so the quoted type of NAME sets them although
    // the type of AMOUNT has no quotes.
    EXPECT_EQ(types->parser_flags & kParserQuotingBits, kParserFlagSingleQuoted);
    EXPECT_EQ(chain(ds(kDsOrIdentityCols)), (std::vector<std::string>{"ID"}));

    ASSERT_EQ(parse_library("PATH=(DESCRIPTION=(SERVICE = x))"), 0) << "a credential is never a list";
    // PATH keeps its outer parentheses and the blanks around the inner equals sign, where
    // DB_OBJECTS would have been split into items.
    EXPECT_EQ(value_text(lib(kLibPath)->value), "(DESCRIPTION=(SERVICE = x))");
    EXPECT_EQ(lib(kLibPath)->value->next, nullptr);
}

TEST_F(OptionParserTest, CommonEntriesAreFoundByTheirNamesAtTheirIndexes) {
    ASSERT_EQ(parse_library("connection=unique TEMP_TABLES=YES read_lock_type=row QUOTE_NAMES=no"), 0);
    EXPECT_EQ(library.options->common_count, kCommonLibnameOptionCount);
    // The name in the text need not resemble the constant: TEMP_TABLES lands at
    // kComLibTemporaryTables and QUOTE_NAMES at kComLibQuoteTableNames. A shifted table would put
    // the value under another index and fail here.
    EXPECT_EQ(value_text(lib_common(kComLibConnectionSharing)->value), "unique");
    EXPECT_EQ(value_text(lib_common(kComLibTemporaryTables)->value), "YES");
    EXPECT_EQ(value_text(lib_common(kComLibReadLockType)->value), "row");
    EXPECT_EQ(value_text(lib_common(kComLibQuoteTableNames)->value), "no");
    EXPECT_EQ(lib_common(kComLibConnectionSharing)->user_given, 1);

    ASSERT_EQ(parse_table("NULLABLE=(A=NO B=NO) USE_INDEX=YES FETCH_FIRST=NO"), 0);
    EXPECT_EQ(table.options->common_count, kCommonDatasetOptionCount);
    // Only the first texts A and B are compared; the NO of each item is not part of what chain
    // collects.
    EXPECT_EQ(chain(ds_common(kComDsNullable)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(value_text(ds_common(kComDsIndex)->value), "YES");
    EXPECT_EQ(value_text(ds_common(kComDsFetchFirst)->value), "NO");
}

TEST_F(OptionParserTest, EntriesListedByTheThreadedReadInformationHaveNames) {
    // Empty texts are enough here, because the names come with the entries and not from the text
    // that is parsed.
    ASSERT_EQ(parse_library(""), 0);
    ASSERT_EQ(parse_table(""), 0);
    for (int i : {0, 2, 5, 8, 9, 17, 19, 20, 30})
        EXPECT_NE(lib_common(i)->names[0], nullptr) << "library entry " << i;
    for (int i : {4, 5, 6, 7, 8, 9, 14, 17, 19})
        EXPECT_NE(ds_common(i)->names[0], nullptr) << "data-set entry " << i;
    // Beyond the indexes listed above, every common entry needs at least one name, or no options
    // text could reach it.
    for (int i = 0; i < kCommonLibnameOptionCount; ++i) EXPECT_GT(lib_common(i)->name_count, 0) << i;
    for (int i = 0; i < kCommonDatasetOptionCount; ++i) EXPECT_GT(ds_common(i)->name_count, 0) << i;
}

// A name found in two tables of one level would always reach the first, so
// every name and alias must be unique at its level.
TEST_F(OptionParserTest, EveryNameIsUniqueAtItsLevel) {
    ASSERT_EQ(parse_library(""), 0);
    ASSERT_EQ(parse_table(""), 0);
    for (const OptionSet* set : {library.options, table.options}) {
        // The map starts empty for each set, so a library option and a data-set option may share a
        // name, as BUFFSIZE does. Within one set the engine and common tables fill the same map,
        // so a clash between them is found too.
        std::map<std::string, std::string> seen;
        const OptionEntry* tables[2] = {set->engine_table, set->common_table};
        const int32_t counts[2] = {set->engine_count, set->common_count};
        for (int t = 0; t < 2; ++t)
            for (int32_t i = 0; i < counts[t]; ++i)
                for (int n = 0; n < tables[t][i].name_count; ++n) {
                    std::string name = tables[t][i].names[n];
                    std::string where = (t == 0 ? "engine " : "common ") + std::to_string(i);
                    // On a clash emplace keeps the earlier element, so it->second still tells
                    // where the name was first seen and the failure can report both places.
                    auto [it, fresh] = seen.emplace(name, where);
                    EXPECT_TRUE(fresh) << name << " at " << where << " and at " << it->second;
                }
    }
}

struct RefusalCase {
    const char* text;
    Status status;
    const char* insert;  // the option name the message names
};

TEST_F(OptionParserTest, RefusesUnknownNamesAndBadValuesWithItsOwnCodes) {
    // 12x is no number and 2147483648 is one more than an int32_t can hold, and both get the same
    // code. A missing value is answered per option: SCHEMA with or without its equals sign gives
    // one status, PRESERVE_COMMENTS another. An unclosed list and an unclosed quote share a code.
    const RefusalCase cases[] = {
        {"BUFFSIZE=12x", entry_message_status(578, 1126), "BUFFSIZE"},
        {"BUFFSIZE=2147483648", entry_message_status(578, 1126), "BUFFSIZE"},
        {"INSERTBUFF=(1 2)", entry_message_status(578, 1087), "INSERTBUFF"},
        {"OR_THREADS=many", kGateStatusOptionValueInvalid, "OR_THREADS"},
        {"DB_OBJECTS=(TABLES INDEXES)", entry_message_status(75, 1030), "DB_OBJECTS"},
        {"MAX_STRING_SIZE=BIG", kGateStatusOptionValueInvalid, "MAX_STRING_SIZE"},
        {"CONNECTION=SOMETIMES", kGateStatusOptionValueInvalid, "CONNECTION"},
        {"NOSUCH_OPTION=1", kGateStatusUnknownOption, "NOSUCH_OPTION"},
        {"SCHEMA", entry_message_status(578, 1130), "SCHEMA"},
        {"SCHEMA=", entry_message_status(578, 1130), "SCHEMA"},
        {"PRESERVE_COMMENTS", kGateStatusOptionNeedsValue, "PRESERVE_COMMENTS"},
        {"DB_OBJECTS=(TABLES", kGateStatusOptionTextNotClosed, "DB_OBJECTS"},
        {"SCHEMA='abc", kGateStatusOptionTextNotClosed, "SCHEMA"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.text);
        Status s = parse_library(c.text);
        // Comparing the hex forms makes a failure print eight-digit codes instead of negative
        // decimal numbers.
        EXPECT_EQ(hex(s), hex(c.status));
        // The whole list is compared, so a refusal must leave exactly one insert: the option's
        // name, not the value that was refused.
        EXPECT_EQ(take_inserts(host), std::vector<std::string>{c.insert});
    }
    // A refused value leaves the option without a value.
    ASSERT_NE(parse_library("BUFFSIZE=12x"), 0);
    EXPECT_EQ(lib(kLibBuffsize)->has_value, 0);
    EXPECT_EQ(lib(kLibBuffsize)->user_given, 0);
}

TEST_F(OptionParserTest, ResultNamesTheGivenPreserveCommentsEntryOnly) {
    int32_t result = 0;
    ASSERT_EQ(parse_library("SCHEMA=s PRESERVE=YES", &result), 0);
    EXPECT_EQ(result, kLibPreserveComments);
    // The same variable is passed again while it still holds the index from the first parse, so
    // the parser has to overwrite it when PRESERVE_COMMENTS is absent.
    ASSERT_EQ(parse_library("SCHEMA=s USER=u", &result), 0);
    EXPECT_EQ(result, kOptionResultNone);
}

TEST_F(OptionParserTest, CountsTheOptionsItStores) {
    suite_library_free(&library);
    ASSERT_EQ(suite_library_create(&engine, "MYLIB", &library), 0);
    // A start value of 99 exposes a missing reset: counting three options on top of it would give
    // 102.
    int32_t counter = 99;
    OptionParseRequest request{};
    request.counter = &counter;
    request.option_set = library.options;
    // USER and BUFFSIZE belong to the engine table and CONNECTION to the common one, so a count of
    // 3 shows that both tables are counted.
    request.text = "USER=a CONNECTION=UNIQUE BUFFSIZE=3";
    request.text_length = static_cast<int32_t>(std::strlen(request.text));
    request.engine = engine.engine;
    // The slot is called directly because the fixture's helper gives no access to the request and
    // its counter. The function type named here must match the routine in the slot, since the cast
    // hides any difference.
    auto parse = engine_slot_fn<Status (*)(OptionParseRequest*, OptionSet*, EngineHandle)>(engine.engine,
                                                                                          kSlotParseLibnameOptions);
    ASSERT_EQ(parse(&request, library.options, engine.engine), 0);
    EXPECT_EQ(counter, 3) << "the engine sets the counter to 0 before the parser counts";
    // entry_count is the size of the engine table, not the number of options found in the text.
    EXPECT_EQ(request.entry_count, kLibnameOptionCount);
    EXPECT_EQ(request.table, library.options->engine_table);
}

// Replaces the base SetUp instead of extending it: both encodings must be in the configuration
// before the engine starts, and the base version would start it without them.
class OptionParserDbmsEncodingTest : public OptionParserTest {
protected:
    void SetUp() override {
        config.host_encoding = kEncodingWindows1252;
        config.options["DBMSENCODING"] = "utf-8";
        start_engine(/*no_client=*/true);
    }
};

TEST_F(OptionParserDbmsEncodingTest, DbmsFormIsTranscodedAndTheGivenFormIsKept) {
    // The accented letter is the single byte E9 in Windows-1252 and the pair C3 A9 in UTF-8, so
    // the given form is 4 bytes long and the DBMS form 5, each with its own length. The blank
    // after \xE9 also ends the escape, which would otherwise take in a following hex digit.
    ASSERT_EQ(parse_library("SCHEMA=caf\xE9 SHOW_SYNONYMS=yes"), 0);
    const OptionValue* v = lib(kLibSchema)->value;
    EXPECT_EQ(value_text(v), "caf\xE9");
    EXPECT_EQ(std::string(v->dbms.text, static_cast<size_t>(v->dbms.length)), "caf\xC3\xA9");
    EXPECT_EQ(v->dbms.text[v->dbms.length], '\0');
}

// A recognisable password must not reach a trace line, a log line or the
// text of a status, whatever the parser refuses.
TEST_F(OptionParserTest, CredentialValuesNeverReachTraceLogOrMessages) {
    TraceSettings all{};
    // Setting every byte to 1 turns the trace switches on without naming them, so one added later
    // is covered too.
    std::memset(&all, 1, sizeof all);
    host_set_trace(host, all);
    // Each text carries the marker Zq7secret and must be refused, but by a different route, such
    // as a bad number, a stray word, an unclosed quote or list, or an unknown name.
    const char* const texts[] = {
        "USER=Zq7secretUser PASSWORD=Zq7secretPw BUFFSIZE=bad",
        "USER=scott PASSWORD=Zq7secret Pw PATH=x",
        "USER=scott PASSWORD=Zq7secretPw =Zq7secretPw",
        "USER=scott PASSWORD='Zq7secretPw",
        "PASSWORD=(Zq7secretPw",
        "PASSWORD=Zq7secretPw NOSUCH=1",
        "PASSWORD=Zq7secretPw PRESERVE=YES READ_ISOLATION_LEVEL=Zq7secretPw",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_NE(parse_library(text), 0);
        for (const std::string& insert : take_inserts(host)) {
            EXPECT_EQ(insert.find("Zq7secret"), std::string::npos) << insert;
            // In the second text the blank ends the password at Zq7secret and leaves Pw as a word
            // of its own. It lacks the marker, so it is looked for separately.
            EXPECT_NE(insert, "Pw");
        }
    }
    suite_library_free(&library);
    // An accepted text follows the refused ones, so the log and trace lines read below cover both
    // outcomes.
    ASSERT_EQ(suite_library_assign(&engine, "MYLIB", "USER=Zq7secretUser PASSWORD=Zq7secretPw PRESERVE=YES", &library),
              0);
    for (const std::string& line : host_log_lines(host)) EXPECT_EQ(line.find("Zq7secret"), std::string::npos) << line;
    for (const std::string& line : host_trace_lines(host))
        EXPECT_EQ(line.find("Zq7secret"), std::string::npos) << line;
}

}  // namespace
