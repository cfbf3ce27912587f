// How the suite sees described columns: the default kind, length, format,
// informat and DBMS type code of every type, ZELDATEFMT, the DBZELTYPE
// overrides and their errors, column formats, nullability, V6-formats mode,
// columns counted in characters, two-byte blanks, the long lengths and the
// unsupported types; and the format-text check on its own.
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "common/host_calls.h"
#include "engine/core/default_formats.h"
#include "tests/engine/describe_fixture.h"
#include "tests/support/host_fixture.h"

namespace desctest {
namespace {

constexpr uint32_t kOpenUpdate = 0x8;
constexpr uint32_t kOpenOutputOnly = kOpenOutput;
// A local name for the column flag that EvenLengthCharacterColumnsGetTwoByteBlanks looks at.
constexpr uint32_t kTwoByteBlanks = kCliColEngine100;

// What a described column must look like to the suite. Kind 1 covers values held as 8-byte
// numbers, dates and intervals included, and kind 2 covers text and raw bytes. There are no
// informat fields because expect_item requires the informat to equal the format.
struct Expected {
    const char* name;
    uint8_t kind;
    int32_t value_length;
    const char* format;
    int32_t width;
    int32_t decimals;
    uint8_t dbms_type;
};

// Compares one item with its expectation. The checks are EXPECTs, so one wrong field does not hide
// the others, and the column's name is attached to every failure.
void expect_item(const BindItem& b, const Expected& k) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(b.kind, k.kind);
    EXPECT_EQ(b.value_length, k.value_length);
    EXPECT_EQ(format_name(b), k.format);
    EXPECT_EQ(b.format_width, k.width);
    EXPECT_EQ(b.format_decimals, k.decimals);
    EXPECT_EQ(b.dbms_type, k.dbms_type);
    // The informat is the format.
    EXPECT_EQ(informat_name(b), k.format);
    EXPECT_EQ(b.informat_width, k.width);
    EXPECT_EQ(b.informat_decimals, k.decimals);
    EXPECT_EQ(b.name_length, static_cast<int16_t>(b.column->name_length));
    EXPECT_EQ(b.label_length, static_cast<int16_t>(b.column->name_length));
    // Kind alone is not enough here: dates and intervals are numeric too, but their DBMS codes
    // differ from 22 and they have no digit count.
    EXPECT_EQ(b.digits, k.kind == kBindKindNumeric && k.dbms_type == 22 ? 16 : 0);
}

// The default of every supported type, as a read open sees it.
TEST_F(EngineDescribeTest, EveryTypeGetsItsDefaultKindLengthFormatAndCode) {
    // create reports failure with a fatal assertion that ends only the helper, so the wrapper is
    // needed to stop the test as well. LONG and LONG RAW get tables of their own because Oracle
    // allows one such column per table.
    ASSERT_NO_FATAL_FAILURE(create(
        "DTF_ALL",
        "N NUMBER, N102 NUMBER(10,2), N5M2 NUMBER(5,-2), N35 NUMBER(3,5), N312 NUMBER(31,2), N5 NUMBER(5), "
        "F FLOAT, BD BINARY_DOUBLE, BF BINARY_FLOAT, V VARCHAR2(20), C CHAR(5), D DATE, TS TIMESTAMP(6), "
        "T0 TIMESTAMP(0), TZ TIMESTAMP(3) WITH TIME ZONE, TL TIMESTAMP WITH LOCAL TIME ZONE, "
        "YM INTERVAL YEAR(2) TO MONTH, DS INTERVAL DAY(3) TO SECOND(6), D0 INTERVAL DAY(2) TO SECOND(0), "
        "R RAW(2000), CL CLOB, BL BLOB"));
    ASSERT_NO_FATAL_FAILURE(create("DTF_LONG", "L LONG"));
    ASSERT_NO_FATAL_FAILURE(create("DTF_LRAW", "LR LONG RAW"));
    // A number's width leaves room for the sign and, with decimals, the point: NUMBER(10,2) gives
    // 10 + 2 = 12, NUMBER(5) gives 6, and NUMBER(5,-2) gives 5 + 2 + 1 = 8. Where the scale
    // exceeds the precision it is the scale plus 3, so NUMBER(3,5) gives 8. A timestamp's width is
    // 20 plus a point and its decimals, 27 for six. $HEX needs two characters per byte, 4000 for
    // RAW(2000), but is held to 32767 for the BLOB.
    const Expected cases[] = {
        {"N", 1, 8, "", 0, 0, 22},
        {"N102", 1, 8, "", 12, 2, 22},
        {"N5M2", 1, 8, "", 8, 0, 22},
        {"N35", 1, 8, "", 8, 5, 22},
        {"N312", 1, 8, "", 0, 0, 22},  // 33 is wider than 32
        {"N5", 1, 8, "", 6, 0, 22},
        {"F", 1, 8, "", 0, 0, 22},
        {"BD", 1, 8, "", 0, 0, 22},
        {"BF", 1, 8, "", 0, 0, 22},
        {"V", 2, 20, "$", 20, 0, 0},
        {"C", 2, 5, "$", 5, 0, 0},  // described as text, not as CHAR
        {"D", 1, 8, "DATETIME", 20, 0, 15},
        {"TS", 1, 8, "DATETIME", 27, 6, 18},
        {"T0", 1, 8, "DATETIME", 20, 0, 18},
        {"TZ", 2, 94, "$", 94, 0, 0},  // travels as text
        {"TL", 1, 8, "DATETIME", 27, 6, 19},
        {"YM", 1, 8, "", 5, 0, 34},
        {"DS", 1, 8, "", 16, 6, 41},
        {"D0", 1, 8, "", 8, 0, 41},
        {"R", 2, 2000, "$HEX", 4000, 0, 9},
        {"CL", 2, 32767, "$", 32767, 0, 0},
        {"BL", 2, 32767, "$HEX", 32767, 0, 47},
        {"ROWID", 2, 18, "$", 18, 0, 6},
    };
    // The columns are selected by name because ROWID is a pseudocolumn that SELECT * does not
    // return.
    SuiteTableOptions* t = described("DTF_ALL",
                                     "SELECT N, N102, N5M2, N35, N312, N5, F, BD, BF, V, C, D, TS, T0, TZ, TL, YM, DS, "
                                     "D0, R, CL, BL, ROWID FROM DTF_ALL");
    // Fatal, because the loop below indexes the columns by position in the table of cases.
    ASSERT_EQ(columns(t)->total_count, static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(name_of(column(t, static_cast<int>(i))), cases[i].name);
        expect_item(item(t, static_cast<int>(i)), cases[i]);
    }
    // $HEX columns carry the raw-bytes flag, which tells their values from text although both have
    // kind 2.
    for (const char* raw : {"R", "BL"}) EXPECT_NE(item(t, position(t, raw)).flags & kBindRawBytes, 0u) << raw;
    EXPECT_EQ(item(t, position(t, "V")).flags & kBindRawBytes, 0u);
    // This mark is for the whole table, so a single column without a rule would set it.
    // UnsupportedTypesKeepKindZeroAndMarkTheTable checks the opposite.
    EXPECT_EQ(t->table->request_flags & kRequestUnsupportedColumn, 0u);
    // The date formats are marked through ZELGATE's hook.
    EXPECT_EQ(item(t, position(t, "D")).date_class, kDateClassDatetime);
    EXPECT_EQ(item(t, position(t, "TS")).date_class, kDateClassDatetime);

    // A described length of 32767 is already the widest format, so the $HEX width of the LONG RAW
    // is not doubled.
    SuiteTableOptions* l = described("DTF_LONG");
    expect_item(item(l, 0), {"L", 2, 32767, "$", 32767, 0, 0});
    SuiteTableOptions* lr = described("DTF_LRAW");
    expect_item(item(lr, 0), {"LR", 2, 32767, "$HEX", 32767, 0, 47});
}

// Numbers take 8 bytes of the suite's row, other values their length
// rounded up to 8.
TEST_F(EngineDescribeTest, ValuesArePlacedInTheRowAtEightByteSteps) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_ROW", "N NUMBER, V VARCHAR2(5), D DATE, R RAW(9), E NUMBER"));
    SuiteTableOptions* t = described("DTF_ROW");
    // N takes 0 to 8, the 5 bytes of V round up to 8, D follows at 16 and R at 24, and the 9 bytes
    // of R round up to 16, which puts E at 40.
    const int32_t offsets[] = {0, 8, 16, 24, 40};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(item(t, i).row_offset, offsets[i]) << name_of(column(t, i));
    // The rounding affects the offsets alone: the declared and transfer lengths stay at the
    // column's own 5 bytes.
    EXPECT_EQ(item(t, 1).declared_length, 5);
    EXPECT_EQ(item(t, 1).transfer_length, 5);
    EXPECT_EQ(item(t, 0).declared_length, 8);
    EXPECT_EQ(item(t, 0).transfer_length, 8);
}

