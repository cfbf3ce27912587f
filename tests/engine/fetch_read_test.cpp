// Whole reads of real tables through the engine vector: row counts against
// rows per fetch, the suite's values of every Oracle type, NULLs, CHAR
// padding, truncation, the year rules, by-reference columns, re-executes,
// failures and the per-row yield.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/host_calls.h"
#include "engine/core/option_indexes.h"
#include "engine/read/row_conversion.h"
#include "tests/engine/read_fixture.h"

namespace readtest {
namespace {

// Dates are days from 1 January 1960 and datetimes are seconds from the same day, so a day number
// times kDay gives midnight as a datetime.
constexpr double kDay = 86400.0;
constexpr double k1Jan2000 = 14610;
// 378 years of 365 days are 137970. The leap days from 1584 to 1956 add 91, since 1700, 1800 and
// 1900 are not leap years, which gives 138061 days before 1960.
constexpr double k1Jan1582 = -138061;

// These reads fetch directly, so that the probe in the client-call vector
// sees every fetch; the read-ahead ring has tests of its own.
class DirectReadTest : public ReadTest {
protected:
    void SetUp() override {
        config.environment["ZEL_BRIDGE_PIPELINEREAD"] = std::string("OFF");
        ReadTest::SetUp();
    }
};

class FetchReadTest : public DirectReadTest {};

// ---------------------------------------------------------------------------
// Row counts and rows per fetch.
// ---------------------------------------------------------------------------

struct CountCase {
    // The test compares this with the rows received and with the statement's own count of
    // delivered rows.
    int64_t rows;
    int32_t buffsize;  // 0: the defaults and the memory rule
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of CountCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.rows << " rows, BUFFSIZE " << c.buffsize; }

class FetchCountTest : public DirectReadTest, public ::testing::WithParamInterface<CountCase> {};

// Every row comes once, in order; the last batch comes with "no more data"
// and an exactly full last batch costs one more fetch; a call after the end
// answers 2049 without fetching.
TEST_P(FetchCountTest, EveryRowIsDeliveredOnceAndTheEndCostsNoExtraFetch) {
    const CountCase c = GetParam();
    make_numbered_table("NUMBERS", c.rows);
    OpenRead open;
    ReadSetup setup;
    // With 0 the option is left out altogether, and the number of rows per fetch is whatever the
    // engine chooses.
    if (c.buffsize > 0) setup.dataset_options = "BUFFSIZE=" + std::to_string(c.buffsize);
    ASSERT_EQ(hex(open_read("NUMBERS", setup, &open)), hex(0));
    // Read from the opened statement, since the default cases have no number of their own; the
    // expected fetch count below is worked out from it.
    const uint32_t per_fetch = read_statement(open.table)->rows_per_buffer;
    if (c.buffsize > 0) {
        EXPECT_EQ(per_fetch, static_cast<uint32_t>(c.buffsize));
    }
    // The probe goes in after the open, so it sees none of the calls that prepared the statement
    // and counts the reading alone.
    probe_.install(host_kernel(host), connection());

    std::vector<SuiteRow> rows = fetch_all(&open);
    ASSERT_EQ(static_cast<int64_t>(rows.size()), c.rows);
    for (int64_t i = 0; i < c.rows; ++i) {
        // ASSERT ends the test at the first wrong row; with 10000 rows an EXPECT could flood the
        // log.
        ASSERT_EQ(rows[i][0].number, static_cast<double>(i + 1)) << "row " << i;
        ASSERT_EQ(trimmed(rows[i][1].text), "ROW" + std::to_string(i + 1)) << "row " << i;
    }
    // 250 rows at 7 a fetch make 35 full batches and a last one of 5, so 36 fetches. 250 at 250
    // make 2, because the full batch does not yet show the end. An empty table takes 1.
    const int64_t full = c.rows / per_fetch;
    const int64_t expected_fetches = full + 1;  // the partial (or empty) batch that ends the data
    EXPECT_EQ(probe_.count(kCliSlotFetch), expected_fetches);

    SuiteRow row;
    // fetch_all has already met the end, so this is a repeated call. It must give the same answer
    // from the statement's own state and leave the probe's count alone.
    EXPECT_EQ(suite_read_next(&open.read, &row), kResultEndOfData);
    EXPECT_EQ(probe_.count(kCliSlotFetch), expected_fetches) << "the end is answered without a fetch";
    EXPECT_EQ(read_statement(open.table)->rows_delivered, static_cast<uint64_t>(c.rows));
    finish(&open);
}

// The pairs cover an empty table, a batch larger than the table, an exact fit, a remainder and one
// row per fetch, since the end of data shows up differently in each.
INSTANTIATE_TEST_SUITE_P(RowsAndBuffers, FetchCountTest,
                         ::testing::Values(CountCase{0, 0}, CountCase{0, 1}, CountCase{1, 1}, CountCase{1, 250},
                                           CountCase{250, 250}, CountCase{250, 7}, CountCase{250, 1000},
                                           CountCase{10000, 0}, CountCase{10000, 250}, CountCase{10000, 1},
                                           CountCase{10000, 3333}, CountCase{10000, 10000}),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique. Rows and buffer size together give
                             // that, for example 250_rows_buffsize_7.
                             return std::to_string(info.param.rows) + "_rows_buffsize_" +
                                    (info.param.buffsize > 0 ? std::to_string(info.param.buffsize) : "default");
                         });

// ---------------------------------------------------------------------------
// Every Oracle type into the suite's values.
// ---------------------------------------------------------------------------

const char kAllTypes[] =
    "V VARCHAR2(10), C CHAR(5), N NUMBER(10,2), F NUMBER, BD BINARY_DOUBLE, D DATE, "
    "TS TIMESTAMP(6), TZ TIMESTAMP WITH TIME ZONE, LT TIMESTAMP WITH LOCAL TIME ZONE, "
    "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY TO SECOND, R RAW(4), CL CLOB, BL BLOB";
// Oracle turns the strings for the RAW and BLOB columns from hex into bytes, so '01FF' is stored
// as two bytes and 'ABCD' as AB CD.
const char kAllValues[] =
    "INSERT INTO ALLT VALUES ('abc', 'ab', 12.5, -7, 1.25, "
    "TO_DATE('2000-01-01 13:30:05', 'YYYY-MM-DD HH24:MI:SS'), TIMESTAMP '2000-01-01 12:00:00.25', "
    "TIMESTAMP '2000-01-01 12:00:00', TIMESTAMP '2000-01-01 12:00:00', NUMTOYMINTERVAL(27, 'MONTH'), "
    "NUMTODSINTERVAL(86401.5, 'SECOND'), '01FF', 'long text', 'ABCD')";

TEST_F(FetchReadTest, EveryTypeBecomesTheSuitesValue) {
    fresh_table("ALLT", kAllTypes);
    ASSERT_EQ(run_sql(kAllValues), 0);
    SuiteReadResult result;
    Status s = read_all("ALLT", "", &result);
    ASSERT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    // The loop below indexes columns and row by position, so both sizes must be right before it
    // starts.
    ASSERT_EQ(result.columns.size(), 14u);
    ASSERT_EQ(result.rows.size(), 1u);
    const SuiteRow& row = result.rows[0];

    struct Expected {
        const char* name;
        uint8_t kind;
        double number;       // kind 1
        std::string text;    // kind 2, the whole field
    };
    // The entries stand in the order of the table's columns. The character texts include the
    // blanks up to the field width, 32767 for both LOBs. Intervals are plain numbers: 27 months,
    // and 86401.5 seconds for one day and 1.5 seconds. The empty text of TZ means that its value
    // is checked separately.
    const Expected expected[] = {
        {"V", kBindKindCharacter, 0, "abc       "},
        {"C", kBindKindCharacter, 0, "ab   "},
        {"N", kBindKindNumeric, 12.5, ""},
        {"F", kBindKindNumeric, -7, ""},
        {"BD", kBindKindNumeric, 1.25, ""},
        {"D", kBindKindNumeric, k1Jan2000 * kDay + 13 * 3600 + 30 * 60 + 5, ""},
        {"TS", kBindKindNumeric, k1Jan2000 * kDay + 12 * 3600 + 0.25, ""},
        {"TZ", kBindKindCharacter, 0, ""},
        {"LT", kBindKindNumeric, k1Jan2000 * kDay + 12 * 3600, ""},
        {"YM", kBindKindNumeric, 27, ""},
        {"DS", kBindKindNumeric, 86401.5, ""},
        {"R", kBindKindCharacter, 0, std::string("\x01\xFF  ", 4)},
        {"CL", kBindKindCharacter, 0, "long text" + std::string(32767 - 9, ' ')},
        {"BL", kBindKindCharacter, 0, std::string("\xAB\xCD", 2) + std::string(32767 - 2, ' ')},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(result.columns[i].name, e.name);
        EXPECT_EQ(result.columns[i].kind, e.kind);
        // A value can be right and still carry a wrong flag, so both flags are checked for each
        // type, including those whose text is not compared.
        EXPECT_FALSE(row[i].missing);
        EXPECT_FALSE(row[i].cut);
        if (e.kind == kBindKindNumeric) {
            EXPECT_DOUBLE_EQ(row[i].number, e.number);
        } else if (!e.text.empty()) {
            EXPECT_EQ(row[i].text, e.text);
        }
    }
    // TIMESTAMP WITH TIME ZONE comes as Oracle's text of the value.
    EXPECT_EQ(row[7].text.substr(0, 9), "01-JAN-00");
}

TEST_F(FetchReadTest, NullsBecomeBlanksAndMissingValues) {
    fresh_table("ALLT", kAllTypes);
    // Columns left out of the insert take their default, which is NULL here, so this one row
    // covers every type.
    ASSERT_EQ(run_sql("INSERT INTO ALLT (V) VALUES (NULL)"), 0);
    SuiteReadResult result;
    ASSERT_EQ(hex(read_all("ALLT", "", &result)), hex(0));
    ASSERT_EQ(result.rows.size(), 1u);
    for (size_t i = 0; i < result.columns.size(); ++i) {
        const SuiteColumn& column = result.columns[i];
        const SuiteValue& v = result.rows[0][i];
        SCOPED_TRACE(column.name);
        // A NULL and a failed conversion both give the missing value for numbers; the flag is what
        // keeps them apart.
        EXPECT_FALSE(v.cut) << "a NULL is no conversion failure";
        if (column.kind == kBindKindNumeric) {
            EXPECT_TRUE(v.missing);
            // Comparing the numbers would fail for any NaN, so the exact bit pattern is compared.
            uint64_t bits;
            std::memcpy(&bits, &v.number, sizeof bits);
            EXPECT_EQ(bits, kMissingValueBits);
        } else {
            // The blanks run over the whole column length, so no byte of an earlier row could
            // remain in the field.
            EXPECT_EQ(v.text, std::string(static_cast<size_t>(column.length), ' '));
        }
    }
}

TEST_F(FetchReadTest, CharIsBlankPaddedAndVarcharPaddedToTheSuitesWidth) {
    fresh_table("PADS", "C CHAR(6), V VARCHAR2(6)");
    // Oracle itself pads the CHAR value to 6 when it is stored, while the VARCHAR2 value arrives
    // with 2 characters and is padded on the way into the row. Both must look the same in the end.
    ASSERT_EQ(run_sql("INSERT INTO PADS VALUES ('ab', 'ab')"), 0);
    ASSERT_EQ(run_sql("INSERT INTO PADS VALUES ('abcdef', 'abcdef')"), 0);
    SuiteReadResult result;
    ASSERT_EQ(hex(read_all("PADS", "", &result)), hex(0));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0][0].text, "ab    ");
    EXPECT_EQ(result.rows[0][1].text, "ab    ");
    EXPECT_EQ(result.rows[1][0].text, "abcdef");
    EXPECT_EQ(result.rows[1][1].text, "abcdef");
}

