// The shapes of generated SQL pieces as the engine writes them into
// ZELGATE's WHERE clauses and whole-query statements: date and timestamp
// literals, day truncation, interval expressions, the Oracle forms of suite
// functions with their trailing blanks, a bound character constant and the
// CREATE words of a global temporary table.
#include <cstring>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// Each test starts with a logged-on connection c_ and table G with two committed rows, 'abc' and
// 'xyz'. The rows differ in every column, so a predicate can be checked by which S values it
// returns.
class OciGeneratedSql : public OciTest {
protected:
    // A failed assertion here makes GoogleTest skip the test body, yet TearDown still runs.
    void SetUp() override {
        OciTest::SetUp();
        make_standard_database();
        ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err);
        run_ok(c_, "CREATE TABLE G (S VARCHAR2(10), D DATE, TS TIMESTAMP(3), M INTERVAL YEAR(2) TO MONTH, "
                   "I INTERVAL DAY(2) TO SECOND(3), X NUMBER)");
        // The numbers are chosen to carry over into larger fields: 27 months is 2 years 3 months,
        // and 86401 seconds is 1 day and 1 second.
        run_ok(c_, "INSERT INTO G VALUES ('abc', TO_DATE('19OCT1993:13:05:03','DDMONYYYY:HH24:MI:SS'), "
                   "TO_TIMESTAMP('19OCT1993:13:05:03.5','DDMONYYYY:HH24:MI:SS.FF'), NUMTOYMINTERVAL(27,'MONTH'), "
                   "NUMTODSINTERVAL(86401,'SECOND'), 1000)");
        // This row has a date at midnight and no timestamp. Its 1.25 seconds lie below the 1.5
        // that a later predicate compares with.
        run_ok(c_, "INSERT INTO G VALUES ('xyz', TO_DATE('20OCT1993','DDMONYYYY'), NULL, NUMTOYMINTERVAL(3,'MONTH'), "
                   "NUMTODSINTERVAL(1.25,'SECOND'), 8)");
        ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS);
    }
    void TearDown() override {
        // The environment is null if logon never got as far as making one, and then there is
        // nothing to log off.
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    Connection c_;
};

TEST_F(OciGeneratedSql, ConverterPiecesSelectTheRowsTheyName) {
    // Equality on a date includes the time of day. TRUNC turns 19 October 13:05:03 into midnight
    // and so matches the bare day, while the untruncated D matches only a literal with the time.
    // For the same reason "greater than 19 October" returns both rows: 'abc' is 13 hours past that
    // midnight.
    const struct {
        const char* where;
        Rows expected;
    } cases[] = {
        {"TRUNC(\"D\")=TO_DATE('19OCT1993','DDMONYYYY','NLS_DATE_LANGUAGE=American')", {{"abc"}}},
        {"\"D\"=TO_DATE('  19OCT1993:13:05:03','DDMONYYYY:HH24:MI:SS','NLS_DATE_LANGUAGE=American')", {{"abc"}}},
        {"\"TS\"=TO_TIMESTAMP('  19OCT1993:13:05:03.5','DDMONYYYY:HH24:MI:SS.FF','NLS_DATE_LANGUAGE=American')",
         {{"abc"}}},
        {"\"D\">TO_DATE('19oct1993','DDMONYYYY','NLS_DATE_LANGUAGE=American')", {{"abc"}, {"xyz"}}},
        {"\"M\"=NUMTOYMINTERVAL(27,'MONTH')", {{"abc"}}},
        {"\"I\"=NUMTODSINTERVAL(86401,'SECOND')", {{"abc"}}},
        {"\"I\"<NUMTODSINTERVAL(1.5,'SECOND')", {{"xyz"}}},
        {"\"X\"=1000", {{"abc"}}},
    };
    // ORDER BY 1 fixes the row order, since the whole result is compared as a list.
    for (const auto& c : cases) {
        EXPECT_EQ(query_rows(c_, std::string("SELECT \"S\" FROM G WHERE ") + c.where + " ORDER BY 1"), c.expected)
            << c.where;
    }
    EXPECT_EQ(query_value(c_, "SELECT EXTRACT(SECOND FROM TO_TIMESTAMP('13:05:03.25','HH24:MI:SS.FF',"
                              "'NLS_DATE_LANGUAGE=American') ) FROM DUAL"),
              "3.25");
    // EXTRACT gives a number, so minute 05 reads back as "5"; the seconds above keep their
    // fraction.
    EXPECT_EQ(query_value(c_, "SELECT EXTRACT(MINUTE FROM TO_TIMESTAMP('13:05:03','HH24:MI:SS',"
                              "'NLS_DATE_LANGUAGE=American') ) FROM DUAL"),
              "5");
}

