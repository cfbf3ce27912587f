// The catalogue views: one table of view families, each a per-schema
// SELECT over that schema's dictionary; an ALL_ view joins the SELECTs of
// every schema, a USER_ view is the session schema's alone.
#include "catalogue_views.h"

#include "sql_lexer.h"

namespace zeloci {
namespace {

// Creates the catalogue views as temporary SQLite views on a connection, and describes their
// columns without querying them. One table of families drives both jobs: family_select turns an
// entry into SQL by filling in its placeholders, and catalogue_columns parses the type texts of
// the same entry. Both walk the columns in table order and skip the same ones for a USER_ view, so
// the description lines up with what the view returns. DUAL belongs to no family and is handled
// separately in each public function.
struct CatalogueColumn {
    // Serves as the quoted alias in the view's SELECT and as the name in the column description,
    // so the two cannot differ.
    const char* name;
    // Used only for the description, through parse_column_type; it does not enter the view's SQL.
    const char* type_text;
    const char* expression;  // over the family's FROM; {owner} is the schema name literal
    bool all_only;           // absent from the USER_ view
};

// Adding an entry is enough to get both views and their descriptions. The expressions have to use
// the table alias declared in from.
struct CatalogueFamily {
    const char* suffix;       // "OBJECTS" names USER_OBJECTS and ALL_OBJECTS
    const char* from;         // {db} is the schema's SQLite database
    const char* user_where;   // added to the USER_ view only, or null
    // The order here is the column order of both the view and its description.
    std::vector<CatalogueColumn> columns;
};

// Built on the first call and kept until the program ends, so the pointers family_of returns into
// it stay valid.
const std::vector<CatalogueFamily>& families() {
    static const std::vector<CatalogueFamily> kFamilies = {
        {"OBJECTS",
         "{db}.zeloci_objects o",
         nullptr,
         {{"OWNER", "VARCHAR2(128)", "{owner}", true},
          {"OBJECT_NAME", "VARCHAR2(128)", "o.object_name", false},
          {"SUBOBJECT_NAME", "VARCHAR2(128)", "NULL", false},
          {"OBJECT_ID", "NUMBER", "o.object_id", false},
          {"DATA_OBJECT_ID", "NUMBER", "CASE WHEN o.object_type IN ('TABLE', 'INDEX') THEN o.object_id END", false},
          {"OBJECT_TYPE", "VARCHAR2(23)", "o.object_type", false},
          {"CREATED", "DATE", "o.created", false},
          {"LAST_DDL_TIME", "DATE", "o.last_ddl_time", false},
          {"STATUS", "VARCHAR2(7)", "o.status", false},
          {"TEMPORARY", "VARCHAR2(1)", "o.temporary", false},
          {"GENERATED", "VARCHAR2(1)", "'N'", false},
          {"SECONDARY", "VARCHAR2(1)", "'N'", false}}},
        {"TABLES",
         "{db}.zeloci_tables t",
         nullptr,
         {{"OWNER", "VARCHAR2(128)", "{owner}", true},
          {"TABLE_NAME", "VARCHAR2(128)", "t.table_name", false},
          {"TABLESPACE_NAME", "VARCHAR2(30)", "t.tablespace_name", false},
          {"STATUS", "VARCHAR2(8)", "'VALID'", false},
          {"NUM_ROWS", "NUMBER", "t.num_rows", false},
          {"LAST_ANALYZED", "DATE", "t.last_analyzed", false},
          {"PARTITIONED", "VARCHAR2(3)", "t.partitioned", false},
          {"TEMPORARY", "VARCHAR2(1)", "t.temporary", false},
          {"DURATION", "VARCHAR2(15)", "t.duration", false}}},
        {"VIEWS",
         "{db}.zeloci_views v",
         nullptr,
         {{"OWNER", "VARCHAR2(128)", "{owner}", true},
          {"VIEW_NAME", "VARCHAR2(128)", "v.view_name", false},
          {"TEXT_LENGTH", "NUMBER", "length(v.text)", false},
          {"TEXT", "LONG", "v.text", false}}},
        {"SYNONYMS",
         "{db}.zeloci_synonyms s",
         "s.is_public = 0",
         {{"OWNER", "VARCHAR2(128)", "CASE WHEN s.is_public = 1 THEN 'PUBLIC' ELSE {owner} END", true},
          {"SYNONYM_NAME", "VARCHAR2(128)", "s.synonym_name", false},
          {"TABLE_OWNER", "VARCHAR2(128)", "s.table_owner", false},
          {"TABLE_NAME", "VARCHAR2(128)", "s.table_name", false},
          {"DB_LINK", "VARCHAR2(128)", "s.db_link", false}}},
        {"INDEXES",
         "{db}.zeloci_indexes i",
         nullptr,
         {{"OWNER", "VARCHAR2(128)", "{owner}", true},
          {"INDEX_NAME", "VARCHAR2(128)", "i.index_name", false},
          {"INDEX_TYPE", "VARCHAR2(27)", "'NORMAL'", false},
          {"TABLE_OWNER", "VARCHAR2(128)", "{owner}", false},
          {"TABLE_NAME", "VARCHAR2(128)", "i.table_name", false},
          {"TABLE_TYPE", "VARCHAR2(11)", "'TABLE'", false},
          {"UNIQUENESS", "VARCHAR2(9)", "i.uniqueness", false},
          {"TABLESPACE_NAME", "VARCHAR2(30)", "NULL", false},
          {"STATUS", "VARCHAR2(8)", "'VALID'", false},
          {"NUM_ROWS", "NUMBER", "NULL", false},
          {"PARTITIONED", "VARCHAR2(3)", "'NO'", false},
          {"TEMPORARY", "VARCHAR2(1)", "'N'", false}}},
        {"IND_COLUMNS",
         "{db}.zeloci_ind_columns ic",
         nullptr,
         {{"INDEX_OWNER", "VARCHAR2(128)", "{owner}", true},
          {"INDEX_NAME", "VARCHAR2(128)", "ic.index_name", false},
          {"TABLE_OWNER", "VARCHAR2(128)", "{owner}", true},
          {"TABLE_NAME", "VARCHAR2(128)", "ic.table_name", false},
          {"COLUMN_NAME", "VARCHAR2(4000)", "ic.column_name", false},
          {"COLUMN_POSITION", "NUMBER", "ic.column_position", false},
          {"COLUMN_LENGTH", "NUMBER",
           "(SELECT c.data_length FROM {db}.zeloci_columns c WHERE c.table_name = ic.table_name AND"
           " c.column_name = ic.column_name)",
           false},
          {"CHAR_LENGTH", "NUMBER",
           "(SELECT CASE WHEN c.char_used = 1 THEN c.char_length ELSE 0 END FROM {db}.zeloci_columns c"
           " WHERE c.table_name = ic.table_name AND c.column_name = ic.column_name)",
           false},
          {"DESCEND", "VARCHAR2(4)", "'ASC'", false}}},
        {"CONSTRAINTS",
         "{db}.zeloci_constraints k",
         nullptr,
         {{"OWNER", "VARCHAR2(128)", "{owner}", false},
          {"CONSTRAINT_NAME", "VARCHAR2(128)", "k.constraint_name", false},
          {"CONSTRAINT_TYPE", "VARCHAR2(1)", "k.constraint_type", false},
          {"TABLE_NAME", "VARCHAR2(128)", "k.table_name", false},
          {"SEARCH_CONDITION", "LONG", "k.search_condition", false},
          {"R_OWNER", "VARCHAR2(128)", "k.r_owner", false},
          {"R_CONSTRAINT_NAME", "VARCHAR2(128)", "k.r_constraint_name", false},
          {"DELETE_RULE", "VARCHAR2(9)", "k.delete_rule", false},
          {"STATUS", "VARCHAR2(8)", "'ENABLED'", false},
          {"DEFERRABLE", "VARCHAR2(14)", "'NOT DEFERRABLE'", false},
          {"DEFERRED", "VARCHAR2(9)", "'IMMEDIATE'", false},
          {"VALIDATED", "VARCHAR2(13)", "'VALIDATED'", false},
          {"GENERATED", "VARCHAR2(14)", "k.generated", false},
          {"INDEX_OWNER", "VARCHAR2(128)", "CASE WHEN k.index_name IS NOT NULL THEN {owner} END", false},
          {"INDEX_NAME", "VARCHAR2(128)", "k.index_name", false}}},
        {"CONS_COLUMNS",
         "{db}.zeloci_cons_columns kc",
         nullptr,
         {{"OWNER", "VARCHAR2(128)", "{owner}", false},
          {"CONSTRAINT_NAME", "VARCHAR2(128)", "kc.constraint_name", false},
          {"TABLE_NAME", "VARCHAR2(128)", "kc.table_name", false},
          {"COLUMN_NAME", "VARCHAR2(4000)", "kc.column_name", false},
          {"POSITION", "NUMBER", "kc.position", false}}},
        {"PART_TABLES",
         "{db}.zeloci_part_tables p",
         nullptr,
         {{"OWNER", "VARCHAR2(128)", "{owner}", true},
          {"TABLE_NAME", "VARCHAR2(128)", "p.table_name", false},
          {"PARTITIONING_TYPE", "VARCHAR2(9)", "p.partitioning_type", false},
          {"SUBPARTITIONING_TYPE", "VARCHAR2(9)", "'NONE'", false},
          {"PARTITION_COUNT", "NUMBER",
           "(SELECT count(*) FROM {db}.zeloci_partitions x WHERE x.table_name = p.table_name)", false},
          {"DEF_SUBPARTITION_COUNT", "NUMBER", "0", false},
          {"PARTITIONING_KEY_COUNT", "NUMBER", "1", false},
          {"STATUS", "VARCHAR2(8)", "'VALID'", false}}},
        {"TAB_PARTITIONS",
         "{db}.zeloci_partitions tp",
         nullptr,
         {{"TABLE_OWNER", "VARCHAR2(128)", "{owner}", true},
          {"TABLE_NAME", "VARCHAR2(128)", "tp.table_name", false},
          {"COMPOSITE", "VARCHAR2(3)", "'NO'", false},
          {"PARTITION_NAME", "VARCHAR2(128)", "tp.partition_name", false},
          {"SUBPARTITION_COUNT", "NUMBER", "0", false},
          {"HIGH_VALUE", "LONG", "tp.high_value", false},
          {"HIGH_VALUE_LENGTH", "NUMBER", "length(tp.high_value)", false},
          {"PARTITION_POSITION", "NUMBER", "tp.partition_position", false},
          {"TABLESPACE_NAME", "VARCHAR2(30)", "NULL", false},
          {"NUM_ROWS", "NUMBER", "tp.num_rows", false}}},
    };
    return kFamilies;
}

constexpr const char* kUserPrefix = "USER_";
constexpr const char* kAllPrefix = "ALL_";
constexpr const char* kDual = "DUAL";

// The pattern must not be empty, as an empty one matches at every position. The text is taken by
// value and changed in place.
std::string replace_all(std::string text, std::string_view from, const std::string& to) {
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Steps over the inserted text, so a replacement that itself contains the pattern is not
        // expanded again and the loop ends.
        pos += to.size();
    }
    return text;
}

// Builds the SELECT of one family over one schema. For SYNONYMS as a USER_ view, OWNER is dropped
// and "WHERE s.is_public = 0" is added; as an ALL_ view OWNER stays and there is no WHERE.
std::string family_select(const CatalogueFamily& family, const std::string& database, const std::string& owner,
                          bool user_view) {
    std::string sql = "SELECT ";
    bool first = true;
    for (const CatalogueColumn& column : family.columns) {
        // The skip comes before the comma is written. OWNER is often the first column, and
        // dropping it must not leave a leading comma.
        if (user_view && column.all_only) continue;
        if (!first) sql += ", ";
        first = false;
        sql += column.expression;
        sql += " AS ";
        sql += quote_identifier(column.name);
    }
    sql += " FROM ";
    sql += family.from;
    if (user_view && family.user_where) {
        sql += " WHERE ";
        sql += family.user_where;
    }
    // Placeholders are filled in over the finished statement, which also reaches those inside
    // subqueries such as the one for COLUMN_LENGTH. The database is quoted as an identifier and
    // the owner as a string literal, because one names a place and the other is a value. The owner
    // goes in last, so a schema name is not searched for {db}.
    sql = replace_all(sql, "{db}", db_quote(database));
    return replace_all(sql, "{owner}", quote_literal(owner));
}

// Reduces SQLite's answer to success or failure; the error text is not collected.
bool exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

// Splits a view name into prefix and suffix: "ALL_TABLES" sets *user_view to false and looks up
// "TABLES". The comparison is exact, case included. *user_view is left alone when neither prefix
// fits, but is already set when the prefix fits and the suffix is unknown, so it means something
// only with a non-null result.
const CatalogueFamily* family_of(const std::string& name, bool* user_view) {
    std::string suffix;
    // With a start position of 0, rfind can match only at the beginning, which makes this a
    // starts-with test.
    if (name.rfind(kUserPrefix, 0) == 0) {
        *user_view = true;
        suffix = name.substr(std::string_view(kUserPrefix).size());
    } else if (name.rfind(kAllPrefix, 0) == 0) {
        *user_view = false;
        suffix = name.substr(std::string_view(kAllPrefix).size());
    } else {
        return nullptr;
    }
    for (const CatalogueFamily& family : families()) {
        if (suffix == family.suffix) return &family;
    }
    return nullptr;
}

}  // namespace

