// CREATE TABLE, DROP, the existence test and the rename on the embedded
// database: the exact texts the engine runs, the fallbacks of a drop, and
// the answers of the existence test.
#include <cstring>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "engine/core/gate_services.h"
#include "engine/write/table_ddl.h"
#include "tests/engine/write_fixture.h"

namespace writetest {
namespace {

// Each test compares ddl_texts, the list that the slot hook of WriteTest fills with the texts sent
// to the database. Blanks count in the comparison, so a doubled or trailing blank in an expected
// text belongs to the text and must not be tidied.
class TableDdlTest : public WriteTest {
protected:
    // The options are assigned before the base SetUp runs, so that they are in place when it sets
    // up the library the tests use.
    void SetUp() override {
        libname_options_ = "DBSERVER_MAX_BYTES=1 OR_BINARY_DOUBLE=YES";
        WriteTest::SetUp();
    }
    // Clearing first leaves only the texts of this create in the list, which is why the tests can
    // insist on a size of exactly 1.
    Status create(SuiteWrite* w) {
        ddl_texts.clear();
        return suite_write_create(w);
    }
    // An earlier run may have left the name behind as a table, a view or a synonym, so all three
    // drops are tried and their outcomes ignored.
    void drop_quietly(const std::string& name) {
        try_sql("DROP TABLE " + name);
        try_sql("DROP VIEW " + name);
        try_sql("DROP SYNONYM " + name);
    }
};

TEST_F(TableDdlTest, CreateTableWritesEachColumnTypeByItsRule) {
    drop_quietly("DDL_T");
    // One column for each rule. B, 8 wide with 2 decimals, comes out as NUMBER (7,2), a precision
    // one below the width. H keeps the BINARY_DOUBLE type that the library options ask for, and C,
    // passed by reference, gets its length in CHAR while A does not. KEEP_NAMES puts every name in
    // quotes.
    SuiteWrite* w = open_new("DDL_T",
                             {text("A", 20), number("B", 8, 2), datetime("D", "DATETIME", 26, 6), number("N"),
                              number("H"), reference("C", 20)},
                             "KEEP_NAMES=YES NULLABLE=(B=NO)");
    // N stays NUMBER, as on a connection without BINARY_DOUBLE.
    column(w, 3)->oracle_type = 2;
    ASSERT_EQ(hex(create(w)), hex(0)) << host_status_text(host, 0);
    ASSERT_EQ(ddl_texts.size(), 1u);
    EXPECT_EQ(ddl_texts[0],
              "CREATE TABLE DDL_T(\"A\" VARCHAR2 (20),\"B\" NUMBER (7,2) NOT NULL ,\"D\" TIMESTAMP(6),\"N\" NUMBER ,"
              "\"H\"  BINARY_DOUBLE ,\"C\" VARCHAR2 (20 CHAR ))");
    std::vector<SuiteColumn> columns;
    close(w);
    // The write is closed by now, so this reads the columns back from the database and shows that
    // the text really made six columns in the order given.
    ASSERT_EQ(hex(suite_describe_table(&engine, library_, "DDL_T", "", &columns)), hex(0));
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[0].name, "A");
    EXPECT_EQ(columns[5].name, "C");
}

TEST_F(TableDdlTest, NumberPrecisionAndScaleAreWrittenOnlyWhenPositive) {
    struct Case {
        int16_t precision;
        int8_t scale;
        const char* type;
    };
    // A precision of 0 gives a bare NUMBER, and a scale is added only above 0: precision 5 with
    // scale -2 gives NUMBER (5), the same as scale 0.
    const Case cases[] = {{0, 0, "NUMBER "}, {5, 0, "NUMBER (5)"}, {5, -2, "NUMBER (5)"}, {9, 3, "NUMBER (9,3)"}};
    for (const Case& c : cases) {
        drop_quietly("DDL_N");
        SuiteWrite* w = open_new("DDL_N", {number("X")});
        CliColumn* x = column(w, 0);
        // The library asks for BINARY_DOUBLE, a type without precision or scale, so the column is
        // turned into a NUMBER by hand. This has to happen after open_new has mapped the columns
        // and before create writes the text from them.
        x->oracle_type = 2;
        x->precision = c.precision;
        x->scale = c.scale;
        ASSERT_EQ(hex(create(w)), hex(0));
        ASSERT_EQ(ddl_texts.size(), 1u);
        EXPECT_EQ(ddl_texts[0], std::string("CREATE TABLE DDL_N(X ") + c.type + ")") << c.type;
        close(w);
    }
}

TEST_F(TableDdlTest, TypeTextsAndLengthSemantics) {
    struct Case {
        const char* libname;
        const char* dataset;
        std::vector<SuiteNewColumn> columns;
        const char* text;
    };
    // A type from COLUMN_TYPES replaces the derived type as a whole, length included: A of length
    // 20 becomes CHAR(10). NOT NULL is still added after it, and columns that are not listed, such
    // as A in the last case, keep the derived type.
    const Case cases[] = {
        {"DB_LENGTH_SEMANTICS_BYTE=NO", "", {text("A", 20)}, "CREATE TABLE DDL_S(A VARCHAR2 (20 CHAR ))"},
        {"DB_LENGTH_SEMANTICS_BYTE=YES", "", {text("A", 20)}, "CREATE TABLE DDL_S(A VARCHAR2 (20))"},
        {"", "COLUMN_TYPES=(A='CHAR(10)') NULLABLE=(A=NO)", {text("A", 20)},
         "CREATE TABLE DDL_S(A CHAR(10) NOT NULL )"},
        {"", "COLUMN_TYPES=(B=INTEGER)", {text("A", 4), number("B", 5)}, "CREATE TABLE DDL_S(A VARCHAR2 (4),B INTEGER)"},
    };
    for (const Case& c : cases) {
        // Length semantics is a libname option, so each case needs a library of its own.
        SuiteLibrary* lib = nullptr;
        ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=orcl DBSERVER_MAX_BYTES=1 " + std::string(c.libname), &lib,
                           "LIB2")),
                  hex(0));
        drop_quietly("DDL_S");
        // open_new works on library_ only, so this write is opened by hand. It is not in the
        // fixture's list, and the test itself must close and delete it before it disconnects the
        // library.
        auto* w = new SuiteWrite;
        ASSERT_EQ(hex(suite_write_open(&engine, lib, "DDL_S", c.dataset, w)), hex(0));
        ASSERT_EQ(hex(suite_write_map_columns(w, c.columns)), hex(0));
        ddl_texts.clear();
        EXPECT_EQ(hex(suite_write_create(w)), hex(0)) << c.text;
        ASSERT_EQ(ddl_texts.size(), 1u);
        EXPECT_EQ(ddl_texts[0], c.text);
        EXPECT_EQ(hex(suite_write_close(w)), hex(0));
        delete w;
        EXPECT_EQ(hex(suite_library_disconnect(lib)), hex(0));
    }
}

