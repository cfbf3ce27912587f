// Array DML over row offsets, and array fetches: cumulative counts, the
// short last batch, cancel, truncation, and the row layout of the client
// layer (2-byte indicators and lengths at the start of 8-byte slots).
#include <cstdlib>
#include <cstring>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// The client layer's row arrays: a value slot of `width` bytes, and an
// 8-byte slot each for the indicator and the length, per row.
struct RowArray {
    // The vectors start zeroed, so each indicator and length reads 0 until a test or a fetch
    // writes it.
    RowArray(ub4 rows, ub4 width) : width(width), values(rows * width), indicators(rows), lengths(rows) {}
    char* value(ub4 row) { return values.data() + row * width; }
    // The elements are 8 bytes wide, so the 2-byte fields of neighbouring rows lie 8 bytes apart.
    // That distance is the skip of 8 given to the bind and define calls.
    sb2& indicator(ub4 row) { return *reinterpret_cast<sb2*>(&indicators[row]); }
    ub2& length(ub4 row) { return *reinterpret_cast<ub2*>(&lengths[row]); }
    ub4 width;
    std::vector<char> values;
    std::vector<uint64_t> indicators;
    std::vector<uint64_t> lengths;
};

class OciArrays : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_two_schema_database();
        ASSERT_EQ(logon(&c_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(c_.err);
        run_ok(c_, "CREATE TABLE EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10))");
    }
    void TearDown() override {
        // gtest runs TearDown even when an assertion in SetUp failed, so there may be no
        // connection to close. The logoff comes before the base class takes down its part.
        if (c_.env) logoff(&c_);
        OciTest::TearDown();
    }
    // Binds EMPNO (type 4) and ENAME (type 1 with lengths) from 10-row arrays.
    void bind_rows(Statement& s, double* numbers, RowArray& names) {
        ASSERT_EQ(s.bind(":\"EMPNO\"", numbers, sizeof(double), SQLT_FLT), OCI_SUCCESS);
        // The skips are the distances from one row to the next for value, indicator, length and
        // return code. No indicator or length array was bound for the numbers, so only the first
        // one has an effect here.
        ASSERT_EQ(OCIBindArrayOfStruct(s.last_bind, s.err, sizeof(double), 8, 8, 0), OCI_SUCCESS);
        ASSERT_EQ(s.bind(":\"ENAME\"", names.value(0), static_cast<sb4>(names.width), SQLT_CHR, &names.indicator(0),
                         &names.length(0)),
                  OCI_SUCCESS);
        // With a width of 16, row 3 takes its value from byte 48 of the values and its indicator
        // and length from byte 24 of their arrays.
        ASSERT_EQ(OCIBindArrayOfStruct(s.last_bind, s.err, names.width, 8, 8, 0), OCI_SUCCESS);
    }
    Connection c_;
};

TEST_F(OciArrays, ArrayInsertStopsAtTheFailingRowAndGoesOnFromTheNextOffset) {
    run_ok(c_, "INSERT INTO EMP (EMPNO, ENAME) VALUES (102, 'THERE')");
    constexpr ub4 kRows = 10;
    double numbers[kRows];
    RowArray names(kRows, 16);
    for (ub4 r = 0; r < kRows; ++r) {
        numbers[r] = 100 + r;  // row 3 (offset 2) is 102, which is there already
        std::snprintf(names.value(r), 16, "N%u", r);
        names.length(r) = static_cast<ub2>(std::strlen(names.value(r)));
        names.indicator(r) = 0;
    }
    Statement s(c_);
    ASSERT_EQ(s.prepare("INSERT  INTO EMP (\"EMPNO\",\"ENAME\") VALUES (:\"EMPNO\",:\"ENAME\")"), OCI_SUCCESS);
    bind_rows(s, numbers, names);

    // The client layer's loop: the iteration count stays 10, the offset moves past a failing row.
    std::vector<ub4> counts;
    std::vector<sb4> errors;
    ub4 offset = 0;
    // The iteration count is the end index and not a number of rows. The first pass inserts
    // offsets 0 and 1, fails at 2 and sets offset to 0 + 2 + 1 = 3. The second pass inserts
    // offsets 3 to 9, counts 7 and ends the loop. With the row that was there before, the table
    // holds 2 + 7 + 1 = 10.
    while (offset < kRows) {
        // The error is captured right after the execute, then the count is read.
        sword status = s.execute(kRows, offset);
        std::string text = s.error_text();
        sb4 code = s.error();
        counts.push_back(s.row_count());
        if (status == OCI_SUCCESS) break;
        ASSERT_EQ(status, OCI_ERROR);
        errors.push_back(code);
        EXPECT_EQ(text, "ORA-00001: unique constraint (SCOTT.PK_EMP) violated\n");
        // The row count covers only the rows this call inserted before the failure, so one more is
        // added to step over the failing row itself.
        offset += counts.back() + 1;
    }
    EXPECT_EQ(counts, (std::vector<ub4>{2, 7}));
    EXPECT_EQ(errors, (std::vector<sb4>{1}));
    EXPECT_EQ(query_value(c_, "SELECT count(*) FROM EMP"), "10");
    EXPECT_EQ(query_value(c_, "SELECT ENAME FROM EMP WHERE EMPNO = 102"), "THERE");
    EXPECT_EQ(query_value(c_, "SELECT ENAME FROM EMP WHERE EMPNO = 109"), "N9");
}

