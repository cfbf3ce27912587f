// Keys and indexes: the index list query (golden texts, and run on the
// embedded database through the suite's index discovery), the match of
// listed columns, the keyed read's WHERE clause and its key binding for
// every kind of key column, NULL keys, missing values and rebinding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/table_state.h"
#include "engine/read/keys.h"
#include "platform/gate/driver/suite_keys.h"
#include "platform/gate/driver/suite_pass_through.h"
#include "tests/engine/read_fixture.h"

namespace readtest {
namespace {

// Each test opens a table through the suite driver, describes its columns, and then either asks
// the engine for its index query or starts a keyed read and looks rows up. The helpers remember
// every table they describe and every read they start, because both need an explicit release; a
// test that describes a table itself has to push it onto described_ for the same reason.
class KeysTest : public ReadTest {
protected:
    void SetUp() override {
        // The option is stored before the base set-up runs, so it is already in the configuration
        // when that set-up does its work.
        config.options["CPUCOUNT"] = std::string("1");
        ReadTest::SetUp();
    }

    // A library sharing MYLIB's connection, with options of its own.
    SuiteLibrary* library_with(const std::string& options) {
        SuiteLibrary* library = nullptr;
        // The counter goes up before it is used, so a test's libraries are called KLIB1, KLIB2 and
        // so on, and several can be open at once under different names.
        const std::string name = "KLIB" + std::to_string(++libraries_made_);
        Status s = open("USER=scott PASSWORD=tiger PATH=orcl " + options, &library, name);
        // EXPECT and not ASSERT, since the ASSERT macros need a function returning void. After a
        // failed open the test goes on with whatever pointer the open left, which may be null.
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s) << " for " << options;
        return library;
    }

    // orqidx on a fresh open of `table`: the text it leaves in the read
    // statement's buffer.
    std::string index_query(SuiteLibrary* library, const std::string& dataset, const std::string& table,
                            const OptionText* name = nullptr) {
        SuiteTableOptions* t = open_table(table, dataset, kOpenRead, library);
        // Without an explicit name the query is built for the name of the opened table itself. A
        // test passes its own text when the name should differ from the table it opened.
        const OptionText* argument = name != nullptr ? name : &t->table->name_dbms;
        Status s = engine_slot_fn<OrqidxFn>(engine.engine, kSlotOrqidx)(t->table, argument);
        EXPECT_EQ(hex(s), hex(0));
        return sql_text(t);
    }

    // The table of keyed reads: every kind of key column, three rows.
    void make_keys_table() {
        // The column order matters: rows are read by position, with A at 0, D at 5 and T at 6.
        // Only A and K are NOT NULL, which the NULL_KEYS_MATCH tests depend on, so a new column
        // belongs at the end.
        fresh_table("KEYS",
                    "A NUMBER NOT NULL, B VARCHAR2(10), C CHAR(4), K VARCHAR2(5) NOT NULL, E NUMBER, D DATE, "
                    "T TIMESTAMP(3), M INTERVAL YEAR TO MONTH, I INTERVAL DAY TO SECOND");
        // Row 1 fills every column. The values looked up later come from here: 27 months, and
        // 86401 seconds, which is one day and one second. 'ab' is stored in CHAR(4) padded with
        // two blanks, and the timestamp has a fraction of a quarter second.
        ASSERT_EQ(run_sql("INSERT INTO KEYS VALUES (1, 'x', 'ab', 'k1', 5, DATE '2000-01-02', "
                          "TIMESTAMP '2000-01-02 03:04:05.25', NUMTOYMINTERVAL(27, 'MONTH'), "
                          "NUMTODSINTERVAL(86401, 'SECOND'))"),
                  0);
        // Row 2 leaves every nullable column NULL, so it is the row a NULL key has to find.
        ASSERT_EQ(run_sql("INSERT INTO KEYS (A, K) VALUES (2, 'k2')"), 0);
        // The text 'MISS' in row 3 is the one that a case below names in MISSING_CHAR_TEXT. D
        // stays NULL here too, so a NULL date key finds rows 2 and 3, while a NULL key on B or E
        // finds row 2 alone.
        ASSERT_EQ(run_sql("INSERT INTO KEYS (A, B, K, E) VALUES (3, 'MISS', 'k3', 7)"), 0);
    }

