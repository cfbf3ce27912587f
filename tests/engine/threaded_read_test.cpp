// Threaded reads through the engine vector, driven as ZELGATE drives them
// (platform/gate/driver/suite_threaded.h): the plan by partitions or by
// MOD() with the exact catalogue and thread texts, threads that together
// deliver every row once, the deliveries buffer by buffer and their values,
// the statements run before and after each thread, the failure paths, and
// the threads' sessions closed at the end (the call journal shows them).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/host_calls.h"
#include "engine/core/engine_globals.h"
#include "engine/read/threaded_delivery.h"
#include "engine/read/threaded_prepare.h"
#include "engine/read/threaded_records.h"
#include "platform/gate/driver/suite_threaded.h"
#include "tests/engine/read_fixture.h"
#include "tests/support/procedure_registry.h"

namespace readtest {
namespace {

constexpr uint64_t kMissingBits = 0xFFFFD10000000000ull;

// One line of the call journal.
struct JournalLine {
    std::string session;
    std::string function;
    std::string text;
};

class ThreadedReadTest : public ReadTest {
protected:
    void SetUp() override {
        journal_ = ::testing::TempDir() + "threaded-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".journal";
        std::remove(journal_.c_str());
        ReadTest::SetUp();
        if (HasFatalFailure()) return;
        // A library of its own whose environment, as every thread's, journals
        // its server calls.
        setenv("ZELOCI_JOURNAL", journal_.c_str(), 1);
        reader(threaded_options_);
    }
    // Connects the library that the threaded reads use.
    void reader(const std::string& options) {
        Status s = open("USER=scott PASSWORD=tiger PATH=orcl CONNECTION=UNIQUE " + options, &threaded_library_, "THRLIB");
        ASSERT_EQ(hex(s), hex(0)) << host_status_text(host, s);
    }
    void TearDown() override {
        ReadTest::TearDown();
        unsetenv("ZELOCI_JOURNAL");
        unsetenv("ZELOCI_FAIL_CALL");
        std::remove(journal_.c_str());
    }

    // Rows ID = 1..rows, NAME = 'ROW<id>' into a table of columns ID and
    // NAME, by doubling.
    void fill(const std::string& name, int64_t rows) {
        ASSERT_EQ(run_sql("INSERT INTO " + name + " (ID, NAME) VALUES (1, 'ROW1')"), 0);
        for (int64_t have = 1; have < rows; have *= 2) {
            const std::string k = std::to_string(have);
            ASSERT_EQ(run_sql("INSERT INTO " + name + " (ID, NAME) SELECT ID + " + k + ", 'ROW' || (ID + " + k +
                              ") FROM " + name + " WHERE ID + " + k + " <= " + std::to_string(rows)),
                      0);
        }
    }
    // SALES, partitioned by range of ID into P1 (below 100) to P4.
    void make_sales(int64_t rows) {
        make_table("SALES",
                   "(ID NUMBER(6), NAME VARCHAR2(12)) PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (100), "
                   "PARTITION P2 VALUES LESS THAN (200), PARTITION P3 VALUES LESS THAN (300), "
                   "PARTITION P4 VALUES LESS THAN (MAXVALUE))");
        fill("SALES", rows);
    }

    Status threaded(const std::string& name, const SuiteThreadedSetup& setup, SuiteThreadedResult* result) {
        return suite_threaded_read(&engine, threaded_library_, name, setup, result);
    }