// A CHAR type narrower than the column: Oracle cuts the value and says so;
// the value is delivered cut and the conversion flag is set.
TEST_F(FetchReadTest, TruncationByOracleSetsTheConversionFlag) {
    fresh_table("CUTS", "V VARCHAR2(10)");
    ASSERT_EQ(run_sql("INSERT INTO CUTS VALUES ('ABCDEFGHIJ')"), 0);
    ASSERT_EQ(run_sql("INSERT INTO CUTS VALUES ('ABC')"), 0);
    SuiteReadResult result;
    // The option asks for V as CHAR(4), so the client's buffer is too short for the ten-character
    // value. The cut then happens in Oracle, and not in the copy into the row.
    Status s = read_all("CUTS", "DBZELTYPE=(V='CHAR(4)')", &result);
    ASSERT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0][0].text, "ABCD");
    EXPECT_TRUE(result.rows[0][0].cut);
    // The second row fits into 4 bytes and is only padded. Its flag must be clear again although
    // the row before it set the same item's flag.
    EXPECT_EQ(result.rows[1][0].text, "ABC ");
    EXPECT_FALSE(result.rows[1][0].cut);
}

// A ROWID comes as NUL-terminated text, 18 characters in the suite's row.
TEST_F(FetchReadTest, RowidsComeAsText) {
    make_numbered_table("RIDS", 2);
    OpenRead open;
    ReadSetup setup;
    // ROWID is no stored column of the table, so it can be selected only through a query of its
    // own.
    setup.query = "SELECT ROWID, N FROM RIDS";
    Status s = open_read("RIDS", setup, &open);
    ASSERT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    const CliColumn& rowid = read_statement(open.table)->select_list.columns[0];
    EXPECT_EQ(rowid.external_type, kDefineTypeRowidText);
    std::vector<SuiteRow> rows = fetch_all(&open);
    ASSERT_EQ(rows.size(), 2u);
    const SuiteColumn column = suite_read_columns(open.table)[0];
    EXPECT_EQ(column.kind, kBindKindCharacter);
    for (const SuiteRow& row : rows) {
        // The text has the full column width, so the check for an empty value has to trim the
        // blanks first.
        EXPECT_EQ(row[0].text.size(), static_cast<size_t>(column.length));
        EXPECT_FALSE(trimmed(row[0].text).empty());
        EXPECT_EQ(row[0].text.find('\0'), std::string::npos) << "the NUL is not copied";
    }
    // Two rows of one table have different ROWIDs; equal texts would mean that one slot was read
    // twice.
    EXPECT_NE(rows[0][0].text, rows[1][0].text);
    finish(&open);
}

