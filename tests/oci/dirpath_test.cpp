// Direct-path loads: the context's table and columns checked at the prepare,
// rows converted through date masks and the columns' types, rejected rows
// answered as Oracle answers them, a full stream, and the finish that
// commits.
#include <cstring>
#include <string>
#include <vector>

#include "oci_fixture.h"

namespace ocitest {
namespace {

struct LoadColumn {
    std::string name;
    ub2 type;
    ub4 size;
    std::string mask;
};

class OciDirPath : public OciTest {
protected:
    void SetUp() override {
        OciTest::SetUp();
        make_standard_database();
        ASSERT_EQ(logon(&a_, "scott", "tiger", "ORCL"), OCI_SUCCESS) << error_text(a_.err);
        run_ok(a_, "CREATE TABLE L (ID NUMBER(4) NOT NULL, NAME VARCHAR2(5), D DATE, TS TIMESTAMP(3)) "
                   "PARTITION BY RANGE (ID) (PARTITION LOW VALUES LESS THAN (100), PARTITION HIGH VALUES LESS "
                   "THAN (MAXVALUE))");
    }
    void TearDown() override {
        if (ctx_) OCIHandleFree(ctx_, OCI_HTYPE_DIRPATH_CTX);
        if (a_.env) logoff(&a_);
        OciTest::TearDown();
    }

    // Makes and prepares a context for the columns: OCI_SUCCESS or the
    // prepare's status.
    sword prepare(const std::string& table, const std::vector<LoadColumn>& columns, const std::string& partition = "",
                  ub4 buffer = 64 * 1024) {
        EXPECT_EQ(OCIHandleAlloc(a_.env, reinterpret_cast<void**>(&ctx_), OCI_HTYPE_DIRPATH_CTX, 0, nullptr),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIAttrSet(ctx_, OCI_HTYPE_DIRPATH_CTX, const_cast<char*>(table.data()),
                             static_cast<ub4>(table.size()), OCI_ATTR_NAME, a_.err),
                  OCI_SUCCESS);
        if (!partition.empty()) {
            EXPECT_EQ(OCIAttrSet(ctx_, OCI_HTYPE_DIRPATH_CTX, const_cast<char*>(partition.data()),
                                 static_cast<ub4>(partition.size()), OCI_ATTR_SUB_NAME, a_.err),
                      OCI_SUCCESS);
        }
        EXPECT_EQ(OCIAttrSet(ctx_, OCI_HTYPE_DIRPATH_CTX, &rows_, 0, OCI_ATTR_NUM_ROWS, a_.err), OCI_SUCCESS);
        EXPECT_EQ(OCIAttrSet(ctx_, OCI_HTYPE_DIRPATH_CTX, &buffer, 0, OCI_ATTR_BUF_SIZE, a_.err), OCI_SUCCESS);
        ub2 count = static_cast<ub2>(columns.size());
        EXPECT_EQ(OCIAttrSet(ctx_, OCI_HTYPE_DIRPATH_CTX, &count, 0, OCI_ATTR_NUM_COLS, a_.err), OCI_SUCCESS);
        void* list = nullptr;
        EXPECT_EQ(OCIAttrGet(ctx_, OCI_HTYPE_DIRPATH_CTX, &list, nullptr, OCI_ATTR_LIST_COLUMNS, a_.err), OCI_SUCCESS);
        for (ub4 i = 0; i < columns.size(); ++i) {
            const LoadColumn& c = columns[i];
            void* p = nullptr;
            EXPECT_EQ(OCIParamGet(list, OCI_DTYPE_PARAM, a_.err, &p, i + 1), OCI_SUCCESS);
            OCIAttrSet(p, OCI_DTYPE_PARAM, const_cast<char*>(c.name.data()), static_cast<ub4>(c.name.size()),
                       OCI_ATTR_NAME, a_.err);
            ub2 type = c.type;
            OCIAttrSet(p, OCI_DTYPE_PARAM, &type, 0, OCI_ATTR_DATA_TYPE, a_.err);
            ub4 size = c.size;
            EXPECT_EQ(OCIAttrSet(p, OCI_DTYPE_PARAM, &size, 0, OCI_ATTR_DATA_SIZE, a_.err), OCI_SUCCESS);
            if (!c.mask.empty())
                OCIAttrSet(p, OCI_DTYPE_PARAM, const_cast<char*>(c.mask.data()), static_cast<ub4>(c.mask.size()),
                           OCI_ATTR_DATEFORMAT, a_.err);
            EXPECT_EQ(OCIDescriptorFree(p, OCI_DTYPE_PARAM), OCI_SUCCESS);
        }
        sword status = OCIDirPathPrepare(ctx_, a_.svc, a_.err);
        if (status != OCI_SUCCESS) return status;
        EXPECT_EQ(OCIHandleAlloc(ctx_, reinterpret_cast<void**>(&array_), OCI_HTYPE_DIRPATH_COLUMN_ARRAY, 0, nullptr),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIHandleAlloc(ctx_, reinterpret_cast<void**>(&stream_), OCI_HTYPE_DIRPATH_STREAM, 0, nullptr),
                  OCI_SUCCESS);
        return OCI_SUCCESS;
    }

