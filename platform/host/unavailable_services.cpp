// Vector entries without a service: each answers 0x8000080B and says in
// the log which service was asked for, so a missing piece shows at once.
#include <string>
#include <utility>

#include "platform/host/host_state.h"

namespace {

void log_unavailable(int vector, int service) {
    Host* host = host_live();
    if (host == nullptr) return;
    std::string line = "host service " + std::to_string(vector) + "/" + std::to_string(service) + " not available";
    host_log_line(host, line);
}

template <int V, int S>
Status unavailable() {
    log_unavailable(V, S);
    return kStatusUnknownRequest;
}

// Any other slot of any vector.
Status unassigned() {
    Host* host = host_live();
    if (host != nullptr) host_log_line(host, "host service not assigned");
    return kStatusUnknownRequest;
}

// The client-call vector before an interface is bound.
constexpr int kCliSlots = 31;
template <int... S>
void install_cli_unbound(Host* host, std::integer_sequence<int, S...>) {
    ((host->cli_unbound[S] = reinterpret_cast<void*>(&unavailable<kVecCliInterface, S>)), ...);
}

}  // namespace

void host_install_unavailable_services(Host* host) {
    for (int v = 0; v < kHostServiceVectors; ++v) {
        for (int s = 0; s < kHostServicesPerVector; ++s) host->services[v][s] = reinterpret_cast<void*>(&unassigned);
    }
    for (int s = 0; s < kHostServicesPerVector; ++s) {
        host->unassigned[s] = reinterpret_cast<void*>(&unassigned);
        host->cli_unbound[s] = reinterpret_cast<void*>(&unassigned);
    }
    install_cli_unbound(host, std::make_integer_sequence<int, kCliSlots>{});
}
