// Describe of select lists through the layer: what OCI reports for each
// Oracle type of the embedded database, and the external type, buffer
// length, data size and flags the layer chooses from it, with the
// connection's character-width settings.
#include <cstring>
#include <string>

#include "tests/client/statement_fixture.h"

namespace clitest {
namespace {

// Creates tables with known column types, describes queries on them and compares the column
// records with expected values. A describe has two steps: cli_describe_query prepares the select
// list, then cli_describe_columns walks it and fills one record per position. The connection's
// flags and character widths steer the lengths, so tests set them before describing. The later
// tests call the two steps themselves, to plant values in the records between them or to look at a
// walk that stops with an error.
constexpr uint32_t kNoFlags = 0;
constexpr uint32_t kDate = kCliColDateTime;
constexpr uint32_t kTimestamp = 0x8604;
constexpr uint32_t kTimestampLtz = 0x9204;
constexpr uint32_t kIntervalYm = 0x12200;
constexpr uint32_t kIntervalDs = 0x14200;
constexpr uint32_t kChars = kCliColCharSemantics;

// Flags the describe sets; the others belong to the engine.
constexpr uint32_t kDescribeFlags = kCliColDescribed | kCliColDateTime | kCliColDescriptorSlots |
                                    kCliColDescTimestamp | kCliColDescTimestampLtz | kCliColDescIntervalYm |
                                    kCliColDescIntervalDs | kCliColTimestamp | kCliColInterval | kChars;

// The layer does not terminate names, so the length field has to bound the copy.
std::string name_of(const CliColumn& c) { return std::string(c.name, c.name_length); }

// The connection is set up for an AL32UTF8 server and a one-byte client.
class DescribeTest : public StatementTest {};

// One expected column record. oracle_type is what the database reports, external_type the form in
// which the value travels to the client; length is the buffer for that form, data_size the size of
// the data itself.
struct TypeCase {
    const char* name;
    uint16_t oracle_type;
    uint16_t external_type;
    uint32_t length;
    uint16_t data_size;
    uint32_t flags;  // besides 0x1
    int16_t precision;
    int8_t scale;
    uint8_t nullable;
    uint8_t form;  // 0: not checked
};

// SELECT * returns columns in the order of the CREATE TABLE, so the cases must stay in that order:
// the loop pairs them by index.
TEST_F(DescribeTest, EveryOracleTypeGetsItsExternalTypeAndLength) {
    ASSERT_NO_FATAL_FAILURE(
        exec("CREATE TABLE ALLT (V VARCHAR2(20) NOT NULL, VC VARCHAR2(10 CHAR), C CHAR(5), CC CHAR(3 CHAR), "
             "NV NVARCHAR2(10), NC NCHAR(3), N NUMBER, NP NUMBER(7,2), NI NUMBER(5), F FLOAT, BF BINARY_FLOAT, "
             "BD BINARY_DOUBLE, D DATE, TS TIMESTAMP(6), TZ TIMESTAMP(6) WITH TIME ZONE, TZ3 TIMESTAMP(3) WITH TIME "
             "ZONE, TL TIMESTAMP WITH LOCAL TIME ZONE, YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY(2) TO SECOND(6), "
             "R RAW(16), CL CLOB, BL BLOB, L LONG)"));
    // A table of its own, because Oracle allows only one LONG or LONG RAW column per table and
    // ALLT already has L.
    ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE LRT (LR LONG RAW)"));
    // Several buffers are larger than their data because the external type adds a length prefix.
    // RAW(16) takes 16 + 2 = 18 bytes as type 15, and LOB and LONG columns take 32767 + 4 = 32771
    // as types 94 and 95. NUMBER travels as an 8-byte float, and BINARY_FLOAT is widened to an
    // 8-byte double although its data size is 4. A scale of -127 marks a NUMBER without declared
    // scale, or a FLOAT.
    const TypeCase cases[] = {
        {"V", 1, 1, 20, 20, kNoFlags, 0, 0, 0, 1},
        {"VC", 1, 1, 10, 10, kChars, 0, 0, 1, 1},  // 10 characters of one client byte
        {"C", 96, 1, 5, 5, kNoFlags, 0, 0, 1, 1},
        {"CC", 96, 1, 3, 3, kChars, 0, 0, 1, 1},
        {"NV", 1, 1, 20, 20, kChars, 0, 0, 1, 2},  // national: the byte size stays
        {"NC", 96, 1, 6, 6, kChars, 0, 0, 1, 2},
        {"N", 2, 4, 8, 22, kNoFlags, 0, -127, 1, 0},
        {"NP", 2, 4, 8, 22, kNoFlags, 7, 2, 1, 0},
        {"NI", 2, 4, 8, 22, kNoFlags, 5, 0, 1, 0},
        {"F", 2, 4, 8, 22, kNoFlags, 126, -127, 1, 0},
        {"BF", 100, 22, 8, 4, kNoFlags, 0, 0, 1, 0},
        {"BD", 101, 22, 8, 8, kNoFlags, 0, 0, 1, 0},
        {"D", 12, 12, 7, 7, kDate, 0, 0, 1, 0},
        {"TS", 187, 187, 8, 11, kTimestamp, 0, 6, 1, 0},
        {"TZ", 188, 1, 97, 97, kNoFlags, 0, 6, 1, 0},  // as text of scale + 91
        {"TZ3", 188, 1, 94, 94, kNoFlags, 0, 3, 1, 0},
        {"TL", 232, 232, 8, 11, kTimestampLtz, 0, 6, 1, 0},
        {"YM", 189, 189, 8, 5, kIntervalYm, 2, 0, 1, 0},
        {"DS", 190, 190, 8, 11, kIntervalDs, 2, 6, 1, 0},
        {"R", 23, 15, 18, 16, kNoFlags, 0, 0, 1, 0},
        {"CL", 112, 94, 32771, 32767, kNoFlags, 0, 0, 1, 0},
        {"BL", 113, 95, 32771, 32767, kNoFlags, 0, 0, 1, 0},
        {"L", 8, 94, 32771, 32767, kNoFlags, 0, 0, 1, 0},
    };
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(describe(&s, "SELECT * FROM ALLT", &set));
    // Fatal, since a different count would let the loop read past the cases or leave some
    // unchecked.
    ASSERT_EQ(set->count(), std::size(cases));
    for (size_t i = 0; i < set->count(); ++i) {
        const TypeCase& k = cases[i];
        const CliColumn& c = set->column(i);
        SCOPED_TRACE(k.name);
        EXPECT_EQ(name_of(c), k.name);
        EXPECT_EQ(c.oracle_type, k.oracle_type);
        EXPECT_EQ(c.external_type, k.external_type);
        EXPECT_EQ(c.buffer_length, k.length);
        EXPECT_EQ(c.data_size, k.data_size);
        // The mask drops the bits that belong to the engine, and the described bit is added here
        // because the cases leave it out.
        EXPECT_EQ(c.flags & kDescribeFlags, k.flags | kCliColDescribed);
        // Precision and scale are compared only for the number, timestamp and interval types.
        if (k.oracle_type == 2 || k.oracle_type == 187 || k.oracle_type == 188 || k.oracle_type == 189 ||
            k.oracle_type == 190 || k.oracle_type == 232) {
            EXPECT_EQ(c.precision, k.precision);
            EXPECT_EQ(c.scale, k.scale);
        }
        EXPECT_EQ(c.nullable != 0, k.nullable != 0);
        if (k.form != 0) {
            EXPECT_EQ(c.charset_form, k.form);
        }
    }
    // The set carries this flag when at least one column needs descriptors; the LONG RAW query
    // below has none and must leave it clear.
    EXPECT_EQ(set->set()->flags & kCliSetHasDescriptors, kCliSetHasDescriptors);

    LayerStatement raw(&c_);
    ColumnSet* lr = nullptr;
    ASSERT_NO_FATAL_FAILURE(describe(&raw, "SELECT LR, ROWID FROM LRT", &lr));
    EXPECT_EQ(lr->column(0).oracle_type, 24);
    EXPECT_EQ(lr->column(0).external_type, 95);
    EXPECT_EQ(lr->column(0).buffer_length, 32771u);
    EXPECT_EQ(lr->column(0).data_size, 32767);
    EXPECT_EQ(lr->column(1).oracle_type, 11);
    EXPECT_EQ(lr->column(1).external_type, 5);
    // A ROWID is fetched as text: 18 characters and the terminator of external type 5.
    EXPECT_EQ(lr->column(1).buffer_length, 19u);
    EXPECT_EQ(lr->set()->flags & kCliSetHasDescriptors, 0u);
}

TEST_F(DescribeTest, NumberTravelsAsBinaryDoubleWhenTheConnectionAsks) {
    ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE NT (N NUMBER, NP NUMBER(9,3))"));
    // Must be set before the describe, which picks the external type. Both columns then use type
    // 22 instead of 4; the buffer stays at 8 bytes.
    c_.conn.flags |= kCliConnNumberAsDouble;
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(describe(&s, "SELECT N, NP FROM NT", &set));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(set->column(i).external_type, 22) << i;
        EXPECT_EQ(set->column(i).buffer_length, 8u) << i;
    }
}

// Character lengths under the width settings: client and server bytes per
// character and connection flags 0x2, 0x4 and 0x8.
TEST_F(DescribeTest, CharacterLengthsFollowTheConnectionsWidthSettings) {
    ASSERT_NO_FATAL_FAILURE(exec(
        "CREATE TABLE W (VB VARCHAR2(100 BYTE), VC VARCHAR2(100 CHAR), CB CHAR(10), NV NVARCHAR2(10), NC NCHAR(4))"));
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t server;
        int32_t client;
        uint32_t vb, vc, cb, nv, nc;
    };
    constexpr uint32_t kByte = kCliConnAdjustByteLengths;
    constexpr uint32_t kNchar = kCliConnAdjustNcharLengths;
    constexpr uint32_t kFixed = kCliConnServerFixedWidth;
    // CHAR-declared lengths are multiplied by the client width: 100 characters at 4 bytes give
    // 400. BYTE-declared ones are left alone unless the byte flag is set. With a fixed-width
    // server they are first divided by the server width, rounding up, so 100 bytes at 3 are 34
    // characters, or 136 bytes at 4, and 10 bytes become 4 characters, or 16. National columns
    // keep two bytes per character until their own flag is set: 10 characters are 20 bytes, then
    // 40.
    const Case cases[] = {
        {"no adjustment", 0, 4, 4, 100, 400, 10, 20, 8},
        {"byte lengths widened", kByte, 4, 4, 400, 400, 40, 20, 8},
        {"byte lengths over a fixed-width server", kByte | kFixed, 3, 4, 136, 400, 16, 20, 8},
        {"a fixed width alone changes nothing", kFixed, 3, 4, 100, 400, 10, 20, 8},
        {"national lengths widened", kNchar, 4, 4, 100, 400, 10, 40, 16},
        {"a server width of 0 does not divide", kByte | kFixed, 0, 2, 200, 200, 20, 20, 8},
        {"a client width of 0 counts as 1", kByte | kNchar, 4, 0, 100, 100, 10, 10, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Assigned, not combined with |=, so no case inherits a flag from the one before.
        c_.conn.flags = k.flags;
        c_.conn.server_bytes_per_char = k.server;
        c_.conn.client_bytes_per_char = k.client;
        LayerStatement s(&c_);
        ColumnSet* set = nullptr;
        ASSERT_NO_FATAL_FAILURE(describe(&s, "SELECT VB, VC, CB, NV, NC FROM W", &set));
        const uint32_t expected[] = {k.vb, k.vc, k.cb, k.nv, k.nc};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(set->column(i).buffer_length, expected[i]) << name_of(set->column(i));
            EXPECT_EQ(set->column(i).data_size, expected[i]) << name_of(set->column(i));
        }
    }
}

