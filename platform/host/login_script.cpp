// The scripted answers of the login window, read in order by the ZELGATE
// stand-in through the stand-in vector (and by drivers directly). The
// answers never reach a log or trace sink.
#include <cstring>

#include "platform/host/host_state.h"

namespace {

void copy_field(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

Status next_answer(Host* host, HostLoginAnswer* answer) {
    if (answer == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::mutex> guard(host->login_mutex);
    if (host->login_next >= host->config.login_script.size()) return kResultEndOfData;
    const HostLoginScriptEntry& entry = host->config.login_script[host->login_next++];
    copy_field(answer->user, sizeof answer->user, entry.user);
    copy_field(answer->password, sizeof answer->password, entry.password);
    copy_field(answer->path, sizeof answer->path, entry.path);
    answer->action = entry.confirm ? kLoginConfirm : kLoginCancel;
    answer->reserved = 0;
    host->counters.login_answers_read.fetch_add(1);
    return 0;
}

Status svc_login_answer_next(HostLoginAnswer* answer) {
    Host* host = host_live();
    if (host == nullptr) return kStatusUnknownRequest;
    return next_answer(host, answer);
}

}  // namespace

Status host_login_answer_next(Host* host, HostLoginAnswer* answer) { return next_answer(host, answer); }

void host_install_standin_services(Host* host) {
    host_set(host, kVecStandIn, kSvcLoginAnswerNext, &svc_login_answer_next);
}
