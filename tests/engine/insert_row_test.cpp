// The insert call-back on the embedded database: the exact INSERT texts,
// buffering every INSERTBUFF rows, the value conversions into the bind
// arrays, the missing-character rules, identity texts, the target-type
// check and the failures with their request flag.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/write/insert_row.h"
#include "tests/engine/write_fixture.h"

namespace writetest {
namespace {

// Days from 1 January 1960 to 1 January 2000: 40 years of 365 days are 14600, plus the 10 leap
// days from 1960 to 1996. Times 86400 it gives the same midnight as a datetime in seconds.
constexpr double k1Jan2000 = 14610;

// Most tests here get a write handle from created() or open_existing(), send rows with insert(),
// and look at the statement, the flags or the bind arrays before the commit or close. What reached
// the database is then read back with rows_of().
class InsertRowTest : public WriteTest {
protected:
    void SetUp() override {
        // Set before the base SetUp() runs, so that the option is in place when the base class
        // does its work.
        libname_options_ = "DBSERVER_MAX_BYTES=1";
        WriteTest::SetUp();
    }
    // A new table made through orovar and CREATE TABLE, open for inserts.
    SuiteWrite* created(const std::string& name, const std::vector<SuiteNewColumn>& columns,
                        const std::string& dataset_options = "") {
        // The cases of a loop reuse one table name, so the table of the case before has to go
        // first. The result is not checked, as the table may not exist yet.
        try_sql("DROP TABLE " + name);
        SuiteWrite* w = open_new(name, columns, dataset_options);
        Status s = suite_write_create(w);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed create is
        // reported here and the test goes on with the handle.
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        return w;
    }
    Status insert(SuiteWrite* w, const SuiteRow& row) { return suite_write_row(w, row); }
    uint32_t request_flags(SuiteWrite* w) { return w->table.table->request_flags; }
    uint32_t table_flags(SuiteWrite* w) { return w->table.table->state->flags; }
};

// ---------------------------------------------------------------------------
// Statement text.
// ---------------------------------------------------------------------------

TEST_F(InsertRowTest, InsertTextsHaveTheExactShape) {
    struct Case {
        const char* dataset;
        const char* text;
    };
    // With KEEP_NAMES=YES the column names and the bind markers are both quoted. The hint goes
    // between INSERT and INTO; without one the two blanks around its place remain. An identity
    // text takes the place of the column's bind marker, so N gets the expression 7*6 and not the
    // value of the row.
    const Case cases[] = {
        {"KEEP_NAMES=YES",
         "INSERT  INTO INS_T (\"A\",\"D\",\"T\",\"N\") VALUES (:\"A\",TO_DATE(:\"D\",'DDMONYYYY','NLS_DATE_LANGUAGE="
         "American'),TO_TIMESTAMP(:\"T\",'DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'),:\"N\")"},
        {"",
         "INSERT  INTO INS_T (A,D,T,N) VALUES (:A,TO_DATE(:D,'DDMONYYYY','NLS_DATE_LANGUAGE=American'),"
         "TO_TIMESTAMP(:T,'DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'),:N)"},
        {"HINTS='/*+ APPEND */' INSERTBUFF=5",
         "INSERT  /*+ APPEND */  INTO INS_T (A,D,T,N) VALUES (:A,TO_DATE(:D,'DDMONYYYY','NLS_DATE_LANGUAGE=American'),"
         "TO_TIMESTAMP(:T,'DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'),:N)"},
        {"OR_IDENTITY_COLS=(N='7*6')",
         "INSERT  INTO INS_T (A,D,T,N) VALUES (:A,TO_DATE(:D,'DDMONYYYY','NLS_DATE_LANGUAGE=American'),"
         "TO_TIMESTAMP(:T,'DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'),7*6)"},
    };
    for (const Case& c : cases) {
        SuiteWrite* w = created("INS_T", {text("A", 8), datetime("D", "DATE", 9), datetime("T", "DATETIME", 26, 6),
                                          number("N", 5)},
                                c.dataset);
        // The datetime is 1262304001.5, half a second past a whole one, which the .FF part of the
        // format has room for.
        ASSERT_EQ(hex(insert(w, {str("x"), num(k1Jan2000), num(k1Jan2000 * 86400 + 1.5), num(1)})), hex(0))
            << host_status_text(host, 0);
        EXPECT_EQ(insert_text(w), c.text) << c.dataset;
        // One row does not fill a buffer of 5 or of the default 10, so it is the commit that
        // executes the INSERT.
        EXPECT_EQ(hex(suite_write_commit(w)), hex(0));
        close(w);
        std::vector<SuiteRow> rows = rows_of("INS_T");
        ASSERT_EQ(rows.size(), 1u) << c.dataset;
        // The row always brings 1 for N; 42 shows that the database worked out 7*6 in its place.
        EXPECT_EQ(rows[0][3].number, std::string(c.dataset).find("IDENTITY") != std::string::npos ? 42 : 1);
    }
}

TEST_F(InsertRowTest, PostStatementTextOfTheDataSetWinsOverTheLibrarys) {
    SuiteLibrary* lib = nullptr;
    // AFTER_STATEMENT is given on the library here, so the test assigns one of its own instead of
    // using the fixture's.
    ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=orcl DBSERVER_MAX_BYTES=1 AFTER_STATEMENT='-- lib'", &lib,
                       "POSTLIB")),
              hex(0));
    try_sql("DROP TABLE INS_P");
    run_sql("CREATE TABLE INS_P (A VARCHAR2(4))");
    // The empty case falls back on the text of the library. In the other case the data set's text
    // replaces it; the two are not joined.
    for (const char* dataset : {"", "AFTER_STATEMENT='-- ds'"}) {
        auto* w = new SuiteWrite;
        // A buffer of 3 keeps the single row waiting, so the text can be checked without an
        // execute, and the rollback close ends the case.
        ASSERT_EQ(hex(suite_write_open(&engine, lib, "INS_P", std::string("INSERTBUFF=3 ") + dataset, w)), hex(0));
        ASSERT_EQ(hex(suite_write_describe(w)), hex(0));
        ASSERT_EQ(hex(suite_write_row(w, {str("a")})), hex(0));
        // The column comes from the existing table through suite_write_describe(), and its name is
        // quoted without KEEP_NAMES, unlike in tables made by created(). The added text has a
        // blank on both sides.
        const std::string expected = std::string("INSERT  INTO INS_P (\"A\") VALUES (:\"A\") ") +
                                     (*dataset != '\0' ? "-- ds" : "-- lib") + " ";
        EXPECT_EQ(insert_text(w), expected);
        suite_write_close(w, kCloseRollbackMask);
        delete w;
    }
}

