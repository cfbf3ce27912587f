// SELECT text and table references as ZELGATE receives them: the exact
// texts that the engine's call-backs write with the keyword records of
// ZELGATE's stand-in, for libraries and data sets with their options, on
// servers before and from release 12, for read and update opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/cli_records.h"
#include "engine/core/gate_services.h"
#include "engine/core/table_state.h"
#include "engine/read/select_text.h"
#include "engine/read/table_reference.h"
#include "tests/support/host_fixture.h"

namespace {

// The cast to uint32_t keeps a status with its top bit set at eight digits, so 0x80001234 prints
// as "0x80001234". The tests compare these strings rather than numbers, so a mismatch shows the
// bits of both sides.
std::string hex(Status s) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(s));
    return text;
}

// The length field decides where the text ends, not a terminating NUL. A buffer that has no text
// yet reads as the empty string, so it compares equal to one that was emptied.
std::string text_of(const SqlTextBuffer& sql) {
    return sql.text != nullptr ? std::string(sql.text, static_cast<size_t>(sql.length)) : std::string();
}

// " FETCH FIRST ", the limit right-justified in 20 characters, " ROWS ONLY".
std::string fetch_first(const std::string& digits) {
    // The limit fills one field of 20 characters, so the clause has 13 + 20 + 10 = 43 bytes
    // whatever the value. INT64_MAX has 19 digits and still gets one blank. More than 20 digits
    // would wrap the unsigned subtraction, so callers must stay within that.
    return " FETCH FIRST " + std::string(20 - digits.size(), ' ') + digits + " ROWS ONLY";
}

// Compared with whole trace lines, so the two blanks after the period count.
constexpr char kOrderTrace[] =
    "ORACLE: ORDER/GROUP BY specified.  Could not generate FETCH FIRST n ROWS ONLY clause";

// Interposed ZELGATE services: a test puts one of these into a slot, which
// records the call and then fails or hands on to the stand-in's service.
struct Interposed {
    // The routines that were in the slots before. A test has to store here what interpose returns
    // before the slot is called, because the interposed routine calls through this pointer when it
    // doesn't fail.
    GateSqlbufAppendFn append = nullptr;
    GateSubqueryRepeatFn repeat = nullptr;
    int calls = 0;         // appends
    int fail_at = 0;       // the append (from 1) that fails; 0 = none
    int repeat_calls = 0;  // sub-queries
    int repeat_fail_at = 0;
    Status failure = kStatusOutOfMemory;
    // The argument first of each sub-query call in call order, including the call that is made to
    // fail.
    std::vector<int32_t> first_flags;
};
// A global because the services are plain functions without an argument that could carry test
// state. SetUp resets it, and tests that loop over cases reset it again for each round.
Interposed g_interposed;

// Counting comes before the comparison, so the first call is number 1 and a fail_at of 0 matches
// nothing. The failing call leaves the buffer untouched, and later calls are handed on again, so a
// caller that ignored the failure would show up in both the count and the text.
Status failing_append(const char* text, int32_t length, SqlTextBuffer* sql) {
    if (++g_interposed.calls == g_interposed.fail_at) return g_interposed.failure;
    return g_interposed.append(text, length, sql);
}

// The flag is recorded before the failure is decided, so with repeat_fail_at = 2 the list still
// holds two entries.
Status recording_repeat(TableHandle* table, SqlTextBuffer* sql, const char* text, int32_t length, int32_t first) {
    g_interposed.first_flags.push_back(first);
    if (++g_interposed.repeat_calls == g_interposed.repeat_fail_at) return g_interposed.failure;
    return g_interposed.repeat(table, sql, text, length, first);
}

// Two separate update bits. The tests set one at a time to show that either alone brings the ROWID
// column and FOR UPDATE.
constexpr uint32_t kOpenUpdateFlag8 = 0x8;
constexpr uint32_t kOpenUpdateFlagHigh = 0x10000000;

// Fixture for call-backs on a hand-built table. A test calls open_table, then changes fields of
// the handle, the state or the connection, and then runs a call-back through its engine slot. The
// handle points into members of the fixture, which therefore have to outlive its use.
class SelectTextTest : public HostTest {
protected:
    void SetUp() override {
        // Set before start_engine, so that the engine starts with it. Tests below compare the
        // trace lines that name the routines.
        config.trace.routine_entry = 1;
        start_engine();
        g_interposed = Interposed{};
    }
    // The slots go back first, so that the clean-up doesn't run through an interposed routine. The
    // buffers are freed through services in the engine's slots, so this has to happen before the
    // base class is torn down.
    void TearDown() override {
        restore_slots();
        free_buffers();
        suite_table_free(&table);
        suite_library_free(&library);
        HostTest::TearDown();
    }

