// orovar: the Oracle column each suite column becomes, by kind, format and
// the connection's facts; the nullability, column-type and identity lists;
// labels as names; and a second call that maps nothing again.
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/write/output_columns.h"
#include "tests/engine/write_fixture.h"

namespace writetest {
namespace {

// Connection facts a case sets before the mapping.
struct Facts {
    // Zero means switched off, not left alone: mapped() clears these bits on the connection before
    // it sets the ones given here.
    uint32_t record_flags = 0;   // ConnectionRecord: 0x1 release 8, 0x2 fixed-width client, 0x8 BINARY_DOUBLE
    uint32_t client_flags = 0;   // CliConnection: 0x80 extended strings, 0x100 numbers as doubles
    int32_t server_bytes = 1;
    int32_t client_bytes = 1;
};

// One row of the mapping table: a single suite column, the facts in force, and the fields expected
// in the CliColumn that results.
struct MappingCase {
    const char* name;
    SuiteNewColumn column;
    Facts facts;
    uint16_t oracle_type;
    uint16_t data_size;
    uint16_t external_type;
    // The buffer size, which can exceed data_size: 4001 bytes of text need 4005, raw 2000 needs
    // 2002 and raw 2001 needs 2005.
    uint32_t width;
    int16_t precision;
    int8_t scale;
    // Only these bits are tested, so further bits do not fail a row and 0 tests nothing.
    uint32_t flags;              // flags expected set (0x100, 0x8000, 0x400000)
};

// mapped() opens an output table, overwrites the facts on its live connection record and runs the
// mapping, so one server can play many kinds of connection. The records are shared between tables,
// which is why their first state is kept in saved_ and put back in TearDown, after the tables are
// closed and before the base class tears down.
class OutputColumnsTest : public WriteTest {
protected:
    void SetUp() override {
        libname_options_ = "DBSERVER_MAX_BYTES=1";
        WriteTest::SetUp();
    }
    void TearDown() override {
        for (SuiteWrite* w : writes_here_) {
            suite_write_close(w);
            delete w;
        }
        writes_here_.clear();
        // The connections' own facts come back before they log off.
        for (const Saved& saved : saved_) {
            saved.record->flags = saved.flags;
            saved.record->client.flags = saved.client_flags;
            saved.record->client.server_bytes_per_char = saved.server_bytes;
            saved.record->client.client_bytes_per_char = saved.client_bytes;
        }
        saved_.clear();
        WriteTest::TearDown();
    }
    // Opens an output table, sets the facts, maps the columns.
    SuiteWrite* mapped(const std::vector<SuiteNewColumn>& columns, const Facts& facts,
                       const std::string& dataset_options = "", SuiteLibrary* library = nullptr,
                       Status expected = 0) {
        auto* w = new SuiteWrite;
        // Listed before the open, so TearDown closes and frees the table whatever the expectations
        // below report.
        writes_here_.push_back(w);
        EXPECT_EQ(hex(suite_write_open(&engine, library != nullptr ? library : library_, "OC_T", dataset_options, w)),
                  hex(0));
        ConnectionRecord* record = w->table.table->request->connection;
        bool known = false;
        // A connection is saved only the first time it is seen. A later call on the same one would
        // otherwise save the facts an earlier case had put there, and TearDown would restore the
        // wrong state.
        for (const Saved& saved : saved_) known = known || saved.record == record;
        if (!known)
            saved_.push_back({record, record->flags, record->client.flags, record->client.server_bytes_per_char,
                              record->client.client_bytes_per_char});
        // 0xB covers the record bits 0x1, 0x2 and 0x8; the other bits of the connection stay as
        // they are.
        record->flags = (record->flags & ~0xBu) | facts.record_flags;
        // Likewise for the two client bits, 0x80 and 0x100.
        record->client.flags = (record->client.flags & ~0x180u) | facts.client_flags;
        record->client.server_bytes_per_char = facts.server_bytes;
        record->client.client_bytes_per_char = facts.client_bytes;
        // The table was opened under the connection's own facts; only the mapping sees the ones of
        // the case.
        Status s = suite_write_map_columns(w, columns);
        EXPECT_EQ(hex(s), hex(expected)) << host_status_text(host, s);
        return w;
    }

private:
    struct Saved {
        ConnectionRecord* record;
        uint32_t flags;
        uint32_t client_flags;
        int32_t server_bytes;
        int32_t client_bytes;
    };
    std::vector<SuiteWrite*> writes_here_;
    std::vector<Saved> saved_;
};

// Raw columns are text columns with one flag set, so the length is given in the same way.
SuiteNewColumn raw(const std::string& name, int32_t length) {
    SuiteNewColumn c = WriteTest::text(name, length);
    c.raw_bytes = true;
    return c;
}

TEST_F(OutputColumnsTest, EachSuiteColumnGetsItsOracleType) {
    const Facts plain;
    // Affects only numbers whose format fixes no precision: BEST12. changes its type, 8.2 does
    // not.
    Facts binary_double;
    binary_double.record_flags = 0x8;
    Facts oracle8;
    oracle8.record_flags = 0x1;
    // Changes how a number is bound, not the column: the external type goes from 4 to 22 while the
    // Oracle type stays 2.
    Facts as_double;
    as_double.client_flags = 0x100;
    Facts extended;
    extended.client_flags = 0x80;
    Facts fixed3;
    fixed3.record_flags = 0x2;
    fixed3.client_bytes = 3;
    Facts server3;
    server3.server_bytes = 3;
    // With decimals the point takes one place of the width, so 8.2 gives precision 7 and scale 2,
    // while 5. keeps 5. Fractions of a second stop at nine digits, so 12 becomes 9. Text changes
    // type above 4000 bytes and raw above 2000, and the extended fact moves both limits up. Three
    // server bytes turn text of 10 into 30; by reference, the size stays 20 and only the buffer
    // grows, to 60.
    const MappingCase cases[] = {
        {"8.2", number("N", 8, 2), plain, 2, 22, 4, 8, 7, 2, 0},
        {"F8.2", number("N", 8, 2, "F"), plain, 2, 22, 4, 8, 7, 2, 0},
        {"5.", number("N", 5), plain, 2, 22, 4, 8, 5, 0, 0},
        {"BEST12. without BINARY_DOUBLE", number("N", 12, 0, "BEST"), plain, 2, 22, 4, 8, 0, 0, 0},
        {"BEST12. with BINARY_DOUBLE", number("N", 12, 0, "BEST"), binary_double, 101, 8, 22, 8, 0, 0, 0},
        {"8.2 with BINARY_DOUBLE", number("N", 8, 2), binary_double, 2, 22, 4, 8, 7, 2, 0},
        {"numbers bound as doubles", number("N", 8, 2), as_double, 2, 22, 22, 8, 7, 2, 0},
        {"DATETIME20.", datetime("D", "DATETIME", 20), plain, 12, 7, 12, 7, 0, 0, 0},
        {"DATE9.", datetime("D", "DATE", 9), plain, 12, 7, 12, 7, 0, 0, 0},
        {"DATETIME26.6", datetime("D", "DATETIME", 26, 6), plain, 187, 11, 187, 11, 0, 6, 0x8000},
        {"DATETIME30.12", datetime("D", "DATETIME", 30, 12), plain, 187, 11, 187, 11, 0, 9, 0x8000},
        {"DATETIME26.6 on release 8", datetime("D", "DATETIME", 26, 6), oracle8, 12, 7, 12, 7, 0, 0, 0},
        {"4000 bytes", text("C", 4000), plain, 1, 4000, 1, 4000, 0, 0, 0},
        {"4001 bytes", text("C", 4001), plain, 112, 4001, 94, 4005, 0, 0, 0},
        {"4001 bytes, extended", text("C", 4001), extended, 1, 4001, 1, 4001, 0, 0, 0},
        {"32768 bytes, extended", text("C", 32768), extended, 112, 32768, 94, 32772, 0, 0, 0},
        {"raw 2000", raw("R", 2000), plain, 23, 2000, 15, 2002, 0, 0, 0},
        {"raw 2001", raw("R", 2001), plain, 113, 2001, 95, 2005, 0, 0, 0},
        {"raw 2001, extended", raw("R", 2001), extended, 23, 2001, 15, 2003, 0, 0, 0},
        {"10 bytes, 3 server bytes", text("C", 10), server3, 1, 30, 1, 30, 0, 0, 0},
        {"by reference 20", reference("C", 20), server3, 1, 20, 1, 60, 0, 0, 0x400000},
        {"by reference 4001", reference("C", 4001), plain, 112, 4001, 94, 4005, 0, 0, 0},
    };
    for (const MappingCase& c : cases) {
        SuiteWrite* w = mapped({c.column}, c.facts);
        // Checked with ASSERT because the lines below read through the pointer.
        const CliColumn* k = column(w, 0);
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(k->oracle_type, c.oracle_type) << c.name;
        EXPECT_EQ(k->data_size, c.data_size) << c.name;
        EXPECT_EQ(k->external_type, c.external_type) << c.name;
        EXPECT_EQ(k->buffer_length, c.width) << c.name;
        EXPECT_EQ(k->precision, c.precision) << c.name;
        EXPECT_EQ(k->scale, c.scale) << c.name;
        EXPECT_EQ(k->flags & c.flags, c.flags) << c.name;
        EXPECT_EQ(k->nullable, 1) << c.name;
        EXPECT_EQ(std::string(k->name, k->name_length), c.column.name) << c.name;
        // Both marks must stand after a successful mapping; a failed one leaves kTableOrovarRan
        // clear, as ListsApplyInOrder shows.
        EXPECT_NE(w->table.table->state->flags & kTableOutputMapped, 0u);
        EXPECT_NE(w->table.table->state->flags & kTableOrovarRan, 0u);
    }
}

TEST_F(OutputColumnsTest, DbfmtignoreKeepsFormatsFromFixingPrecision) {
    // With the option on, 8.2 no longer gives precision 7 and scale 2. It then counts as a plain
    // number, and the BINARY_DOUBLE connection gives it type 101, where the table above has type 2
    // for the same column.
    host_set_option(host, "DBFMTIGNORE", std::string("1"));
    SuiteWrite* w = mapped({number("N", 8, 2)}, Facts{});
    EXPECT_EQ(column(w, 0)->precision, 0);
    EXPECT_EQ(column(w, 0)->scale, 0);
    Facts binary_double;
    binary_double.record_flags = 0x8;
    w = mapped({number("N", 8, 2)}, binary_double);
    EXPECT_EQ(column(w, 0)->oracle_type, 101) << "every plain number becomes BINARY_DOUBLE";
    // Taken back so that the option does not stay set on the host after this test.
    host_set_option(host, "DBFMTIGNORE", std::nullopt);
}

TEST_F(OutputColumnsTest, CharacterLengthsFollowTheClientAndTheLengthSemantics) {
    SuiteLibrary* chars = nullptr;
    // Length semantics belong to the library, so this half needs one of its own; the second
    // mapping goes back to the fixture's library.
    ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=orcl DB_LENGTH_SEMANTICS_BYTE=NO", &chars, "CHARLIB")),
              hex(0));
    Facts fixed3;
    fixed3.record_flags = 0x2;
    fixed3.client_bytes = 3;
    fixed3.server_bytes = 3;
    // Ten bytes at three per character are rounded up, since 3 characters would hold only 9.
    // Counting in bytes multiplies back by the server's three: 4 * 3 = 12.
    SuiteWrite* w = mapped({text("C", 10)}, fixed3, "", chars);
    EXPECT_EQ(column(w, 0)->data_size, 4) << "10 bytes of a 3-byte fixed-width client are 4 characters";
    w = mapped({text("C", 10)}, fixed3);
    EXPECT_EQ(column(w, 0)->data_size, 12) << "with DB_LENGTH_SEMANTICS_BYTE=YES, 4 characters of 3 bytes";
}

TEST_F(OutputColumnsTest, TwoByteUnitsAreMarkedForEvenLengthsWhenCharConstantsAreBound) {
    SuiteLibrary* bound = nullptr;
    ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=orcl BIND_CHAR_CONSTANTS=YES", &bound, "BINDLIB")), hex(0));
    // Two columns in one table show that the mark is set per column: length 10 gets it, length 9
    // does not. The last mapping repeats length 10 on a library without the option.
    SuiteWrite* w = mapped({text("E", 10), text("O", 9)}, Facts{}, "", bound);
    EXPECT_NE(column(w, 0)->flags & 0x100, 0u);
    EXPECT_EQ(column(w, 1)->flags & 0x100, 0u);
    w = mapped({text("E", 10)}, Facts{});
    EXPECT_EQ(column(w, 0)->flags & 0x100, 0u);
}

TEST_F(OutputColumnsTest, ListsApplyInOrder) {
    struct Case {
        const char* dataset;
        Status result;
        std::vector<int> nullable;
    };
    // Entries are applied from left to right, so _ALL_=YES undoes the X=NO before it. Names match
    // without regard to letter case. An unknown name fails the mapping, and both columns keep the
    // default of 1.
    const Case cases[] = {
        {"NULLABLE=(X=NO _ALL_=YES)", 0, {1, 1}},
        {"NULLABLE=(_ALL_=NO)", 0, {0, 0}},
        {"NULLABLE=(y=NO)", 0, {1, 0}},
        {"NULLABLE=(NOSUCH=NO)", static_cast<Status>(0x80025813), {1, 1}},
    };
    for (const Case& c : cases) {
        SuiteWrite* w = mapped({number("X", 8), number("Y", 8)}, Facts{}, c.dataset, nullptr, c.result);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(column(w, i)->nullable, c.nullable[i]) << c.dataset << " column " << i;
        // The mark is set only on success, so a mapping that failed is not taken for one already
        // done.
        EXPECT_EQ((w->table.table->state->flags & kTableOrovarRan) != 0, c.result == 0) << c.dataset;
    }

    // The type text is kept as written for Y. The identity entry stores its value as the text "1"
    // and takes X out of the bound columns.
    SuiteWrite* w = mapped({number("X", 8), text("Y", 8)}, Facts{}, "COLUMN_TYPES=(Y='CHAR(8)') OR_IDENTITY_COLS=(X=1)");
    EXPECT_EQ(std::string(column(w, 1)->type_text, column(w, 1)->type_text_length), "CHAR(8)");
    EXPECT_NE(w->table.table->state->flags & kTableUserTypeTexts, 0u);
    EXPECT_EQ(std::string(column(w, 0)->substitute, column(w, 0)->substitute_length), "1");
    EXPECT_NE(column(w, 0)->flags & kCliColNotBound, 0u);

    // An unknown column in the type list fails as well, and neither the type-text mark nor the
    // mapping mark may remain.
    w = mapped({number("X", 8)}, Facts{}, "COLUMN_TYPES=(Z=INTEGER)", nullptr, static_cast<Status>(0x80025813));
    EXPECT_EQ(host_status_text(host, 0x80025813), "Column Z was not found.");
    EXPECT_EQ(w->table.table->state->flags & (kTableUserTypeTexts | kTableOrovarRan), 0u);
}

TEST_F(OutputColumnsTest, LabelsBecomeNamesWhenAskedFor) {
    SuiteNewColumn long_label = number("A", 8);
    // Long enough to pass kOutputNameMax, so the name has to be cut to that length.
    long_label.label = std::string(300, 'L');
    // Without a label the column keeps its own name, B, even though labels are asked for.
    SuiteNewColumn empty_label = number("B", 8);
    SuiteNewColumn short_label = number("C", 8);
    short_label.label = "SHORT";
    SuiteWrite* w = mapped({long_label, empty_label, short_label}, Facts{}, "USE_LABELS=YES");
    EXPECT_EQ(column(w, 0)->name_length, static_cast<uint32_t>(kOutputNameMax));
    EXPECT_EQ(std::string(column(w, 1)->name, column(w, 1)->name_length), "B");
    EXPECT_EQ(std::string(column(w, 2)->name, column(w, 2)->name_length), "SHORT");
    // The same labelled column without USE_LABELS: the label is ignored.
    w = mapped({short_label}, Facts{});
    EXPECT_EQ(std::string(column(w, 0)->name, column(w, 0)->name_length), "C");
}

TEST_F(OutputColumnsTest, ASecondCallMapsNothingAgain) {
    SuiteWrite* w = mapped({number("X", 8, 2)}, Facts{});
    CliColumn* first = column(w, 0);
    // A mark that a second mapping would wipe out, since the 8.2 format gives precision 7. The
    // unchanged address below shows in addition that the column was not replaced.
    first->precision = 3;
    EXPECT_EQ(hex(orovar(w->table.table)), hex(0));
    EXPECT_EQ(column(w, 0), first);
    EXPECT_EQ(first->precision, 3);
}

}  // namespace
}  // namespace writetest