// ---------------------------------------------------------------------------
// Dates, timestamps and intervals.
// ---------------------------------------------------------------------------

TEST_F(FetchReadTest, DatesBeforeTheSuitesCalendarAreMissingAndFlagged) {
    fresh_table("OLD", "D DATE, TS TIMESTAMP");
    // The first insert is the last day that is refused and the second the first that is accepted,
    // each as DATE and as TIMESTAMP, so both conversions are held to the same limit.
    ASSERT_EQ(run_sql("INSERT INTO OLD VALUES (TO_DATE('1581-12-31', 'YYYY-MM-DD'), TIMESTAMP '1581-12-31 23:59:59')"),
              0);
    ASSERT_EQ(run_sql("INSERT INTO OLD VALUES (TO_DATE('1582-01-01', 'YYYY-MM-DD'), TIMESTAMP '1582-01-01 00:00:01')"),
              0);
    ASSERT_EQ(run_sql("INSERT INTO OLD VALUES (TO_DATE('1500-06-01', 'YYYY-MM-DD'), TIMESTAMP '1066-10-14 09:00:00')"),
              0);
    SuiteReadResult result;
    ASSERT_EQ(hex(read_all("OLD", "", &result)), hex(0));
    ASSERT_EQ(result.rows.size(), 3u);
    // Rows 0 and 2 lie before 1582 and must be both missing and flagged. The read itself goes on,
    // so the valid row between them still arrives.
    for (size_t r : {0u, 2u}) {
        for (size_t c = 0; c < 2; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_TRUE(result.rows[r][c].missing);
            EXPECT_TRUE(result.rows[r][c].cut);
        }
    }
    EXPECT_DOUBLE_EQ(result.rows[1][0].number, k1Jan1582 * kDay);
    // One second after midnight on the first valid day: -138061 * 86400 + 1 = -11928470399.
    // Datetimes before 1960 are negative but still count forwards.
    EXPECT_DOUBLE_EQ(result.rows[1][1].number, k1Jan1582 * kDay + 1);
    EXPECT_FALSE(result.rows[1][0].cut);
}

