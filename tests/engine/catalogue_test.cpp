// Catalogue queries of orgtkey: their exact texts for each kind of request
// and its values, and their answers on a database of two schemas: primary
// keys, foreign keys, indexes and row counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/read/catalogue.h"
#include "tests/engine/catalogue_db_fixture.h"
#include "tests/engine/generated_sql_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Values = std::vector<std::string>;

// The tests compare whole statements, so each run of blanks in these lists counts: a changed
// spacing in the generated text fails them. The list stops after FROM, and each test adds the
// views and conditions it expects.
const std::string kPkList =
    "SELECT  NULL as TABLE_QUALIFIER,                    ucc.owner as TABLE_OWNER,             ucc.table_name as "
    "TABLE_NAME,         ucc.column_name as COLUMN_NAME,         ucc.position as KEY_SEQ  FROM  ";
// Expected when no owner is given, hence NULL for TABLE_OWNER. The UNIQUE column is 1 or 0: INSTR
// finds 'UNIQUE' at 1 in UNIQUE, while NONUNIQUE is cut to NONUNI and gives 0. Without the SUBSTR
// it would give 4.
const std::string kIdxUserList =
    "SELECT  NULL as TABLE_QUALIFIER,                    NULL as TABLE_OWNER,             uic.table_name as "
    "TABLE_NAME,  INSTR(SUBSTR(ui.uniqueness,1,6),'UNIQUE') as \"UNIQUE\",         NULL as INDEX_QUALIFIER,         "
    "uic.index_name as INDEX_NAME,         uic.column_position as SEQ_IN_INDEX,          uic.column_name as "
    "COLUMN_NAME  FROM  ";
// Expected when an owner is given. It differs from the list above in TABLE_OWNER alone, which is
// read from uic.table_owner.
const std::string kIdxAllList =
    "SELECT  NULL as TABLE_QUALIFIER,                    uic.table_owner as TABLE_OWNER,             "
    "uic.table_name as TABLE_NAME,  INSTR(SUBSTR(ui.uniqueness,1,6),'UNIQUE') as \"UNIQUE\",         NULL as "
    "INDEX_QUALIFIER,         uic.index_name as INDEX_NAME,         uic.column_position as SEQ_IN_INDEX,          "
    "uic.column_name as COLUMN_NAME  FROM  ";
// Joins all_constraints to itself: FKUC is the referencing constraint (type R), PKUC the primary
// key it names (type P), so a foreign key on a unique constraint is not listed. Columns pair up by
// position, the second column of the one with the second of the other. The text ends inside the
// WHERE clause, so filters can follow as further AND terms.
const std::string kFk =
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
// Comes after the optional filters. It keeps the columns of one constraint together and in key
// order, so the database test can compare rows without sorting them.
const std::string kFkOrder = " order by FKUC.constraint_name, FKUCC.position";

// Calls orgtkey directly through its engine slot and looks at the text it leaves in the read
// statement; the query itself is not run.
class CatalogueTextTest : public gensql::GeneratedSqlTest {
protected:
    void SetUp() override {
        GeneratedSqlTest::SetUp();
        open("", "");
    }
    // orgtkey with the values by position; the read statement's text after
    // it, which held `before`.
    std::string query(int32_t kind, const Values& values, const std::string& before = "") {
        // orgtkey appends, so without this reset a second query in the same test would still carry
        // the text of the first.
        slot<GateSqlbufResetFn>(kSlotGateSqlbufReset)(&read_.sql);
        if (!before.empty())
            slot<GateSqlbufAppendFn>(kSlotGateSqlbufAppend)(before.data(), static_cast<int32_t>(before.size()),
                                                             &read_.sql);
        // Two parallel arrays, indexed by the value's position. The pointers refer into `values`,
        // which outlives the call; an empty value goes in with length 0.
        std::vector<const char*> texts;
        std::vector<int32_t> lengths;
        for (const std::string& v : values) {
            texts.push_back(v.data());
            lengths.push_back(static_cast<int32_t>(v.size()));
        }
        Status s = slot<OrgtkeyFn>(kSlotOrgtkey)(t(), kind, static_cast<int32_t>(values.size()), texts.data(),
                                                 lengths.data());
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // returns a string. After a failure the text is still returned and compared.
        EXPECT_EQ(gensql::hex(s), gensql::hex(0));
        return gensql::text_of(read_.sql);
    }
};

