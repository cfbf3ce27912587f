// Padded and collated byte compares. Collated work folds bytes through the
// host's case-folding table; in a multi-byte host encoding the host's own
// routines answer instead.
#include <algorithm>
#include <array>

#include "common/host_calls.h"
#include "common/runtime.h"

namespace {

using Byte = unsigned char;
constexpr int kByteValues = 256;

// Folding used when no host is installed (a module not yet started): ASCII
// letters fold to upper case, every other byte to itself.
constexpr std::array<Byte, kByteValues> kAsciiFold = [] {
    std::array<Byte, kByteValues> fold{};
    for (int i = 0; i < kByteValues; ++i) fold[i] = static_cast<Byte>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    return fold;
}();

const Byte* fold_table() {
    const HostKernel* kernel = module_host_kernel();
    return kernel != nullptr ? kernel->case_fold : kAsciiFold.data();
}

bool host_is_multi_byte() {
    const HostKernel* kernel = module_host_kernel();
    return kernel != nullptr && kernel->multi_byte != 0;
}

struct Identity {
    Byte operator()(Byte b) const { return b; }
};
struct Folded {
    const Byte* table;
    Byte operator()(Byte b) const { return table[b]; }
};

// The shared rule: first difference over the common part, then the longer
// text's rest against the pad; 1-based positions, negative when a is lower.
template <typename Fold>
int32_t padded_compare(const char* a_text, int32_t la, const char* b_text, int32_t lb, Byte pad, Fold fold) {
    const auto* a = reinterpret_cast<const Byte*>(a_text);
    const auto* b = reinterpret_cast<const Byte*>(b_text);
    la = a == nullptr ? 0 : std::max<int32_t>(la, 0);
    lb = b == nullptr ? 0 : std::max<int32_t>(lb, 0);
    const int32_t common = std::min(la, lb);
    for (int32_t i = 0; i < common; ++i) {
        const Byte fa = fold(a[i]);
        const Byte fb = fold(b[i]);
        if (fa != fb) return fa < fb ? -(i + 1) : i + 1;
    }
    for (int32_t i = common; i < la; ++i) {
        const Byte fa = fold(a[i]);
        if (fa != pad) return fa < pad ? -(i + 1) : i + 1;
    }
    for (int32_t i = common; i < lb; ++i) {
        const Byte fb = fold(b[i]);
        if (fb != pad) return pad < fb ? -(i + 1) : i + 1;
    }
    return 0;
}

}  // namespace

int32_t compare_padded(const char* a, int32_t la, const char* b, int32_t lb, char pad) {
    return padded_compare(a, la, b, lb, static_cast<Byte>(pad), Identity{});
}

int32_t compare_collated_padded(const char* a, int32_t la, const char* b, int32_t lb, int32_t extra) {
    if (host_is_multi_byte()) return host_mbcs_compare_nocase(a, la, b, lb, extra);
    const Byte* table = fold_table();
    // The shorter text is padded with blanks before folding, so the pad folds too.
    return padded_compare(a, la, b, lb, table[static_cast<Byte>(kPadBlank)], Folded{table});
}

int32_t equal_collated(const char* a, int32_t la, const char* b, int32_t lb) {
    if (host_is_multi_byte()) return host_mbcs_equal_nocase(a, la, b, lb) != 0 ? 1 : 0;
    la = a == nullptr ? 0 : std::max<int32_t>(la, 0);
    lb = b == nullptr ? 0 : std::max<int32_t>(lb, 0);
    if (la != lb) return 0;
    const Byte* table = fold_table();
    for (int32_t i = 0; i < la; ++i) {
        if (table[static_cast<Byte>(a[i])] != table[static_cast<Byte>(b[i])]) return 0;
    }
    return 1;
}
