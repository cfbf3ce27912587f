// The procedure registry and anonymous blocks: a block is read as a list of
// calls, and each call runs the SQL text or the C++ routine defined under
// its name. The registry belongs to the process, like the library.
#include "procedures.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "errors.h"
#include "sql_lexer.h"
#include "statement_internal.h"
#include "transactions.h"
#include "zeloci_procedures.h"

namespace zeloci {
namespace {

// Room for a routine's message.
constexpr size_t kRoutineMessageBytes = 512;

// A set routine decides the kind: execute_block tests it for null and uses sql only then. The
// context pointer is borrowed, handed back on each call and not freed here, so it must outlive the
// registration and any block that has already copied it.
struct Procedure {
    std::string sql;                    // an SQL text, or
    ZelociProcedure routine = nullptr;  // a routine with its context
    void* context = nullptr;
};

// A static inside a function is built on first use, so a definition made during another file's
// static initialisation still finds a working mutex.
std::mutex& registry_lock() {
    static std::mutex lock;
    return lock;
}

// Keys are folded names, and callers must hold registry_lock() for as long as they use the
// reference.
std::map<std::string, Procedure>& registry() {
    static std::map<std::string, Procedure> procedures;
    return procedures;
}

// Definition, lookup and drop all fold, so "pay.run" and "PAY.RUN" are one entry. The cast to
// unsigned char is needed because toupper is undefined for negative char values.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Copies the entry out under the lock, so a drop or redefinition cannot change a block that has
// resolved its names. The lock is released before anything runs, which also lets a routine define
// or drop procedures without deadlocking on the non-recursive mutex.
bool find_procedure(const std::string& name, Procedure* out) {
    std::lock_guard<std::mutex> lock(registry_lock());
    auto found = registry().find(folded(name));
    if (found == registry().end()) return false;
    *out = found->second;
    return true;
}

// The default kind is NULL, so reading the word NULL needs no assignment. The kind says whether
// number or text holds the value.
struct Argument {
    int kind = ZELOCI_ARG_NULL;
    double number = 0;
    std::string text;
};

struct Call {
    std::string name;
    std::vector<Argument> arguments;
};

// Why a block cannot be run: the token met where something else was needed.
struct BlockProblem {
    uint32_t column = 1;
    std::string symbol;
};

// A recursive-descent reader over one cursor. word() and punct() advance only on a match, so after
// a failed test the cursor still stands on the offending token, which is the one fail() reports.
class BlockReader {
public:
    explicit BlockReader(const Tokens& tokens) : tokens_(tokens) {}

    // BEGIN { NULL ; | name[.name] [( [argument {, argument}] )] ; } END [;]
    bool read(std::vector<Call>* calls, BlockProblem* problem) {
        if (!word("BEGIN")) return fail(problem);
        while (!at_word("END")) {
            if (at_end()) return fail(problem);
            // Tested before name(), so that "NULL;" is an empty statement and not a call to look
            // up.
            if (word("NULL")) {
                if (!punct(";")) return fail(problem);
                continue;
            }
            Call call;
            if (!name(&call.name)) return fail(problem);
            // The parentheses are optional: "p;" and "p();" both give a call without arguments.
            if (punct("(") && !arguments(&call.arguments)) return fail(problem);
            if (!punct(";")) return fail(problem);
            calls->push_back(std::move(call));
        }
        // Steps over END, then over an optional semicolon; any token left after that makes the
        // block fail.
        ++k_;
        punct(";");
        return at_end() || fail(problem);
    }

private:
    bool at_end() const { return k_ >= tokens_.size(); }
    bool at_word(std::string_view upper) const { return !at_end() && is_word(tokens_[k_], upper); }
    bool word(std::string_view upper) {
        if (!at_word(upper)) return false;
        ++k_;
        return true;
    }
    bool punct(std::string_view text) {
        if (at_end() || !is_punct(tokens_[k_], text)) return false;
        ++k_;
        return true;
    }
    bool name(std::string* out) {
        if (at_end() || !is_identifier(tokens_[k_])) return false;
        *out = identifier_name(tokens_[k_++]);
        // A period is taken only with an identifier behind it. In "pkg.;" the name ends at PKG and
        // the cursor stays on the period, so read() reports "." when it looks for the semicolon.
        while (!at_end() && is_punct(tokens_[k_], ".") && k_ + 1 < tokens_.size() && is_identifier(tokens_[k_ + 1])) {
            *out += "." + identifier_name(tokens_[k_ + 1]);
            k_ += 2;
        }
        return true;
    }
    // NULL is tested before the sign, so "-NULL" is refused, as is "-'a'"; "-5" gives the number
    // -5. On failure the sign is already consumed, and the reported token is the one after it.
    bool argument(Argument* out) {
        if (word("NULL")) return true;
        bool negative = false;
        if (punct("-")) {
            negative = true;
        } else {
            punct("+");
        }
        if (at_end()) return false;
        const Token& token = tokens_[k_];
        if (token.kind == TokenKind::kNumber) {
            out->kind = ZELOCI_ARG_NUMBER;
            out->number = std::strtod(token.text.c_str(), nullptr) * (negative ? -1 : 1);
        } else if (token.kind == TokenKind::kString && !negative) {
            out->kind = ZELOCI_ARG_TEXT;
            out->text = token.text;
        } else {
            return false;
        }
        ++k_;
        return true;
    }
    // The opening parenthesis is already consumed. A comma must be followed by an argument, so
    // "(1,)" fails at the closing parenthesis.
    bool arguments(std::vector<Argument>* out) {
        if (punct(")")) return true;
        do {
            Argument a;
            if (!argument(&a)) return false;
            out->push_back(std::move(a));
        } while (punct(","));
        return punct(")");
    }
    // Returns false so that callers can return its result directly. At the end of the tokens the
    // column is the start of the last one: "BEGIN p" reports end-of-file at column 7.
    bool fail(BlockProblem* problem) const {
        if (at_end()) {
            problem->symbol = "end-of-file";
            problem->column = tokens_.empty() ? 1 : tokens_.back().offset + 1;
        } else {
            problem->symbol = tokens_[k_].kind == TokenKind::kWord ? tokens_[k_].upper : tokens_[k_].text;
            problem->column = tokens_[k_].offset + 1;
        }
        return false;
    }

