// The member-list query of a library: its exact text for the options that
// choose the kinds, the schema and the link, and the members it lists on a
// database of two schemas with views, synonyms and a database link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/read/member_list.h"
#include "tests/engine/catalogue_db_fixture.h"
#include "tests/engine/generated_sql_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The four SELECTs with SCHEMA=SCOTT and DBLINK=LNK.
const std::string kTablesAndViews =
    "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  ALL_OBJECTS @LNK  OBJ WHERE (OBJ.OWNER ='SCOTT') AND "
    "(OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW'))";
// The join with ALL_OBJECTS keeps a synonym only if its target is a table or view found there. The
// uneven blanks are part of the expected text, since the comparison is exact.
const std::string kSchemaSynonyms =
    "SELECT SYNONYM_NAME ,'SYNONYM' FROM  ALL_OBJECTS @LNK  OBJ,ALL_SYNONYMS @LNK SYN WHERE (SYN.OWNER ='SCOTT') AND "
    "(OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW')) AND  (SYN.TABLE_OWNER=OBJ.OWNER ) AND  (SYN.TABLE_NAME=OBJ.OBJECT_NAME )";
// The target of such a synonym lies behind another link and has no row in the joined object view,
// so these synonyms need a SELECT of their own without the join.
const std::string kLinkedSynonyms =
    "SELECT SYNONYM_NAME ,'SYNONYM' FROM  ALL_SYNONYMS @LNK SYN WHERE (SYN.OWNER ='SCOTT') AND  DB_LINK IS NOT NULL";
// Public synonyms belong to PUBLIC, so the schema is compared with the owner of the target instead
// of the owner of the synonym.
const std::string kPublicSynonyms =
    "SELECT SYNONYM_NAME ,'SYNONYM' FROM  ALL_OBJECTS @LNK  OBJ,ALL_SYNONYMS @LNK  SYN WHERE (SYN.OWNER ='PUBLIC') AND "
    "  (SYN.TABLE_OWNER='SCOTT') AND  (OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW')) AND  (SYN.TABLE_OWNER=OBJ.OWNER ) AND  "
    "(SYN.TABLE_NAME=OBJ.OBJECT_NAME )";
// Without a schema or a link.
const std::string kUserTablesAndViews =
    "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  USER_OBJECTS  OBJ WHERE (OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW'))";
// USER_SYNONYMS holds the user's own synonyms, which makes an owner condition needless. The
// objects still come from ALL_OBJECTS, because a synonym may point at another user's table.
const std::string kUserSchemaSynonyms =
    "SELECT SYNONYM_NAME ,'SYNONYM' FROM  ALL_OBJECTS  OBJ,USER_SYNONYMS SYN WHERE (OBJ.OBJECT_TYPE  IN  "
    "('TABLE','VIEW')) AND  (SYN.TABLE_OWNER=OBJ.OWNER ) AND  (SYN.TABLE_NAME=OBJ.OBJECT_NAME )";
const std::string kUserLinkedSynonyms =
    "SELECT SYNONYM_NAME ,'SYNONYM' FROM  USER_SYNONYMS SYN WHERE  DB_LINK IS NOT NULL";
// With no schema the condition on the target's owner drops out, and the blanks around it remain as
// the wide gap after AND.
const std::string kUserPublicSynonyms =
    "SELECT SYNONYM_NAME ,'SYNONYM' FROM  ALL_OBJECTS  OBJ,ALL_SYNONYMS  SYN WHERE (SYN.OWNER ='PUBLIC') AND   "
    "(OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW')) AND  (SYN.TABLE_OWNER=OBJ.OWNER ) AND  (SYN.TABLE_NAME=OBJ.OBJECT_NAME )";
// UNION ALL removes no duplicates. It needs the same number of columns in each part, which is why
// the synonym SELECTs supply the literal 'SYNONYM' as the type.
const std::string kUnion = " UNION ALL ";

// Compares the generated text alone. Each listing opens the library and data set with the given
// options, may put text into the statement buffer, and then calls the engine's slot, so option
// handling is tested together with the builder.
class MemberListTextTest : public gensql::GeneratedSqlTest {
protected:
    // orqmem on a listing statement whose buffer held `before`.
    std::string listing(const std::string& libname, const std::string& dataset, const std::string& before = "") {
        open(libname, dataset);
        // The earlier text shows whether the builder starts the buffer afresh or appends to it.
        if (!before.empty()) slot<GateSqlbufAppendFn>(kSlotGateSqlbufAppend)(before.data(), static_cast<int32_t>(before.size()), &read_.sql);
        Status s = slot<OrqmemFn>(kSlotOrqmem)(t());
        EXPECT_EQ(gensql::hex(s), gensql::hex(0));
        return gensql::text_of(read_.sql);
    }
};