// ZELDATEFMT makes DATE and TIMESTAMP columns dates or times; the value
// follows the date class that ZELGATE took from the format.
TEST_F(FetchReadTest, TheDateClassOfTheFormatChoosesTheValue) {
    fresh_table("DAYS", "D DATE, TS TIMESTAMP(3)");
    ASSERT_EQ(run_sql("INSERT INTO DAYS VALUES (TO_DATE('2000-01-01 13:30:05', 'YYYY-MM-DD HH24:MI:SS'), "
                      "TIMESTAMP '2000-01-01 06:00:00.5')"),
              0);
    struct Case {
        const char* zeldatefmt;
        int32_t date_class;
        double date, timestamp;
    };
    // DATE keeps the day number and drops the time. TIME keeps the seconds since midnight and
    // drops the day, so 06:00:00.5 gives 21600.5.
    const Case cases[] = {
        {"DATE", kDateClassDate, k1Jan2000, k1Jan2000},
        {"TIME", kDateClassTime, 13 * 3600 + 30 * 60 + 5, 6 * 3600 + 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeldatefmt);
        // The variable must be set before read_all, because the date class is settled while the
        // table is opened and not row by row.
        host_set_env(host, "ZELDATEFMT", std::string(c.zeldatefmt));
        SuiteReadResult result;
        ASSERT_EQ(hex(read_all("DAYS", "", &result)), hex(0));
        ASSERT_EQ(result.rows.size(), 1u);
        EXPECT_EQ(result.columns[0].date_class, c.date_class);
        EXPECT_DOUBLE_EQ(result.rows[0][0].number, c.date);
        EXPECT_DOUBLE_EQ(result.rows[0][1].number, c.timestamp);
    }
    // Takes the setting back after the loop, so that later reads on this host get their usual date
    // class.
    host_set_env(host, "ZELDATEFMT", std::nullopt);
}

