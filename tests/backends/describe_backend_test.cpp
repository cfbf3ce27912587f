// qbdescrb through the host: the ACDATA records of a table of every column
// kind, the table names it writes into the query, and its failures with
// the messages it leaves in the request.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/backends/backend_fixture.h"
#include "tests/support/zeloci_admin.h"

namespace {

std::string field(const char* bytes, size_t n) { return std::string(bytes, n); }

class DescribeBackend : public BackendTest {
protected:
    Status describe(const std::string& table, std::vector<ACDATA>* columns, std::string* message,
                    SuiteProcedureLogin who = login()) {
        return suite_procedure_describe(host, who, table, columns, message);
    }
};

struct ExpectedColumn {
    const char* name;
    const char* type_text;   // the 16-byte field up to its NUL
    uint32_t length;
    int32_t scale;
    uint32_t code;
    char letter;
    uint32_t nullable;
};

TEST_F(DescribeBackend, EveryColumnKindAsTheRecordLaysItOut) {
    sql("CREATE TABLE KINDS (V VARCHAR2(4000), C CHAR(10) NOT NULL, N102 NUMBER(10,2), N5 NUMBER(5), N NUMBER, "
        "NNEG NUMBER(7,-2), D DATE, T TIMESTAMP, L CLOB, R RAW(16), "
        "\"A_COLUMN_NAME_OF_MORE_THAN_32_BYTES\" NUMBER)");
    std::vector<ACDATA> columns;
    std::string message;
    ASSERT_EQ(describe("KINDS", &columns, &message), 0) << message;

    const ExpectedColumn expected[] = {
        {"V", "CHAR(200)", 200, 0, 1, 'C', 1},
        {"C", "CHAR(10)", 10, 0, 96, 'C', 0},
        {"N102", "NUMBER(10,2)", 10, 2, 2, 'F', 1},
        {"N5", "NUMBER(5)", 5, 0, 2, 'F', 1},
        {"N", "NUMBER", 0, -127, 2, 'F', 1},
        {"NNEG", "NUMBER(7,-2)", 7, -2, 2, 'F', 1},
        {"D", "DATE", 7, 0, 12, 'F', 1},
        {"T", "", 0, 0, 187, 'F', 1},
        {"L", "", 0, 0, 112, 'C', 1},
        {"R", "CHAR(16)", 16, 0, 23, 'C', 1},
        {"A_COLUMN_NAME_OF_MORE_THAN_32_BY", "NUMBER", 0, -127, 2, 'F', 1},
    };
    ASSERT_EQ(columns.size(), std::size(expected));
    for (size_t i = 0; i < columns.size(); ++i) {
        const ACDATA& a = columns[i];
        const ExpectedColumn& e = expected[i];
        SCOPED_TRACE(e.name);
        std::string name(e.name);
        name.resize(32, ' ');
        EXPECT_EQ(field(a.name, 32), name);
        EXPECT_EQ(a.name_end, '\0');
        char type[17] = {};
        std::memcpy(type, a.type_text, 16);
        EXPECT_STREQ(type, e.type_text);
        // The rest of a shorter type text is zero.
        for (size_t k = std::strlen(e.type_text); k < 16; ++k) EXPECT_EQ(a.type_text[k], '\0') << k;
        EXPECT_EQ(a.length, e.length);
        EXPECT_EQ(a.scale, e.scale);
        EXPECT_EQ(a.oracle_type, e.code);
        EXPECT_EQ(a.type_letter, e.letter);
        EXPECT_EQ(a.nullable, e.nullable);
        EXPECT_EQ(field(a.blanks49, 36), std::string(36, ' ')) << "offsets 49 to 84";
        EXPECT_EQ(field(a.blanks116, 2), "  ");
        EXPECT_EQ(a.zero86[0] | a.zero86[1] | a.zero118[0] | a.zero118[1], 0);
        EXPECT_EQ(a.host_length, 0);
        EXPECT_EQ(a.host_decimals, 0);
        EXPECT_EQ(a.load, 0);
    }
    EXPECT_TRUE(received("SELECT * FROM \"KINDS\""));
    EXPECT_EQ(engine_references(), 1) << "the back end's engine is released again";
}

TEST_F(DescribeBackend, TraceLinesWithRoutineEntryTracing) {
    config.trace.routine_entry = 1;
    host_set_trace(host, config.trace);
    sql("CREATE TABLE TRACED (ID NUMBER(4), NAME VARCHAR2(8))");
    std::vector<ACDATA> columns;
    std::string message;
    ASSERT_EQ(describe("TRACED", &columns, &message), 0) << message;
    for (const char* line : {"Begin routine qbdescrb()", "QBDESCRB: QBENGINE loaded.",
                             "qbdescrb: PREPAREd statement has 2 variables", "ACDATA Column 1 COLLEN = 4",
                             "ACDATA Column 1 COLCODE = 2", "ACDATA Column 1 COLTYPE = NUMBER(4)",
                             "ACDATA Column 2 COLTYPE = CHAR(8)", "End ACDATA1 initialization",
                             "qbdescrb: terminate successful table describe"})
        EXPECT_EQ(trace_lines_with(line), 1) << line;
    EXPECT_EQ(trace_lines_with("ACDATA Column 2 COLNAME = NAME"), 1);
}

TEST_F(DescribeBackend, TableNamesAsTheQueryWritesThem) {
    sql("CREATE TABLE MY_TAB (ID NUMBER)");
    struct Case {
        const char* given;
        const char* query;
        bool found;
    } const cases[] = {
        {"MY_TAB", "SELECT * FROM \"MY_TAB\"", true},
        {"my_tab", "SELECT * FROM \"my_tab\"", false},   // quoted, so its case counts
        {"SCOTT.MY_TAB", "SELECT * FROM SCOTT.MY_TAB", true},
        {"\"MY_TAB\"", "SELECT * FROM \"MY_TAB\"", true},
        // Not a well-formed name: quoted whole, inner quotes doubled.
        {"NO_TAB\" WHERE 1=0 --", "SELECT * FROM \"NO_TAB\"\" WHERE 1=0 --\"", false},
        {"\"MY\"\"TAB\"", "SELECT * FROM \"\"\"MY\"\"\"\"TAB\"\"\"", false},
        {"S.T UNION SELECT 1", "SELECT * FROM \"S.T UNION SELECT 1\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        std::vector<ACDATA> columns;
        std::string message;
        Status s = describe(c.given, &columns, &message);
        EXPECT_TRUE(received(c.query));
        if (c.found) {
            EXPECT_EQ(s, 0) << message;
            EXPECT_EQ(columns.size(), 1u);
        } else {
            EXPECT_EQ(s, kDescribeFailed);
            EXPECT_NE(message.find("ORA-00942"), std::string::npos) << message;
        }
    }
}

TEST_F(DescribeBackend, FailuresLeaveTheirMessageInTheRequest) {
    sql("CREATE TABLE PRESENT (ID NUMBER)");
    struct Case {
        const char* what;
        SuiteProcedureLogin who;
        const char* table;
        const char* message_part;
    } const cases[] = {
        {"missing table", login(), "ABSENT", "ORA-00942"},
        {"wrong password", {"scott", "not-the-password", "orcl"}, "PRESENT", "ORA-01017"},
        {"unknown library path", {"scott", login().password, "nowhere"}, "PRESENT", "ORA-12154"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ACDATA> columns;
        std::string message;
        EXPECT_EQ(describe(c.table, &columns, &message, c.who), kDescribeFailed);
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
        EXPECT_TRUE(columns.empty());
        EXPECT_EQ(engine_references(), 1);
        EXPECT_EQ(message.find(login().password), std::string::npos);
    }
    for (const std::string& line : host_log_lines(host)) EXPECT_EQ(line.find(login().password), std::string::npos);
}

TEST_F(DescribeBackend, AllBlankUserAndPasswordAreNotGiven) {
    // Neither is handed to the logon, which Oracle then refuses.
    std::vector<ACDATA> columns;
    std::string message;
    Status s = describe("PRESENT", &columns, &message, {"", "", "orcl"});
    EXPECT_EQ(s, kDescribeFailed);
    EXPECT_NE(message.find("ORA-01017"), std::string::npos) << message;
}

TEST_F(DescribeBackend, AnEngineThatCannotBeLoaded) {
    restart_with_only("qbdescrb.so");
    std::vector<ACDATA> columns;
    std::string message;
    EXPECT_EQ(describe("PRESENT", &columns, &message), kDescribeFailed);
    EXPECT_NE(message.find("QBENGINE"), std::string::npos) << message;
}

}  // namespace

namespace {

// zelrun acdata runs the same procedure from the command line.
TEST_F(DescribeBackend, ZelrunPrintsTheRecords) {
    sql("CREATE TABLE SHOWN (ID NUMBER(6) NOT NULL, NAME VARCHAR2(20))");
    const std::string file = make_temp_dir() + "/lib";
    write_text_file(file, "USER=scott PASSWORD=" + login().password + " PATH=orcl\n");
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    std::string out;
    const int rc = run_program({std::string(ZEL_TEST_BIN_DIR) + "/zelrun", "acdata", "--libname-file", file, "SHOWN"},
                               "", &out);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out,
              "COLNAME\tCOLTYPE\tCOLLEN\tscale\tCOLCODE\ttype\tnullable\n"
              "ID\tNUMBER(6)\t6\t0\t2\tF\t0\n"
              "NAME\tCHAR(20)\t20\t0\t1\tC\t1\n");
}

}  // namespace