    std::vector<JournalLine> journal() {
        std::vector<JournalLine> lines;
        std::ifstream in(journal_);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            JournalLine l;
            std::getline(fields, l.session, '\t');
            std::getline(fields, l.function, '\t');
            std::getline(fields, l.text);
            lines.push_back(l);
        }
        return lines;
    }
    // Texts the database executed for the library's own session (a
    // describe and the execute after it count once).
    std::vector<std::string> executed_on_library() {
        std::vector<std::string> texts;
        const std::vector<JournalLine> lines = journal();
        const std::string library = lines.empty() ? std::string() : lines.front().session;
        for (const JournalLine& l : lines)
            if (l.session == library && l.function == "OCIStmtExecute" && (texts.empty() || texts.back() != l.text))
                texts.push_back(l.text);
        return texts;
    }
    // Sessions begun after the library's, with whether each one ended.
    std::map<std::string, bool> thread_sessions() {
        std::map<std::string, bool> sessions;
        const std::vector<JournalLine> lines = journal();
        const std::string library = lines.empty() ? std::string() : lines.front().session;
        for (const JournalLine& l : lines) {
            if (l.session == library) continue;
            if (l.function == "OCISessionBegin") sessions[l.session] = false;
            if (l.function == "OCISessionEnd") sessions[l.session] = true;
        }
        return sessions;
    }

public:
    // Drops the table of the failure cases behind the plan's back.
    void drop_for_test() { EXPECT_EQ(run_sql("DROP TABLE FAILING"), 0); }

protected:
    std::string journal_;
    std::string threaded_options_;  // of the reading library
    SuiteLibrary* threaded_library_ = nullptr;
};

// The numbers of the first column of every row, sorted.
std::vector<int64_t> first_numbers(const std::vector<SuiteRow>& rows) {
    std::vector<int64_t> numbers;
    for (const SuiteRow& row : rows) numbers.push_back(row[0].missing ? -999 : static_cast<int64_t>(row[0].number));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<int64_t> from_to(int64_t first, int64_t last) {
    std::vector<int64_t> v;
    for (int64_t i = first; i <= last; ++i) v.push_back(i);
    return v;
}
std::vector<int64_t> one_to(int64_t n) { return from_to(1, n); }

// ---------------------------------------------------------------------------
// Split by partitions and by MOD().
// ---------------------------------------------------------------------------

TEST_F(ThreadedReadTest, EachPartitionGoesToOneThreadAndTogetherTheyReadEveryRowOnce) {
    make_sales(400);
    SuiteThreadedResult r;
    Status s = threaded("SALES", SuiteThreadedSetup{}, &r);
    ASSERT_EQ(hex(s), hex(0)) << r.message;
    EXPECT_EQ(r.mode, kXotModeByPartition);
    EXPECT_EQ(r.partition_count, 4);
    ASSERT_EQ(r.threads.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const SuiteThreadOutcome& t = r.threads[k];
        EXPECT_EQ(t.sql, "SELECT * FROM SALES partition (P" + std::to_string(k + 1) + ")");
        for (const SuiteRow& row : t.rows) {
            EXPECT_GE(row[0].number, k * 100) << t.sql;
            EXPECT_LT(row[0].number, k == 3 ? 1000 : (k + 1) * 100) << t.sql;
            EXPECT_EQ(trimmed(row[1].text), "ROW" + std::to_string(static_cast<int>(row[0].number)));
        }
    }
    EXPECT_EQ(first_numbers(suite_threaded_rows(r)), one_to(400));

    const std::vector<std::string> catalogue = executed_on_library();
    ASSERT_GE(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[catalogue.size() - 2],
              "SELECT  PARTITION_COUNT FROM  USER_PART_TABLES WHERE  TABLE_NAME='SALES'");
    EXPECT_EQ(catalogue.back(), "SELECT  PARTITION_NAME FROM  USER_TAB_PARTITIONS WHERE  TABLE_NAME='SALES'");
    const std::map<std::string, bool> sessions = thread_sessions();
    EXPECT_EQ(sessions.size(), 4u) << "one session a thread";
    for (const auto& [session, ended] : sessions) EXPECT_TRUE(ended) << "session " << session << " left open";
}

TEST_F(ThreadedReadTest, ModSplitReadsEveryRowOnceAndTheFirstThreadTakesTheNulls) {
    make_table("NUMS", "(NAME VARCHAR2(12), ID NUMBER(10))");
    for (int id = -4; id <= 20; ++id)
        ASSERT_EQ(run_sql("INSERT INTO NUMS VALUES ('R', " + std::to_string(id) + ")"), 0);
    ASSERT_EQ(run_sql("INSERT INTO NUMS VALUES ('NULL', NULL)"), 0);
    SuiteThreadedSetup setup;
    setup.mod_threads = 3;
    SuiteThreadedResult r;
    Status s = threaded("NUMS", setup, &r);
    ASSERT_EQ(hex(s), hex(0)) << r.message;
    EXPECT_EQ(r.mode, kXotModeByMod);
    EXPECT_EQ(r.mod_column, 2);
    EXPECT_TRUE(r.mod_nullable);
    ASSERT_EQ(r.threads.size(), 3u);
    EXPECT_EQ(r.threads[0].sql, "SELECT * FROM NUMS WHERE (MOD(ABS(\"ID\"), 3) = 0 OR \"ID\" IS NULL)");
    EXPECT_EQ(r.threads[1].sql, "SELECT * FROM NUMS WHERE MOD(ABS(\"ID\"), 3) = 1");
    EXPECT_EQ(r.threads[2].sql, "SELECT * FROM NUMS WHERE MOD(ABS(\"ID\"), 3) = 2");

    std::multiset<std::string> seen;
    for (const SuiteRow& row : suite_threaded_rows(r))
        seen.insert(row[1].missing ? "null" : std::to_string(static_cast<int>(row[1].number)));
    std::multiset<std::string> expected{"null"};
    for (int id = -4; id <= 20; ++id) expected.insert(std::to_string(id));
    EXPECT_EQ(seen, expected);
    for (const auto& [session, ended] : thread_sessions()) EXPECT_TRUE(ended) << "session " << session;
}


// ---------------------------------------------------------------------------
// The plan's choice.
// ---------------------------------------------------------------------------

struct PlanCase {
    const char* what;
    const char* columns;           // NULL: the partitioned SALES
    int32_t mode;
    const char* dataset_options;
    Status status;
    int32_t mode_out;
    int32_t column;                // of a MOD split, from 1
    const char* warning;           // the threaded-read trace, or NULL
};

TEST_F(ThreadedReadTest, ThePlanSplitsByPartitionOrByTheRightIntegerColumn) {
    TraceSettings trace{};
    trace.threaded_read = 1;
    host_set_trace(host, trace);
    const char* const kNoPartitionColumn = "ORACLE:WARNING: Unable to find a partition column for use w/ MOD()";
    const char* const kPartitionGiven =
        "ORACLE:WARNING: Threading with partitions turned off because OR_PARTITION option specified";
    const PlanCase cases[] = {
        {"a single integer key is taken", "(A VARCHAR2(5), B NUMBER(10), C NUMBER(10) PRIMARY KEY)", 1, "", 0, 1, 3,
         nullptr},
        {"a two-column key falls back to the first integer column",
         "(A VARCHAR2(5), B NUMBER(10), C NUMBER(10), PRIMARY KEY (C, B))", 1, "", 0, 1, 2, nullptr},
        {"a NUMBER(10,2) key falls back", "(K NUMBER(10,2) PRIMARY KEY, A VARCHAR2(3), B NUMBER(8))", 1, "", 0, 1, 3,
         nullptr},
        {"NUMBER without precision is no integer", "(A NUMBER, B NUMBER(4))", 1, "", 0, 1, 2, nullptr},
        {"only FLOAT numbers", "(A FLOAT, B VARCHAR2(3), C NUMBER(6,1))", 1, "", status_from_bits(0x80121036u), 1,
         0, kNoPartitionColumn},
        {"no partitions: partition or MOD becomes MOD", "(A NUMBER(4))", 3, "", 0, 1, 1, nullptr},
        {"no partitions: partitions only fails", "(A NUMBER(4))", 2, "", status_from_bits(0x80121039u), 2, 0,
         nullptr},
        {"a mode the plan does not know", "(A NUMBER(4))", 7, "", 0, 7, 0, nullptr},
        {"OR_PARTITION turns partitions off", nullptr, 2, "OR_PARTITION=P1", status_from_bits(0x80121039u), 2, 0,
         kPartitionGiven},
        {"OR_PARTITION leaves MOD", nullptr, 3, "OR_PARTITION=P2", 0, 1, 1, kPartitionGiven},
        {"partitions", nullptr, 3, "", 0, 2, 0, nullptr},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.columns != nullptr) {
            make_table("PLANNED", c.columns);
        } else {
            make_sales(350);
        }
        const size_t traced_before = traces().size();
        SuiteThreadedSetup setup;
        setup.mode = c.mode;
        setup.dataset_options = c.dataset_options;
        SuiteThreadedResult r;
        Status s = threaded(c.columns != nullptr ? "PLANNED" : "SALES", setup, &r);
        EXPECT_EQ(hex(r.plan_status), hex(c.status)) << r.message;
        EXPECT_EQ(hex(s), hex(c.status));
        EXPECT_EQ(r.mode, c.mode_out);
        if (c.column != 0) {
            EXPECT_EQ(r.mod_column, c.column);
        }
        if (c.mode_out == kXotModeByPartition && c.status == 0) {
            EXPECT_EQ(r.partition_count, 4);
        }
        const std::vector<std::string> lines = traces();
        const bool warned =
            c.warning != nullptr && std::find(lines.begin() + static_cast<std::ptrdiff_t>(traced_before), lines.end(),
                                              std::string(c.warning)) != lines.end();
        EXPECT_EQ(warned, c.warning != nullptr);
        if (std::string(c.what) == "OR_PARTITION leaves MOD") {
            // The option's partition still names the table in every thread.
            EXPECT_EQ(first_numbers(suite_threaded_rows(r)), from_to(100, 199));
        }
    }
}

// With a schema the ALL_ views are read with the owner, upper-cased when
// the library does not quote names; one connection a thread is asked for.
TEST_F(ThreadedReadTest, CatalogueQueriesNameTheSchemaAndAskForAConnectionPerThread) {
    make_sales(120);
    threaded_library_ = nullptr;
    reader("SCHEMA=scott QUOTE_TABLE_NAMES=NO");
    SuiteThreadedSetup setup;
    setup.dataset_options = "DB_ONE_CONNECT_PER_THREAD=YES";
    SuiteThreadedResult r;
    Status s = threaded("SALES", setup, &r);
    ASSERT_EQ(hex(s), hex(0)) << r.message;
    EXPECT_EQ(r.mode, kXotModeByPartition);
    EXPECT_EQ(r.request_flags & kRequestConnectionPerThread, kRequestConnectionPerThread);
    EXPECT_EQ(r.threads[0].sql, "SELECT * FROM scott.SALES partition (P1)");
    EXPECT_EQ(first_numbers(suite_threaded_rows(r)), one_to(120));
    std::vector<std::string> texts;
    for (const JournalLine& l : journal())
        if (l.text.find("PARTITION_") != std::string::npos && (texts.empty() || texts.back() != l.text))
            texts.push_back(l.text);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2],
              "SELECT  PARTITION_COUNT FROM  ALL_PART_TABLES WHERE  TABLE_NAME='SALES' AND  OWNER ='SCOTT'");
    EXPECT_EQ(texts.back(),
              "SELECT  PARTITION_NAME FROM  ALL_TAB_PARTITIONS WHERE  TABLE_NAME='SALES' AND  TABLE_OWNER='SCOTT'");
}

