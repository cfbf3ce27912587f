// zeloci_test_execute: raw SQL on a session, for the library's own tests.
#include <cctype>
#include <string>

#include "call_break.h"
#include "errors.h"
#include "server_call.h"
#include "sessions.h"
#include "transactions.h"
#include "dictionary.h"
#include "dictionary_write.h"
#include "statement_internal.h"
#include "zeloci_testing.h"

using namespace zeloci;

namespace {

enum class SqlKind { kChange, kDefinition, kOther };

// Judges by the first word alone, in any letter case. A text that opens with a comment or with
// WITH is kOther and so runs with no transaction step before it.
SqlKind classify(const char* sql) {
    const char* p = sql;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    std::string word;
    while (*p && std::isalpha(static_cast<unsigned char>(*p))) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        ++p;
    }
    if (word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE") return SqlKind::kChange;
    if (word == "CREATE" || word == "DROP" || word == "ALTER" || word == "TRUNCATE") return SqlKind::kDefinition;
    return SqlKind::kOther;
}

// Runs only the first statement of the text, since the tail that sqlite3_prepare_v2 could report
// is not asked for.
sword run(OCISession* session, OCIError* err, const char* sql, sb8* first_value) {
    BreakableCall call(session);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(session->db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK && !stmt) return OCI_SUCCESS;  // nothing but blanks or comments
    bool first = true;
    while (rc == SQLITE_OK) {
        int step = sqlite3_step(stmt);
        if (step == SQLITE_ROW) {
            // Only the first row's first column is kept, but stepping goes on to the end, so that
            // an error in a later row is still reported.
            if (first && first_value && sqlite3_column_count(stmt) > 0) *first_value = sqlite3_column_int64(stmt, 0);
            first = false;
            continue;
        }
        if (step != SQLITE_DONE) rc = step;
        break;
    }
    // Also reached when the prepare failed; finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK) return OCI_SUCCESS;
    return error_from_call(session, err, rc);
}

}  // namespace

ZELOCI_API sword zeloci_test_execute(OCISvcCtx* svchp, OCIError* errhp, const char* sql, sb8* first_value) {
    return guarded([&]() -> sword {
        OCIError* err;
        OCISession* session;
        sword status = svc_begun_session(svchp, errhp, &err, &session);
        if (status != OCI_SUCCESS) return status;
        if (!sql) return OCI_INVALID_HANDLE;
        // Set before anything runs, so a statement without rows leaves 0.
        if (first_value) *first_value = 0;
        std::string_view text(sql);
        if (server_call(session->server, err, "zeloci_test_execute", &text) != OCI_SUCCESS) return OCI_ERROR;
        SqlKind kind = classify(sql);
        // A change first opens a transaction, so that it can be rolled back; a definition first
        // commits what is pending. Both steps must precede run, and if one fails the text is not
        // run.
        if (kind == SqlKind::kChange && txn_before_dml(session, err) != OCI_SUCCESS) return OCI_ERROR;
        if (kind == SqlKind::kDefinition && txn_implicit_commit(session, err) != OCI_SUCCESS) return OCI_ERROR;
        return run(session, err, sql, first_value);
    });
}

ZELOCI_API sword zeloci_test_set_statistics(OCISvcCtx* svchp, OCIError* errhp, const char* owner, const char* table,
                                            const char* partition, sb8 num_rows) {
    return guarded([&]() -> sword {
        OCIError* err;
        OCISession* session;
        sword status = svc_begun_session(svchp, errhp, &err, &session);
        if (status != OCI_SUCCESS) return status;
        if (!owner || !table) return OCI_INVALID_HANDLE;
        FrontContext context = front_context(session);
        std::string database = context.schemas.database_of(owner);
        // The tests run left to right, so dict_find_object is asked only when the owner has a
        // database. Anything in the table namespace that is not a table gets the same error as a
        // missing one.
        DictObject object;
        if (database.empty() ||
            dict_find_object(session->db, context.schemas, owner, table, kNamespaceTables, &object) != 1 ||
            object.type != "TABLE") {
            return error_set(err, kOraTableNotFound);
        }
        OraError error;
        // The schema name is an identifier and cannot be bound as a parameter, hence db_quote.
        std::string sql = partition ? "UPDATE " + db_quote(database) +
                                          ".zeloci_partitions SET num_rows = ?1 WHERE table_name = ?2 AND partition_name = ?3"
                                    : "UPDATE " + db_quote(database) +
                                          ".zeloci_tables SET num_rows = ?1, last_analyzed = ?3 WHERE table_name = ?2";
        // ?3 is the partition name in one statement and the time of analysis in the other, so the
        // same argument order serves both.
        std::vector<SqlArg> args{static_cast<int64_t>(num_rows), std::string(table),
                                 partition ? std::string(partition) : dictionary_now()};
        if (!run_sql(session->db, sql, args, &error)) return error_set(err, error);
        // The table was looked up above, but a partition is known to exist only when the UPDATE
        // touched a row.
        if (partition && sqlite3_changes(session->db) == 0) return error_set(err, kOraUnknownPartition);
        return OCI_SUCCESS;
    });
}
