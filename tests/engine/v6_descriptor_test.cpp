// V6 descriptors on the embedded database: the blocks read from a host
// stream, laid out byte by byte as the suite stores them; the connection
// values and table name that orv6vw takes from them; the column
// descriptions of or6ivar; the read and the update road of a descriptor
// through orv6fmt; and the two name accessors.
#include <cstring>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"
#include "engine/core/v6_descriptor.h"
#include "platform/gate/driver/suite_v6.h"
#include "tests/engine/read_fixture.h"

namespace readtest {
namespace {

struct V6Column {
    std::string name;
    char letter;            // 'F' numeric, 'C' character
    uint32_t code;
    uint32_t length;
    int32_t host_length;
    uint32_t nullable = 1;
    std::string format;
    std::string second;     // up to 8 bytes; shorter ones end with a NUL
    int32_t scale = 0;
    int32_t host_decimals = 0;
};

struct V6Text {
    std::string table = "V6T";
    std::string user = "scott";
    std::string password = "tiger";  // empty: a field of blanks
    std::string path = "orcl";
    std::vector<V6Column> columns;
    std::vector<std::string> clause;
};

void put(std::string& bytes, size_t at, const std::string& text, size_t width) {
    bytes.replace(at, width, std::string(width, ' '));
    bytes.replace(at, std::min(width, text.size()), text.substr(0, width));
}
template <typename T>
void put_number(std::string& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The descriptor as the suite stores it, by the offsets of its layout.
std::string stored(const V6Text& d) {
    std::string header(56, '\0');
    put_number<int32_t>(header, 28, static_cast<int32_t>(d.clause.size()));
    std::string record(260, '\0');
    put(record, 4, d.path, 80);
    put(record, 84, d.table, 61);
    put(record, 145, d.user, 30);
    put(record, 175, "", 44);
    if (!d.password.empty()) {
        EXPECT_EQ(host_password_encode(d.password.data(), static_cast<int32_t>(d.password.size()), record.data() + 175),
                  0);
    }
    put(record, 219, "USERS", 18);
    put_number<int32_t>(record, 252, static_cast<int32_t>(d.columns.size()));
    std::string out = header + record;
    for (const V6Column& c : d.columns) {
        std::string r(120, '\0');
        put(r, 0, c.name, 32);
        put(r, 65, c.format, 8);
        r.replace(77, 8, std::string(8, ' '));
        r.replace(77, std::min<size_t>(8, c.second.size()), c.second.substr(0, 8));
        if (c.second.size() < 8 && !c.second.empty()) r[77 + c.second.size()] = '\0';
        r[85] = c.letter;
        put_number<uint32_t>(r, 88, c.code);
        put_number<uint32_t>(r, 92, c.length);
        put_number<int32_t>(r, 96, c.scale);
        put_number<int32_t>(r, 100, c.host_length);
        put_number<int32_t>(r, 104, c.host_decimals);
        put_number<uint32_t>(r, 108, c.nullable);
        out += r;
    }
    for (const std::string& line : d.clause) {
        std::string l(72, ' ');
        l.replace(0, std::min<size_t>(72, line.size()), line.substr(0, 72));
        out += l;
    }
    return out;
}

const V6Column kNumber{"K", 'F', 2, 22, 8, 0, "BEST", "K", 0, 0};
const V6Column kText{"S", 'C', 1, 8, 8, 1, "$", "S", 0, 0};
const V6Column kDate{"D", 'F', 12, 7, 8, 1, "DATETIME", "D", 0, 0};

SuiteValue WriteValue(const std::string& text) {
    SuiteValue v;
    v.text = text;
    return v;
}

class V6DescriptorTest : public ReadTest {
protected:
    void TearDown() override {
        for (SuiteV6* v6 : opens_) {
            suite_v6_close(v6, kCloseRollbackMask);
            delete v6;
        }
        for (HostStream* s : streams_) host_stream_destroy(host, s);
        opens_.clear();
        streams_.clear();
        ReadTest::TearDown();
    }
    HostStream* stream_of(const std::string& bytes) {
        streams_.push_back(host_stream_create(host, bytes));
        return streams_.back();
    }
    // The descriptor read and orv6vw run; the result in *status.
    SuiteV6* read(const V6Text& d, Status* status, const std::string& dataset_options = "") {
        auto* v6 = new SuiteV6;
        opens_.push_back(v6);
        *status = suite_v6_read(&engine, stream_of(stored(d)), dataset_options, v6);
        return v6;
    }
    SuiteV6* opened(const V6Text& d, uint32_t open_flags) {
        Status s = 0;
        SuiteV6* v6 = read(d, &s);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        if (s == 0) s = suite_v6_open(v6, open_flags);
        EXPECT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        return v6;
    }
    void make_v6_table() {
        fresh_table("V6T", "K NUMBER NOT NULL, S VARCHAR2(8), D DATE");
        ASSERT_EQ(run_sql("INSERT INTO V6T VALUES (1, 'one', TO_DATE('02012000 10:11:12', 'DDMMYYYY HH24:MI:SS'))"), 0);
        ASSERT_EQ(run_sql("INSERT INTO V6T VALUES (2, 'two', NULL)"), 0);
    }
    static std::string text(const OptionText& t) {
        return t.text != nullptr ? std::string(t.text, static_cast<size_t>(t.length)) : std::string();
    }
    static std::string name(const ColumnNameOut& out) {
        return out.name != nullptr ? std::string(out.name, static_cast<size_t>(out.length)) : std::string();
    }

    std::vector<SuiteV6*> opens_;
    std::vector<HostStream*> streams_;
};

TEST_F(V6DescriptorTest, TheBlocksComeFromTheStreamInTurn) {
    V6Text d;
    d.columns = {kNumber, kText};
    for (const std::vector<std::string>& clause : {std::vector<std::string>{}, {"WHERE K > 0", "ORDER BY K"}}) {
        SCOPED_TRACE(clause.size());
        d.clause = clause;
        const std::string bytes = stored(d);
        HostStream* stream = stream_of(bytes);
        SuiteTableOptions* t = table_options();
        char* clause_text = reinterpret_cast<char*>(1);
        int32_t clause_length = -1;
        V6Block* block = nullptr;
        using ReadFn = Status (*)(void*, TableHandle*, char**, int32_t*, V6Block**);
        ASSERT_EQ(hex(engine_slot_fn<ReadFn>(engine.engine, kSlotStreamReadBlock)(stream, t->table, &clause_text,
                                                                                &clause_length, &block)),
                  hex(0));
        EXPECT_EQ(host_stream_left(host, stream), 0u);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->header->clause_lines, static_cast<int32_t>(clause.size()));
        EXPECT_EQ(block->record->column_count, 2);
        EXPECT_EQ(std::string(block->record->tablespace, 5), "USERS");
        EXPECT_EQ(block->columns[1].oracle_type, 1u);
        EXPECT_EQ(block->columns[1].host_length, 8);
        if (clause.empty()) {
            EXPECT_EQ(clause_text, nullptr);
            EXPECT_EQ(clause_length, 0);
        } else {
            EXPECT_EQ(clause_length, 144);
            EXPECT_EQ(std::string(clause_text, 11), "WHERE K > 0");
        }

        // A stream that ends early fails with the host's status.
        HostStream* short_stream = stream_of(bytes.substr(0, bytes.size() - 1));
        EXPECT_EQ(hex(engine_slot_fn<ReadFn>(engine.engine, kSlotStreamReadBlock)(short_stream, t->table, &clause_text,
                                                                                &clause_length, &block)),
                  hex(kStatusStreamEnded));
    }
}

TEST_F(V6DescriptorTest, ConnectionValuesTableNameAndBufferOptions) {
    struct Case {
        const char* what;
        std::string table;
        std::string password;
    };
    const Case cases[] = {
        {"a stored password", "V6T", "tiger"},
        {"no password: the service is not asked", std::string(60, 'T') + "X", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        V6Text d;
        d.table = c.table;
        d.password = c.password;
        d.path = "@orcl";
        d.columns = {kNumber, kText, kDate};
        Status s = 0;
        SuiteV6* v6 = read(d, &s);
        ASSERT_EQ(hex(s), hex(0)) << host_status_text(host, s);
        const OptionEntry* entries = v6->library.options->engine_table;
        ASSERT_NE(entries, nullptr);
        EXPECT_EQ(v6->library.options->engine_count, 30);
        const std::pair<int, std::string> values[] = {
            {kLibUser, "scott"}, {kLibPassword, c.password}, {kLibPath, "@orcl"}};
        for (const auto& [index, value] : values) {
            EXPECT_EQ(entries[index].has_value, 1) << index;
            EXPECT_EQ(text(entries[index].value->given), value) << index;
            EXPECT_EQ(text(entries[index].value->dbms), value) << index;
        }
        EXPECT_EQ(entries[kLibInsertbuff].has_value, 0);
        TableHandle* t = v6->open.table.table;
        EXPECT_EQ(text(t->name_given), c.table);
        EXPECT_EQ(text(t->name_dbms), c.table);
        EXPECT_EQ(t->columns->visible_count, 3);
        EXPECT_EQ(t->columns->total_count, 3);
        const OptionSet* ds = t->dataset_options;
        for (int index : {kDsInsertbuff, kDsUpdatebuff}) {
            const OptionEntry& e = ds->engine_table[index];
            EXPECT_EQ(e.has_value, 1);
            EXPECT_EQ(e.defaulted, 1);
            EXPECT_EQ(option_value_number(e.value), 1);
        }
    }
}


TEST_F(V6DescriptorTest, ColumnRecordsBecomeColumnDescriptions) {
    ASSERT_NO_FATAL_FAILURE(make_v6_table());
    V6Text d;
    V6Column text_without_length = kText;
    text_without_length.length = 0;
    text_without_length.second = "SN";   // the short name is the first 2 characters
    text_without_length.name = "SNAME";
    d.columns = {kNumber, text_without_length, kDate};
    Status s = 0;
    SuiteV6* v6 = read(d, &s);
    ASSERT_EQ(hex(s), hex(0));
    ASSERT_EQ(hex(suite_library_connect(&v6->library)), hex(0));
    v6->connected = true;
    TableHandle* t = v6->open.table.table;
    ACDATA* records = nullptr;
    using ColumnsFn = Status (*)(TableHandle*, V6Block*, ACDATA**);
    ASSERT_EQ(hex(engine_slot_fn<ColumnsFn>(engine.engine, kSlotOr6ivar)(t, v6->block, &records)), hex(0));
    EXPECT_EQ(records, v6->block->columns);

    struct Expected {
        uint8_t kind;
        int32_t value_length;
        uint16_t client_type, client_size, external_type;
        uint32_t width;
        const char* format;
        int16_t name_length;
        int16_t long_name_length;
        bool not_null;
    };
    const Expected expected[] = {
        {kBindKindNumeric, 8, 2, 22, kDefineTypeFloat, 8, "BEST", 1, 1, true},
        {kBindKindCharacter, 8, 1, 8, kDefineTypeVarchar, 8, "$", 2, 5, false},
        {kBindKindNumeric, 8, 12, 7, kDefineTypeDate, 7, "DATETIME", 1, 1, false},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const BindItem& b = t->columns->items[i];
        const Expected& e = expected[i];
        ASSERT_NE(b.column, nullptr);
        EXPECT_EQ(b.kind, e.kind);
        EXPECT_EQ(b.value_length, e.value_length);
        EXPECT_EQ(b.column->oracle_type, e.client_type);
        EXPECT_EQ(b.column->data_size, e.client_size);
        EXPECT_EQ(b.column->external_type, e.external_type);
        EXPECT_EQ(b.column->buffer_length, e.width);
        EXPECT_EQ(std::string(b.format_name, b.format_name_length), e.format);
        EXPECT_EQ(std::string(b.informat_name, b.informat_name_length), e.format);
        EXPECT_EQ(b.format_width, 8);
        EXPECT_EQ(b.name_length, e.name_length);
        EXPECT_EQ(b.label_length, e.long_name_length);
        EXPECT_EQ((b.flags & kBindNotNull) != 0, e.not_null);
    }
    EXPECT_EQ(std::string(t->columns->items[1].column->name, t->columns->items[1].column->name_length), "SNAME");
    EXPECT_EQ(records[1].length, 8u) << "a length of 0 takes the host length";
    EXPECT_EQ(t->columns->items[2].date_class, kDateClassDatetime);
}

TEST_F(V6DescriptorTest, NameAccessorsCutAtTheNulAndTheBlanks) {
    ACDATA records[2];
    std::memset(records, ' ', sizeof records);
    std::memcpy(records[0].name, "SHORT", 5);
    records[0].name_end = '\0';
    std::memcpy(records[1].name, std::string(32, 'L').data(), 32);
    records[1].name_end = '\0';
    std::memcpy(records[0].format2, "AB\0CD", 5);
    std::memcpy(records[1].format2, "DOLLAR12", 8);
    using NameFn = Status (*)(const ACDATA*, int32_t, ColumnNameOut*);
    ColumnNameOut out{};
    const struct {
        int slot;
        int n;
        std::string name;
    } cases[] = {{kSlotAcdataColumnName, 0, "SHORT"},
                 {kSlotAcdataColumnName, 1, std::string(32, 'L')},
                 {kSlotAcdataFormatName, 0, "AB"},
                 {kSlotAcdataFormatName, 1, "DOLLAR12"}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine_slot_fn<NameFn>(engine.engine, c.slot)(records, c.n, &out), 0);
        EXPECT_EQ(name(out), c.name);
        EXPECT_EQ(out.zero, 0);
    }
}

TEST_F(V6DescriptorTest, ReadThroughTheDescriptorsColumns) {
    ASSERT_NO_FATAL_FAILURE(make_v6_table());
    V6Text d;
    // The descriptor names the columns in an order of its own.
    d.columns = {kText, kNumber, kDate};
    SuiteV6* v6 = opened(d, kOpenRead);
    EXPECT_EQ(sql_text(&v6->open.table), "SELECT  \"S\", \"K\", \"D\" FROM V6T");
    SuiteRow row;
    std::vector<SuiteRow> rows;
    Status s = 0;
    while ((s = suite_update_next(&v6->open, &row)) == 0) rows.push_back(row);
    EXPECT_EQ(hex(s), hex(kResultEndOfData));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(trimmed(rows[0][0].text), "one");
    EXPECT_EQ(rows[0][1].number, 1);
    double day = 0;
    ASSERT_EQ(host_date_from_mdy(1, 2, 2000, &day), 0);
    double when = 0;
    ASSERT_EQ(host_datetime_from(day, 10, 11, 12, &when), 0);
    EXPECT_EQ(rows[0][2].number, when);
    EXPECT_TRUE(rows[1][2].missing);
    EXPECT_EQ(v6->open.table.table->columns->total_count, 3);
    EXPECT_EQ(hex(suite_v6_close(v6)), hex(0));
}

// An update open gets the described columns and the hidden ROWID after
// them, at the end of the suite's row; its rows update and delete as any.
TEST_F(V6DescriptorTest, UpdateOpenAddsTheRowidItem) {
    ASSERT_NO_FATAL_FAILURE(make_v6_table());
    V6Text d;
    d.columns = {kNumber, kText, kDate};
    SuiteV6* v6 = opened(d, kOpenRead | 0x8);
    const ColumnList* list = v6->open.table.table->columns;
    EXPECT_EQ(list->visible_count, 3);
    ASSERT_EQ(list->total_count, 4);
    const BindItem& rowid = list->items[3];
    ASSERT_NE(rowid.column, nullptr);
    EXPECT_EQ(std::string(rowid.column->name, rowid.column->name_length), "ROWID");
    EXPECT_NE(rowid.column->flags & kCliColForUpdate, 0u);
    EXPECT_EQ(rowid.kind, kBindKindCharacter);
    EXPECT_EQ(rowid.row_offset, 24);
    EXPECT_EQ(rowid.name_length, 5);
    EXPECT_EQ(rowid.label_length, 5);
    EXPECT_EQ(rowid.value_length, static_cast<int32_t>(rowid.column->buffer_length) - 1);
    EXPECT_EQ(std::string(rowid.format_name, 8), "$       ");

    SuiteRow row;
    ASSERT_EQ(hex(suite_update_next(&v6->open, &row)), hex(0));
    EXPECT_EQ(hex(suite_update_row(&v6->open, {row[0], WriteValue("ONE"), row[2]})), hex(0));
    ASSERT_EQ(hex(suite_update_next(&v6->open, &row)), hex(0));
    EXPECT_EQ(hex(suite_delete_row(&v6->open)), hex(0));
    EXPECT_EQ(hex(suite_update_commit(&v6->open)), hex(0));
    EXPECT_EQ(hex(suite_v6_close(v6)), hex(0));

    SuiteReadResult result;
    ASSERT_EQ(hex(read_all("V6T", "", &result)), hex(0));
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(trimmed(result.rows[0][1].text), "ONE");
}

}  // namespace
}  // namespace readtest
