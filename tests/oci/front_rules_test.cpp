// The Oracle front, one rule at a time: a table of SQL texts (in the forms
// the engine writes them) and what Oracle answers, plus the rules that need
// two sessions or another server release.
#include <ctime>
#include <thread>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// Tests share the session c_, logged on as scott, and compare against the rows made in SetUp.
// Changing a row or a column here changes expected answers further down: the many counts of 4 are
// the four EMP rows, and error texts name PK_EMP and ENAME.
class OciFront : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_two_schema_database();
        ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err);
        run_ok(c_, "CREATE TABLE EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10) NOT NULL, "
                   "HIREDATE DATE, SAL NUMBER(7,2), COMM NUMBER(7,2), CODE CHAR(3))");
        // WARD is the row whose HIREDATE has a time of day, which the TRUNC case needs. SMITH and
        // JONES have no COMM, for the NULL cases, and the one-letter codes show the blank padding
        // of CHAR(3).
        const char* rows[] = {
            "7369, 'SMITH', TO_DATE('17DEC1980','DDMONYYYY'), 800, NULL, 'A'",
            "7499, 'ALLEN', TO_DATE('20FEB1981','DDMONYYYY'), 1600, 300, 'B'",
            "7521, 'WARD', TO_DATE('22FEB1981:13:05:03','DDMONYYYY:HH24:MI:SS'), 1250, 500, 'C'",
            "7566, 'JONES', TO_DATE('02APR1981','DDMONYYYY'), 2975, NULL, NULL",
        };
        for (const char* row : rows) run_ok(c_, std::string("INSERT INTO EMP VALUES (") + row + ")");
        run_ok(c_, "CREATE TABLE SALES (ID NUMBER(6), AMOUNT NUMBER) PARTITION BY RANGE (ID) "
                   "(PARTITION P1 VALUES LESS THAN (100), PARTITION P2 VALUES LESS THAN (200), "
                   "PARTITION P3 VALUES LESS THAN (MAXVALUE))");
        // The upper bounds are exclusive: 5 and 50 fall into P1, 150 into P2, 250 and 350 into P3.
        // The partition cases therefore expect 1 row for P2 and 2 rows for P3.
        for (int id : {5, 50, 150, 250, 350}) {
            run_ok(c_, "INSERT INTO SALES VALUES (" + std::to_string(id) + ", 1)");
        }
        run_ok(c_, "CREATE TABLE HR.DEPT (DEPTNO NUMBER(2), DNAME VARCHAR2(14))");
        run_ok(c_, "INSERT INTO \"HR\".\"DEPT\" VALUES (10, 'ACCOUNTING')");
        run_ok(c_, "CREATE TABLE T (S VARCHAR2(5), N NUMBER(3))");
        // No transaction may stay open here: other sessions must see the rows, and SET TRANSACTION
        // has to be the first statement of its transaction.
        ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS);
    }
    void TearDown() override {
        // A failed assertion ends SetUp at once, possibly before the logon has made an
        // environment; there is then nothing to log off.
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    // The first value of a query, or "ORA-nnnnn" when it fails.
    std::string answer(const std::string& sql) {
        Statement s(c_);
        if (s.prepare(sql) != OCI_SUCCESS) return "prepare failed";
        // Describing first gives the column count without running the statement, and the define
        // below depends on that count. An error found at this stage is reported the same way as
        // one from the execution.
        if (s.execute(1, 0, OCI_DESCRIBE_ONLY) != OCI_SUCCESS) return ora(s.error());
        char value[256] = {};
        sb2 indicator = 0;
        if (s.param_count() > 0 && s.define(1, value, sizeof value, SQLT_STR, &indicator) != OCI_SUCCESS) {
            return "define failed";
        }
        // One iteration also fetches the first row into the defined buffer, so a query without
        // rows answers OCI_NO_DATA here.
        sword status = s.execute(1);
        if (status == OCI_NO_DATA) return "<none>";
        if (status != OCI_SUCCESS) return ora(s.error());
        if (s.param_count() == 0) return "done";
        // An indicator of -1 marks NULL; without this test a NULL would look like an empty string.
        return indicator == -1 ? "<null>" : value;
    }
    static std::string ora(sb4 code) {
        char text[16];
        // The number is padded to five digits as Oracle prints it: 942 becomes "ORA-00942".
        std::snprintf(text, sizeof text, "ORA-%05d", static_cast<int>(code));
        return text;
    }
    Connection c_;
};

