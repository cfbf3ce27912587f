// orgtkey and its builders: catalogue queries for ZELGATE's key and
// statistics requests. The text is built in a working buffer and then
// appended to the read statement's buffer, which ZELGATE prepares,
// describes and fetches like any query.
#include "engine/read/catalogue.h"

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/read/constants.h"
#include "engine/read/select_text.h"
#include "engine/read/sql_text_common.h"

namespace {

// The select lists and fixed clauses, blanks as the suite reads them.
constexpr char kPkSelectList[] =
    "NULL as TABLE_QUALIFIER,                    ucc.owner as TABLE_OWNER,             ucc.table_name as "
    "TABLE_NAME,         ucc.column_name as COLUMN_NAME,         ucc.position as KEY_SEQ ";
// The builders read the all_ views when the request gives an owner and the user_ views otherwise.
// The user_ views cover just the connected user's own objects, so no owner test is needed with
// them.
constexpr char kAllConstraints[] = "all_constraints";
constexpr char kUserConstraints[] = "user_constraints";
constexpr char kAllConsColumns[] = "all_cons_columns";
constexpr char kUserConsColumns[] = "user_cons_columns";
constexpr char kUc[] = "uc";
constexpr char kUcc[] = "ucc";
constexpr char kUcTableName[] = "uc.table_name";
// Restricts the constraints to primary keys; without it the columns of unique, check and
// foreign-key constraints on the table would come back too.
constexpr char kUcPrimaryType[] = "uc.constraint_type = 'P'";
constexpr char kUcTableJoin[] = "uc.table_name=ucc.table_name";
constexpr char kUcConstraintJoin[] = "uc.constraint_name=ucc.constraint_name";
constexpr char kUcOwner[] = "uc.owner";
constexpr char kUcOwnerJoin[] = "uc.owner=ucc.owner";

// The INSTR term yields 1 for a unique index and 0 for others. SUBSTR cuts 'NONUNIQUE' to
// 'NONUNI', where 'UNIQUE' is not found; without the cut INSTR would find it at position 4. The
// text stops after "as " because oridx adds the quoted alias next.
constexpr char kIdxSelectOwnerHead[] =
    "NULL as TABLE_QUALIFIER,                    uic.table_owner as TABLE_OWNER,             uic.table_name as "
    "TABLE_NAME,  INSTR(SUBSTR(ui.uniqueness,1,6),'UNIQUE') as ";
// Selects NULL for the owner because user_ind_columns has no table_owner column; the result keeps
// the same columns in the same order either way.
constexpr char kIdxSelectUserHead[] =
    "NULL as TABLE_QUALIFIER,                    NULL as TABLE_OWNER,             uic.table_name as TABLE_NAME,  "
    "INSTR(SUBSTR(ui.uniqueness,1,6),'UNIQUE') as ";
// UNIQUE is a reserved word in Oracle, so it can serve as a column alias just when it stands in
// double quotes.
constexpr char kDoubleQuote[] = "\"";
constexpr char kUniqueAlias[] = "UNIQUE";
constexpr char kIdxSelectTail[] =
    ",         NULL as INDEX_QUALIFIER,         uic.index_name as INDEX_NAME,         uic.column_position as "
    "SEQ_IN_INDEX,          uic.column_name as COLUMN_NAME ";
constexpr char kAllIndexes[] = "all_indexes";
constexpr char kUserIndexes[] = "user_indexes";
constexpr char kAllIndColumns[] = "all_ind_columns";
constexpr char kUserIndColumns[] = "user_ind_columns";
constexpr char kUi[] = "ui";
constexpr char kUic[] = "uic";
constexpr char kUiTableName[] = "ui.table_name";
constexpr char kUiIndexJoin[] = "ui.index_name=uic.index_name";
constexpr char kUiOwner[] = "ui.owner";
constexpr char kUiOwnerJoin[] = "ui.table_owner=uic.table_owner";

constexpr char kFkSelectList[] =
    "NULL as PKTABLE_QUALIFIER,  PKUC.owner as PKTABLE_OWNER,  PKUC.table_name as PKTABLE_NAME,  PKUCC.column_name "
    "as PKCOLUMN_NAME,  NULL as FKTABLE_QUALIFIER,  FKUC.owner as FKTABLE_OWNER,   FKUC.table_name as FKTABLE_NAME,  "
    "FKUCC.column_name as FKCOLUMN_NAME,  FKUCC.position as KEY_SEQ ";
// Foreign keys are read from the all_ views whether or not an owner is given, since the two tables
// of a key may belong to different owners.
constexpr char kFkFrom[] =
    "from                                          all_constraints PKUC, all_constraints FKUC,      all_cons_columns "
    "FKUCC,all_cons_columns PKUCC ";
// Each foreign key (type 'R') is matched to the primary key it refers to through
// r_constraint_name. The last test pairs the columns by position: a two-column key gives two rows,
// where without it each column would meet both of the other side and give four.
constexpr char kFkWhere[] =
    "where                                                 FKUC.r_constraint_name=PKUC.constraint_name  and "
    "FKUC.constraint_name=FKUCC.constraint_name   and PKUC.constraint_name=PKUCC.constraint_name   and "
    "PKUC.constraint_type='P'                    and FKUC.constraint_type='R'                    and "
    "FKUC.owner=FKUCC.owner                      and PKUC.owner=PKUCC.owner                      and "
    "PKUC.table_name=PKUCC.table_name            and FKUC.table_name=FKUCC.table_name            and "
    "FKUCC.position = PKUCC.position";
// Keeps the columns of one foreign key together and in key order. The leading blank separates it
// from whatever test was written last.
constexpr char kFkOrderBy[] = " order by FKUC.constraint_name, FKUCC.position";
constexpr char kPkucOwner[] = "PKUC.owner";
constexpr char kPkucTableName[] = "PKUC.table_name";
constexpr char kFkucOwner[] = "FKUC.owner";
constexpr char kFkucTableName[] = "FKUC.table_name";

// num_rows is the figure from the last statistics gathering, not a live count, and is NULL for a
// table that has never been analysed.
constexpr char kRowsSelectOwner[] =
    "NULL as TABLE_QUALIFIER,  t.owner as TABLE_OWNER,  t.table_name as TABLE_NAME,  t.num_rows as ROW_COUNT ";
constexpr char kRowsSelectUser[] =
    "NULL as TABLE_QUALIFIER, NULL as TABLE_OWNER, t.table_name as TABLE_NAME, t.num_rows as ROW_COUNT ";
constexpr char kAllTables[] = "all_tables";
constexpr char kUserTables[] = "user_tables";
constexpr char kT[] = "t";
constexpr char kTTableName[] = "t.table_name";
constexpr char kTOwner[] = "t.owner";

// A value of the request; an empty one counts as not given.
struct Value {
    const char* text = nullptr;
    int32_t length = 0;
    // Both parts are tested, so a length that comes with a null pointer still counts as not given.
    bool given() const { return length > 0 && text != nullptr; }
};

// Pieces of the catalogue texts on top of the appender.
class CatalogueText {
public:
    // Nothing is checked between the chained calls; the builders ask for status() once, after the
    // last piece.
    CatalogueText(EngineHandle engine, SqlTextBuffer* sql) : sql_(engine, sql), kw_(sql_keywords(engine)) {}

