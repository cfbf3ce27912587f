// What every generator of SQL text for an open table shares: appending
// pieces through ZELGATE's text buffer, the option reads of a table, the
// identifier-quote rule of table references and the server's release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/runtime.h"
#include "common/status.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/sql_keywords.h"
#include "engine/core/table_state.h"

// The pieces every writer of SQL text adds, over the writer's own
// add(text, length) and ok(): keywords, option texts, literals and
// identifiers.
template <class Writer>
class SqlTextWriter {
public:
    explicit SqlTextWriter(EngineHandle engine) : engine_(engine) {}

    void add(const KeywordRecord& record) { self().add(record.text, record.length); }
    void add(GateKeyword keyword) { add(gate_keyword(engine_, keyword)); }
    void add(const OptionText& text) { self().add(text.text, text.length); }
    template <size_t Chars>
    void add(const SqlKeyword<Chars>& entry) {
        self().add(entry.text, entry.length);
    }
    template <size_t Chars>
    void add_literal(const char (&text)[Chars]) {
        self().add(text, static_cast<int32_t>(Chars - 1));
    }

    // The text, enclosed in ZELGATE's identifier quote when quote is set.
    // Inside the quotes every identifier quote is doubled, so that a name
    // cannot end the quoted identifier early and add SQL of its own.
    void add_identifier(const char* text, int32_t length, bool quote) {
        if (!quote) {
            self().add(text, length);
            return;
        }
        const KeywordRecord idq = gate_keyword(engine_, kKwIdentifierQuote);
        add(idq);
        int32_t done = 0;
        while (self().ok() && done < length) {
            int32_t at = idq.length > 0 ? find_substring(text + done, length - done, idq.text, idq.length) : -1;
            if (at < 0) {
                self().add(text + done, length - done);
                break;
            }
            self().add(text + done, at + idq.length);
            add(idq);
            done += at + idq.length;
        }
        add(idq);
    }
    void add_identifier(const OptionText& text, bool quote) { add_identifier(text.text, text.length, quote); }

    EngineHandle engine() const { return engine_; }

protected:
    EngineHandle engine_;

private:
    Writer& self() { return static_cast<Writer&>(*this); }
};

// Appends pieces to one SQL text buffer through gate_sqlbuf_append. After
// the first failure nothing more is appended and that status is kept, so a
// generator can write its pieces in a row and return status() once.
class SqlAppender : public SqlTextWriter<SqlAppender> {
public:
    SqlAppender(EngineHandle engine, SqlTextBuffer* sql)
        : SqlTextWriter(engine), append_(engine_slot_fn<GateSqlbufAppendFn>(engine, kSlotGateSqlbufAppend)), sql_(sql) {}

    using SqlTextWriter::add;
    void add(const char* text, int32_t length) {
        if (status_ == 0) status_ = append_(text, length, sql_);
    }

    Status status() const { return status_; }
    bool ok() const { return status_ == 0; }
    SqlTextBuffer* buffer() const { return sql_; }

private:
    GateSqlbufAppendFn append_;
    SqlTextBuffer* sql_;
    Status status_ = 0;
};

// {blank} {OR} ((c {blank} {IS} {NULL}) {blank} {AND} ( {blank} v {blank}
// {IS} {NULL})): a column c that is NULL matches a bound value v that is
// NULL too.
inline void append_or_both_null(SqlAppender& out, const char* name, int32_t name_length, bool quote,
                                const char* value, int32_t value_length) {
    out.add(kKwBlank);
    out.add(kKwOr);
    out.add(kKwOpenParen);
    out.add(kKwOpenParen);
    out.add_identifier(name, name_length, quote);
    out.add(kKwBlank);
    out.add(kKwIs);
    out.add(kKwNull);
    out.add(kKwCloseParen);
    out.add(kKwBlank);
    out.add(kKwAnd);
    out.add(kKwOpenParen);
    out.add(kKwBlank);
    out.add(value, value_length);
    out.add(kKwBlank);
    out.add(kKwIs);
    out.add(kKwNull);
    out.add(kKwCloseParen);
    out.add(kKwCloseParen);
}

// The engine's own SQL words, in the DBMS encoding.
inline const SqlKeywordTable& sql_keywords(EngineHandle engine) { return engine_globals(engine)->keywords; }

// Option sets of an open table; either may be absent.
inline const OptionSet* table_libname_options(const TableHandle* t) {
    return t->request != nullptr ? t->request->options : nullptr;
}
inline const OptionSet* table_dataset_options(const TableHandle* t) { return t->dataset_options; }

// The value of an option as it goes into SQL (its DBMS form), or NULL when
// the option has no value. A value without a DBMS form gives its text as
// given.
inline const OptionText* option_sql_text(const OptionEntry* entry) {
    if (!option_given(entry) || entry->value == nullptr) return nullptr;
    const OptionValue* v = entry->value;
    return v->dbms.text != nullptr ? &v->dbms : &v->given;
}
inline bool option_sql_text_empty(const OptionText* text) { return text == nullptr || text->length <= 0; }

// A data-set option when it is given, else the Libname option.
inline const OptionEntry* dataset_or_libname(const TableHandle* t, int dataset_index, int libname_index) {
    const OptionEntry* ds = engine_option(table_dataset_options(t), dataset_index);
    if (option_given(ds)) return ds;
    return engine_option(table_libname_options(t), libname_index);
}
inline const OptionEntry* common_dataset_or_libname(const TableHandle* t, int dataset_index, int libname_index) {
    const OptionEntry* ds = common_option(table_dataset_options(t), dataset_index);
    if (option_given(ds)) return ds;
    return common_option(table_libname_options(t), libname_index);
}

// The parts of a table reference are quoted when the data set or the
// library asks for it; a data set's NO does not cancel the library's YES.
inline bool quote_table_parts(const TableHandle* t) {
    return option_is(common_option(table_dataset_options(t), kComDsQuoteTableNames), "YES") ||
           option_is(common_option(table_libname_options(t), kComLibQuoteTableNames), "YES");
}

// Release 12 and later servers take FETCH FIRST. The logon marks such a
// server in the client connection's flags.
inline bool server_takes_fetch_first(const TableHandle* t) {
    const ConnectRequest* r = t->request;
    return r != nullptr && r->connection != nullptr && (r->connection->client.flags & kCliConnRelease40) != 0;
}

inline EngineStatement* read_statement(const TableHandle* t) {
    return t->state != nullptr ? t->state->statements[kStatementRead] : nullptr;
}
