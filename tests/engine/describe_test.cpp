// The describe call-backs on tables of the embedded database: the column
// count, the CliColumns and their wiring to ZELGATE's BindItems, character
// semantics and the server byte widths, update opens with a hidden ROWID,
// column names for ZELGATE and for SQL text, failures of the client calls
// and the release of the columns.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "tests/engine/describe_fixture.h"

namespace desctest {
namespace {

using ColumnNameFn = Status (*)(ColumnList*, int32_t, ColumnNameOut*);
using ColumnSqlNameFn = Status (*)(TableHandle*, int32_t, SqlTextBuffer*, uint32_t);

constexpr int32_t kOracleMissingDescriptor = -24334;

struct TypeCase {
    const char* name;
    uint16_t oracle_type;
    uint16_t external_type;
    uint32_t buffer_length;
    uint16_t data_size;
    bool not_null;
};

// Every Oracle type of the embedded database reaches ZELGATE: the count,
// the visible count, each BindItem wired to its CliColumn with the NOT NULL
// mark, and the names through both orcolnm slots.
TEST_F(EngineDescribeTest, EveryOracleTypeReachesZelgatesColumns) {
    ASSERT_NO_FATAL_FAILURE(create(
        "DSC_ALL",
        "V VARCHAR2(20) NOT NULL, C CHAR(5), N NUMBER NOT NULL, NP NUMBER(7,2), BF BINARY_FLOAT, BD BINARY_DOUBLE, "
        "D DATE, TS TIMESTAMP(6), TZ TIMESTAMP(3) WITH TIME ZONE, TL TIMESTAMP WITH LOCAL TIME ZONE, "
        "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY(2) TO SECOND(6), R RAW(16), CL CLOB, BL BLOB"));
    ASSERT_NO_FATAL_FAILURE(create("DSC_LONG", "L LONG"));
    ASSERT_NO_FATAL_FAILURE(create("DSC_LRAW", "LR LONG RAW"));
    const TypeCase cases[] = {
        {"V", 1, 1, 20, 20, true},       {"C", 96, 1, 5, 5, false},        {"N", 2, 4, 8, 22, true},
        {"NP", 2, 4, 8, 22, false},      {"BF", 100, 22, 8, 4, false},     {"BD", 101, 22, 8, 8, false},
        {"D", 12, 12, 7, 7, false},      {"TS", 187, 187, 8, 11, false},   {"TZ", 188, 1, 94, 94, false},
        {"TL", 232, 232, 8, 11, false},  {"YM", 189, 189, 8, 5, false},    {"DS", 190, 190, 8, 11, false},
        {"R", 23, 15, 18, 16, false},    {"CL", 112, 94, 32771, 32767, false}, {"BL", 113, 95, 32771, 32767, false},
        {"ROWID", 11, 5, 19, 10, false},
    };
    SuiteTableOptions* t = described(
        "DSC_ALL", "SELECT V, C, N, NP, BF, BD, D, TS, TZ, TL, YM, DS, R, CL, BL, ROWID FROM DSC_ALL");
    ASSERT_NE(columns(t), nullptr);
    const CliColumnSet& set = read_statement(t)->select_list;
    ASSERT_EQ(set.count, std::size(cases));
    EXPECT_EQ(columns(t)->total_count, static_cast<int32_t>(std::size(cases)));
    EXPECT_EQ(columns(t)->visible_count, static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TypeCase& k = cases[i];
        SCOPED_TRACE(k.name);
        const BindItem& b = item(t, static_cast<int>(i));
        ASSERT_EQ(b.column, &set.columns[i]);
        EXPECT_EQ(name_of(*b.column), k.name);
        EXPECT_EQ(b.column->oracle_type, k.oracle_type);
        EXPECT_EQ(b.column->external_type, k.external_type);
        EXPECT_EQ(b.column->buffer_length, k.buffer_length);
        EXPECT_EQ(b.column->data_size, k.data_size);
        EXPECT_EQ((b.flags & kBindNotNull) != 0, k.not_null);
        for (int slot : {kSlotOrcolnm, kSlotOrcolnm2}) {
            ColumnNameOut out{-1, -1, nullptr};
            ASSERT_EQ(hex(callback<ColumnNameFn>(slot)(columns(t), static_cast<int32_t>(i + 1), &out)), hex(0));
            EXPECT_EQ(out.name, b.column->name) << "the name is not copied";
            EXPECT_EQ(out.length, static_cast<int32_t>(std::strlen(k.name)));
            EXPECT_EQ(out.zero, 0);
        }
    }

    for (const char* table : {"DSC_LONG", "DSC_LRAW"}) {
        SuiteTableOptions* l = described(table);
        ASSERT_EQ(columns(l)->total_count, 1);
        EXPECT_EQ(column(l, 0).oracle_type, std::string(table) == "DSC_LONG" ? 8 : 24);
        EXPECT_EQ(column(l, 0).external_type, std::string(table) == "DSC_LONG" ? 94 : 95);
        EXPECT_EQ(column(l, 0).buffer_length, 32771u);
        EXPECT_EQ(column(l, 0).data_size, 32767);
    }
}

// The sizes the suite sees for character columns, from the connection's
// width settings (server and client bytes per character, connection flags
// 0x2 and 0x8) and the table's character-semantics flag: VARCHAR2 sizes
// are then counted in client characters, CHAR sizes stay in bytes, and the
// buffer lengths stay in bytes throughout.
TEST_F(EngineDescribeTest, CharacterSizesFollowTheWidthsAndTheCharacterSemanticsFlag) {
    ASSERT_NO_FATAL_FAILURE(create("DSC_WIDTH", "V VARCHAR2(100), C CHAR(10), VC VARCHAR2(10 CHAR)"));
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t server;
        int32_t client;
        bool characters;
        uint16_t v_size;
        uint32_t v_length;
        uint16_t c_size;
        uint16_t vc_size;
    };
    constexpr uint32_t kAdjust = kCliConnAdjustByteLengths;
    constexpr uint32_t kFixed = kCliConnServerFixedWidth;
    const Case cases[] = {
        {"bytes", 0, 4, 4, false, 100, 100, 10, 40},
        {"characters", 0, 4, 4, true, 25, 100, 10, 10},
        {"byte lengths widened", kAdjust, 4, 4, false, 400, 400, 40, 40},
        {"widened over a fixed-width server", kAdjust | kFixed, 3, 4, false, 136, 136, 16, 40},
        {"the same counted in characters", kAdjust | kFixed, 3, 4, true, 34, 136, 16, 10},
        {"a client width of 0 divides nothing", 0, 4, 0, true, 100, 100, 10, 10},
    };
    CliConnection& client = connection()->client;
    const uint32_t kept = client.flags & ~(kAdjust | kFixed | kCliConnAdjustNcharLengths);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        client.flags = kept | k.flags;
        client.server_bytes_per_char = k.server;
        client.client_bytes_per_char = k.client;
        SuiteTableOptions* t = opened("DSC_WIDTH", "SELECT V, C, VC FROM DSC_WIDTH");
        if (k.characters) t->table->length_flags |= kLengthFlagCharacters;
        ASSERT_EQ(hex(describe(t)), hex(0));
        EXPECT_EQ(column(t, 0).data_size, k.v_size);
        EXPECT_EQ(column(t, 0).buffer_length, k.v_length);
        EXPECT_EQ(column(t, 1).data_size, k.c_size);
        EXPECT_EQ(column(t, 2).data_size, k.vc_size);
    }
}