TEST_F(FetchReadTest, IntervalsBecomeMonthsAndSeconds) {
    fresh_table("SPANS", "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY(3) TO SECOND(3)");
    ASSERT_EQ(run_sql("INSERT INTO SPANS VALUES (NUMTOYMINTERVAL(27, 'MONTH'), NUMTODSINTERVAL(86401, 'SECOND'))"), 0);
    // A negative interval is negative in every part: -14 months is minus 1 year 2 months, and
    // -90061.25 seconds is minus 1 day, 1 hour, 1 minute and 1.25 seconds. A conversion that
    // applied the sign to the leading part alone would give another total.
    ASSERT_EQ(run_sql("INSERT INTO SPANS VALUES (NUMTOYMINTERVAL(-14, 'MONTH'), NUMTODSINTERVAL(-90061.25, 'SECOND'))"),
              0);
    SuiteReadResult result;
    ASSERT_EQ(hex(read_all("SPANS", "", &result)), hex(0));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(result.rows[0][0].number, 27);
    EXPECT_DOUBLE_EQ(result.rows[0][1].number, 86401);
    EXPECT_DOUBLE_EQ(result.rows[1][0].number, -14);
    EXPECT_DOUBLE_EQ(result.rows[1][1].number, -90061.25);
}

// ---------------------------------------------------------------------------
// By-reference values.
// ---------------------------------------------------------------------------