TEST_F(OciArrays, ArrayUpdateAndDeleteCountTheRowsTheyTouch) {
    run_ok(c_, "INSERT INTO EMP (EMPNO) VALUES (1)");
    run_ok(c_, "INSERT INTO EMP (EMPNO) VALUES (2)");
    // Key 5 matches no row, which is not an error but adds nothing to the count. All three keys
    // update 2 rows, offsets 1 and 2 (keys 5 and 2) update 1, and the delete with the first two
    // keys removes 1.
    double keys[3] = {1, 5, 2};
    Statement update(c_);
    ASSERT_EQ(update.prepare("UPDATE EMP SET ENAME = 'X' WHERE EMPNO = :K"), OCI_SUCCESS);
    ASSERT_EQ(update.bind(":K", keys, sizeof(double), SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(update.execute(3), OCI_SUCCESS) << update.error_text();
    EXPECT_EQ(update.row_count(), 2u);
    EXPECT_EQ(update.fncode(), OCI_FNCODE_UPDATE);
    ASSERT_EQ(update.execute(3, 1), OCI_SUCCESS);
    EXPECT_EQ(update.row_count(), 1u) << "rows [1, 3) only";

    Statement remove(c_);
    ASSERT_EQ(remove.prepare("DELETE FROM EMP WHERE EMPNO = :K"), OCI_SUCCESS);
    ASSERT_EQ(remove.bind(":K", keys, sizeof(double), SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(remove.execute(2), OCI_SUCCESS);
    EXPECT_EQ(remove.row_count(), 1u);
    EXPECT_EQ(remove.fncode(), OCI_FNCODE_DELETE);
}

TEST_F(OciArrays, ZeroSkipsBindTheSameValueForEveryRow) {
    double number[3] = {0, 1, 2};
    // The bind below passes length 4, which leaves out the terminating zero of this 5-byte array.
    char constant[] = "SAME";
    Statement s(c_);
    ASSERT_EQ(s.prepare("INSERT INTO EMP (EMPNO, ENAME) VALUES (:N, :C)"), OCI_SUCCESS);
    ASSERT_EQ(s.bind(":N", number, sizeof(double), SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(s.bind(":C", constant, 4, SQLT_CHR), OCI_SUCCESS);
    // With a value skip of 0, every row reads the same address. :N has no such call, and its rows
    // follow each other at the size given in its bind.
    ASSERT_EQ(OCIBindArrayOfStruct(s.last_bind, s.err, 0, 0, 0, 0), OCI_SUCCESS);
    ASSERT_EQ(s.execute(3), OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(query_rows(c_, "SELECT DISTINCT ENAME FROM EMP"), (Rows{{"SAME"}}));
    EXPECT_EQ(s.row_count(), 3u);
}

class OciFetch : public OciArrays {
protected:
    void SetUp() override {
        OciArrays::SetUp();
        Statement s(c_);
        // :N stands twice in the statement but is bound once: a bind by name serves both places.
        // Row 7 becomes EMPNO 7 and ENAME 'E7'.
        ASSERT_EQ(s.prepare("INSERT INTO EMP (EMPNO, ENAME) VALUES (:N, 'E' || :N)"), OCI_SUCCESS);
        std::vector<double> numbers(kRows);
        for (ub4 r = 0; r < kRows; ++r) numbers[r] = r + 1;
        ASSERT_EQ(s.bind(":N", numbers.data(), sizeof(double), SQLT_FLT), OCI_SUCCESS);
        ASSERT_EQ(s.execute(kRows), OCI_SUCCESS) << s.error_text();
        // One test reads these rows through a second connection, which would not see them without
        // the commit.
        ASSERT_EQ(OCITransCommit(c_.svc, c_.err, OCI_DEFAULT), OCI_SUCCESS);
    }
    // Two and a half batches of 100, so the third fetch in the counting test comes up short.
    static constexpr ub4 kRows = 250;
};

TEST_F(OciFetch, CountsAreCumulativeAndTheShortLastBatchComesWithNoData) {
    Statement s(c_);
    ASSERT_EQ(s.prepare("SELECT EMPNO FROM EMP ORDER BY EMPNO"), OCI_SUCCESS);
    std::vector<double> values(100);
    RowArray slots(100, 8);
    ASSERT_EQ(s.define(1, values.data(), sizeof(double), SQLT_FLT, &slots.indicator(0)), OCI_SUCCESS);
    ASSERT_EQ(OCIDefineArrayOfStruct(s.last_define, s.err, sizeof(double), 8, 8, 0), OCI_SUCCESS);
    // An iteration count of 0 runs the query without fetching. A higher count would already place
    // rows in the defined buffers and shift the counts below.
    ASSERT_EQ(s.execute(0), OCI_SUCCESS) << s.error_text();
    // The third fetch delivers the last 50 rows together with OCI_NO_DATA, so a caller has to use
    // the rows before it stops. The fourth delivers nothing: the count stays at 250 and the buffer
    // still begins with 201.
    struct Step {
        sword status;
        ub4 count;
        double first;
    } expected[] = {{OCI_SUCCESS, 100, 1}, {OCI_SUCCESS, 200, 101}, {OCI_NO_DATA, 250, 201}, {OCI_NO_DATA, 250, 201}};
    for (const Step& step : expected) {
        EXPECT_EQ(s.fetch(100), step.status);
        if (step.status == OCI_NO_DATA) {
            EXPECT_EQ(s.error(), 1403);
        }
        EXPECT_EQ(s.row_count(), step.count);
        EXPECT_EQ(s.row_count64(), step.count);
        EXPECT_EQ(values[0], step.first);
    }
    // The short batch starts at 201, so its 50th and last row is at index 49.
    EXPECT_EQ(values[49], 250);
}

TEST_F(OciFetch, AnEmptyResultIsNoDataAtOnceAndAFetchOfZeroRowsCancels) {
    Statement empty(c_);
    double value = 0;
    ASSERT_EQ(empty.prepare("SELECT EMPNO FROM EMP WHERE EMPNO < 0"), OCI_SUCCESS);
    ASSERT_EQ(empty.define(1, &value, sizeof value, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(empty.execute(0), OCI_SUCCESS);
    EXPECT_EQ(empty.fetch(10), OCI_NO_DATA);
    EXPECT_EQ(empty.row_count(), 0u);

    Statement s(c_);
    ASSERT_EQ(s.prepare("SELECT EMPNO FROM EMP"), OCI_SUCCESS);
    ASSERT_EQ(s.define(1, &value, sizeof value, SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(s.execute(0), OCI_SUCCESS);
    ASSERT_EQ(s.fetch(1), OCI_SUCCESS);
    // Fetching zero rows closes the cursor although 249 rows are left. The next fetch therefore
    // fails with 1002 and does not report the end of the data.
    EXPECT_EQ(s.fetch(0), OCI_SUCCESS);
    EXPECT_EQ(s.fetch(1), OCI_ERROR);
    EXPECT_EQ(s.error(), 1002);
}

TEST_F(OciFetch, TheCountKnobReachesAbove32Bits) {
    // After ten rows the 64-bit count is 4294967311. Its low 32 bits are 15, which is what the
    // 32-bit attribute shows.
    constexpr ub8 kBase = (1ULL << 32) + 5;
    // The fixture's connection is already logged on at this point, so the test sets the variable
    // first and then opens a connection of its own.
    setenv("ZELOCI_ROW_COUNT_BASE", std::to_string(kBase).c_str(), 1);
    Connection big;
    ASSERT_EQ(logon(&big, "scott", "tiger", "ORCL"), OCI_SUCCESS);
    Statement s(big);
    double values[10] = {};
    ASSERT_EQ(s.prepare("SELECT EMPNO FROM EMP"), OCI_SUCCESS);
    ASSERT_EQ(s.define(1, values, sizeof(double), SQLT_FLT), OCI_SUCCESS);
    ASSERT_EQ(s.execute(0), OCI_SUCCESS);
    ASSERT_EQ(s.fetch(10), OCI_SUCCESS);
    EXPECT_EQ(s.row_count64(), kBase + 10);
    EXPECT_EQ(s.row_count(), static_cast<ub4>(kBase + 10)) << "attribute 9 keeps the low 32 bits";
    logoff(&big);
}

TEST_F(OciFetch, ACutValueComesWithOra01406AndItsOriginalLengthInTheIndicator) {
    run_ok(c_, "UPDATE EMP SET ENAME = 'ABCDEFGHIJ' WHERE EMPNO = 2");
    Statement s(c_);
    ASSERT_EQ(s.prepare("SELECT ENAME FROM EMP WHERE EMPNO IN (1, 2, 3) ORDER BY EMPNO"), OCI_SUCCESS);
    RowArray names(3, 4);
    ASSERT_EQ(s.define(1, names.value(0), 4, SQLT_CHR, &names.indicator(0), &names.length(0)), OCI_SUCCESS);
    ASSERT_EQ(OCIDefineArrayOfStruct(s.last_define, s.err, 4, 8, 8, 0), OCI_SUCCESS);
    ASSERT_EQ(s.execute(0), OCI_SUCCESS);
    // The call reports an error, yet both rows have been delivered and counted, the uncut one
    // included.
    EXPECT_EQ(s.fetch(2), OCI_ERROR);
    EXPECT_EQ(s.error(), 1406);
    EXPECT_EQ(std::string(names.value(0), names.length(0)), "E1");
    EXPECT_EQ(names.indicator(0), 0);
    EXPECT_EQ(std::string(names.value(1), names.length(1)), "ABCD") << "delivered cut";
    EXPECT_EQ(names.indicator(1), 10) << "the original length";
    EXPECT_EQ(s.row_count(), 2u);
    // When the same call reaches the end, OCI_NO_DATA wins.
    run_ok(c_, "UPDATE EMP SET ENAME = 'LONGER' WHERE EMPNO = 3");
    ASSERT_EQ(s.execute(0), OCI_SUCCESS);
    // The query has three rows, so asking for five still writes only the three slots of names. Row
    // 3 is cut as well, but the status no longer says so: only its indicator, 6 for 'LONGER',
    // shows it.
    EXPECT_EQ(s.fetch(5), OCI_NO_DATA);
    EXPECT_EQ(names.indicator(2), 6);
}

TEST_F(OciFetch, ANullWithoutAnIndicatorIsOra01405) {
    Statement s(c_);
    char value[8];
    // The define below passes no indicator, so the fetch has nowhere to report the null and has to
    // fail.
    ASSERT_EQ(s.prepare("SELECT NULL FROM EMP"), OCI_SUCCESS);
    ASSERT_EQ(s.define(1, value, sizeof value, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(s.execute(0), OCI_SUCCESS);
    EXPECT_EQ(s.fetch(1), OCI_ERROR);
    EXPECT_EQ(s.error(), 1405);
}

TEST_F(OciFetch, ADefineBeyondTheSelectListIsOra01007) {
    Statement s(c_);
    double value;
    ASSERT_EQ(s.prepare("SELECT EMPNO FROM EMP"), OCI_SUCCESS);
    // The define is accepted because the position is not checked against the select list until the
    // execute, where the error appears.
    ASSERT_EQ(s.define(2, &value, sizeof value, SQLT_FLT), OCI_SUCCESS);
    EXPECT_EQ(s.execute(0), OCI_ERROR);
    EXPECT_EQ(s.error(), 1007);
}

}  // namespace
}  // namespace ocitest
