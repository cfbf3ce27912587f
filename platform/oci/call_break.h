// Calls that OCIBreak may interrupt.
#pragma once

#include <mutex>

#include "handles.h"

namespace zeloci {

// Holds the session's call for its lifetime (other threads' calls on the
// session wait) and marks it as running; OCIBreak from
// another thread interrupts only such a call (SQLite then reports
// SQLITE_INTERRUPT, which the call turns into ORA-01013). A break that
// finds no call running changes nothing.
class BreakableCall {
public:
    explicit BreakableCall(OCISession* session);
    ~BreakableCall();
    BreakableCall(const BreakableCall&) = delete;
    BreakableCall& operator=(const BreakableCall&) = delete;

private:
    std::lock_guard<std::recursive_mutex> serial_;
    OCISession* session_;
};

// Busy handler of session connections: waits for a lock as the busy
// time-out does, but gives up at once when a break comes.
int session_busy_wait(void* session, int count);

// The error of a failed step of a breakable call: ORA-01013 once a break
// has come (whatever SQLite answered), else the SQLite error's mapping.
// Keeps the transaction state in step with SQLite's.
sword error_from_call(OCISession* session, OCIError* err, int rc);

}  // namespace zeloci