// With character semantics a VARCHAR2 column is kept by reference: the row
// holds the address of the text in the row array and its length, -1 for
// NULL.
TEST_F(FetchReadTest, ByReferenceColumnsPointAtTheRowArray) {
    fresh_table("REFS", "V VARCHAR2(8), C CHAR(3)");
    ASSERT_EQ(run_sql("INSERT INTO REFS VALUES ('hello', 'ab')"), 0);
    ASSERT_EQ(run_sql("INSERT INTO REFS VALUES (NULL, NULL)"), 0);
    OpenRead open;
    ReadSetup setup;
    // This switch makes the VARCHAR2 item by-reference; the CHAR column in the same row keeps its
    // ordinary kind.
    setup.character_semantics = true;
    ASSERT_EQ(hex(open_read("REFS", setup, &open)), hex(0));
    const ColumnList* list = open.table->table->columns;
    ASSERT_EQ(list->items[0].kind, kBindKindByReference);
    ASSERT_EQ(list->items[1].kind, kBindKindCharacter) << "CHAR stays in the row";

    SuiteRow row;
    ASSERT_EQ(suite_read_next(&open.read, &row), 0);
    EXPECT_EQ(row[0].text, "hello");
    EXPECT_FALSE(row[0].null_reference);
    // The item's field holds an address here and not text. It is copied out with memcpy, as the
    // row is only a run of bytes.
    const char* address = nullptr;
    std::memcpy(&address, list->items[0].value, sizeof address);
    const CliColumnSet& set = read_statement(open.table)->select_list;
    // The array's start is also the address of row 0 and VARCHAR2 has no prefix, so the two
    // addresses are equal. The text lives in the row array, so the address is good only as long as
    // that array keeps the row.
    EXPECT_EQ(address, static_cast<const char*>(set.columns[0].value)) << "row 0 of the row array";
    EXPECT_EQ(row[1].text, "ab ");

    ASSERT_EQ(suite_read_next(&open.read, &row), 0);
    // A NULL shows up as the length -1 for the by-reference column but as blanks for CHAR, so a
    // reader has to handle both forms.
    EXPECT_TRUE(row[0].null_reference);
    EXPECT_EQ(row[1].text, "   ");
    finish(&open);
}

// ---------------------------------------------------------------------------
// End of read and a second execute.
// ---------------------------------------------------------------------------

TEST_F(FetchReadTest, EndReadInTheMiddleAndASecondExecuteReadsFromTheStart) {
    make_numbered_table("FIVE", 5);
    OpenRead open;
    ReadSetup setup;
    // With two rows per fetch, the third read leaves one row unread in the second batch. The end
    // of read then has to discard buffered data and not merely stop between batches.
    setup.dataset_options = "BUFFSIZE=2";
    ASSERT_EQ(hex(open_read("FIVE", setup, &open)), hex(0));
    SuiteRow row;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(suite_read_next(&open.read, &row), 0);
        EXPECT_EQ(row[0].number, i);
    }
    using EndReadFn = Status (*)(TableHandle*, void*, void*);
    using ExecuteFn = Status (*)(TableHandle*, GateKeyRequest*, void*, void*);
    // Called through the engine vector, as the host would do it, with the table handle that the
    // open produced.
    ASSERT_EQ(engine_slot_fn<EndReadFn>(engine.engine, kSlotEndRead)(open.table->table, nullptr, nullptr), 0);
    const EngineStatement* statement = read_statement(open.table);
    // The end of read resets the counters and the row position but keeps the statement open, and
    // that is what lets the execute below run without a new open.
    EXPECT_EQ(statement->open_flag, 1u);
    EXPECT_EQ(statement->rows_in_buffer, 0u);
    EXPECT_EQ(statement->rows_delivered, 0u);
    EXPECT_EQ(statement->row_index, 0u);
    EXPECT_EQ(statement->end_of_data, 0u);
    EXPECT_EQ(statement->read_ahead, nullptr);

    ASSERT_EQ(engine_slot_fn<ExecuteFn>(engine.engine, kSlotSelectExecute)(open.table->table, nullptr, nullptr,
                                                                            nullptr),
              0);
    // A position or count left over from the first pass would make the rows start at 4 or end
    // early; five rows from 1 to 5 rule out both.
    std::vector<SuiteRow> rows = fetch_all(&open);
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i][0].number, i + 1);
    finish(&open);
}

// ---------------------------------------------------------------------------
// Failures.
// ---------------------------------------------------------------------------

void write_message(void*, void* statement) {
    // Fills the statement's error block the way the client does after a failed call. The signature
    // with two untyped pointers is the one the probe expects for its action; the first is not
    // used.
    auto* s = static_cast<CliStatement*>(statement);
    const char text[] = "ORA-03113: end-of-file on communication channel";
    // The copy includes the closing NUL, but the length set after it does not count it.
    std::memcpy(s->error.message, text, sizeof text);
    *s->error.message_length = static_cast<int32_t>(sizeof text - 1);
}

