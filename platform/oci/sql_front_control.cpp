// Front rules for statements that are not run by SQLite as written:
// LOCK TABLE, COMMIT [WORK], ROLLBACK [WORK], SET TRANSACTION and
// anonymous blocks.
#include "sql_front_internal.h"

namespace zeloci {
namespace {

// The words of one lock mode in the order they must stand, so that a mode of several words is
// matched against consecutive tokens.
struct LockModeWords {
    std::vector<std::string_view> words;
    LockMode mode;
};

// Longest first, so that SHARE ROW EXCLUSIVE is not read as SHARE.
const LockModeWords kLockModes[] = {
    {{"SHARE", "ROW", "EXCLUSIVE"}, LockMode::kShareRowExclusive},
    {{"ROW", "SHARE"}, LockMode::kRowShare},
    {{"ROW", "EXCLUSIVE"}, LockMode::kRowExclusive},
    {{"SHARE", "UPDATE"}, LockMode::kRowShare},
    {{"SHARE"}, LockMode::kShare},
    {{"EXCLUSIVE"}, LockMode::kExclusive},
};

// Steps over the optional words present at k, in the order given, then requires that the text ends
// there. With an empty list, as the callers here pass it, this is just the check for the end.
bool only_words(FrontState& state, size_t k, std::initializer_list<std::string_view> optional) {
    for (std::string_view word : optional) {
        if (state.at(k, word)) ++k;
    }
    if (k != state.tokens.size()) return state.fail(kOraNotProperlyEnded);
    return true;
}

}  // namespace

// LOCK TABLE t [, t ...] IN mode MODE [NOWAIT | WAIT n]
bool translate_lock(FrontState& state) {
    size_t n = state.tokens.size();
    if (!state.at(1, "TABLE")) return state.fail(kOraMissingKeyword);
    size_t k = 2;
    // The tables are gathered first because the mode, which a lock request needs, stands after the
    // last of them.
    std::vector<ResolvedTable> tables;
    while (true) {
        TableRefSyntax ref;
        if (!parse_table_ref(state, &k, n, false, &ref)) return false;
        ResolvedTable table;
        if (!resolve_table(state, ref, &table)) return false;
        if (table.kind != "TABLE") return state.fail(kOraTableNotFound);
        // Building the condition can fail, and that failure is what matters here. The condition
        // itself is dropped: the lock request names the whole table.
        if (!ref.partition.empty()) {
            std::string condition;
            if (!partition_condition(state, table, ref.partition, table.sqlite_ref, &condition)) return false;
        }
        tables.push_back(table);
        if (!state.punct_at(k, ",")) break;
        ++k;
    }
    if (!state.at(k, "IN")) return state.fail(kOraMissingKeyword);
    ++k;
    const LockModeWords* mode = nullptr;
    // For IN ROW EXCLUSIVE MODE the first entry fails at SHARE, {ROW, SHARE} fails at its second
    // word and {ROW, EXCLUSIVE} matches, so k then moves on by 2 to MODE.
    for (const LockModeWords& candidate : kLockModes) {
        bool match = true;
        for (size_t w = 0; w < candidate.words.size(); ++w) match = match && state.at(k + w, candidate.words[w]);
        if (match) {
            mode = &candidate;
            break;
        }
    }
    if (!mode) return state.fail(kOraMissingKeyword);
    k += mode->words.size();
    if (!state.at(k, "MODE")) return state.fail(kOraMissingKeyword);
    ++k;
    if (state.at(k, "NOWAIT")) {
        state.plan->nowait = true;
        ++k;
    } else if (state.at(k, "WAIT") && k + 1 < n && state.tokens[k + 1].kind == TokenKind::kNumber) {
        k += 2;
    }
    if (k != n) return state.fail(kOraNotProperlyEnded);
    // Requests enter the plan after the whole text has passed, one for each table in the order
    // written and with the same mode.
    for (const ResolvedTable& table : tables) {
        state.plan->locks.push_back({table.database, table.owner, table.name, table.object_id, mode->mode});
    }
    state.plan->fncode = kFnCodeLockTable;
    return true;
}

bool translate_commit(FrontState& state) {
    state.plan->fncode = kFnCodeCommit;
    size_t k = 1;
    if (state.at(k, "WORK")) ++k;
    // The size check comes before tokens is indexed. COMMENT without a string stays at k and then
    // fails as trailing text.
    if (state.at(k, "COMMENT") && k + 1 < state.tokens.size() && state.tokens[k + 1].kind == TokenKind::kString) k += 2;
    if (state.at(k, "WRITE")) {
        ++k;
        while (state.at(k, "WAIT") || state.at(k, "NOWAIT") || state.at(k, "IMMEDIATE") || state.at(k, "BATCH")) ++k;
    }
    return only_words(state, k, {});
}

// ROLLBACK TO a savepoint is refused rather than run as a full rollback, which would undo more
// than was asked.
bool translate_rollback(FrontState& state) {
    state.plan->fncode = kFnCodeRollback;
    size_t k = 1;
    if (state.at(k, "WORK")) ++k;
    if (state.at(k, "TO")) return state.fail(kOraUnimplemented);
    return only_words(state, k, {});
}

// SET TRANSACTION READ ONLY | READ WRITE | ISOLATION LEVEL {SERIALIZABLE | READ COMMITTED} [NAME 'x']
bool translate_set_transaction(FrontState& state) {
    if (!state.at(1, "TRANSACTION")) return state.fail(kOraInvalidSql);
    state.plan->fncode = kFnCodeSetTransaction;
    size_t k = 2;
    // READ WRITE and READ COMMITTED set no flag, so transaction_flags keeps its initial 0. NAME
    // may also stand without a mode before it.
    if (state.at(k, "READ") && state.at(k + 1, "ONLY")) {
        state.plan->transaction_flags = OCI_TRANS_READONLY;
        k += 2;
    } else if (state.at(k, "READ") && state.at(k + 1, "WRITE")) {
        k += 2;
    } else if (state.at(k, "ISOLATION") && state.at(k + 1, "LEVEL")) {
        k += 2;
        if (state.at(k, "SERIALIZABLE")) {
            state.plan->transaction_flags = OCI_TRANS_SERIALIZABLE;
            ++k;
        } else if (state.at(k, "READ") && state.at(k + 1, "COMMITTED")) {
            k += 2;
        } else {
            return state.fail(kOraMissingKeyword);
        }
    } else if (!state.at(k, "NAME")) {
        return state.fail(kOraMissingKeyword);
    }
    if (state.at(k, "NAME") && k + 1 < state.tokens.size() && state.tokens[k + 1].kind == TokenKind::kString) k += 2;
    return only_words(state, k, {});
}

// A block gets just its function code here; its text is not looked into.
bool translate_block(FrontState& state) {
    state.plan->fncode = kFnCodePlsql;
    return true;
}

}  // namespace zeloci
