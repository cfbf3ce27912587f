// orqmem: the query that lists a library's members. SELECT A lists tables
// and views, B1 the schema's synonyms of tables and views, B2 its synonyms
// over a database link, B3 the public synonyms; the options choose which
// of them the UNION ALL holds.
#include "engine/read/member_list.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/read/constants.h"
#include "engine/read/sql_text_common.h"

namespace {

// Kinds of member.
constexpr uint32_t kKindTables = 0x1;
// The kinds are separate bits, so one word can hold several of them and orqmem can test each
// SELECT's share on its own.
constexpr uint32_t kKindViews = 0x2;
constexpr uint32_t kKindSynonyms = 0x4;
constexpr uint32_t kKindPublicSynonyms = 0x8;

struct DbObjectsWord {
    const char* word;
    uint32_t kinds;
};
// ALL carries all four bits (1 + 2 + 4 + 8 = 15). A new keyword needs only a row here, as long as
// its kinds are ones orqmem already writes a SELECT for.
const DbObjectsWord kDbObjectsWords[] = {
    {"ALL", kKindTables | kKindViews | kKindSynonyms | kKindPublicSynonyms},
    {"TABLES", kKindTables},
    {"VIEWS", kKindViews},
    {"SYNONYMS", kKindSynonyms},
    {"PUBLIC_SYNONYMS", kKindPublicSynonyms},
};

// SHOW_SYNONYMS=YES lists the schema's synonyms alone; otherwise each
// DB_OBJECTS value adds its kinds; without either, tables and views.
uint32_t wanted_kinds(const OptionSet* libname) {
    // This answer leaves before DB_OBJECTS is looked at, so YES overrides it. The single bit still
    // yields two SELECTs, B1 and B2, but never the public synonyms of B3.
    if (option_is(engine_option(libname, kLibShowSynonyms), "YES")) return kKindSynonyms;
    const OptionEntry* objects = engine_option(libname, kLibDbObjects);
    if (!option_given(objects)) return kKindTables | kKindViews;
    uint32_t kinds = 0;
    // The values add up: TABLES with SYNONYMS gives 1 | 4 = 5. A word outside the table adds
    // nothing, so a list made only of such words returns 0.
    for (const OptionValue* v = objects->value; v != nullptr; v = v->next) {
        for (const DbObjectsWord& w : kDbObjectsWords) {
            if (equal_collated(v->given.text, v->given.length, w.word, static_cast<int32_t>(std::strlen(w.word))))
                kinds |= w.kinds;
        }
    }
    return kinds;
}

// Writes the SELECTs of one listing into the read statement's buffer.
class MemberQuery {
public:
    // Only pointers to the link and owner are kept, so both must outlive the query object. A null
    // owner means no schema is in force, which changes the views read and drops the owner tests.
    MemberQuery(EngineHandle engine, SqlTextBuffer* sql, const OptionText* link, const char* owner,
                int32_t owner_length, bool quote)
        : sql_(engine, sql), kw_(sql_keywords(engine)), link_(link), owner_(owner), owner_length_(owner_length),
          quote_(quote) {}

    // SELECT A: tables and views of the kinds asked for.
    void tables_and_views(uint32_t kinds) {
        sql_.add(kKwSelect);
        sql_.add(kw_.object_name);
        sql_.add(kKwComma);
        sql_.add(kw_.object_type);
        sql_.add(kKwBlank);
        sql_.add(kKwFrom);
        sql_.add(kKwBlank);
        objects_view();
        link();
        sql_.add(kKwBlank);
        sql_.add(kw_.obj);
        sql_.add(kKwBlank);
        where_owner(kw_.obj);
        sql_.add(kKwOpenParen);
        column(kw_.obj, kw_.object_type);
        sql_.add(kKwBlank);
        sql_.add(kKwIn);
        sql_.add(kKwBlank);
        sql_.add(kKwOpenParen);
        const bool tables = (kinds & kKindTables) != 0;
        const bool views = (kinds & kKindViews) != 0;
        if (tables) quoted_word(kw_.table);
        if (tables && views) sql_.add(kKwComma);
        if (views) quoted_word(kw_.view);
        sql_.add(kKwCloseParen);
        sql_.add(kKwCloseParen);
    }

    // SELECT B1: the schema's synonyms of tables and views.
    void schema_synonyms() {
        synonym_select_list();
        sql_.add(kw_.all_objects);
        link();
        sql_.add(kKwBlank);
        sql_.add(kw_.obj);
        sql_.add(kKwComma);
        synonyms_view();
        link();
        sql_.add(kw_.syn);
        sql_.add(kKwBlank);
        where_owner(kw_.syn);
        table_or_view_test();
        sql_.add(kKwBlank);
        sql_.add(kKwAnd);
        sql_.add(kKwBlank);
        synonym_join();
    }