    const Tokens& tokens_;
    size_t k_ = 0;
};

sword block_cannot_run(OCIError* err, const BlockProblem& problem) {
    std::string text = "ORA-06550: line 1, column " + std::to_string(problem.column) + ":\nPLS-00103: Encountered the symbol \"" +
           problem.symbol + "\"\n";
    return error_set_text(err, kOraPlsqlError, text);
}

// An SQL procedure: one query (its rows are dropped) or one change, with
// :1, :2, ... bound to the call's arguments.
sword run_sql(OCISession* session, OCIError* err, const Call& call, const std::string& sql) {
    FrontPlan plan;
    OraError error;
    if (!front_translate(front_context(session), sql, &plan, &error)) return error_set(err, error);
    bool change = plan.kind == StatementKind::kInsert || plan.kind == StatementKind::kUpdate ||
                  plan.kind == StatementKind::kDelete;
    // Other statement kinds are refused before the transaction is touched or anything is prepared.
    if (!change && plan.kind != StatementKind::kQuery) return error_set(err, kOraPlsqlError, call.name);
    if (change && txn_before_dml(session, err) != OCI_SUCCESS) return OCI_ERROR;
    sqlite3_stmt* cursor = nullptr;
    int rc = sqlite3_prepare_v2(session->db, plan.sql.c_str(), -1, &cursor, nullptr);
    // SQLite reports success with a null cursor when the text holds no statement; SQLITE_MISUSE
    // then stands in, so that statement_error gets a failure code.
    if (rc != SQLITE_OK || cursor == nullptr) {
        error = statement_error(session, plan, rc == SQLITE_OK ? SQLITE_MISUSE : rc);
        sqlite3_finalize(cursor);
        return error_set(err, error);
    }
    // The name picks the argument and the place in bind_names picks the SQLite index: with ":2,
    // :1", index 1 gets the second argument. A name that is not a whole number, or lies outside 1
    // to the argument count, is an unbound variable; surplus arguments are ignored.
    for (size_t i = 0; i < plan.bind_names.size(); ++i) {
        char* end = nullptr;
        long position = std::strtol(plan.bind_names[i].c_str(), &end, 10);
        if (end == plan.bind_names[i].c_str() || *end != '\0' || position < 1 ||
            static_cast<size_t>(position) > call.arguments.size()) {
            sqlite3_finalize(cursor);
            return error_set(err, kOraNotAllBound);
        }
        const Argument& a = call.arguments[static_cast<size_t>(position - 1)];
        int index = static_cast<int>(i + 1);
        if (a.kind == ZELOCI_ARG_NUMBER) {
            sqlite3_bind_double(cursor, index, a.number);
        } else if (a.kind == ZELOCI_ARG_TEXT && !a.text.empty()) {
            sqlite3_bind_text(cursor, index, a.text.data(), static_cast<int>(a.text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(cursor, index);  // NULL, and Oracle's empty text
        }
    }
    // A query is stepped to its end, so an error on a later row still fails the call.
    while ((rc = sqlite3_step(cursor)) == SQLITE_ROW) {
    }
    // The error is built before sqlite3_finalize, which can change the connection's error state.
    if (rc != SQLITE_DONE) error = statement_error(session, plan, rc);
    sqlite3_finalize(cursor);
    return rc == SQLITE_DONE ? OCI_SUCCESS : error_set(err, error);
}

// Argument texts point into the call's own strings, so a routine must copy what it keeps. A NULL
// argument carries an empty text, not a null pointer, and only its kind tells it apart.
sword run_routine(OCIError* err, const Call& call, const Procedure& procedure) {
    std::vector<ZelociArgument> arguments;
    for (const Argument& a : call.arguments) arguments.push_back({a.kind, a.number, a.text.c_str()});
    char message[kRoutineMessageBytes] = {};
    sb4 code = procedure.routine(procedure.context, static_cast<ub4>(arguments.size()), arguments.data(), message,
                                 sizeof message);
    if (code == 0) return OCI_SUCCESS;
    // Ends the text even if the routine filled the whole buffer.
    message[sizeof message - 1] = '\0';
    char prefix[16];
    // Pads the code to five digits: 1403 gives "ORA-01403: ".
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", static_cast<int>(code));
    return error_set_text(err, code, std::string(prefix) + message + "\n");
}

}  // namespace

sword execute_block(OCISession* session, OCIError* err, const std::string& text) {
    Tokens tokens;
    uint32_t bad = 0;
    BlockProblem problem;
    std::vector<Call> calls;
    if (!lex_sql(text, &tokens, &bad)) {
        problem.column = bad + 1;
        problem.symbol = text.substr(bad, 1);
        return block_cannot_run(err, problem);
    }
    if (!BlockReader(tokens).read(&calls, &problem)) return block_cannot_run(err, problem);
    // Every name must be known before anything runs, as a block is compiled first.
    std::vector<Procedure> procedures(calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!find_procedure(calls[i].name, &procedures[i])) return error_set(err, kOraPlsqlError, calls[i].name);
    }
    // Calls run in order and the first failure ends the block; changes by earlier calls are not
    // undone here. A break is checked after each successful call, the last included.
    for (size_t i = 0; i < calls.size(); ++i) {
        sword status = procedures[i].routine != nullptr ? run_routine(err, calls[i], procedures[i])
                                                        : run_sql(session, err, calls[i], procedures[i].sql);
        if (status != OCI_SUCCESS) return status;
        if (session->break_requested) return error_set(err, kOraUserCancel);
    }
    return OCI_SUCCESS;
}

}  // namespace zeloci

using namespace zeloci;

ZELOCI_API sword zeloci_procedure_define_sql(const char* name, const char* sql) {
    return guarded([&]() -> sword {
        if (name == nullptr || *name == '\0' || sql == nullptr || *sql == '\0') return OCI_ERROR;
        std::lock_guard<std::mutex> lock(registry_lock());
        // Replaces any entry of that name, a routine too. The SQL is not checked here, so a bad
        // text shows up only when a block calls it.
        registry()[folded(name)] = Procedure{sql, nullptr, nullptr};
        return OCI_SUCCESS;
    });
}

ZELOCI_API sword zeloci_procedure_define_routine(const char* name, ZelociProcedure routine, void* context) {
    return guarded([&]() -> sword {
        if (name == nullptr || *name == '\0' || routine == nullptr) return OCI_ERROR;
        std::lock_guard<std::mutex> lock(registry_lock());
        registry()[folded(name)] = Procedure{std::string(), routine, context};
        return OCI_SUCCESS;
    });
}

ZELOCI_API sword zeloci_procedure_drop(const char* name) {
    return guarded([&]() -> sword {
        if (name == nullptr) return OCI_ERROR;
        std::lock_guard<std::mutex> lock(registry_lock());
        // An unknown name gives OCI_NO_DATA, not an error.
        return registry().erase(folded(name)) == 1 ? OCI_SUCCESS : OCI_NO_DATA;
    });
}

ZELOCI_API void zeloci_procedures_clear(void) {
    std::lock_guard<std::mutex> lock(registry_lock());
    registry().clear();
}