// A bare NULL is described as a character column without a length; the layer raises 0 to 1 so that
// the buffer is never empty.
TEST_F(DescribeTest, AnEmptyCharacterColumnGetsOneByte) {
    LayerStatement s(&c_);
    ColumnSet* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(describe(&s, "SELECT NULL AS X FROM DUAL", &set));
    EXPECT_EQ(set->column(0).external_type, 1);
    EXPECT_EQ(set->column(0).data_size, 1);
    EXPECT_EQ(set->column(0).buffer_length, 1u);
}

TEST_F(DescribeTest, ALongNameIsCutTo262Bytes) {
    // An expression without an alias is named by its text: 300 bytes here.
    std::string expression = "'" + std::string(298, 'n') + "'";
    LayerStatement s(&c_);
    std::string sql = "SELECT " + expression + " FROM DUAL";
    ASSERT_EQ(cli_describe_query(&c_.conn, &s.stmt, sql.c_str(), nullptr), 0) << s.text();
    ColumnSet set(1);
    // Filled before the walk, so the bytes behind the copied name show whether the layer wrote
    // past the 262 it reports.
    std::memset(set.column(0).name, '#', sizeof set.column(0).name);
    ASSERT_EQ(cli_describe_columns(&c_.conn, &s.stmt, set.set()), 0) << s.text();
    // The text is 298 letters and two quotes, 300 bytes, so the last 38 are dropped and the length
    // gives the shortened size.
    EXPECT_EQ(set.column(0).name_length, 262u);
    EXPECT_EQ(name_of(set.column(0)), expression.substr(0, 262));
    EXPECT_EQ(set.column(0).name[262], '#') << "the name is not terminated by the layer";
    EXPECT_EQ(set.column(0).name[263], '#');
}