TEST_F(FetchReadTest, AFetchFailureGivesTheDbmsText) {
    make_numbered_table("SOME", 3);
    OpenRead open;
    ASSERT_EQ(hex(open_read("SOME", ReadSetup{}, &open)), hex(0));
    // Installed after the open, so the failure hits the first fetch and the statement is already
    // executed.
    probe_.install(host_kernel(host), connection());
    probe_.fail_slot = kCliSlotFetch;
    probe_.fail_result = -3113;
    probe_.fail_action = &write_message;
    SuiteRow row;
    Status s = suite_read_next(&open.read, &row);
    EXPECT_EQ(hex(s), hex(kStatusFetchFailed));
    // The client's own return code is kept in the table's error area, apart from the engine status
    // that the call returns.
    EXPECT_EQ(open.table->table->error.native_code, -3113);
    EXPECT_EQ(host_status_text(host, s), "ORACLE fetch error: ORA-03113: end-of-file on communication channel");
    // The probe is removed first so that closing the read goes through the normal client calls.
    probe_.remove();
    finish(&open);
}

// The client's split of a timestamp fails: the row is not delivered.
int32_t failing_datetime_parts(CliStatement* statement, void* const*, CliDatetimeParts*) {
    // Leaves the same message as the fetch failure above, so both paths can be checked against the
    // same final text.
    write_message(nullptr, statement);
    return -3113;
}

TEST_F(FetchReadTest, UnreadableTimestampPartsFailTheRow) {
    fresh_table("STAMPS", "TS TIMESTAMP");
    ASSERT_EQ(run_sql("INSERT INTO STAMPS VALUES (TIMESTAMP '2000-01-01 00:00:00')"), 0);
    OpenRead open;
    ASSERT_EQ(hex(open_read("STAMPS", ReadSetup{}, &open)), hex(0));
    // The engine calls the client through this table of function pointers, so replacing one slot
    // makes just that call fail while the fetch itself works normally.
    void** slots = host_kernel(host)->vectors[kVecCliInterface];
    void* saved = slots[kCliSlotDatetimeParts];
    slots[kCliSlotDatetimeParts] = reinterpret_cast<void*>(&failing_datetime_parts);
    SuiteRow row;
    Status s = suite_read_next(&open.read, &row);
    // Put back right after the call and before any check, so the slot is whole again whatever the
    // checks find.
    slots[kCliSlotDatetimeParts] = saved;
    EXPECT_EQ(hex(s), hex(kStatusFetchFailed));
    // The row was fetched, but its conversion failed, so it must not be counted as delivered. The
    // caller sees the same status as for a failed fetch.
    EXPECT_EQ(read_statement(open.table)->rows_delivered, 0u);
    EXPECT_EQ(host_status_text(host, s), "ORACLE fetch error: ORA-03113: end-of-file on communication channel");
    finish(&open);
}

// ---------------------------------------------------------------------------
// The host around the rows: yield, timing, traces, the lock.
// ---------------------------------------------------------------------------

TEST_F(FetchReadTest, TheHostGetsOneYieldPerDeliveredRow) {
    make_numbered_table("SEVEN", 7);
    OpenRead open;
    ReadSetup setup;
    setup.dataset_options = "BUFFSIZE=3";
    ASSERT_EQ(hex(open_read("SEVEN", setup, &open)), hex(0));
    // Taken after the open, so yields from preparing the statement do not enter the difference.
    const int64_t before = host_counters(host).yields;
    EXPECT_EQ(fetch_all(&open).size(), 7u);
    // Seven rows at 3 a fetch are three batches, so a count of 7 shows that the yield belongs to
    // the row and not to the fetch. The call that finds the end adds none.
    EXPECT_EQ(host_counters(host).yields - before, 7);
    finish(&open);
}