    // A library and an open table with the options given, named name (in
    // the DBMS encoding, here the host's), with its read statement.
    void open_table(const std::string& libname_options, const std::string& dataset_options,
                    const std::string& name = "EMP") {
        // A test may call open_table once per case, so what the last call left is released first:
        // buffers, then table, then library.
        free_buffers();
        suite_table_free(&table);
        suite_library_free(&library);
        ASSERT_EQ(hex(suite_library_assign(&engine, "MYLIB", libname_options, &library)), hex(0));
        ASSERT_EQ(hex(suite_table_options(&engine, &library, dataset_options, &table)), hex(0));
        // A new connection record drops the release flags of the case before, so release_12 has to
        // be called after open_table.
        connection = ConnectionRecord{};
        library.request->connection = &connection;
        // The handle gets a pointer to this member and not to the parameter, which ends with the
        // call. The length leaves out the terminator and the size includes it: "EMP" gives 3 and
        // 4.
        table_name = name;
        t()->name_dbms.text = table_name.data();
        t()->name_dbms.length = static_cast<int32_t>(table_name.size());
        t()->name_dbms.size = t()->name_dbms.length + 1;
        t()->open_flags = kOpenRead;
        // State and read statement start afresh, which also drops the table flags, the partition
        // list and the hidden ROWID mark of an earlier case. Tests set these after open_table for
        // that reason.
        state = TableState{};
        read = EngineStatement{};
        state.statements[kStatementRead] = &read;
        t()->state = &state;
        ASSERT_EQ(gate<GateSqlbufCreateFn>(kSlotGateSqlbufCreate)(t()->pool, &read.sql, 64), 0);
        // The second buffer serves call-backs that take their target as an argument, which lets a
        // test tell their text from that of the read statement.
        ASSERT_EQ(gate<GateSqlbufCreateFn>(kSlotGateSqlbufCreate)(t()->pool, &other, 64), 0);
        buffers_live = true;
    }
    void free_buffers() {
        // Makes a second call harmless: both open_table and TearDown come here, and the first
        // open_table of a test has no buffers to free.
        if (!buffers_live) return;
        gate<GateSqlbufFreeFn>(kSlotGateSqlbufFree)(&read.sql);
        gate<GateSqlbufFreeFn>(kSlotGateSqlbufFree)(&other);
        buffers_live = false;
    }

    TableHandle* t() { return table.table; }
    // Replaces the flags as a whole, so the two release marks can't stand together.
    void release_12(bool on) { connection.client.flags = on ? kCliConnRelease40 : kCliConnRelease10; }

    // The slot is read on each call, so an interposed routine takes effect at once. The caller has
    // to name the function type that belongs to the slot. The same lookup as callback does; the
    // two names tell ZELGATE's services from the engine's call-backs.
    template <typename Fn>
    Fn gate(int slot) {
        return engine_slot_fn<Fn>(engine.engine, slot);
    }
    template <typename Fn>
    Fn callback(int slot) {
        return engine_slot_fn<Fn>(engine.engine, slot);
    }

    // Puts routine into the slot for this test; TearDown puts back what was
    // there.
    void* interpose(int slot, void* routine) {
        // The old routine is both saved for restore_slots and returned, so that the caller can
        // keep it in g_interposed and hand calls on to it.
        void* old = engine_slot(engine.engine, slot);
        saved.push_back({slot, old});
        engine_set_slot(engine.engine, slot, routine);
        return old;
    }
    // Goes backwards so that a slot which was interposed twice ends with the routine it had first.
    // If A was saved and then B, B is put back and then A. Clearing the list makes a further call
    // do nothing.
    void restore_slots() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) engine_set_slot(engine.engine, it->first, it->second);
        saved.clear();
    }

    // A column list of the names, the index map as given.
    void columns(ColumnList* list, std::vector<CliColumn>& cli, std::vector<BindItem>& items,
                 std::vector<int32_t>& map, const std::vector<std::string>& names) {
        // Both vectors get their full size before pointers into them are taken, since growing them
        // later would move the elements. The list only refers to the caller's vectors and map, so
        // these must stay alive and unresized while the list is in use.
        cli.assign(names.size(), CliColumn{});
        items.assign(names.size(), BindItem{});
        for (size_t i = 0; i < names.size(); ++i) {
            std::memcpy(cli[i].name, names[i].data(), names[i].size());
            cli[i].name_length = static_cast<uint32_t>(names[i].size());
            items[i].column = &cli[i];
        }
        *list = ColumnList{};
        list->visible_count = static_cast<int32_t>(names.size());
        list->total_count = list->visible_count;
        list->items = items.data();
        list->index_map = map.data();
    }

    std::string orqall() {
        Status s = callback<OrqallFn>(kSlotOrqall)(t());
        // A failed check here doesn't stop the helper, so the text is still returned and compared.
        // Tests that expect a failing status call the slot themselves.
        EXPECT_EQ(hex(s), hex(0));
        return text_of(read.sql);
    }
    std::string table_reference() {
        // The reference is appended to what the buffer holds, so without this reset a second call
        // would return both texts joined.
        gate<GateSqlbufResetFn>(kSlotGateSqlbufReset)(&other);
        Status s = callback<AppendTableReferenceFn>(kSlotAppendTableReference)(t(), &other);
        EXPECT_EQ(hex(s), hex(0));
        return text_of(other);
    }

    SuiteLibrary library;
    SuiteTableOptions table;
    ConnectionRecord connection{};
    TableState state{};
    EngineStatement read{};
    SqlTextBuffer other{};
    bool buffers_live = false;
    std::string table_name;
    std::vector<std::pair<int, void*>> saved;
};

