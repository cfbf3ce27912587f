// The Oracle errors of failed statements: constraint failures named as
// Oracle names them, and SQLite's texts of SQL errors as Oracle's codes.
#include <cctype>

#include "dictionary_write.h"
#include "sessions.h"
#include "sql_lexer.h"
#include "statement_internal.h"
#include "transactions.h"

namespace zeloci {
namespace {

// Turns a failed SQLite call into the Oracle error a client expects. A requested break wins over
// everything; otherwise mapped() tries, in this order, an Oracle message carried in SQLite's text,
// the constraint failures by extended code, known message wordings, and last a general mapping by
// result code. Unique and foreign key failures are looked up in the dictionary to find a
// constraint name, with the table's name as the fallback. The connection keeps only its latest
// error, so text and code are read before those lookups run SQL of their own.
constexpr std::string_view kNotNullPrefix = "NOT NULL constraint failed: ";
constexpr std::string_view kUniquePrefix = "UNIQUE constraint failed: ";
constexpr std::string_view kCheckPrefix = "CHECK constraint failed: ";
constexpr std::string_view kNoSuchColumn = "no such column: ";
constexpr std::string_view kNoSuchFunction = "no such function: ";

// substr stops at the end of the text, so a text shorter than the prefix compares unequal.
bool starts(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "T.A, T.B" -> {"A", "B"}
std::vector<std::string> failed_columns(std::string_view list) {
    std::vector<std::string> columns;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t comma = list.find(", ", pos);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view item = list.substr(pos, comma - pos);
        size_t dot = item.rfind('.');
        columns.emplace_back(dot == std::string_view::npos ? item : item.substr(dot + 1));
        // In "T.A, T.B" the first comma is at 3, so pos becomes 5; the next search finds none,
        // comma becomes the length 8, and pos 10 ends the loop. An empty list gives no columns.
        pos = comma + 2;
    }
    return columns;
}

// Owner HR, table EMP and column NAME give "HR"."EMP"."NAME", each part quoted on its own.
std::string column_label(const FrontPlan& plan, const std::string& column) {
    return quote_identifier(plan.target_owner) + "." + quote_identifier(plan.target_table) + "." +
           quote_identifier(column);
}

// SQLite lists the columns that collided, so the name is found by comparing column lists: first
// the primary and unique constraints, then the indexes, then the bare table name.
OraError unique_error(OCISession* session, const FrontPlan& plan, std::string_view list) {
    std::vector<std::string> columns = failed_columns(list);
    FrontContext context = front_context(session);
    std::vector<DictConstraint> constraints;
    if (dict_constraints(session->db, context.schemas, plan.target_owner, plan.target_table, &constraints)) {
        for (const DictConstraint& constraint : constraints) {
            // The vectors must agree in order as well as content: a key on (A, B) does not match a
            // failure listed as B, A.
            if ((constraint.type == "P" || constraint.type == "U") && constraint.columns == columns) {
                return ora_error(kOraUniqueViolated, plan.target_owner + "." + constraint.name);
            }
        }
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> indexes;
    // Reached when no key constraint has these columns or the constraints could not be read; an
    // index on the same columns then supplies the name.
    if (dict_table_indexes(session->db, plan.target_database, plan.target_table, &indexes)) {
        for (const auto& index : indexes) {
            if (index.second == columns) return ora_error(kOraUniqueViolated, plan.target_owner + "." + index.first);
        }
    }
    return ora_error(kOraUniqueViolated, plan.target_owner + "." + plan.target_table);
}

// SQLite's foreign key failure names no constraint, so the statement kind decides where to look.
// Anything but a delete is reported as a missing parent key, under the first type R constraint of
// the target table; a delete is reported as a child record found.
OraError foreign_key_error(OCISession* session, const FrontPlan& plan) {
    FrontContext context = front_context(session);
    std::vector<DictConstraint> constraints;
    dict_constraints(session->db, context.schemas, plan.target_owner, plan.target_table, &constraints);
    if (plan.kind != StatementKind::kDelete) {
        for (const DictConstraint& constraint : constraints) {
            if (constraint.type == "R") return ora_error(kOraParentKeyMissing, plan.target_owner + "." + constraint.name);
        }
        return ora_error(kOraParentKeyMissing, plan.target_owner + "." + plan.target_table);
    }
    // A delete of a parent row: the child's constraint that refers to one of the table's keys.
    std::string sql = "SELECT constraint_name FROM " + db_quote(plan.target_database) +
                      ".zeloci_constraints WHERE constraint_type = 'R' AND r_owner = ?1 AND r_constraint_name = ?2";
    for (const DictConstraint& key : constraints) {
        // A foreign key refers to a primary or unique key, so other constraints are skipped. The
        // first key with a referring constraint settles the name.
        if (key.type != "P" && key.type != "U") continue;
        sqlite3_stmt* stmt = nullptr;
        std::string child;
        if (sqlite3_prepare_v2(session->db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, plan.target_owner.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, key.name.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) child = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        // Also runs after a failed prepare, where stmt is null and finalizing does nothing. The
        // child name then stays empty and the next key is tried.
        sqlite3_finalize(stmt);
        if (!child.empty()) return ora_error(kOraChildRecordFound, plan.target_owner + "." + child);
    }
    return ora_error(kOraChildRecordFound, plan.target_owner + "." + plan.target_table);
}

OraError mapped(OCISession* session, const FrontPlan& plan, int rc) {
    sqlite3* db = session->db;
    std::string message = sqlite3_errmsg(db);
    OraError raised;
    // Comes first so that an error already worded as Oracle's keeps its own code and is not
    // matched against the SQLite wordings below.
    if (parse_ora_message(message, &raised)) return raised;
    int extended = sqlite3_extended_errcode(db);
    // Code and prefix are both checked because the prefix is cut off by length; a message worded
    // otherwise falls through to the later tests.
    if (extended == SQLITE_CONSTRAINT_NOTNULL && starts(message, kNotNullPrefix)) {
        std::vector<std::string> columns = failed_columns(std::string_view(message).substr(kNotNullPrefix.size()));
        std::string label = columns.empty() ? "" : column_label(plan, columns[0]);
        // SQLite has one failure for both cases, while Oracle tells an update to null from an
        // insert of null.
        return ora_error(plan.kind == StatementKind::kUpdate ? kOraCannotUpdateToNull : kOraCannotInsertNull, label);
    }
    // SQLite words a primary key collision with the UNIQUE prefix too, hence two codes for one
    // prefix.
    if ((extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) && starts(message, kUniquePrefix)) {
        return unique_error(session, plan, std::string_view(message).substr(kUniquePrefix.size()));
    }
    if (extended == SQLITE_CONSTRAINT_FOREIGNKEY) return foreign_key_error(session, plan);
    if (extended == SQLITE_CONSTRAINT_CHECK && starts(message, kCheckPrefix)) {
        return ora_error(kOraCheckViolated, plan.target_owner + "." + message.substr(kCheckPrefix.size()));
    }
    if (starts(message, "no such table")) return ora_error(kOraTableNotFound);
    if (starts(message, kNoSuchColumn)) {
        // "no such column: e.salary" leaves e.salary; the qualifier up to the last dot is dropped,
        // and the name is folded and quoted to "SALARY".
        std::string name = message.substr(kNoSuchColumn.size());
        size_t dot = name.rfind('.');
        if (dot != std::string::npos) name = name.substr(dot + 1);
        return ora_error(kOraInvalidIdentifier, quote_identifier(upper(name)));
    }
    if (starts(message, kNoSuchFunction)) {
        // An unknown function is reported with the same code as an unknown column.
        return ora_error(kOraInvalidIdentifier, quote_identifier(upper(message.substr(kNoSuchFunction.size()))));
    }
    if (starts(message, "ambiguous column name")) return ora_error(kOraColumnAmbiguous);
    if (starts(message, "wrong number of arguments")) return ora_error(kOraArgumentCount);
    if (starts(message, "misuse of aggregate")) return ora_error(kOraGroupFunction);
    // Searched for anywhere in the text, because SQLite puts the set operator's name before these
    // words.
    if (message.find("do not have the same number of result columns") != std::string::npos) {
        return ora_error(kOraResultColumnCount);
    }
    if (starts(message, "incomplete input")) return ora_error(kOraMissingExpression);
    // SQLite starts this message with the token it stopped at, as in near "X": syntax error, so a
    // prefix test would miss it.
    if (message.find("syntax error") != std::string::npos) return ora_error(kOraNotProperlyEnded);
    if (starts(message, "datatype mismatch")) return ora_error(kOraInconsistentTypes, "a value of the column's type");
    return ora_error_from_sqlite(db, rc);
}

}  // namespace

// txn_sync runs on both paths, and only after mapped() has read the connection's error.
OraError statement_error(OCISession* session, const FrontPlan& plan, int rc) {
    OraError error = session->break_requested ? ora_error(kOraUserCancel) : mapped(session, plan, rc);
    txn_sync(session);
    return error;
}

}  // namespace zeloci