TEST_F(MemberListTextTest, TheOptionsChooseTheSelectsOfTheListing) {
    // A listing that begins with the tables-and-views SELECT replaces "junk", while one that
    // begins with synonyms is appended after it, so a caller that wants a synonym listing alone
    // has to hand over an empty buffer. SCHEMA and DBLINK of the data set win over those of the
    // library: OTHER and OTHERL appear nowhere in the expected text. The kinds are accepted in
    // lower case, as (views) shows.
    const struct {
        const char* what;
        const char* libname;
        const char* dataset;
        std::string expected;
    } cases[] = {
        {"no options: tables and views of the user", "", "", kUserTablesAndViews},
        {"SHOW_SYNONYMS wins over DB_OBJECTS", "SHOW_SYNONYMS=YES DB_OBJECTS=(TABLES)", "",
         "junk" + kUserSchemaSynonyms + kUnion + kUserLinkedSynonyms},
        {"tables and public synonyms", "DB_OBJECTS=(TABLES PUBLIC_SYNONYMS)", "",
         "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  USER_OBJECTS  OBJ WHERE (OBJ.OBJECT_TYPE  IN  ('TABLE'))" + kUnion +
             kUserPublicSynonyms},
        {"views alone", "DB_OBJECTS=(views)", "",
         "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  USER_OBJECTS  OBJ WHERE (OBJ.OBJECT_TYPE  IN  ('VIEW'))"},
        {"everything of a schema over a link", "DB_OBJECTS=(ALL) SCHEMA=SCOTT DBLINK=LNK", "",
         kTablesAndViews + kUnion + kSchemaSynonyms + kUnion + kLinkedSynonyms + kUnion + kPublicSynonyms},
        {"the data set's schema and link", "DB_OBJECTS=(ALL) SCHEMA=OTHER DBLINK=OTHERL", "SCHEMA=SCOTT DBLINK=LNK",
         kTablesAndViews + kUnion + kSchemaSynonyms + kUnion + kLinkedSynonyms + kUnion + kPublicSynonyms},
        {"synonyms alone of a schema", "DB_OBJECTS=(SYNONYMS) SCHEMA=SCOTT DBLINK=LNK", "",
         "junk" + kSchemaSynonyms + kUnion + kLinkedSynonyms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listing(c.libname, c.dataset, "junk"), c.expected);
    }
}

