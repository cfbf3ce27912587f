// Oracle errors as the library reports them: numbers, texts of the form
// "ORA-%05d: text\n", and the error slots of error and environment handles.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "handles.h"

namespace zeloci {

constexpr sb4 kOraResourceBusy = 54;
constexpr sb4 kOraInternal = 600;
constexpr sb4 kOraNullPassword = 1005;
constexpr sb4 kOraNotLoggedOn = 1012;
constexpr sb4 kOraUserCancel = 1013;
constexpr sb4 kOraInvalidLogon = 1017;
constexpr sb4 kOraNotAvailable = 1034;
constexpr sb4 kOraNoDataFound = 1403;
constexpr sb4 kOraTransactionActive = 1453;
constexpr sb4 kOraReadOnlyTransaction = 1456;
constexpr sb4 kOraEndOfChannel = 3113;
constexpr sb4 kOraNotConnected = 3114;
constexpr sb4 kOraCannotSerialize = 8177;
constexpr sb4 kOraUnknownConnectId = 12154;
constexpr sb4 kOraInvalidCharset = 12715;
constexpr sb4 kOraAlreadyAttached = 24309;
constexpr sb4 kOraAlreadyAuthenticated = 24313;
constexpr sb4 kOraIllegalAttribute = 24315;
constexpr sb4 kOraNeedAttach = 24327;
constexpr sb4 kOraNoDescriptor = 24334;
constexpr sb4 kOraPasswordExpiresSoon = 28002;

// The full text of an error: "ORA-%05d: " + message (with the insert in
// place of %s) + "\n".
std::string ora_text(sb4 code, std::string_view insert = {});

void error_slot_set(ErrorSlot& slot, sb4 code, std::string_view insert = {});
void error_slot_clear(ErrorSlot& slot);

// Record an error on an error handle (which may be null: nothing is kept).
sword error_set(OCIError* err, sb4 code, std::string_view insert = {});         // OCI_ERROR
sword error_warn(OCIError* err, sb4 code, std::string_view insert = {});        // OCI_SUCCESS_WITH_INFO
void error_clear(OCIError* err);

// The Oracle error for an SQLite failure on a session's connection.
sword error_from_sqlite(OCIError* err, sqlite3* db, int rc);

// Runs an exported call body; no exception ever leaves the library.
template <typename Body>
sword guarded(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return OCI_ERROR;
    }
}

}  // namespace zeloci
