// Describe: what the parameter descriptors of a select list report for
// columns of every Oracle type and for expressions, names as Oracle folds
// them, and the identifier length limit.
#include <string>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// Compares what OCI reports about the columns of a select list with the values expected from
// Oracle. The function describe runs a query in describe-only mode and copies the attributes of
// each column into a plain struct that the tests compare and print. The fixture builds the
// database in SetUp but leaves the logon to each test, so that a test can first change settings
// such as the server release or the character sets.
struct Described {
    std::string name;
    ub2 type = 0;
    ub2 size = 0;
    sb2 precision = 0;
    sb1 scale = 0;
    ub1 nullable = 0;
    ub1 form = 0;
    ub1 char_used = 0;
    ub2 char_size = 0;
};

// Lets a failed comparison print the whole column. The one-byte fields are cast to int because a
// stream would print them as characters.
std::ostream& operator<<(std::ostream& out, const Described& d) {
    return out << d.name << " type " << d.type << " size " << d.size << " precision " << d.precision << " scale "
               << static_cast<int>(d.scale) << " null " << static_cast<int>(d.nullable) << " form "
               << static_cast<int>(d.form) << " char_used " << static_cast<int>(d.char_used) << " char_size "
               << d.char_size;
}

// The select list of a query, by a describe-only execute and one
// parameter descriptor per column, each freed after use.
std::vector<Described> describe(const Connection& c, const std::string& sql) {
    std::vector<Described> out;
    Statement s(c);
    // A failure is recorded and an empty vector returned: an ASSERT macro returns without a value
    // and cannot be used in a function that returns one.
    if (s.run(sql, 1, OCI_DESCRIBE_ONLY) != OCI_SUCCESS) {
        ADD_FAILURE() << sql << ": " << s.error_text();
        return out;
    }
    for (ub4 pos = 1; pos <= s.param_count(); ++pos) {
        OCIParam* p = nullptr;
        EXPECT_EQ(OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, reinterpret_cast<void**>(&p), pos), OCI_SUCCESS);
        Described d;
        OraText* name = nullptr;
        ub4 length = 0;
        OCIAttrGet(p, OCI_DTYPE_PARAM, &name, &length, OCI_ATTR_NAME, s.err);
        // The name comes as a pointer and a length, and it points into memory that belongs to the
        // descriptor, so it is copied before the descriptor is freed below.
        d.name.assign(reinterpret_cast<char*>(name), length);
        // OCIAttrGet writes through an untyped pointer, so each field's type must have the width
        // OCI uses for that attribute; scale, for example, is one byte where precision is two.
        OCIAttrGet(p, OCI_DTYPE_PARAM, &d.type, nullptr, OCI_ATTR_DATA_TYPE, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &d.size, nullptr, OCI_ATTR_DATA_SIZE, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &d.precision, nullptr, OCI_ATTR_PRECISION, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &d.scale, nullptr, OCI_ATTR_SCALE, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &d.nullable, nullptr, OCI_ATTR_IS_NULL, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &d.form, nullptr, OCI_ATTR_CHARSET_FORM, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &d.char_used, nullptr, OCI_ATTR_CHAR_USED, s.err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &d.char_size, nullptr, OCI_ATTR_CHAR_SIZE, s.err);
        EXPECT_EQ(OCIDescriptorFree(p, OCI_DTYPE_PARAM), OCI_SUCCESS);
        out.push_back(d);
    }
    return out;
}

class OciDescribe : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_two_schema_database();
    }
    void TearDown() override {
        // A test that failed to connect has no environment to log off.
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    void connect() { ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err); }
    Connection c_;
};