TEST_F(CatalogueTextTest, PrimaryKeyQueries) {
    // The values are link, owner and table. A link follows both view names as a quoted identifier,
    // an owner selects the all_ views and adds the owner filter and join, and the quote in the
    // table name is doubled for the literal.
    EXPECT_EQ(query(kCatalogueKindPrimaryKeys, {"LNK", "SCOTT", "O'NEIL"}),
              kPkList +
                  "all_constraints@\"LNK\"  uc,all_cons_columns@\"LNK\"  ucc WHERE  uc.table_name='O''NEIL' AND  "
                  "uc.constraint_type = 'P' AND  uc.table_name=ucc.table_name AND  "
                  "uc.constraint_name=ucc.constraint_name  AND  uc.owner='SCOTT'  AND  uc.owner=ucc.owner");
    // Without an owner the user_ views serve and both owner conditions fall away.
    EXPECT_EQ(query(kCatalogueKindPrimaryKeys, {"", "", "EMP"}),
              kPkList +
                  "user_constraints uc,user_cons_columns ucc WHERE  uc.table_name='EMP' AND  uc.constraint_type = "
                  "'P' AND  uc.table_name=ucc.table_name AND  uc.constraint_name=ucc.constraint_name ");
    // One trace line for each of the two queries above; adding another query to this test raises
    // both counts.
    EXPECT_EQ(traces_with("ORACLE: orgtkey()").size(), 2u);
    EXPECT_EQ(traces_with("ORACLE: orpk()").size(), 2u);
}

TEST_F(CatalogueTextTest, IndexQueries) {
    // The owner decides here about the select list as well as the views: none gives the list with
    // a NULL owner.
    EXPECT_EQ(query(kCatalogueKindIndexes, {"", "", "EMP"}),
              kIdxUserList + "user_indexes ui,user_ind_columns uic WHERE  ui.table_name='EMP' AND  "
                             "ui.index_name=uic.index_name ");
    // With an owner, the filter on ui.owner comes with a join on table_owner, because index names
    // are unique within one schema and not across all_indexes.
    EXPECT_EQ(query(kCatalogueKindIndexes, {"LNK", "HR", "JOBS"}),
              kIdxAllList + "all_indexes@\"LNK\"  ui,all_ind_columns@\"LNK\"  uic WHERE  ui.table_name='JOBS' AND  "
                            "ui.index_name=uic.index_name  AND  ui.owner='HR'  AND  ui.table_owner=uic.table_owner");
    EXPECT_EQ(traces_with("ORACLE: oridx()").size(), 2u);
}

TEST_F(CatalogueTextTest, ForeignKeyQueries) {
    // No values means no filters: the fixed join is followed directly by the order clause.
    EXPECT_EQ(query(kCatalogueKindForeignKeys, {}), kFk + kFkOrder);
    // Six values in two groups of three: positions 0 to 2 describe the primary key side, 3 to 5
    // the foreign key side. Owner and table of each group become filters, whereas "LNK" and "x"
    // leave no mark on the text.
    EXPECT_EQ(query(kCatalogueKindForeignKeys, {"LNK", "HR", "JOBS", "x", "HR", "HIST"}),
              kFk + " AND  PKUC.owner='HR'  AND  PKUC.table_name='JOBS'  AND  FKUC.owner='HR'  AND  "
                    "FKUC.table_name='HIST' " + kFkOrder)
        << "no qualifier for foreign keys";
    // Each filter stands alone: empty values at positions 0 to 4 add nothing, and position 5 still
    // gives its condition, with the quote doubled.
    EXPECT_EQ(query(kCatalogueKindForeignKeys, {"", "", "", "", "", "O'NEIL"}),
              kFk + " AND  FKUC.table_name='O''NEIL' " + kFkOrder);
    EXPECT_EQ(traces_with("ORACLE: orfrkey()").size(), 3u);
}

TEST_F(CatalogueTextTest, RowCountQueries) {
    // The table condition stays even for an empty name, where the foreign key query drops it.
    EXPECT_EQ(query(kCatalogueKindRowCounts, {"", "", ""}),
              "SELECT  NULL as TABLE_QUALIFIER, NULL as TABLE_OWNER, t.table_name as TABLE_NAME, t.num_rows as "
              "ROW_COUNT  FROM  user_tables t WHERE  t.table_name=''")
        << "an empty table name compares with an empty string";
    // An owner changes three places: the view, the TABLE_OWNER column and the added owner
    // condition.
    EXPECT_EQ(query(kCatalogueKindRowCounts, {"LNK", "SCOTT", "EMP"}),
              "SELECT  NULL as TABLE_QUALIFIER,  t.owner as TABLE_OWNER,  t.table_name as TABLE_NAME,  t.num_rows as "
              "ROW_COUNT  FROM  all_tables@\"LNK\"  t WHERE  t.table_name='EMP' AND  t.owner='SCOTT' ");
    EXPECT_EQ(traces_with("ORACLE: orRowcnt()").size(), 2u);
}