// An update open whose select list ends with the hidden ROWID: the suite
// sees one column fewer, the last position has no name, and every column
// is described for update.
TEST_F(EngineDescribeTest, AnUpdateOpenHidesTheRowidAndMarksColumnsForUpdate) {
    ASSERT_NO_FATAL_FAILURE(create("DSC_UPD", "A NUMBER NOT NULL, B VARCHAR2(5)"));
    constexpr uint32_t kOpenUpdate = 0x8;
    struct Case {
        const char* what;
        uint32_t open_flags;
        bool hidden_rowid;
        int32_t visible;
    };
    const Case cases[] = {
        {"update open with the hidden ROWID", kOpenUpdate, true, 2},
        {"update open without it", kOpenUpdate, false, 3},
        {"read open with the flag", kOpenRead, true, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SuiteTableOptions* t = opened("DSC_UPD", "SELECT A, B, ROWID FROM DSC_UPD");
        t->table->open_flags = k.open_flags;
        if (k.hidden_rowid) read_statement(t)->flags |= kStmtHiddenRowid;
        ASSERT_EQ(hex(describe(t)), hex(0));
        EXPECT_EQ(columns(t)->total_count, 3);
        EXPECT_EQ(columns(t)->visible_count, k.visible);
        const bool update = (k.open_flags & kOpenUpdate) != 0;
        EXPECT_EQ((read_statement(t)->select_list.flags & kCliSetForUpdate) != 0, update);
        for (int i = 0; i < 3; ++i) EXPECT_EQ((column(t, i).flags & kCliColForUpdate) != 0, update) << i;
        EXPECT_NE(item(t, 0).flags & kBindNotNull, 0u);
        EXPECT_EQ(item(t, 1).flags & kBindNotNull, 0u);

        ColumnNameOut out{};
        EXPECT_EQ(hex(callback<ColumnNameFn>(kSlotOrcolnm)(columns(t), k.visible, &out)), hex(0));
        Status s = callback<ColumnNameFn>(kSlotOrcolnm)(columns(t), k.visible + 1, &out);
        EXPECT_EQ(hex(s), hex(kStatusColumnBeyondList));
        EXPECT_EQ(host_status_text(host, s),
                  "Column number " + std::to_string(k.visible + 1) + " is beyond the columns of the table.");
        EXPECT_EQ(hex(callback<ColumnNameFn>(kSlotOrcolnm)(columns(t), 0, &out)), hex(kStatusColumnBeyondList));
        host_status_text(host, 0);  // consume the insert
    }
}

// Column names appended to SQL text: quoted unless the table's columns
// were mapped for output without KEEP_NAMES, a sort direction with the
// suite's NULL order when the table keeps it, the alternate list on
// request, and inner quotes doubled so a name cannot end its quotes.
TEST_F(EngineDescribeTest, ColumnNamesInSqlTextFollowQuotingAndNullOrder) {
    ASSERT_NO_FATAL_FAILURE(create("DSC_NAMES", "A NUMBER, B VARCHAR2(3)"));
    SuiteTableOptions* plain = described("DSC_NAMES", "SELECT A, B FROM DSC_NAMES");
    SuiteTableOptions* keep = described("DSC_NAMES", "SELECT A, B FROM DSC_NAMES", "KEEP_NAMES=YES");
    ASSERT_NE(state(plain)->flags & kTableSuiteNullOrder, 0u) << "oropen orders NULLs as the suite does";

    // An alternate list of one column whose name holds the identifier quote.
    CliColumn odd{};
    std::memcpy(odd.name, "X\"Y", 3);
    odd.name_length = 3;
    BindItem alternate_item{};
    alternate_item.column = &odd;
    int32_t alternate_map[1] = {0};
    ColumnList alternate{};
    alternate.visible_count = 1;
    alternate.total_count = 1;
    alternate.items = &alternate_item;
    alternate.index_map = alternate_map;

    struct NameCase {
        const char* what;
        bool keep_names;
        bool output_mapped;
        bool null_order;
        bool alternate;
        int32_t n;
        uint32_t flags;
        const char* expected;
    };
    const NameCase cases[] = {
        {"plain", false, false, true, false, 1, 0, "\"A\""},
        {"ascending", false, false, true, false, 1, kColumnNameAscending, "\"A\" NULLS FIRST "},
        {"descending", false, false, true, false, 2, kColumnNameDescending, "\"B\" DESC  NULLS LAST "},
        {"ascending, Oracle's NULL order", false, false, false, false, 1, kColumnNameAscending, "\"A\""},
        {"descending, Oracle's NULL order", false, false, false, false, 1, kColumnNameDescending, "\"A\" DESC "},
        {"output-mapped", false, true, true, false, 2, 0, "B"},
        {"output-mapped, names kept", true, true, true, false, 2, 0, "\"B\""},
        {"alternate list", false, false, true, true, 1, kColumnNameFromAlternate, "\"X\"\"Y\""},
        {"alternate asked, none there", false, false, true, false, 2, kColumnNameFromAlternate, "\"B\""},
    };
    for (const NameCase& k : cases) {
        SCOPED_TRACE(k.what);
        SuiteTableOptions* t = k.keep_names ? keep : plain;
        TableState* s = state(t);
        s->flags = (s->flags & ~(kTableOutputMapped | kTableSuiteNullOrder)) |
                   (k.output_mapped ? kTableOutputMapped : 0) | (k.null_order ? kTableSuiteNullOrder : 0);
        t->table->alternate_columns = k.alternate ? &alternate : nullptr;
        SqlTextBuffer sql{};
        ASSERT_EQ(engine_slot_fn<GateSqlbufCreateFn>(engine.engine, kSlotGateSqlbufCreate)(t->pool, &sql, 16), 0);
        EXPECT_EQ(hex(callback<ColumnSqlNameFn>(kSlotOrclnam)(t->table, k.n, &sql, k.flags)), hex(0));
        EXPECT_EQ(std::string(sql.text, static_cast<size_t>(sql.length)), k.expected);
        Status beyond = callback<ColumnSqlNameFn>(kSlotOrclnam)(t->table, 3, &sql, k.flags);
        EXPECT_EQ(hex(beyond), hex(kStatusColumnBeyondList));
        host_status_text(host, beyond);
        engine_slot_fn<GateSqlbufFreeFn>(engine.engine, kSlotGateSqlbufFree)(&sql);
        t->table->alternate_columns = nullptr;
    }
}

// With the DEBUG token ORA_DONOT_SORTNULLS_LIKE_ZEL a descending key gets no
// NULLS clause.
TEST_F(EngineDescribeTest, TheDebugTokenLeavesNullsInOraclesOrder) {
    ASSERT_NO_FATAL_FAILURE(create("DSC_DEBUG", "A NUMBER"));
    host_set_option(host, "DEBUG", std::string("ora_donot_sortnulls_like_zel"));
    SuiteTableOptions* t = described("DSC_DEBUG");
    host_set_option(host, "DEBUG", std::nullopt);
    SqlTextBuffer sql{};
    ASSERT_EQ(engine_slot_fn<GateSqlbufCreateFn>(engine.engine, kSlotGateSqlbufCreate)(t->pool, &sql, 16), 0);
    EXPECT_EQ(hex(callback<ColumnSqlNameFn>(kSlotOrclnam)(t->table, 1, &sql, kColumnNameDescending)), hex(0));
    EXPECT_EQ(std::string(sql.text, static_cast<size_t>(sql.length)), "\"A\" DESC ");
    engine_slot_fn<GateSqlbufFreeFn>(engine.engine, kSlotGateSqlbufFree)(&sql);
}

// The count and the describe are short client calls: each runs under the
// connection lock, one call per locked region; the prepare before them
// does not take it.
TEST_F(EngineDescribeTest, TheCountAndTheDescribeRunUnderTheConnectionLock) {
    ASSERT_NO_FATAL_FAILURE(create("DSC_LOCK", "A NUMBER, B DATE"));
    force_slow_lock_path();
    SuiteTableOptions* t = opened("DSC_LOCK");
    probe_.install(host_kernel(host), connection());
    ASSERT_EQ(hex(describe(t)), hex(0));
    probe_.remove();
    ASSERT_EQ(probe_.slots(), (std::vector<int>{kCliSlotDescribeQuery, kCliSlotParamCount, kCliSlotDescribeColumns}));
    EXPECT_FALSE(probe_.calls[0].lock_held);
    EXPECT_TRUE(probe_.calls[1].lock_held);
    EXPECT_TRUE(probe_.calls[2].lock_held);
    EXPECT_TRUE(connection()->lock.owner_node == nullptr || connection()->lock.owner_node->locked != 1)
        << "the lock is given back";
}

// A failing count or describe gives 0x80025806 with the DBMS text; the
// describe trace is written whatever the result.
TEST_F(EngineDescribeTest, AFailedCountOrDescribeReportsTheDbmsText) {
    ASSERT_NO_FATAL_FAILURE(create("DSC_FAIL", "A NUMBER"));
    for (int slot : {kCliSlotParamCount, kCliSlotDescribeColumns}) {
        SCOPED_TRACE(slot);
        SuiteTableOptions* t = opened("DSC_FAIL");
        host_clear_sinks(host);
        probe_.install(host_kernel(host), connection());
        probe_.fail_slot = slot;
        probe_.fail_result = kOracleMissingDescriptor;
        Status s = describe(t);
        probe_.remove();
        ASSERT_EQ(hex(s), hex(kStatusDescribeFailed));
        EXPECT_NE(host_status_text(host, s).find("ORA-24334"), std::string::npos);
        EXPECT_EQ(t->table->error.native_code, kOracleMissingDescriptor);
        const std::string describe_trace =
            "ORACLE: DESCRIBE on ORACLE_" + std::to_string(read_statement(t)->statement_number);
        EXPECT_EQ(traced(describe_trace), slot == kCliSlotDescribeColumns);
    }
}

// ZELGATE's release frees the select list's CliColumns and its list; a
// second ordesct finds nothing to free.
TEST_F(EngineDescribeTest, ReleasingTheColumnsFreesTheSelectList) {
    ASSERT_NO_FATAL_FAILURE(create("DSC_FREE", "A NUMBER, B VARCHAR2(4)"));
    SuiteTableOptions* t = described("DSC_FREE");
    ASSERT_NE(read_statement(t)->select_list.columns, nullptr);
    EXPECT_EQ(hex(release(t)), hex(0));
    EXPECT_EQ(read_statement(t)->select_list.columns, nullptr);
    EXPECT_EQ(t->table->columns, nullptr);
    EXPECT_EQ(hex(callback<GateTableFn>(kSlotOrdesct)(t->table)), hex(0));
    // The read statement can be described again.
    ASSERT_EQ(hex(describe(t)), hex(0));
    EXPECT_EQ(columns(t)->total_count, 2);
}

// A pool that has no memory left.
void* no_memory(HostPool*, size_t, uint32_t) { return nullptr; }
void no_free(HostPool*, void*, int64_t, uint32_t) {}

// Without memory for the CliColumns or for the format names the describe
// fails with 0x80000803 and leaves no array behind.
TEST_F(EngineDescribeTest, WithoutMemoryTheColumnsAreNotAllocated) {
    ASSERT_NO_FATAL_FAILURE(create("DSC_MEMORY", "A NUMBER, B VARCHAR2(4)"));
    HostPool empty{};
    empty.alloc = &no_memory;
    empty.free = &no_free;
    for (int failing : {kSlotOrdesca, kSlotOrdtfmt}) {
        SCOPED_TRACE(failing);
        SuiteTableOptions* t = opened("DSC_MEMORY");
        ASSERT_EQ(hex(callback<GateTableFn>(kSlotOrprep)(t->table)), hex(0));
        ColumnList list{};
        std::vector<BindItem> items(2);
        list.items = items.data();
        t->table->columns = &list;
        ASSERT_EQ(hex(callback<GateTableFn>(kSlotOrnvar)(t->table)), hex(0));
        ASSERT_EQ(list.total_count, 2);
        HostPool* pool = t->table->pool;
        if (failing == kSlotOrdtfmt) {
            ASSERT_EQ(hex(callback<GateTableFn>(kSlotOrdesca)(t->table)), hex(0));
            ASSERT_EQ(hex(callback<GateTableFn>(kSlotOrdesc)(t->table)), hex(0));
        }
        t->table->pool = &empty;
        EXPECT_EQ(hex(callback<GateTableFn>(failing)(t->table)), hex(kStatusOutOfMemory));
        t->table->pool = pool;
        if (failing == kSlotOrdesca) {
            EXPECT_EQ(read_statement(t)->select_list.columns, nullptr);
        } else {
            EXPECT_EQ(items[0].format_name, nullptr) << "no column was given a format";
        }
        EXPECT_EQ(hex(callback<GateTableFn>(kSlotOrdesct)(t->table)), hex(0));
        t->table->columns = nullptr;
    }
}

// The define type of a column built from a stored description.
TEST(ChooseDefineType, EachOracleTypeGetsItsExternalTypeAndWidth) {
    struct Case {
        uint16_t oracle_type;
        uint16_t size;
        uint32_t width_before;
        uint16_t external_type;
        uint32_t width;
        uint16_t size_after;
        uint32_t flags;
    };
    const Case cases[] = {
        {1, 30, 0, 1, 30, 30, 0},           {2, 22, 0, 4, 8, 22, 0},
        {8, 0, 0, 94, 32771, 32767, 0},     {112, 4000, 0, 94, 32771, 32767, 0},
        {11, 10, 0, 5, 19, 10, 0},          {104, 10, 0, 5, 19, 10, 0},
        {12, 7, 0, 12, 7, 7, kCliColDateTime}, {23, 16, 0, 15, 18, 16, 0},
        {24, 0, 0, 95, 32771, 32767, 0},    {113, 4000, 0, 95, 32771, 32767, 0},
        {96, 5, 0, 1, 5, 5, 0},             {96, 0, 0, 1, 1, 1, 0},
        {187, 11, 123, 187, 123, 11, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.oracle_type);
        CliColumn c{};
        c.oracle_type = k.oracle_type;
        c.data_size = k.size;
        c.buffer_length = k.width_before;
        choose_define_type(&c);
        EXPECT_EQ(c.external_type, k.external_type);
        EXPECT_EQ(c.buffer_length, k.width);
        EXPECT_EQ(c.data_size, k.size_after);
        EXPECT_EQ(c.flags, k.flags | kCliColDescribed);
    }
}

}  // namespace
}  // namespace desctest