    // The described open of KEYS with the data-set options.
    SuiteTableOptions* described_keys(const std::string& dataset, SuiteLibrary* library = nullptr) {
        SuiteTableOptions* t = open_table("KEYS", dataset, kOpenRead, library);
        // The query is set up first and then described; a keyed read is started only on a table
        // that has been through both steps.
        EXPECT_EQ(hex(suite_table_query_all(t)), hex(0));
        Status s = suite_read_describe(t);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        // Kept even when one of the checks above failed, so tear-down handles the table either
        // way.
        described_.push_back(t);
        return t;
    }

    // Starts a keyed read; the read is ended at tear-down.
    SuiteKeyedRead* keyed(SuiteTableOptions* t, const std::vector<std::string>& keys) {
        // The record is allocated on its own, so the pointer handed to the test stays valid when
        // the vector grows. It is stored before the start, so a read whose start fails is still
        // ended at tear-down.
        keyed_.push_back(std::make_unique<SuiteKeyedRead>());
        SuiteKeyedRead* k = keyed_.back().get();
        Status s = suite_keyed_read_start(t, keys, k);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        return k;
    }
    std::string clause(const SuiteKeyedRead* k) {
        // The text is taken by its length and not up to a terminator; a clause without text gives
        // an empty string.
        return k->clause.text != nullptr ? std::string(k->clause.text, static_cast<size_t>(k->clause.length)) : "";
    }

    // The values of column A of the rows a lookup found, in order.
    std::vector<double> lookup(SuiteKeyedRead* k, const std::vector<SuiteValue>& key, bool new_value = true) {
        // With new_value false the key is passed along but not announced as new, which lets a test
        // check that the read keeps the key bound earlier.
        std::vector<SuiteRow> rows;
        Status s = suite_keyed_read_lookup(k, key, &rows, new_value);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        std::vector<double> a;
        for (const SuiteRow& row : rows) a.push_back(row[0].number);
        // The keyed SELECT promises no row order, so the values are sorted and the expected lists
        // are written in ascending order.
        std::sort(a.begin(), a.end());
        return a;
    }

    static SuiteValue number(double n) {
        SuiteValue v;
        v.number = n;
        return v;
    }
    static SuiteValue missing() {
        SuiteValue v;
        v.missing = true;
        return v;
    }
    static SuiteValue text(const std::string& t) {
        SuiteValue v;
        v.text = t;
        return v;
    }

    void TearDown() override {
        // The order counts: reads are ended while the columns of their tables still exist, then
        // the columns are released, and the base fixture takes down the rest last.
        for (auto& k : keyed_) suite_keyed_read_end(k.get());
        keyed_.clear();
        for (SuiteTableOptions* t : described_) suite_read_release_columns(t);
        described_.clear();
        ReadTest::TearDown();
    }