// ---------------------------------------------------------------------------
// orqall and the table reference
// ---------------------------------------------------------------------------

struct QueryCase {
    const char* what;
    const char* libname;
    const char* dataset;
    const char* name;
    // Turned into a non-null verbatim_name in the handle.
    bool verbatim_marker;
    uint32_t state_flags;
    const char* expected;
};

TEST_F(SelectTextTest, OrqallWritesTheQueryWithItsTableReference) {
    // A data set's schema and link take the place of the library's, one option at a time, but
    // quoting is on when either side says YES: NO on the data set doesn't cancel the library's
    // YES. A verbatim name needs the marker or the state flag and also a period. "OTHER.EMP" then
    // goes out without schema, link or quotes, while plain "EMP" is qualified as usual.
    const QueryCase cases[] = {
        {"bare name", "", "", "EMP", false, 0, "SELECT * FROM EMP"},
        {"data-set schema", "", "SCHEMA=SCOTT", "EMP", false, 0, "SELECT * FROM SCOTT.EMP"},
        {"library schema and link", "SCHEMA=SCOTT DBLINK=LNK", "", "EMP", false, 0, "SELECT * FROM SCOTT.EMP@LNK"},
        {"data-set link alone", "", "DBLINK=LNK", "EMP", false, 0, "SELECT * FROM EMP@LNK"},
        {"data set wins over library", "SCHEMA=LIBS DBLINK=LIBL", "SCHEMA=DSS DBLINK=DSL", "EMP", false, 0,
         "SELECT * FROM DSS.EMP@DSL"},
        {"library quotes", "SCHEMA=SCOTT DBLINK=LNK QUOTE_TABLE_NAMES=YES", "", "EMP", false, 0,
         "SELECT * FROM \"SCOTT\".\"EMP\"@\"LNK\""},
        {"data set quotes, any case", "", "SCHEMA=SCOTT QUOTE_TABLE_NAMES=yes", "EMP", false, 0,
         "SELECT * FROM \"SCOTT\".\"EMP\""},
        {"data-set NO keeps the library's YES", "QUOTE_TABLE_NAMES=YES", "QUOTE_TABLE_NAMES=NO", "EMP", false, 0,
         "SELECT * FROM \"EMP\""},
        {"NO on both sides", "QUOTE_TABLE_NAMES=NO", "QUOTE_TABLE_NAMES=NO", "My Tab", false, 0,
         "SELECT * FROM My Tab"},
        {"a quote inside a quoted name is doubled", "QUOTE_TABLE_NAMES=YES", "", "A\"B", false, 0,
         "SELECT * FROM \"A\"\"B\""},
        {"hints after SELECT", "", "HINTS='/*+ FULL(EMP) */'", "EMP", false, 0,
         "SELECT  /*+ FULL(EMP) */ * FROM EMP"},
        {"other name of the hints option", "", "ORHINTS='/*+ RULE */' SCHEMA=S", "EMP", false, 0,
         "SELECT  /*+ RULE */ * FROM S.EMP"},
        {"verbatim marker and a period", "SCHEMA=S DBLINK=L QUOTE_TABLE_NAMES=YES", "", "OTHER.EMP", true, 0,
         "SELECT * FROM OTHER.EMP"},
        {"verbatim flag of the load back end", "", "SCHEMA=S DBLINK=L", "OTHER.EMP", false, kTableVerbatimName,
         "SELECT * FROM OTHER.EMP"},
        {"verbatim marker without a period", "", "SCHEMA=S", "EMP", true, 0, "SELECT * FROM S.EMP"},
        {"period without the marker", "QUOTE_TABLE_NAMES=YES", "", "A.B", false, 0, "SELECT * FROM \"A.B\""},
        {"partition option", "", "OR_PARTITION=P1", "EMP", false, 0, "SELECT * FROM EMP partition (P1)"},
        {"quoted partition option", "QUOTE_TABLE_NAMES=YES", "SCHEMA=S OR_PARTITION=P1", "EMP", false, 0,
         "SELECT * FROM \"S\".\"EMP\" partition (\"P1\")"},
        {"verbatim name keeps its partition", "", "OR_PARTITION=P1", "S.EMP", true, 0,
         "SELECT * FROM S.EMP partition (P1)"},
        {"empty partition option", "", "OR_PARTITION=''", "EMP", false, 0, "SELECT * FROM EMP"},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.what);
        open_table(c.libname, c.dataset, c.name);
        // The tests need only a pointer that isn't null; the connection's address serves because
        // it is at hand.
        t()->verbatim_name = c.verbatim_marker ? static_cast<void*>(&connection) : nullptr;
        state.flags = c.state_flags;
        EXPECT_EQ(orqall(), c.expected);
    }
}

TEST_F(SelectTextTest, EmptySchemaAndLinkGiveTheBareName) {
    // The library's SCHEMA and DBLINK default to empty values; a data set
    // that gives them empty overrides the library's.
    open_table("SCHEMA=LIBS DBLINK=LIBL", "SCHEMA='' DBLINK=''");
    EXPECT_EQ(orqall(), "SELECT * FROM EMP");
    // With quoting on, an empty schema or link must not leave an empty pair of quotes, a period or
    // an at sign beside the name.
    open_table("QUOTE_TABLE_NAMES=YES", "");
    EXPECT_EQ(orqall(), "SELECT * FROM \"EMP\"");
}

