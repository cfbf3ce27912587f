// The converters of a passed-down WHERE clause: the exact text each writes
// into ZELGATE's clause buffer for date, time, datetime and interval
// constants and column references, the column classes, and the constant
// bind of character constants with its reuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/describe.h"
#include "engine/read/constants.h"
#include "tests/engine/generated_sql_fixture.h"

namespace gensql {
namespace {

// Closes every TO_DATE and TO_TIMESTAMP call expected below. It starts at the comma after the
// format argument and ends with the call's closing parenthesis, so the expected texts stop right
// after the format's quote.
constexpr char kNls[] = ",'NLS_DATE_LANGUAGE=American')";
// Days are counted from 1 January 1960. 12054 days reach 1 January 1993, and the remaining 291
// lead to 19 October.
constexpr double kDay12345 = 12345;                            // 19 October 1993
// 46800 + 300 + 3 = 47103 seconds since midnight.
constexpr double kTime130503 = 13 * 3600 + 5 * 60 + 3;         // 13:05:03
// 12345 * 86400 + 47103 = 1066655103 seconds, the number that the interval test expects in its
// text.
constexpr double kDatetime = kDay12345 * 86400 + kTime130503;  // 19 October 1993 13:05:03

// Fixture for calling the converters directly through their engine slots. The helpers share one
// clause buffer and one table state, so a column reference written by name() is still the current
// column when character() runs afterwards.
class ConstantsTest : public GeneratedSqlTest {
protected:
    // Opens with neither library nor data set options. Tests that depend on an option call open()
    // again, then set up their columns and flags after it.
    void SetUp() override {
        GeneratedSqlTest::SetUp();
        open("", "");
    }