// ---------------------------------------------------------------------------
// Buffering.
// ---------------------------------------------------------------------------

TEST_F(InsertRowTest, RowsAreExecutedEveryInsertbuffRowsAndTheRestAtCommit) {
    struct Case {
        const char* dataset;
        int rows;
        std::vector<uint32_t> executes;  // rows of each array execute, the COMMIT's last
        bool buffered;                   // request flag 0x2
    };
    // With a buffer of 10, 25 rows go out when rows 10 and 20 fill it, and the commit sends the
    // last 5. With 20 rows the buffer is empty at the commit, which must not add an execute of
    // zero rows.
    const Case cases[] = {
        {"INSERTBUFF=1", 3, {1, 1, 1}, false},
        {"INSERTBUFF=10", 25, {10, 10, 5}, true},
        {"INSERTBUFF=10", 20, {10, 10}, true},
        {"", 12, {10, 2}, true},  // the library's default of 10
    };
    for (const Case& c : cases) {
        SuiteWrite* w = created("INS_B", {number("N", 8)}, c.dataset);
        // The list of executes grows over the whole test, so it is emptied to count this case
        // alone.
        array_executes.clear();
        for (int i = 1; i <= c.rows; ++i) ASSERT_EQ(hex(insert(w, {num(i)})), hex(0)) << i;
        // Read before the commit. After 20 rows in tens nothing is waiting, yet the flag is still
        // set: it tells that the insert works with a buffer, not that rows are in it.
        EXPECT_EQ((request_flags(w) & kRequestRowsBuffered) != 0, c.buffered) << c.dataset;
        ASSERT_EQ(hex(suite_write_commit(w)), hex(0));
        std::vector<uint32_t> executes;
        for (const ArrayExecuteCall& call : array_executes) executes.push_back(call.rows);
        EXPECT_EQ(executes, c.executes) << c.dataset << ", " << c.rows << " rows";
        EXPECT_EQ(w->table.table->rows_processed, static_cast<uint64_t>(c.rows));
        EXPECT_EQ(w->table.table->errors_so_far, 0u);
        EXPECT_EQ(insert_statement(w)->rows_delivered, static_cast<uint64_t>(c.rows));
        close(w);
        EXPECT_EQ(rows_of("INS_B").size(), static_cast<size_t>(c.rows));
    }
}

