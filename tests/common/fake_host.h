// A fake host for the run-time routine tests: a HostKernel with a case-fold
// table, a multi-byte switch, recording multi-byte compare services, and an
// optional PlatformServices with a recording thread wait, system query and
// case service. Installing it makes it the module's host until destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "common/host_kernel.h"
#include "common/module_shape.h"

namespace fake_host {

// Arguments of the last multi-byte compare the host received.
struct MbcsCall {
    int calls = 0;
    const char* a = nullptr;
    int32_t la = 0;
    const char* b = nullptr;
    int32_t lb = 0;
    int32_t extra = 0;
};

inline MbcsCall g_compare_call;
inline MbcsCall g_equal_call;
inline int32_t g_compare_answer = 0;
inline int32_t g_equal_answer = 0;

inline int32_t record_compare(const char* a, int32_t la, const char* b, int32_t lb, int32_t extra) {
    g_compare_call = {g_compare_call.calls + 1, a, la, b, lb, extra};
    return g_compare_answer;
}

inline int32_t record_equal(const char* a, int32_t la, const char* b, int32_t lb) {
    g_equal_call = {g_equal_call.calls + 1, a, la, b, lb, 0};
    return g_equal_answer;
}

// Arguments of the last thread wait.
struct WaitCall {
    int calls = 0;
    HostThread* thread = nullptr;
    int32_t count = 0;
    HostEvent** events = nullptr;
    void* argument = nullptr;
    uint8_t alertable = 0;
    int32_t timeout_ms = 0;
};

inline WaitCall g_wait_call;
inline Status g_wait_answer = 0;

inline Status record_wait(HostThread* thread, int32_t count, HostEvent** events, void* argument, uint8_t alertable,
                          int32_t timeout_ms) {
    g_wait_call = {g_wait_call.calls + 1, thread, count, events, argument, alertable, timeout_ms};
    return g_wait_answer;
}

inline const HostThreadOps kThreadOps = {nullptr, &record_wait, nullptr, nullptr};

// The platform side: thread_current answers current_thread; system_query
// records its request; map_case maps through a small test table and records
// every unit it is asked about.
struct Platform {
    PlatformServices services{};
    PlatformServicesOps ops{};
    HostThread* current_thread = nullptr;
    int thread_current_calls = 0;
    int32_t query_item = -1;
    uint32_t query_flags = 0;
    int32_t query_value_on_entry = -1;
    int32_t query_answer = 0;
    std::vector<char16_t> mapped_units;
};

inline Platform* g_platform = nullptr;

inline HostThread* platform_thread_current(PlatformServices*) {
    ++g_platform->thread_current_calls;
    return g_platform->current_thread;
}

inline Status platform_system_query(PlatformServices*, int32_t item, uint32_t flags, int32_t* value) {
    g_platform->query_item = item;
    g_platform->query_flags = flags;
    g_platform->query_value_on_entry = *value;
    *value = g_platform->query_answer;
    return 0;
}

// Glagolitic capitals (which the built-in tables do not know) map to their
// small letters, so a test can tell that the platform answered.
constexpr char16_t kGlagoliticCapitalFirst = 0x2C00;
constexpr char16_t kGlagoliticSmallFirst = 0x2C30;
constexpr int kGlagoliticLetters = 47;

inline char16_t platform_map_case(PlatformServices*, char16_t unit, int32_t to_upper) {
    g_platform->mapped_units.push_back(unit);
    if (!to_upper && unit >= kGlagoliticCapitalFirst && unit < kGlagoliticCapitalFirst + kGlagoliticLetters) {
        return static_cast<char16_t>(unit - kGlagoliticCapitalFirst + kGlagoliticSmallFirst);
    }
    if (to_upper && unit >= kGlagoliticSmallFirst && unit < kGlagoliticSmallFirst + kGlagoliticLetters) {
        return static_cast<char16_t>(unit - kGlagoliticSmallFirst + kGlagoliticCapitalFirst);
    }
    return unit;
}

// The host itself. The fold table folds ASCII letters to upper case and, so
// that a test can see the host's table at work, folds '_' to '-'.
class Host {
public:
    explicit Host(bool with_platform = false) : kernel_(std::make_unique<HostKernel>()) {
        for (int i = 0; i < 256; ++i) kernel_->case_fold[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
        kernel_->case_fold[static_cast<uint8_t>('_')] = '-';
        encodings_.fill(nullptr);
        encodings_[kSvcMbcsCompareNocase] = reinterpret_cast<void*>(&record_compare);
        encodings_[kSvcMbcsEqualNocase] = reinterpret_cast<void*>(&record_equal);
        kernel_->vectors[kVecEncodings] = encodings_.data();
        if (with_platform) {
            platform_ = std::make_unique<Platform>();
            platform_->ops.thread_current = &platform_thread_current;
            platform_->ops.system_query = &platform_system_query;
            platform_->ops.map_case = &platform_map_case;
            platform_->services.ops = &platform_->ops;
            kernel_->platform = &platform_->services;
            g_platform = platform_.get();
        }
        g_compare_call = {};
        g_equal_call = {};
        g_wait_call = {};
        previous_kernel_ = module_host_kernel();
        previous_value_ = module_host_value();
        mcn_main(kernel_.get(), 0);
    }
    ~Host() {
        mcn_main(previous_kernel_, previous_value_);
        g_platform = nullptr;
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HostKernel& kernel() { return *kernel_; }
    Platform& platform() { return *platform_; }
    void set_multi_byte(bool on) { kernel_->multi_byte = on ? 1 : 0; }

private:
    std::unique_ptr<HostKernel> kernel_;
    std::array<void*, kHostServicesPerVector> encodings_{};
    std::unique_ptr<Platform> platform_;
    HostKernel* previous_kernel_ = nullptr;
    uint64_t previous_value_ = 0;
};

}  // namespace fake_host