    // Runs a converter of the (operand, ignored, context) form on a fresh
    // clause; the result and the clause's text.
    Status convert(int n, PassDownOperand* operand) {
        reset_clause();
        return slot<PassDownConverterFn>(n)(operand, nullptr, context());
    }
    // The clause's text is handed back whatever the status is, so a caller can also check that a
    // refused constant left nothing behind.
    Status convert_number(int n, double value, std::string* text) {
        PassDownOperand operand{};
        operand.value.number = value;
        Status s = convert(n, &operand);
        *text = text_of(clause_);
        return s;
    }
    // Writes a column reference through orcvnam. The class word is an input here: it decides
    // whether the name is wrapped in TRUNC. On success the column also becomes the current one,
    // which character constants need before they can be bound.
    Status name(int32_t column, uint32_t klass, std::string* text) {
        PassDownOperand operand{};
        operand.column_number = column;
        operand.class_word = klass;
        Status s = convert(kSlotOrcvnam, &operand);
        *text = text_of(clause_);
        return s;
    }
    // Passing false for fresh_clause keeps what name() wrote, so the placeholder lands behind the
    // column reference and the constant counts as part of the same clause. With true the clause is
    // emptied first, as for a new query. The length travels in the operand, not as a terminator.
    Status character(const std::string& value, bool fresh_clause = true) {
        if (fresh_clause) reset_clause();
        PassDownOperand operand{};
        operand.value.text = value.data();
        operand.text_length = static_cast<int32_t>(value.size());
        return slot<OrcvchrFn>(kSlotOrcvchr)(&operand, context());
    }
    // Needs an existing constant bind. The value is cut by the first entry of the lengths array,
    // so a shorter value put in later does not show the tail of a longer one.
    std::string bound_value() {
        const CliColumn* bind = read()->constant_bind;
        return std::string(static_cast<const char*>(bind->value), *bind->lengths);
    }
    // Needs an existing constant bind. The text includes the leading colon.
    std::string placeholder() {
        const CliColumn* bind = read()->constant_bind;
        return std::string(bind->placeholder, bind->placeholder_length);
    }
};

// ---------------------------------------------------------------------------
// Dates, times and datetimes
// ---------------------------------------------------------------------------

struct DatetimeCase {
    const char* what;
    int slot;
    double value;
    bool oracle8;
    Status status;
    // Empty for the refused cases: a refusal must not leave half a literal in the clause.
    std::string expected;
};

// The fraction and the server's age choose the form. A whole value becomes TO_DATE on either
// server. 47103.25 seconds become TO_TIMESTAMP with '13:05:03.25' and an .FF format, but are not
// passed down on Oracle 8. A date with a fraction is refused even without Oracle 8, and ten
// fraction digits give a status of their own.
TEST_F(ConstantsTest, DateTimeAndDatetimeConstantsBecomeLiteralsOrAreRefused) {
    const DatetimeCase cases[] = {
        {"a whole date", kSlotOrcvdat, kDay12345, false, 0,
         std::string("TO_DATE('19OCT1993','DDMONYYYY'") + kNls},
        {"a date on Oracle 8", kSlotOrcvdat, kDay12345, true, 0, std::string("TO_DATE('19OCT1993','DDMONYYYY'") + kNls},
        {"a date with a fraction", kSlotOrcvdat, kDay12345 + 0.5, false, kResultNotPassedDown, ""},
        {"a whole time", kSlotOrcvtim, kTime130503, false, 0,
         std::string("TO_DATE('13:05:03','HH24:MI:SS'") + kNls},
        {"a time with a fraction", kSlotOrcvtim, kTime130503 + 0.25, false, 0,
         std::string("TO_TIMESTAMP('13:05:03.25','HH24:MI:SS.FF'") + kNls},
        {"a time with a fraction on Oracle 8", kSlotOrcvtim, kTime130503 + 0.25, true, kResultNotPassedDown, ""},
        {"a whole time on Oracle 8", kSlotOrcvtim, kTime130503, true, 0,
         std::string("TO_DATE('13:05:03','HH24:MI:SS'") + kNls},
        {"a whole datetime, right-aligned", kSlotOrcvdtm, kDatetime, false, 0,
         std::string("TO_DATE('  19OCT1993:13:05:03','DDMONYYYY:HH24:MI:SS'") + kNls},
        {"a datetime with a fraction", kSlotOrcvdtm, kDatetime + 0.5, false, 0,
         std::string("TO_TIMESTAMP('  19OCT1993:13:05:03.5','DDMONYYYY:HH24:MI:SS.FF'") + kNls},
        {"a datetime with a fraction on Oracle 8", kSlotOrcvdtm, kDatetime + 0.5, true, kResultNotPassedDown, ""},
        {"ten fraction digits", kSlotOrcvtim, 1.1234567891, false, kStatusFractionBeyondNine, ""},
    };
    for (const DatetimeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each case, false included, so that an Oracle 8 case does not change the ones
        // after it.
        oracle8(c.oracle8);
        std::string text;
        EXPECT_EQ(hex(convert_number(c.slot, c.value, &text)), hex(c.status));
        EXPECT_EQ(text, c.expected);
    }
}

// Day counts are written as bare numbers, times and datetimes as a count of seconds inside
// NUMTODSINTERVAL. 3000000000 lies above the signed 32-bit limit of 2147483647 and must come out
// whole, without exponent or wraparound.
TEST_F(ConstantsTest, DayCountsAndIntervalsOfDateConstants) {
    const struct {
        int slot;
        double value;
        const char* expected;
    } cases[] = {
        {kSlotOrcvdin, 12345, "12345"},
        {kSlotOrcvdin, -3, "-3"},
        {kSlotOrcvdin, 12345.5, "12345.5"},
        {kSlotOrcvdin, 3000000000.0, "3000000000"},
        {kSlotOrcvtin, 3600, "NUMTODSINTERVAL(3600,'SECOND')"},
        {kSlotOrcvtin, 0.25, "NUMTODSINTERVAL(0.25,'SECOND')"},
        {kSlotOrcvdtn, kDatetime, "NUMTODSINTERVAL(1066655103,'SECOND')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string text;
        EXPECT_EQ(hex(convert_number(c.slot, c.value, &text)), hex(0));
        EXPECT_EQ(text, c.expected);
    }
}

// The statuses are ignored on purpose: the trace belongs to the entry, so it must appear even when
// the converter then refuses its operand. Each converter runs once, hence exactly one matching
// line.
TEST_F(ConstantsTest, EveryConverterTracesItsEntry) {
    set_columns({{"A"}});
    const struct {
        int slot;
        const char* line;
    } cases[] = {
        {kSlotOrcvdat, "ORACLE: orcvdat()"}, {kSlotOrcvtim, "ORACLE: orcvtim()"},
        {kSlotOrcvdtm, "ORACLE: orcvdtm()"}, {kSlotOrcvnam, "ORACLE: orcvnam()"},
        {kSlotOrcvdin, "ORACLE: orcvdin()"}, {kSlotOrcvtin, "ORACLE: orcvtin()"},
        {kSlotOrcvdtn, "ORACLE: orcvdtn()"},
    };
    for (const auto& c : cases) {
        PassDownOperand operand{};
        operand.column_number = 1;
        convert(c.slot, &operand);
        EXPECT_EQ(traces_with(c.line).size(), 1u) << c.line;
    }
    // Column 0 and an empty constant give these two nothing to convert, yet both still have to
    // trace.
    PassDownOperand operand{};
    slot<OrtgnamFn>(kSlotOrtgnam)(&operand, context(), nullptr);
    slot<OrcvchrFn>(kSlotOrcvchr)(&operand, context());
    char output[64] = {};
    slot<OrcvdblFn>(kSlotOrcvdbl)(t(), 1, output);
    for (const char* line : {"ORACLE: ortgnam()", "ORACLE: orcvchr()", "ORACLE: orcvdbl()"})
        EXPECT_EQ(traces_with(line).size(), 1u) << line;
}

// A failing append of ZELGATE's buffer ends the converter with its status.
int g_appends = 0;
// Holds the real append for the replacement below to forward to. It is a global, like the counter,
// because the slot takes a plain function without room for a context.
GateSqlbufAppendFn g_append = nullptr;
// Fails on the second call only. The first append goes through, so the converter is stopped in the
// middle of its text; the caller has to zero the counter before each converter.
Status append_failing_second(const char* text, int32_t length, SqlTextBuffer* sql) {
    if (++g_appends == 2) return kStatusOutOfMemory;
    return g_append(text, length, sql);
}

TEST_F(ConstantsTest, AFailingAppendEndsTheConverter) {
    set_columns({{"HIREDATE", kOracleTypeDate}});
    // Must be read before the slot is replaced. Read afterwards, it would be the replacement
    // itself, and the very first append would already fail through the nested call.
    g_append = slot<GateSqlbufAppendFn>(kSlotGateSqlbufAppend);
    interpose(kSlotGateSqlbufAppend, reinterpret_cast<void*>(&append_failing_second));
    for (int n : {kSlotOrcvdat, kSlotOrcvnam}) {
        // Without this the second converter would start with a count of 2 or more, and the
        // comparison with 2 would never match again.
        g_appends = 0;
        // One operand serves both converters: orcvdat reads the number, orcvnam the column number
        // and the class.
        PassDownOperand operand{};
        operand.value.number = kDay12345;
        operand.column_number = 1;
        operand.class_word = kColumnClassDate;
        reset_clause();
        EXPECT_EQ(hex(slot<PassDownConverterFn>(n)(&operand, nullptr, context())), hex(kStatusOutOfMemory)) << n;
    }
}

// ---------------------------------------------------------------------------
// Column references and classes
// ---------------------------------------------------------------------------

TEST_F(ConstantsTest, ColumnReferencesAreQuotedAndDatesOfDatetimesTruncated) {
    // Column numbers start at 1, so with two columns 1 and 2 are valid, while 0, 3 and -1 are
    // refused without writing text. HIREDATE is a DATE column in each of its cases; only the class
    // word asks for TRUNC, and the NOT NULL bit beside it must not hide the date class.
    set_columns({{"ENAME"}, {"HIREDATE", kOracleTypeDate}});
    const struct {
        const char* what;
        int32_t column;
        uint32_t klass;
        Status status;
        const char* expected;
    } cases[] = {
        {"a character column", 1, kColumnClassCharacter, 0, "\"ENAME\""},
        {"a date held in a DATE column", 2, kColumnClassDate, 0, "TRUNC(\"HIREDATE\")"},
        {"the same, NOT NULL", 2, kColumnClassDate | kColumnClassNotNull, 0, "TRUNC(\"HIREDATE\")"},
        {"a datetime", 2, kColumnClassDatetime, 0, "\"HIREDATE\""},
        {"column 0", 0, 0, kResultNoSuchColumn, ""},
        {"beyond the count", 3, 0, kResultNoSuchColumn, ""},
        {"negative", -1, 0, kResultNoSuchColumn, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(hex(name(c.column, c.klass, &text)), hex(c.status));
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ConstantsTest, AColumnReferenceBecomesTheCurrentColumnAndIsMarked) {
    set_columns({{"A"}, {"B"}});
    std::string text;
    ASSERT_EQ(name(2, kColumnClassCharacter, &text), 0);
    EXPECT_EQ(state_.current_column, 2);
    // The items are indexed from 0, so column 2 is items_[1]; its neighbour must stay unmarked.
    EXPECT_NE(items_[1].second_flags & kBindSecondInGeneratedSql, 0u);
    EXPECT_EQ(items_[0].second_flags & kBindSecondInGeneratedSql, 0u);
    ASSERT_EQ(name(9, kColumnClassCharacter, &text), kResultNoSuchColumn);
    EXPECT_EQ(state_.current_column, 2) << "a refused reference changes nothing";
}

// For output-mapped columns the quotes depend on KEEP_NAMES: a missing option and NO both give the
// bare name. The value is accepted in lower case too.
TEST_F(ConstantsTest, OutputMappedColumnsAreQuotedOnlyWhenTheDataSetKeepsNames) {
    for (const auto& [dataset, expected] : std::vector<std::pair<std::string, std::string>>{
             {"", "Col"}, {"KEEP_NAMES=yes", "\"Col\""}, {"KEEP_NAMES=NO", "Col"}}) {
        open("", dataset);
        set_columns({{"Col"}});
        // Without this flag the name would be quoted whatever the data set option says.
        state_.flags |= kTableOutputMapped;
        std::string text;
        ASSERT_EQ(name(1, kColumnClassCharacter, &text), 0);
        EXPECT_EQ(text, expected) << dataset;
    }
}

// The base list has one column only, so accepting column 2 shows that the range check as well as
// the name uses the alternate list.
TEST_F(ConstantsTest, TheAlternateColumnListWinsWhenPresent) {
    set_columns({{"BASE"}});
    set_columns({{"ALT1"}, {"ALT2"}}, /*alternate=*/true);
    std::string text;
    ASSERT_EQ(name(2, kColumnClassCharacter, &text), 0);
    EXPECT_EQ(text, "\"ALT2\"");
}

// The class is both returned and stored in the operand. NOT NULL adds 0x10000000 to the type's
// class: 0x1000 becomes 0x10001000. For DATE and TIMESTAMP types the date class decides between
// date, time and datetime, and a DATE without one counts as datetime. Intervals share the class of
// NUMBER. CLOB and ROWID give 0 although the column exists.
TEST_F(ConstantsTest, ColumnClassesFollowTheOracleTypeAndNullability) {
    const struct {
        const char* what;
        uint16_t type;
        bool nullable;
        int32_t date_class;
        uint32_t klass;
    } cases[] = {
        {"VARCHAR2", kOracleTypeVarchar2, true, 0, 0x1000},
        {"NOT NULL VARCHAR2", kOracleTypeVarchar2, false, 0, 0x10001000},
        {"LONG", kOracleTypeLong, true, 0, 0x1000},
        {"NUMBER", kOracleTypeNumber, true, 0, 0x20},
        {"BINARY_FLOAT", 100, true, 0, 0x20},
        {"BINARY_DOUBLE", 101, true, 0, 0x20},
        {"INTERVAL YEAR TO MONTH", kOracleTypeIntervalYm, true, 0, 0x20},
        {"INTERVAL DAY TO SECOND", kOracleTypeIntervalDs, false, 0, 0x10000020},
        {"DATE as datetime", kOracleTypeDate, true, kDateClassDatetime, 0x100},
        {"DATE as date", kOracleTypeDate, true, kDateClassDate, 0x80},
        {"DATE as time", kOracleTypeDate, true, kDateClassTime, 0x200},
        {"DATE without a date class", kOracleTypeDate, true, kDateClassNone, 0x100},
        {"TIMESTAMP as date", kOracleTypeTimestamp, true, kDateClassDate, 0x80},
        {"TIMESTAMP WITH TIME ZONE", kOracleTypeTimestampTz, true, kDateClassDatetime, 0x100},
        {"TIMESTAMP WITH LOCAL TIME ZONE as time", kOracleTypeTimestampLtz, true, kDateClassTime, 0x200},
        {"RAW", kOracleTypeRaw, true, 0, 0x800},
        {"LONG RAW", kOracleTypeLongRaw, true, 0, 0x800},
        {"CHAR", kOracleTypeChar, true, 0, 0x40},
        {"CLOB", kOracleTypeClob, true, 0, 0},
        {"ROWID", kOracleTypeRowid, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The column under test comes second, so an index that is off by one would pick up X's
        // type instead.
        set_columns({{"X"}, {"C", c.type, c.nullable, 20, c.date_class}});
        PassDownOperand operand{};
        operand.column_number = 2;
        // A stale value that must be overwritten: merging the class into it would leave extra bits
        // behind.
        operand.class_word = 0xDEAD;
        EXPECT_EQ(hex(slot<OrtgnamFn>(kSlotOrtgnam)(&operand, context(), nullptr)), hex(static_cast<Status>(c.klass)));
        EXPECT_EQ(hex(static_cast<Status>(operand.class_word)), hex(static_cast<Status>(c.klass)));
    }
}

// Replaces ZELGATE's column lookup with one that finds nothing.
BindItem* no_query_column(PassDownOperand*, PassDownContext*, void*, BindItem*) { return nullptr; }

// The 0 returned here is a class, not a success status. The operand's old character class must be
// cleared as well, or a caller reading it would take the missing column for a character one. Both
// causes are tried: a number outside 1 to 1, and a valid number whose lookup yields null.
TEST_F(ConstantsTest, NoColumnGivesClassZero) {
    set_columns({{"A"}});
    for (int32_t column : {0, 2, -5}) {
        PassDownOperand operand{};
        operand.column_number = column;
        operand.class_word = 0x1000;
        EXPECT_EQ(slot<OrtgnamFn>(kSlotOrtgnam)(&operand, context(), nullptr), 0) << column;
        EXPECT_EQ(operand.class_word, 0u) << column;
    }
    interpose(kSlotGateQueryColumn, reinterpret_cast<void*>(&no_query_column));
    PassDownOperand operand{};
    operand.column_number = 1;
    operand.class_word = 0x1000;
    EXPECT_EQ(slot<OrtgnamFn>(kSlotOrtgnam)(&operand, context(), nullptr), 0) << "ZELGATE knows no such column";
    EXPECT_EQ(operand.class_word, 0u);
}

// ---------------------------------------------------------------------------
// Numbers compared with interval columns
// ---------------------------------------------------------------------------

TEST_F(ConstantsTest, NumbersComparedWithIntervalColumnsBecomeIntervalExpressions) {
    // The type of the current column selects the function: months for YEAR TO MONTH, seconds for
    // DAY TO SECOND. The number is passed on unsplit, so 27 months stay 27. Any other column, or
    // none, leaves the number to ZELGATE.
    set_columns({{"N", kOracleTypeNumber}, {"M", kOracleTypeIntervalYm}, {"S", kOracleTypeIntervalDs}});
    const struct {
        const char* what;
        int32_t current;
        double value;
        Status status;
        const char* expected;
    } cases[] = {
        {"no current column", 0, 1, kResultNotHandled, ""},
        {"a NUMBER column", 1, 1, kResultNotHandled, ""},
        {"months", 2, 27, 0, "NUMTOYMINTERVAL(27,'MONTH')"},
        {"seconds", 3, 86401, 0, "NUMTODSINTERVAL(86401,'SECOND')"},
        {"fractional seconds", 3, 1.5, 0, "NUMTODSINTERVAL(1.5,'SECOND')"},
        {"negative months", 2, -14, 0, "NUMTOYMINTERVAL(-14,'MONTH')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set directly instead of through a column reference, so that 0, meaning no current
        // column, can be tried as well.
        state_.current_column = c.current;
        // orcvdbl writes into the caller's buffer, not into the clause. Zeroing it per case makes
        // an untouched buffer read as an empty string; the longest text expected here has 31
        // characters.
        char output[64] = {};
        EXPECT_EQ(hex(slot<OrcvdblFn>(kSlotOrcvdbl)(t(), c.value, output)), hex(c.status));
        EXPECT_EQ(std::string(output), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Character constants and the constant bind
// ---------------------------------------------------------------------------

TEST_F(ConstantsTest, CharacterConstantsAreBoundOnlyWhenTheLibraryAsksForIt) {
    // A missing option counts as NO. A valid column reference is written first, so the option
    // alone is the reason for the refusal.
    for (const char* options : {"", "BIND_CHAR_CONSTANTS=NO"}) {
        open(options, "");
        set_columns({{"A"}});
        std::string text;
        ASSERT_EQ(name(1, kColumnClassCharacter, &text), 0);
        EXPECT_EQ(hex(character("abc")), hex(kResultNotHandled)) << options;
        EXPECT_EQ(read()->constant_bind, nullptr);
        EXPECT_EQ(text_of(clause_), "");
    }
    // Now the option is on, but the new open() has no current column, and the bind would have no
    // column to copy its type and name from.
    open("BIND_CHAR_CONSTANTS=YES", "");
    set_columns({{"A"}});
    EXPECT_EQ(hex(character("abc")), hex(kResultNotHandled)) << "no column reference was written before";
    EXPECT_EQ(read()->constant_bind, nullptr);
}

TEST_F(ConstantsTest, TheConstantBindCopiesTheCurrentColumnAndIsReusedByLaterConstants) {
    open("BIND_CHAR_CONSTANTS=yes", "");
    // The constant goes to column 2, and its type, length and nullability differ from column 1's,
    // so a bind copied from the wrong column would show.
    set_columns({{"ID", kOracleTypeNumber}, {"ENAME", kOracleTypeVarchar2, false, 10}});
    cli_[1].precision = 0;
    cli_[1].charset_form = 1;
    std::string text;
    ASSERT_EQ(name(2, kColumnClassCharacter, &text), 0);

    ASSERT_EQ(hex(character("abc", /*fresh_clause=*/false)), hex(0));
    EXPECT_EQ(text_of(clause_), "\"ENAME\":\"ENAME\"") << "ZELGATE placed the placeholder after the name";
    const CliColumn* bind = read()->constant_bind;
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(placeholder(), ":\"ENAME\"");
    EXPECT_EQ(bound_value(), "abc");
    EXPECT_EQ(*bind->indicators, 0);
    EXPECT_EQ(bind->oracle_type, kOracleTypeVarchar2);
    // The buffer takes the column's length of 10, not the constant's 3, which leaves room for
    // longer constants later.
    EXPECT_EQ(bind->buffer_length, 10u);
    EXPECT_EQ(bind->external_type, 1);
    EXPECT_EQ(bind->nullable, 0);
    EXPECT_EQ(bind->charset_form, 1);
    EXPECT_EQ(std::string(bind->name, bind->name_length), "ENAME");
    EXPECT_EQ(read()->flags & kStmtConstantBindReused, 0u);

    // The next query's constant, on a column of another name, replaces the
    // value only.
    ASSERT_EQ(name(1, kColumnClassNumeric, &text), 0);
    // The clause was emptied in between, which makes this a later query's constant. Four
    // characters fit the buffer of 10, so only the value and its length change.
    ASSERT_EQ(hex(character("xyzw")), hex(0));
    // The same bind object must stay in place, since a statement prepared with it goes on using
    // it.
    EXPECT_EQ(read()->constant_bind, bind);
    EXPECT_NE(read()->flags & kStmtConstantBindReused, 0u);
    EXPECT_EQ(bound_value(), "xyzw");
    // The placeholder still carries ENAME although ID is the current column: the name was fixed
    // when the bind was made.
    EXPECT_EQ(text_of(clause_), ":\"ENAME\"");
}

// One bind holds one value. Overwriting it while its placeholder already stands in the clause
// would make the first comparison use the second constant.
TEST_F(ConstantsTest, ASecondConstantOfTheSameClauseIsLeftToZelgate) {
    open("BIND_CHAR_CONSTANTS=YES", "");
    set_columns({{"A"}, {"B"}});
    std::string text;
    ASSERT_EQ(name(1, kColumnClassCharacter, &text), 0);
    ASSERT_EQ(character("first", false), 0);
    // Calls the slot directly, because name() would empty the clause and turn the second constant
    // into one of a new query.
    PassDownOperand b{};
    b.column_number = 2;
    ASSERT_EQ(slot<PassDownConverterFn>(kSlotOrcvnam)(&b, nullptr, context()), 0);
    EXPECT_EQ(hex(character("second", false)), hex(kResultNotHandled));
    EXPECT_EQ(bound_value(), "first") << "the first constant's value stays";
    EXPECT_EQ(read()->flags & kStmtConstantBindReused, 0u);
    // Three pieces in a row: the reference "A", its placeholder :"A" and the reference "B". The
    // refused constant added nothing.
    EXPECT_EQ(text_of(clause_), "\"A\":\"A\"\"B\"");
}

// The column's length of 4 is the limit, both before the bind exists and after. Five characters
// are refused each time, and the second refusal leaves "1234" in place. An empty constant is
// accepted and bound with length 0.
TEST_F(ConstantsTest, ConstantsLongerThanTheColumnAreLeftToZelgate) {
    open("BIND_CHAR_CONSTANTS=YES", "");
    set_columns({{"A", kOracleTypeVarchar2, true, 4}});
    std::string text;
    ASSERT_EQ(name(1, kColumnClassCharacter, &text), 0);
    EXPECT_EQ(hex(character("12345")), hex(kResultNotHandled));
    EXPECT_EQ(read()->constant_bind, nullptr);
    ASSERT_EQ(hex(character("1234")), hex(0));
    EXPECT_EQ(hex(character("12345")), hex(kResultNotHandled)) << "nor beyond the made bind's buffer";
    EXPECT_EQ(bound_value(), "1234");
    ASSERT_EQ(hex(character("")), hex(0));
    EXPECT_EQ(bound_value(), "");
}

// A quote inside a name is doubled, in the reference and the placeholder alike.
TEST_F(ConstantsTest, ThePlaceholderFollowsTheColumnQuotingRule) {
    open("BIND_CHAR_CONSTANTS=YES", "");
    set_columns({{"My\"Col"}});
    std::string text;
    ASSERT_EQ(name(1, kColumnClassCharacter, &text), 0);
    EXPECT_EQ(text, "\"My\"\"Col\"");
    ASSERT_EQ(character("v"), 0);
    EXPECT_EQ(placeholder(), ":\"My\"\"Col\"");

    // A bind kept from the first half would be reused with its old placeholder; opening again
    // starts without one, so :PLAIN can be built.
    open("BIND_CHAR_CONSTANTS=YES", "");
    set_columns({{"PLAIN"}});
    state_.flags |= kTableOutputMapped;
    ASSERT_EQ(name(1, kColumnClassCharacter, &text), 0);
    ASSERT_EQ(character("v"), 0);
    EXPECT_EQ(placeholder(), ":PLAIN");
}

// Replaces ZELGATE's bind registration and reports a failure by returning 1, which the converter
// has to turn into its out-of-memory status.
int32_t register_without_memory(void*, const char*, int32_t, int32_t) { return 1; }

TEST_F(ConstantsTest, ARegistrationWithoutMemoryIsOutOfMemory) {
    open("BIND_CHAR_CONSTANTS=YES", "");
    set_columns({{"A"}});
    std::string text;
    ASSERT_EQ(name(1, kColumnClassCharacter, &text), 0);
    interpose(kSlotGateRegisterBind, reinterpret_cast<void*>(&register_without_memory));
    EXPECT_EQ(hex(character("abc")), hex(kStatusOutOfMemory));
}

// A pool that refuses its Nth allocation and hands everything else on.
struct RefusingPool : HostPool {
    // The pool that does the real work; each block goes back to it with the size and flags the
    // caller gave.
    HostPool* inner = nullptr;
    int calls = 0;
    // Counted from 1. The default 0 refuses nothing, because the call counter is raised before it
    // is compared.
    int refuse_at = 0;
    // Blocks handed out and not yet freed; 0 after a failed conversion means that nothing leaked.
    int live = 0;
};
// The cast back from HostPool is valid because RefusingPool derives from it. A refused request
// still counts as a call but not as a live block.
void* refusing_alloc(HostPool* pool, size_t size, uint32_t flags) {
    auto* p = static_cast<RefusingPool*>(pool);
    if (++p->calls == p->refuse_at) return nullptr;
    void* block = pool_alloc(p->inner, size, flags);
    if (block != nullptr) ++p->live;
    return block;
}
void refusing_free(HostPool* pool, void* block, int64_t size, uint32_t flags) {
    auto* p = static_cast<RefusingPool*>(pool);
    // A null block was never counted by the allocation, so it must not lower the count here.
    if (block != nullptr) --p->live;
    pool_free(p->inner, block, size, flags);
}

// Refuses the first, second, third and fourth allocation in turn. Since each round must end out of
// memory, building the bind takes at least four allocations, and each partial build has to be
// undone.
TEST_F(ConstantsTest, AnAllocationFailureLeavesNoConstantBind) {
    open("BIND_CHAR_CONSTANTS=YES", "");
    set_columns({{"A"}});
    std::string text;
    ASSERT_EQ(name(1, kColumnClassCharacter, &text), 0);
    HostPool* real = t()->pool;
    for (int refuse_at = 1; refuse_at <= 4; ++refuse_at) {
        // A new pool for each round starts both counters at zero.
        RefusingPool pool;
        pool.alloc = &refusing_alloc;
        pool.free = &refusing_free;
        pool.inner = real;
        pool.refuse_at = refuse_at;
        t()->pool = &pool;
        EXPECT_EQ(hex(character("abc")), hex(kStatusOutOfMemory)) << refuse_at;
        // Also a condition for the next round: a bind left behind would be reused, and the
        // allocations to be refused would not take place.
        EXPECT_EQ(read()->constant_bind, nullptr) << refuse_at;
        EXPECT_EQ(pool.live, 0) << "what was allocated went back, refusing allocation " << refuse_at;
    }
    // The table still points to the last round's pool, which went out of scope with the loop, so
    // the real pool must be back before anything allocates or frees.
    t()->pool = real;
    // The failed rounds must not spoil the current column or the statement: the same constant now
    // binds.
    EXPECT_EQ(hex(character("abc")), hex(0));
}

}  // namespace
}  // namespace gensql
