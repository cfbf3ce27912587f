// Pass-through statements through the engine's orexec, on a nameless open
// table of the library's connection.
#include "platform/gate/driver/suite_pass_through.h"

#include <vector>

namespace {

using ExecFn = Status (*)(TableHandle* table, char* text);

}  // namespace

Status suite_pass_through_open(SuiteLibrary* library, SuitePassThrough* session) {
    Status s = suite_table_options(library->engine, library, "", &session->table);
    if (s == 0) s = suite_table_open(&session->table, "", kOpenRead);
    // After a failure open stays false, yet session->table may hold records, so
    // suite_pass_through_close is due either way.
    session->open = s == 0;
    return s;
}

Status suite_pass_through_execute(SuitePassThrough* session, std::string* text, bool pass_through_query) {
    TableHandle* handle = session->table.table;
    if (!session->open || handle == nullptr) return kStatusUnknownRequest;
    // The flag is written on every call, so a setting from the previous statement can't carry over
    // on the same handle.
    if (pass_through_query) {
        handle->request_flags |= kRequestPassThroughQuery;
    } else {
        handle->request_flags &= ~kRequestPassThroughQuery;
    }
    // orexec takes a writable, terminated text, so it gets a copy. Reading it back stops at the
    // first null character, so anything after one is lost.
    std::vector<char> copy(text->begin(), text->end());
    copy.push_back('\0');
    Status s = engine_slot_fn<ExecFn>(session->table.engine->engine, kSlotOrexec)(handle, copy.data());
    text->assign(copy.data());
    return s;
}

Status suite_pass_through_close(SuitePassThrough* session) {
    Status s = 0;
    // Only an open table is closed, but the records are freed in both cases, and after the close
    // because the handle lies in them.
    if (session->open) s = suite_table_close(&session->table);
    session->open = false;
    suite_table_free(&session->table);
    return s;
}

Status suite_execute_sql(SuiteLibrary* library, const std::string& sql, bool pass_through_query) {
    SuitePassThrough session;
    Status s = suite_pass_through_open(library, &session);
    if (s == 0) {
        std::string text = sql;
        s = suite_pass_through_execute(&session, &text, pass_through_query);
    }
    // A failed open may still hold records to give back.
    Status closed = suite_pass_through_close(&session);
    return s != 0 ? s : closed;
}
