// Tables as CREATE TABLE makes them: defaults, checks and foreign keys with
// Oracle's errors, list partitions, views with column lists, INSERT from a
// query, row limits with offsets, and the ROWID and time-zone descriptors.
#include <cstring>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// Creates tables and views as SCOTT and checks what follows from their definitions: stored values,
// ORA error numbers and texts, catalogue rows and column descriptions. Each test makes its own
// objects on the connection c_, opened by SetUp on a database with two schemas. Writing and
// reading share that session, so the rows need no COMMIT to be seen.
class OciDdl : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_two_schema_database();
        ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err);
    }
    void TearDown() override {
        // SetUp may have stopped before the logon, so there may be nothing to log off.
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    Connection c_;
};

TEST_F(OciDdl, DefaultsChecksAndForeignKeysAnswerAsOracle) {
    run_ok(c_, "CREATE TABLE DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14) DEFAULT 'NONE')");
    run_ok(c_, "CREATE TABLE EMP (EMPNO NUMBER(4) PRIMARY KEY, SAL NUMBER(7,2) CONSTRAINT CK_SAL CHECK (SAL > 0), "
               "DEPTNO NUMBER(2) CONSTRAINT FK_DEPT REFERENCES DEPT, CODE CHAR(3) DEFAULT 'X')");
    run_ok(c_, "INSERT INTO DEPT (DEPTNO) VALUES (10)");
    EXPECT_EQ(query_value(c_, "SELECT DNAME FROM DEPT"), "NONE");
    run_ok(c_, "INSERT INTO EMP (EMPNO, SAL, DEPTNO) VALUES (1, 10, 10)");
    // CODE is CHAR(3), so the default 'X' is padded with two blanks; the brackets make them
    // visible in the result.
    EXPECT_EQ(query_value(c_, "SELECT '[' || CODE || ']' FROM EMP"), "[X  ]") << "a default is stored as the column keeps it";
    // The cases build on the rows above: department 10 and employee 1 who belongs to it. Each
    // breaks a single rule. The second leaves SAL null, and a check on null is not false, so it
    // passes and the missing parent 99 is what fails. The last repeats EMPNO 1. A null text marks
    // an error whose constraint name cannot be known in advance.
    struct Case {
        const char* sql;
        const char* text;
    } cases[] = {
        {"INSERT INTO EMP (EMPNO, SAL) VALUES (2, -1)", "ORA-02290: check constraint (SCOTT.CK_SAL) violated\n"},
        {"INSERT INTO EMP (EMPNO, DEPTNO) VALUES (3, 99)",
         "ORA-02291: integrity constraint (SCOTT.FK_DEPT) violated - parent key not found\n"},
        {"DELETE FROM DEPT", "ORA-02292: integrity constraint (SCOTT.FK_DEPT) violated - child record found\n"},
        {"INSERT INTO EMP (EMPNO) VALUES (1)", nullptr},
    };
    for (const Case& k : cases) {
        Statement s(c_);
        ASSERT_EQ(s.run(k.sql), OCI_ERROR) << k.sql;
        if (k.text) {
            EXPECT_EQ(s.error_text(), k.text) << k.sql;
        } else {
            // EMP's primary key was declared without a name, so the message for ORA-00001 carries
            // a generated one; the test fixes just its SYS_C prefix.
            EXPECT_EQ(s.error(), 1) << "an unnamed key is named by the system";
            EXPECT_NE(s.error_text().find("(SCOTT.SYS_C"), std::string::npos) << s.error_text();
        }
    }
    // REFERENCES DEPT gave no column, and the catalogue must show that it was resolved to PK_DEPT.
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'EMP' AND CONSTRAINT_TYPE = 'R' "
                              "AND R_CONSTRAINT_NAME = 'PK_DEPT'"),
              "1");
    // One error for each faulty definition: no length, a length over the limit, a precision over
    // 38, an unknown type, a repeated column and a second primary key. The name BAD can be reused
    // because none of these statements creates the table.
    EXPECT_EQ(run_error(c_, "CREATE TABLE BAD (A VARCHAR2)"), 906);
    EXPECT_EQ(run_error(c_, "CREATE TABLE BAD (A VARCHAR2(5000))"), 910);
    EXPECT_EQ(run_error(c_, "CREATE TABLE BAD (A NUMBER(40))"), 1727);
    EXPECT_EQ(run_error(c_, "CREATE TABLE BAD (A WIDGET)"), 902);
    EXPECT_EQ(run_error(c_, "CREATE TABLE BAD (A NUMBER, A NUMBER)"), 957);
    EXPECT_EQ(run_error(c_, "CREATE TABLE BAD (A NUMBER PRIMARY KEY, B NUMBER PRIMARY KEY)"), 2260);
    // The names are quoted, with no blank between the table name and the parenthesis, and the
    // tablespace must be recorded.
    run_ok(c_, "CREATE TABLE \"T\"(\"A\" CHAR(10)) TABLESPACE USERS");
    EXPECT_EQ(query_value(c_, "SELECT TABLESPACE_NAME FROM USER_TABLES WHERE TABLE_NAME = 'T'"), "USERS");
}

