// The row conversion on row arrays built by hand: every external type by
// value, by reference and as NULL, the blank and two-byte-blank padding,
// the conversion flag, the missing value, the DATE year rules, and lengths
// that would lead past a row slot.
#include "engine/read/row_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// Seconds in a day. A datetime value is the day number times this plus the seconds since midnight.
constexpr double kDay = 86400.0;
// Days from 1 January 1960, which is day 0: 40 years of 365 days are 14600, and the ten leap days
// from 1960 to 1996 make 14610.
constexpr double k1Jan2000 = 14610;

// One column of `rows` rows in a set of its own, converted into one
// BindItem's field of `width` bytes.
struct OneColumn {
    // The constructor builds the whole chain that convert_row walks: table to list to item on the
    // output side, set to column to row arrays on the input side. These pointers lead to the
    // object's own members, so a copied or moved OneColumn would still point into the old one;
    // build it in place and keep it there.
    OneColumn(uint16_t external_type, uint32_t buffer_length, uint32_t rows, int32_t width,
              uint8_t kind = kBindKindCharacter) {
        column.external_type = external_type;
        column.buffer_length = buffer_length;
        // Each row slot is rounded up to a multiple of 8, so 10 bytes take 16 and 19 take 24. The
        // column keeps the unrounded length, and that is the bound the length tests check.
        const uint32_t slot = (buffer_length + 7) & ~7u;
        // The slots and the 8 bytes behind them start as zeros. A conversion that reads too far
        // therefore brings zeros into the field where the tests expect blanks.
        values.assign(static_cast<size_t>(slot) * rows + 8, 0);
        indicators.assign(8 * rows, 0);
        set.count = 1;
        set.value_stride = slot;
        set.indicator_stride = 8;
        set.columns = &column;
        column.value = values.data();
        column.indicators = reinterpret_cast<int16_t*>(indicators.data());
        // Just this type gets a separate length array. For the others column.lengths stays null
        // and the stride 0, because their length comes from a prefix, a NUL or the buffer length.
        if (external_type == kDefineTypeVarchar) {
            lengths.assign(8 * rows, 0);
            set.length_stride = 8;
            column.lengths = reinterpret_cast<uint16_t*>(lengths.data());
        }
        // The field is filled with 'x' so that a byte the conversion did not write can be told
        // from a blank or a zero. It is at least 24 bytes long whatever the width, since a
        // by-reference item of width 8 also stores a length next to its address.
        field.assign(static_cast<size_t>(width > 16 ? width : 16) + 8, 'x');
        item.kind = kind;
        item.value_length = width;
        item.value = field.data();
        item.column = &column;
        list.total_count = 1;
        list.visible_count = 1;
        list.items = &item;
        table.columns = &list;
        table.request = &request;
    }

    uint8_t* value(uint32_t row) { return values.data() + static_cast<size_t>(row) * set.value_stride; }
    // Plays the client's part for one row. An indicator of 0 means a whole value, and the tests
    // use a positive one for a value that Oracle cut. Nothing checks n against the slot, so the
    // caller must keep it within the row; the length is dropped for types without a length array.
    void put(uint32_t row, const void* bytes, size_t n, int16_t indicator = 0, uint16_t length = 0) {
        std::memcpy(value(row), bytes, n);
        std::memcpy(indicators.data() + 8 * row, &indicator, sizeof indicator);
        if (!lengths.empty()) std::memcpy(lengths.data() + 8 * row, &length, sizeof length);
    }
    // Changes the indicator alone and leaves the value bytes, so a test can put stale data under a
    // NULL and see that it is not used.
    void put_null(uint32_t row) {
        int16_t null = kIndicatorNull;
        std::memcpy(indicators.data() + 8 * row, &null, sizeof null);
    }
    // Every row is converted into the same field and item, so a second call overwrites the first
    // result. Check one row before converting the next.
    Status convert(uint32_t row) { return convert_row(&table, nullptr, &set, row); }
    // Takes the full width of the item, so padding and embedded NULs stay visible to the
    // comparison.
    std::string text() const { return std::string(field.begin(), field.begin() + item.value_length); }
    double number() const {
        double d;
        std::memcpy(&d, field.data(), sizeof d);
        return d;
    }
    // The missing value is a NaN, which is not equal even to itself, so it has to be compared by
    // its bit pattern.
    uint64_t bits() const {
        uint64_t b;
        std::memcpy(&b, field.data(), sizeof b);
        return b;
    }
    // A by-reference field begins with the address of the text. It is copied out with memcpy
    // because the field is a plain byte buffer with no promised pointer alignment.
    const void* reference() const {
        const void* p;
        std::memcpy(&p, field.data(), sizeof p);
        return p;
    }
    int32_t reference_length() const {
        int32_t n;
        std::memcpy(&n, field.data() + kByReferenceLengthOffset, sizeof n);
        return n;
    }

