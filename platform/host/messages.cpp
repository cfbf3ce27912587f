// Message services: pending inserts, messages written to the log at once,
// texts of statuses and catalogue messages, the interactive target and the
// fatal-error report.
#include <cstdlib>
#include <cstring>

#include "platform/host/formatter.h"
#include "platform/host/host_state.h"

namespace {

// Builds message texts from catalogue directives and their inserts, and sends them to the log, to
// the target list or into a caller's buffer. Inserts arrive in one of three ways: stored in the
// host by an earlier call, passed as pairs with the call itself, or read as plain values from the
// argument list. The stored ones form a single slot for the whole host, and the next status text
// uses them up, so they must be set right before the status they belong to. Where a message must
// be built but has no catalogue text, a fallback shows the status value instead.
constexpr char kFallbackText[] = "Status 0x%08X.";

std::string fallback_text(Status status) {
    std::string value(4, '\0');
    // HostInsertArgs works on byte strings, so the number goes in as its 4 raw bytes in machine
    // order, not as digits.
    std::memcpy(value.data(), &status, 4);
    std::vector<std::string> inserts{value};
    HostInsertArgs args(inserts);
    return host_format(kFallbackText, sizeof kFallbackText - 1, args);
}

// Severity as the log shows it: errors, notes (both class bits 0x10000000
// and 0x04000000) and warnings.
const char* severity_prefix(Status status) {
    auto bits = static_cast<uint32_t>(status);
    // The top bit wins over the class bits, so 0x94000000 is an error. Either class bit alone is a
    // warning, and a status with none of the three, such as 0, is a note.
    if ((bits & 0x80000000u) != 0) return "ERROR: ";
    if ((bits & 0x14000000u) == 0x14000000u) return "NOTE: ";
    if ((bits & 0x14000000u) != 0) return "WARNING: ";
    return "NOTE: ";
}

// Reads count (text, length) pairs; a length counts the terminating NUL, a
// negative one asks for the text to be measured.
std::vector<std::string> read_insert_pairs(int32_t count, va_list values) {
    std::vector<std::string> inserts;
    va_list copy;
    // The copy is walked so that the caller's own list stays where it was.
    va_copy(copy, values);
    for (int32_t i = 0; i < count; ++i) {
        const char* text = va_arg(copy, const char*);
        int length = va_arg(copy, int);
        if (text == nullptr) {
            // A null text still takes its place as an empty insert, or the later inserts would
            // move to the wrong directives. Its length has been read already for the same reason.
            inserts.emplace_back();
        } else if (length < 0) {
            inserts.emplace_back(text);
        } else {
            // The NUL that the length counts stays in the insert: "ABC" with length 4 is stored as
            // 4 bytes, but as 3 when measured.
            inserts.emplace_back(text, static_cast<size_t>(length));
        }
    }
    va_end(copy);
    return inserts;
}

std::string catalog_message(uint32_t set, uint32_t number, const std::vector<std::string>& inserts) {
    const char* text = host_catalog_text(set, number);
    // Builds an error status from the pair, with the number in the low 11 bits: set 75, number 9
    // gives 0x80000000 + 0x25800 + 9 = 0x80025809.
    if (text == nullptr) return fallback_text(static_cast<Status>(0x80000000u | (set << 11) | number));
    HostInsertArgs args(inserts);
    return host_format(text, std::strlen(text), args);
}

// Cuts the text to size - 1 bytes and ends it with a NUL: "Schema: " into a size of 5 leaves
// "Sche" and returns 4. With no buffer or no size nothing is written.
int32_t copy_text(const std::string& text, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

void svc_msg_set_inserts(int32_t count, va_list values) {
    Host* host = host_live();
    if (host == nullptr) return;
    host_set_inserts(host, read_insert_pairs(count, values));
}

Status svc_msg_issue(int32_t, Status status) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    host_issue_message(host, status);
    return 0;
}

int32_t svc_msg_target_present() {
    Host* host = host_live();
    return host != nullptr && host->config.message_target ? 1 : 0;
}

void* svc_msg_target_get() {
    Host* host = host_live();
    if (host == nullptr || !host->config.message_target) return nullptr;
    // The list's own address serves as the handle; svc_msg_issue_to only compares it and sends a
    // message for any other target to the log.
    return &host->target_messages;
}

Status svc_msg_issue_to(void* target, Status status) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    if (target == nullptr || target != &host->target_messages) {
        host_issue_message(host, status);
        return 0;
    }
    // Built before sink_mutex is taken, so that lock is not held while the insert lock is.
    std::string line = std::string(severity_prefix(status)) + host_message_text(host, status);
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    host->target_messages.push_back(std::move(line));
    return 0;
}