TEST_F(OciFront, EachRuleGivesOraclesAnswer) {
    // Two expected answers depend on today's date. They are worked out once, before the table,
    // from the local time of this process.
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char first_of_month[16];
    // The 01 is literal text: TO_DATE without a date part gives the first day of the current
    // month, so on any day of April 2001 this would be 20010401.
    std::strftime(first_of_month, sizeof first_of_month, "%Y%m01", &local);
    char this_year[8];
    std::strftime(this_year, sizeof this_year, "%Y", &local);

    struct Case {
        const char* rule;
        std::string sql;
        std::string expected;
    } cases[] = {
        {"hint kept as a comment", "SELECT  /*+ FULL(EMP) */ count(*) FROM EMP", "4"},
        {"line hint cannot end its comment", "SELECT count(*) --+ */ FROM sqlite_master --\n FROM EMP", "4"},
        {"FETCH FIRST of 20 columns", "SELECT count(*) FROM (SELECT * FROM EMP FETCH FIRST                    2 ROWS ONLY)", "2"},
        {"FETCH FIRST with FOR UPDATE", "SELECT * FROM EMP FOR UPDATE  FETCH FIRST                    2 ROWS ONLY", "ORA-02014"},
        {"FOR UPDATE", "SELECT ENAME FROM EMP WHERE EMPNO = 7369 FOR UPDATE ", "SMITH"},
        {"FOR UPDATE NOWAIT", "SELECT ENAME FROM EMP WHERE EMPNO = 7369 FOR UPDATE  NOWAIT", "SMITH"},
        {"unknown database link", "SELECT count(*) FROM EMP@NOWHERE", "ORA-02019"},
        {"loopback link", "SELECT count(*) FROM EMP@LOOPBACK", "4"},
        {"quoted loopback link", "SELECT count(*) FROM \"SCOTT\".\"EMP\"@\"LOOPBACK\"", "4"},
        {"link after a blank", "SELECT OBJECT_NAME FROM  USER_OBJECTS @LOOPBACK  OBJ WHERE OBJ.OBJECT_NAME = 'EMP'", "EMP"},
        {"partition", "SELECT count(*) FROM SALES partition (P2)", "1"},
        {"partition with an alias and a WHERE", "SELECT count(*) FROM SALES partition (P3) s WHERE s.AMOUNT = 1", "2"},
        {"unknown partition", "SELECT count(*) FROM SALES partition (P9)", "ORA-02149"},
        {"schema-qualified name", "SELECT DNAME FROM HR.DEPT", "ACCOUNTING"},
        {"quoted names", "SELECT \"DNAME\" FROM \"HR\".\"DEPT\"", "ACCOUNTING"},
        {"own schema by name", "SELECT count(*) FROM SCOTT.EMP", "4"},
        {"unknown schema", "SELECT * FROM NOBODY.EMP", "ORA-00942"},
        {"TO_DATE date class", "SELECT ENAME FROM EMP WHERE HIREDATE = TO_DATE('17DEC1980','DDMONYYYY','NLS_DATE_LANGUAGE=American')", "SMITH"},
        {"TO_DATE datetime with leading blanks",
         "SELECT ENAME FROM EMP WHERE HIREDATE = TO_DATE('  22FEB1981:13:05:03','DDMONYYYY:HH24:MI:SS','NLS_DATE_LANGUAGE=American')", "WARD"},
        {"TO_DATE month in any case", "SELECT TO_CHAR(TO_DATE('02apr1981','DDMONYYYY'),'YYYYMMDD') FROM DUAL", "19810402"},
        {"TO_DATE without a date part", "SELECT TO_CHAR(TO_DATE('13:05:03','HH24:MI:SS'),'YYYYMMDD') FROM DUAL", first_of_month},
        {"TO_DATE bad NLS parameter", "SELECT TO_DATE('17DEC1980','DDMONYYYY','NLS_DATE_LANGUAGE=Klingon') FROM DUAL", "ORA-12702"},
        {"TO_DATE bad month", "SELECT TO_DATE('17DXC1980','DDMONYYYY') FROM DUAL", "ORA-01843"},
        {"TO_DATE bad day", "SELECT TO_DATE('30FEB1981','DDMONYYYY') FROM DUAL", "ORA-01847"},
        {"TO_DATE not a number", "SELECT TO_DATE('XXDEC1980','DDMONYYYY') FROM DUAL", "ORA-01858"},
        {"TO_TIMESTAMP nine digits",
         "SELECT TO_CHAR(TO_TIMESTAMP('19OCT1993:13:05:03.123456789','DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American'),'FF9') FROM DUAL", "123456789"},
        {"TO_TIMESTAMP no digits", "SELECT TO_CHAR(TO_TIMESTAMP('19OCT1993:13:05:03','DDMONYYYY:HH24:MI:SS.FF'),'HH24MISSFF3') FROM DUAL", "130503000"},
        {"TO_TIMESTAMP time only", "SELECT TO_CHAR(TO_TIMESTAMP('13:05:03.5','HH24:MI:SS.FF'),'FF2') FROM DUAL", "50"},
        {"NUMTOYMINTERVAL", "SELECT EXTRACT(YEAR FROM NUMTOYMINTERVAL(27,'MONTH')) FROM DUAL", "2"},
        {"NUMTODSINTERVAL", "SELECT EXTRACT(DAY FROM NUMTODSINTERVAL(86401,'SECOND')) FROM DUAL", "1"},
        {"TRUNC of a date column", "SELECT ENAME FROM EMP WHERE TRUNC(\"HIREDATE\") = TO_DATE('22FEB1981','DDMONYYYY')", "WARD"},
        {"TRUNC of a number", "SELECT TRUNC(15.79, 1) FROM DUAL", "15.7"},
        {"TRUNC of SYSDATE", "SELECT TO_CHAR(TRUNC(SYSDATE),'HH24MISS') FROM DUAL", "000000"},
        {"MOD takes the dividend's sign", "SELECT MOD(-11, 4) FROM DUAL", "-3"},
        {"MOD by a negative", "SELECT MOD(11, -4) FROM DUAL", "3"},
        {"MOD by zero", "SELECT MOD(5, 0) FROM DUAL", "5"},
        {"BITAND", "SELECT BITAND(12, 10) FROM DUAL", "8"},
        {"INSTR with position and occurrence", "SELECT INSTR('CORPORATE FLOOR','OR', 3, 2) FROM DUAL", "14"},
        {"INSTR of SUBSTR as the catalogue query writes it", "SELECT INSTR(SUBSTR('NONUNIQUE',1,6),'UNIQUE') FROM DUAL", "0"},
        {"SUBSTR from the end", "SELECT SUBSTR('ABCDEFG', -3, 2) FROM DUAL", "EF"},
        {"SUBSTR from 0", "SELECT SUBSTR('ABC', 0, 1) FROM DUAL", "A"},
        {"TRANSLATE", "SELECT TRANSLATE('2KRW229', '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', '9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX') FROM DUAL", "9XXX999"},
        {"EXTRACT from a date", "SELECT EXTRACT(MONTH FROM HIREDATE) FROM EMP WHERE EMPNO = 7521", "2"},
        {"EXTRACT of seconds", "SELECT EXTRACT(SECOND FROM TO_TIMESTAMP('01JAN2000:00:00:07.25','DDMONYYYY:HH24:MI:SS.FF')) FROM DUAL", "7.25"},
        {"LOG with a base", "SELECT LOG(2, 8) FROM DUAL", "3"},
        {"SYSDATE", "SELECT TO_CHAR(SYSDATE, 'YYYY') FROM DUAL", this_year},
        {"the empty string is NULL", "SELECT count(*) FROM EMP WHERE '' IS NULL", "4"},
        {"concatenation skips NULL", "SELECT 'A' || NULL || COMM || 1.5 FROM EMP WHERE EMPNO = 7499", "A3001.5"},
        {"CHAR comes blank-padded", "SELECT '[' || CODE || ']' FROM EMP WHERE EMPNO = 7369", "[A  ]"},
        {"MINUS", "SELECT count(*) FROM (SELECT EMPNO FROM EMP MINUS SELECT 7369 FROM DUAL)", "3"},
        {"NVL and DECODE", "SELECT DECODE(NVL(COMM, -1), -1, 'NONE', 'SOME') FROM EMP WHERE EMPNO = 7369", "NONE"},
        {"CAST", "SELECT CAST('7' AS NUMBER(3)) + 1 FROM DUAL", "8"},
        {"DATE literal", "SELECT ENAME FROM EMP WHERE HIREDATE = DATE '1980-12-17'", "SMITH"},
        {"ROWID as the last select item", "SELECT length(ROWID) FROM EMP WHERE EMPNO = 7369", "18"},
        {"UNION ALL sub-queries", "SELECT count(*) FROM (SELECT EMPNO FROM EMP UNION ALL SELECT DEPTNO FROM HR.DEPT)", "5"},
        {"keyed read with NULL test",
         "SELECT ENAME FROM EMP WHERE ((\"EMPNO\"=7566)) AND ((\"COMM\"=NULL) OR ((\"COMM\" IS NULL ) AND ( NULL IS NULL )))", "JONES"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the rule name tells which one
    // failed. The cases share one session and one transaction, so a FOR UPDATE case keeps its row
    // lock without blocking the later ones.
    for (const Case& k : cases) EXPECT_EQ(answer(k.sql), k.expected) << k.rule << ": " << k.sql;
}

// The whole message is compared, with its final newline and the names filled in. The values are
// picked to cross a limit: 1000 has four digits for NUMBER(3), TOOLONG has 7 characters for
// VARCHAR2(5), and 7369 is already a key. In the PL/SQL case, column 7 is the first character
// after "BEGIN ", and the unquoted name comes back in upper case.
TEST_F(OciFront, SqliteErrorsComeBackAsOracleErrors) {
    struct Case {
        std::string sql;
        std::string text;
    } cases[] = {
        {"SELECT * FROM NOPE", "ORA-00942: table or view does not exist\n"},
        {"CREATE TABLE EMP (A NUMBER)", "ORA-00955: name is already used by an existing object\n"},
        {"SELECT NOPE FROM EMP", "ORA-00904: \"NOPE\": invalid identifier\n"},
        {"INSERT INTO EMP (EMPNO, ENAME) VALUES (7369, 'X')", "ORA-00001: unique constraint (SCOTT.PK_EMP) violated\n"},
        {"INSERT INTO EMP (EMPNO) VALUES (1)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"ENAME\")\n"},
        {"UPDATE EMP SET ENAME = NULL", "ORA-01407: cannot update (\"SCOTT\".\"EMP\".\"ENAME\") to NULL\n"},
        {"INSERT INTO T (N) VALUES (1000)", "ORA-01438: value larger than specified precision allowed for this column\n"},
        {"INSERT INTO T (S) VALUES ('TOOLONG')",
         "ORA-12899: value too large for column \"SCOTT\".\"T\".\"S\" (actual: 7, maximum: 5)\n"},
        {"INSERT INTO T (N) VALUES ('ABC')", "ORA-01722: invalid number\n"},
        {"SELECT * FROM EMP WHERE EMPNO = 1 garbage garbage", "ORA-00933: SQL command not properly ended\n"},
        {"SELEC * FROM EMP", "ORA-00900: invalid SQL statement\n"},
        {"SELECT * FROM EMP;", "ORA-00911: invalid character\n"},
        {"SELECT 'open FROM EMP", "ORA-01756: quoted string not properly terminated\n"},
        {"DROP SYNONYM NOPE", "ORA-01434: private synonym to be dropped does not exist\n"},
        {"BEGIN my_proc(1); END;", "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'MY_PROC' must be declared\n"},
    };
    for (const Case& k : cases) {
        Statement s(c_);
        // Preparing must succeed even for text such as "SELEC"; the error is due at execution.
        ASSERT_EQ(s.prepare(k.sql), OCI_SUCCESS);
        EXPECT_EQ(s.execute(1), OCI_ERROR) << k.sql;
        EXPECT_EQ(s.error_text(), k.text) << k.sql;
    }
}

// Row limiting came with Oracle 12. Under an 11.2 setting the words after the table name are left
// over, hence ORA-00933 instead of rows.
TEST_F(OciFront, FetchFirstNeedsRelease12) {
    // The session is closed before the release is changed and opened again afterwards, so that the
    // new one starts under the new setting. Reusing c_ leaves the final logoff to TearDown.
    logoff(&c_);
    set_setting(db_dir_, "server_release", "11.2.0.4.0");
    ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS);
    EXPECT_EQ(answer("SELECT * FROM EMP FETCH FIRST                   10 ROWS ONLY"), "ORA-00933");
}

// Tries all nine pairs of held and wanted mode. ROW SHARE and SHARE go together in either order,
// while EXCLUSIVE conflicts with all three, which makes five refusals and four successes.
TEST_F(OciFront, LockTableNowaitAgainstAHolderIsOra00054) {
    Connection other;
    ASSERT_EQ(logon(&other, "scott", "tiger", "ORCL"), OCI_SUCCESS);
    for (const char* mode : {"ROW SHARE", "SHARE", "EXCLUSIVE"}) {
        SCOPED_TRACE(mode);
        run_ok(c_, std::string("LOCK TABLE EMP IN ") + mode + " MODE NOWAIT");
        bool conflicts = std::string(mode) == "EXCLUSIVE";
        for (const char* want : {"ROW SHARE", "SHARE", "EXCLUSIVE"}) {
            Statement s(other);
            // NOWAIT is essential: both sessions run on this one thread, so a request that waited
            // would wait for a commit that could not come.
            sword status = s.run(std::string("LOCK TABLE \"SCOTT\".\"EMP\" IN ") + want + " MODE NOWAIT");
            // For example, SHARE held and ROW SHARE wanted succeeds, whereas SHARE held and
            // EXCLUSIVE wanted fails with 54.
            bool expect_conflict = conflicts || std::string(want) == "EXCLUSIVE";
            EXPECT_EQ(status, expect_conflict ? OCI_ERROR : OCI_SUCCESS) << want;
            if (expect_conflict) {
                EXPECT_EQ(s.error(), 54) << want;
            }
            // Gives back a lock that was granted, so that it neither affects the next wanted mode
            // nor stands in the way of c_ in the next round.
            ASSERT_EQ(OCITransRollback(other.svc, other.err, OCI_DEFAULT), OCI_SUCCESS);
        }
        if (conflicts) {
            // An exclusive table lock must also refuse the row locks of FOR UPDATE, not just other
            // LOCK TABLE statements.
            EXPECT_EQ(run_error(other, "SELECT * FROM EMP FOR UPDATE  NOWAIT"), 54);
        }
        ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS) << "the lock ends with the transaction";
        run_ok(other, "LOCK TABLE EMP IN EXCLUSIVE MODE NOWAIT");
        // Without this, the lock just taken would make c_ fail with NOWAIT in the next round.
        ASSERT_EQ(OCITransRollback(other.svc, other.err, OCI_DEFAULT), OCI_SUCCESS);
    }
    EXPECT_EQ(run_error(c_, "LOCK TABLE NOPE IN SHARE MODE"), 942);
    EXPECT_EQ(run_error(c_, "LOCK TABLE SALES partition (P9) IN SHARE MODE"), 2149);
    run_ok(c_, "LOCK TABLE SALES partition (P1) IN ROW SHARE MODE");
    logoff(&other);
}