    // The braces zero every structure, so a test sets just the members it cares about, such as
    // flags or date_class, between construction and convert.
    CliColumn column{};
    CliColumnSet set{};
    std::vector<uint8_t> values, indicators, lengths, field;
    BindItem item{};
    ColumnList list{};
    TableHandle table{};
    ConnectRequest request{};
};

class FetchConversionTest : public HostTest {
protected:
    void SetUp() override {
        // The trace must be switched on before start_host, which runs with this configuration; the
        // test of unsupported types looks for a trace line.
        config.trace.dbms_call = 1;
        start_host();
    }
    bool traced(const std::string& line) {
        // Compares whole lines, so trailing blanks in the expected text count.
        for (const std::string& l : host_trace_lines(host))
            if (l == line) return true;
        return false;
    }
};

// ---------------------------------------------------------------------------
// Character types by value.
// ---------------------------------------------------------------------------

struct TextCase {
    const char* what;
    uint16_t type;
    uint32_t buffer_length;
    std::string row_bytes;   // the value slot as the client left it
    uint16_t length;         // type 1 only
    int16_t indicator;
    // Width of the output field, independent of buffer_length: a wider field is padded and a
    // narrower one cuts the value.
    int32_t width;
    std::string expected;
    // Expected conversion flag. In this table it is 1 exactly where the indicator is positive; a
    // cut made by the field's own width leaves it 0.
    int32_t flag;
};