// ZELDATEFMT switches the default of DATE and TIMESTAMP columns when it is
// exactly DATE or TIME (any letter case); a timestamp keeps its decimals.
TEST_F(EngineDescribeTest, ZeldatefmtSwitchesDateAndTimestampDefaults) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_DATES", "D DATE, TS TIMESTAMP(6)"));
    struct Case {
        std::optional<std::string> value;
        const char* format;
        int32_t d_width;
        int32_t ts_width;
        int32_t date_class;
    };
    // A longer word, a trailing blank or DATETIME itself leaves the default in place. Under DATE
    // and TIME the timestamp gets the plain width, 9 or 8, while its decimals stay at 6.
    const Case cases[] = {
        {std::nullopt, "DATETIME", 20, 27, kDateClassDatetime},
        {std::string("DATE"), "DATE", 9, 9, kDateClassDate},
        {std::string("time"), "TIME", 8, 8, kDateClassTime},
        {std::string("DATES"), "DATETIME", 20, 27, kDateClassDatetime},
        {std::string("DATE "), "DATETIME", 20, 27, kDateClassDatetime},
        {std::string("DATETIME"), "DATETIME", 20, 27, kDateClassDatetime},
        {std::string(""), "DATETIME", 20, 27, kDateClassDatetime},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value.value_or("(unset)"));
        host_set_env(host, "ZELDATEFMT", k.value);
        // The trace is emptied for each case, so a line left by an earlier value cannot satisfy
        // the check below.
        host_clear_sinks(host);
        SuiteTableOptions* t = described("DTF_DATES");
        expect_item(item(t, 0), {"D", 1, 8, k.format, k.d_width, 0, 15});
        expect_item(item(t, 1), {"TS", 1, 8, k.format, k.ts_width, 6, 18});
        EXPECT_EQ(item(t, 0).date_class, k.date_class);
        EXPECT_EQ(item(t, 1).date_class, k.date_class);
        // The value is traced as it was given, also when it is not one that switches the default.
        if (k.value) {
            EXPECT_TRUE(traced("ORACLE: ****ZELDATEFMT Environment Variable= " + *k.value + " ****"));
        }
    }
    // A column retyped by DBZELTYPE keeps the type it was given.
    host_set_env(host, "ZELDATEFMT", std::string("DATE"));
    // ZELDATEFMT would make both columns DATE here; the expected DATETIME shows that the explicit
    // type is stronger.
    SuiteTableOptions* t = described("DTF_DATES", "", "DBZELTYPE=(D=DATETIME TS=DATETIME)");
    expect_item(item(t, 0), {"D", 1, 8, "DATETIME", 20, 0, 15});
    expect_item(item(t, 1), {"TS", 1, 8, "DATETIME", 27, 6, 18});
    host_set_env(host, "ZELDATEFMT", std::nullopt);
}