    int libraries_made_ = 0;
    // Tables whose described columns have to be released at tear-down. A table is entered once,
    // after its describe.
    std::vector<SuiteTableOptions*> described_;
    // The reads started through keyed(), owned here until tear-down has ended them.
    std::vector<std::unique_ptr<SuiteKeyedRead>> keyed_;
};

// ---------------------------------------------------------------------------
// The index list.
// ---------------------------------------------------------------------------

TEST_F(KeysTest, TheIndexListQueryForEachSetting) {
    struct Case {
        const char* what;
        const char* libname;
        const char* dataset;
        std::string expected;
    };
    // The text for a table with neither schema nor link. The table name is compared in both views
    // and the two are joined on the index name. Blanks count too, since the texts are compared
    // whole.
    const std::string all = "SELECT  UI.INDEX_NAME, UIC.COLUMN_NAME FROM  USER_INDEXES UI,USER_IND_COLUMNS UIC WHERE "
                            " UI.TABLE_NAME='t' AND  UIC.TABLE_NAME='t' AND  UI.INDEX_NAME=UIC.INDEX_NAME";
    // A schema from either level moves the query from the USER_ views to the ALL_ views and adds
    // an owner condition. QUOTE_TABLE_NAMES=NO upper-cases names, so ix_a becomes 'IX_A' and
    // schema s becomes 'S', while YES keeps them as typed and puts the link in quotes, @"L"
    // instead of @L. USE_INDEX=yes is no index name but a request for the whole list.
    const Case cases[] = {
        {"named index, typed as given", "", "USE_INDEX=ix_a",
         "SELECT  INDEX_NAME,COLUMN_NAME FROM  USER_IND_COLUMNS WHERE  INDEX_NAME='ix_a'"},
        {"named index, QUOTE_TABLE_NAMES=NO upper-cases", "QUOTE_TABLE_NAMES=NO", "USE_INDEX=ix_a",
         "SELECT  INDEX_NAME,COLUMN_NAME FROM  USER_IND_COLUMNS WHERE  INDEX_NAME='IX_A'"},
        {"named index, QUOTE_TABLE_NAMES=YES as typed", "QUOTE_TABLE_NAMES=YES", "USE_INDEX=ix_a",
         "SELECT  INDEX_NAME,COLUMN_NAME FROM  USER_IND_COLUMNS WHERE  INDEX_NAME='ix_a'"},
        {"named index with a schema and a link", "QUOTE_TABLE_NAMES=NO", "USE_INDEX=ix_a SCHEMA=s DBLINK=L",
         "SELECT  INDEX_NAME,COLUMN_NAME FROM  ALL_IND_COLUMNS@L  WHERE  INDEX_NAME='IX_A' AND  INDEX_OWNER='S' "},
        {"named index, the library's schema", "SCHEMA=S", "USE_INDEX=IX_A",
         "SELECT  INDEX_NAME,COLUMN_NAME FROM  ALL_IND_COLUMNS WHERE  INDEX_NAME='IX_A' AND  INDEX_OWNER='S' "},
        {"named index, link quoted by the library", "QUOTE_TABLE_NAMES=YES DBLINK=L", "USE_INDEX=IX_A",
         "SELECT  INDEX_NAME,COLUMN_NAME FROM  USER_IND_COLUMNS@\"L\"  WHERE  INDEX_NAME='IX_A'"},
        {"named index, link quoted by the data set", "DBLINK=L", "USE_INDEX=IX_A QUOTE_TABLE_NAMES=YES",
         "SELECT  INDEX_NAME,COLUMN_NAME FROM  USER_IND_COLUMNS@\"L\"  WHERE  INDEX_NAME='IX_A'"},
        {"every index of the table", "", "", all},
        {"USE_INDEX=YES asks for every index", "", "USE_INDEX=yes", all},
        {"every index, upper-cased", "QUOTE_TABLE_NAMES=NO", "",
         "SELECT  UI.INDEX_NAME, UIC.COLUMN_NAME FROM  USER_INDEXES UI,USER_IND_COLUMNS UIC WHERE  UI.TABLE_NAME='T' "
         "AND  UIC.TABLE_NAME='T' AND  UI.INDEX_NAME=UIC.INDEX_NAME"},
        {"every index with a schema and a link", "", "SCHEMA=S DBLINK=L",
         "SELECT  UI.INDEX_NAME, UIC.COLUMN_NAME FROM  ALL_INDEXES@L  UI,ALL_IND_COLUMNS@L  UIC WHERE  "
         "UI.TABLE_NAME='t' AND  UIC.TABLE_NAME='t' AND  UI.INDEX_NAME=UIC.INDEX_NAME AND  UI.OWNER ='S'  AND  "
         "UI.OWNER =UIC.INDEX_OWNER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new library for each case keeps the options of one case out of the next.
        EXPECT_EQ(index_query(library_with(c.libname), c.dataset, "t"), c.expected);
    }
}

// Names go into string literals with every quote doubled.
TEST_F(KeysTest, AQuoteInANameCannotEndItsLiteral) {
    char name[] = "O'NEIL";
    // The length 6 leaves out the terminating zero and the size 7 includes it. The two have to be
    // changed together with the name.
    OptionText text{6, 7, name, nullptr};
    // The table opened is ONEIL, but the query must use the text passed in, so O'NEIL appears as
    // 'O''NEIL' in both conditions. The schema X'Y goes through the same doubling and becomes
    // 'X''Y'.
    EXPECT_EQ(index_query(library_with(""), "SCHEMA=X'Y", "ONEIL", &text),
              "SELECT  UI.INDEX_NAME, UIC.COLUMN_NAME FROM  ALL_INDEXES UI,ALL_IND_COLUMNS UIC WHERE  "
              "UI.TABLE_NAME='O''NEIL' AND  UIC.TABLE_NAME='O''NEIL' AND  UI.INDEX_NAME=UIC.INDEX_NAME AND  "
              "UI.OWNER ='X''Y'  AND  UI.OWNER =UIC.INDEX_OWNER");
}

TEST_F(KeysTest, IndexDiscoveryMatchesEveryListedColumn) {
    fresh_table("INDEXED", "A NUMBER NOT NULL, B VARCHAR2(10), D DATE");
    run_sql("CREATE INDEX IX_A ON INDEXED (A)");
    run_sql("CREATE INDEX IX_BD ON INDEXED (B, D)");
    struct Case {
        const char* what;
        const char* dataset;
        // The position is the zero-based place of the column in the table, not in the index: D is
        // the second column of IX_BD but the third of INDEXED, which gives IX_BD.D@2.
        std::vector<std::string> expected;  // index.column@position
    };
    // A name that belongs to no index is not an error: the discovery succeeds and the list is
    // empty.
    const Case cases[] = {
        {"one named index", "USE_INDEX=IX_BD", {"IX_BD.B@1", "IX_BD.D@2"}},
        {"every index", "", {"IX_A.A@0", "IX_BD.B@1", "IX_BD.D@2"}},
        {"every index of the schema", "SCHEMA=SCOTT", {"IX_A.A@0", "IX_BD.B@1", "IX_BD.D@2"}},
        {"an index the table does not have", "USE_INDEX=IX_NONE", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SuiteTableOptions* t = open_table("INDEXED", c.dataset);
        ASSERT_EQ(hex(suite_table_query_all(t)), hex(0));
        ASSERT_EQ(hex(suite_read_describe(t)), hex(0));
        described_.push_back(t);
        std::vector<SuiteIndexColumn> found;
        Status s = suite_index_columns(t, "INDEXED", c.dataset, &found);
        ASSERT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        std::vector<std::string> got;
        for (const SuiteIndexColumn& f : found) got.push_back(f.index + "." + f.column + "@" + std::to_string(f.position));
        // The order in which the dictionary views return their rows is not fixed, so the result is
        // sorted and the expected lists are written in sorted order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(KeysTest, AListedColumnMatchesUnderTheCollatedEquality) {
    fresh_table("INDEXED", "A NUMBER NOT NULL, B VARCHAR2(10)");
    SuiteTableOptions* t = open_table("INDEXED", "");
    ASSERT_EQ(hex(suite_table_query_all(t)), hex(0));
    ASSERT_EQ(hex(suite_read_describe(t)), hex(0));
    described_.push_back(t);
    // The slot is called directly here, without the discovery loop, so that the record it fills
    // can be checked field by field.
    auto orfmidx = engine_slot_fn<OrfmidxFn>(engine.engine, kSlotOrfmidx);
    char index_text[] = "IX_B";
    char lower[] = "b";
    char longer[] = "BB";
    OptionText index{4, 5, index_text, nullptr};
    OptionText b{1, 2, lower, nullptr};
    OptionText bb{2, 3, longer, nullptr};
    GateIndexColumn found{};
    // The listed column is "b" and the table's is "B"; the two still match, and the record then
    // carries the table's spelling.
    ASSERT_EQ(hex(orfmidx(t->table, &found, &index, &b, t->table->columns)), hex(0));
    EXPECT_EQ(std::string(found.column_name.text, found.column_name.length), "B");
    // One character and its terminating zero.
    EXPECT_EQ(found.column_name.size, 2);
    // The name is charged to the table's pool, so it is that pool the copy has to go back to.
    EXPECT_EQ(found.column_name.pool, t->table->pool);
    EXPECT_EQ(std::string(found.index_name.text, found.index_name.length), "IX_B");
    EXPECT_EQ(found.index_name.size, 5);
    EXPECT_EQ(found.item, &t->table->columns->items[1]);
    EXPECT_NE(found.column_name.text, static_cast<char*>(t->table->columns->items[1].column->name)) << "a copy";
    // "BB" begins with the name of a column, yet a shared beginning is not enough for a match.
    EXPECT_EQ(hex(orfmidx(t->table, &found, &index, &bb, t->table->columns)), hex(kStatusIndexColumnNotInTable));
    // Without names and before any row was fetched there is nothing to match.
    EXPECT_EQ(hex(orfmidx(t->table, &found, nullptr, nullptr, t->table->columns)),
              hex(kStatusIndexColumnNotInTable));
}

// ---------------------------------------------------------------------------
// Keyed reads.
// ---------------------------------------------------------------------------

TEST_F(KeysTest, TheKeyWhereClauseForEachKindOfColumn) {
    make_keys_table();
    struct Case {
        const char* what;
        const char* dataset;
        std::vector<std::string> keys;
        std::string expected;
    };
    // Each key column gives one bracketed comparison and AND joins them. With NULL_KEYS_MATCH=YES
    // a nullable column such as B gets a second branch, which is true when the column and the key
    // are both NULL, since "B"=:"B" is never true for NULL. A and K are NOT NULL and get no such
    // branch. Date, time and interval keys are converted on the side of the placeholder, so the
    // column itself is compared unchanged.
    const Case cases[] = {
        {"a NOT NULL and a nullable column whose NULL keys match", "NULL_KEYS_MATCH=YES", {"A", "B"},
         "(((\"A\"=:\"A\")) AND ((\"B\"=:\"B\") OR ((\"B\" IS NULL ) AND ( :\"B\" IS NULL ))))"},
        {"without NULL_KEYS_MATCH", "", {"A", "B"}, "(((\"A\"=:\"A\")) AND ((\"B\"=:\"B\")))"},
        {"a NOT NULL column never matches NULL", "NULL_KEYS_MATCH=YES", {"K"}, "(((\"K\"=:\"K\")))"},
        {"a date", "", {"D"},
         "(((\"D\"=TO_DATE(:\"D\",'DDMONYYYY:HH24:MI:SS','NLS_DATE_LANGUAGE=American'))))"},
        {"a timestamp", "", {"T"},
         "(((\"T\"=TO_TIMESTAMP(:\"T\",'DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'))))"},
        {"two intervals", "", {"M", "I"},
         "(((\"M\"=NUMTOYMINTERVAL(:\"M\",'MONTH'))) AND ((\"I\"=NUMTODSINTERVAL(:\"I\",'SECOND'))))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, because the trace check below expects exactly one clause line.
        host_clear_sinks(host);
        SuiteKeyedRead* k = keyed(described_keys(c.dataset), c.keys);
        EXPECT_EQ(clause(k), c.expected);
        EXPECT_EQ(traces_with("ORACLE: Key where clause: "),
                  std::vector<std::string>{"ORACLE: Key where clause: " + c.expected});
        // The NULL branch names :"B" a second time, but it is still one bind: keys A and B give
        // two bind columns with or without that branch.
        EXPECT_EQ(read_statement(k->table)->binds.count, c.keys.size());
    }
}

// The bind columns take their types from the select list; date keys bind
// as text of the date class, intervals as numbers.
TEST_F(KeysTest, TheBindColumnsOfTheKeys) {
    make_keys_table();
    // The keys mix NOT NULL columns (A, K) with nullable ones (B, D, M), and text with other
    // kinds, so that the blank rule can be seen to choose among them.
    SuiteKeyedRead* k = keyed(described_keys("MISSING_AS_NULL=ZEL"), {"A", "B", "K", "D", "M"});
    const CliColumnSet& binds = read_statement(k->table)->binds;
    ASSERT_EQ(binds.count, 5u);
    struct Expected {
        const char* placeholder;
        uint16_t external_type;
        uint32_t buffer_length;
        bool blank_is_null;
    } expected[] = {
        {":\"A\"", 4, 8, false}, {":\"B\"", 1, 10, true}, {":\"K\"", 1, 5, false}, {":\"D\"", 5, 30, false},
        {":\"M\"", 4, 8, false},
    };
    // The bind columns stand in the order in which the keys were named, so one index serves both
    // lists.
    for (uint32_t i = 0; i < binds.count; ++i) {
        const CliColumn& b = binds.columns[i];
        SCOPED_TRACE(expected[i].placeholder);
        EXPECT_EQ(std::string(b.placeholder, b.placeholder_length), expected[i].placeholder);
        EXPECT_EQ(b.external_type, expected[i].external_type);
        EXPECT_EQ(b.buffer_length, expected[i].buffer_length);
        EXPECT_EQ((b.flags & 0x20) != 0, expected[i].blank_is_null) << "MISSING_AS_NULL=ZEL: nullable columns only";
        EXPECT_NE(b.value, nullptr) << "row arrays for one row";
    }
}

// In a table that orovar built, names are quoted only with KEEP_COLUMN_NAMES.
TEST_F(KeysTest, ColumnsOfATableBuiltForOutputAreQuotedOnlyWhenKept) {
    make_keys_table();
    for (const char* dataset : {"", "KEEP_COLUMN_NAMES=YES"}) {
        SCOPED_TRACE(dataset);
        SuiteTableOptions* t = described_keys(dataset);
        // The flag is set by hand on a table opened for reading, and before the read starts,
        // because the start is what builds the clause.
        state(t)->flags |= kTableOutputMapped;
        SuiteKeyedRead* k = keyed(t, {"A"});
        EXPECT_EQ(clause(k), std::string(dataset).empty() ? "(((A=:A)))" : "(((\"A\"=:\"A\")))");
        // Row 3 is found with either spelling: Oracle folds an unquoted name to upper case, so A
        // and "A" are the same column here.
        EXPECT_EQ(lookup(k, {number(3)}), std::vector<double>{3});
    }
}

TEST_F(KeysTest, KeyedReadsFindTheirRows) {
    make_keys_table();
    // The suite's values of the dates of row 1, as a full read delivers them.
    SuiteReadResult all;
    // Taking the date and timestamp keys from a full read avoids writing their numeric form into
    // the test, and also checks that a value the suite delivers can be used as a key again.
    ASSERT_EQ(hex(read_all("KEYS", "", &all)), hex(0));
    ASSERT_EQ(all.rows.size(), 3u);
    // Points into all.rows, so that result must stay unchanged while the pointer is in use. The
    // row is searched by its A value because the read promises no order.
    const SuiteRow* first = nullptr;
    for (const SuiteRow& row : all.rows)
        if (row[0].number == 1) first = &row;
    ASSERT_NE(first, nullptr);
    const double date = (*first)[5].number;
    const double stamp = (*first)[6].number;

    struct Case {
        const char* what;
        const char* dataset;
        std::vector<std::string> keys;
        std::vector<SuiteValue> key;
        std::vector<double> rows;  // the A values found
    };
    // The blank-text cases differ only in how "" is bound. As NULL it finds row 2 under
    // NULL_KEYS_MATCH=YES and nothing without it; as the text of MISSING_CHAR_TEXT it becomes
    // 'MISS' and finds row 3. A missing E finds row 2 alone, since rows 1 and 3 hold 5 and 7.
    const Case cases[] = {
        {"a number", "", {"A"}, {number(2)}, {2}},
        {"a number and a text", "", {"A", "B"}, {number(3), text("MISS")}, {3}},
        {"a text shorter than its column", "", {"B"}, {text("x")}, {1}},
        {"a CHAR column's padded value", "", {"C"}, {text("ab")}, {1}},
        {"a date", "", {"D"}, {number(date)}, {1}},
        {"a timestamp with a fraction", "", {"T"}, {number(stamp)}, {1}},
        {"a year-to-month interval in months", "", {"M"}, {number(27)}, {1}},
        {"a day-to-second interval in seconds", "", {"I"}, {number(86401)}, {1}},
        {"a NULL key matches NULL: a blank text bound as NULL", "NULL_KEYS_MATCH=YES MISSING_AS_NULL=YES", {"B"},
         {text("")}, {2}},
        {"MISSING_AS_NULL=ZEL binds the nullable column's blank as NULL", "NULL_KEYS_MATCH=YES MISSING_AS_NULL=ZEL",
         {"B"}, {text("")}, {2}},
        {"a blank text without the NULL rule is the missing-character text", "MISSING_CHAR_TEXT=MISS", {"B"},
         {text("")}, {3}},
        {"a blank text bound as NULL matches nothing without NULL_KEYS_MATCH", "MISSING_AS_NULL=YES", {"B"},
         {text("")}, {}},
        {"a missing number binds NULL", "NULL_KEYS_MATCH=YES", {"E"}, {missing()}, {2}},
        {"a missing number without NULL_KEYS_MATCH matches nothing", "", {"E"}, {missing()}, {}},
        {"a missing date binds NULL", "NULL_KEYS_MATCH=YES", {"D"}, {missing()}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens and describes KEYS anew, because its options belong to that one open.
        SuiteKeyedRead* k = keyed(described_keys(c.dataset), c.keys);
        EXPECT_EQ(lookup(k, c.key), c.rows) << clause(k);
        EXPECT_EQ(k->request.new_key_values, 0) << "the count is reset once bound";
    }
}

// ZELGATE raises the count for a new key value; an execute without one
// reads with the key bound before.
TEST_F(KeysTest, ConsecutiveLookupsRebindOnlyForANewKeyValue) {
    make_keys_table();
    SuiteKeyedRead* k = keyed(described_keys(""), {"A"});
    // Installed after the read has started, so the counts below cover the lookups alone.
    probe_.install(host_kernel(host), connection());
    host_clear_sinks(host);
    EXPECT_EQ(lookup(k, {number(1)}), std::vector<double>{1});
    EXPECT_EQ(probe_.count(kCliSlotBindColumns), 1);
    // The 3 is passed but not announced, so the statement runs again with the 1 bound before and
    // finds row 1.
    EXPECT_EQ(lookup(k, {number(3)}, /*new_value=*/false), std::vector<double>{1}) << "still the first key";
    EXPECT_EQ(probe_.count(kCliSlotBindColumns), 1);
    EXPECT_EQ(lookup(k, {number(3)}), std::vector<double>{3});
    EXPECT_EQ(probe_.count(kCliSlotBindColumns), 2);
    // Three lookups but two lines: the first and the third brought a new value.
    EXPECT_EQ(traces_with("ORACLE: Open Cursor with new index value.").size(), 2u);
    // The binds are short calls under the connection lock, the execute is not.
    for (const stmttest::CliCall& call : probe_.calls) {
        if (call.slot == kCliSlotBindColumns) {
            EXPECT_TRUE(call.lock_held);
        }
        if (call.slot == kCliSlotExecuteInterruptible) {
            EXPECT_FALSE(call.lock_held);
        }
    }
}

TEST_F(KeysTest, AFailedBindGivesTheDbmsText) {
    make_keys_table();
    // The read starts before the probe is in place, so the failure strikes the bind of the lookup
    // and not the preparation.
    SuiteKeyedRead* k = keyed(described_keys(""), {"A"});
    probe_.install(host_kernel(host), connection());
    probe_.fail_slot = kCliSlotBindColumns;
    probe_.fail_result = -1036;
    std::vector<SuiteRow> rows;
    Status s = suite_keyed_read_lookup(k, {number(1)}, &rows);
    // The caller gets the engine's own status, while the number from the database stays in the
    // error record of the table.
    EXPECT_EQ(hex(s), hex(kStatusKeyBindFailed));
    EXPECT_EQ(k->table->table->error.native_code, -1036);
    EXPECT_EQ(k->request.new_key_values, 1) << "the value still waits to be bound";
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(probe_.count(kCliSlotExecuteInterruptible), 0) << "no execute without the key";
}

// An Oracle 8 server takes date keys without fractions only: a longer text
// key makes the read deliver no rows.
TEST_F(KeysTest, AnOracle8ServerTakesNoLongTextKeys) {
    SuiteLibrary* old = nullptr;
    ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=ora8", &old, "ORA8")), hex(0));
    // The table may not exist yet, in which case the drop fails; its result is therefore not
    // checked.
    suite_execute_sql(old, "DROP TABLE KEYS8");
    ASSERT_EQ(hex(suite_execute_sql(old, "CREATE TABLE KEYS8 (A NUMBER, D DATE, T TIMESTAMP(3))")), hex(0));
    ASSERT_EQ(hex(suite_execute_sql(old, "INSERT INTO KEYS8 VALUES (1, DATE '2000-01-02', "
                                         "TIMESTAMP '2000-01-02 03:04:05.25')")),
              hex(0));
    ASSERT_EQ(hex(suite_execute_sql(old, "COMMIT")), hex(0));
    SuiteReadResult all;
    ASSERT_EQ(hex(suite_read_table(&engine, old, "KEYS8", "", &all)), hex(0));
    ASSERT_EQ(all.rows.size(), 1u);

    SuiteTableOptions* t = open_table("KEYS8", "", kOpenRead, old);
    // The steps of described_keys() are repeated here because that helper opens KEYS, not KEYS8.
    ASSERT_EQ(hex(suite_table_query_all(t)), hex(0));
    ASSERT_EQ(hex(suite_read_describe(t)), hex(0));
    described_.push_back(t);
    SuiteKeyedRead* k = keyed(t, {"D", "T"});
    // The timestamp column T gets TO_DATE with a format that has no fraction, where the current
    // server's clause uses TO_TIMESTAMP with .FF.
    EXPECT_EQ(clause(k), "(((\"D\"=TO_DATE(:\"D\",'DDMONYYYY:HH24:MI:SS','NLS_DATE_LANGUAGE=American'))) AND "
                         "((\"T\"=TO_DATE(:\"T\",'DDMONYYYY:HH24:MI:SS','NLS_DATE_LANGUAGE=American'))))");
    std::vector<SuiteRow> rows;
    // Both values come from the stored row itself, so the empty result is due to the long key and
    // not to a wrong value. The lookup still reports success.
    Status s = suite_keyed_read_lookup(k, {number(all.rows[0][1].number), number(all.rows[0][2].number)}, &rows);
    EXPECT_EQ(hex(s), hex(0));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(state(t)->flags & kTableHostNumbers, 0u) << "cleared after the conversion";
}

}  // namespace
}  // namespace readtest
