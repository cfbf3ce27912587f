// The character-set table.
#include "store/charsets.h"

#include <strings.h>

namespace zeloci {
namespace {

// Looks up character sets in one constant table, by exact id or by name, and returns pointers into
// that table, which stay valid throughout and must not be freed.
constexpr CharsetInfo kCharsets[] = {
    {kCharsetUs7Ascii, "US7ASCII", 1, false},
    {kCharsetWe8Iso8859P1, "WE8ISO8859P1", 1, false},
    {kCharsetWe8MsWin1252, "WE8MSWIN1252", 1, false},
    {kCharsetUtf8, "UTF8", 3, false},
    {kCharsetAl32Utf8, "AL32UTF8", 4, false},
    {kCharsetAl16Utf16, "AL16UTF16", 2, true},
};

}  // namespace

const CharsetInfo* charset_by_id(uint16_t id) {
    for (const CharsetInfo& info : kCharsets) {
        if (info.id == id) return &info;
    }
    return nullptr;
}

const CharsetInfo* charset_by_name(std::string_view name) {
    for (const CharsetInfo& info : kCharsets) {
        std::string_view known(info.name);
        // Without the length test, "UTF" would match "UTF8" on its first three bytes.
        if (known.size() == name.size() && strncasecmp(known.data(), name.data(), name.size()) == 0) {
            return &info;
        }
    }
    return nullptr;
}

}  // namespace zeloci