TEST_F(DescribeTest, AnUpdateOpensSetMarksEveryColumnAndAFailureStopsTheWalk) {
    ASSERT_NO_FATAL_FAILURE(exec("CREATE TABLE U (A NUMBER, B DATE)"));
    LayerStatement s(&c_);
    ASSERT_EQ(cli_describe_query(&c_.conn, &s.stmt, "SELECT A, B FROM U", nullptr), 0) << s.text();
    // One column more than the select list: the third position fails and
    // the fourth is never touched.
    ColumnSet set(4);
    // The walk reads the flag from the set and passes it on to each column it describes, so it has
    // to be there first.
    set.set()->flags = kCliSetForUpdate;
    // Values the layer would overwrite; finding them unchanged below proves the walk never reached
    // this record.
    set.column(3).buffer_length = 1234;
    set.column(3).flags = kCliColEngine100;
    // ORA-24334 is OCI's answer for a position that has no descriptor. The two columns before it
    // keep their complete results.
    EXPECT_EQ(cli_describe_columns(&c_.conn, &s.stmt, set.set()), -24334) << s.text();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(set.column(i).flags & (kCliColForUpdate | kCliColDescribed), kCliColForUpdate | kCliColDescribed)
            << i;
    }
    EXPECT_EQ(set.column(2).flags & kCliColDescribed, 0u);
    EXPECT_EQ(set.column(3).flags, kCliColEngine100);
    EXPECT_EQ(set.column(3).buffer_length, 1234u);
    EXPECT_EQ(set.set()->flags & kCliSetHasDescriptors, 0u) << "no column has descriptors";
}

