// qbtblldr through the host: a load that creates its table, one that
// appends to an existing table through the name match (and the mismatches),
// the SQL and commit operations, the run's life cycle across entry calls,
// and the failures the procedure sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/gate_services.h"
#include "tests/backends/backend_fixture.h"

namespace {

constexpr double k1Jan2000 = 14610;
constexpr double kDay = 86400;

SuiteLoadColumn number_column(const std::string& name, const std::string& type_text = "",
                              const std::string& format = "") {
    SuiteLoadColumn c;
    c.name = name;
    c.type_text = type_text;
    c.format = format;
    return c;
}

SuiteLoadColumn text_column(const std::string& name, int32_t length, const std::string& type_text = "") {
    SuiteLoadColumn c;
    c.name = name;
    c.numeric = false;
    c.host_length = length;
    c.type_text = type_text;
    c.oracle_type = 1;
    c.length = static_cast<uint32_t>(length);
    return c;
}

SuiteLoadValue number(double v) {
    SuiteLoadValue value;
    value.number = v;
    return value;
}

SuiteLoadValue text(const std::string& t) {
    SuiteLoadValue value;
    value.text = t;
    return value;
}

class LoadBackend : public BackendTest {
protected:
    Status load(const std::string& table, const std::vector<SuiteLoadColumn>& columns,
                const std::vector<std::vector<SuiteLoadValue>>& rows, bool append = false,
                const std::string& tablespace = "") {
        return suite_load_table(host, login(), table, tablespace, columns, rows, append);
    }
    Status begin(const std::string& table, const std::vector<SuiteLoadColumn>& columns, bool append = false,
                 SuiteProcedureLogin who = login()) {
        std::vector<ACDATA> records;
        for (const SuiteLoadColumn& c : columns) records.push_back(suite_acdata(c));
        return suite_load_begin(host, who, table, "", records, append, &run_);
    }
    void TearDown() override {
        if (run_.module != nullptr && run_.context.state != nullptr) suite_load_terminate(&run_, true);
        suite_load_end(&run_);
        BackendTest::TearDown();
    }
    void entry_tracing() {
        config.trace.routine_entry = 1;
        host_set_trace(host, config.trace);
    }
    SuiteLoad run_;
};

TEST_F(LoadBackend, CreatesTheTableFromTheLoadedColumnsAndFillsIt) {
    const std::vector<SuiteLoadColumn> columns = {
        text_column("NAME", 10, "CHAR(10)"),
        number_column("AMOUNT", "NUMBER(8,2)"),
        number_column("BORN", "DATE", "DATE"),
        number_column("COUNT"),
    };
    std::vector<std::vector<SuiteLoadValue>> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({text("item " + std::to_string(i)), number(i * 1.25), number(k1Jan2000 + i), number(i)});
    Status s = load("LOADED", columns, rows, false, "USERS");
    ASSERT_EQ(s, 0) << host_status_text(host, s);

    EXPECT_TRUE(received("SELECT * FROM \"LOADED\"")) << "the existence test";
    EXPECT_TRUE(received("CREATE TABLE \"LOADED\"(\"NAME\" CHAR(10),\"AMOUNT\" NUMBER(8,2),\"BORN\" DATE,\"COUNT\" "
                         "NUMBER ) TABLESPACE USERS"))
        << journal_dump();
    SuiteReadResult back = read_back("LOADED");
    ASSERT_EQ(back.rows.size(), rows.size());
    std::sort(back.rows.begin(), back.rows.end(),
              [](const SuiteRow& a, const SuiteRow& b) { return a[3].number < b[3].number; });
    for (int i = 1; i <= 5; ++i) {
        const SuiteRow& row = back.rows[static_cast<size_t>(i - 1)];
        EXPECT_EQ(trimmed(row[0].text), "item " + std::to_string(i));
        EXPECT_EQ(row[1].number, i * 1.25);
        EXPECT_EQ(row[2].number, (k1Jan2000 + i) * kDay) << "a DATE type text loads the number as a date";
        EXPECT_EQ(row[3].number, i);
    }
    EXPECT_EQ(engine_references(), 1) << "the run gave its engine back";
}

TEST_F(LoadBackend, ANumericColumnWithADateTypeTextIsLoadedAsADate) {
    SuiteLoadColumn when = number_column("WHEN", "DATE");
    Status s = load("DATED", {when}, {{number(k1Jan2000)}});
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    EXPECT_TRUE(received("CREATE TABLE \"DATED\"(\"WHEN\" DATE)")) << journal_dump();
    SuiteReadResult back = read_back("DATED");
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.columns[0].format, "DATETIME") << "Oracle's DATE, read as the suite reads one";
    EXPECT_EQ(back.rows[0][0].number, k1Jan2000 * kDay);
}