TEST_F(SelectTextTest, OrqallEmptiesTheReadBufferFirst) {
    open_table("", "");
    EXPECT_EQ(orqall(), "SELECT * FROM EMP");
    // If the buffer weren't emptied, the second call would give "SELECT * FROM EMPSELECT * FROM
    // EMP".
    EXPECT_EQ(orqall(), "SELECT * FROM EMP");
}

struct FetchFirstCase {
    const char* what;
    const char* dataset;
    bool release_12;
    int64_t row_limit;
    // Copied into the handle. A value of 1 suppresses the clause just as an ORDER_BY text with the
    // words does.
    int32_t order_group_mark;
    std::string expected;
    bool order_trace;
};

TEST_F(SelectTextTest, OrqallAddsFetchFirstForTheRowLimitOnRelease12) {
    const std::string query = "SELECT * FROM EMP";
    // The clause needs release 12, a limit above zero, FETCH_FIRST not set to NO, and a query that
    // neither orders nor groups. The trace line appears only where ordering or grouping was the
    // one thing that stopped the clause, so the mark gives no line on release 11 or with
    // FETCH_FIRST=NO. ORDER_BY=ENAME keeps the clause, because the option's text is searched for
    // the words themselves.
    const FetchFirstCase cases[] = {
        {"release 12, limit 10", "", true, 10, 0, query + fetch_first("10"), false},
        {"43 bytes of clause", "", true, 10, 0, query + " FETCH FIRST                   10 ROWS ONLY", false},
        {"largest limit", "", true, INT64_MAX, 0, query + fetch_first("9223372036854775807"), false},
        {"release 11", "", false, 10, 0, query, false},
        {"no limit", "", true, 0, 0, query, false},
        {"negative limit", "", true, -5, 0, query, false},
        {"turned off", "FETCH_FIRST=NO", true, 10, 0, query, false},
        {"turned on in lower case", "FETCH_FIRST=yes", true, 10, 0, query + fetch_first("10"), false},
        {"ZELGATE's ORDER/GROUP BY mark", "", true, 10, 1, query, true},
        {"ORDER BY text without the words", "ORDER_BY=ENAME", true, 10, 0, query + fetch_first("10"), false},
        {"ORDER BY text that groups", "ORDER_BY='deptno group by deptno'", true, 10, 0, query, true},
        {"ORDER BY text that orders", "ORDER_BY='x ORDER  BY y'", true, 10, 0, query, true},
        {"ORDER BY words in quotes", "ORDER_BY=\"ename 'ORDER BY'\"", true, 10, 0, query + fetch_first("10"),
         false},
        {"mark on release 11 writes no trace", "", false, 10, 1, query, false},
        {"mark with the clause turned off", "FETCH_FIRST=NO", true, 10, 1, query, false},
    };
    for (const FetchFirstCase& c : cases) {
        SCOPED_TRACE(c.what);
        open_table("", c.dataset);
        release_12(c.release_12);
        t()->row_limit = c.row_limit;
        t()->order_group_mark = c.order_group_mark;
        // Drops the lines of earlier cases, one of which may hold the ORDER/GROUP BY message that
        // is searched for below.
        host_clear_sinks(host);
        EXPECT_EQ(orqall(), c.expected);
        const std::vector<std::string> lines = host_trace_lines(host);
        const bool traced = std::find(lines.begin(), lines.end(), kOrderTrace) != lines.end();
        EXPECT_EQ(traced, c.order_trace);
    }
}

TEST_F(SelectTextTest, OrqallCombinesHintsQualificationPartitionAndLimit) {
    // The link comes from the library and the schema from the data set, so the reference is put
    // together option by option. The partition follows the link, and the row limit closes the
    // statement.
    open_table("QUOTE_TABLE_NAMES=YES DBLINK=LNK", "HINTS='/*+ h */' SCHEMA=S OR_PARTITION=P");
    release_12(true);
    t()->row_limit = 7;
    EXPECT_EQ(orqall(), "SELECT  /*+ h */ * FROM \"S\".\"EMP\"@\"LNK\" partition (\"P\")" + fetch_first("7"));
}

TEST_F(SelectTextTest, TheReferenceSlotWritesNoTraceLineAndTheCallBacksDo) {
    open_table("", "");
    host_clear_sinks(host);
    EXPECT_EQ(table_reference(), "EMP");
    EXPECT_TRUE(host_trace_lines(host).empty());
    orqall();
    const std::vector<std::string> lines = host_trace_lines(host);
    // One line although orqall writes a table reference too: the reference adds no line of its
    // own.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ORACLE: orqall()");
}

// ---------------------------------------------------------------------------
// Partitions of a threaded read
// ---------------------------------------------------------------------------