TEST_F(OciDescribe, ColumnsOfEveryTypeAnswerAsOracleDoes) {
    connect();
    // After the name come type, size, precision, scale, nullable, form, char_used and char_size.
    // Size counts bytes and char_size characters: 20 CHAR gives 80 bytes at four per character,
    // and NVARCHAR2(10) gives 20 at two, with form 2 for national types. Scale -127 marks a number
    // without a fixed scale, as for NUMBER and FLOAT. For INTERVAL DAY(4) TO SECOND(2), precision
    // holds the 4 and scale the 2.
    struct Case {
        const char* declared;
        Described expected;  // name is the column's
    } cases[] = {
        {"VARCHAR2(20)", {"C01", 1, 20, 0, 0, 1, 1, 0, 20}},
        {"VARCHAR2(20 BYTE)", {"C02", 1, 20, 0, 0, 1, 1, 0, 20}},
        {"VARCHAR2 (20 CHAR )", {"C03", 1, 80, 0, 0, 1, 1, 1, 20}},
        {"NVARCHAR2(10)", {"C04", 1, 20, 0, 0, 1, 2, 1, 10}},
        {"CHAR(5)", {"C05", 96, 5, 0, 0, 1, 1, 0, 5}},
        {"CHAR(5 CHAR)", {"C06", 96, 20, 0, 0, 1, 1, 1, 5}},
        {"NCHAR(10)", {"C07", 96, 20, 0, 0, 1, 2, 1, 10}},
        {"NUMBER(7,2) NOT NULL", {"C08", 2, 22, 7, 2, 0, 1, 0, 0}},
        {"NUMBER (5)", {"C09", 2, 22, 5, 0, 1, 1, 0, 0}},
        {"NUMBER", {"C10", 2, 22, 0, -127, 1, 1, 0, 0}},
        {"FLOAT", {"C11", 2, 22, 126, -127, 1, 1, 0, 0}},
        {"FLOAT(10)", {"C12", 2, 22, 10, -127, 1, 1, 0, 0}},
        {"BINARY_FLOAT", {"C13", 100, 4, 0, 0, 1, 1, 0, 0}},
        {"BINARY_DOUBLE", {"C14", 101, 8, 0, 0, 1, 1, 0, 0}},
        {"DATE", {"C15", 12, 7, 0, 0, 1, 1, 0, 0}},
        {"TIMESTAMP", {"C16", 187, 11, 0, 6, 1, 1, 0, 0}},
        {"TIMESTAMP(3)", {"C17", 187, 11, 0, 3, 1, 1, 0, 0}},
        {"TIMESTAMP(6) WITH TIME ZONE", {"C18", 188, 13, 0, 6, 1, 1, 0, 0}},
        {"TIMESTAMP WITH LOCAL TIME ZONE", {"C19", 232, 11, 0, 6, 1, 1, 0, 0}},
        {"INTERVAL YEAR(3) TO MONTH", {"C20", 189, 5, 3, 0, 1, 1, 0, 0}},
        {"INTERVAL DAY TO SECOND", {"C21", 190, 11, 2, 6, 1, 1, 0, 0}},
        {"INTERVAL DAY(4) TO SECOND(2)", {"C22", 190, 11, 4, 2, 1, 1, 0, 0}},
        {"RAW(16)", {"C23", 23, 16, 0, 0, 1, 1, 0, 0}},
        {"LONG", {"C24", 8, 0, 0, 0, 1, 1, 0, 0}},
        {"CLOB", {"C25", 112, 4000, 0, 0, 1, 1, 0, 0}},
        {"NCLOB", {"C26", 112, 4000, 0, 0, 1, 2, 0, 0}},
        {"BLOB", {"C27", 113, 4000, 0, 0, 1, 1, 0, 0}},
        {"ROWID", {"C28", 11, 10, 0, 0, 1, 1, 0, 0}},
        {"INTEGER", {"C29", 2, 22, 38, 0, 1, 1, 0, 0}},
    };
    std::string create = "CREATE TABLE ALLTYPES (";
    // Builds the column list from the table itself: a comma goes before each column except the
    // first, recognised by the open parenthesis at the end of the text.
    for (const Case& k : cases) create += std::string(create.back() == '(' ? "" : ", ") + k.expected.name + " " + k.declared;
    run_ok(c_, create + ")");
    // LONG RAW needs a table of its own, since a table can have only one LONG column and ALLTYPES
    // already has one; the last check of this test expects ORA-01754 for two.
    run_ok(c_, "CREATE TABLE LONGRAW (R LONG RAW)");
    std::vector<Described> got = describe(c_, "SELECT * FROM ALLTYPES");
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        const Described& e = cases[i].expected;
        const Described& g = got[i];
        // All nine fields are compared in one step, so a mismatch prints both columns whole, along
        // with the declared type.
        bool same = g.name == e.name && g.type == e.type && g.size == e.size && g.precision == e.precision &&
                    g.scale == e.scale && g.nullable == e.nullable && g.form == e.form && g.char_used == e.char_used &&
                    g.char_size == e.char_size;
        EXPECT_TRUE(same) << cases[i].declared << "\n  got      " << g << "\n  expected " << e;
    }
    std::vector<Described> long_raw = describe(c_, "SELECT R FROM LONGRAW");
    ASSERT_EQ(long_raw.size(), 1u);
    EXPECT_EQ(long_raw[0].type, 24);
    EXPECT_EQ(run_error(c_, "CREATE TABLE TWO_LONGS (A LONG, B LONG RAW)"), 1754);
}

