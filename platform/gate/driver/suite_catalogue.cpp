// Member lists and catalogue requests, driven as ZELGATE drives them:
// options -> oropen -> orqmem or orgtkey -> describe -> buffers -> execute
// -> fetch until 2049 -> end of read -> release -> close.
#include "platform/gate/driver/suite_catalogue.h"

#include "engine/core/table_state.h"

namespace {

using TableFn = Status (*)(TableHandle* table);
using CatalogueFn = Status (*)(TableHandle* table, int32_t kind, int32_t count, const char* const* values,
                               const int32_t* lengths);

// The listing statement's name; ZELGATE's is not a table of the database.
constexpr char kListingName[] = "_MEMBERS_";

// Copies the statement's text by its stored length. A table that was never opened, or has no read
// statement or text, gives an empty string, so this can be called after any failure.
std::string read_text(const SuiteTableOptions& table) {
    const TableState* state = table.table != nullptr ? table.table->state : nullptr;
    const EngineStatement* read = state != nullptr ? state->statements[kStatementRead] : nullptr;
    if (read == nullptr || read->sql.text == nullptr) return std::string();
    return std::string(read->sql.text, static_cast<size_t>(read->sql.length));
}

// Opens the listing statement, lets write() fill its text, then reads it to
// the end; everything is given back whatever happens.
template <typename Write>
Status read_listing(SuiteEngine* engine, SuiteLibrary* library, const std::string& dataset_options,
                    SuiteReadResult* result, std::string* sql, Write write) {
    *result = SuiteReadResult{};
    SuiteTableOptions table;
    Status s = suite_table_options(engine, library, dataset_options, &table);
    if (s == 0) s = suite_table_open(&table, kListingName);
    if (s == 0) s = write(table.table);
    if (sql != nullptr) *sql = read_text(table);
    bool described = false;
    if (s == 0) {
        s = suite_read_describe(&table);
        described = true;
    }
    if (s == 0) s = suite_read_all(&table, result);
    if (described) {
        Status r = suite_read_release_columns(&table);
        if (s == 0) s = r;
    }
    if (table.table != nullptr && table.table->state != nullptr) {
        Status r = suite_table_close(&table);
        if (s == 0) s = r;
    }
    suite_table_free(&table);
    return s;
}

}  // namespace

Status suite_member_list(SuiteEngine* engine, SuiteLibrary* library, const std::string& dataset_options,
                         SuiteReadResult* result, std::string* sql) {
    return read_listing(engine, library, dataset_options, result, sql, [&](TableHandle* t) {
        return engine_slot_fn<TableFn>(engine->engine, kSlotOrqmem)(t);
    });
}

Status suite_catalogue_query(SuiteEngine* engine, SuiteLibrary* library, int32_t kind,
                             const std::vector<std::string>& values, SuiteReadResult* result, std::string* sql) {
    // These pointers refer to the caller's strings, which must stay unchanged until read_listing
    // returns. Texts and lengths run in parallel, so position i in one belongs to position i in
    // the other, and an empty value keeps its place with length 0.
    std::vector<const char*> texts;
    std::vector<int32_t> lengths;
    for (const std::string& v : values) {
        texts.push_back(v.data());
        lengths.push_back(static_cast<int32_t>(v.size()));
    }
    return read_listing(engine, library, "", result, sql, [&](TableHandle* t) {
        return engine_slot_fn<CatalogueFn>(engine->engine, kSlotOrgtkey)(
            t, kind, static_cast<int32_t>(texts.size()), texts.data(), lengths.data());
    });
}