class PartitionListTest : public SelectTextTest {
protected:
    // Call this after open_table, which replaces the state that the list hangs on. A second call
    // starts the list again from its first name. A name may have at most kPartitionNameBytes
    // characters, as it is copied into a fixed field.
    void with_partitions(const std::vector<std::string>& names) {
        partition_names.assign(names.size(), PartitionName{});
        for (size_t i = 0; i < names.size(); ++i) {
            // The filler makes a read beyond the length visible: "P1" would come out as "P1xx" and
            // so on.
            std::memset(partition_names[i].name, 'x', kPartitionNameBytes);  // not NUL-terminated
            std::memcpy(partition_names[i].name, names[i].data(), names[i].size());
            partition_names[i].length = static_cast<int32_t>(names[i].size());
        }
        partitions = PartitionList{};
        partitions.count = static_cast<int32_t>(names.size());
        partitions.names = partition_names.data();
        state.partitions = &partitions;
    }
    std::vector<PartitionName> partition_names;
    PartitionList partitions{};
};

TEST_F(PartitionListTest, EachReferenceNamesTheNextPartitionUnquoted) {
    open_table("QUOTE_TABLE_NAMES=YES", "");
    with_partitions({"P1", "P2", "P3"});
    // Names from the list stay unquoted even though QUOTE_TABLE_NAMES quotes the table, unlike a
    // name given with OR_PARTITION. Both ways of writing a reference share one position in the
    // list: this call takes P1 and moves next to 1, and orqall then takes P2.
    EXPECT_EQ(table_reference(), "\"EMP\" partition (P1)");
    EXPECT_EQ(partitions.next, 1);
    EXPECT_EQ(orqall(), "SELECT * FROM \"EMP\" partition (P2)");
    EXPECT_EQ(partitions.next, 2);
}

TEST_F(PartitionListTest, PartitionOptionWinsAndLeavesTheListAlone) {
    open_table("", "OR_PARTITION=PX");
    with_partitions({"P1", "P2"});
    EXPECT_EQ(table_reference(), "EMP partition (PX)");
    EXPECT_EQ(partitions.next, 0);
    // An empty option still counts as given: it yields no clause and keeps the list from being
    // used, so next stays at 0.
    open_table("", "OR_PARTITION=''");
    with_partitions({"P1", "P2"});
    EXPECT_EQ(table_reference(), "EMP");
    EXPECT_EQ(partitions.next, 0);
}

TEST_F(PartitionListTest, AListWithoutNamesOrWithItsNamesUsedUpAddsNoClause) {
    open_table("", "");
    with_partitions({});
    EXPECT_EQ(table_reference(), "EMP");
    // Replaces the empty list on the same open table. The single name is used by the first
    // reference, and the next one finds next equal to count.
    with_partitions({"P1"});
    EXPECT_EQ(table_reference(), "EMP partition (P1)");
    // Statements written after the threads (a lock, an update) name the
    // whole table.
    EXPECT_EQ(table_reference(), "EMP");
    EXPECT_EQ(partitions.next, 1);
}

TEST_F(PartitionListTest, AFailedAppendDoesNotAdvanceTheList) {
    open_table("", "");
    with_partitions({"P1", "P2"});
    g_interposed.append = reinterpret_cast<GateSqlbufAppendFn>(
        interpose(kSlotGateSqlbufAppend, reinterpret_cast<void*>(&failing_append)));
    g_interposed.fail_at = 4;  // EMP, " partition ", "(", then the name
    gate<GateSqlbufResetFn>(kSlotGateSqlbufReset)(&other);
    EXPECT_EQ(hex(callback<AppendTableReferenceFn>(kSlotAppendTableReference)(t(), &other)),
              hex(kStatusOutOfMemory));
    // The position moves only once the name is in the buffer, so P1 is still the next name after
    // the failure.
    EXPECT_EQ(partitions.next, 0);
    EXPECT_EQ(g_interposed.calls, 4) << "no piece after the failed one";
}

// ---------------------------------------------------------------------------
// orqacol and orqacls
// ---------------------------------------------------------------------------

struct ColumnCase {
    const char* what;
    const char* dataset;
    uint32_t open_flags;
    uint32_t state_flags;
    // How many columns the call-back is asked to write, which may be fewer than the list holds.
    int32_t count;
    const char* expected;
    bool hidden_rowid;
};