// The DBZELTYPE overrides: what each type text does to a column, and the
// refusals.
TEST_F(EngineDescribeTest, DbzeltypeRetypesNamedColumns) {
    // One column of each family that an override treats differently: text, DATE, timestamp with
    // and without a time zone, and the two intervals.
    ASSERT_NO_FATAL_FAILURE(create("DTF_TYPES",
                                   "V VARCHAR2(30), D DATE, TS TIMESTAMP(6), TZ TIMESTAMP(3) WITH TIME ZONE, "
                                   "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY TO SECOND"));
    constexpr uint32_t kTypeSet = kCliColEngine2;
    constexpr uint32_t kAsDate = kCliColEngine8;
    constexpr uint32_t kAsTime = kCliColEngine10;
    // Bits that a timestamp column must have lost once it is retyped to DATE or NUMERIC. The mask
    // shares bit 0x200 with the interval mask below, and it contains the 0x8A00 that the time zone
    // column is expected to keep under DATETIME.
    constexpr uint32_t kTimestampFlags = 0x9E00;
    constexpr uint32_t kIntervalFlags = 0x16200;
    // flags_set and flags_clear name bits that must be on or off in the column after the describe;
    // other bits are not compared. The item is compared only when the describe succeeds, so
    // refused cases leave it empty.
    struct Case {
        const char* what;
        const char* types;
        uint32_t open_flags;
        Status status;
        const char* message;  // the refusal's text
        const char* column;
        uint16_t external_type;
        uint32_t buffer_length;
        uint32_t flags_set;
        uint32_t flags_clear;
        Expected item;
    };
    // A refused type leaves the column as described: VARCHAR2(30) at type 1 and 30 bytes, DATE at
    // type 12 and 7 bytes. CHAR on a date and DATE on text pass in a read open and are refused in
    // an update open, but an interval takes CHAR in an update open too. A timestamp retyped to
    // DATE becomes an ordinary 7-byte DATE column, while TIME and DATETIME leave it a timestamp
    // with its decimals: 8 + 1 + 6 = 15 for TIME.
    const Case cases[] = {
        {"CHAR(n) on VARCHAR2", "V=CHAR(20)", kOpenRead, 0, "", "V", 96, 20, kTypeSet, 0,
         {"V", 2, 20, "$", 20, 0, 2}},
        {"CHARn on VARCHAR2", "V=CHAR12", kOpenRead, 0, "", "V", 96, 12, kTypeSet, 0, {"V", 2, 12, "$", 12, 0, 2}},
        {"letter case is not significant", "v=char(7)", kOpenRead, 0, "", "V", 96, 7, kTypeSet, 0,
         {"V", 2, 7, "$", 7, 0, 2}},
        {"NUMERIC on VARCHAR2", "V=NUMERIC", kOpenRead, 0, "", "V", 4, 8, kTypeSet, 0, {"V", 1, 8, "", 0, 0, 22}},
        {"NUM is not a type", "V=NUM", kOpenRead, kStatusTypeTextUnknown,
         "Column V: DBZELTYPE type NUM is not recognised.", "V", 1, 30, 0, kTypeSet, {"V", 2, 30, "$", 30, 0, 0}},
        {"CHAR without a length", "V=CHAR", kOpenRead, kStatusTypeCharLength,
         "The length in a DBZELTYPE CHAR type is not a number.", "V", 1, 30, 0, kTypeSet, {}},
        {"CHAR(0)", "V=CHAR(0)", kOpenRead, kStatusTypeCharLength,
         "The length in a DBZELTYPE CHAR type is not a number.", "V", 1, 30, 0, kTypeSet, {}},
        {"CHAR on DATE without the override", "D=CHAR(20)", kOpenUpdate, kStatusTypeCharOnDate,
         "Column D is DATE or TIMESTAMP; a CHAR DBZELTYPE is not allowed.", "D", 12, 7, 0, kTypeSet, {}},
        {"CHAR on DATE in a read open", "D=CHAR(20)", kOpenRead, 0, "", "D", 96, 20, kTypeSet, 0,
         {"D", 2, 20, "$", 20, 0, 2}},
        {"DATE on VARCHAR2 without the override", "V=DATE", kOpenUpdate, kStatusTypeDateOnOther,
         "Column V is neither DATE nor TIMESTAMP; a date DBZELTYPE is not allowed.", "V", 1, 30, 0, kTypeSet, {}},
        {"DATE on VARCHAR2 in a read open", "V=DATE", kOpenRead, 0, "", "V", 12, 7, kTypeSet | kAsDate, 0,
         {"V", 1, 8, "DATE", 9, 0, 15}},
        {"DATE on TIMESTAMP", "TS=DATE", kOpenRead, 0, "", "TS", 12, 7, kTypeSet | kAsDate, kTimestampFlags,
         {"TS", 1, 8, "DATE", 9, 0, 15}},
        {"TIME on TIMESTAMP", "TS=TIME", kOpenUpdate, 0, "", "TS", 187, 8, kTypeSet | kAsTime, 0,
         {"TS", 1, 8, "TIME", 15, 6, 18}},
        {"DATETIME on TIMESTAMP", "TS=DATETIME", kOpenRead, 0, "", "TS", 187, 8, kTypeSet | kCliColDateTime, 0,
         {"TS", 1, 8, "DATETIME", 27, 6, 18}},
        {"DATETIME on TIMESTAMP WITH TIME ZONE", "TZ=DATETIME", kOpenRead, 0, "", "TZ", 188, 8,
         kTypeSet | kCliColDateTime | 0x8A00, 0, {"TZ", 1, 8, "DATETIME", 24, 3, 19}},
        {"TIME on DATE", "D=TIME", kOpenRead, 0, "", "D", 12, 7, kTypeSet | kAsTime, 0, {"D", 1, 8, "TIME", 8, 0, 15}},
        {"CHAR on an interval", "YM=CHAR(12)", kOpenUpdate, 0, "", "YM", 96, 12, kTypeSet, kIntervalFlags,
         {"YM", 2, 12, "$", 12, 0, 2}},
        {"NUMERIC on a timestamp has no descriptors", "TS=NUMERIC", kOpenRead, 0, "", "TS", 4, 8, kTypeSet,
         kTimestampFlags, {"TS", 1, 8, "", 0, 0, 22}},
        {"NUMERIC on an interval has no descriptors", "DS=NUMERIC", kOpenRead, 0, "", "DS", 4, 8, kTypeSet,
         kIntervalFlags, {"DS", 1, 8, "", 9, 6, 22}},  // as a NUMBER(2,6)
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SuiteTableOptions* t = opened("DTF_TYPES", "", std::string("DBZELTYPE=(") + k.types + ")");
        // Set between the open and the describe, since the describe is what applies the rules for
        // the kind of open.
        t->table->open_flags = k.open_flags;
        Status s = describe(t);
        ASSERT_EQ(hex(s), hex(k.status));
        if (s != 0) {
            EXPECT_EQ(host_status_text(host, s), k.message);
        }
        // Read after a refusal as well, to show that the failed override did not leave the column
        // half changed.
        const CliColumn& c = column(t, position(t, k.column));
        EXPECT_EQ(c.external_type, k.external_type);
        EXPECT_EQ(c.buffer_length, k.buffer_length);
        EXPECT_EQ(c.flags & k.flags_set, k.flags_set);
        EXPECT_EQ(c.flags & k.flags_clear, 0u);
        if (s == 0) {
            expect_item(item(t, position(t, k.column)), k.item);
            if (c.external_type == 96) {
                // A CHAR override makes the data size and the buffer length equal, with no extra
                // byte for a terminator.
                EXPECT_EQ(c.data_size, k.buffer_length);
            }
        }
    }
}