TEST_F(InsertRowTest, FailingRowsAreSkippedWithinTheErrorLimit) {
    try_sql("DROP TABLE INS_E");
    run_sql("CREATE TABLE INS_E (N NUMBER PRIMARY KEY)");
    // Keys 3 and 7 are there already, so two of the ten rows sent below break the primary key.
    run_sql("INSERT INTO INS_E VALUES (3)");
    run_sql("INSERT INTO INS_E VALUES (7)");
    SuiteWrite* w = open_existing("INS_E", "INSERTBUFF=10 ERROR_LIMIT=5");
    // Rows 1 to 9 are just stored and succeed. Row 10 fills the buffer and runs the array, so it
    // alone returns the status for the duplicates 3 and 7.
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(hex(insert(w, {num(i)})), i < 10 ? hex(0) : hex(0x8002580C)) << i;
    ASSERT_EQ(array_executes.size(), 1u);
    // The budget is what is left of ERROR_LIMIT: 5 with no errors so far.
    EXPECT_EQ(array_executes[0].budget, 5);
    EXPECT_EQ(array_executes[0].errors, 2);
    EXPECT_EQ(w->table.table->errors_so_far, 2u);
    // The count takes in the two refused rows as well: 10 were sent and 8 were stored.
    EXPECT_EQ(w->table.table->rows_processed, 10u);
    // Native code -1 is ORA-00001, the violated unique constraint.
    EXPECT_EQ(w->table.table->error.native_code, -1);
    EXPECT_EQ(request_flags(w) & kRequestRowCallbackFailed, 0u) << "a failed array execute is not a failed call";
    // The buffer is emptied even after errors; otherwise the good rows would be sent a second
    // time.
    EXPECT_EQ(insert_statement(w)->rows_in_buffer, 0u);
    EXPECT_NE(host_status_text(host, 0x8002580C).find("ORA-00001"), std::string::npos);

    // The next budget counts the errors so far.
    for (int i = 11; i <= 20; ++i) ASSERT_EQ(hex(insert(w, {num(i)})), hex(0));
    ASSERT_EQ(array_executes.size(), 2u);
    // Two errors are used up, so 5 - 2 = 3 remain for the second array.
    EXPECT_EQ(array_executes[1].budget, 3);
    ASSERT_EQ(hex(suite_write_commit(w)), hex(0));
    close(w);
    // The 2 rows from the start, 8 of the first ten and the second ten make 20.
    EXPECT_EQ(rows_of("INS_E").size(), 20u);
}

// ---------------------------------------------------------------------------
// Values.
// ---------------------------------------------------------------------------

