// OCIBreak and the running-call state it acts on.
#include "call_break.h"

#include <chrono>
#include <thread>

#include "errors.h"
#include "transactions.h"

namespace zeloci {

BreakableCall::BreakableCall(OCISession* session) : serial_(session->serial_mutex), session_(session) {
    std::lock_guard<std::mutex> lock(session_->call_mutex);
    session_->call_active = true;
    session_->break_requested = false;
}

BreakableCall::~BreakableCall() {
    std::lock_guard<std::mutex> lock(session_->call_mutex);
    session_->call_active = false;
    session_->break_requested = false;
}

namespace {

constexpr int kShortWaitMs = 2;
constexpr int kShortWaits = 50;
constexpr int kLongWaitMs = 10;

int waited_ms(int count) {
    // The first 50 waits count 2 ms each and later ones 10 ms, so count 50 gives 100 ms and count
    // 60 gives 200 ms.
    return count < kShortWaits ? count * kShortWaitMs
                               : kShortWaits * kShortWaitMs + (count - kShortWaits) * kLongWaitMs;
}

}  // namespace

int session_busy_wait(void* session, int count) {
    OCISession* owner = static_cast<OCISession*>(session);
    // Returning 0 makes SQLite stop retrying the lock.
    if (owner->break_requested || owner->lock_nowait || waited_ms(count) >= kBusyTimeoutMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(count < kShortWaits ? kShortWaitMs : kLongWaitMs));
    return 1;
}

sword error_from_call(OCISession* session, OCIError* err, int rc) {
    sword status = session->break_requested ? error_set(err, kOraUserCancel)
                                            : error_from_sqlite(err, session->db, rc);
    txn_sync(session);
    return status;
}

}  // namespace zeloci

using namespace zeloci;

namespace {

void break_session(OCISession* session) {
    std::lock_guard<std::mutex> lock(session->call_mutex);
    // Tested under call_mutex, so the call cannot end between this check and the interrupt.
    if (!session->call_active || !session->db) return;
    session->break_requested = true;
    sqlite3_interrupt(session->db);
}

}  // namespace

// Interrupts the call running on a service context (or on every session of
// a server handle). Not a server call: it reaches the running one.
ZELOCI_API sword OCIBreak(void* hndlp, OCIError* errhp) {
    return guarded([&]() -> sword {
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        HandleHeader* target = registry_find_any(hndlp);
        if (!err || !target) return OCI_INVALID_HANDLE;
        if (target->type != OCI_HTYPE_SVCCTX && target->type != OCI_HTYPE_SERVER) return OCI_INVALID_HANDLE;
        error_clear(err);
        std::vector<OCISession*> sessions;
        {
            // Copies the list so that the registry mutex is released before a call_mutex is taken.
            std::lock_guard<std::mutex> lock(registry_mutex());
            if (target->type == OCI_HTYPE_SERVER) {
                sessions = static_cast<OCIServer*>(target)->sessions;
            }
        }
        if (target->type == OCI_HTYPE_SVCCTX) {
            OCISession* session = resolve_ref<OCISession>(static_cast<OCISvcCtx*>(target)->session,
                                                          OCI_HTYPE_SESSION);
            if (session) sessions.push_back(session);
        }
        for (OCISession* session : sessions) break_session(session);
        return OCI_SUCCESS;
    });
}
