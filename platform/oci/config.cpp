// Reading the environment knobs.
#include "config.h"

#include <cstdlib>
#include <string_view>

namespace zeloci {
namespace {

constexpr uint32_t kMaxRoundTripUs = 10000000;
constexpr uint64_t kMaxRowCountBase = 1000000000000000000ULL;

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool parse_unsigned(std::string_view text, uint64_t limit, uint64_t* out) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit) return false;
    }
    *out = value;
    return true;
}

// "N" or "N:CODE", CODE optionally written "ORA-CODE".
void parse_fail_at(const std::string& text, Knobs* knobs) {
    std::string_view view(text);
    size_t colon = view.find(':');
    uint64_t call = 0;
    if (!parse_unsigned(view.substr(0, colon), UINT32_MAX, &call)) return;
    uint64_t code = kDefaultInjectedError;
    if (colon != std::string_view::npos) {
        std::string_view code_text = view.substr(colon + 1);
        if (code_text.size() > 4 && (code_text.substr(0, 4) == "ORA-" || code_text.substr(0, 4) == "ora-")) {
            code_text.remove_prefix(4);
        }
        if (!parse_unsigned(code_text, 99999, &code) || code == 0) return;
    }
    knobs->fail_at = call;
    knobs->fail_code = static_cast<int32_t>(code);
}

}  // namespace

Knobs knobs_read() {
    Knobs knobs{env_text("ZELOCI_ALIASES"), env_text("ZELOCI_JOURNAL"), 0, 0, kDefaultInjectedError,
                kDefaultRelease, 0};
    uint64_t us = 0;
    if (parse_unsigned(env_text("ZELOCI_ROUNDTRIP_US"), kMaxRoundTripUs, &us)) {
        knobs.round_trip_us = static_cast<uint32_t>(us);
    }
    parse_fail_at(env_text("ZELOCI_FAIL_AT"), &knobs);
    uint64_t base = 0;
    if (parse_unsigned(env_text("ZELOCI_ROW_COUNT_BASE"), kMaxRowCountBase, &base)) knobs.row_count_base = base;
    ReleaseNumbers release;
    if (parse_release(env_text("ZELOCI_SERVER_RELEASE"), &release)) knobs.server_release = release;
    return knobs;
}

ReleaseNumbers client_version_read() {
    ReleaseNumbers version;
    if (parse_release(env_text("ZELOCI_CLIENT_VERSION"), &version)) return version;
    return kDefaultRelease;
}

}  // namespace zeloci