TEST_F(SelectTextTest, OrqacolWritesTheColumnListInIndexMapOrder) {
    // Names are plain only for output-mapped columns without KEEP_COLUMN_NAMES=yes; a described
    // table keeps its quotes even with NO. An update open adds ROWID last, with a comma only if a
    // column stands before it. The hints come with a blank on either side, and the list brings its
    // own leading blank, hence the two blanks after them.
    const ColumnCase cases[] = {
        {"read open", "", kOpenRead, 0, 2, " \"C\", \"A\"", false},
        {"one column", "", kOpenRead, 0, 1, " \"C\"", false},
        {"update open adds ROWID", "", kOpenUpdateFlag8, 0, 2, " \"C\", \"A\", ROWID", true},
        {"other update bit", "", kOpenUpdateFlagHigh, 0, 2, " \"C\", \"A\", ROWID", true},
        {"update open without columns", "", kOpenUpdateFlag8, 0, 0, " ROWID", true},
        {"read open without columns", "", kOpenRead, 0, 0, "", false},
        {"output-mapped columns plain", "", kOpenRead, kTableOutputMapped, 2, " C, A", false},
        {"output-mapped, names kept", "KEEP_COLUMN_NAMES=yes", kOpenRead, kTableOutputMapped, 2, " \"C\", \"A\"",
         false},
        {"kept names of a described table", "KEEP_COLUMN_NAMES=NO", kOpenRead, 0, 1, " \"C\"", false},
        {"hints before the list", "HINTS='/*+ h */'", kOpenRead, 0, 2, " /*+ h */  \"C\", \"A\"", false},
        {"hints, update open, no columns", "HINTS=x", kOpenUpdateFlag8, 0, 0, " x  ROWID", true},
    };
    ColumnList list;
    std::vector<CliColumn> cli;
    std::vector<BindItem> items;
    // The map gives the position in the list for each column written. With count 2 it picks
    // entries 2 and 0 of A, B, C, which gives "C", "A"; the third entry isn't reached.
    std::vector<int32_t> map = {2, 0, 1};
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        open_table("", c.dataset);
        columns(&list, cli, items, map, {"A", "B", "C"});
        t()->columns = &list;
        t()->open_flags = c.open_flags;
        state.flags = c.state_flags;
        EXPECT_EQ(hex(callback<OrqacolFn>(kSlotOrqacol)(t(), c.count, &other)), hex(0));
        EXPECT_EQ(text_of(other), c.expected);
        // The mark has to agree with the text: it is set exactly in the cases whose text ends in
        // ROWID.
        EXPECT_EQ((read.flags & kStmtHiddenRowid) != 0, c.hidden_rowid);
        EXPECT_EQ(text_of(read.sql), "") << "the read buffer is not orqacol's";
    }
}

TEST_F(SelectTextTest, OrqacolTakesTheAlternateColumnListWhenThereIsOne) {
    open_table("", "");
    ColumnList list, alternate;
    std::vector<CliColumn> cli, alternate_cli;
    std::vector<BindItem> items, alternate_items;
    // The alternate list brings its own map. Entries 1 and 0 of X and Y Z give "Y Z", "X"; the
    // main list would have given "A", "B".
    std::vector<int32_t> map = {0, 1}, alternate_map = {1, 0};
    columns(&list, cli, items, map, {"A", "B"});
    columns(&alternate, alternate_cli, alternate_items, alternate_map, {"X", "Y Z"});
    t()->columns = &list;
    t()->alternate_columns = &alternate;
    EXPECT_EQ(hex(callback<OrqacolFn>(kSlotOrqacol)(t(), 2, &other)), hex(0));
    EXPECT_EQ(text_of(other), " \"Y Z\", \"X\"");
}

TEST_F(SelectTextTest, OrqacolLeavesTheHiddenRowidUnmarkedWhenRowidCannotBeAppended) {
    open_table("", "");
    ColumnList list;
    std::vector<CliColumn> cli;
    std::vector<BindItem> items;
    std::vector<int32_t> map = {0};
    columns(&list, cli, items, map, {"A"});
    t()->columns = &list;
    t()->open_flags = kOpenUpdateFlag8;
    g_interposed.append = reinterpret_cast<GateSqlbufAppendFn>(
        interpose(kSlotGateSqlbufAppend, reinterpret_cast<void*>(&failing_append)));
    // A quoted name takes three appends, so the one column uses numbers 2 to 4 and ROWID is number
    // 7.
    g_interposed.fail_at = 7;  // blank, ", A, ", comma, blank, ROWID
    // Differs from the default out-of-memory status, to show that the call-back returns the
    // service's own status.
    g_interposed.failure = status_from_bits(0x80001234u);
    EXPECT_EQ(hex(callback<OrqacolFn>(kSlotOrqacol)(t(), 1, &other)), hex(g_interposed.failure));
    // The mark must wait for a successful append, or the statement would claim a ROWID column that
    // its text doesn't have.
    EXPECT_EQ(read.flags & kStmtHiddenRowid, 0u);
    EXPECT_EQ(text_of(other), " \"A\", ");
}

struct ClosingCase {
    const char* what;
    const char* libname;
    const char* dataset;
    uint32_t open_flags;
    bool release_12;
    int64_t row_limit;
    std::string expected;
};