// A DBZELTYPE column that the table does not have is reported and skipped.
TEST_F(EngineDescribeTest, DbzeltypeForAMissingColumnIsReportedAndSkipped) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_MISSING", "V VARCHAR2(4), W VARCHAR2(4)"));
    // X comes first in the list, so W at 9 bytes also proves that the unknown name did not end the
    // handling of the rest.
    SuiteTableOptions* t = opened("DTF_MISSING", "", "DBZELTYPE=(X=CHAR(5) W=CHAR(9))");
    ASSERT_EQ(hex(describe(t)), hex(0));
    EXPECT_EQ(logged("DBZELTYPE names column X, which the table does not have; it is ignored.").size(), 1u);
    EXPECT_EQ(column(t, 0).external_type, 1);
    EXPECT_EQ(column(t, 1).external_type, 96);
    EXPECT_EQ(column(t, 1).buffer_length, 9u);
}

// Column formats replace the formats of DATE and timestamp columns only.
TEST_F(EngineDescribeTest, ColumnFormatsReplaceDateFormats) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_FMT", "D DATE, TS TIMESTAMP(6), V VARCHAR2(10)"));
    // For a refused case, message is the log line expected, and the empty item and class are not
    // looked at. The column is given by position: 0 is D, 1 is TS, 2 is V.
    struct Case {
        const char* what;
        const char* formats;
        Status status;
        const char* message;  // a log line that must be written, or ""
        int column;
        Expected item;
        int32_t date_class;
    };
    // A format without a width is kept as width 0 rather than filled in from a default. Replacing
    // the format changes the date class along with it but not the DBMS code, so TS under TIME12.3
    // is still 18. The format on a character column is passed over without an error.
    const Case cases[] = {
        {"DATE9. on DATE", "D=DATE9.", 0, "", 0, {"D", 1, 8, "DATE", 9, 0, 15}, kDateClassDate},
        {"the name is upper-cased", "d=date9.", 0, "", 0, {"D", 1, 8, "DATE", 9, 0, 15}, kDateClassDate},
        {"no width", "D=DATETIME.", 0, "", 0, {"D", 1, 8, "DATETIME", 0, 0, 15}, kDateClassDatetime},
        {"TIME12.3 on TIMESTAMP", "TS=TIME12.3", 0, "", 1, {"TS", 1, 8, "TIME", 12, 3, 18}, kDateClassTime},
        {"a character column is left alone", "V=DATE9.", 0, "", 2, {"V", 2, 10, "$", 10, 0, 0}, kDateClassNone},
        {"a character format on DATE", "D=$CHAR8.", kStatusColumnFormatRefused, "", 0, {}, 0},
        {"a width out of range", "D=DATE3.", kStatusColumnFormatRefused, "The width of format DATE is out of range.",
         0, {}, 0},
        {"an unknown format", "D=NOSUCH9.", kStatusColumnFormatRefused, "Format NOSUCH was not found.", 0, {}, 0},
        {"no format at all", "D=9..", kStatusColumnFormatRefused, "9.. is not a valid format.", 0, {}, 0},
        {"an unknown column", "X=DATE9.", kStatusFormatColumnUnknown, "", 0, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        host_clear_sinks(host);
        SuiteTableOptions* t = opened("DTF_FMT", "", std::string("COLUMN_FORMATS=(") + k.formats + ")");
        Status s = describe(t);
        ASSERT_EQ(hex(s), hex(k.status));
        // Where no message is expected, the log must hold no error line at all; the refused
        // character format and the unknown column are told by their status alone.
        if (*k.message != '\0') {
            EXPECT_EQ(logged(k.message).size(), 1u);
        } else {
            EXPECT_TRUE(logged("ERROR").empty());
        }
        if (s == kStatusFormatColumnUnknown) {
            EXPECT_EQ(host_status_text(host, s), "Column X was not found.");
        }
        // After a refusal there is no finished item to compare.
        if (s != 0) continue;
        expect_item(item(t, k.column), k.item);
        EXPECT_EQ(item(t, k.column).date_class, k.date_class);
    }
}