    // Row r of the column array from texts (empty: NULL).
    void set_row(ub4 r, const std::vector<std::string>& values) {
        texts_.push_back(values);
        const std::vector<std::string>& kept = texts_.back();
        for (ub2 c = 0; c < kept.size(); ++c) {
            auto* bytes = reinterpret_cast<ub1*>(const_cast<char*>(kept[c].data()));
            ub1 flag = kept[c].empty() ? OCI_DIRPATH_COL_NULL : OCI_DIRPATH_COL_COMPLETE;
            ASSERT_EQ(OCIDirPathColArrayEntrySet(array_, a_.err, r, c, bytes, static_cast<ub4>(kept[c].size()), flag),
                      OCI_SUCCESS);
        }
    }

    sword to_stream(ub4 rows, ub4 offset, ub4* converted, ub2* columns) {
        sword status = OCIDirPathColArrayToStream(array_, ctx_, stream_, a_.err, rows, offset);
        code_ = error_code(a_.err);
        text_ = error_text(a_.err);
        OCIAttrGet(array_, OCI_HTYPE_DIRPATH_COLUMN_ARRAY, converted, nullptr, OCI_ATTR_ROW_COUNT, a_.err);
        OCIAttrGet(array_, OCI_HTYPE_DIRPATH_COLUMN_ARRAY, columns, nullptr, OCI_ATTR_COL_COUNT, a_.err);
        return status;
    }

    sword load() {
        sword status = OCIDirPathLoadStream(ctx_, stream_, a_.err);
        if (status == OCI_SUCCESS) status = OCIDirPathStreamReset(stream_, a_.err);
        return status;
    }