    template <size_t N>
    CatalogueText& text(const char (&literal)[N]) {
        sql_.add_literal(literal);
        return *this;
    }
    CatalogueText& word(GateKeyword keyword) {
        sql_.add(keyword);
        return *this;
    }
    // {blank} {AND} {blank}
    CatalogueText& and_() {
        // The trailing underscore is needed because "and" is an operator token in C++.
        return word(kKwBlank).word(kKwAnd).word(kKwBlank);
    }
    // The qualifier part after a view: "@" {idq} link {idq} {blank}.
    CatalogueText& link(const Value& qualifier) {
        // Without a qualifier nothing is written, not even the blank, so callers add their own
        // blank before the view's alias.
        if (!qualifier.given()) return *this;
        sql_.add(kw_.at_sign);
        sql_.add_identifier(qualifier.text, qualifier.length, true);
        sql_.add(kKwBlank);
        return *this;
    }
    // column {=} {'} value {'}, the value's string quotes doubled.
    template <size_t N>
    CatalogueText& equals(const char (&column)[N], const Value& value) {
        // The value O'NEIL for t.table_name gives t.table_name='O''NEIL'. A value that is not
        // given still writes the test, with an empty literal; Oracle takes that as NULL, so the
        // comparison matches no row. Optional values must therefore be checked with given() before
        // the call.
        sql_.add_literal(column);
        sql_.add(kKwEquals);
        sql_.add(kKwQuote);
        // A null text is passed with length 0, so that the copying loop never touches the pointer.
        add_string_literal_body(sql_, value.text, value.text != nullptr ? value.length : 0);
        sql_.add(kKwQuote);
        return *this;
    }
    // {SELECT} {blank}
    CatalogueText& select() { return word(kKwSelect).word(kKwBlank); }
    // {blank} {FROM} {blank}
    CatalogueText& from() { return word(kKwBlank).word(kKwFrom).word(kKwBlank); }
    // {blank} {WHERE} {blank}
    CatalogueText& where() { return word(kKwBlank).word(kKwWhere).word(kKwBlank); }