// The common nullability option sets the nullable byte of named columns,
// or of every visible column for _ALL_.
TEST_F(EngineDescribeTest, NullabilityOptionSetsTheNullableBytes) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_NULL", "A NUMBER NOT NULL, B VARCHAR2(5), C DATE"));
    struct Case {
        const char* option;
        uint8_t a, b, c;
    };
    // Without the option the bytes follow the table: 0 for the NOT NULL column and 1 for the
    // others. The option can change them in either direction, in any letter case, and a name that
    // is not in the table changes nothing and is no error.
    const Case cases[] = {
        {"", 0, 1, 1},
        {"NULLABLE=(_ALL_=NO)", 0, 0, 0},
        {"NULLABLE=(X=YES)", 0, 1, 1},
        {"NULLABLE=(B=NO)", 0, 0, 1},
        {"NULLABLE=(b=no)", 0, 0, 1},
        {"NULLABLE=(A=YES C=NO)", 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.option);
        SuiteTableOptions* t = described("DTF_NULL", "", k.option);
        EXPECT_EQ(column(t, 0).nullable, k.a);
        EXPECT_EQ(column(t, 1).nullable, k.b);
        EXPECT_EQ(column(t, 2).nullable, k.c);
    }
}

// ZELGATE's request flag 0x200 turns DBZELTYPE and column formats off; the
// nullability option still counts.
TEST_F(EngineDescribeTest, ZelgatesNoTypesFlagKeepsTheDescribedTypes) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_NOTYPES", "V VARCHAR2(6), D DATE"));
    SuiteTableOptions* t =
        opened("DTF_NOTYPES", "", "DBZELTYPE=(V=CHAR(20)) COLUMN_FORMATS=(D=DATE9.) NULLABLE=(V=NO)");
    // Has to be set before the describe, which is where the types and formats would be applied.
    // The options given at the open stay in place, and NULLABLE still takes effect.
    t->table->request_flags |= kRequestNoTypesNoFormats;
    ASSERT_EQ(hex(describe(t)), hex(0));
    expect_item(item(t, 0), {"V", 2, 6, "$", 6, 0, 0});
    expect_item(item(t, 1), {"D", 1, 8, "DATETIME", 20, 0, 15});
    EXPECT_EQ(column(t, 0).nullable, 0);
}

// V6-formats mode: numbers without a width show with BEST22.; character
// columns get a blank format name when ZELGATE's connection asks for it.
TEST_F(EngineDescribeTest, V6FormatsModeGivesBestAndBlankNames) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_V6", "N NUMBER, NP NUMBER(10,2), V VARCHAR2(10), D DATE"));
    // Set before the table is opened, because the open is what turns the option into the table
    // flag asserted below.
    host_set_option(host, "DEBUG", std::string("V6_FORMATS"));
    // The order matters: the connection flag is switched on in the second pass and cleared only
    // after the loop.
    for (bool blank_names : {false, true}) {
        SCOPED_TRACE(blank_names);
        if (blank_names) library_->request->connect_flags |= kConnectFlagAlternate;
        SuiteTableOptions* t = described("DTF_V6");
        ASSERT_NE(state(t)->flags & kTableV6Formats, 0u);
        expect_item(item(t, 0), {"N", 1, 8, "BEST", 22, 0, 22});
        // NUMBER(10,2) has a width of its own, so its name stays blank-free and empty instead of
        // becoming BEST.
        expect_item(item(t, 1), {"NP", 1, 8, "", 12, 2, 22});
        // The blank name is eight spaces, not an empty string, and its width is 0 instead of the
        // column's length.
        expect_item(item(t, 2), blank_names ? Expected{"V", 2, 10, "        ", 0, 0, 0}
                                            : Expected{"V", 2, 10, "$", 10, 0, 0});
        expect_item(item(t, 3), {"D", 1, 8, "DATETIME", 20, 0, 15});
    }
    library_->request->connect_flags &= ~kConnectFlagAlternate;
    host_set_option(host, "DEBUG", std::nullopt);
}

// With character semantics a VARCHAR2 or CLOB value is kept by reference:
// the row holds the reference and a 4-byte length slot, the text lies in
// the area of varying values; a CHAR column stays in the row.
TEST_F(EngineDescribeTest, CharacterSemanticsKeepValuesByReference) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_CS", "V VARCHAR2(10), C CHAR(4), L CLOB, N NUMBER"));
    SuiteTableOptions* t = opened("DTF_CS");
    // The flag belongs to the open table, so it is set after the open and before the describe that
    // lays out the row.
    t->table->length_flags |= kLengthFlagCharacters;
    ASSERT_EQ(hex(describe(t)), hex(0));
    const BindItem& v = item(t, 0);
    EXPECT_EQ(v.kind, kBindKindByReference);
    EXPECT_EQ(v.row_offset, 0);
    // The value length is that of the reference, not of the text. With the 4-byte slot at offset 8
    // the column ends at 12, and the next one starts at the next multiple of 8, which is 16.
    EXPECT_EQ(v.value_length, 8);
    EXPECT_EQ(v.length_slot_offset, 8);
    EXPECT_EQ(v.length_slot_width, 4);
    EXPECT_GT(v.length_slot_indicator, 0);
    // The text's own sizes move to these two fields: the declared length is the data size and the
    // transfer length is the buffer length.
    EXPECT_EQ(v.declared_length, column(t, 0).data_size);
    EXPECT_EQ(v.transfer_length, column(t, 0).buffer_length);
    EXPECT_EQ(v.varying_offset, 0);
    EXPECT_EQ(v.varying_width, static_cast<int32_t>(column(t, 0).buffer_length));
    EXPECT_EQ(format_name(v), "$");

    // A CHAR value of 4 bytes sits in the row and is rounded up to 8, so the CLOB's reference
    // starts at 16 + 8 = 24.
    const BindItem& c = item(t, 1);
    EXPECT_EQ(c.kind, kBindKindCharacter);
    EXPECT_EQ(c.row_offset, 16);
    EXPECT_EQ(c.value_length, 4);

    const BindItem& l = item(t, 2);
    EXPECT_EQ(l.kind, kBindKindByReference);
    EXPECT_EQ(l.row_offset, 24);
    EXPECT_EQ(l.length_slot_offset, 32);
    EXPECT_EQ(l.declared_length, 32767);
    // Varying values lie one after another in their own area: the CLOB starts where the buffer of
    // V ends. Its room is 32767 + 4 = 32771 bytes, while the declared length and the format stay
    // at 32767.
    EXPECT_EQ(l.varying_offset, static_cast<int32_t>(column(t, 0).buffer_length));
    EXPECT_EQ(l.varying_width, 32771);
    EXPECT_EQ(format_name(l), "$");
    EXPECT_EQ(l.format_width, 32767);

    // The CLOB takes 24 to 36 in the row, its reference and its slot, which rounds up to 40.
    EXPECT_EQ(item(t, 3).row_offset, 40);
}

