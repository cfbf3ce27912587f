// Release texts such as "19.3.0.0.0" and their packed 32-bit form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zeloci {

// Five parts: major, maintenance (minor), update, component (patch),
// platform (port update).
struct ReleaseNumbers {
    int32_t part[5];
};

constexpr ReleaseNumbers kDefaultRelease = {{19, 3, 0, 0, 0}};

// Parses one to five dot-separated decimal parts; missing parts are 0.
// False for anything else, or for a part too wide for the packed form.
bool parse_release(std::string_view text, ReleaseNumbers* out);

// major << 24 | maintenance << 20 | update << 12 | component << 8 | platform.
uint32_t pack_release(const ReleaseNumbers& numbers);

std::string release_text(const ReleaseNumbers& numbers);

}  // namespace zeloci