TEST_F(LoadBackend, ACreatedColumnNarrowerThanTheDataIsNotedAndFollowed) {
    const std::vector<SuiteLoadColumn> columns = {text_column("CODE", 8, "VARCHAR2(3)")};
    Status s = load("NARROW", columns, {{text("ABC")}, {text("XY")}});
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    EXPECT_EQ(log_lines_with("The loaded column CODE is longer than column CODE of the table"), 1);
    SuiteReadResult back = read_back("NARROW");
    ASSERT_EQ(back.rows.size(), 2u);
    std::vector<std::string> codes = {trimmed(back.rows[0][0].text), trimmed(back.rows[1][0].text)};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"ABC", "XY"}));
}

TEST_F(LoadBackend, TableNamesAndTheTablespaceGoIntoSqlOnlyAsNames) {
    struct Case {
        const char* table;
        const char* tablespace;
        const char* create;
    } const cases[] = {
        {"SCOTT.QUALIFIED", "", "CREATE TABLE SCOTT.QUALIFIED(\"ID\" NUMBER )"},
        {"A.B(X NUMBER) --", "", "CREATE TABLE \"A.B(X NUMBER) --\"(\"ID\" NUMBER )"},
        {"SPACED", "USERS; DROP", "CREATE TABLE \"SPACED\"(\"ID\" NUMBER ) TABLESPACE \"USERS; DROP\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        load(c.table, {number_column("ID")}, {}, false, c.tablespace);
        EXPECT_TRUE(received(c.create)) << journal_dump();
    }
}

TEST_F(LoadBackend, ACreatedColumnOfAnotherTypeFails) {
    // The type text makes a numeric column a character one.
    const std::vector<SuiteLoadColumn> columns = {number_column("N", "VARCHAR2(5)")};
    Status s = load("RETYPED", columns, {});
    EXPECT_EQ(s, kStatusLoadCreatedTypeDiffers);
    EXPECT_EQ(host_status_text(host, s), "The type of column N does not match the table.");
}

TEST_F(LoadBackend, AnExistingTableWithoutAppendIsRefused) {
    sql("CREATE TABLE THERE (ID NUMBER)");
    Status s = load("THERE", {number_column("ID")}, {{number(1)}});
    EXPECT_EQ(s, kStatusLoadTableExists);
    EXPECT_EQ(host_status_text(host, s), "Table THERE exists already and APPEND is not set.");
    EXPECT_TRUE(read_back("THERE").rows.empty());
}

TEST_F(LoadBackend, AppendMatchesColumnsByNameWhateverTheirCase) {
    sql("CREATE TABLE TARGET (EXTRA NUMBER, SHORT VARCHAR2(10), WHEN DATE, ID NUMBER(6))");
    const std::vector<SuiteLoadColumn> columns = {
        number_column("id"),
        text_column("Short", 20),
        number_column("when"),
    };
    Status s = load("TARGET", columns,
                    {{number(1), text("ABCDEFGHIJKLMNOPQRST"), number(k1Jan2000)}, {number(2), text("XY"), number(k1Jan2000 + 1)}},
                    true);
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    EXPECT_EQ(log_lines_with("The loaded column Short is longer than column SHORT of the table"), 1);
    EXPECT_TRUE(received("INSERT  INTO \"TARGET\" (\"SHORT\",\"WHEN\",\"ID\") VALUES (:\"SHORT\",TO_DATE(:\"WHEN\","
                         "'DDMONYYYY','NLS_DATE_LANGUAGE=American'),:\"ID\")"));
    SuiteReadResult back = read_back("TARGET");
    ASSERT_EQ(back.rows.size(), 2u);
    std::sort(back.rows.begin(), back.rows.end(),
              [](const SuiteRow& a, const SuiteRow& b) { return a[3].number < b[3].number; });
    EXPECT_TRUE(back.rows[0][0].missing) << "an extra column receives no value";
    EXPECT_EQ(trimmed(back.rows[0][1].text), "ABCDEFGHIJ") << "a 20-byte value goes into 10 bytes";
    EXPECT_EQ(trimmed(back.rows[1][1].text), "XY");
    EXPECT_EQ(back.rows[0][2].number, k1Jan2000 * kDay) << "a number loaded into a DATE column";
    EXPECT_EQ(back.rows[1][3].number, 2);
}

TEST_F(LoadBackend, AppendMismatchesFail) {
    sql("CREATE TABLE TEXTS (T VARCHAR2(10))");
    Status s = load("TEXTS", {number_column("T")}, {{number(1)}}, true);
    EXPECT_EQ(s, kStatusLoadTypesIncompatible);
    EXPECT_EQ(host_status_text(host, s), "Column T of the table cannot take the loaded column's type.");

    s = load("TEXTS", {number_column("OTHER")}, {{number(1)}}, true);
    EXPECT_EQ(s, kStatusLoadNoColumnMatches);
    EXPECT_EQ(host_status_text(host, s), "No column of table TEXTS matches a loaded column.");
    EXPECT_TRUE(read_back("TEXTS").rows.empty());
}

TEST_F(LoadBackend, SqlOperationsAndTheirFailures) {
    sql("CREATE TABLE EMPTY_ONE (ID NUMBER)");
    ASSERT_EQ(begin("EMPTY_ONE", {number_column("ID")}, true), 0);
    EXPECT_EQ(suite_load_sql(&run_, "DELETE FROM EMPTY_ONE WHERE ID = 7"), 0) << "no row touched is no failure";
    EXPECT_EQ(suite_load_sql(&run_, "INSERT INTO EMPTY_ONE VALUES (3)"), 0);
    EXPECT_EQ(suite_load_commit(&run_), 0);
    host_clear_sinks(host);
    Status s = suite_load_sql(&run_, "DELETE FROM NO_SUCH_TABLE");
    EXPECT_LT(s, 0);
    EXPECT_EQ(log_lines_with("ORA-00942"), 1) << "the failure is reported";
    EXPECT_EQ(read_back("EMPTY_ONE").rows.size(), 1u);
}

TEST_F(LoadBackend, AnInsertFailingInTheArrayExecuteIsReportedWithoutTheResultFlag) {
    ASSERT_EQ(begin("VANISHING", {number_column("ID")}), 0);
    ASSERT_EQ(suite_load_exists(&run_), 0);
    ASSERT_EQ(suite_load_create(&run_), 0);
    ASSERT_EQ(suite_load_sql(&run_, "DROP TABLE VANISHING"), 0);
    host_clear_sinks(host);
    EXPECT_LT(suite_load_row(&run_, {number(1)}), 0);
    // The engine marks the table only for failures other than the array
    // execute's; the result flag follows that mark.
    EXPECT_EQ(run_.context.state->main->request_flags & kRequestRowCallbackFailed, 0u);
    EXPECT_EQ(run_.context.result_flags & kLoadResultInsertMarked, 0u);
    EXPECT_EQ(log_lines_with("ORA-00942"), 1) << "the failure is reported";
}

TEST_F(LoadBackend, TheRunLoadsTheEngineOnEveryEntryAndReleasesItOnce) {
    entry_tracing();
    ASSERT_EQ(begin("TWICE", {number_column("ID")}), 0);
    EXPECT_EQ(suite_load_entry(&run_), 0);
    EXPECT_EQ(trace_lines_with("ORACLE: In qbtblldr: qbengine loaded."), 2);
    EXPECT_EQ(trace_lines_with("ORACLE: dblinit()"), 1);
    EXPECT_EQ(trace_lines_with("ORACLE: opninit()"), 1);
    EXPECT_EQ(engine_references(), 2) << "the fixture's engine and the run's";

    EXPECT_EQ(suite_load_exists(&run_), 0);
    EXPECT_EQ(suite_load_create(&run_), 0);
    EXPECT_EQ(suite_load_row(&run_, {number(5)}), 0);
    EXPECT_EQ(suite_load_commit(&run_), 0);

    // Without the final flag: disconnected, the records kept, the engine
    // still loaded; the next start of the procedure goes on with them.
    EXPECT_EQ(suite_load_terminate(&run_, false), 0);
    EXPECT_NE(run_.context.state, nullptr);
    EXPECT_EQ(run_.context.state->connected, 0u);
    EXPECT_EQ(engine_references(), 2);
    EXPECT_EQ(suite_load_entry(&run_), 0);
    EXPECT_EQ(trace_lines_with("ORACLE: dblinit()"), 1);
    EXPECT_EQ(suite_load_exists(&run_), kStatusLoadTableExists);

    EXPECT_EQ(suite_load_terminate(&run_, true), 0);
    EXPECT_EQ(run_.context.state, nullptr);
    EXPECT_EQ(trace_lines_with("ORACLE: dblterm()"), 1);
    EXPECT_EQ(engine_references(), 1) << "released once, and nothing left behind";
    EXPECT_EQ(read_back("TWICE").rows.size(), 1u);
}

TEST_F(LoadBackend, ALaterLoadOfTheRunMayHaveALongerRow) {
    ASSERT_EQ(begin("SHORT_ROW", {number_column("ID")}), 0);
    ASSERT_EQ(suite_load_exists(&run_), 0);
    ASSERT_EQ(suite_load_create(&run_), 0);
    ASSERT_EQ(suite_load_row(&run_, {number(1)}), 0);
    ASSERT_EQ(suite_load_terminate(&run_, false), 0);

    // The next start of the procedure keeps the run's records but loads
    // other columns: the row buffer of the first load is too short for them.
    run_.columns = {suite_acdata(number_column("ID")), suite_acdata(text_column("NAME", 40)),
                    suite_acdata(number_column("N"))};
    run_.context.columns = run_.columns.data();
    run_.context.acdata_count = 3;
    run_.context.loaded_count = 3;
    std::memcpy(run_.options.table, "LONG_ROW ", 9);
    ASSERT_EQ(suite_load_entry(&run_), 0);
    ASSERT_EQ(suite_load_exists(&run_), 0);
    ASSERT_EQ(suite_load_create(&run_), 0);
    Status s = suite_load_row(&run_, {number(2), text("a name of more than eight bytes"), number(3)});
    ASSERT_EQ(s, 0) << host_status_text(host, s);
    ASSERT_EQ(suite_load_commit(&run_), 0);
    SuiteReadResult back = read_back("LONG_ROW");
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(trimmed(back.rows[0][1].text), "a name of more than eight bytes");
    EXPECT_EQ(back.rows[0][2].number, 3);
}

TEST_F(LoadBackend, UnchangedLoginKeepsTheConnectionAndAChangedOneReconnects) {
    entry_tracing();
    ASSERT_EQ(begin("KEPT", {number_column("ID")}), 0);
    EXPECT_EQ(suite_load_exists(&run_), 0);
    EXPECT_EQ(suite_load_create(&run_), 0);
    EXPECT_EQ(suite_load_sql(&run_, "DELETE FROM KEPT"), 0);
    EXPECT_EQ(trace_lines_with("ORACLE: orcon()"), 1) << "one logon for the three calls";

    // A changed password disconnects first; the new logon is refused.
    std::memcpy(run_.options.password, "wrong-one ", 10);
    Status s = suite_load_exists(&run_);
    EXPECT_LT(s, 0);
    EXPECT_EQ(journal_calls("OCISessionEnd"), 1) << "the first session ended";
    EXPECT_EQ(trace_lines_with("ORACLE: orcon()"), 2);
    EXPECT_EQ(run_.context.state->connected, 0u);
    for (const std::string& line : host_log_lines(host)) EXPECT_EQ(line.find(login().password), std::string::npos);
}

TEST_F(LoadBackend, ConnectFailuresAreReportedToTheProcedure) {
    ASSERT_EQ(begin("ANY", {number_column("ID")}, false, {"scott", login().password, "nowhere"}), 0);
    Status s = suite_load_exists(&run_);
    EXPECT_LT(s, 0);
    EXPECT_EQ(log_lines_with("ORA-12154"), 1);
    EXPECT_EQ(suite_load_create(&run_), s) << "still not connected";
}

TEST_F(LoadBackend, RowsBeforeTheColumnsAreSetUpAreRefused) {
    struct Case {
        const char* what;
        const char* table;
        bool append;
        bool create;  // dblct runs, and fails
    } const cases[] = {
        {"no dblct yet", "NOT_YET", false, false},
        {"APPEND to a table that is not there", "NOT_THERE", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(begin(c.table, {number_column("ID")}, c.append), 0);
        ASSERT_EQ(suite_load_exists(&run_), 0);
        if (c.create) {
            EXPECT_NE(suite_load_create(&run_), 0);
        }
        EXPECT_EQ(suite_load_row(&run_, {number(1)}), kStatusOutOfMemory);
        EXPECT_EQ(suite_load_terminate(&run_, true), 0);
        suite_load_end(&run_);
        run_ = SuiteLoad{};
    }

    // Connected, but without the main statement, as an open that failed
    // early leaves the run.
    ASSERT_EQ(begin("NO_STATEMENT", {number_column("ID")}), 0);
    ASSERT_EQ(suite_load_exists(&run_), 0);
    TableHandle* main = run_.context.state->main;
    ASSERT_EQ(engine_slot_fn<GateTableFn>(run_.context.engine_image->engine_handle, kSlotGateFreeStatement)(main), 0);
    EXPECT_EQ(suite_load_create(&run_), kStatusOutOfMemory);
    EXPECT_EQ(suite_load_row(&run_, {number(1)}), kStatusOutOfMemory);
    EXPECT_EQ(suite_load_terminate(&run_, true), 0);
    EXPECT_EQ(engine_references(), 1) << "the run gave its engine back";
}

TEST_F(LoadBackend, EachAppendHandleIsGivenBackOnce) {
    sql("CREATE TABLE AGAIN (ID NUMBER)");
    entry_tracing();
    ASSERT_EQ(begin("AGAIN", {number_column("ID")}, true), 0);
    ASSERT_EQ(suite_load_exists(&run_), 0);
    ASSERT_EQ(suite_load_create(&run_), 0);
    ASSERT_EQ(suite_load_create(&run_), 0) << "a second match of the run";
    // Another spelling of the same path reconnects.
    std::memcpy(run_.options.path, "ORCL", 4);
    ASSERT_EQ(suite_load_exists(&run_), 0);
    EXPECT_EQ(journal_calls("OCISessionEnd"), 1) << "the first session ended";
    ASSERT_EQ(suite_load_create(&run_), 0);
    ASSERT_EQ(suite_load_row(&run_, {number(4)}), 0);
    ASSERT_EQ(suite_load_commit(&run_), 0);
    ASSERT_EQ(suite_load_terminate(&run_, true), 0);

    // Three APPEND handles and the main statement of both connections.
    EXPECT_EQ(trace_lines_with("ORACLE: orclose()"), 5);
    EXPECT_EQ(log_lines_with("pool free of a block the pool does not hold"), 0);
    EXPECT_EQ(engine_references(), 1);
    SuiteReadResult back = read_back("AGAIN");
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.rows[0][0].number, 4);
}

TEST_F(LoadBackend, ColumnRecordsWithSizesOutOfRangeAreRefused) {
    SuiteLoadColumn negative = text_column("NAME", 8);
    negative.host_length = -8;
    SuiteLoadColumn wide = text_column("NAME", 70000);
    SuiteLoadColumn numeric = number_column("N");
    numeric.host_length = -1;
    SuiteLoadColumn long_length = text_column("NAME", 8);
    long_length.length = 70000;
    struct Case {
        const char* what;
        SuiteLoadColumn column;
    } const cases[] = {
        {"a negative host length", negative},
        {"a host length wider than a column", wide},
        {"a negative width of a numeric column", numeric},
        {"a length wider than a column", long_length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(begin("REFUSED", {number_column("ID"), c.column}), 0);
        ASSERT_EQ(suite_load_exists(&run_), 0);
        EXPECT_EQ(suite_load_create(&run_), kStatusOutOfMemory);
        EXPECT_EQ(run_.context.state->prepared, 0u);
        EXPECT_EQ(suite_load_row(&run_, {number(1), text("x")}), kStatusOutOfMemory);
        EXPECT_EQ(suite_load_terminate(&run_, true), 0);
        suite_load_end(&run_);
        run_ = SuiteLoad{};
    }
    for (const std::string& text : journal_texts()) EXPECT_EQ(text.find("CREATE TABLE"), std::string::npos) << text;
}

// A context that counts more loaded columns than its records flag for
// loading is refused before any column is used.
TEST_F(LoadBackend, ALoadedCountAboveTheFlaggedRecordsIsRefused) {
    ASSERT_EQ(begin("MISCOUNTED", {number_column("ID"), text_column("NAME", 8)}), 0);
    ASSERT_EQ(suite_load_exists(&run_), 0);
    run_.context.loaded_count += 1;
    EXPECT_EQ(suite_load_create(&run_), kStatusOutOfMemory);
    EXPECT_EQ(run_.context.state->prepared, 0u);
    EXPECT_EQ(suite_load_row(&run_, {number(1), text("x")}), kStatusOutOfMemory);
    EXPECT_EQ(suite_load_terminate(&run_, true), 0);
}

TEST_F(LoadBackend, AnEngineThatCannotBeLoaded) {
    restart_with_only("qbtblldr.so");
    entry_tracing();
    Status s = begin("ANY", {number_column("ID")});
    EXPECT_EQ(s, kStatusModuleNotFound);
    EXPECT_EQ(trace_lines_with("ORACLE: In qbtblldr: qbengine executable not loaded"), 1);
    EXPECT_EQ(run_.context.state, nullptr);
}

}  // namespace