// The long length options: the data set's wins over the library's; only
// read and update opens take them, and character semantics ignore them for
// long character columns.
class LongLengthTest : public EngineDescribeTest {
protected:
    // The option is set before the base SetUp runs, so that the library is there with a length of
    // 200 when the first case gives none of its own.
    void SetUp() override {
        libname_options_ = "LONG_CHAR_LENGTH=200";
        EngineDescribeTest::SetUp();
    }
};

TEST_F(LongLengthTest, LongColumnsTakeTheirLengthFromTheOptions) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_LL", "L LONG"));
    ASSERT_NO_FATAL_FAILURE(create("DTF_LB", "B BLOB"));
    struct Case {
        const char* what;
        const char* table;
        const char* options;
        uint32_t open_flags;
        bool characters;
        int32_t length;
        const char* format;
        int32_t width;
    };
    // The length replaces the described 32767 in the data size and the format alike. For a BLOB
    // the $HEX width is twice the length, so 50 bytes give 100. Character semantics switch the
    // option off for the LONG but not for the BLOB, and a length of 100000 comes out as 32767.
    const Case cases[] = {
        {"the library's length", "DTF_LL", "", kOpenRead, false, 200, "$", 200},
        {"the data set's length", "DTF_LL", "LONG_CHAR_LENGTH=100", kOpenUpdate, false, 100, "$", 100},
        {"an output open keeps the described length", "DTF_LL", "LONG_CHAR_LENGTH=100", kOpenOutputOnly, false,
         32767, "$", 32767},
        {"character semantics keep it too", "DTF_LL", "LONG_CHAR_LENGTH=100", kOpenRead, true, 32767, "$", 32767},
        {"a length beyond a column size is held to 32767", "DTF_LL", "LONG_CHAR_LENGTH=100000", kOpenRead, false,
         32767, "$", 32767},
        {"BLOB: the data set's length", "DTF_LB", "LONG_CHAR_LENGTH=50", kOpenRead, false, 50, "$HEX", 100},
        {"BLOB under character semantics", "DTF_LB", "LONG_CHAR_LENGTH=50", kOpenRead, true, 50, "$HEX", 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SuiteTableOptions* t = opened(k.table, "", k.options);
        // The kind of open and the length flag are both changed before the describe, which is
        // where the option is weighed against them.
        t->table->open_flags = k.open_flags;
        if (k.characters) t->table->length_flags |= kLengthFlagCharacters;
        ASSERT_EQ(hex(describe(t)), hex(0));
        const BindItem& b = item(t, 0);
        EXPECT_EQ(format_name(b), k.format);
        EXPECT_EQ(b.format_width, k.width);
        EXPECT_EQ(column(t, 0).data_size, k.length);
        // A value held by reference has the reference's length here, so the comparison is made
        // only for values that lie in the row.
        if (b.kind == kBindKindCharacter) {
            EXPECT_EQ(b.value_length, k.length);
        }
        // A length taken from the option gets a buffer 4 bytes larger: 200 gives 204 and 50 gives
        // 54. The cases that end at 32767 are not compared.
        if (k.length != 32767) {
            EXPECT_EQ(column(t, 0).buffer_length, static_cast<uint32_t>(k.length + 4));
        }
    }
}

// When the data travel as two-byte units, character values of even length
// are padded with two-byte blanks.
TEST_F(EngineDescribeTest, EvenLengthCharacterColumnsGetTwoByteBlanks) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_WIDE", "V20 VARCHAR2(20), V5 VARCHAR2(5), L LONG"));
    struct Case {
        const char* what;
        bool two_byte;
        const char* options;
        bool v20, v5, l;
    };
    // A two-byte blank cannot fill an odd number of bytes, so VARCHAR2(5) and a LONG of 32767 are
    // left out, while a LONG cut to 100 by the option qualifies.
    const Case cases[] = {
        {"single-byte data", false, "LONG_CHAR_LENGTH=100", false, false, false},
        {"two-byte data", true, "", true, false, false},  // the LONG is 32767 long
        {"two-byte data, even LONG length", true, "LONG_CHAR_LENGTH=100", true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SuiteTableOptions* t = opened("DTF_WIDE", "", k.options);
        // This table flag is what marks the data as two-byte here; it is put on by hand before the
        // describe reads it.
        if (k.two_byte) state(t)->flags |= kTableBindCharConstants;
        ASSERT_EQ(hex(describe(t)), hex(0));
        EXPECT_EQ((column(t, 0).flags & kTwoByteBlanks) != 0, k.v20);
        EXPECT_EQ((column(t, 1).flags & kTwoByteBlanks) != 0, k.v5);
        EXPECT_EQ((column(t, 2).flags & kTwoByteBlanks) != 0, k.l);
    }
}

// Where ZELGATE maps the suite's columns onto the described ones, a
// character column takes the length of the suite's column.
TEST_F(EngineDescribeTest, TheAlternateListGivesCharacterLengths) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_ALT", "V VARCHAR2(20), W VARCHAR2(20)"));
    BindItem suite_items[2] = {};
    suite_items[0].value_length = 3;
    suite_items[1].value_length = 7;
    // The map swaps the two columns, so a describe that ignored it would give V the 3 and W the 7.
    // Through the map V takes the length of suite_items[1], 7, and W that of suite_items[0], 3.
    int32_t map[2] = {1, 0};
    ColumnList alternate{};
    alternate.visible_count = 2;
    alternate.total_count = 2;
    alternate.items = suite_items;
    alternate.index_map = map;
    SuiteTableOptions* t = opened("DTF_ALT");
    t->table->alternate_columns = &alternate;
    ASSERT_EQ(hex(describe(t)), hex(0));
    // The list and its arrays are locals of this test, so the table must let go of them before
    // they go out of scope.
    t->table->alternate_columns = nullptr;
    expect_item(item(t, 0), {"V", 2, 7, "$", 7, 0, 0});
    expect_item(item(t, 1), {"W", 2, 3, "$", 3, 0, 0});
    // The row follows the new length too: 7 bytes round up to 8, where the described 20 would have
    // put W at 24.
    EXPECT_EQ(item(t, 1).row_offset, 8);
}

