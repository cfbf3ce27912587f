// Cursors of statements on their sessions' connections, and the front's
// view of a session.
#include <algorithm>

#include "oracle_values.h"
#include "statement_internal.h"
#include "store/charsets.h"
#include "text_codec.h"

namespace zeloci {
namespace {

// Ties a statement to the SQLite cursor it runs and to the session whose connection the cursor
// belongs to. The link is kept on both sides: the statement holds cursor, SQL text and session,
// and the session lists the statement in open_cursors, so a close from either end has to clear
// both. The registry mutex guards these changes, and the functions ending in _locked expect the
// caller to hold it already. The remaining functions translate between the session or statement
// and the front: settings go in as a FrontContext, columns come back as the select list.
constexpr size_t kShortIdentifierLimit = 30;
constexpr size_t kLongIdentifierLimit = 128;
constexpr int32_t kLongIdentifierMajor = 12;
constexpr int32_t kLongIdentifierMinor = 2;

// Takes no lock itself, because its callers already hold registry_mutex() and a std::mutex cannot
// be locked twice by one thread. A statement without cursor or session passes through unharmed, so
// closing twice is fine.
void close_locked(OCIStmt* stmt) {
    if (stmt->cursor) sqlite3_finalize(stmt->cursor);
    stmt->cursor = nullptr;
    stmt->cursor_sql.clear();
    if (stmt->session) {
        auto& list = stmt->session->open_cursors;
        list.erase(std::remove(list.begin(), list.end(), stmt), list.end());
    }
    stmt->session = nullptr;
    stmt->query_open = false;
}

}  // namespace

FrontContext front_context(OCISession* session) {
    FrontContext context;
    context.db = session->db;
    context.schemas.session_schema = session->schema;
    context.schemas.attached = session->attached_schemas;
    context.default_owner = session->schema;
    OCIServer* server = session->server;
    context.db_links = server->settings.db_links;
    context.release = server->release;
    const CharsetInfo* charset = charset_by_id(server->settings.charset_id);
    const CharsetInfo* national = charset_by_id(server->settings.ncharset_id);
    // An unknown charset id gives a null pointer; the widths then fall back to 4 bytes per
    // character, or 2 for the national set.
    context.types.server_bytes_per_char = charset ? charset->max_bytes_per_char : 4;
    context.types.national_bytes_per_char = national ? national->max_bytes_per_char : 2;
    context.types.extended_strings = server->settings.extended_strings;
    // Release 12.1 fails both tests and gets 30, while 12.2 passes the second and 19.x the first,
    // giving 128.
    bool long_names = server->release.part[0] > kLongIdentifierMajor ||
                      (server->release.part[0] == kLongIdentifierMajor && server->release.part[1] >= kLongIdentifierMinor);
    context.identifier_limit = long_names ? kLongIdentifierLimit : kShortIdentifierLimit;
    return context;
}

void statement_set_cursor(OCIStmt* stmt, OCISession* session, sqlite3_stmt* cursor, const std::string& sql) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    // Must come before the assignments, since closing also clears the text and session set below.
    // Passing the cursor the statement already has keeps it open.
    if (stmt->cursor != cursor) close_locked(stmt);
    stmt->cursor = cursor;
    stmt->cursor_sql = sql;
    stmt->session = session;
    if (std::find(session->open_cursors.begin(), session->open_cursors.end(), stmt) == session->open_cursors.end()) {
        session->open_cursors.push_back(stmt);
    }
}

void statement_close_cursor(OCIStmt* stmt) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    close_locked(stmt);
}

void statement_close_cursor_locked(OCIStmt* stmt) { close_locked(stmt); }

void session_close_cursors_locked(OCISession* session) {
    // A copy is walked because close_locked erases each statement from open_cursors during the
    // loop.
    std::vector<OCIStmt*> statements = session->open_cursors;
    for (OCIStmt* stmt : statements) {
        close_locked(stmt);
        // Makes later fetches fail as out of sequence until the next execute clears the flag.
        stmt->cancelled = true;
    }
    session->open_cursors.clear();
}

// Both lists are filled in step, so one index means the same column in select_list and
// column_classes.
void statement_set_select_list(OCIStmt* stmt, const std::vector<SelectColumn>& columns) {
    stmt->select_list.clear();
    stmt->column_classes.clear();
    ub2 charset = stmt->env->charset_id;
    for (const SelectColumn& column : columns) {
        ParamInfo info;
        info.name = text_to_client(column.name, charset);
        info.data_type = column.type.code;
        info.data_size = column.type.data_size;
        info.precision = column.type.precision;
        info.scale = column.type.scale;
        info.is_null = column.nullable ? 1 : 0;
        info.charset_form = column.type.charset_form;
        info.char_used = column.type.char_semantics ? 1 : 0;
        bool character = column.type.code == kOraVarchar2 || column.type.code == kOraChar;
        info.char_size = character ? static_cast<ub2>(column.type.length) : 0;
        stmt->select_list.push_back(info);
        stmt->column_classes.push_back(static_cast<uint8_t>(value_class(column.type.code)));
    }
}

}  // namespace zeloci