    Status status() const { return sql_.status(); }

private:
    SqlAppender sql_;
    const SqlKeywordTable& kw_;
};

// Writes the fixed join first and then one test for each value that was given. With only the
// foreign table given, the result is that table's foreign keys; with only the primary table, the
// keys that refer to it.
Status foreign_keys(EngineHandle engine, const Value* values, SqlTextBuffer* sql) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orfrkey()");
    CatalogueText q(engine, sql);
    q.select().text(kFkSelectList).text(kFkFrom).text(kFkWhere);
    // equals() is a template over the size of the column literal, so the column names cannot share
    // one plain field. A lambda without captures for each column turns into an ordinary function
    // pointer instead. The values are held by reference and must outlive the loop.
    struct Test {
        const Value& value;
        void (*add)(CatalogueText& q, const Value& v);
    };
    const Test tests[] = {
        {values[kCatalogueOwner], [](CatalogueText& c, const Value& v) { c.equals(kPkucOwner, v); }},
        {values[kCatalogueTable], [](CatalogueText& c, const Value& v) { c.equals(kPkucTableName, v); }},
        {values[kCatalogueForeignOwner], [](CatalogueText& c, const Value& v) { c.equals(kFkucOwner, v); }},
        {values[kCatalogueForeignTable], [](CatalogueText& c, const Value& v) { c.equals(kFkucTableName, v); }},
    };
    for (const Test& test : tests) {
        if (!test.value.given()) continue;
        // kFkWhere ends without a blank, so the blank that and_() writes first is what separates
        // the two.
        q.and_();
        test.add(q, test.value);
        q.word(kKwBlank);
    }
    q.text(kFkOrderBy);
    return q.status();
}

// The owner chooses the select list and the view together: user_tables has no owner column, so
// t.owner may appear just with all_tables.
Status row_counts(EngineHandle engine, const Value* values, SqlTextBuffer* sql) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orRowcnt()");
    const Value& owner = values[kCatalogueOwner];
    CatalogueText q(engine, sql);
    q.select();
    if (owner.given()) {
        q.text(kRowsSelectOwner).from().text(kAllTables);
    } else {
        q.text(kRowsSelectUser).from().text(kUserTables);
    }
    // The alias t must follow the view, since the select list and the tests all name their columns
    // through it.
    q.link(values[kCatalogueQualifier]).word(kKwBlank).text(kT).where().equals(kTTableName, values[kCatalogueTable]);
    if (owner.given()) q.and_().equals(kTOwner, owner).word(kKwBlank);
    return q.status();
}

}  // namespace

// For owner SCOTT and table EMP without a link, the text selects from all_constraints uc and
// all_cons_columns ucc, where uc.table_name='EMP', the type is 'P', the joins hold and
// uc.owner='SCOTT'. Each row is one key column with its position; no order is requested.
Status orpk(TableHandle* t, int32_t qualifier_length, const char* qualifier, int32_t owner_length, const char* owner,
            int32_t table_length, const char* table_name, SqlTextBuffer* sql) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orpk()");
    const Value link{qualifier, qualifier_length};
    const Value o{owner, owner_length};
    const Value name{table_name, table_length};
    // One decision for both views and for the owner tests at the end; mixing an all_ view with a
    // user_ view would join different sets of objects.
    const bool all = o.given();
    CatalogueText q(table_engine(t), sql);
    q.select().text(kPkSelectList).from();
    if (all) {
        q.text(kAllConstraints);
    } else {
        q.text(kUserConstraints);
    }
    // The link is repeated after each view, because a database link applies to just the one name
    // it follows.
    q.link(link).word(kKwBlank).text(kUc).word(kKwComma);
    if (all) {
        q.text(kAllConsColumns);
    } else {
        q.text(kUserConsColumns);
    }
    q.link(link).word(kKwBlank).text(kUcc).where().equals(kUcTableName, name);
    q.and_().text(kUcPrimaryType).and_().text(kUcTableJoin).and_().text(kUcConstraintJoin).word(kKwBlank);
    // Constraint names are unique only within one owner, so with the all_ views the owners must be
    // joined as well, or equally named constraints of other users would match.
    if (all) q.and_().equals(kUcOwner, o).word(kKwBlank).and_().text(kUcOwnerJoin);
    return q.status();
}

