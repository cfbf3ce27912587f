// Character sets the library knows: Oracle's ids and names, and how many
// bytes a character may take in each.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeloci {

constexpr uint16_t kCharsetUs7Ascii = 1;
constexpr uint16_t kCharsetWe8Iso8859P1 = 31;
constexpr uint16_t kCharsetWe8MsWin1252 = 178;
constexpr uint16_t kCharsetUtf8 = 871;
constexpr uint16_t kCharsetAl32Utf8 = 873;
constexpr uint16_t kCharsetAl16Utf16 = 2000;

// Client side when the caller names none, and the database's defaults.
constexpr uint16_t kDefaultClientCharset = kCharsetAl32Utf8;
constexpr uint16_t kDefaultNationalCharset = kCharsetAl16Utf16;

struct CharsetInfo {
    uint16_t id;
    const char* name;
    int32_t max_bytes_per_char;
    bool national_only;  // usable only as a national character set
};

// The entry of an id or of a name (matched without regard to case); null
// when the library does not know it.
const CharsetInfo* charset_by_id(uint16_t id);
const CharsetInfo* charset_by_name(std::string_view name);

}  // namespace zeloci