TEST_F(ThreadedReadTest, TheKeyQueriesFindTheConstraintAndItsColumns) {
    make_table("KEYED", "(A VARCHAR2(5), C NUMBER(10), CONSTRAINT KEYED_PK PRIMARY KEY (C))");
    SuiteThreadedSetup setup;
    setup.mode = kXotModeByMod;
    SuiteThreadedResult r;
    ASSERT_EQ(hex(threaded("KEYED", setup, &r)), hex(0)) << r.message;
    EXPECT_EQ(r.mod_column, 2);
    EXPECT_FALSE(r.mod_nullable);
    const std::vector<std::string> texts = executed_on_library();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 2],
              "SELECT  CONSTRAINT_NAME FROM  USER_CONSTRAINTS WHERE  TABLE_NAME='KEYED' AND  CONSTRAINT_TYPE='P'");
    EXPECT_EQ(texts.back(),
              "SELECT  COLUMN_NAME FROM  USER_CONS_COLUMNS WHERE  TABLE_NAME='KEYED' AND  CONSTRAINT_NAME='KEYED_PK'");
}

// ---------------------------------------------------------------------------
// Deliveries and their values.
// ---------------------------------------------------------------------------

TEST_F(ThreadedReadTest, RowsComeBufferByBufferAndThenNoMoreRows) {
    struct Case {
        int64_t rows;
        std::vector<int32_t> deliveries;
    };
    const Case cases[] = {{250, {100, 100, 50}}, {200, {100, 100}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        make_table("COUNTED", "(ID NUMBER(8), NAME VARCHAR2(12))");
        if (c.rows > 0) fill("COUNTED", c.rows);
        SuiteThreadedSetup setup;
        setup.mode = kXotModeByMod;
        setup.mod_threads = 1;
        setup.dataset_options = "BUFFSIZE=100";
        SuiteThreadedResult r;
        ASSERT_EQ(hex(threaded("COUNTED", setup, &r)), hex(0)) << r.message;
        ASSERT_EQ(r.threads.size(), 1u);
        EXPECT_EQ(r.threads[0].deliveries, c.deliveries);
        EXPECT_EQ(r.threads[0].row_buffer_size, 100 * r.row_length) << "rows per buffer x row length";
        EXPECT_EQ(first_numbers(r.threads[0].rows), one_to(c.rows));
    }
}

// The hook of the values test: ZELGATE's date classes for D, T1, T2, T3.
void set_date_classes(TableHandle* table, void*) {
    const int32_t classes[] = {kDateClassDate, kDateClassDatetime, kDateClassDate, kDateClassTime};
    for (int i = 0; i < 4; ++i) table->columns->items[2 + i].date_class = classes[i];
}

TEST_F(ThreadedReadTest, NullsDatesAndTimestampsDeliverTheSuitesValues) {
    make_table("VALS", "(ID NUMBER(5), S VARCHAR2(6), D DATE, T1 TIMESTAMP, T2 TIMESTAMP, T3 TIMESTAMP, "
                       "Y INTERVAL DAY TO SECOND)");
    const std::string stamp = "TIMESTAMP '1960-01-01 00:00:01.5'";
    ASSERT_EQ(run_sql("INSERT INTO VALS VALUES (NULL, NULL, TO_DATE('2000-02-29', 'YYYY-MM-DD'), " + stamp + ", " +
                      stamp + ", " + stamp + ", NUMTODSINTERVAL(90, 'SECOND'))"),
              0);
    ASSERT_EQ(run_sql("INSERT INTO VALS VALUES (7, 'ab', TO_DATE('1500-06-01', 'YYYY-MM-DD'), "
                      "TIMESTAMP '1581-12-31 23:59:59', NULL, NULL, NULL)"),
              0);
    SuiteThreadedSetup setup;
    setup.mode = kXotModeByMod;
    setup.mod_threads = 1;
    setup.before_threads = &set_date_classes;
    SuiteThreadedResult r;
    ASSERT_EQ(hex(threaded("VALS", setup, &r)), hex(0)) << r.message;
    ASSERT_EQ(r.threads.size(), 1u);
    std::vector<SuiteRow> rows = r.threads[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(), [](const SuiteRow& a, const SuiteRow& b) { return a[1].text < b[1].text; });
    const SuiteRow& nulls = rows[0];  // S is blanks
    uint64_t bits = 0;
    std::memcpy(&bits, &nulls[0].number, sizeof bits);
    EXPECT_EQ(bits, kMissingBits) << "a NULL NUMBER";
    EXPECT_EQ(nulls[1].text, std::string(6, ' ')) << "a NULL VARCHAR2";
    EXPECT_EQ(nulls[2].number, 14669) << "29 February 2000 as a date";
    EXPECT_EQ(nulls[3].number, 1.5) << "datetime";
    EXPECT_EQ(nulls[4].number, 0) << "date: no fraction";
    EXPECT_EQ(nulls[5].number, 1.5) << "time";
    EXPECT_EQ(nulls[6].number, 90) << "interval seconds";
    const SuiteRow& old = rows[1];
    EXPECT_EQ(old[0].number, 7);
    EXPECT_EQ(old[1].text, "ab    ");
    EXPECT_TRUE(old[2].missing) << "a DATE before 1582";
    EXPECT_TRUE(old[3].missing) << "a TIMESTAMP before 1582";
    EXPECT_TRUE(old[4].missing && old[5].missing && old[6].missing) << "NULL timestamps and intervals";
}

// Lengths in characters make a VARCHAR2 a by-reference value: the thread
// delivers the text's place and length as the fetch does.
TEST_F(ThreadedReadTest, ByReferenceColumnsDeliverTheTextsPlaceAndLength) {
    make_table("WIDE", "(ID NUMBER(4), NOTE VARCHAR2(20))");
    ASSERT_EQ(run_sql("INSERT INTO WIDE VALUES (1, 'first note')"), 0);
    ASSERT_EQ(run_sql("INSERT INTO WIDE VALUES (2, NULL)"), 0);
    SuiteThreadedSetup setup;
    setup.mode = kXotModeByMod;
    setup.mod_threads = 1;
    setup.character_semantics = true;
    SuiteThreadedResult r;
    ASSERT_EQ(hex(threaded("WIDE", setup, &r)), hex(0)) << r.message;
    ASSERT_EQ(r.columns[1].kind, kBindKindByReference);
    std::vector<SuiteRow> rows = r.threads[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(), [](const SuiteRow& a, const SuiteRow& b) { return a[0].number < b[0].number; });
    EXPECT_EQ(rows[0][1].text, "first note");
    EXPECT_FALSE(rows[0][1].null_reference);
    EXPECT_TRUE(rows[1][1].null_reference);
}

TEST(ThreadedDateValues, TheThreadsDateArithmeticFollowsTheSuitesCalendar) {
    struct Case {
        int32_t year, month, day, hour, minute;
        double second;
        int32_t date_class;
        int32_t result;
        double value;
    };
    const Case cases[] = {
        {1960, 1, 1, 0, 0, 0, kDateClassDate, 0, 0},
        {2000, 2, 29, 0, 0, 0, kDateClassDate, 0, 14669},
        {2001, 2, 29, 0, 0, 0, kDateClassDate, 1, 0},
        {2100, 2, 29, 0, 0, 0, kDateClassDate, 1, 0},
        {2400, 2, 29, 0, 0, 0, kDateClassDate, 0, 160766},
        {4000, 2, 29, 0, 0, 0, kDateClassDate, 1, 0},
        {1581, 12, 31, 0, 0, 0, kDateClassDate, 1, 0},
        {1582, 1, 1, 0, 0, 0, kDateClassDate, 0, -138061},
        {20001, 1, 1, 0, 0, 0, kDateClassDate, 1, 0},
        {2000, 13, 1, 0, 0, 0, kDateClassDate, 1, 0},
        {1960, 1, 1, 0, 0, 1.5, kDateClassDatetime, 0, 1.5},
        {1960, 1, 2, 1, 2, 3, kDateClassDatetime, 0, 86400 + 3723},
        {1999, 12, 31, 23, 59, 59, kDateClassTime, 0, 86399},
        {1960, 1, 1, 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        double value = -1;
        int32_t result = xot_date_value(c.year, c.month, c.day, c.hour, c.minute, c.second, c.date_class, &value);
        EXPECT_EQ(result, c.result) << c.year << "-" << c.month << "-" << c.day << " class " << c.date_class;
        if (c.result == 0) {
            EXPECT_EQ(value, c.value) << c.year << "-" << c.month << "-" << c.day;
        }
    }
}

// ---------------------------------------------------------------------------
// Preparation: the shared context, the EXEC form, ZELGATE's questions.
// ---------------------------------------------------------------------------

TEST_F(ThreadedReadTest, AnExecStatementBecomesABlockAndOthersStayAsGiven) {
    SuiteTableOptions* t = table_options();
    struct Case {
        const char* given;
        int32_t result;
        const char* block;
    };
    const Case cases[] = {
        {"EXECUTE pkg.proc(1)", kExecConverted, "begin  pkg.proc(1); end;"},
        {"   exec x", kExecConverted, "begin  x; end;"},
        {"Exec  y  ", kExecConverted, "begin   y; end;"},
        {"SET ROLE r", kExecNotExecForm, nullptr},
        {"exec", kExecNotExecForm, nullptr},
        {"execute", kExecNotExecForm, nullptr},
        {"executes x", kExecNotExecForm, nullptr},
        {"", kExecNotExecForm, nullptr},
    };
    for (const Case& c : cases) {
        char* out = nullptr;
        int32_t length = 0;
        EXPECT_EQ(exec_to_plsql_block(c.given, t->pool, &out, &length), c.result) << "'" << c.given << "'";
        if (c.block != nullptr) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.block);
            EXPECT_EQ(out[length], '\0');
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
}

using PrepareFn = Status (*)(TableHandle* table, XotReadRequest* read);

TEST_F(ThreadedReadTest, ThePreparedContextPointsAtTheLibrarysCredentials) {
    SuiteLibrary* library = assign("USER=scott PASSWORD=tiger PATH=@orcl", "ATLIB");
    SuiteTableOptions* t = table_options("BUFFSIZE=25", library);
    t->table->row_length = 13;
    XotReadRequest read{};
    read.pre_statement = "exec p";
    read.post_statement = "SET ROLE r";
    ASSERT_EQ(engine_slot_fn<PrepareFn>(engine.engine, kSlotXotPrepare)(t->table, &read), 0);
    EXPECT_EQ(read.flags & kXotReadPrepared, kXotReadPrepared);
    EXPECT_EQ(read.row_length, 16) << "a multiple of 8";
    const XotReadContext* context = read.context;
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(std::string(context->user, static_cast<size_t>(context->user_length)), "scott");
    EXPECT_EQ(context->password, lib_option(library, kLibPassword)->value->dbms.text) << "not a copy";
    EXPECT_EQ(std::string(context->path, static_cast<size_t>(context->path_length)), "orcl") << "without its @";
    EXPECT_EQ(context->rows_per_buffer, 25u);
    EXPECT_EQ(context->connection_counter, 0);
    EXPECT_EQ(context->cli_ops, &engine_globals(engine.engine)->cli_ops);
    ASSERT_NE(context->pre_statement, nullptr);
    EXPECT_EQ(std::string(context->pre_statement), "begin  p; end;");
    EXPECT_EQ(context->post_statement, nullptr) << "run as ZELGATE gave it";
    ASSERT_EQ(engine_slot_fn<PrepareFn>(engine.engine, kSlotXotFree)(t->table, &read), 0);
    EXPECT_EQ(read.context, nullptr);
}

using InfoFn = Status (*)(GateRequest* request, int32_t code, void* out);

TEST_F(ThreadedReadTest, OryoeinfAnswersItsCodesAndListsTheOptionsTheUserGave) {
    auto given_names = [&](SuiteLibrary* library, SuiteTableOptions* t) {
        GateRequest request{t->table, library->record};
        uint8_t out[kXotGivenOptionsBytes] = {};
        EXPECT_EQ(engine_slot_fn<InfoFn>(engine.engine, kSlotOryoeinf)(&request, kXotInfoGivenOptions, out), 0);
        int16_t count = 0;
        std::memcpy(&count, out, sizeof count);
        std::vector<std::string> names;
        for (int16_t i = 0; i < count; ++i) {
            XotOptionName entry{};
            std::memcpy(&entry, out + 2 + i * sizeof entry, sizeof entry);
            names.emplace_back(entry.name, static_cast<size_t>(entry.length));
        }
        return names;
    };
    SuiteLibrary* plain = assign("USER=scott PASSWORD=tiger PATH=orcl", "PLAIN");
    EXPECT_EQ(given_names(plain, table_options("", plain)), std::vector<std::string>{}) << "defaults do not count";

    SuiteLibrary* chosen = assign("USER=scott PASSWORD=tiger PATH=orcl SCHEMA=scott SPOOL=YES CONNECTION=UNIQUE",
                                  "CHOSEN");
    EXPECT_EQ(given_names(chosen, table_options("CHECK_TYPES=YES DBLINK=far", chosen)),
              (std::vector<std::string>{"CONNECTION", "SPOOL", "CHECK_TYPES", "SCHEMA", "DBLINK"}));

    GateRequest request{nullptr, plain->record};
    int32_t answer = 0;
    EXPECT_EQ(engine_slot_fn<InfoFn>(engine.engine, kSlotOryoeinf)(&request, kXotInfoOne, &answer), 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(engine_slot_fn<InfoFn>(engine.engine, kSlotOryoeinf)(&request, kXotInfoMinusOne, &answer), 0);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(hex(engine_slot_fn<InfoFn>(engine.engine, kSlotOryoeinf)(&request, 7, &answer)), hex(kStatusUnknownRequest));
}

// ---------------------------------------------------------------------------
// Statements before and after each thread's read, and failures.
// ---------------------------------------------------------------------------

std::atomic<int> g_before_calls{0};
std::atomic<int> g_after_calls{0};
sb4 before_read(void*, ub4, const ZelociArgument*, char*, size_t) {
    ++g_before_calls;
    return 0;
}
sb4 after_read(void*, ub4, const ZelociArgument*, char*, size_t) {
    ++g_after_calls;
    return 0;
}
// Refuses its second caller.
sb4 refuse_second(void*, ub4, const ZelociArgument*, char* message, size_t room) {
    if (++g_before_calls != 2) return 0;
    std::snprintf(message, room, "second caller refused");
    return 20001;
}

TEST_F(ThreadedReadTest, EveryThreadRunsTheStatementsBeforeAndAfterItsRead) {
    ProcedureRegistry procedures;
    ASSERT_TRUE(procedures.define_routine("BEFORE_READ", &before_read));
    ASSERT_TRUE(procedures.define_routine("AFTER_READ", &after_read));
    g_before_calls = 0;
    g_after_calls = 0;
    make_sales(400);
    SuiteThreadedSetup setup;
    setup.pre_statement = "EXECUTE before_read(1)";
    setup.post_statement = "begin after_read; end;";
    SuiteThreadedResult r;
    ASSERT_EQ(hex(threaded("SALES", setup, &r)), hex(0)) << r.message;
    EXPECT_EQ(g_before_calls.load(), 4);
    EXPECT_EQ(g_after_calls.load(), 4);
    EXPECT_EQ(first_numbers(suite_threaded_rows(r)), one_to(400));
}

TEST_F(ThreadedReadTest, APreStatementFailingOnOneThreadFailsThatThreadAlone) {
    ProcedureRegistry procedures;
    ASSERT_TRUE(procedures.define_routine("REFUSE_SECOND", &refuse_second));
    g_before_calls = 0;
    make_sales(400);
    SuiteThreadedSetup setup;
    setup.pre_statement = "exec refuse_second";
    SuiteThreadedResult r;
    EXPECT_EQ(hex(threaded("SALES", setup, &r)), hex(0x8002580C));
    // P1 holds IDs 1 to 99, P2 and P3 a hundred each, P4 300 to 400.
    const size_t partition_rows[] = {99, 100, 100, 101};
    int failed = 0;
    size_t rows = 0;
    size_t expected_rows = 400;
    for (const SuiteThreadOutcome& t : r.threads) {
        if (t.read_status != 0) {
            ++failed;
            expected_rows -= partition_rows[t.thread_id - 1];
            EXPECT_EQ(hex(t.read_status), hex(0x8002580C));
            EXPECT_EQ(t.native_code, -20001);
            EXPECT_EQ(t.message_kind, kXotMessageDbms);
            EXPECT_NE(t.message.find("second caller refused"), std::string::npos) << t.message;
            EXPECT_TRUE(t.rows.empty());
        } else {
            EXPECT_FALSE(t.rows.empty()) << "thread " << t.thread_id;
            rows += t.rows.size();
        }
        EXPECT_EQ(t.close_status, 0);
    }
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(rows, expected_rows) << "the other partitions' rows";
    for (const auto& [session, ended] : thread_sessions()) EXPECT_TRUE(ended) << "session " << session;
}

void drop_planned(TableHandle*, void* argument) {
    static_cast<ThreadedReadTest*>(argument)->drop_for_test();
}

struct FailureCase {
    const char* what;
    const char* fail_call;         // ZELOCI_FAIL_CALL for the threads' sessions
    const char* post_statement;
    bool drop_before_threads;
    Status read_status;
    int32_t message_kind;
    Status close_status;
    const char* message;           // part of the host's text of the failure returned
};

TEST_F(ThreadedReadTest, EachFailingStepGivesItsCodeAndTheThreadIsStillClosed) {
    const FailureCase cases[] = {
        {"log on", "OCISessionBegin:1017", nullptr, false, status_from_bits(0x80025803u), kXotMessageDbms, 0,
         nullptr},
        {"prepare", nullptr, nullptr, true, status_from_bits(0x80025805u), kXotMessageDbmsWithSql, 0, nullptr},
        {"fetch", "OCIStmtFetch2:3113", nullptr, false, status_from_bits(0x80025808u), kXotMessageDbms, 0, nullptr},
        {"post-statement", nullptr, "exec no_such_procedure", false, 0, 0, status_from_bits(0x80025C45u),
         "Thread 1: the statement run after the read failed: ORA-06550"},
        {"log off", "OCISessionEnd:3113", nullptr, false, 0, 0, status_from_bits(0x80025C46u),
         "Thread 1: logoff failed: ORA-03113"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        make_table("FAILING", "(ID NUMBER(8), NAME VARCHAR2(12))");
        fill("FAILING", 10);
        if (c.fail_call != nullptr) setenv("ZELOCI_FAIL_CALL", c.fail_call, 1);
        SuiteThreadedSetup setup;
        setup.mode = kXotModeByMod;
        setup.mod_threads = 1;
        if (c.post_statement != nullptr) setup.post_statement = c.post_statement;
        if (c.drop_before_threads) {
            setup.before_threads = &drop_planned;
            setup.argument = this;
        }
        SuiteThreadedResult r;
        Status s = threaded("FAILING", setup, &r);
        unsetenv("ZELOCI_FAIL_CALL");
        ASSERT_EQ(r.threads.size(), 1u);
        const SuiteThreadOutcome& t = r.threads[0];
        EXPECT_EQ(hex(t.open_status), hex(0));
        EXPECT_EQ(hex(t.read_status), hex(c.read_status));
        EXPECT_EQ(hex(t.close_status), hex(c.close_status));
        EXPECT_EQ(hex(s), hex(c.read_status != 0 ? c.read_status : c.close_status));
        if (c.read_status != 0) {
            EXPECT_EQ(t.message_kind, c.message_kind);
            EXPECT_LT(t.native_code, 0);
            EXPECT_NE(t.message.find("ORA-"), std::string::npos) << t.message;
        }
        if (c.message_kind == kXotMessageDbmsWithSql) {
            EXPECT_EQ(t.message_sql, t.sql);
        }
        if (c.message != nullptr) {
            EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        }
    }
}

using OpenFn = Status (*)(TableHandle* table, XotThreadRequest* thread);

TEST_F(ThreadedReadTest, AThreadThatIsAlreadyOpenIsRefused) {
    make_table("OPENED", "(ID NUMBER(8))");
    SuiteTableOptions* t = open_table("OPENED");
    ASSERT_EQ(suite_table_query_all(t), 0);
    XotReadRequest read{};
    ASSERT_EQ(engine_slot_fn<PrepareFn>(engine.engine, kSlotXotPrepare)(t->table, &read), 0);
    XotThreadRequest thread{};
    thread.read = &read;
    thread.open_marker = 1;
    EXPECT_EQ(hex(engine_slot_fn<OpenFn>(engine.engine, kSlotOryotopn)(t->table, &thread)), hex(0x80003817));
    EXPECT_EQ(thread.record, nullptr);
    EXPECT_EQ(engine_slot_fn<OpenFn>(engine.engine, kSlotXotClose)(t->table, &thread), 0) << "nothing to close";
    EXPECT_EQ(engine_slot_fn<PrepareFn>(engine.engine, kSlotXotFree)(t->table, &read), 0);
}

}  // namespace
}  // namespace readtest