TEST_F(InsertRowTest, ValuesGoInByTheirTypesAndComeBackTheSame) {
    SuiteWrite* w = created("INS_V", {number("N", 8), number("F", 10, 3), text("S", 12), datetime("D", "DATE", 9),
                                      datetime("DT", "DATETIME", 20), datetime("TS", "DATETIME", 26, 3),
                                      reference("R", 10)},
                            "INSERTBUFF=2");
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so hours, minutes and seconds all differ
    // and a swap would show. The 0.25 added for TS fits its 3 decimals.
    const double dt = k1Jan2000 * 86400 + 3723;
    ASSERT_EQ(hex(insert(w, {num(1), num(2.5), str("hello   "), num(k1Jan2000), num(dt), num(dt + 0.25), str("ref")})),
              hex(0));
    // This row fills the buffer of 2. Its N is set, as the rows are read back in the order of N.
    ASSERT_EQ(hex(insert(w, {num(2), missing(), str(""), missing(), missing(), missing(), str("")})), hex(0));
    ASSERT_EQ(hex(suite_write_commit(w)), hex(0));
    close(w);

    std::vector<SuiteRow> rows = rows_of("INS_V", "N");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1].number, 2.5);
    EXPECT_EQ(readtest::trimmed(rows[0][2].text), "hello");
    EXPECT_EQ(rows[0][3].number, k1Jan2000 * 86400) << "a DATE column reads back as a datetime";
    EXPECT_EQ(rows[0][4].number, dt);
    EXPECT_DOUBLE_EQ(rows[0][5].number, dt + 0.25);
    EXPECT_EQ(readtest::trimmed(rows[0][6].text), "ref");
    // Column 0 holds the key, and 2 and 6 are character columns, so the check covers the numeric,
    // date and datetime columns.
    for (int i : {1, 3, 4, 5}) EXPECT_TRUE(rows[1][i].missing) << "column " << i << " of a row of missing values";
}

// One column's conversion into the bind arrays, seen in row 0 of the arrays
// before anything is executed.
struct ConversionCase {
    const char* name;
    uint16_t external_type;
    uint16_t data_size;
    uint32_t width;
    const char* dataset;
    // The raw value is given with its blanks, since the tests are about how trailing blanks are
    // cut, kept or seen as a missing value.
    std::string value;     // the suite's character value (blank padded to 8)
    int16_t indicator;
    // Some of these hold zero bytes, so such strings are built with an explicit length; a plain
    // literal would end at the first zero.
    std::string bytes;     // the value slot's first bytes (prefix included)
};

TEST_F(InsertRowTest, CharacterValuesConvertByExternalType) {
    const std::string pad8 = "        ";
    // The room for characters depends on the type. Type 5 loses one byte of the width to the
    // terminating zero, so width 4 gives abc. Type 94 loses four to its length prefix, so width 7
    // gives abc too. Type 1 is cut at the data size and has its length in a separate array, while
    // type 96 is filled with blanks to the full width, here 6 + 4 = 10 bytes.
    const ConversionCase cases[] = {
        {"varchar trims", 1, 8, 8, "", "ab      ", 0, "ab"},
        {"varchar cut to size", 1, 3, 8, "", "abcdefgh", 0, "abc"},
        {"varchar blank, rule YES", 1, 8, 8, "MISSING_AS_NULL=YES", pad8, -1, ""},
        {"varchar blank, missing text", 1, 8, 8, "MISSING_CHAR_TEXT='?'", pad8, 0, "?"},
        {"char keeps blanks, pads", 96, 6, 10, "", "ab      ", 0, std::string("ab    ") + "    "},
        {"char blank, rule YES", 96, 6, 10, "MISSING_AS_NULL=YES", pad8, -1, ""},
        {"string cut to width - 1", 5, 8, 4, "", "abcdefgh", 0, std::string("abc") + '\0'},
        {"string blank, missing text", 5, 8, 6, "MISSING_CHAR_TEXT='?'", pad8, 0, std::string("?") + '\0'},
        {"long varchar cut to width - 4", 94, 8, 7, "", "abcdefgh", 0, std::string("\x03\0\0\0abc", 7)},
        {"varraw blank is NULL", 15, 8, 10, "MISSING_CHAR_TEXT='?'", pad8, -1, ""},
        {"varraw prefix", 15, 8, 10, "", "ab      ", 0, std::string("\x02\0ab", 4)},
        {"long varraw prefix", 95, 8, 12, "", "abc     ", 0, std::string("\x03\0\0\0abc", 7)},
    };
    for (const ConversionCase& c : cases) {
        SuiteWrite* w = created("INS_C", {text("A", 8)}, std::string("INSERTBUFF=4 ") + c.dataset);
        // The column is changed after the table is made but before the first insert, which opens
        // the statement and sets up its binds.
        CliColumn* k = column(w, 0);
        k->external_type = c.external_type;
        k->data_size = c.data_size;
        k->buffer_length = c.width;
        ASSERT_EQ(hex(insert(w, {str(c.value)})), hex(0)) << c.name;
        // The buffer holds 4 rows and has one, so row 0 is still in the arrays as the conversion
        // left it.
        const CliColumn& b = insert_statement(w)->binds.columns[0];
        EXPECT_EQ(b.indicators[0], c.indicator) << c.name;
        // With indicator -1 the value is NULL and its bytes have no meaning, so they are not
        // compared.
        if (c.indicator == 0) {
            EXPECT_EQ(std::string(static_cast<const char*>(b.value), c.bytes.size()), c.bytes) << c.name;
            if (c.external_type == 1) {
                EXPECT_EQ(b.lengths[0], c.bytes.size()) << c.name;
            }
        }
        close(w, kCloseRollbackMask);
    }
}

