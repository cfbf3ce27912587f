// Release texts and their packed form.
#include "store/versions.h"

namespace zeloci {
namespace {

// Widest value of each part in the packed form.
constexpr int32_t kPartLimit[5] = {255, 15, 255, 15, 255};
// The fields are 8, 4, 8, 4 and 8 bits wide and fill the 32 bits without gaps, so 19.3.0.0.0 packs
// to 0x13300000.
constexpr int kPartShift[5] = {24, 20, 12, 8, 0};

}  // namespace

bool parse_release(std::string_view text, ReleaseNumbers* out) {
    ReleaseNumbers numbers = {{0, 0, 0, 0, 0}};
    size_t part = 0;
    size_t pos = 0;
    while (true) {
        if (part == 5) return false;
        size_t start = pos;
        int64_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            // Checked after each digit, so a long run of digits is refused before the sum can
            // overflow.
            if (value > kPartLimit[part]) return false;
            ++pos;
        }
        // A part needs at least one digit: an empty text, "19." and "19..3" all end here.
        if (pos == start) return false;
        numbers.part[part++] = static_cast<int32_t>(value);
        if (pos == text.size()) break;
        if (text[pos] != '.') return false;
        ++pos;
    }
    *out = numbers;
    return true;
}

// Parts above kPartLimit would spill into the neighbouring field. parse_release refuses them;
// numbers from elsewhere must keep the range themselves.
uint32_t pack_release(const ReleaseNumbers& numbers) {
    uint32_t packed = 0;
    for (int i = 0; i < 5; ++i) {
        packed |= static_cast<uint32_t>(numbers.part[i]) << kPartShift[i];
    }
    return packed;
}

std::string release_text(const ReleaseNumbers& numbers) {
    std::string text;
    for (int i = 0; i < 5; ++i) {
        if (i != 0) text += '.';
        text += std::to_string(numbers.part[i]);
    }
    return text;
}

}  // namespace zeloci