TEST_F(OciDdl, ListPartitionsAndPartitionedWrites) {
    run_ok(c_, "CREATE TABLE REGIONS (R VARCHAR2(5), N NUMBER) PARTITION BY LIST (R) "
               "(PARTITION EAST VALUES ('E', 'NE'), PARTITION WEST VALUES ('W'), PARTITION OTHER VALUES (DEFAULT))");
    // E and NE fall into EAST and W into WEST. S and X are in no list, so the DEFAULT partition
    // OTHER takes them, which gives two rows each for EAST and OTHER.
    for (const char* r : {"E", "NE", "W", "S", "X"}) run_ok(c_, std::string("INSERT INTO REGIONS VALUES ('") + r + "', 1)");
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM REGIONS partition (EAST)"), "2");
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM REGIONS partition (OTHER)"), "2");
    // Touches just the W row. The sum over all five rows is then 1 + 1 + 2 + 1 + 1 = 6.
    run_ok(c_, "UPDATE REGIONS partition (WEST) SET N = 2");
    EXPECT_EQ(query_value(c_, "SELECT sum(N) FROM REGIONS"), "6");
    // The partition and the WHERE clause both apply: OTHER holds S and X, S goes, and four of the
    // five rows remain.
    run_ok(c_, "DELETE FROM REGIONS partition (OTHER) WHERE R = 'S'");
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM REGIONS"), "4");
    // For a list partition HIGH_VALUE is the text of its value list, with quotes and commas.
    EXPECT_EQ(query_rows(c_, "SELECT PARTITION_NAME, HIGH_VALUE FROM USER_TAB_PARTITIONS WHERE TABLE_NAME = 'REGIONS' "
                             "ORDER BY PARTITION_POSITION"),
              (Rows{{"EAST", "'E', 'NE'"}, {"WEST", "'W'"}, {"OTHER", "DEFAULT"}}));
}

TEST_F(OciDdl, ViewsWithColumnListsAndReplacement) {
    run_ok(c_, "CREATE TABLE EMP (EMPNO NUMBER(4), ENAME VARCHAR2(10))");
    run_ok(c_, "INSERT INTO EMP VALUES (1, 'A')");
    run_ok(c_, "CREATE VIEW V (ID, NAME) AS SELECT EMPNO, ENAME FROM EMP");
    EXPECT_EQ(query_rows(c_, "SELECT ID, NAME FROM V"), (Rows{{"1", "A"}}));
    // Without OR REPLACE an existing name is refused with ORA-00955.
    EXPECT_EQ(run_error(c_, "CREATE VIEW V AS SELECT * FROM EMP"), 955);
    // Replacing drops the old column list together with the old query, so SELECT * now returns one
    // column.
    run_ok(c_, "CREATE OR REPLACE VIEW V AS SELECT ENAME FROM EMP WITH READ ONLY");
    EXPECT_EQ(query_rows(c_, "SELECT * FROM V"), (Rows{{"A"}}));
    // WITH READ ONLY makes the insert fail with ORA-01732.
    EXPECT_EQ(run_error(c_, "INSERT INTO V VALUES ('B')"), 1732);
    // Two column names for a query of one column give ORA-01730.
    EXPECT_EQ(run_error(c_, "CREATE VIEW W (A, B) AS SELECT ENAME FROM EMP"), 1730);
}

