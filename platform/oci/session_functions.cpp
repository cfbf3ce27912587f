// SQL functions the library registers on every session connection.
#include <chrono>
#include <thread>

#include "sessions.h"

namespace zeloci {
namespace {

constexpr auto kBreakPollInterval = std::chrono::milliseconds(2);
// A forgotten break must not hang a test run for ever.
constexpr auto kBreakWaitLimit = std::chrono::seconds(120);

// zeloci_wait_for_break(): runs until OCIBreak interrupts the call, for
// tests of breaks. It then fails as an interrupted statement does.
void wait_for_break(sqlite3_context* context, int, sqlite3_value**) {
    OCISession* session = static_cast<OCISession*>(sqlite3_user_data(context));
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

struct SessionFunction {
    const char* name;
    int arguments;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
};

const SessionFunction kFunctions[] = {
    {"zeloci_wait_for_break", 0, wait_for_break},
};

}  // namespace

bool session_register_functions(OCISession* session) {
    for (const SessionFunction& function : kFunctions) {
        if (sqlite3_create_function_v2(session->db, function.name, function.arguments, SQLITE_UTF8, session,
                                       function.body, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

}  // namespace zeloci
