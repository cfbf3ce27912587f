// SQL functions the library registers on every session connection.
#include <chrono>
#include <thread>

#include "oracle_functions.h"
#include "sessions.h"

namespace zeloci {
namespace {

constexpr auto kBreakPollInterval = std::chrono::milliseconds(2);
// A forgotten break must not hang a test run for ever.
constexpr auto kBreakWaitLimit = std::chrono::seconds(120);

// zeloci_wait_for_break(): runs until OCIBreak interrupts the call, for
// tests of breaks. It then fails as an interrupted statement does. With an
// argument it waits only when that is true, so that a query can give its
// first rows and wait in a later fetch: zeloci_wait_for_break(N > 1).
void wait_for_break(sqlite3_context* context, int argc, sqlite3_value** argv) {
    OCISession* session = static_cast<OCISession*>(sqlite3_user_data(context));
    if (argc == 1 && sqlite3_value_int64(argv[0]) == 0) {
        sqlite3_result_int(context, 0);
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + kBreakWaitLimit;
    while (!session->break_requested) {
        if (std::chrono::steady_clock::now() > deadline) {
            sqlite3_result_error(context, "zeloci_wait_for_break: no break came", -1);
            return;
        }
        std::this_thread::sleep_for(kBreakPollInterval);
    }
    sqlite3_result_error_code(context, SQLITE_INTERRUPT);
}

// The session's own functions; Oracle's come from oracle_functions().
const SqlFunction kFunctions[] = {
    {"zeloci_wait_for_break", 0, false, wait_for_break, nullptr, nullptr},
    {"zeloci_wait_for_break", 1, false, wait_for_break, nullptr, nullptr},
};

bool register_function(OCISession* session, const SqlFunction& function) {
    int flags = SQLITE_UTF8 | (function.deterministic ? SQLITE_DETERMINISTIC : 0);
    return sqlite3_create_function_v2(session->db, function.name, function.arguments, flags, session, function.scalar,
                                      function.step, function.final, nullptr) == SQLITE_OK;
}

}  // namespace

bool session_register_functions(OCISession* session) {
    for (const SqlFunction& function : kFunctions) {
        if (!register_function(session, function)) return false;
    }
    size_t count = 0;
    const SqlFunction* oracle = oracle_functions(&count);
    for (size_t i = 0; i < count; ++i) {
        if (!register_function(session, oracle[i])) return false;
    }
    return true;
}

}  // namespace zeloci