TEST_F(InsertRowTest, MissingCharacterRuleFollowsNullability) {
    try_sql("DROP TABLE INS_M");
    run_sql("CREATE TABLE INS_M (N NUMBER, A VARCHAR2(4), B VARCHAR2(4) NOT NULL)");
    struct Case {
        const char* dataset;
        const char* a;  // what the nullable column holds (~: NULL)
        const char* b;  // the NOT NULL column
    };
    // YES makes a blank value NULL in both columns, which B refuses. ZEL does so where the column
    // allows NULL and puts the replacement text in the NOT NULL column. Without the option the
    // text goes into both.
    const Case cases[] = {
        {"MISSING_AS_NULL=YES MISSING_CHAR_TEXT='-'", "~", "~"},
        {"MISSING_AS_NULL=ZEL MISSING_CHAR_TEXT='-'", "~", "-"},
        {"MISSING_CHAR_TEXT='-'", "-", "-"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // With a buffer of one row, the insert itself returns the error of its execute, not a
        // later commit.
        SuiteWrite* w = open_existing("INS_M", std::string("INSERTBUFF=1 ERROR_LIMIT=1 ") + c.dataset);
        const Status s = insert(w, {num(++n), str("    "), str("    ")});
        if (std::string(c.b) == "~") {
            EXPECT_EQ(hex(s), hex(0x8002580C)) << c.dataset;
            // Native code -1400 is the refusal of a NULL in a NOT NULL column.
            EXPECT_EQ(w->table.table->error.native_code, -1400) << c.dataset;
        } else {
            EXPECT_EQ(hex(s), hex(0)) << c.dataset;
        }
        suite_write_commit(w);
        close(w);
        // The refused row is not in the table, so there is nothing to read back.
        if (std::string(c.b) == "~") continue;
        auto* open = new OpenRead;
        ReadSetup setup;
        // NVL turns a NULL into ~, which keeps it apart from a blank text. B is not read back;
        // that its row was accepted shows it was not NULL.
        setup.query = "SELECT NVL(A, '~') AS A FROM INS_M WHERE N = " + std::to_string(n);
        ASSERT_EQ(hex(open_read("INS_M", setup, open)), hex(0));
        std::vector<SuiteRow> got = fetch_all(open);
        finish(open);
        delete open;
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(readtest::trimmed(got[0][0].text), c.a) << c.dataset;
    }
}

TEST_F(InsertRowTest, MissingNumbersOfEveryKindAreNull) {
    SuiteWrite* w = created("INS_N", {number("N", 8), datetime("D", "DATE", 9), datetime("T", "DATETIME", 26, 6)},
                            "INSERTBUFF=4");
    // The missing number is a NaN, and tests for one fixed bit pattern would let this other one
    // through as a value.
    const double other_missing = std::nan("");  // any value with all exponent bits set
    SuiteValue v;
    v.number = other_missing;
    ASSERT_EQ(hex(insert(w, {missing(), v, missing()})), hex(0));
    const CliColumnSet& binds = insert_statement(w)->binds;
    // The row stays in the buffer of 4, so its indicators can be read before an execute.
    for (uint32_t i = 0; i < binds.count; ++i) EXPECT_EQ(binds.columns[i].indicators[0], -1) << i;
    close(w, kCloseRollbackMask);
}

// ---------------------------------------------------------------------------
// Identity texts and the target-type check.
// ---------------------------------------------------------------------------

TEST_F(InsertRowTest, IdentityTextNamingNoColumnFailsTheFirstRow) {
    try_sql("DROP TABLE INS_I");
    run_sql("CREATE TABLE INS_I (N NUMBER)");
    // The table has no column of that name. The insert finds this before it opens a statement, so
    // the row is not sent.
    SuiteWrite* w = open_existing("INS_I", "OR_IDENTITY_COLS=(NOSUCH=1)");
    Status s = insert(w, {num(1)});
    EXPECT_EQ(hex(s), hex(0x80025813));
    EXPECT_EQ(host_status_text(host, s), "Column NOSUCH was not found.");
    EXPECT_EQ(insert_statement(w), nullptr) << "nothing was opened";
}

TEST_F(InsertRowTest, TypeCheckNarrowsBindColumnsToTheTable) {
    struct Case {
        const char* type;
        uint16_t oracle_type;
        uint16_t data_size;
        uint32_t width;
        Status result;
    };
    // The suite column is 200 characters wide and COLUMN_TYPES gives the table another type.
    // CHAR(5) brings its own type and size. RAW(4) is sent as characters, two hexadecimal digits a
    // byte, so 4 bytes need 8 and a slot of 9. VARCHAR2(300) is wider than the value, and the bind
    // keeps 200. NUMBER cannot take the text column and is refused.
    const Case cases[] = {
        {"'CHAR(5)'", 96, 5, 0, 0},
        {"'RAW(4)'", 1, 8, 9, 0},
        {"'VARCHAR2(300)'", 1, 200, 200, 0},
        {"NUMBER", 1, 200, 200, static_cast<Status>(0x8002581A)},
    };
    for (const Case& c : cases) {
        SuiteWrite* w = created("INS_K", {text("A", 200)},
                                std::string("CHECK_TYPES=YES INSERTBUFF=4 COLUMN_TYPES=(A=") + c.type + ")");
        Status s = insert(w, {str("abc")});
        EXPECT_EQ(hex(s), hex(c.result)) << c.type;
        if (c.result != 0) {
            EXPECT_EQ(host_status_text(host, s), "The type of column A does not match the table.");
            EXPECT_NE(request_flags(w) & kRequestRowCallbackFailed, 0u);
            EXPECT_EQ(insert_statement(w), nullptr) << "the call that opened it closed it";
        } else {
            const CliColumn& b = insert_statement(w)->binds.columns[0];
            EXPECT_EQ(b.oracle_type, c.oracle_type) << c.type;
            EXPECT_EQ(b.data_size, c.data_size) << c.type;
            // A width of 0 in the table of cases means that the slot width is not checked.
            if (c.width != 0) {
                EXPECT_EQ(b.buffer_length, c.width) << c.type;
            }
        }
        close(w, kCloseRollbackMask);
    }
}

// ---------------------------------------------------------------------------
// Failures.
// ---------------------------------------------------------------------------

TEST_F(InsertRowTest, FailuresOfTheOpeningCallCloseTheStatementAndMarkTheCall) {
    struct Case {
        int slot;
        Status result;
    };
    // The first case fails before a statement is prepared, the second after it, so the second also
    // shows that a prepared statement is closed.
    const Case cases[] = {{kCliSlotPrepare, static_cast<Status>(0x80025805)},
                          {kCliSlotBindColumns, static_cast<Status>(0x8002580E)}};
    for (const Case& c : cases) {
        SuiteWrite* w = created("INS_F", {number("N", 8)}, "INSERTBUFF=2");
        probe_.install(host_kernel(host), connection());
        probe_.fail_slot = c.slot;
        probe_.fail_result = -1;
        EXPECT_EQ(hex(insert(w, {num(1)})), hex(c.result));
        EXPECT_NE(request_flags(w) & kRequestRowCallbackFailed, 0u);
        EXPECT_EQ(insert_statement(w), nullptr);
        // The probe has to go before the retry, or the same call would fail again.
        probe_.remove();
        // The failed call leaves its flag set, so the test takes it off before the retry.
        w->table.table->request_flags &= ~kRequestRowCallbackFailed;
        EXPECT_EQ(hex(insert(w, {num(2)})), hex(0)) << "the next call starts afresh";
        ASSERT_EQ(hex(suite_write_commit(w)), hex(0));
        close(w);
        // The row with 1 was lost with the failed call; the one row found is the retry.
        EXPECT_EQ(rows_of("INS_F").size(), 1u);
    }
}

TEST_F(InsertRowTest, ColumnCountThatChangesIsRefused) {
    SuiteWrite* w = created("INS_X", {number("N", 8), number("M", 8)}, "INSERTBUFF=4");
    // The first insert opens the statement for two columns, and later calls are held to that
    // count.
    ASSERT_EQ(hex(insert(w, {num(1), num(2)})), hex(0));
    w->table.table->columns->visible_count = 1;
    EXPECT_EQ(hex(insert(w, {num(1)})), hex(0x80025821));
    EXPECT_NE(request_flags(w) & kRequestRowCallbackFailed, 0u);
    EXPECT_NE(insert_statement(w), nullptr) << "only the opening call closes the statement";
    // The count is put back so that the close sees the list as it was built.
    w->table.table->columns->visible_count = 2;
    close(w, kCloseRollbackMask);
}

TEST_F(InsertRowTest, BulkLoadOnAnExistingTablePreparesNoInsert) {
    try_sql("DROP TABLE INS_L");
    run_sql("CREATE TABLE INS_L (N NUMBER)");
    SuiteWrite* w = open_existing("INS_L", "SQLLDR=YES BL_SUPPRESS_ACTUAL_LOAD=YES BL_DEFAULT_DIR='" +
                                               make_temp_dir() + "/'");
    probe_.install(host_kernel(host), connection());
    EXPECT_EQ(hex(insert(w, {num(1)})), hex(0));
    EXPECT_EQ(probe_.count(kCliSlotPrepare), 0);
    EXPECT_NE(table_flags(w) & kTableBulkIntoExisting, 0u);
    EXPECT_NE(table_flags(w) & kTableBulkLoadPrepared, 0u);
    EXPECT_EQ(request_flags(w) & kRequestRowCallbackFailed, 0u);
    EXPECT_NE(insert_statement(w), nullptr);
    probe_.remove();
    EXPECT_EQ(hex(close(w)), hex(0)) << "a suppressed load runs nothing";
}

TEST_F(InsertRowTest, PrepareAndExecuteAreTracedWithTheirStatementNumbers) {
    SuiteWrite* w = created("INS_TR", {number("N", 8)}, "INSERTBUFF=2");
    // Drops the lines written while the table was made, so that the comparison below starts with
    // the first insert.
    host_clear_sinks(host);
    TraceSettings& trace = host_kernel(host)->trace;
    trace.sql_text[0] = 1;
    trace.dbms_call = 1;
    // With the counter at 40 the prepare gets number 40 and the execute 41, whatever ran before.
    engine_set_slot_u32(engine.engine, kSlotSqlStatementCounter, 40);
    // The first row prepares the INSERT; the second fills the buffer of 2 and executes it. Both
    // trace lines therefore come from these two calls, without a commit.
    ASSERT_EQ(hex(insert(w, {num(1)})), hex(0));
    ASSERT_EQ(hex(insert(w, {num(2)})), hex(0));
    // Tracing is switched off before the lines are read, so that the close adds nothing of its
    // own.
    trace.sql_text[0] = 0;
    trace.dbms_call = 0;
    const std::vector<std::string> lines = traces();
    // The execute has a number of its own, and the line after it names the prepared statement,
    // ORACLE_40, that it ran.
    const std::vector<std::string> expected = {
        " ", "ORACLE_40: Prepared: on connection " + std::to_string(library_->request->connection_number),
        "INSERT  INTO INS_TR (N) VALUES (:N)", " ", "ORACLE:  INSERTBUFF option value set to 2", " ",
        "ORACLE_41: Executed: on connection " + std::to_string(library_->request->connection_number),
        "INSERT statement  ORACLE_40", " "};
    // Lines with orubuf are left out, since the test is about the statement numbers and their
    // order.
    std::vector<std::string> got;
    for (const std::string& l : lines)
        if (l.find("ORACLE: orubuf") == std::string::npos) got.push_back(l);
    EXPECT_EQ(got, expected);
    close(w, kCloseRollbackMask);
}

}  // namespace
}  // namespace writetest