// A describe that reports a column of a type the suite cannot take: the
// column keeps kind 0 and takes no room, the table is marked, and the SQL
// trace names the type.
struct Rewrite {
    void** kernel_slots = nullptr;
    // The describe function taken from the slot, which the replacement calls first. The pointer
    // has no type here and is cast back at the call.
    void* original = nullptr;
    const char* column = nullptr;
    uint16_t oracle_type = 0;
};
// Global because describe_with_rewrite has to match the slot's signature and so has no parameter
// for the test's settings.
Rewrite g_rewrite;

// Stands in the describe slot: it lets the real function describe the columns, then changes the
// type of the one named column. When the real call fails the loop does not run, and its status
// goes back unchanged.
int32_t describe_with_rewrite(CliConnection* conn, CliStatement* stmt, CliColumnSet* set) {
    int32_t r = reinterpret_cast<CliDescribeColumnsFn>(g_rewrite.original)(conn, stmt, set);
    for (uint32_t i = 0; r == 0 && i < set->count; ++i) {
        CliColumn& c = set->columns[i];
        if (name_of(c) == g_rewrite.column) {
            // As the layer leaves a type it has no rule for.
            c.oracle_type = g_rewrite.oracle_type;
            c.external_type = g_rewrite.oracle_type;
        }
    }
    return r;
}

TEST_F(EngineDescribeTest, UnsupportedTypesKeepKindZeroAndMarkTheTable) {
    ASSERT_NO_FATAL_FAILURE(create("DTF_ODD", "A NUMBER, LOC VARCHAR2(10), B VARCHAR2(4)"));
    struct Case {
        uint16_t oracle_type;
        const char* name;
        uint8_t dbms_type;
    };
    // Most of these types have DBMS code 0, but 184, 185 and 186 still get 15, 16 and 17. A code
    // other than 0 is therefore no sign that a column is supported; the kind is.
    const Case cases[] = {
        {106, "MLSLABEL", 0},
        {108, "NAMED OBJECT TYPE", 0},
        {110, "REF", 0},
        {114, "FILE LOB", 0},
        {115, "FILE LOB", 0},
        {122, "NAMED COLLECTION TYPE", 0},
        {184, "ANSI DATE", 15},
        {185, "TIME", 16},
        {186, "TIME WITH TIME ZONE", 17},
        {999, "UnKnown Type", 0},
    };
    TraceSettings trace = host_kernel(host)->trace;
    trace.sql_text[0] = 1;
    host_set_trace(host, trace);
    HostKernel* kernel = host_kernel(host);
    void* slots[kCliInterfaceSlots];
    // The whole table is copied so that the other calls keep working, and one entry of the copy is
    // replaced. The kernel's own table is not written to; only the pointer to it changes.
    std::memcpy(slots, kernel->vectors[kVecCliInterface], sizeof slots);
    void** saved = kernel->vectors[kVecCliInterface];
    // Taken before the entry is overwritten, otherwise the replacement would call itself.
    g_rewrite.original = slots[kCliSlotDescribeColumns];
    slots[kCliSlotDescribeColumns] = reinterpret_cast<void*>(&describe_with_rewrite);
    g_rewrite.column = "LOC";
    kernel->vectors[kVecCliInterface] = slots;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_rewrite.oracle_type = k.oracle_type;
        host_clear_sinks(host);
        // The table is opened anew for each type, so the unsupported mark seen below comes from
        // this describe and not from the one before.
        SuiteTableOptions* t = opened("DTF_ODD");
        Status s = describe(t);
        // Not an ASSERT, because returning here would leave the kernel pointing at the local slots
        // array. The loop goes on to the next type instead, and the pointer is put back after it.
        EXPECT_EQ(hex(s), hex(0));
        if (s != 0) continue;
        const BindItem& loc = item(t, 1);
        EXPECT_EQ(loc.kind, kBindKindUnsupported);
        EXPECT_EQ(loc.value_length, 0);
        EXPECT_EQ(loc.dbms_type, k.dbms_type);
        EXPECT_NE(loc.second_flags & kBindSecondUnsupported, 0u);
        EXPECT_NE(t->table->request_flags & kRequestUnsupportedColumn, 0u);
        EXPECT_TRUE(traced("ORACLE: Column LOC has an unsupported datatype(" + std::to_string(k.oracle_type) + "): "));
        EXPECT_TRUE(traced(k.name));
        // The other columns are described as usual around it.
        expect_item(item(t, 0), {"A", 1, 8, "", 0, 0, 22});
        expect_item(item(t, 2), {"B", 2, 4, "$", 4, 0, 0});
        // LOC and B share offset 8, right after the number: a column without a kind takes no bytes
        // in the row.
        EXPECT_EQ(loc.row_offset, 8);
        EXPECT_EQ(item(t, 2).row_offset, 8);
        EXPECT_EQ(item(t, 0).second_flags & kBindSecondUnsupported, 0u);
    }
    // slots goes out of scope when the test returns, so the kernel has to get its own table back
    // first.
    kernel->vectors[kVecCliInterface] = saved;
    trace.sql_text[0] = 0;
    host_set_trace(host, trace);
}

