// Oracle error texts, error slots and OCIErrorGet.
#include "errors.h"

#include <cstdio>
#include <cstring>

namespace zeloci {
namespace {

struct OraMessage {
    sb4 code;
    const char* text;  // %s marks the insert
};

constexpr OraMessage kMessages[] = {
    {kOraResourceBusy, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {kOraInternal, "internal error code, arguments: [%s]"},
    {kOraNullPassword, "null password given; logon denied"},
    {kOraNotLoggedOn, "not logged on"},
    {kOraUserCancel, "user requested cancel of current operation"},
    {kOraInvalidLogon, "invalid username/password; logon denied"},
    {kOraNotAvailable, "ORACLE not available"},
    {kOraNoDataFound, "no data found"},
    {kOraTransactionActive, "SET TRANSACTION must be first statement of transaction"},
    {kOraReadOnlyTransaction, "may not perform insert/delete/update operation inside a READ ONLY transaction"},
    {kOraEndOfChannel, "end-of-file on communication channel"},
    {kOraNotConnected, "not connected to ORACLE"},
    {kOraCannotSerialize, "can't serialize access for this transaction"},
    {kOraUnknownConnectId, "TNS:could not resolve the connect identifier specified"},
    {kOraInvalidCharset, "invalid character set specified"},
    {kOraAlreadyAttached, "already connected to a server"},
    {kOraAlreadyAuthenticated, "user already authenticated"},
    {kOraIllegalAttribute, "illegal attribute type"},
    {kOraNeedAttach, "need explicit attach before authenticating a user"},
    {kOraNoDescriptor, "no descriptor for this position"},
    {kOraPasswordExpiresSoon, "the password will expire within %s days"},
};

constexpr const char* kUnknownMessage = "message %s not found";

const char* message_of(sb4 code) {
    for (const OraMessage& message : kMessages) {
        if (message.code == code) return message.text;
    }
    return nullptr;
}

}  // namespace

std::string ora_text(sb4 code, std::string_view insert) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", static_cast<int>(code));
    const char* message = message_of(code);
    std::string number;
    if (!message) {
        message = kUnknownMessage;
        number = std::to_string(code);
        insert = number;
    }
    std::string text(prefix);
    for (const char* p = message; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            text.append(insert);
            ++p;
        } else {
            text += *p;
        }
    }
    text += '\n';
    return text;
}

void error_slot_set(ErrorSlot& slot, sb4 code, std::string_view insert) {
    std::string text = ora_text(code, insert);
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.set = true;
    slot.code = code;
    slot.text = std::move(text);
}

void error_slot_clear(ErrorSlot& slot) {
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.set = false;
    slot.code = 0;
    slot.text.clear();
}

sword error_set(OCIError* err, sb4 code, std::string_view insert) {
    if (err) error_slot_set(err->error, code, insert);
    return OCI_ERROR;
}

sword error_warn(OCIError* err, sb4 code, std::string_view insert) {
    if (err) error_slot_set(err->error, code, insert);
    return OCI_SUCCESS_WITH_INFO;
}

void error_clear(OCIError* err) {
    if (err) error_slot_clear(err->error);
}

sword error_from_sqlite(OCIError* err, sqlite3* db, int rc) {
    switch (rc) {
        case SQLITE_INTERRUPT:
            return error_set(err, kOraUserCancel);
        case SQLITE_BUSY_SNAPSHOT:
            return error_set(err, kOraCannotSerialize);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return error_set(err, kOraResourceBusy);
        default:
            break;
    }
    std::string detail = "sqlite " + std::to_string(rc);
    if (db) detail += "], [" + std::string(sqlite3_errmsg(db));
    return error_set(err, kOraInternal, detail);
}

}  // namespace zeloci

using namespace zeloci;

// Reads the last error of an error handle (type 2) or an environment
// (type 1). Only record 1 exists; OCI_NO_DATA when nothing is recorded.
ZELOCI_API sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp,
                             ub4 bufsiz, ub4 type) {
    return guarded([&]() -> sword {
        ErrorSlot* slot = nullptr;
        if (type == OCI_HTYPE_ERROR) {
            OCIError* err = find_handle<OCIError>(hndlp, OCI_HTYPE_ERROR);
            if (!err) return OCI_INVALID_HANDLE;
            slot = &err->error;
        } else if (type == OCI_HTYPE_ENV) {
            OCIEnv* env = find_handle<OCIEnv>(hndlp, OCI_HTYPE_ENV);
            if (!env) return OCI_INVALID_HANDLE;
            slot = &env->error;
        } else {
            return OCI_INVALID_HANDLE;
        }
        std::lock_guard<std::mutex> lock(slot->mutex);
        if (recordno != 1 || !slot->set) return OCI_NO_DATA;
        if (errcodep) *errcodep = slot->code;
        if (bufp && bufsiz > 0) {
            size_t length = slot->text.size() < bufsiz - 1 ? slot->text.size() : bufsiz - 1;
            std::memcpy(bufp, slot->text.data(), length);
            bufp[length] = '\0';
        }
        (void)sqlstate;
        return OCI_SUCCESS;
    });
}
