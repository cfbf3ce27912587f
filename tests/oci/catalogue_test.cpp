// The catalogue views over the dictionary of two schemas, queried with the
// texts the engine writes: member lists, keys, indexes, row counts,
// partitions; synonyms and views as names; the statement journal.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// Runs the catalogue queries through OCI on a database with two schemas and compares the rows with
// literal expectations. SetUp opens one connection for SCOTT and one for HR, then creates tables,
// keys, indexes, views, synonyms and a partitioned table in both schemas. The tests read these
// objects from either side, as the owner through the USER_ views and as the other user through the
// ALL_ views, sometimes over the LOOPBACK link. SetUp repeats its CREATE statements for each test,
// so it relies on a database that starts without these objects, and a test may drop or rename
// them.
class OciCatalogue : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        // The two logons need the database and its users, so it is made first.
        make_two_schema_database();
        // A failed ASSERT here ends SetUp and skips the test body, but GoogleTest still calls
        // TearDown.
        ASSERT_EQ(logon(&scott_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(scott_.err);
        ASSERT_EQ(logon(&hr_, "hr", "hr", "ORCL"), OCI_SUCCESS) << error_text(hr_.err);
        // The order matters: DEPT comes before EMP because FK_DEPTNO refers to it, and the index
        // and the view need EMP. REFERENCES DEPT names no column, so the key points to DEPT's
        // primary key. The three synonyms cover the three kinds the member list has to tell apart:
        // private, public and over a link.
        for (const char* sql : {
                 "CREATE TABLE DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14))",
                 "CREATE TABLE EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10), "
                 "DEPTNO NUMBER(2) CONSTRAINT FK_DEPTNO REFERENCES DEPT)",
                 "CREATE INDEX IX_ENAME ON EMP (ENAME)",
                 "CREATE VIEW EMP_V AS SELECT EMPNO, ENAME FROM EMP",
                 "CREATE SYNONYM E FOR EMP",
                 "CREATE PUBLIC SYNONYM PUB_EMP FOR SCOTT.EMP",
                 "CREATE SYNONYM REMOTE_EMP FOR EMP@LOOPBACK",
                 "CREATE TABLE SALES (ID NUMBER(6)) PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (100), "
                 "PARTITION P2 VALUES LESS THAN (MAXVALUE))",
             }) {
            run_ok(scott_, sql);
        }
        // PK_HIST has two columns, which gives key positions 1 and 2. FK_HIST_JOB uses HIST's
        // second column, yet that column is position 1 within the foreign key. UX_TITLE gives JOBS
        // a unique index that belongs to no constraint.
        for (const char* sql : {
                 "CREATE TABLE JOBS (JOB_ID VARCHAR2(10) CONSTRAINT PK_JOBS PRIMARY KEY, TITLE VARCHAR2(35))",
                 "CREATE TABLE HIST (EMP NUMBER, JOB_ID VARCHAR2(10), CONSTRAINT PK_HIST PRIMARY KEY (EMP, JOB_ID), "
                 "CONSTRAINT FK_HIST_JOB FOREIGN KEY (JOB_ID) REFERENCES JOBS)",
                 "CREATE UNIQUE INDEX UX_TITLE ON JOBS (TITLE)",
                 "CREATE VIEW JOB_V AS SELECT * FROM JOBS",
                 "CREATE SYNONYM SCOTT_EMP FOR SCOTT.EMP",
             }) {
            run_ok(hr_, sql);
        }
        // The department goes in before the employee, since EMP's row points to DEPTNO 10 through
        // FK_DEPTNO.
        run_ok(scott_, "INSERT INTO DEPT VALUES (10, 'ACCOUNTING')");
        run_ok(scott_, "INSERT INTO EMP VALUES (7782, 'CLARK', 10)");
        // Without the commit the rows would stay invisible to the HR session, which reads CLARK
        // through synonyms and a view.
        run_ok(scott_, "COMMIT");
    }
    void TearDown() override {
        // TearDown also runs after SetUp has stopped at a failed ASSERT, when hr_ may never have
        // been logged on, so a connection is closed only if it has an environment.
        if (scott_.env) logoff(&scott_);
        if (hr_.env) logoff(&hr_);
        OciTest::TearDown();
    }
    // Orders rows field by field as strings. Queries without ORDER BY promise no row order, so
    // their results pass through here and the expected rows are written in sorted order. The
    // argument is a copy, so the caller's rows stay as they were.
    static Rows sorted(Rows rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    Connection scott_;
    Connection hr_;
};

TEST_F(OciCatalogue, MemberListsOfOwnAndOtherSchemas) {
    EXPECT_EQ(sorted(query_rows(scott_, "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  USER_OBJECTS  OBJ WHERE "
                                        "(OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW'))")),
              (Rows{{"DEPT", "TABLE"}, {"EMP", "TABLE"}, {"EMP_V", "VIEW"}, {"SALES", "TABLE"}}));
    // Four queries joined by UNION ALL: SCOTT's tables and views, SCOTT's synonyms whose target is
    // found in ALL_OBJECTS, SCOTT's synonyms that carry a DB_LINK, and public synonyms for SCOTT's
    // objects. E comes from the second, REMOTE_EMP from the third and PUB_EMP from the fourth.
    // UNION ALL keeps duplicates, so a synonym matched by two of them would appear twice and fail
    // the comparison.
    std::string all =
        "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  ALL_OBJECTS @LOOPBACK  OBJ WHERE (OBJ.OWNER ='SCOTT') AND "
        "(OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW')) UNION ALL "
        "SELECT SYNONYM_NAME ,'SYNONYM' FROM  ALL_OBJECTS @LOOPBACK  OBJ,ALL_SYNONYMS @LOOPBACK SYN WHERE "
        "(SYN.OWNER ='SCOTT') AND (OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW')) AND  (SYN.TABLE_OWNER=OBJ.OWNER ) AND  "
        "(SYN.TABLE_NAME=OBJ.OBJECT_NAME ) UNION ALL "
        "SELECT SYNONYM_NAME ,'SYNONYM' FROM  ALL_SYNONYMS @LOOPBACK SYN WHERE (SYN.OWNER ='SCOTT') AND  DB_LINK IS "
        "NOT NULL UNION ALL "
        "SELECT SYNONYM_NAME ,'SYNONYM' FROM  ALL_OBJECTS @LOOPBACK  OBJ,ALL_SYNONYMS @LOOPBACK  SYN WHERE "
        "(SYN.OWNER ='PUBLIC') AND   (SYN.TABLE_OWNER='SCOTT') AND  (OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW')) AND  "
        "(SYN.TABLE_OWNER=OBJ.OWNER ) AND  (SYN.TABLE_NAME=OBJ.OBJECT_NAME )";
    // HR's own synonym SCOTT_EMP must be absent: its owner is HR, and the query asks for synonyms
    // of SCOTT and PUBLIC.
    Rows expected = {{"DEPT", "TABLE"},       {"E", "SYNONYM"},     {"EMP", "TABLE"},     {"EMP_V", "VIEW"},
                     {"PUB_EMP", "SYNONYM"},  {"REMOTE_EMP", "SYNONYM"}, {"SALES", "TABLE"}};
    EXPECT_EQ(sorted(query_rows(hr_, all)), expected) << "another schema's members, as HR sees them";
    // The same text as the first query, but on HR's connection: USER_OBJECTS follows the session's
    // user. The type filter drops the indexes and the synonym SCOTT_EMP.
    EXPECT_EQ(sorted(query_rows(hr_, "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  USER_OBJECTS  OBJ WHERE "
                                     "(OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW'))")),
              (Rows{{"HIST", "TABLE"}, {"JOBS", "TABLE"}, {"JOB_V", "VIEW"}}));
}

TEST_F(OciCatalogue, PrimaryKeysByTheEngineQueries) {
    // EMP has a primary key and a foreign key; the type 'P' together with the join on the
    // constraint name keeps DEPTNO out, which leaves the single row for EMPNO.
    EXPECT_EQ(query_rows(scott_,
                         "SELECT  NULL as TABLE_QUALIFIER,                    ucc.owner as TABLE_OWNER,             "
                         "ucc.table_name as TABLE_NAME,         ucc.column_name as COLUMN_NAME,         ucc.position as "
                         "KEY_SEQ  FROM  user_constraints uc,user_cons_columns ucc WHERE  uc.table_name='EMP' AND  "
                         "uc.constraint_type = 'P' AND  uc.table_name=ucc.table_name AND  "
                         "uc.constraint_name=ucc.constraint_name "),
              (Rows{{"<null>", "SCOTT", "EMP", "EMPNO", "1"}}));
    // The ALL_ views show several schemas, so this form also fixes the owner and joins on it.
    // ORDER BY 5 sorts by the fifth select item, KEY_SEQ, which puts EMP (1) before JOB_ID (2);
    // the rows can therefore be compared unsorted.
    EXPECT_EQ(query_rows(scott_,
                         "SELECT  NULL as TABLE_QUALIFIER,                    ucc.owner as TABLE_OWNER,             "
                         "ucc.table_name as TABLE_NAME,         ucc.column_name as COLUMN_NAME,         ucc.position as "
                         "KEY_SEQ  FROM  all_constraints@\"LOOPBACK\"  uc,all_cons_columns@\"LOOPBACK\"  ucc WHERE  "
                         "uc.table_name='HIST' AND  uc.constraint_type = 'P' AND  uc.table_name=ucc.table_name AND  "
                         "uc.constraint_name=ucc.constraint_name  AND  uc.owner='HR'  AND  uc.owner=ucc.owner "
                         "ORDER BY 5"),
              (Rows{{"<null>", "HR", "HIST", "EMP", "1"}, {"<null>", "HR", "HIST", "JOB_ID", "2"}}));
}

TEST_F(OciCatalogue, ForeignKeysOfEverySchemaInConstraintOrder) {
    // Pairs each foreign key with the primary key named in its r_constraint_name, then matches
    // their columns by equal position, so a key of several columns would give one row per column
    // pair. For FK_HIST_JOB, the column JOB_ID at position 1 meets JOB_ID at position 1 of
    // PK_JOBS, and KEY_SEQ is 1.
    std::string fk =
        "SELECT  NULL as PKTABLE_QUALIFIER,  PKUC.owner as PKTABLE_OWNER,  PKUC.table_name as PKTABLE_NAME,  "
        "PKUCC.column_name as PKCOLUMN_NAME,  NULL as FKTABLE_QUALIFIER,  FKUC.owner as FKTABLE_OWNER,   "
        "FKUC.table_name as FKTABLE_NAME,  FKUCC.column_name as FKCOLUMN_NAME,  FKUCC.position as KEY_SEQ "
        "from                                          all_constraints PKUC, all_constraints FKUC,      "
        "all_cons_columns FKUCC,all_cons_columns PKUCC "
        "where                                                 FKUC.r_constraint_name=PKUC.constraint_name  and "
        "FKUC.constraint_name=FKUCC.constraint_name   and PKUC.constraint_name=PKUCC.constraint_name   and "
        "PKUC.constraint_type='P'                    and FKUC.constraint_type='R'                    and "
        "FKUC.owner=FKUCC.owner                      and PKUC.owner=PKUCC.owner                      and "
        "PKUC.table_name=PKUCC.table_name            and FKUC.table_name=FKUCC.table_name            and "
        "FKUCC.position = PKUCC.position";
    Rows both = {{"<null>", "SCOTT", "DEPT", "DEPTNO", "<null>", "SCOTT", "EMP", "DEPTNO", "1"},
                 {"<null>", "HR", "JOBS", "JOB_ID", "<null>", "HR", "HIST", "JOB_ID", "1"}};
    // Not sorted by the test, because the order itself is checked: FK_DEPTNO comes before
    // FK_HIST_JOB by constraint name, so SCOTT's row is first although the query names no schema.
    EXPECT_EQ(query_rows(scott_, fk + " order by FKUC.constraint_name, FKUCC.position"),
              (Rows{both[0], both[1]}));
    // Restricting the parent table to HR's JOBS leaves the one key that refers to it.
    EXPECT_EQ(query_rows(scott_, fk + " AND PKUC.owner='HR'  AND PKUC.table_name='JOBS'  order by "
                                      "FKUC.constraint_name, FKUCC.position"),
              (Rows{both[1]}));
}

TEST_F(OciCatalogue, IndexesWithTheirUniqueness) {
    // The UNIQUE column is computed from text. For 'UNIQUE' the first six characters are the whole
    // word and INSTR gives 1; for 'NONUNIQUE' they are 'NONUNI' and INSTR gives 0. Without the
    // SUBSTR, INSTR would find the word at position 4 and a nonunique index would not give 0.
    std::string user =
        "SELECT  NULL as TABLE_QUALIFIER,                    NULL as TABLE_OWNER,             uic.table_name as "
        "TABLE_NAME,  INSTR(SUBSTR(ui.uniqueness,1,6),'UNIQUE') as \"UNIQUE\",         NULL as INDEX_QUALIFIER,  "
        "       uic.index_name as INDEX_NAME,         uic.column_position as SEQ_IN_INDEX,          "
        "uic.column_name as COLUMN_NAME  FROM  user_indexes ui,user_ind_columns uic WHERE  ui.table_name='EMP' AND  "
        "ui.index_name=uic.index_name ";
    // The index behind a primary key bears the constraint's name, so PK_EMP appears beside the
    // index made by CREATE INDEX. After sorting, the "0" in the fourth field puts IX_ENAME first.
    EXPECT_EQ(sorted(query_rows(scott_, user)),
              (Rows{{"<null>", "<null>", "EMP", "0", "<null>", "IX_ENAME", "1", "ENAME"},
                    {"<null>", "<null>", "EMP", "1", "<null>", "PK_EMP", "1", "EMPNO"}}));
    std::string all =
        "SELECT  NULL as TABLE_QUALIFIER,                    uic.table_owner as TABLE_OWNER,             "
        "uic.table_name as TABLE_NAME,  INSTR(SUBSTR(ui.uniqueness,1,6),'UNIQUE') as \"UNIQUE\",         NULL as "
        "INDEX_QUALIFIER,         uic.index_name as INDEX_NAME,         uic.column_position as SEQ_IN_INDEX,       "
        "   uic.column_name as COLUMN_NAME  FROM  all_indexes@\"LOOPBACK\"  ui,all_ind_columns@\"LOOPBACK\"  uic "
        "WHERE  ui.table_name='JOBS' AND  ui.index_name=uic.index_name  AND  ui.owner='HR'  AND  "
        "ui.table_owner=uic.table_owner";
    // Both indexes answer 1, one made for the primary key and the other by CREATE UNIQUE INDEX.
    EXPECT_EQ(sorted(query_rows(scott_, all)),
              (Rows{{"<null>", "HR", "JOBS", "1", "<null>", "PK_JOBS", "1", "JOB_ID"},
                    {"<null>", "HR", "JOBS", "1", "<null>", "UX_TITLE", "1", "TITLE"}}));
    EXPECT_EQ(query_rows(scott_, "SELECT  INDEX_NAME,COLUMN_NAME FROM  USER_IND_COLUMNS WHERE  INDEX_NAME='IX_ENAME'"),
              (Rows{{"IX_ENAME", "ENAME"}}));
    // The ALL_ view has an INDEX_OWNER column to select the schema by, which USER_IND_COLUMNS
    // lacks.
    EXPECT_EQ(query_rows(scott_, "SELECT  INDEX_NAME,COLUMN_NAME FROM  ALL_IND_COLUMNS@LOOPBACK  WHERE  "
                                 "INDEX_NAME='UX_TITLE' AND  INDEX_OWNER='HR' "),
              (Rows{{"UX_TITLE", "TITLE"}}));
}

TEST_F(OciCatalogue, RowCountsComeFromGatheredStatistics) {
    std::string user = "SELECT  NULL as TABLE_QUALIFIER, NULL as TABLE_OWNER, t.table_name as TABLE_NAME, t.num_rows "
                       "as ROW_COUNT  FROM  user_tables t WHERE  t.table_name='EMP'";
    // EMP already holds one row, yet the count is null: NUM_ROWS reports statistics, and none have
    // been set so far.
    EXPECT_EQ(query_rows(scott_, user), (Rows{{"<null>", "<null>", "EMP", "<null>"}}));
    // The figure 14 differs on purpose from the one row in the table, so the next query can pass
    // only if it reads the statistics and does not count. No partition is named here, and the
    // figure shows up as the table's own NUM_ROWS.
    ASSERT_EQ(zeloci_test_set_statistics(scott_.svc, scott_.err, "SCOTT", "EMP", nullptr, 14), OCI_SUCCESS)
        << error_text(scott_.err);
    EXPECT_EQ(query_rows(scott_, user), (Rows{{"<null>", "<null>", "EMP", "14"}}));
    EXPECT_EQ(query_rows(hr_, "SELECT  NULL as TABLE_QUALIFIER,  t.owner as TABLE_OWNER,  t.table_name as TABLE_NAME, "
                              " t.num_rows as ROW_COUNT  FROM  all_tables@\"LOOPBACK\"  t WHERE  t.table_name='EMP' "
                              "AND  t.owner='SCOTT' "),
              (Rows{{"<null>", "SCOTT", "EMP", "14"}}));
    // SALES has the partitions P1 and P2 but no P9, and SCOTT has no table NOPE; both calls must
    // report an error.
    EXPECT_EQ(zeloci_test_set_statistics(scott_.svc, scott_.err, "SCOTT", "SALES", "P9", 1), OCI_ERROR);
    EXPECT_EQ(zeloci_test_set_statistics(scott_.svc, scott_.err, "SCOTT", "NOPE", nullptr, 1), OCI_ERROR);
}

TEST_F(OciCatalogue, PartitionsAndConstraintsForThreadedReads) {
    Statement count(scott_);
    ASSERT_EQ(count.prepare("SELECT  PARTITION_COUNT FROM  USER_PART_TABLES WHERE  TABLE_NAME='SALES'"), OCI_SUCCESS);
    double partitions = 0;
    // The define comes before the execute because execute(1) already fetches the first row into
    // the variable, and no separate fetch follows.
    ASSERT_EQ(count.define(1, &partitions, sizeof partitions, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(count.execute(1), OCI_SUCCESS) << count.error_text();
    EXPECT_EQ(partitions, 2);
    ASSERT_EQ(count.prepare("SELECT  PARTITION_COUNT FROM  ALL_PART_TABLES WHERE  TABLE_NAME='EMP' AND  OWNER ='SCOTT'"),
              OCI_SUCCESS);
    ASSERT_EQ(count.define(1, &partitions, sizeof partitions, SQLT_FLT), OCI_SUCCESS);
    // The variable still holds 2 from the first query, so the test checks the return code: an
    // execute that asks for a row and finds none answers OCI_NO_DATA.
    EXPECT_EQ(count.execute(1), OCI_NO_DATA) << "not partitioned";
    EXPECT_EQ(query_rows(scott_, "SELECT  PARTITION_NAME FROM  ALL_TAB_PARTITIONS WHERE  TABLE_NAME='SALES' AND  "
                                 "TABLE_OWNER='SCOTT' ORDER BY PARTITION_POSITION"),
              (Rows{{"P1"}, {"P2"}}));
    EXPECT_EQ(query_rows(scott_, "SELECT  CONSTRAINT_NAME FROM  USER_CONSTRAINTS WHERE  TABLE_NAME='EMP' AND  "
                                 "CONSTRAINT_TYPE='P'"),
              (Rows{{"PK_EMP"}}));
    EXPECT_EQ(query_rows(hr_, "SELECT  COLUMN_NAME FROM  ALL_CONS_COLUMNS WHERE  TABLE_NAME='EMP' AND  "
                              "CONSTRAINT_NAME='PK_EMP' AND  OWNER ='SCOTT'"),
              (Rows{{"EMPNO"}}));
    // The partitioning column's describe is NUMBER(6): precision not 0, scale 0.
    Statement d(scott_);
    // A describe-only execute makes the select list's parameters available without fetching a row;
    // SALES is in fact empty.
    ASSERT_EQ(d.run("SELECT ID FROM SALES", 1, OCI_DESCRIBE_ONLY), OCI_SUCCESS);
    OCIParam* p = nullptr;
    ASSERT_EQ(OCIParamGet(d.stmt, OCI_HTYPE_STMT, d.err, reinterpret_cast<void**>(&p), 1), OCI_SUCCESS);
    // The starting values 0 and -1 differ from the expected 6 and 0, so an attribute that was
    // never written fails the checks below.
    sb2 precision = 0;
    sb1 scale = -1;
    OCIAttrGet(p, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, d.err);
    OCIAttrGet(p, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, d.err);
    EXPECT_EQ(precision, 6);
    EXPECT_EQ(scale, 0);
    OCIDescriptorFree(p, OCI_DTYPE_PARAM);
}

TEST_F(OciCatalogue, UserViewsCarryOnlyOracleUserColumns) {
    // ORA-00904 is an invalid identifier. In these views the rows belong to the session's user and
    // there is no owner column to select.
    EXPECT_EQ(run_error(scott_, "SELECT OWNER FROM USER_TABLES"), 904);
    EXPECT_EQ(run_error(scott_, "SELECT OWNER FROM USER_OBJECTS"), 904);
    EXPECT_EQ(run_error(scott_, "SELECT INDEX_OWNER FROM USER_IND_COLUMNS"), 904);
    // USER_CONSTRAINTS does have OWNER and USER_INDEXES does have TABLE_OWNER, so a blanket rule
    // that USER_ views lack owner columns would be wrong.
    EXPECT_EQ(query_value(scott_, "SELECT OWNER FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'PK_EMP'"), "SCOTT");
    EXPECT_EQ(query_value(scott_, "SELECT TABLE_OWNER FROM USER_INDEXES WHERE INDEX_NAME = 'IX_ENAME'"), "SCOTT");
    // TEXT is expected to hold the query after AS as it was written, star included.
    EXPECT_EQ(query_value(scott_, "SELECT TEXT FROM ALL_VIEWS WHERE OWNER = 'HR' AND VIEW_NAME = 'JOB_V'"),
              "SELECT * FROM JOBS");
}

TEST_F(OciCatalogue, SynonymsAndViewsAreNamesToRead) {
    EXPECT_EQ(query_value(scott_, "SELECT ENAME FROM E"), "CLARK");
    EXPECT_EQ(query_value(hr_, "SELECT ENAME FROM PUB_EMP"), "CLARK") << "a public synonym";
    EXPECT_EQ(query_value(hr_, "SELECT ENAME FROM SCOTT_EMP"), "CLARK");
    EXPECT_EQ(query_value(scott_, "SELECT ENAME FROM REMOTE_EMP"), "CLARK") << "a synonym over the loopback link";
    EXPECT_EQ(query_value(hr_, "SELECT ENAME FROM SCOTT.EMP_V"), "CLARK") << "another schema's view";
    // A synonym may be created for a table that does not exist; the error, ORA-00980, comes when
    // it is used.
    run_ok(scott_, "CREATE SYNONYM DANGLING FOR NO_TABLE");
    EXPECT_EQ(run_error(scott_, "SELECT * FROM DANGLING"), 980);
    run_ok(scott_, "CREATE TABLE GONE (A NUMBER)");
    // Dropping the table leaves the view in place, and reading it then gives ORA-04063 instead of
    // the ORA-00942 of an unknown name.
    run_ok(scott_, "CREATE VIEW GONE_V AS SELECT A FROM GONE");
    run_ok(scott_, "DROP TABLE GONE");
    EXPECT_EQ(run_error(scott_, "SELECT * FROM GONE_V"), 4063);
    // Oracle's cross-kind answers.
    EXPECT_EQ(run_error(scott_, "DROP TABLE EMP_V"), 942);
    EXPECT_EQ(run_error(scott_, "DROP VIEW EMP"), 942);
    EXPECT_EQ(run_error(scott_, "DROP TABLE E"), 942);
    // Dropping a missing public synonym has its own number, ORA-01432.
    EXPECT_EQ(run_error(scott_, "DROP PUBLIC SYNONYM NOPE"), 1432);
    // Once the synonym is gone the name itself is unknown, hence 942 and not the 980 of DANGLING.
    // These drops follow the queries above that read through E and PUB_EMP.
    run_ok(scott_, "DROP SYNONYM E");
    EXPECT_EQ(run_error(scott_, "SELECT * FROM E"), 942);
    run_ok(scott_, "DROP PUBLIC SYNONYM PUB_EMP");
    EXPECT_EQ(run_error(hr_, "SELECT * FROM PUB_EMP"), 942);
    // The partitions must follow the table to its new name, so both P1 and P2 are counted under
    // SALES2.
    run_ok(scott_, "ALTER TABLE SALES RENAME TO SALES2");
    EXPECT_EQ(query_value(scott_, "SELECT count(*) FROM USER_TAB_PARTITIONS WHERE TABLE_NAME = 'SALES2'"), "2");
    // The new name must stand alone: with a schema in front of it the rename is refused with
    // ORA-14047.
    EXPECT_EQ(run_error(scott_, "ALTER TABLE SCOTT.SALES2 RENAME TO SCOTT.SALES3"), 14047);
    EXPECT_EQ(run_error(scott_, "DROP TABLE DEPT"), 2449) << "EMP's foreign key refers to it";
}

TEST_F(OciCatalogue, TheJournalShowsStatementTextsAndNoBindValues) {
    std::string journal = root_ + "/journal";
    // Set before the connection below is opened, so that its calls are made with the journal
    // already named.
    setenv("ZELOCI_JOURNAL", journal.c_str(), 1);
    Connection c;
    ASSERT_EQ(logon(&c, "scott", "tiger", "ORCL"), OCI_SUCCESS);
    Statement s(c);
    // The line break in the text is deliberate: the journal must write it as a backslash and an n,
    // so that an entry stays on one line.
    ASSERT_EQ(s.prepare("SELECT ENAME\nFROM EMP WHERE ENAME = :N"), OCI_SUCCESS);
    // Matches no employee, since EMP holds only CLARK; it is there to be searched for in the
    // journal.
    char name[] = "SECRETVALUE";
    char out[16];
    ASSERT_EQ(s.bind(":N", name, static_cast<sb4>(std::strlen(name)), SQLT_CHR), OCI_SUCCESS);
    ASSERT_EQ(s.define(1, out, sizeof out, SQLT_STR), OCI_SUCCESS);
    // Zero rows are asked for, so the execute fetches nothing and the fetch below is a call of its
    // own, with its own journal entry.
    ASSERT_EQ(s.execute(0), OCI_SUCCESS);
    EXPECT_EQ(s.fetch(1), OCI_NO_DATA);
    logoff(&c);
    std::string text = read_file(journal);
    // An entry ends with a tab, the call's name, a tab, the statement text and a newline. The
    // placeholder :N stays in the text where the value was bound.
    EXPECT_NE(text.find("\tOCIStmtExecute\tSELECT ENAME\\nFROM EMP WHERE ENAME = :N\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tOCIStmtFetch2\tSELECT ENAME\\nFROM EMP WHERE ENAME = :N\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRETVALUE"), std::string::npos);
    EXPECT_EQ(text.find("OCIStmtPrepare"), std::string::npos) << "a prepare reaches no server";
}

}  // namespace
}  // namespace ocitest