    Connection a_;
    OCIDirPathCtx* ctx_ = nullptr;
    OCIDirPathColArray* array_ = nullptr;
    OCIDirPathStream* stream_ = nullptr;
    ub4 rows_ = 4;
    std::vector<std::vector<std::string>> texts_;
    sb4 code_ = 0;
    std::string text_;
};

const std::vector<LoadColumn> kColumns = {
    {"ID", SQLT_CHR, 4, ""},
    {"NAME", SQLT_CHR, 5, ""},
    {"D", SQLT_CHR, 21, "DD/MM/YYYY:HH24:MI:SS"},
    {"TS", SQLT_CHR, 23, "DD/MM/YYYY:HH24:MI:SS.FF"},
};

TEST_F(OciDirPath, RowsGoThroughTheirMasksAndTheFinishCommitsThem) {
    ASSERT_EQ(prepare("L", kColumns), OCI_SUCCESS) << error_text(a_.err);
    set_row(0, {"1", "ab", "31/12/1999:23:59:58", "01/01/2000:00:00:01.250"});
    set_row(1, {"2", "", "", ""});
    ub4 converted = 0;
    ub2 columns = 0;
    ASSERT_EQ(to_stream(2, 0, &converted, &columns), OCI_SUCCESS) << text_;
    EXPECT_EQ(converted, 2u);
    ASSERT_EQ(load(), OCI_SUCCESS) << error_text(a_.err);

    Connection b;
    ASSERT_EQ(logon(&b, "scott", "tiger", "ORCL"), OCI_SUCCESS);
    EXPECT_EQ(query_value(b, "SELECT count(*) FROM L"), "0") << "uncommitted until the finish";
    ASSERT_EQ(OCIDirPathFinish(ctx_, a_.err), OCI_SUCCESS) << error_text(a_.err);
    EXPECT_EQ(query_rows(b, "SELECT ID, NAME, TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS'), "
                            "TO_CHAR(TS, 'YYYY-MM-DD HH24:MI:SS.FF3') FROM L ORDER BY ID"),
              (Rows{{"1", "ab", "1999-12-31 23:59:58", "2000-01-01 00:00:01.250"},
                    {"2", "<null>", "<null>", "<null>"}}));
    logoff(&b);
    EXPECT_EQ(to_stream(1, 0, &converted, &columns), OCI_ERROR) << "a finished load takes no rows";
}

TEST_F(OciDirPath, ARejectedRowGivesOraclesAnswerAndTheColumnItFailedIn) {
    struct Case {
        const char* what;
        std::vector<std::string> bad;
        sb4 code;
        ub2 column;
    };
    const Case cases[] = {
        {"NULL into NOT NULL", {"", "x", "", ""}, 1400, 0},
        {"too long", {"3", "abcdef", "", ""}, 12899, 1},
        {"not a number", {"x", "a", "", ""}, 1722, 0},
        {"not its mask", {"3", "a", "1999-12-31", ""}, 1843, 2},
        {"outside the partition", {"300", "a", "", ""}, 14401, 4},
    };
    ASSERT_EQ(prepare("L", kColumns, "LOW"), OCI_SUCCESS) << error_text(a_.err);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        set_row(0, {"1", "a", "", ""});
        set_row(1, k.bad);
        set_row(2, {"2", "b", "", ""});
        ub4 converted = 0;
        ub2 columns = 0;
        ASSERT_EQ(to_stream(3, 0, &converted, &columns), OCI_ERROR);
        EXPECT_EQ(code_, k.code) << text_;
        EXPECT_EQ(converted, 1u);
        EXPECT_EQ(columns, k.column);
        // The next row goes on into the same stream, after the rejected one.
        ASSERT_EQ(to_stream(3, 2, &converted, &columns), OCI_SUCCESS) << text_;
        EXPECT_EQ(converted, 1u);
        ASSERT_EQ(OCIDirPathStreamReset(stream_, a_.err), OCI_SUCCESS) << "nothing loaded";
    }
    ASSERT_EQ(OCIDirPathFinish(ctx_, a_.err), OCI_SUCCESS);
    EXPECT_EQ(query_value(a_, "SELECT count(*) FROM L"), "0");
}

TEST_F(OciDirPath, AFullStreamAsksForALoadBeforeMoreRows) {
    ASSERT_EQ(prepare("L", kColumns, "", 1), OCI_SUCCESS) << error_text(a_.err);
    for (ub4 r = 0; r < 3; ++r) set_row(r, {std::to_string(r + 1), "n", "", ""});
    ub4 converted = 0;
    ub2 columns = 0;
    ub4 offset = 0;
    int continues = 0;
    for (;;) {
        sword status = to_stream(3, offset, &converted, &columns);
        ASSERT_TRUE(status == OCI_SUCCESS || status == OCI_CONTINUE) << text_;
        ASSERT_EQ(load(), OCI_SUCCESS) << error_text(a_.err);
        offset += converted;
        if (status == OCI_SUCCESS) break;
        ++continues;
    }
    EXPECT_EQ(continues, 2);
    ASSERT_EQ(OCIDirPathFinish(ctx_, a_.err), OCI_SUCCESS);
    EXPECT_EQ(query_value(a_, "SELECT count(*) FROM L"), "3");
}

TEST_F(OciDirPath, ThePrepareChecksTheTableItsColumnsAndThePartition) {
    struct Case {
        const char* what;
        std::string table;
        std::vector<LoadColumn> columns;
        std::string partition;
        sb4 code;
    };
    run_ok(a_, "CREATE VIEW LV AS SELECT * FROM L");
    const Case cases[] = {
        {"no such table", "NOPE", kColumns, "", 942},
        {"a view", "LV", kColumns, "", 1732},
        {"no such column", "L", {{"ID", SQLT_CHR, 4, ""}, {"WHO", SQLT_CHR, 4, ""}}, "", 904},
        {"a quoted name is exact", "L", {{"\"id\"", SQLT_CHR, 4, ""}}, "", 904},
        {"a column twice", "L", {{"ID", SQLT_CHR, 4, ""}, {"id", SQLT_CHR, 4, ""}}, "", 957},
        {"no such partition", "L", kColumns, "MID", 2149},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(prepare(k.table, k.columns, k.partition), OCI_ERROR);
        EXPECT_EQ(error_code(a_.err), k.code) << error_text(a_.err);
        EXPECT_EQ(OCIDirPathFinish(ctx_, a_.err), OCI_SUCCESS) << "an unprepared context finishes at once";
        OCIHandleFree(ctx_, OCI_HTYPE_DIRPATH_CTX);
        ctx_ = nullptr;
    }
    EXPECT_EQ(prepare("L", {{"\"ID\"", SQLT_CHR, 4, ""}}), OCI_SUCCESS) << error_text(a_.err);
}

}  // namespace
}  // namespace ocitest