// A character size that does not fit 16 bits would wrap to a small buffer:
// it is clamped and the describe fails with a message that names the column.
TEST_F(DescribeTest, ALengthBeyondSixteenBitsIsClampedWithAClearError) {
    // Without the extended setting Oracle limits VARCHAR2 to 4000 bytes and would refuse the 32767
    // used below. A new connection is opened after the setting is written.
    set_setting(db_dir_, "max_string_size", "EXTENDED");
    TestConnection wide;
    ASSERT_EQ(env_and_connect(&wide, {"scott", "tiger", "ORCL"}), 0) << wide.text();
    // With this flag and a client width of 4, the byte length 32767 grows to 131068, about twice
    // what the 16-bit data_size can hold.
    wide.conn.flags = kCliConnAdjustByteLengths;
    wide.conn.server_bytes_per_char = 4;
    wide.conn.client_bytes_per_char = 4;
    {
        LayerStatement s(&wide);
        ASSERT_EQ(cli_exec_immediate(&wide.conn, &s.stmt, "CREATE TABLE BIG (A NUMBER, WIDE VARCHAR2(32767), Z DATE)"),
                  0)
            << s.text();
    }
    LayerStatement s(&wide);
    ASSERT_EQ(cli_describe_query(&wide.conn, &s.stmt, "SELECT * FROM BIG", nullptr), 0) << s.text();
    ColumnSet set(3);
    int32_t r = cli_describe_columns(&wide.conn, &s.stmt, set.set());
    // The call returns the Oracle code negated, while the error block holds it as a positive
    // number.
    EXPECT_EQ(r, -1460);
    EXPECT_EQ(s.stmt.error.oracle_code, 1460);
    EXPECT_EQ(s.text(), "ORA-01460: column WIDE needs 131068 bytes per value, more than 65535");
    // The length counts the terminating zero as well.
    EXPECT_EQ(s.length, static_cast<int32_t>(s.text().size()) + 1);
    EXPECT_EQ(set.column(1).data_size, 65535);
    EXPECT_EQ(set.column(1).buffer_length, 65535u);
    // The clamped sizes are stored, but the column is not marked as described, so a reader of the
    // flags does not take it for complete.
    EXPECT_EQ(set.column(1).flags & kCliColDescribed, 0u);
    EXPECT_EQ(set.column(2).flags, 0u) << "the walk went past the failing column";
}

}  // namespace
}  // namespace clitest