    // SELECT B2: the schema's synonyms that point over a database link.
    void linked_synonyms() {
        synonym_select_list();
        synonyms_view();
        link();
        sql_.add(kw_.syn);
        sql_.add(kKwBlank);
        where_owner(kw_.syn);
        sql_.add(kKwBlank);
        sql_.add(kw_.db_link_is_not_null);
    }

    // SELECT B3: public synonyms of tables and views (of the schema's, when
    // there is a schema).
    void public_synonyms() {
        synonym_select_list();
        sql_.add(kw_.all_objects);
        link();
        sql_.add(kKwBlank);
        sql_.add(kw_.obj);
        sql_.add(kKwComma);
        // Public synonyms belong to the owner PUBLIC and not to the connected user, so
        // USER_SYNONYMS would not show them and ALL_SYNONYMS is read with or without a schema.
        sql_.add(kw_.all_synonyms);
        link();
        sql_.add(kKwBlank);
        sql_.add(kw_.syn);
        sql_.add(kKwBlank);
        sql_.add(kKwWhere);
        sql_.add(kKwOpenParen);
        column(kw_.syn, kw_.owner);
        sql_.add(kKwEquals);
        quoted_word(kw_.public_owner);
        sql_.add(kKwCloseParen);
        sql_.add(kKwBlank);
        sql_.add(kKwAnd);
        sql_.add(kKwBlank);
        if (schema()) {
            sql_.add(kKwBlank);
            // The synonym's own owner is already fixed as PUBLIC, so the schema is compared with
            // the owner of the table it points at.
            owner_test(kw_.syn, kw_.table_owner);
            sql_.add(kKwBlank);
            sql_.add(kKwAnd);
        }
        sql_.add(kKwBlank);
        table_or_view_test();
        sql_.add(kKwBlank);
        sql_.add(kKwAnd);
        sql_.add(kKwBlank);
        synonym_join();
    }

    void union_all() { sql_.add(kw_.union_all); }
    // The single adds are not checked one by one; orqmem asks for the status once, after the last
    // SELECT.
    Status status() const { return sql_.status(); }

private:
    // The null pointer is the mark, not a zero length; orqmem turns an empty SCHEMA into null
    // before it gets here.
    bool schema() const { return owner_ != nullptr; }

    void objects_view() {
        if (schema()) {
            sql_.add(kw_.all_objects);
        } else {
            sql_.add(kw_.user_objects);
        }
    }
    void synonyms_view() {
        if (schema()) {
            sql_.add(kw_.all_synonyms);
        } else {
            sql_.add(kw_.user_synonyms);
        }
    }

    // "@" q link q {blank} after a catalogue view, when there is a link.
    void link() {
        // Each view of a join gets the same link, so synonyms and objects are read from the same
        // database's catalogue.
        if (link_ == nullptr) return;
        sql_.add(kw_.at_sign);
        sql_.add_identifier(*link_, quote_);
        sql_.add(kKwBlank);
    }

    template <size_t A, size_t C>
    void column(const SqlKeyword<A>& alias, const SqlKeyword<C>& name) {
        sql_.add(alias);
        sql_.add(kw_.dot);
        sql_.add(name);
    }
    template <size_t N>
    void quoted_word(const SqlKeyword<N>& word) {
        sql_.add(kKwQuote);
        sql_.add(word);
        sql_.add(kKwQuote);
    }
    // (ALIAS.COLUMN='owner'), the owner's string quotes doubled.
    // WHERE, then the owner test and its AND when there is a schema.
    template <size_t A>
    void where_owner(const SqlKeyword<A>& alias) {
        sql_.add(kKwWhere);
        if (schema()) {
            owner_test(alias, kw_.owner);
            sql_.add(kKwBlank);
            sql_.add(kKwAnd);
        }
    }

    template <size_t A, size_t C>
    void owner_test(const SqlKeyword<A>& alias, const SqlKeyword<C>& name) {
        sql_.add(kKwOpenParen);
        column(alias, name);
        sql_.add(kKwEquals);
        sql_.add(kKwQuote);
        add_string_literal_body(sql_, owner_, owner_length_);
        sql_.add(kKwQuote);
        sql_.add(kKwCloseParen);
    }