TEST_F(CatalogueTextTest, ValuesAndKindsAtTheEdges) {
    // query() also expects status 0, so an unknown kind counts as success with nothing appended.
    EXPECT_EQ(query(5, {"", "", "EMP"}, "before"), "before") << "an unknown kind appends an empty text";
    EXPECT_EQ(query(0, {}, "before"), "before");
    EXPECT_EQ(query(kCatalogueKindRowCounts, {"", "", "EMP"}, "X "),
              "X SELECT  NULL as TABLE_QUALIFIER, NULL as TABLE_OWNER, t.table_name as TABLE_NAME, t.num_rows as "
              "ROW_COUNT  FROM  user_tables t WHERE  t.table_name='EMP'")
        << "appended to the read statement's text";
    // The qualifier is an identifier: its string quote stays single, an
    // identifier quote in it is doubled.
    EXPECT_EQ(query(kCatalogueKindRowCounts, {"L'K\"", "", "EMP"}),
              "SELECT  NULL as TABLE_QUALIFIER, NULL as TABLE_OWNER, t.table_name as TABLE_NAME, t.num_rows as "
              "ROW_COUNT  FROM  user_tables@\"L'K\"\"\"  t WHERE  t.table_name='EMP'");
    // Values beyond position 5 and values not counted are ignored.
    EXPECT_EQ(query(kCatalogueKindForeignKeys, {"", "", "", "", "", "", "IGNORED"}), kFk + kFkOrder);
    // A long value full of quotes is doubled whole.
    const std::string quotes(1500, '\'');
    // The searched text includes both enclosing quotes, so a value cut short or doubled in part
    // would not be found: 1500 quotes must give 3000 between them.
    const std::string text = query(kCatalogueKindRowCounts, {"", "", quotes});
    EXPECT_NE(text.find("t.table_name='" + std::string(3000, '\'') + "'"), std::string::npos);
}

// The arrays hold six values but the count says three. EMP at position 2 becomes a filter; HIST at
// position 5 would add one on FKUC.table_name if the count were not obeyed.
TEST_F(CatalogueTextTest, OnlyTheCountedValuesAreRead) {
    const char* texts[] = {"", "", "EMP", "", "", "HIST"};
    const int32_t lengths[] = {0, 0, 3, 0, 0, 4};
    // This test goes past query() to pass its own count, so it has to empty the statement itself.
    slot<GateSqlbufResetFn>(kSlotGateSqlbufReset)(&read_.sql);
    ASSERT_EQ(slot<OrgtkeyFn>(kSlotOrgtkey)(t(), kCatalogueKindForeignKeys, 3, texts, lengths), 0);
    EXPECT_EQ(gensql::text_of(read_.sql), kFk + " AND  PKUC.table_name='EMP' " + kFkOrder);
}

// ---------------------------------------------------------------------------
// On the database
// ---------------------------------------------------------------------------

class CatalogueDbQueryTest : public catdb::CatalogueDbTest {
protected:
    // Runs the query on a connected library and returns its rows as texts. The statement comes
    // back in `sql`, so that a failed query shows its text beside the status. Column names are
    // handed out on request.
    Rows answer(SuiteLibrary* library, int32_t kind, const Values& values, std::vector<std::string>* names = nullptr) {
        SuiteReadResult result;
        std::string sql;
        Status s = suite_catalogue_query(&engine, library, kind, values, &result, &sql);
        EXPECT_EQ(catdb::hex(s), catdb::hex(0)) << host_status_text(host, s) << "\n" << sql;
        if (names != nullptr) *names = catdb::column_names(result);
        return catdb::texts(result);
    }
};

TEST_F(CatalogueDbQueryTest, PrimaryKeysOfOwnAndOtherSchemas) {
    std::vector<std::string> names;
    // The owner is filled in although none was asked for, because this query selects ucc.owner;
    // the index and row count queries give a missing value in that case.
    EXPECT_EQ(answer(scott_, kCatalogueKindPrimaryKeys, {"", "", "EMP"}, &names),
              (Rows{{"<null>", "SCOTT", "EMP", "EMPNO", "1"}}));
    EXPECT_EQ(names, (std::vector<std::string>{"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME",
                                               "KEY_SEQ"}));
    // The primary key query has no ORDER BY, so rows of a key with several columns are sorted
    // before the comparison.
    EXPECT_EQ(catdb::sorted(answer(scott_, kCatalogueKindPrimaryKeys, {"LNK", "HR", "HIST"})),
              (Rows{{"<null>", "HR", "HIST", "EMP", "1"}, {"<null>", "HR", "HIST", "JOB_ID", "2"}}));
    EXPECT_TRUE(answer(scott_, kCatalogueKindPrimaryKeys, {"", "", "emp"}).empty()) << "names keep their case";
    // The name needs identifier quotes here because of its apostrophe. The query below then shows
    // that the doubled quote in the literal finds the real table.
    run(scott_, "CREATE TABLE \"O'NEIL\" (ID NUMBER CONSTRAINT PK_ONEIL PRIMARY KEY)");
    EXPECT_EQ(answer(scott_, kCatalogueKindPrimaryKeys, {"", "", "O'NEIL"}),
              (Rows{{"<null>", "SCOTT", "O'NEIL", "ID", "1"}}));
}