bool catalogue_create_views(sqlite3* db, const SchemaMap& schemas) {
    std::vector<std::string> reachable;
    for (const std::string& owner : schemas.all()) {
        std::string database = schemas.database_of(owner);
        // A schema whose dictionary cannot be created is left out of the ALL_ views instead of
        // failing the whole setup.
        if (dictionary_create(db, database)) reachable.push_back(owner);
    }
    // The views are temporary because SQLite lets a temporary view refer to tables of several
    // attached databases, which the ALL_ views need.
    for (const CatalogueFamily& family : families()) {
        // Reads the session schema's dictionary from the database "main", without asking the
        // schema map.
        std::string user_sql = "CREATE TEMP VIEW " + quote_identifier(std::string(kUserPrefix) + family.suffix) +
                               " AS " + family_select(family, "main", schemas.session_schema, true);
        std::string all_sql =
            "CREATE TEMP VIEW " + quote_identifier(std::string(kAllPrefix) + family.suffix) + " AS ";
        // The parts can be joined because each comes from the same family with user_view false,
        // giving equal columns in equal order. UNION ALL keeps the rows of every part without
        // looking for duplicates. With no reachable schema the statement would lack a SELECT, and
        // exec would fail.
        for (size_t i = 0; i < reachable.size(); ++i) {
            if (i > 0) all_sql += " UNION ALL ";
            all_sql += family_select(family, schemas.database_of(reachable[i]), reachable[i], false);
        }
        // The first failure ends the work, and views created before it remain. There is no IF NOT
        // EXISTS, so a second run on a connection that still has these views returns false.
        if (!exec(db, user_sql) || !exec(db, all_sql)) return false;
    }
    // One row with the single column DUMMY, matching the description given by catalogue_columns.
    return exec(db, std::string("CREATE TEMP VIEW ") + quote_identifier(kDual) + " AS SELECT 'X' AS \"DUMMY\"");
}