TEST_F(TableDdlTest, GlobalTemporaryTableAndStatementOptions) {
    drop_quietly("DDL_G");
    // The request flag given at open changes both ends of the text. ON COMMIT PRESERVE ROWS
    // matters because Oracle otherwise empties a temporary table at each commit.
    SuiteWrite* w = open_new("DDL_G", {datetime("A", "DATE", 9)}, "", kRequestGlobalTemporary);
    ASSERT_EQ(hex(create(w)), hex(0));
    ASSERT_EQ(ddl_texts.size(), 1u);
    EXPECT_EQ(ddl_texts[0], "CREATE  GLOBAL TEMPORARY TABLE DDL_G(A DATE) ON COMMIT PRESERVE ROWS ");
    close(w);

    drop_quietly("DDL_O");
    // The option text goes in unchanged after the closing parenthesis. This write is left open at
    // the end of the test, and TearDown closes it.
    w = open_new("DDL_O", {text("A", 10)}, "STATEMENT_OPTIONS='TABLESPACE USERS'");
    ASSERT_EQ(hex(create(w)), hex(0));
    ASSERT_EQ(ddl_texts.size(), 1u);
    EXPECT_EQ(ddl_texts[0], "CREATE TABLE DDL_O(A VARCHAR2 (10)) TABLESPACE USERS");
}

TEST_F(TableDdlTest, CreateFailuresComeBackAsTheyAre) {
    drop_quietly("DDL_F");
    SuiteWrite* w = open_new("DDL_F", {datetime("T", "DATETIME", 26, 6)});
    column(w, 0)->scale = 10;
    EXPECT_EQ(hex(create(w)), hex(0x8000200D)) << "a TIMESTAMP scale takes one digit";
    EXPECT_TRUE(ddl_texts.empty());
    column(w, 0)->scale = 6;
    ASSERT_EQ(hex(create(w)), hex(0));
    Status s = create(w);
    EXPECT_EQ(hex(s), hex(0x8002580C));
    EXPECT_EQ(w->table.table->error.native_code, -955);
    EXPECT_NE(host_status_text(host, s).find("ORA-00955"), std::string::npos);

    // SQLLDR=YES hands over to the bulk load after the table was made; a
    // load method other than INSERT is refused for a new table.
    drop_quietly("DDL_B");
    SuiteWrite* b = open_new("DDL_B", {number("N")}, "SQLLDR=YES BL_LOAD_METHOD=APPEND");
    EXPECT_EQ(hex(create(b)), hex(0x8002582B));
    EXPECT_EQ(suite_table_exists(&engine, library_, "DDL_B"), 0) << "the table stays created";
}