TEST_F(OciDdl, InsertFromAQueryConvertsEveryValue) {
    run_ok(c_, "CREATE TABLE SRC (N NUMBER, S VARCHAR2(10))");
    // The value has three decimals so that the copy into NUMBER(5,2) must round it to 1.24; the
    // string is padded to CHAR(4) on the way.
    run_ok(c_, "INSERT INTO SRC VALUES (1.239, 'ab')");
    run_ok(c_, "INSERT INTO SRC VALUES (2, 'cd')");
    run_ok(c_, "CREATE TABLE DST (N NUMBER(5,2), C CHAR(4))");
    Statement s(c_);
    ASSERT_EQ(s.run("INSERT INTO DST (N, C) SELECT N, S FROM SRC WHERE N > 0"), OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(s.row_count(), 2u);
    EXPECT_EQ(query_rows(c_, "SELECT N, '[' || C || ']' FROM DST ORDER BY N"), (Rows{{"1.24", "[ab  ]"}, {"2", "[cd  ]"}}));
    // NUMBER(5,2) leaves three digits before the point, so its largest value is 999.99 and 1000
    // gives ORA-01438.
    EXPECT_EQ(run_error(c_, "INSERT INTO DST SELECT 1000, 'x' FROM DUAL"), 1438);
}

TEST_F(OciDdl, OffsetAndFetchNextLimitRows) {
    run_ok(c_, "CREATE TABLE N (V NUMBER)");
    for (int v = 1; v <= 5; ++v) run_ok(c_, "INSERT INTO N VALUES (" + std::to_string(v) + ")");
    // Skips the 1 and takes the next two rows. ORDER BY makes the result definite, as a limit
    // without it could pick other rows.
    EXPECT_EQ(query_rows(c_, "SELECT V FROM N ORDER BY V OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY"), (Rows{{"2"}, {"3"}}));
    // With no FETCH clause the rest of the rows follow, here 4 and 5; in the next query ROW
    // without a number means one row.
    EXPECT_EQ(query_rows(c_, "SELECT V FROM N ORDER BY V OFFSET 3 ROWS"), (Rows{{"4"}, {"5"}}));
    EXPECT_EQ(query_rows(c_, "SELECT V FROM N ORDER BY V DESC FETCH FIRST ROW ONLY"), (Rows{{"5"}}));
}

TEST_F(OciDdl, RowidAndTimeZoneDescriptors) {
    run_ok(c_, "CREATE TABLE T (ID NUMBER, TZ TIMESTAMP(2) WITH TIME ZONE)");
    run_ok(c_, "INSERT INTO T VALUES (7, TIMESTAMP '2020-05-06 07:08:09.5')");
    void* rowid = nullptr;
    void* stamp = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(c_.env, &rowid, OCI_DTYPE_ROWID, 0, nullptr), OCI_SUCCESS);
    ASSERT_EQ(OCIDescriptorAlloc(c_.env, &stamp, OCI_DTYPE_TIMESTAMP_TZ, 0, nullptr), OCI_SUCCESS);
    Statement q(c_);
    ASSERT_EQ(q.prepare("SELECT ROWID, TZ FROM T"), OCI_SUCCESS);
    // For descriptor types the define takes the address of the descriptor pointer and the size of
    // a pointer, not the descriptor itself, so both descriptors are allocated beforehand.
    ASSERT_EQ(q.define(1, &rowid, sizeof(void*), SQLT_RDD), OCI_SUCCESS);
    ASSERT_EQ(q.define(2, &stamp, sizeof(void*), SQLT_TIMESTAMP_TZ), OCI_SUCCESS);
    ASSERT_EQ(q.execute(1), OCI_SUCCESS) << q.error_text();
    ub1 hour = 0, minute = 0, second = 0;
    ub4 fraction = 0;
    ASSERT_EQ(OCIDateTimeGetTime(c_.env, c_.err, static_cast<OCIDateTime*>(stamp), &hour, &minute, &second, &fraction),
              OCI_SUCCESS);
    EXPECT_EQ(std::vector<int>({hour, minute, second}), std::vector<int>({7, 8, 9}));
    // The fraction is in nanoseconds, so the .5 of the literal reads as 500000000.
    EXPECT_EQ(fraction, 500000000u);
    Statement lookup(c_);
    ASSERT_EQ(lookup.prepare("SELECT ID FROM T WHERE ROWID = :R"), OCI_SUCCESS);
    // The descriptor filled by the first query is bound back as the key of the second, so it must
    // not be freed before the lookup has run.
    ASSERT_EQ(lookup.bind(":R", &rowid, sizeof(void*), SQLT_RDD), OCI_SUCCESS);
    double id = 0;
    ASSERT_EQ(lookup.define(1, &id, sizeof id, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(lookup.execute(1), OCI_SUCCESS) << lookup.error_text();
    EXPECT_EQ(id, 7);
    EXPECT_EQ(OCIDescriptorFree(rowid, OCI_DTYPE_ROWID), OCI_SUCCESS);
    EXPECT_EQ(OCIDescriptorFree(stamp, OCI_DTYPE_TIMESTAMP_TZ), OCI_SUCCESS);
}

TEST_F(OciDdl, JoinsDescribeTheirColumnsFromTheirTables) {
    run_ok(c_, "CREATE TABLE A (ID NUMBER(3), NAME VARCHAR2(7))");
    run_ok(c_, "CREATE TABLE HR.B (ID NUMBER(3), AMOUNT NUMBER(8,2) NOT NULL)");
    run_ok(c_, "INSERT INTO A VALUES (1, 'x')");
    run_ok(c_, "INSERT INTO HR.B VALUES (1, 2.5)");
    Statement s(c_);
    ASSERT_EQ(s.run("SELECT a.NAME, b.AMOUNT, b.* FROM A a JOIN HR.B b ON a.ID = b.ID", 1, OCI_DESCRIBE_ONLY), OCI_SUCCESS)
        << s.error_text();
    ASSERT_EQ(s.param_count(), 4u);
    // The star adds both columns of B after the two named ones: NAME, AMOUNT, ID, AMOUNT. A NUMBER
    // reports 22 bytes whatever its precision, and AMOUNT is not nullable in both places because
    // HR.B declares it NOT NULL.
    struct Expected {
        ub2 size;
        sb2 precision;
        ub1 nullable;
    } expected[] = {{7, 0, 1}, {22, 8, 0}, {22, 3, 1}, {22, 8, 0}};
    // Parameter positions start at 1 and the array at 0, hence pos - 1 below.
    for (ub4 pos = 1; pos <= 4; ++pos) {
        OCIParam* p = nullptr;
        ASSERT_EQ(OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, reinterpret_cast<void**>(&p), pos), OCI_SUCCESS);
        ub2 size = 0;
        sb2 precision = 0;
        ub1 nullable = 0;
        OCIAttrGet(p, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &nullable, nullptr, OCI_ATTR_IS_NULL, s.err);
        EXPECT_EQ(size, expected[pos - 1].size) << pos;
        EXPECT_EQ(precision, expected[pos - 1].precision) << pos;
        EXPECT_EQ(nullable, expected[pos - 1].nullable) << pos;
        OCIDescriptorFree(p, OCI_DTYPE_PARAM);
    }
    // The same join written with a comma and a WHERE clause, this time fetching the row.
    EXPECT_EQ(query_rows(c_, "SELECT a.NAME, b.AMOUNT FROM A a, HR.B b WHERE a.ID = b.ID"), (Rows{{"x", "2.5"}}));
}

}  // namespace
}  // namespace ocitest