TEST_F(MemberListTextTest, TheOwnerIsUpperCasedOnlyWhenTheLibraryDoesNotQuoteNames) {
    // Unset and YES both leave scott as typed, and YES also puts the link in quotes, @"lnk". In
    // the last case the double quotes only delimit the option value; the single quote inside it is
    // doubled, giving 'O''NEIL'.
    const struct {
        const char* libname;
        const char* expected;
    } cases[] = {
        {"SCHEMA=scott QUOTE_TABLE_NAMES=NO",
         "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  ALL_OBJECTS  OBJ WHERE (OBJ.OWNER ='SCOTT') AND (OBJ.OBJECT_TYPE  IN  "
         "('TABLE','VIEW'))"},
        {"SCHEMA=scott QUOTE_TABLE_NAMES=YES DBLINK=lnk",
         "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  ALL_OBJECTS @\"lnk\"  OBJ WHERE (OBJ.OWNER ='scott') AND "
         "(OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW'))"},
        {"SCHEMA=scott",
         "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  ALL_OBJECTS  OBJ WHERE (OBJ.OWNER ='scott') AND (OBJ.OBJECT_TYPE  IN  "
         "('TABLE','VIEW'))"},
        {"SCHEMA=\"O'NEIL\"",
         "SELECT OBJECT_NAME ,OBJECT_TYPE  FROM  ALL_OBJECTS  OBJ WHERE (OBJ.OWNER ='O''NEIL') AND (OBJ.OBJECT_TYPE  "
         "IN  ('TABLE','VIEW'))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.libname);
        // Nothing is put into the buffer first, so the expected texts stand alone.
        EXPECT_EQ(listing(c.libname, ""), c.expected);
    }
}

TEST_F(MemberListTextTest, TheSchemaAndLinkUsedAreTraced) {
    listing("USER=scott DBLINK=LNK", "");
    EXPECT_EQ(traces_with("Database Link used:  LNK").size(), 1u);
    EXPECT_EQ(traces_with("SCHEMA used:  scott").size(), 1u) << "the user stands for an empty schema";
    EXPECT_EQ(traces_with("ORACLE: orqmem()").size(), 1u);
    // Without this the link line of the first listing would still be there and the last check
    // would fail.
    host_clear_sinks(host);
    listing("USER=scott", "SCHEMA=HR");
    // A schema given with the data set is traced in place of the user.
    EXPECT_EQ(traces_with("SCHEMA used:  HR").size(), 1u);
    EXPECT_TRUE(traces_with("Database Link used:").empty());
}

// ---------------------------------------------------------------------------
// On the database
// ---------------------------------------------------------------------------

class MemberListDbTest : public catdb::CatalogueDbTest {};

TEST_F(MemberListDbTest, TheListingRunsAndListsTheMembersOfEachKind) {
    // The expected rows are in sorted order, as the result is sorted before the comparison. Over
    // the link the user hr sees SCOTT's private synonyms E and REMOTE_EMP as well as PUB_EMP. In
    // the last case hr becomes HR, without which the owner comparison would find nothing.
    const struct {
        const char* what;
        bool as_hr;
        const char* libname;
        const char* dataset;
        Rows expected;
    } cases[] = {
        {"own tables and views", false, "", "", {{"DEPT", "TABLE"}, {"EMP", "TABLE"}, {"EMP_V", "VIEW"}}},
        {"another schema's members of every kind over the link", true, "DB_OBJECTS=(ALL)", "SCHEMA=SCOTT DBLINK=LNK",
         {{"DEPT", "TABLE"},
          {"E", "SYNONYM"},
          {"EMP", "TABLE"},
          {"EMP_V", "VIEW"},
          {"PUB_EMP", "SYNONYM"},
          {"REMOTE_EMP", "SYNONYM"}}},
        {"own synonyms", false, "SHOW_SYNONYMS=YES", "", {{"E", "SYNONYM"}, {"REMOTE_EMP", "SYNONYM"}}},
        {"own tables and the public synonyms", true, "DB_OBJECTS=(TABLES PUBLIC_SYNONYMS)", "",
         {{"HIST", "TABLE"}, {"JOBS", "TABLE"}, {"PUB_EMP", "SYNONYM"}}},
        {"a schema in lower case, upper-cased", false, "QUOTE_TABLE_NAMES=NO DB_OBJECTS=(VIEWS SYNONYMS)",
         "SCHEMA=hr", {{"JOB_V", "VIEW"}, {"SCOTT_EMP", "SYNONYM"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The library name goes with the user, so the two names come round again in later cases.
        SuiteLibrary* library = connect(c.as_hr ? "HRLIST" : "SCOTTLST", c.as_hr ? "hr" : "scott",
                                        c.as_hr ? "hr" : "tiger", c.libname);
        ASSERT_NE(library, nullptr);
        SuiteReadResult result;
        std::string sql;
        Status s = suite_member_list(&engine, library, c.dataset, &result, &sql);
        // The generated SQL is printed with a failure, since the database's message alone does not
        // show which SELECT was at fault.
        ASSERT_EQ(catdb::hex(s), catdb::hex(0)) << host_status_text(host, s) << "\n" << sql;
        EXPECT_EQ(catdb::sorted(catdb::texts(result)), c.expected) << sql;
        ASSERT_EQ(result.columns.size(), 2u);
        // A UNION takes its column names from its first part. Only the SHOW_SYNONYMS case starts
        // with a synonym SELECT; (VIEWS SYNONYMS) starts with the objects and so keeps
        // OBJECT_NAME.
        EXPECT_EQ(result.columns[0].name, std::string(c.libname).find("SHOW_SYNONYMS") != std::string::npos
                                              ? "SYNONYM_NAME"
                                              : "OBJECT_NAME")
            << "the first SELECT names the columns";
        // Disconnected inside the loop, so that the next case for this user can connect under the
        // same name with other options.
        suite_library_disconnect(library);
    }
}

}  // namespace