TEST_F(TableDdlTest, DropFallsBackFromTableToViewToSynonym) {
    drop_quietly("DDL_BASE");
    drop_quietly("DDL_V");
    drop_quietly("DDL_SYN");
    drop_quietly("DDL_NONE");
    run_sql("CREATE TABLE DDL_BASE (N NUMBER)");
    run_sql("CREATE VIEW DDL_V AS SELECT * FROM DDL_BASE");
    run_sql("CREATE SYNONYM DDL_SYN FOR DDL_BASE");
    struct Case {
        const char* name;
        Status result;
        std::vector<std::string> texts;
    };
    // The drop stops at the first text that succeeds: one for a table, two for a view, three for a
    // synonym. When all three fail, as for DDL_NONE, the database error comes back.
    const Case cases[] = {
        {"DDL_V", 0, {"DROP TABLE  DDL_V", "DROP VIEW DDL_V"}},
        {"DDL_SYN", 0, {"DROP TABLE  DDL_SYN", "DROP VIEW DDL_SYN", "DROP SYNONYM DDL_SYN"}},
        {"DDL_BASE", 0, {"DROP TABLE  DDL_BASE"}},
        {"DDL_NONE", static_cast<Status>(0x8002580C), {"DROP TABLE  DDL_NONE", "DROP VIEW DDL_NONE",
                                                        "DROP SYNONYM DDL_NONE"}},
    };
    for (const Case& c : cases) {
        ddl_texts.clear();
        EXPECT_EQ(hex(suite_drop_table(&engine, library_, c.name)), hex(c.result)) << c.name;
        EXPECT_EQ(ddl_texts, c.texts) << c.name;
        EXPECT_EQ(suite_table_exists(&engine, library_, c.name), kResultTableAbsent) << c.name;
    }
}

// An append of ZELGATE's buffer that fails on the word VIEW.
GateSqlbufAppendFn g_append = nullptr;
Status append_failing_on_view(const char* text, int32_t length, SqlTextBuffer* sql) {
    if (length == 4 && std::memcmp(text, "VIEW", 4) == 0) return kStatusOutOfMemory;
    return g_append(text, length, sql);
}

TEST_F(TableDdlTest, ABufferFailureOfAFallbackEndsTheDrop) {
    drop_quietly("DDL_FBASE");
    drop_quietly("DDL_FSYN");
    run_sql("CREATE TABLE DDL_FBASE (N NUMBER)");
    run_sql("CREATE SYNONYM DDL_FSYN FOR DDL_FBASE");
    g_append = engine_slot_fn<GateSqlbufAppendFn>(engine.engine, kSlotGateSqlbufAppend);
    replace_slot(kSlotGateSqlbufAppend, reinterpret_cast<void*>(&append_failing_on_view));
    ddl_texts.clear();
    EXPECT_EQ(hex(suite_drop_table(&engine, library_, "DDL_FSYN")), hex(kStatusOutOfMemory));
    EXPECT_EQ(ddl_texts, std::vector<std::string>{"DROP TABLE  DDL_FSYN"}) << "the ORA-00942 of the table drop "
                                                                             "does not lead on to the synonym";
    EXPECT_EQ(suite_table_exists(&engine, library_, "DDL_FSYN"), 0);
}

TEST_F(TableDdlTest, ShowSynonymsDropsOnlyTheSynonym) {
    drop_quietly("DDL_KEEP");
    drop_quietly("DDL_KEEP_S");
    run_sql("CREATE TABLE DDL_KEEP (N NUMBER)");
    run_sql("CREATE SYNONYM DDL_KEEP_S FOR DDL_KEEP");
    SuiteLibrary* lib = nullptr;
    ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=orcl SHOW_SYNONYMS=YES", &lib, "SYNLIB")), hex(0));
    for (const char* name : {"DDL_KEEP", "DDL_KEEP_S"}) {
        ddl_texts.clear();
        // The status is not compared because the two names end differently: DROP SYNONYM fails on
        // the table and works on the synonym. In neither case does another kind of drop follow.
        suite_drop_table(&engine, lib, name);
        EXPECT_EQ(ddl_texts, std::vector<std::string>{"DROP SYNONYM " + std::string(name)});
    }
    EXPECT_EQ(suite_table_exists(&engine, library_, "DDL_KEEP"), 0) << "a table is never dropped";
    EXPECT_EQ(suite_table_exists(&engine, library_, "DDL_KEEP_S"), kResultTableAbsent);
}