TEST_F(OciDescribe, ExpressionsAnswerAsOracleDoes) {
    connect();
    run_ok(c_, "CREATE TABLE T (D DATE, N NUMBER(10), S VARCHAR2(30))");
    // An expression without an alias is named by its own text in upper case with the blanks
    // removed: MOD(N, 3) becomes MOD(N,3), while t.n is just N. A bare NULL describes as a
    // VARCHAR2 of size 0, a literal as a CHAR of its length, and UPPER(S) keeps the 30 bytes of S.
    struct Expected {
        const char* name;
        ub2 type;
        ub2 size;
        sb2 precision;
        sb1 scale;
    } expected[] = {
        {"'SYNONYM'", 96, 7, 0, 0},       {"X", 1, 0, 0, 0},
        {"COUNT(*)", 2, 22, 0, -127},     {"POS", 2, 22, 0, -127},
        {"ROWID", 11, 10, 0, 0},          {"TO_DATE('01012000','DDMMYYYY')", 12, 7, 0, 0},
        {"TRUNC(D)", 12, 7, 0, 0},        {"NUMTOYMINTERVAL(1,'YEAR')", 189, 5, 9, 0},
        {"SYSDATE", 12, 7, 0, 0},         {"N", 2, 22, 10, 0},
        {"UP", 1, 30, 0, 0},              {"MOD(N,3)", 2, 22, 0, -127},
    };
    // COUNT(*) stands beside plain columns, so those are listed in GROUP BY. The table stays
    // empty, as a describe needs no rows.
    std::vector<Described> got = describe(c_,
        "SELECT 'SYNONYM', NULL as X, COUNT(*), INSTR(S, 'a') pos, ROWID, TO_DATE('01012000','DDMMYYYY'), "
        "TRUNC(D), NUMTOYMINTERVAL(1,'YEAR'), SYSDATE, t.n, UPPER(S) \"UP\", MOD(N, 3) FROM T t GROUP BY ROWID, D, N, S");
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name) << i;
        EXPECT_EQ(got[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(got[i].size, expected[i].size) << expected[i].name;
        EXPECT_EQ(got[i].precision, expected[i].precision) << expected[i].name;
        EXPECT_EQ(got[i].scale, expected[i].scale) << expected[i].name;
    }
}

TEST_F(OciDescribe, UnquotedNamesFoldToUpperCaseAndQuotedOnesStayAsWritten) {
    connect();
    run_ok(c_, "create table mixed (lower_col number, \"Exact Case\" number)");
    std::vector<Described> got = describe(c_, "SELECT * FROM MIXED");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "LOWER_COL");
    EXPECT_EQ(got[1].name, "Exact Case");
    // The alias is unquoted and folds to upper case, and Mixed folds to the same MIXED that the
    // table was created as.
    EXPECT_EQ(describe(c_, "select \"Exact Case\" as renamed from Mixed")[0].name, "RENAMED");
    EXPECT_EQ(run_error(c_, "SELECT * FROM \"mixed\""), 942) << "a quoted name is exact";
    // The table created as mixed is stored as MIXED, so this name is taken and gives ORA-00955.
    EXPECT_EQ(run_error(c_, "CREATE TABLE MIXED (A NUMBER)"), 955);
}

TEST_F(OciDescribe, IdentifiersAreLimitedTo30BytesBefore12Point2And128After) {
    // The release is set before the logon, and the 30-byte limit is then expected on the new
    // connection.
    set_setting(db_dir_, "server_release", "12.1.0.2.0");
    connect();
    std::string name31(31, 'A');
    std::string name30(30, 'A');
    EXPECT_EQ(run_error(c_, "CREATE TABLE " + name31 + " (N NUMBER)"), 972);
    // A describe is enough to have an overlong alias refused; the query need not run.
    EXPECT_EQ(run_error(c_, "SELECT 1 AS " + name31 + " FROM DUAL", OCI_DESCRIBE_ONLY), 972);
    run_ok(c_, "CREATE TABLE " + name30 + " (N NUMBER)");
    // The session is closed before the release changes, and c_ is then used for a fresh logon
    // under the new one.
    logoff(&c_);
    set_setting(db_dir_, "server_release", "19.3.0.0.0");
    connect();
    // The same 31-byte name that was refused above is now accepted; the limit is 128, so the alias
    // of 129 still fails.
    run_ok(c_, "CREATE TABLE " + name31 + " (N NUMBER)");
    EXPECT_EQ(run_error(c_, "SELECT 1 AS " + std::string(129, 'B') + " FROM DUAL", OCI_DESCRIBE_ONLY), 972);
}

TEST_F(OciDescribe, TheNationalCharacterSetSetsNationalSizes) {
    set_setting(db_dir_, "ncharset", "UTF8");
    set_setting(db_dir_, "charset", "WE8ISO8859P1");
    connect();
    run_ok(c_, "CREATE TABLE N (A NCHAR(10), B VARCHAR2(10 CHAR))");
    std::vector<Described> got = describe(c_, "SELECT * FROM N");
    ASSERT_EQ(got.size(), 2u);
    // NCHAR(10) takes 30 bytes at three per character in UTF8, where the type table above expects
    // 20 for the same declaration.
    EXPECT_EQ(got[0].size, 30);
    EXPECT_EQ(got[0].char_size, 10);
    EXPECT_EQ(got[1].size, 10) << "one byte per character in WE8ISO8859P1";
}

}  // namespace
}  // namespace ocitest