// Gives one row per index column, from the index view joined to its column view. The pieces follow
// the same order as in orpk, and the owner again decides both views, the select list and the
// closing tests.
Status oridx(TableHandle* t, int32_t qualifier_length, const char* qualifier, int32_t owner_length, const char* owner,
             int32_t table_length, const char* table_name, SqlTextBuffer* sql) {
    if (trace_entry_on()) host_trace_printf("ORACLE: oridx()");
    const Value link{qualifier, qualifier_length};
    const Value o{owner, owner_length};
    const Value name{table_name, table_length};
    const bool all = o.given();
    CatalogueText q(table_engine(t), sql);
    q.select();
    if (all) {
        q.text(kIdxSelectOwnerHead);
    } else {
        q.text(kIdxSelectUserHead);
    }
    // The head ends in "as ", so these pieces complete it to "UNIQUE" in double quotes before the
    // remaining columns.
    q.text(kDoubleQuote).text(kUniqueAlias).text(kDoubleQuote).text(kIdxSelectTail).from();
    if (all) {
        q.text(kAllIndexes);
    } else {
        q.text(kUserIndexes);
    }
    q.link(link).word(kKwBlank).text(kUi).word(kKwComma);
    if (all) {
        q.text(kAllIndColumns);
    } else {
        q.text(kUserIndColumns);
    }
    q.link(link).word(kKwBlank).text(kUic).where().equals(kUiTableName, name);
    q.and_().text(kUiIndexJoin).word(kKwBlank);
    if (all) q.and_().equals(kUiOwner, o).word(kKwBlank).and_().text(kUiOwnerJoin);
    return q.status();
}

// Values are used as given, in their letter case; their string quotes are
// doubled as they are written, so that no value length is refused.
Status orgtkey(TableHandle* t, int32_t kind, int32_t count, const char* const* values, const int32_t* lengths) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orgtkey()");
    const EngineHandle engine = table_engine(t);
    // Taken from the table's pool and given back at the end of this method; once it is created, no
    // path may return before that.
    SqlTextBuffer work{};
    Status s = engine_slot_fn<GateSqlbufCreateFn>(engine, kSlotGateSqlbufCreate)(
        t->pool, &work, static_cast<int32_t>(engine_word32(engine, kPropertyInitialSqlBufferSize)));
    if (s != 0) return s;

    Value v[kCatalogueValueCount];
    // Values beyond the sixth are ignored, and positions that are not supplied keep the default of
    // not given. If either array is null, all of them do.
    for (int32_t i = 0; i < count && i < kCatalogueValueCount && values != nullptr && lengths != nullptr; ++i) {
        v[i].text = values[i];
        v[i].length = values[i] != nullptr ? lengths[i] : 0;
    }
    const Value& q = v[kCatalogueQualifier];
    const Value& o = v[kCatalogueOwner];
    const Value& name = v[kCatalogueTable];
    switch (kind) {
        case kCatalogueKindPrimaryKeys:
            s = orpk(t, q.length, q.text, o.length, o.text, name.length, name.text, &work);
            break;
        case kCatalogueKindForeignKeys:
            s = foreign_keys(engine, v, &work);
            break;
        case kCatalogueKindIndexes:
            s = oridx(t, q.length, q.text, o.length, o.text, name.length, name.text, &work);
            break;
        case kCatalogueKindRowCounts:
            s = row_counts(engine, v, &work);
            break;
        // An unknown kind is no error: s is still 0 from creating the buffer, so the empty text
        // goes on to the append below.
        default:
            break;
    }
    // A text whose building failed is never appended, so the read statement does not receive half
    // a query.
    if (s == 0) {
        s = engine_slot_fn<OrqanyFn>(engine, kSlotOrqany)(t, work.text != nullptr ? work.text : "",
                                                           work.text != nullptr ? work.length : 0);
    }
    // Runs after a failure too. The first error is the one returned; the result of freeing counts
    // only when all else succeeded.
    Status freed = engine_slot_fn<GateSqlbufFreeFn>(engine, kSlotGateSqlbufFree)(&work);
    return s != 0 ? s : freed;
}