TEST_F(CatalogueDbQueryTest, ForeignKeysInConstraintOrder) {
    // SCOTT's row stands before HR's because the order is by constraint name, not by owner.
    const Rows both = {{"<null>", "SCOTT", "DEPT", "DEPTNO", "<null>", "SCOTT", "EMP", "DEPTNO", "1"},
                       {"<null>", "HR", "JOBS", "JOB_ID", "<null>", "HR", "HIST", "JOB_ID", "1"}};
    std::vector<std::string> names;
    EXPECT_EQ(answer(scott_, kCatalogueKindForeignKeys, {}, &names), both) << "every foreign key the user sees";
    EXPECT_EQ(names, (std::vector<std::string>{"PKTABLE_QUALIFIER", "PKTABLE_OWNER", "PKTABLE_NAME", "PKCOLUMN_NAME",
                                               "FKTABLE_QUALIFIER", "FKTABLE_OWNER", "FKTABLE_NAME", "FKCOLUMN_NAME",
                                               "KEY_SEQ"}));
    // Positions 1 and 2 filter the referenced table, so this asks which foreign keys point to
    // HR.JOBS.
    EXPECT_EQ(answer(scott_, kCatalogueKindForeignKeys, {"", "HR", "JOBS"}), (Rows{both[1]}));
    // Positions 4 and 5 filter the referencing table. HR can ask about SCOTT's key because the
    // query reads the all_ views.
    EXPECT_EQ(answer(hr_, kCatalogueKindForeignKeys, {"", "", "", "", "SCOTT", "EMP"}), (Rows{both[0]}));
}

TEST_F(CatalogueDbQueryTest, IndexesWithTheirUniqueness) {
    std::vector<std::string> names;
    // The nonunique IX_ENAME gives 0 and the index of the primary key gives 1, as the INSTR
    // expression works out. Sorting is needed since this query sets no order.
    EXPECT_EQ(catdb::sorted(answer(scott_, kCatalogueKindIndexes, {"", "", "EMP"}, &names)),
              (Rows{{"<null>", "<null>", "EMP", "0", "<null>", "IX_ENAME", "1", "ENAME"},
                    {"<null>", "<null>", "EMP", "1", "<null>", "PK_EMP", "1", "EMPNO"}}));
    EXPECT_EQ(names, (std::vector<std::string>{"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "UNIQUE",
                                               "INDEX_QUALIFIER", "INDEX_NAME", "SEQ_IN_INDEX", "COLUMN_NAME"}));
    EXPECT_EQ(catdb::sorted(answer(scott_, kCatalogueKindIndexes, {"LNK", "HR", "JOBS"})),
              (Rows{{"<null>", "HR", "JOBS", "1", "<null>", "PK_JOBS", "1", "JOB_ID"},
                    {"<null>", "HR", "JOBS", "1", "<null>", "UX_TITLE", "1", "TITLE"}}));
}

TEST_F(CatalogueDbQueryTest, RowCountsFromTheGatheredStatistics) {
    std::vector<std::string> names;
    EXPECT_EQ(answer(scott_, kCatalogueKindRowCounts, {"", "", "EMP"}, &names),
              (Rows{{"<null>", "<null>", "EMP", "<null>"}}))
        << "no statistics gathered yet";
    EXPECT_EQ(names, (std::vector<std::string>{"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "ROW_COUNT"}));
    // The query reads the stored NUM_ROWS and counts nothing, so the 14 set here is what both
    // users get back.
    set_row_count(scott_, "SCOTT", "EMP", 14);
    EXPECT_EQ(answer(scott_, kCatalogueKindRowCounts, {"", "", "EMP"}), (Rows{{"<null>", "<null>", "EMP", "14"}}));
    EXPECT_EQ(answer(hr_, kCatalogueKindRowCounts, {"LNK", "SCOTT", "EMP"}), (Rows{{"<null>", "SCOTT", "EMP", "14"}}));
    EXPECT_TRUE(answer(scott_, kCatalogueKindRowCounts, {"", "", ""}).empty()) << "an empty table name";
}

}  // namespace
