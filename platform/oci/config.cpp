// Reading the environment knobs.
#include "config.h"

#include <cstdlib>
#include <string_view>

namespace zeloci {
namespace {

// Turns the process environment into one Knobs value, plus a client version that is read on its
// own. Each number, fault and release setting goes through a parser, and a text that does not
// parse leaves the default from knobs_read in place without an error. The two fault settings share
// one parser for the error code, and each stores its target and its code together or not at all.
constexpr uint32_t kMaxRoundTripUs = 10000000;
constexpr uint64_t kMaxRowCountBase = 1000000000000000000ULL;

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Accepts decimal digits only, so signs, blanks and an empty text fail and leave out untouched.
// The limit is tested after each digit: with the largest limit used here, 10^18, the next step
// reaches at most 10^19 + 9, which still fits in 64 bits.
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

// The CODE of a fault setting, optionally written "ORA-CODE"; without one
// the default error. False for a code that is no Oracle number.
bool parse_fail_code(std::string_view code_text, bool given, int32_t* out) {
    uint64_t code = kDefaultInjectedError;
    if (given) {
        // A bare "ORA-" keeps its prefix and so fails on the letter O below.
        if (code_text.size() > 4 && (code_text.substr(0, 4) == "ORA-" || code_text.substr(0, 4) == "ora-")) {
            code_text.remove_prefix(4);
        }
        if (!parse_unsigned(code_text, 99999, &code) || code == 0) return false;
    }
    *out = static_cast<int32_t>(code);
    return true;
}

// "N" or "N:CODE".
void parse_fail_at(const std::string& text, Knobs* knobs) {
    std::string_view view(text);
    size_t colon = view.find(':');
    uint64_t call = 0;
    if (!parse_unsigned(view.substr(0, colon), UINT32_MAX, &call)) return;
    int32_t code = kDefaultInjectedError;
    // A colon with nothing after it counts as a given code and fails, so "5:" drops the whole
    // setting, while "5" takes the default error.
    if (!parse_fail_code(colon == std::string_view::npos ? std::string_view() : view.substr(colon + 1),
                         colon != std::string_view::npos, &code))
        return;
    knobs->fail_at = call;
    knobs->fail_code = code;
}

// "FUNCTION" or "FUNCTION:CODE", CODE as for ZELOCI_FAIL_AT.
void parse_fail_call(const std::string& text, Knobs* knobs) {
    size_t colon = text.find(':');
    std::string function = text.substr(0, colon);
    if (function.empty()) return;
    int32_t code = kDefaultInjectedError;
    if (!parse_fail_code(colon == std::string::npos ? std::string_view() : std::string_view(text).substr(colon + 1),
                         colon != std::string::npos, &code))
        return;
    knobs->fail_function = function;
    knobs->fail_function_code = code;
}

}  // namespace

Knobs knobs_read() {
    // Positional, so the values must stay in the order in which Knobs declares its members.
    Knobs knobs{env_text("ZELOCI_ALIASES"), env_text("ZELOCI_JOURNAL"), 0, 0, kDefaultInjectedError,
                kDefaultRelease, 0, std::string(), kDefaultInjectedError};
    uint64_t us = 0;
    if (parse_unsigned(env_text("ZELOCI_ROUNDTRIP_US"), kMaxRoundTripUs, &us)) {
        knobs.round_trip_us = static_cast<uint32_t>(us);
    }
    parse_fail_at(env_text("ZELOCI_FAIL_AT"), &knobs);
    parse_fail_call(env_text("ZELOCI_FAIL_CALL"), &knobs);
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