    // SELECT SYNONYM_NAME ,'SYNONYM' FROM  (up to the first view).
    void synonym_select_list() {
        sql_.add(kKwSelect);
        sql_.add(kw_.synonym_name);
        sql_.add(kKwComma);
        // The constant stands where SELECT A has the object type, so every branch of the UNION ALL
        // delivers two columns, name and kind.
        quoted_word(kw_.synonym);
        sql_.add(kKwBlank);
        sql_.add(kKwFrom);
        sql_.add(kKwBlank);
    }
    // (OBJ.OBJECT_TYPE  IN  ('TABLE','VIEW'))
    void table_or_view_test() {
        sql_.add(kKwOpenParen);
        column(kw_.obj, kw_.object_type);
        sql_.add(kKwBlank);
        sql_.add(kKwIn);
        sql_.add(kKwBlank);
        sql_.add(kKwOpenParen);
        quoted_word(kw_.table);
        sql_.add(kKwComma);
        quoted_word(kw_.view);
        sql_.add(kKwCloseParen);
        sql_.add(kKwCloseParen);
    }
    // (SYN.TABLE_OWNER=OBJ.OWNER ) AND  (SYN.TABLE_NAME=OBJ.OBJECT_NAME )
    void synonym_join() {
        // Both owner and name are compared, because the same table name can exist in several
        // schemas and a join on the name alone would list a synonym more than once.
        sql_.add(kKwOpenParen);
        column(kw_.syn, kw_.table_owner);
        sql_.add(kKwEquals);
        column(kw_.obj, kw_.owner);
        sql_.add(kKwCloseParen);
        sql_.add(kKwBlank);
        sql_.add(kKwAnd);
        sql_.add(kKwBlank);
        sql_.add(kKwOpenParen);
        column(kw_.syn, kw_.table_name);
        sql_.add(kKwEquals);
        column(kw_.obj, kw_.object_name);
        sql_.add(kKwCloseParen);
    }

    SqlAppender sql_;
    const SqlKeywordTable& kw_;
    const OptionText* link_;
    const char* owner_;
    int32_t owner_length_;
    bool quote_;
};

}  // namespace

// With no kind left (DB_OBJECTS values outside its keywords) nothing is
// written and the listing statement stays empty.
Status orqmem(TableHandle* t) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqmem()");
    EngineStatement* read = read_statement(t);
    if (read == nullptr) return kStatusUnknownRequest;
    const EngineHandle engine = table_engine(t);
    const OptionSet* libname = table_libname_options(t);

    const uint32_t kinds = wanted_kinds(libname);
    const OptionEntry* schema_entry = dataset_or_libname(t, kDsSchema, kLibSchema);
    const OptionEntry* link_entry = dataset_or_libname(t, kDsDblink, kLibDblink);
    const OptionText* schema = option_sql_text(schema_entry);
    const OptionText* link = option_sql_text(link_entry);
    // An empty option counts as not given, so from here on a null pointer is the only test needed
    // for schema and link.
    if (option_sql_text_empty(schema)) schema = nullptr;
    if (option_sql_text_empty(link)) link = nullptr;

    if (sql_trace_on()) {
        if (link != nullptr) {
            const OptionText& given = link_entry->value->given;
            host_trace_printf("Database Link used:  %*s", given.length, given.text);
        }
        // Without a schema the trace shows the library's user option instead, or an empty text
        // when that is not given either.
        const OptionEntry* shown = schema != nullptr ? schema_entry : engine_option(libname, kLibUser);
        if (option_given(shown) && shown->value != nullptr) {
            const OptionText& given = shown->value->given;
            host_trace_printf("SCHEMA used:  %*s", given.length, given.text);
        } else {
            host_trace_printf("SCHEMA used:  %*s", 0, "");
        }
    }

    // The owner compared with the catalogue: upper case unless the library
    // keeps the letter case of its names.
    char* owner = nullptr;
    if (schema != nullptr) {
        // The copy lets the name be upper-cased without changing the option's own text. The extra
        // zero-filled byte ends it with a NUL.
        owner = static_cast<char*>(pool_alloc(t->pool, static_cast<size_t>(schema->length) + 1, kPoolZeroFill));
        if (owner == nullptr) return kStatusOutOfMemory;
        std::memcpy(owner, schema->text, static_cast<size_t>(schema->length));
        // Oracle stores unquoted names in upper case, so hr must become HR to match the catalogue.
        // This happens only when the option says NO.
        if (option_is(common_option(libname, kComLibQuoteTableNames), "NO")) host_upcase(owner, schema->length);
    }

    Status s = 0;
    if ((kinds & (kKindTables | kKindViews)) != 0) s = engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset)(&read->sql);
    if (s == 0) {
        MemberQuery query(engine, &read->sql, link, owner, schema != nullptr ? schema->length : 0,
                          quote_table_parts(t));
        bool first = true;
        // Called before each SELECT, it writes UNION ALL in front of all but the first. With every
        // kind wanted there are four SELECTs and three UNION ALLs.
        auto next = [&]() {
            if (!first) query.union_all();
            first = false;
        };
        if ((kinds & (kKindTables | kKindViews)) != 0) {
            next();
            query.tables_and_views(kinds);
        }
        // This one kind takes two SELECTs: B1 finds synonyms whose target is in the same
        // catalogue, B2 those that go over a database link.
        if ((kinds & kKindSynonyms) != 0) {
            next();
            query.schema_synonyms();
            next();
            query.linked_synonyms();
        }
        if ((kinds & kKindPublicSynonyms) != 0) {
            next();
            query.public_synonyms();
        }
        s = query.status();
    }
    // The owner copy is released only after the last SELECT has used it, and also when an append
    // failed; the status returned is still that of the query.
    if (owner != nullptr) pool_free(t->pool, owner, -1, 0);
    return s;
}