TEST_F(OciGeneratedSql, FunctionPiecesWithTheirTrailingBlanksRun) {
    Rows rows = query_rows(c_, "SELECT LOG(10,\"X\") , LOG(2,\"X\") , TRANSLATE(\"S\", 'ab', 'xy') , "
                               "EXTRACT(DAY FROM \"D\") , EXTRACT(MONTH FROM \"D\") , EXTRACT(YEAR FROM \"D\") , "
                               "EXTRACT(HOUR FROM \"TS\") , EXTRACT(MINUTE FROM \"TS\") , EXTRACT(SECOND FROM \"TS\")  "
                               "FROM G WHERE \"S\"='abc'");
    ASSERT_EQ(rows.size(), 1u);
    // The column count must hold before the columns are indexed below.
    ASSERT_EQ(rows[0].size(), 9u);
    // The embedded database computes logarithms in binary floating point.
    EXPECT_NEAR(std::stod(rows[0][0]), 3.0, 1e-12);
    // LOG takes the base first: log2 of 1000 is about 9.966, where log10 is 3.
    EXPECT_NEAR(std::stod(rows[0][1]), 9.965784284662087, 1e-12);
    // TRANSLATE maps a to x and b to y and leaves c alone, so 'abc' becomes "xyc". The seconds
    // keep the half of 03.5.
    EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 2, rows[0].end()),
              (std::vector<std::string>{"xyc", "19", "10", "1993", "13", "5", "3.5"}));
}

TEST_F(OciGeneratedSql, ABoundCharacterConstantSelectsByItsValue) {
    Statement s(c_);
    // The placeholder's name is quoted, so the bind below has to give it with both the colon and
    // the quotes.
    ASSERT_EQ(s.prepare("SELECT \"X\" FROM G WHERE \"S\"=:\"S\""), OCI_SUCCESS);
    char value[10] = {'x', 'y', 'z'};
    // The length limits the value to 3 of the buffer's 10 bytes; the zero bytes after it are not
    // part of the constant.
    ub2 length = 3;
    sb2 indicator = 0;
    double x = 0;
    ASSERT_EQ(s.bind(":\"S\"", value, sizeof value, SQLT_CHR, &indicator, &length), OCI_SUCCESS);
    // No separate fetch follows: executing with a count of 1 also brings the first row into x.
    ASSERT_EQ(s.define(1, &x, sizeof x, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(x, 8);
    // The same prepared statement with the next constant.
    std::memcpy(value, "abc", 3);
    // There is no new bind. The bound addresses are read again at execute, so value, length and
    // indicator must stay in place between runs. The length of 3 fits "abc" too.
    ASSERT_EQ(s.execute(1), OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(x, 1000);
}

TEST_F(OciGeneratedSql, TheCreateWordsOfAGlobalTemporaryTable) {
    run_ok(c_, "CREATE GLOBAL TEMPORARY TABLE GT (A NUMBER) ON COMMIT PRESERVE ROWS ");
    run_ok(c_, "INSERT INTO GT VALUES (1)");
    // The commit between insert and count is the point: under ON COMMIT DELETE ROWS the count
    // would be 0.
    ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM GT"), "1") << "rows preserved at commit";
}

}  // namespace
}  // namespace ocitest