TEST_F(TableDdlTest, GlobalTemporaryTableInUseIsTruncatedAndDroppedAgain) {
    drop_quietly("DDL_GTT");
    SuiteWrite* w = open_new("DDL_GTT", {number("N")}, "", kRequestGlobalTemporary);
    ASSERT_EQ(hex(create(w)), hex(0));
    // The committed row is what puts the table in use. Its rows outlast the commit, and Oracle
    // refuses to drop a temporary table that a session still has rows in, so without this row the
    // first DROP would succeed.
    ASSERT_EQ(hex(suite_write_row(w, {num(1)})), hex(0));
    ASSERT_EQ(hex(suite_write_commit(w)), hex(0));
    close(w);

    ddl_texts.clear();
    // The first DROP fails, the TRUNCATE lets go of the table, and the answer is that of the
    // second DROP.
    EXPECT_EQ(hex(suite_drop_table(&engine, library_, "DDL_GTT", "", kRequestGlobalTemporary)), hex(0));
    EXPECT_EQ(ddl_texts, (std::vector<std::string>{"DROP TABLE  DDL_GTT", "TRUNCATE TABLE  DDL_GTT",
                                                   "DROP TABLE  DDL_GTT"}));
    EXPECT_EQ(suite_table_exists(&engine, library_, "DDL_GTT"), kResultTableAbsent);
}

TEST_F(TableDdlTest, ExistenceTestCountsBrokenViewsAndSynonymsAsExisting) {
    drop_quietly("DDL_GONE");
    drop_quietly("DDL_BADV");
    drop_quietly("DDL_BADS");
    drop_quietly("DDL_HERE");
    run_sql("CREATE TABLE DDL_HERE (N NUMBER)");
    run_sql("CREATE TABLE DDL_GONE (N NUMBER)");
    run_sql("CREATE VIEW DDL_BADV AS SELECT N FROM DDL_GONE");
    run_sql("CREATE SYNONYM DDL_BADS FOR DDL_GONE");
    // The table had to exist while the view was made, since a plain CREATE VIEW needs its base
    // table. Dropping it only now leaves both the view and the synonym pointing at nothing.
    run_sql("DROP TABLE DDL_GONE");
    struct Case {
        std::string name;
        Status result;
        int32_t native;
    };
    // Only -942 counts as absent. A broken view or synonym answers 0 because its name is taken,
    // though the native code still tells what went wrong. The name of 200 characters is neither:
    // it comes back as an error.
    const Case cases[] = {
        {"DDL_HERE", 0, 0},
        {"DDL_NOWHERE", kResultTableAbsent, -942},
        {"DDL_BADV", 0, -4063},
        {"DDL_BADS", 0, -980},
        {std::string(200, 'X'), static_cast<Status>(0x801210AA), -972},
    };
    for (const Case& c : cases) {
        // The test goes through a write object instead of suite_table_exists because it also needs
        // the error record of the table handle.
        auto* w = new SuiteWrite;
        ASSERT_EQ(hex(suite_write_open(&engine, library_, c.name, "", w)), hex(0));
        EXPECT_EQ(hex(suite_write_table_exists(w)), hex(c.result)) << c.name;
        EXPECT_EQ(w->table.table->error.native_code, c.native) << c.name;
        suite_write_close(w);
        delete w;
    }
}