// The order matters. The refused DELETE leaves the read-only transaction open, so the second SET
// TRANSACTION meets it and gives 1453. COMMIT WORK must end it before the serializable one can
// start, and ROLLBACK WORK must end that one before the TRUNCATE.
TEST_F(OciFront, SetTransactionCommitWorkAndTruncate) {
    run_ok(c_, "SET TRANSACTION READ ONLY");
    EXPECT_EQ(run_error(c_, "DELETE FROM EMP"), 1456);
    EXPECT_EQ(run_error(c_, "SET TRANSACTION READ ONLY"), 1453);
    run_ok(c_, "COMMIT WORK");
    run_ok(c_, "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
    run_ok(c_, "ROLLBACK WORK");

    Statement truncate(c_);
    ASSERT_EQ(truncate.run("TRUNCATE TABLE  SALES"), OCI_SUCCESS) << truncate.error_text();
    EXPECT_EQ(truncate.fncode(), 85);
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM SALES"), "0");
    EXPECT_EQ(run_error(c_, "TRUNCATE TABLE NOPE"), 942);
}

// GT keeps its rows until the session ends, GX until the transaction ends. One commit tells them
// apart: the count of GT stays 1 and that of GX falls from 1 to 0.
TEST_F(OciFront, GlobalTemporaryTablesKeepRowsPrivateToTheSession) {
    run_ok(c_, "CREATE  GLOBAL TEMPORARY TABLE GT(\"A\" DATE, \"N\" NUMBER(3) NOT NULL) ON COMMIT PRESERVE ROWS ");
    run_ok(c_, "CREATE GLOBAL TEMPORARY TABLE GX (N NUMBER) ON COMMIT DELETE ROWS");
    run_ok(c_, "INSERT INTO GT (N) VALUES (1)");
    run_ok(c_, "INSERT INTO GX (N) VALUES (1)");
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM GX"), "1");
    ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM GT"), "1") << "session rows stay";
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM GX"), "0") << "transaction rows go with the commit";
    Connection other;
    ASSERT_EQ(logon(&other, "scott", "tiger", "ORCL"), OCI_SUCCESS);
    EXPECT_EQ(query_value(other, "SELECT count(*) FROM GT"), "0") << "another session has its own rows";
    // N is left out and is NOT NULL, so the insert fails with 1400: the definition is shared
    // between sessions even though the rows are not. It also means that this session adds no row
    // of its own.
    EXPECT_EQ(run_error(other, "INSERT INTO GT (A) VALUES (SYSDATE)"), 1400);
    logoff(&other);
    // The expected text is two columns joined: "Y" for TEMPORARY and "SYS$SESSION" for DURATION.
    EXPECT_EQ(query_value(c_, "SELECT TEMPORARY || DURATION FROM USER_TABLES WHERE TABLE_NAME = 'GT'"), "YSYS$SESSION");
    // The session still has its row in GT, which keeps the table in use. The drop succeeds only
    // after the TRUNCATE has removed that row, so the next two statements cannot change places.
    EXPECT_EQ(run_error(c_, "DROP TABLE  GT"), 14452) << "in use";
    run_ok(c_, "TRUNCATE TABLE  GT");
    run_ok(c_, "DROP TABLE  GT");
    EXPECT_EQ(run_error(c_, "SELECT * FROM GT"), 942);
}

// Follows one row through insert, update by ROWID and delete by ROWID, all in one transaction that
// is not committed here. Each part needs the row the previous one left. The odd spacing and the
// quoted bind names belong to the shapes being tested.
TEST_F(OciFront, TheDmlShapesOfTheEngineRun) {
    Statement insert(c_);
    ASSERT_EQ(insert.prepare("INSERT  /*+ APPEND */  INTO EMP (\"EMPNO\",\"ENAME\",\"HIREDATE\") VALUES "
                             "(:\"EMPNO\",:\"ENAME\",TO_DATE(:\"HIREDATE\",'DDMONYYYY:HH24:MI:SS','NLS_DATE_LANGUAGE=American'))"),
              OCI_SUCCESS);
    double empno = 8000;
    char name[] = "NEW";
    // The two leading blanks are deliberate, as the date format has to accept them. The array is
    // longer than the text, and SQLT_STR stops at the terminating null.
    char date[30] = "  01JAN2001:10:20:30";
    ASSERT_EQ(insert.bind(":\"EMPNO\"", &empno, sizeof empno, SQLT_FLT), OCI_SUCCESS);
    // SQLT_CHR takes the length as given, so 3 leaves out the terminating null.
    ASSERT_EQ(insert.bind(":\"ENAME\"", name, 3, SQLT_CHR), OCI_SUCCESS);
    ASSERT_EQ(insert.bind(":\"HIREDATE\"", date, sizeof date, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(insert.execute(1), OCI_SUCCESS) << insert.error_text();

    Statement update(c_);
    // The row is changed only if SAL still has the value read before. A plain comparison is never
    // true for NULL, so the second branch covers an old value that was NULL. SAL_old appears twice
    // in the text, and the single bind by name below has to serve both places.
    ASSERT_EQ(update.prepare("UPDATE EMP SET \"SAL\"=:\"SAL\" WHERE  (ROWID=:hv) AND ((\"SAL\"=:\"SAL_old\") OR "
                             "((\"SAL\" IS NULL ) AND ( :\"SAL_old\" IS NULL )))"),
              OCI_SUCCESS);
    Statement rowid(c_);
    // A ROWID is 18 characters long here, plus one for the terminating null.
    char hv[19] = {};
    ASSERT_EQ(rowid.prepare("SELECT ROWID FROM EMP WHERE EMPNO = 8000"), OCI_SUCCESS);
    ASSERT_EQ(rowid.define(1, hv, sizeof hv, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(rowid.execute(1), OCI_SUCCESS);
    double sal = 99;
    double old_sal = 0;
    // An indicator of -1 binds NULL, and the 0 in old_sal is ignored. The insert did not set SAL,
    // so the IS NULL branch matches and one row is updated.
    sb2 old_null = -1;
    ASSERT_EQ(update.bind(":\"SAL\"", &sal, sizeof sal, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(update.bind(":hv", hv, sizeof hv, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(update.bind(":\"SAL_old\"", &old_sal, sizeof old_sal, SQLT_FLT, &old_null), OCI_SUCCESS);
    ASSERT_EQ(update.execute(1), OCI_SUCCESS) << update.error_text();
    EXPECT_EQ(update.row_count(), 1u);

    Statement remove(c_);
    ASSERT_EQ(remove.prepare("DELETE  FROM EMP  WHERE  ROWID=:hv"), OCI_SUCCESS);
    ASSERT_EQ(remove.bind(":hv", hv, sizeof hv, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(remove.execute(1), OCI_SUCCESS) << remove.error_text();
    EXPECT_EQ(remove.row_count(), 1u);
    // The same statement runs again with its bind still in place. The row is gone by now, and that
    // must be a success with a count of 0, not an error.
    ASSERT_EQ(remove.execute(1), OCI_SUCCESS);
    EXPECT_EQ(remove.row_count(), 0u) << "no row: count 0 with function code 9";
    EXPECT_EQ(remove.fncode(), OCI_FNCODE_DELETE);
}

}  // namespace
}  // namespace ocitest
