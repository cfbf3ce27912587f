// Environment variables and system options. "Not set" and "set but empty"
// are different answers; a value longer than the caller's buffer is cut to
// it, and the option service reports the true length so that a cut value
// never compares equal to a shorter word.
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "common/host_calls.h"
#include "platform/host/host_state.h"

namespace {

std::string_view name_view(const char* name, int32_t length) {
    if (name == nullptr) return {};
    if (length < 0) return std::string_view(name);
    return std::string_view(name, static_cast<size_t>(length));
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// 1 when the variable is set (also when empty); copies at most size bytes
// and reports the number copied, adding a NUL only when room is left.
int32_t svc_getenv(const char* name, int32_t name_length, char* buffer, int32_t size, int32_t* length) {
    Host* host = host_live();
    if (length != nullptr) *length = 0;
    if (host == nullptr || name == nullptr) return 0;
    std::optional<std::string> value = host_lookup_env(host, name_view(name, name_length));
    if (!value) return 0;
    size_t room = buffer == nullptr || size <= 0 ? 0 : static_cast<size_t>(size);
    size_t n = std::min(value->size(), room);
    if (n > 0) std::memcpy(buffer, value->data(), n);
    if (n < room) buffer[n] = '\0';
    if (length != nullptr) *length = static_cast<int32_t>(n);
    return 1;
}

// Copies at most *size bytes (no NUL needed) and reports the true length;
// with kOptionHostAllocates the buffer is a char** that receives a
// NUL-terminated copy, freed later with host_mem_free.
Status svc_option_get(const char* name, int32_t name_length, int32_t, int32_t, int32_t, void* buffer,
                      int32_t* size_in_length_out, uint32_t flags, void*) {
    Host* host = host_live();
    if (host == nullptr || name == nullptr) return kStatusUnknownRequest;
    std::optional<std::string> value;
    Status failure = 0;
    if (!host_lookup_option(host, name_view(name, name_length), &value, &failure)) {
        if (size_in_length_out != nullptr) *size_in_length_out = 0;
        return failure;
    }
    const std::string& text = *value;
    if ((flags & kOptionHostAllocates) != 0) {
        if (buffer == nullptr) return kStatusUnknownRequest;
        auto* copy = static_cast<char*>(host_value_alloc(host, text.size() + 1));
        if (copy == nullptr) return kStatusOutOfMemory;
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
        *static_cast<char**>(buffer) = copy;
        if (size_in_length_out != nullptr) *size_in_length_out = static_cast<int32_t>(text.size());
        return 0;
    }
    size_t room = size_in_length_out == nullptr || *size_in_length_out <= 0 || buffer == nullptr
                      ? 0
                      : static_cast<size_t>(*size_in_length_out);
    size_t n = std::min(text.size(), room);
    if (n > 0) std::memcpy(buffer, text.data(), n);
    if (size_in_length_out != nullptr) *size_in_length_out = static_cast<int32_t>(text.size());
    return 0;
}

// The option as a number; a fraction is kept (the caller truncates).
Status svc_option_get_num(const char* name, int32_t name_length, int32_t, int32_t, int32_t, double* value, int32_t,
                          int32_t) {
    Host* host = host_live();
    if (host == nullptr || name == nullptr || value == nullptr) return kStatusUnknownRequest;
    std::optional<std::string> text;
    Status failure = 0;
    if (!host_lookup_option(host, name_view(name, name_length), &text, &failure)) return failure;
    std::string_view digits = trim_blanks(*text);
    double number = 0.0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return kStatusNotANumber;
    *value = number;
    return 0;
}

// A numeric switch: YES/ON/TRUE 1, NO/OFF/FALSE 0, or an integer; unset
// gives 0 with the not-set status.
Status svc_option_get_switch(const char* name, int32_t name_length, int32_t* value) {
    Host* host = host_live();
    if (host == nullptr || name == nullptr || value == nullptr) return kStatusUnknownRequest;
    *value = 0;
    std::optional<std::string> text;
    Status failure = 0;
    if (!host_lookup_option(host, name_view(name, name_length), &text, &failure)) return failure;
    std::string word = host_ascii_upper(trim_blanks(*text));
    if (word == "YES" || word == "ON" || word == "TRUE") {
        *value = 1;
        return 0;
    }
    if (word == "NO" || word == "OFF" || word == "FALSE") return 0;
    int32_t number = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return kStatusNotANumber;
    *value = number;
    return 0;
}

}  // namespace

std::optional<std::string> host_lookup_env(Host* host, std::string_view name) {
    std::string key(name);
    {
        std::lock_guard<std::mutex> guard(host->settings_mutex);
        auto found = host->config.environment.find(key);
        if (found != host->config.environment.end()) return found->second;
    }
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// True with the value when the option is set; otherwise false with the
// configured failure or the not-set status.
bool host_lookup_option(Host* host, std::string_view name, std::optional<std::string>* value, Status* failure) {
    std::string key = host_ascii_upper(name);
    std::lock_guard<std::mutex> guard(host->settings_mutex);
    auto failing = host->config.option_failures.find(key);
    if (failing != host->config.option_failures.end()) {
        *failure = failing->second;
        return false;
    }
    auto found = host->config.options.find(key);
    if (found == host->config.options.end() || !found->second) {
        *failure = kStatusOptionNotSet;
        return false;
    }
    *value = found->second;
    return true;
}

void host_install_option_services(Host* host) {
    host_set(host, kVecOptions, kSvcGetenv, &svc_getenv);
    host_set(host, kVecOptions, kSvcOptionGet, &svc_option_get);
    host_set(host, kVecOptions, kSvcOptionGetNum, &svc_option_get_num);
    host_set(host, kVecOptions, kSvcOptionGetSwitch, &svc_option_get_switch);
}