TEST_F(FetchConversionTest, CharacterValuesAreCopiedAndBlankPadded) {
    // Prefixes are little-endian byte counts that do not include themselves: 08 00 00 00 before
    // LONGTEXT gives 8 characters, and a field of 10 adds two blanks. Rows with embedded NULs need
    // the std::string constructor with an explicit count, or the text would end at the first NUL.
    const TextCase cases[] = {
        {"varchar shorter than the field", 1, 10, "HELLO", 5, 0, 8, "HELLO   ", 0},
        {"varchar cut by the field", 1, 10, "HELLOWORLD", 10, 0, 8, "HELLOWOR", 0},
        {"varchar cut by Oracle", 1, 8, "HELLOWOR", 8, 12, 8, "HELLOWOR", 1},
        {"varchar of length 0", 1, 4, "", 0, 0, 4, "    ", 0},
        {"NUL-terminated text", 5, 19, std::string("AAAB\0ZZ", 7), 0, 0, 6, "AAAB  ", 0},
        {"NUL-terminated text filling its slot", 5, 4, "ABCD", 0, 0, 6, "ABCD  ", 0},
        {"fixed CHAR", 96, 4, "ABCD", 0, 0, 6, "ABCD  ", 0},
        {"fixed CHAR cut by Oracle", 96, 4, "ABCD", 0, 7, 4, "ABCD", 1},
        {"fixed CHAR cut by the field", 96, 6, "ABCDEF", 0, 0, 3, "ABC", 0},
        {"16-bit prefix", 9, 10, std::string("\x03\x00XYZ", 5), 0, 0, 5, "XYZ  ", 0},
        {"raw with 16-bit prefix", 15, 6, std::string("\x02\x00\x01\xFF", 4), 0, 0, 4, "\x01\xFF  ", 0},
        {"32-bit prefix", 94, 20, std::string("\x08\x00\x00\x00LONGTEXT", 12), 0, 0, 10, "LONGTEXT  ", 0},
        {"32-bit prefix cut by Oracle", 94, 8, std::string("\x04\x00\x00\x00LONG", 8), 0, 3, 4, "LONG", 1},
        {"long raw", 95, 8, std::string("\x02\x00\x00\x00\xAB\xCD", 6), 0, 0, 3, "\xAB\xCD ", 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        OneColumn col(c.type, c.buffer_length, 1, c.width);
        col.put(0, c.row_bytes.data(), c.row_bytes.size(), c.indicator, c.length);
        ASSERT_EQ(col.convert(0), 0);
        EXPECT_EQ(col.text(), c.expected);
        EXPECT_EQ(col.item.conversion_flag, c.flag);
        // The byte right after the field must still hold the constructor's fill. The buffer is
        // longer than the width, so this read stays inside it.
        EXPECT_EQ(col.field[c.width], 'x') << "no byte past the field is written";
    }
}

TEST_F(FetchConversionTest, NullCharacterValuesBecomeBlanks) {
    // Type 104 belongs in this list although its values are copied without fill: for a NULL the
    // whole field still turns into blanks.
    for (uint16_t type : {1, 5, 96, 9, 15, 94, 95, 104}) {
        SCOPED_TRACE(type);
        OneColumn col(type, 12, 1, 7);
        // A full value with a plausible length is written first and then marked NULL, so a
        // conversion that skipped the indicator would deliver ABCDEFG.
        col.put(0, "ABCDEFGHIJKL", 12, 0, 12);
        col.put_null(0);
        ASSERT_EQ(col.convert(0), 0);
        EXPECT_EQ(col.text(), "       ");
        EXPECT_EQ(col.item.conversion_flag, 0);
    }
}

TEST_F(FetchConversionTest, TwoByteColumnsPadWithTwoByteBlanks) {
    // Four units of 20 00 fill a width of 8. Plain one-byte padding would give 20 20 and fail the
    // comparison.
    const std::string two_byte_blanks("\x20\x00\x20\x00\x20\x00\x20\x00", 8);
    for (uint16_t type : {1, 94}) {
        SCOPED_TRACE(type);
        OneColumn null_col(type, 12, 1, 8);
        // This flag on the column selects the two-byte padding; the item and its width are the
        // same as for a one-byte column.
        null_col.column.flags |= kCliColEngine100;
        null_col.put_null(0);
        ASSERT_EQ(null_col.convert(0), 0);
        EXPECT_EQ(null_col.text(), two_byte_blanks);

        OneColumn col(type, 12, 1, 8);
        col.column.flags |= kCliColEngine100;
        std::string units("A\0B\0", 4);
        if (type == 94) {
            // The prefix counts bytes and not two-byte units, so two characters give 4. The length
            // array used for type 1 counts the same way.
            uint32_t prefix = 4;
            std::string slot(reinterpret_cast<const char*>(&prefix), 4);
            slot += units;
            col.put(0, slot.data(), slot.size());
        } else {
            col.put(0, units.data(), units.size(), 0, 4);
        }
        ASSERT_EQ(col.convert(0), 0);
        // The 4 value bytes are followed by two blank units, which fill the field's 8 bytes
        // exactly.
        EXPECT_EQ(col.text(), std::string("A\0B\0\x20\x00\x20\x00", 8));
    }
    // Types without the two-byte rule pad with plain blanks.
    OneColumn fixed(96, 2, 1, 4);
    // The flag is set here too, which shows that it takes the flag and a suitable type together to
    // get two-byte blanks.
    fixed.column.flags |= kCliColEngine100;
    fixed.put(0, "AB", 2);
    ASSERT_EQ(fixed.convert(0), 0);
    EXPECT_EQ(fixed.text(), "AB  ");
}

TEST_F(FetchConversionTest, UrowidCopiesItsBufferWithoutFill) {
    OneColumn col(104, 6, 1, 10);
    col.put(0, "ROWID1", 6);
    ASSERT_EQ(col.convert(0), 0);
    // The last four bytes keep the constructor's 'x': the 6 bytes of the buffer are copied and the
    // rest of the field is left as it was.
    EXPECT_EQ(col.text(), "ROWID1xxxx");
    OneColumn narrow(104, 6, 1, 4);
    narrow.put(0, "ROWID1", 6);
    ASSERT_EQ(narrow.convert(0), 0);
    EXPECT_EQ(narrow.text(), "ROWI");
}

// A length that the client could never have written (longer than the row
// slot) is bounded by the slot: nothing past it is read.
TEST_F(FetchConversionTest, LengthsBeyondTheRowSlotAreBoundedByIt) {
    OneColumn varchar(1, 6, 1, 40);
    // The length array claims 300 bytes for a 6-byte buffer. The result stops after 6, and the
    // other 34 of the 40 bytes are blanks.
    varchar.put(0, "ABCDEF", 6, 0, 300);
    ASSERT_EQ(varchar.convert(0), 0);
    EXPECT_EQ(varchar.text(), "ABCDEF" + std::string(34, ' '));

    OneColumn prefixed(9, 6, 1, 40);
    // FF 7F is a length of 32767, but a 6-byte buffer has only 4 bytes left behind the 2-byte
    // prefix. The literal is split because A to D are hex digits and would otherwise be read as
    // part of the \x7F escape.
    prefixed.put(0, "\xFF\x7F" "ABCD", 6);
    ASSERT_EQ(prefixed.convert(0), 0);
    EXPECT_EQ(prefixed.text(), "ABCD" + std::string(36, ' '));

    OneColumn long_prefixed(94, 8, 1, 40);
    // The prefix is 2147483647, the largest positive 32-bit number. With 4 of the 8 bytes taken by
    // the prefix, 4 bytes of text remain.
    long_prefixed.put(0, "\xFF\xFF\xFF\x7F" "WXYZ", 8);
    ASSERT_EQ(long_prefixed.convert(0), 0);
    EXPECT_EQ(long_prefixed.text(), "WXYZ" + std::string(36, ' '));

    OneColumn unterminated(5, 4, 1, 8);
    // There is no NUL inside the buffer length, so all four bytes are text and the end of the
    // buffer ends the value.
    unterminated.put(0, "ABCD", 4);
    ASSERT_EQ(unterminated.convert(0), 0);
    EXPECT_EQ(unterminated.text(), "ABCD    ");
}

// ---------------------------------------------------------------------------
// By reference.
// ---------------------------------------------------------------------------

TEST_F(FetchConversionTest, ByReferenceValuesPointIntoTheRowArray) {
    struct Case {
        uint16_t type;
        std::string row_bytes;
        uint16_t length;
        // Distance from the start of the row slot to the text: 2 or 4 bytes for the prefixed
        // types, 0 for the others.
        size_t text_offset;
        int32_t expected_length;
    };
    const Case cases[] = {
        {1, "HELLO", 5, 0, 5},
        {5, std::string("ABC\0", 4), 0, 0, 3},
        {9, std::string("\x04\x00WXYZ", 6), 0, 2, 4},
        {94, std::string("\x03\x00\x00\x00LNG", 7), 0, 4, 3},
        {95, std::string("\x02\x00\x00\x00\x01\x02", 6), 0, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Two rows are needed to see the stride. With a 16-byte buffer the type 9 text of row 1
        // lies at byte 16 + 2 = 18 of the array.
        OneColumn col(c.type, 16, 2, 8, kBindKindByReference);
        col.put(1, c.row_bytes.data(), c.row_bytes.size(), 0, c.length);
        ASSERT_EQ(col.convert(1), 0);
        EXPECT_EQ(col.reference(), col.value(1) + c.text_offset);
        EXPECT_EQ(col.reference_length(), c.expected_length);

        // Row 0 is converted into the field that still describes row 1, so the length -1 has to
        // replace the earlier length.
        col.put_null(0);
        ASSERT_EQ(col.convert(0), 0);
        EXPECT_EQ(col.reference_length(), kByReferenceNull) << "a NULL is length -1, nothing copied";
    }
}

// Types without a by-reference form are copied even for a kind-6 item.
TEST_F(FetchConversionTest, FixedCharIsCopiedEvenByReference) {
    OneColumn col(96, 4, 1, 8, kBindKindByReference);
    col.put(0, "ABCD", 4);
    ASSERT_EQ(col.convert(0), 0);
    // The field holds the padded text itself and not an address, so code that reads the item must
    // know the type as well as the kind.
    EXPECT_EQ(col.text(), "ABCD    ");
}

// ---------------------------------------------------------------------------
// Numbers and dates.
// ---------------------------------------------------------------------------

TEST_F(FetchConversionTest, NumbersAreCopiedAndNullIsTheMissingValue) {
    for (uint16_t type : {4, 22}) {
        SCOPED_TRACE(type);
        OneColumn col(type, 8, 2, 8, kBindKindNumeric);
        // -12.5 has an exact binary form, so the copy can be compared for plain equality.
        double v = -12.5;
        col.put(0, &v, sizeof v);
        // The value slot of row 1 still holds zeros, so a conversion that missed the indicator
        // would give 0.0 and not the missing value.
        col.put_null(1);
        ASSERT_EQ(col.convert(0), 0);
        EXPECT_EQ(col.number(), -12.5);
        ASSERT_EQ(col.convert(1), 0);
        EXPECT_EQ(col.bits(), kMissingValueBits);
        EXPECT_TRUE(std::isnan(col.number()));
        EXPECT_EQ(col.item.conversion_flag, 0);
    }
}

TEST_F(FetchConversionTest, DatesFollowTheirDateClassAndTheYearRules) {
    struct Case {
        const char* what;
        // Oracle's DATE bytes: century and year plus 100, month, day, then hour, minute and second
        // plus 1. So 120, 100, 1, 1, 14, 31, 6 is 2000-01-01 13:30:05, which is 48605 seconds
        // after midnight.
        uint8_t bytes[7];
        int32_t date_class;
        bool missing;
        double expected;
    };
    // The year limit lies between 1581 and 1582: 115, 182 is 1582 and gives -138061, the days back
    // from 1960. A century byte of 99 stands for -1, hence the negative year. An impossible day
    // and an item without a date class also end as the missing value.
    const Case cases[] = {
        {"date", {120, 100, 1, 1, 1, 1, 1}, kDateClassDate, false, k1Jan2000},
        {"datetime at midnight", {120, 100, 1, 1, 1, 1, 1}, kDateClassDatetime, false, k1Jan2000 * kDay},
        {"datetime", {120, 100, 1, 1, 14, 31, 6}, kDateClassDatetime, false, k1Jan2000 * kDay + 13 * 3600 + 30 * 60 + 5},
        {"time", {120, 100, 1, 1, 14, 31, 6}, kDateClassTime, false, 13 * 3600 + 30 * 60 + 5},
        {"year 1582", {115, 182, 1, 1, 1, 1, 1}, kDateClassDate, false, -138061},
        {"year 1581", {115, 181, 12, 31, 1, 1, 1}, kDateClassDate, true, 0},
        {"a year before 0", {99, 100, 1, 1, 1, 1, 1}, kDateClassDate, true, 0},
        {"an impossible date", {120, 100, 2, 30, 1, 1, 1}, kDateClassDate, true, 0},
        {"no date class", {120, 100, 1, 1, 1, 1, 1}, kDateClassNone, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneColumn col(kDefineTypeDate, 7, 1, 8, kBindKindNumeric);
        col.item.date_class = c.date_class;
        col.put(0, c.bytes, 7);
        ASSERT_EQ(col.convert(0), 0);
        // A date that cannot be converted still returns status 0 and does not stop the read; the
        // missing value together with flag 1 is how the caller learns of it.
        if (c.missing) {
            EXPECT_EQ(col.bits(), kMissingValueBits);
            EXPECT_EQ(col.item.conversion_flag, 1);
        } else {
            EXPECT_DOUBLE_EQ(col.number(), c.expected);
            EXPECT_EQ(col.item.conversion_flag, 0);
        }
    }
    OneColumn null_date(kDefineTypeDate, 7, 1, 8, kBindKindNumeric);
    null_date.item.date_class = kDateClassDate;
    null_date.put_null(0);
    ASSERT_EQ(null_date.convert(0), 0);
    EXPECT_EQ(null_date.bits(), kMissingValueBits);
    // The missing value alone does not tell a NULL from a bad date. Only the flag separates them,
    // so it must stay 0 here.
    EXPECT_EQ(null_date.item.conversion_flag, 0) << "NULL is no conversion failure";
}

TEST_F(FetchConversionTest, UnsupportedTypesLeaveTheValueAndAreTraced) {
    OneColumn col(108, 8, 1, 8);
    col.put(0, "OBJECTXX", 8);
    ASSERT_EQ(col.convert(0), 0);
    // The status is 0 and the field keeps its old bytes, so the trace line is the one sign of the
    // skipped column that this test sees.
    EXPECT_EQ(col.text(), "xxxxxxxx");
    EXPECT_TRUE(traced("ORACLE: Unsupported type : 108 "));
}

// ---------------------------------------------------------------------------
// Rows and columns side by side.
// ---------------------------------------------------------------------------

TEST_F(FetchConversionTest, EachColumnReadsItsOwnPlaceOfTheRow) {
    // Three columns, row-interleaved: VARCHAR(5) (8 bytes), NUMBER, CHAR(3).
    constexpr uint32_t kRows = 3;
    // The arrays are built without OneColumn because three columns have to share the strides of
    // one set.
    CliColumn columns[3]{};
    columns[0].external_type = 1;
    columns[0].buffer_length = 5;
    columns[1].external_type = 4;
    columns[1].buffer_length = 8;
    columns[2].external_type = 96;
    columns[2].buffer_length = 3;
    CliColumnSet set{};
    set.count = 3;
    // One row takes 24 bytes, with the columns at 0, 8 and 16. The CHAR value of row 2, for
    // example, starts at 2 * 24 + 16 = 64.
    set.value_stride = 8 + 8 + 8;
    // Indicators are interleaved like the values, 8 bytes for each column. The length array
    // belongs to the first column alone, so its stride is 8 and not 24.
    set.indicator_stride = 3 * 8;
    set.length_stride = 8;
    set.columns = columns;
    std::vector<uint8_t> values(set.value_stride * kRows), indicators(set.indicator_stride * kRows),
        lengths(set.length_stride * kRows);
    columns[0].value = values.data();
    columns[1].value = values.data() + 8;
    columns[2].value = values.data() + 16;
    for (int i = 0; i < 3; ++i) columns[i].indicators = reinterpret_cast<int16_t*>(indicators.data() + 8 * i);
    columns[0].lengths = reinterpret_cast<uint16_t*>(lengths.data());
    for (uint32_t r = 0; r < kRows; ++r) {
        std::string name = "ROW" + std::to_string(r);
        std::memcpy(values.data() + r * set.value_stride, name.data(), name.size());
        uint16_t n = static_cast<uint16_t>(name.size());
        std::memcpy(lengths.data() + r * set.length_stride, &n, sizeof n);
        double d = 100.0 + r;
        std::memcpy(values.data() + r * set.value_stride + 8, &d, sizeof d);
        std::memcpy(values.data() + r * set.value_stride + 16, "ABC", 3);
    }
    int16_t null = kIndicatorNull;
    std::memcpy(indicators.data() + 2 * set.indicator_stride + 16, &null, sizeof null);  // row 2, column 2

    char row[24];
    // These items carry no column pointer, so item and column are matched by their position in the
    // list and in the set.
    BindItem items[3]{};
    items[0].kind = kBindKindCharacter;
    items[0].value_length = 6;
    items[0].value = row;
    items[1].kind = kBindKindNumeric;
    items[1].value_length = 8;
    items[1].value = row + 8;
    items[2].kind = kBindKindCharacter;
    items[2].value_length = 4;
    items[2].value = row + 16;
    ColumnList list{};
    list.total_count = 3;
    list.visible_count = 3;
    list.items = items;
    ConnectRequest request{};
    TableHandle table{};
    table.columns = &list;
    table.request = &request;

    for (uint32_t r = 0; r < kRows; ++r) {
        SCOPED_TRACE(r);
        // All three rows land in the same row buffer, so each must overwrite what the previous one
        // left there.
        ASSERT_EQ(convert_row(&table, nullptr, &set, r), 0);
        EXPECT_EQ(std::string(row, 6), "ROW" + std::to_string(r) + "  ");
        double d;
        std::memcpy(&d, row + 8, sizeof d);
        EXPECT_EQ(d, 100.0 + r);
        // Only this column is NULL in row 2. The name and number of that row are checked above and
        // must come through unharmed.
        EXPECT_EQ(std::string(row + 16, 4), r == 2 ? "    " : "ABC ");
    }

    // A column list shorter than the set converts only its own columns.
    list.total_count = 1;
    std::memset(row, 'x', sizeof row);
    ASSERT_EQ(convert_row(&table, nullptr, &set, 0), 0);
    EXPECT_EQ(std::string(row, 6), "ROW0  ");
    EXPECT_EQ(std::string(row + 8, 8), "xxxxxxxx");
}

}  // namespace