bool catalogue_is_view(const std::string& name) {
    bool user_view = false;
    // Only whether a family was found matters here; the USER_ or ALL_ answer is discarded.
    return name == kDual || family_of(name, &user_view) != nullptr;
}

bool catalogue_columns(const std::string& name, const TypeContext& types, std::vector<DictColumn>* out) {
    // Cleared before the name is checked, so an unknown name returns false with an empty list
    // rather than stale entries.
    out->clear();
    if (name == kDual) {
        DictColumn dummy;
        dummy.name = "DUMMY";
        dummy.type_text = "VARCHAR2(1)";
        parse_column_type(dummy.type_text, types, &dummy.type);
        out->push_back(dummy);
        return true;
    }
    bool user_view = false;
    const CatalogueFamily* family = family_of(name, &user_view);
    if (!family) return false;
    for (const CatalogueColumn& column : family->columns) {
        // The same test as in family_select. If the two differed, descriptions would shift against
        // the columns the view delivers.
        if (user_view && column.all_only) continue;
        DictColumn entry;
        entry.name = column.name;
        entry.type_text = column.type_text;
        // The catalogue's texts are byte-sized, whatever the database's character set.
        TypeContext byte_types = types;
        // Changed on a copy, so the caller's context keeps its own character width.
        byte_types.server_bytes_per_char = 1;
        parse_column_type(entry.type_text, byte_types, &entry.type);
        out->push_back(std::move(entry));
    }
    return true;
}

}  // namespace zeloci