Status svc_msg_issue_catalog(uint32_t set, uint32_t number, int32_t count, va_list values) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    std::vector<std::string> inserts = read_insert_pairs(count, values);
    // These inserts came with the call, so the host's pending ones stay for the next status text.
    host_log_line(host, "NOTE: " + catalog_message(set, number, inserts));
    return 0;
}

// The values follow the directives of the catalogue text; never writes
// past size (NUL included); returns the bytes written before the NUL.
int32_t svc_msg_format(char* buffer, int32_t size, uint32_t set, uint32_t number, va_list values) {
    const char* text = host_catalog_text(set, number);
    std::string out;
    if (text == nullptr) {
        out = fallback_text(static_cast<Status>(0x80000000u | (set << 11) | number));
    } else {
        va_list copy;
        // Where va_list is an array type, a parameter of that type is really a pointer and its
        // address has the wrong type; a local copy can be passed by address.
        va_copy(copy, values);
        HostVaArgs args(&copy);
        out = host_format(text, std::strlen(text), args);
        va_end(copy);
    }
    return copy_text(out, buffer, size);
}

Status svc_msg_text_ref(uint32_t set, uint32_t number, const char** text, int32_t* length) {
    const char* found = host_catalog_text(set, number);
    if (found == nullptr) return kStatusNoSuchMessage;
    if (text != nullptr) *text = found;
    if (length != nullptr) *length = static_cast<int32_t>(std::strlen(found));
    return 0;
}

Status svc_msg_text_get(uint32_t set, uint32_t number, char* buffer, int32_t size) {
    const char* found = host_catalog_text(set, number);
    if (found == nullptr) return kStatusNoSuchMessage;
    copy_text(found, buffer, size);
    return 0;
}

int32_t svc_rc_text(void*, char* buffer, Status status, int32_t size, int32_t, int32_t) {
    Host* host = host_live();
    if (host == nullptr) return 0;
    return copy_text(host_message_text(host, status), buffer, size);
}

void svc_fatal_error(int32_t kind, Status status) {
    Host* host = host_live();
    if (host == nullptr) std::abort();
    host->counters.fatal_errors.fetch_add(1);
    host_log_line(host, "FATAL: host fatal error " + std::to_string(kind) + ": " + host_message_text(host, status));
    // Flushed before the abort, which ends the process without running destructors or exit
    // handlers.
    host_flush_sinks(host);
    if (!host->config.fatal_error_returns) std::abort();
}

}  // namespace

void host_set_inserts(Host* host, std::vector<std::string> inserts) {
    std::lock_guard<std::mutex> guard(host->insert_mutex);
    host->inserts = std::move(inserts);
}

std::vector<std::string> host_take_inserts(Host* host) {
    std::lock_guard<std::mutex> guard(host->insert_mutex);
    std::vector<std::string> inserts = std::move(host->inserts);
    // A moved-from vector has no guaranteed content; clearing it makes sure no insert is used
    // twice.
    host->inserts.clear();
    return inserts;
}

std::string host_message_text(Host* host, Status status) {
    // Taken before the lookup, so a status without a text uses them up too and they cannot slip
    // into the next message.
    std::vector<std::string> inserts = host_take_inserts(host);
    const char* text = host_catalog_text(status_message_set(status), status_message_number(status));
    if (text == nullptr) return fallback_text(status);
    HostInsertArgs args(inserts);
    return host_format(text, std::strlen(text), args);
}

void host_issue_message(Host* host, Status status) {
    host_log_line(host, std::string(severity_prefix(status)) + host_message_text(host, status));
}

std::string host_status_text(Host* host, Status status) { return host_message_text(host, status); }

void host_install_message_services(Host* host) {
    host_set(host, kVecMessages, kSvcMsgSetInserts, &svc_msg_set_inserts);
    host_set(host, kVecMessages, kSvcMsgIssue, &svc_msg_issue);
    host_set(host, kVecMessages, kSvcMsgTargetPresent, &svc_msg_target_present);
    host_set(host, kVecMessages, kSvcMsgTargetGet, &svc_msg_target_get);
    host_set(host, kVecMessages, kSvcMsgIssueTo, &svc_msg_issue_to);
    host_set(host, kVecMessages, kSvcMsgIssueCatalog, &svc_msg_issue_catalog);
    host_set(host, kVecMessages, kSvcMsgFormat, &svc_msg_format);
    host_set(host, kVecMessages, kSvcMsgTextRef, &svc_msg_text_ref);
    host_set(host, kVecMessages, kSvcMsgTextGet, &svc_msg_text_get);
    host_set(host, kVecMessages, kSvcRcText, &svc_rc_text);
    host_set(host, kVecMessages, kSvcFatalError, &svc_fatal_error);
}
