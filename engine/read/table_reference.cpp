// append_table_reference: schema, table, database link and partition of an
// open table, as every statement on it names the table.
#include "engine/read/table_reference.h"

#include "engine/read/sql_text_common.h"

namespace {

constexpr char kPartitionWord[] = " partition ";

// A name with a period is taken as already qualified when ZELGATE or the
// table-load back end asks for the name verbatim.
bool name_is_verbatim(const TableHandle* t, const SqlKeywordTable& words) {
    const bool asked = t->verbatim_name != nullptr ||
                       (t->state != nullptr && (t->state->flags & kTableVerbatimName) != 0);
    if (!asked) return false;
    return find_substring(t->name_dbms.text, t->name_dbms.length, words.dot.text, words.dot.length) >= 0;
}

// The partition clause: OR_PARTITION when given (an empty value writes no
// clause), else the threaded read's next partition. A list whose names are
// used up adds no clause, so later statements on the table name all of it.
void append_partition(TableHandle* t, SqlAppender& sql, bool quote) {
    const OptionEntry* option = engine_option(table_dataset_options(t), kDsOrPartition);
    if (option_given(option)) {
        const OptionText* name = option_sql_text(option);
        if (option_sql_text_empty(name)) return;
        sql.add_literal(kPartitionWord);
        sql.add(kKwOpenParen);
        sql.add_identifier(*name, quote);
        sql.add(kKwCloseParen);
        return;
    }
    PartitionList* list = t->state != nullptr ? t->state->partitions : nullptr;
    if (list == nullptr || list->count <= 0 || list->names == nullptr) return;
    if (list->next < 0 || list->next >= list->count) return;
    const PartitionName& next = list->names[list->next];
    sql.add_literal(kPartitionWord);
    sql.add(kKwOpenParen);
    sql.add(next.name, next.length);
    sql.add(kKwCloseParen);
    if (sql.ok()) ++list->next;
}

}  // namespace

Status append_table_reference(TableHandle* t, SqlTextBuffer* buffer) {
    const EngineHandle engine = table_engine(t);
    const SqlKeywordTable& words = sql_keywords(engine);
    SqlAppender sql(engine, buffer);
    const bool quote = quote_table_parts(t);

    if (name_is_verbatim(t, words)) {
        sql.add(t->name_dbms);
    } else {
        const OptionText* schema = option_sql_text(dataset_or_libname(t, kDsSchema, kLibSchema));
        if (!option_sql_text_empty(schema)) {
            sql.add_identifier(*schema, quote);
            sql.add(words.dot);
        }
        sql.add_identifier(t->name_dbms, quote);
        const OptionText* link = option_sql_text(dataset_or_libname(t, kDsDblink, kLibDblink));
        if (!option_sql_text_empty(link)) {
            sql.add(words.at_sign);
            sql.add_identifier(*link, quote);
        }
    }
    append_partition(t, sql, quote);
    return sql.status();
}