TEST_F(FetchReadTest, FetchesAreTimedAndTracedWhenAsked) {
    make_numbered_table("TIMED", 5);
    TraceSettings trace{};
    trace.dbms_call = 1;
    trace.timing = 1;
    trace.timing_totals = 1;
    trace.sql_text[0] = 1;
    // Set before the open, so the whole read runs with these switches.
    host_set_trace(host, trace);
    OpenRead open;
    ReadSetup setup;
    setup.dataset_options = "BUFFSIZE=2";
    ASSERT_EQ(hex(open_read("TIMED", setup, &open)), hex(0));
    // A reference into the table handle, so the settings below act on the open read and the later
    // checks see its current figures.
    TableTiming& timing = open.table->table->timing;
    timing.enabled = 1;
    timing.snapshot = 1;
    // Empties the trace output so that the counts below contain only lines written while reading.
    host_clear_sinks(host);
    EXPECT_EQ(fetch_all(&open).size(), 5u);
    EXPECT_GT(timing.fetch_total, 0.0);
    // The accumulator holds the time since the last report and the total goes on growing, so after
    // the last fetch the first is 0 and the second is not.
    EXPECT_EQ(timing.fetch_accumulator, 0.0) << "reset after each report";
    std::vector<std::string> totals = traces_with("The fetch time in seconds for");
    ASSERT_EQ(totals.size(), 3u);  // 2 + 2 + 1 rows
    // rfind with position 0 tests for a prefix; the measured seconds that follow differ from run
    // to run.
    EXPECT_EQ(totals[0].rfind("ORACLE:  The fetch time in seconds for 2 rows is   ", 0), 0u) << totals[0];
    EXPECT_EQ(totals[2].rfind("ORACLE:  The fetch time in seconds for 1 rows is   ", 0), 0u) << totals[2];
    // One snapshot line belongs to each of the three fetches, even the last one with a single row.
    EXPECT_EQ(traces_with("DBMS_TIMER snapshot: 0 seconds.").size(), 3u);
    EXPECT_EQ(traces_with("ORACLE:  Rows fetched : 2").size(), 2u);
    EXPECT_EQ(traces_with("ORACLE:  Rows fetched : 1").size(), 1u);

    // Suspended timing keeps the handle's fetch times.
    timing.suspended = 1;
    // Saved so that the second pass can be compared with it; the number itself depends on the
    // machine.
    const double total = timing.fetch_total;
    using ExecuteFn = Status (*)(TableHandle*, GateKeyRequest*, void*, void*);
    using EndReadFn = Status (*)(TableHandle*, void*, void*);
    // The end of read and a new execute give the same handle another five rows to fetch, now with
    // timing suspended.
    ASSERT_EQ(engine_slot_fn<EndReadFn>(engine.engine, kSlotEndRead)(open.table->table, nullptr, nullptr), 0);
    ASSERT_EQ(engine_slot_fn<ExecuteFn>(engine.engine, kSlotSelectExecute)(open.table->table, nullptr, nullptr,
                                                                            nullptr),
              0);
    EXPECT_EQ(fetch_all(&open).size(), 5u);
    // Exact equality is right for these doubles, because nothing may have been added to the total
    // at all.
    EXPECT_EQ(timing.fetch_total, total);
    finish(&open);
}

// The fetch is a long call: it runs without the connection lock.
TEST_F(FetchReadTest, TheFetchRunsWithoutTheConnectionLock) {
    make_numbered_table("LOCKS", 4);
    OpenRead open;
    ASSERT_EQ(hex(open_read("LOCKS", ReadSetup{}, &open)), hex(0));
    // The probe notes for each client call whether the connection lock was held, and it is
    // installed late so that the calls of the open are left out.
    probe_.install(host_kernel(host), connection());
    EXPECT_EQ(fetch_all(&open).size(), 4u);
    // Four rows fit into one default batch, so one fetch brings them and the end of data. The
    // check also makes sure that the loop below has a recorded call to look at.
    ASSERT_EQ(probe_.count(kCliSlotFetch), 1);
    // Covers every client call recorded while the rows were read, not the fetch alone, and names
    // the slot if one of them held the lock.
    for (const stmttest::CliCall& call : probe_.calls) EXPECT_FALSE(call.lock_held) << "slot " << call.slot;
    probe_.remove();
    finish(&open);
}

}  // namespace
}  // namespace readtest