TEST_F(TableDdlTest, RenameNamesTheNewTable) {
    drop_quietly("DDL_OLD");
    drop_quietly("DDL_NEW");
    run_sql("CREATE TABLE DDL_OLD (N NUMBER)");
    run_sql("INSERT INTO DDL_OLD VALUES (7)");
    auto* w = new SuiteWrite;
    ASSERT_EQ(hex(suite_write_open(&engine, library_, "DDL_OLD", "", w)), hex(0));
    // Entry 0 holds the old name and entry 1 the new one. Zeroed flags mean that neither carries
    // an alternate name.
    MemberNameRecord names[2] = {};
    std::memcpy(names[0].name, "DDL_OLD", 7);
    names[0].name_length = 7;
    std::memcpy(names[1].name, "DDL_NEW", 7);
    names[1].name_length = 7;
    ddl_texts.clear();
    EXPECT_EQ(hex(orrnmm(w->table.table, names)), hex(0));
    EXPECT_EQ(ddl_texts, std::vector<std::string>{"ALTER TABLE DDL_OLD RENAME TO DDL_NEW"});
    // The handle takes on the new name in both of its name fields, so it no longer refers to the
    // table that is gone.
    EXPECT_EQ(std::string(w->table.table->name_dbms.text, w->table.table->name_dbms.length), "DDL_NEW");
    EXPECT_EQ(std::string(w->table.table->name_given.text, w->table.table->name_given.length), "DDL_NEW");
    suite_write_close(w);
    delete w;
    EXPECT_EQ(suite_table_exists(&engine, library_, "DDL_OLD"), kResultTableAbsent);
    // The row written before the rename is still there, so the table was renamed and not made
    // anew.
    std::vector<SuiteRow> rows = rows_of("DDL_NEW");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].number, 7);
}

TEST_F(TableDdlTest, RenameTakesTheAlternateNamesOnlyWhenTheLibraryAsksForThem) {
    const std::string long_old = "DDL_A_RATHER_LONG_NAME_OF_40_CHARACTERS";
    drop_quietly(long_old);
    drop_quietly("DDL_SHORT");
    run_sql("CREATE TABLE " + long_old + " (N NUMBER)");
    MemberNameRecord names[2] = {};
    std::memcpy(names[0].name, "IGNORED", 7);
    names[0].name_length = 7;
    // The record only points at the characters, so long_old has to outlive both rename calls.
    names[0].alternate = long_old.c_str();
    names[0].alternate_length = static_cast<int16_t>(long_old.size());
    names[0].flags = kMemberNameHasAlternate;
    std::memcpy(names[1].name, "DDL_SHORT", 9);
    names[1].name_length = 9;

    auto* w = new SuiteWrite;
    ASSERT_EQ(hex(suite_write_open(&engine, library_, long_old, "", w)), hex(0));
    ddl_texts.clear();
    // Without the library flag the plain name is used although the entry offers an alternate. The
    // status is not compared; what matters is that the long-named table is left alone for the
    // second attempt.
    orrnmm(w->table.table, names);
    EXPECT_EQ(ddl_texts, std::vector<std::string>{"ALTER TABLE IGNORED RENAME TO DDL_SHORT"});
    // Both conditions hold for entry 0 now, the library's flag and the entry's own. Entry 1 has no
    // alternate, so DDL_SHORT still comes from its plain name.
    library_->record->flags |= kLibraryFlagAlternateRenameNames;
    ddl_texts.clear();
    EXPECT_EQ(hex(orrnmm(w->table.table, names)), hex(0));
    EXPECT_EQ(ddl_texts, std::vector<std::string>{"ALTER TABLE " + long_old + " RENAME TO DDL_SHORT"});
    // The flag sits in the record of the shared library_, so it is taken out again before that
    // library is used further.
    library_->record->flags &= static_cast<uint8_t>(~kLibraryFlagAlternateRenameNames);
    suite_write_close(w);
    delete w;
    EXPECT_EQ(suite_table_exists(&engine, library_, "DDL_SHORT"), 0);
}

}  // namespace
}  // namespace writetest

namespace writetest {
namespace {

TEST_F(TableDdlTest, RenameWithASchemaIsRefusedAsOracleRefusesIt) {
    drop_quietly("DDL_SOLD");
    run_sql("CREATE TABLE DDL_SOLD (N NUMBER)");
    SuiteLibrary* lib = nullptr;
    ASSERT_EQ(hex(open("USER=scott PASSWORD=tiger PATH=orcl SCHEMA=SCOTT", &lib, "SCHLIB")), hex(0));
    ddl_texts.clear();
    // Both names get the schema in front, but Oracle accepts no schema on the new name of RENAME
    // TO. The statement is sent as it is and the database error handed back, with the old table
    // untouched.
    const Status s = suite_rename_table(&engine, lib, "DDL_SOLD", "DDL_SNEW");
    EXPECT_EQ(ddl_texts, std::vector<std::string>{"ALTER TABLE SCOTT.DDL_SOLD RENAME TO SCOTT.DDL_SNEW"});
    EXPECT_EQ(hex(s), hex(0x8002580C));
    EXPECT_EQ(suite_table_exists(&engine, library_, "DDL_SOLD"), 0);
}

}  // namespace
}  // namespace writetest