TEST_F(SelectTextTest, OrqaclsWritesForUpdateAndTheRowLimit) {
    // NOLOCK drops the whole clause, NOWAIT included, and the data set's lock type wins over the
    // library's. "FOR UPDATE " ends in a blank and NOWAIT brings one in front, hence two blanks
    // between them. The row limit doesn't depend on the open mode and comes last.
    const ClosingCase cases[] = {
        {"read open", "", "", kOpenRead, false, 0, ""},
        {"update open, default lock type", "", "", kOpenUpdateFlag8, false, 0, " FOR UPDATE "},
        {"other update bit", "", "", kOpenUpdateFlagHigh, false, 0, " FOR UPDATE "},
        {"LOCKWAIT=NO", "LOCKWAIT=NO", "", kOpenUpdateFlag8, false, 0, " FOR UPDATE  NOWAIT"},
        {"LOCKWAIT=no on a read open", "LOCKWAIT=no", "", kOpenRead, false, 0, ""},
        {"data-set NOLOCK in lower case", "", "UPDATE_LOCK_TYPE=nolock", kOpenUpdateFlag8, false, 0, ""},
        {"library NOLOCK", "UPDATE_LOCK_TYPE=NOLOCK LOCKWAIT=NO", "", kOpenUpdateFlag8, false, 0, ""},
        {"data-set ROW over library NOLOCK", "UPDATE_LOCK_TYPE=NOLOCK", "UPDATE_LOCK_TYPE=ROW", kOpenUpdateFlag8,
         false, 0, " FOR UPDATE "},
        {"library TABLE with LOCKWAIT=NO", "UPDATE_LOCK_TYPE=TABLE LOCKWAIT=NO", "", kOpenUpdateFlag8, false, 0,
         " FOR UPDATE  NOWAIT"},
        {"row limit, read open", "", "", kOpenRead, true, 10, fetch_first("10")},
        {"row limit on release 11", "", "", kOpenRead, false, 10, ""},
        {"row limit turned off", "", "FETCH_FIRST=NO", kOpenRead, true, 10, ""},
        {"row limit and FOR UPDATE", "LOCKWAIT=NO", "", kOpenUpdateFlag8, true, 3,
         " FOR UPDATE  NOWAIT" + fetch_first("3")},
    };
    for (const ClosingCase& c : cases) {
        SCOPED_TRACE(c.what);
        open_table(c.libname, c.dataset);
        t()->open_flags = c.open_flags;
        release_12(c.release_12);
        t()->row_limit = c.row_limit;
        EXPECT_EQ(hex(callback<OrqaclsFn>(kSlotOrqacls)(t(), nullptr, &other)), hex(0));
        EXPECT_EQ(text_of(other), c.expected);
    }
}

TEST_F(SelectTextTest, OrqaclsKeepsTheRowLimitWhenTheQueryOrders) {
    // Only orqall tests ZELGATE's ORDER/GROUP BY mark and the ORDER BY text.
    open_table("", "ORDER_BY='a ORDER BY b'");
    release_12(true);
    t()->row_limit = 10;
    t()->order_group_mark = 1;
    host_clear_sinks(host);
    EXPECT_EQ(hex(callback<OrqaclsFn>(kSlotOrqacls)(t(), nullptr, &other)), hex(0));
    EXPECT_EQ(text_of(other), fetch_first("10"));
    const std::vector<std::string> lines = host_trace_lines(host);
    // The whole trace is compared, so the ORDER/GROUP BY message must be missing too.
    EXPECT_EQ(lines, std::vector<std::string>{"ORACLE: orqacls()"});
}

// ---------------------------------------------------------------------------
// ZELGATE's own text and sub-queries
// ---------------------------------------------------------------------------

TEST_F(SelectTextTest, OrqanyAndOrqsubAppendToTheReadStatementsBuffer) {
    open_table("", "");
    host_clear_sinks(host);
    const std::string where = " WHERE \"A\" = 1";
    ASSERT_EQ(callback<OrqallFn>(kSlotOrqall)(t()), 0);
    EXPECT_EQ(hex(callback<OrqanyFn>(kSlotOrqany)(t(), where.data(), static_cast<int32_t>(where.size()))), hex(0));
    const std::string sub = "SELECT \"A\" FROM DEPT";
    EXPECT_EQ(hex(callback<OrqsubFn>(kSlotOrqsub)(t(), sub.data(), static_cast<int32_t>(sub.size()))), hex(0));
    // Neither call-back puts in a separator: the condition brings its own leading blank, and the
    // sub-query follows directly on the "1".
    EXPECT_EQ(text_of(read.sql), "SELECT * FROM EMP" + where + sub);
    EXPECT_EQ(host_trace_lines(host),
              (std::vector<std::string>{"ORACLE: orqall()", "ORACLE: orqany()", "ORACLE: orqsub()"}));
}

struct SubqueryCase {
    int32_t count;
    // The sub-query call, counted from 1, that returns the failure; 0 lets them all through.
    int fail_at;
    std::string expected_text;
    Status expected_status;
    std::vector<int32_t> first_flags;
};

TEST_F(SelectTextTest, Orqsub2JoinsTheRequestsSubqueriesWithUnionAll) {
    const std::string sub = "SELECT * FROM EMP WHERE X=1";
    const Status failure = status_from_bits(0x80004321u);
    // The separator is written between sub-queries, so none precedes the first, and first is 1 for
    // that one alone. When the second of three fails, the text keeps the first sub-query and the
    // separator already written, and the third isn't tried.
    const SubqueryCase cases[] = {
        {0, 0, "", 0, {}},
        {1, 0, sub, 0, {1}},
        {3, 0, sub + " UNION ALL " + sub + " UNION ALL " + sub, 0, {1, 0, 0}},
        {3, 2, sub + " UNION ALL ", failure, {1, 0}},
    };
    for (const SubqueryCase& c : cases) {
        // Packs both numbers into one for the message: 32 is three sub-queries with the second
        // failing.
        SCOPED_TRACE(c.count * 10 + c.fail_at);
        open_table("", "");
        g_interposed = Interposed{};
        g_interposed.repeat_fail_at = c.fail_at;
        g_interposed.failure = failure;
        g_interposed.repeat = reinterpret_cast<GateSubqueryRepeatFn>(
            interpose(kSlotGateSubqueryRepeat, reinterpret_cast<void*>(&recording_repeat)));
        GateSubqueryRequest request{};
        request.count = c.count;
        Status s = callback<Orqsub2Fn>(kSlotOrqsub2)(t(), sub.data(), static_cast<int32_t>(sub.size()), &request);
        EXPECT_EQ(hex(s), hex(c.expected_status));
        EXPECT_EQ(text_of(read.sql), c.expected_text);
        EXPECT_EQ(g_interposed.first_flags, c.first_flags);
        // Needed before the next round. Otherwise interpose would return recording_repeat itself
        // as the old routine, and it would then call itself without end.
        restore_slots();
    }
}