// ZELGATE's format hook marks date, time and datetime formats; with mode 8
// it accepts numeric formats too.
TEST_F(EngineDescribeTest, ZelgatesFormatHookMarksDateFormats) {
    struct Case {
        const char* name;
        uint16_t width;
        int32_t mode;
        int32_t answer;
        int32_t date_class;
    };
    // Date formats are accepted without a mode and set their class. F is turned down in mode 0 and
    // accepted in mode 8, while a character format is turned down in both. Where no class is
    // expected, -1 means that the hook left the field alone.
    const Case cases[] = {
        {"DATE", 9, 0, 1, kDateClassDate},       {"TIME", 8, 0, 1, kDateClassTime},
        {"DATETIME", 20, 0, 1, kDateClassDatetime}, {"$", 10, 0, 0, -1},
        {"F", 8, 0, 0, -1},                       {"F", 8, 8, 1, -1},
        {"BEST", 12, 8, 1, -1},                   {"", 8, 8, 1, -1},
        {"$HEX", 8, 8, 0, -1},
    };
    auto hook = callback<GateColumnFormatHookFn>(kSlotGateColumnFormatHook);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " mode " + std::to_string(k.mode));
        // The name is a blank-padded field of eight characters without a terminator, so its real
        // length is passed separately.
        char name[8];
        std::memset(name, ' ', sizeof name);
        std::memcpy(name, k.name, std::strlen(k.name));
        BindItem b{};
        b.format_name = name;
        b.format_name_length = static_cast<uint16_t>(std::strlen(k.name));
        b.format_width = k.width;
        b.date_class = -1;
        EXPECT_EQ(hook(&b, k.mode), k.answer);
        EXPECT_EQ(b.date_class, k.date_class);
    }
}

// The format-text check on its own: parse, catalogue lookup, the range
// checks in their order, the messages, and the outputs with defaults.
class FormatTextTest : public HostTest {
protected:
    // The check needs the host's format catalogue and log but no engine, so only the host is
    // started.
    void SetUp() override { start_host(); }
    // Picks the log lines that begin with "ERROR: " and returns them without those seven
    // characters, so the cases can state the bare message.
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const std::string& line : host_log_lines(host))
            if (line.rfind("ERROR: ", 0) == 0) out.push_back(line.substr(7));
        return out;
    }
};

TEST_F(FormatTextTest, FormatTextsAreParsedAndChecked) {
    struct Case {
        const char* text;
        int32_t category;
        Status result;
        const char* name;
        // width and decimals are what the text gave, with -1 for a part left out; the defaulted
        // pair has the catalogue's values filled in. "DATE." therefore gives -1 and 9.
        int32_t width, decimals, width_defaulted, decimals_defaulted;
        const char* message;
    };
    constexpr int32_t F = kFormatCategoryFormat;
    constexpr int32_t I = kFormatCategoryInformat;
    constexpr int32_t X = kFormatCategoryNoLookup;
    constexpr Status M = kResultFormatMessageWritten;
    // A bare "$" is named $F, but "$5." stays "$", and digits alone mean F. BEST8.8 breaks two
    // rules and is reported for its decimals' range, so that check comes before the one against
    // the width; F8.8 is within the range and fails only the second. Without a lookup an unknown
    // name passes, with -1 in both defaults.
    const Case cases[] = {
        {"F8.2", F, 0, "F", 8, 2, 8, 2, ""},
        {"DATE.", F, 0, "DATE", -1, -1, 9, 0, ""},
        {"DATE9.", I, 0, "DATE", 9, -1, 9, 0, ""},
        {"$", F, 0, "$F", -1, -1, 1, 0, ""},
        {"$5.", F, 0, "$", 5, -1, 5, 0, ""},
        {"8.2", F, 0, "F", 8, 2, 8, 2, ""},
        {"$CHAR8.", F, 0, "$CHAR", 8, -1, 8, 0, ""},
        {"F40.", F, M, "F", 40, -1, 40, 0, "The width of format F(40.0) is out of range."},
        {"DATE3.", I, M, "DATE", 3, -1, 3, 0, "The width of informat DATE is out of range."},
        {"BEST8.8", F, M, "BEST", 8, 8, 8, 8, "The decimals of format BEST are out of range."},
        {"F8.8", F, M, "F", 8, 8, 8, 8, "The decimals of format F(8.8) must be less than its width."},
        {"NOSUCH.", F, M, "NOSUCH", -1, -1, -1, -1, "Format NOSUCH was not found."},
        {"NOSUCH.", X, 0, "NOSUCH", -1, -1, -1, -1, ""},
        {"9..", F, M, "", -1, -1, -1, -1, "9.. is not a valid format."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " " + std::to_string(k.category));
        host_clear_sinks(host);
        char name[kFormatNameBytes];
        HostFormatInfo info{};
        // No case expects 99, so an output that the call failed to set shows up as a mismatch.
        int32_t w = 99, d = 99, wd = 99, dd = 99;
        Status s = check_format_text(k.text, static_cast<int32_t>(std::strlen(k.text)), name, &info, &w, &d,
                                     k.category, &wd, &dd);
        EXPECT_EQ(s, k.result);
        std::vector<std::string> messages = errors();
        if (*k.message != '\0') {
            // Comparing the whole list also catches a second message for the same text.
            EXPECT_EQ(messages, std::vector<std::string>{k.message});
        } else {
            // front() is evaluated only when the list turned out not to be empty, because
            // GoogleTest builds the message after a failure.
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
        // A text that cannot be parsed gives no name or numbers to compare. The other refusals
        // come after the parse, so their outputs are still checked.
        if (*k.name == '\0' && k.result != 0) continue;  // the parse failed
        // The name fills its field with trailing blanks and has no terminator, so the expected
        // name is padded to the same size before comparing.
        std::string padded(k.name);
        padded.resize(kFormatNameBytes, ' ');
        EXPECT_EQ(std::string(name, kFormatNameBytes), padded);
        EXPECT_EQ(w, k.width);
        EXPECT_EQ(d, k.decimals);
        EXPECT_EQ(wd, k.width_defaulted);
        EXPECT_EQ(dd, k.decimals_defaulted);
    }
}

}  // namespace
}  // namespace desctest