TEST_F(SelectTextTest, Orqsub2StopsAtAFailedSeparator) {
    open_table("", "");
    g_interposed.append = reinterpret_cast<GateSqlbufAppendFn>(
        interpose(kSlotGateSqlbufAppend, reinterpret_cast<void*>(&failing_append)));
    g_interposed.fail_at = 1;  // the first separator; the sub-queries go through ZELGATE's own append
    g_interposed.repeat = reinterpret_cast<GateSubqueryRepeatFn>(
        interpose(kSlotGateSubqueryRepeat, reinterpret_cast<void*>(&recording_repeat)));
    GateSubqueryRequest request{};
    request.count = 3;
    EXPECT_EQ(hex(callback<Orqsub2Fn>(kSlotOrqsub2)(t(), "S", 1, &request)), hex(kStatusOutOfMemory));
    // The first sub-query stays in the buffer, and the failed separator keeps the second from
    // being started.
    EXPECT_EQ(text_of(read.sql), "S");
    EXPECT_EQ(g_interposed.first_flags, std::vector<int32_t>{1});
}

// ---------------------------------------------------------------------------
// A failing append ends orqall with its status
// ---------------------------------------------------------------------------

TEST_F(SelectTextTest, OrqallReturnsTheFirstFailedAppendAndWritesNoMore) {
    // SELECT, blank, hint, blank, star, blank, FROM, S, ".", EMP, " FETCH FIRST ", limit, " ROWS ONLY"
    const std::string pieces[] = {"SELECT ", " ", "h", " ", "*", " ", "FROM ", "S", ".", "EMP",
                                  " FETCH FIRST ", std::string(19, ' ') + "1", " ROWS ONLY"};
    const int count = static_cast<int>(sizeof pieces / sizeof pieces[0]);
    // Each round fails one append later and expects the pieces before it. With fail_at = 3 the
    // text is "SELECT " and one blank. The table of pieces has to match orqall's appends one for
    // one, so a change in how orqall splits its text needs a change there too.
    for (int fail_at = 1; fail_at <= count; ++fail_at) {
        SCOPED_TRACE(fail_at);
        open_table("", "HINTS=h SCHEMA=S");
        release_12(true);
        t()->row_limit = 1;
        // Takes out the failing_append of the last round, so that interpose finds ZELGATE's
        // service again and not the test's own routine, which would end up calling itself.
        restore_slots();
        g_interposed = Interposed{};
        g_interposed.fail_at = fail_at;
        g_interposed.append = reinterpret_cast<GateSqlbufAppendFn>(
            interpose(kSlotGateSqlbufAppend, reinterpret_cast<void*>(&failing_append)));
        EXPECT_EQ(hex(callback<OrqallFn>(kSlotOrqall)(t())), hex(kStatusOutOfMemory));
        std::string written;
        for (int i = 0; i + 1 < fail_at; ++i) written += pieces[i];
        EXPECT_EQ(text_of(read.sql), written);
        EXPECT_EQ(g_interposed.calls, fail_at);
    }
}

// ---------------------------------------------------------------------------
// ZELGATE stand-in: the analysis orqall relies on
// ---------------------------------------------------------------------------

struct AnalysisCase {
    const char* text;
    int32_t order_by;
    int32_t group_by;
};

TEST_F(SelectTextTest, GateAnalysisFindsOrderAndGroupByOutsideQuotes) {
    // The words count only outside single and double quotes and as whole words, with any white
    // space between them, so "BORDER BY" and "ORDER BYTE" don't match. A doubled quote as in
    // 'it''s' stays inside the string, and the GROUP BY after it is found.
    const AnalysisCase cases[] = {
        {"ORDER BY x", 1, 0},
        {"a order\n\t by b", 1, 0},
        {"GROUP BY d ORDER BY e", 1, 1},
        {"'ORDER BY' \"GROUP BY\"", 0, 0},
        {"'it''s' GROUP BY a", 0, 1},
        {"BORDER BY", 0, 0},
        {"ORDER BYTE", 0, 0},
        {"ORDERBY", 0, 0},
        {"ORDER", 0, 0},
        {"", 0, 0},
    };
    auto analyse = gate<GateAnalyseSqlTextFn>(kSlotGateAnalyseSqlText);
    for (const AnalysisCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Both fields start at 7, so a service that left a field alone instead of writing 0 would
        // be noticed.
        SqlTextSummary summary{7, 7};
        EXPECT_EQ(analyse(c.text, static_cast<int32_t>(std::strlen(c.text)), &summary), 0);
        EXPECT_EQ(summary.has_order_by, c.order_by);
        EXPECT_EQ(summary.has_group_by, c.group_by);
    }
}

}  // namespace
