// Character-set conversion of texts at the client boundary.
#include "text_codec.h"

#include <cstdint>

#include "store/charsets.h"

namespace zeloci {
namespace {

constexpr char kReplacement = '?';
constexpr uint32_t kFirstWindowsCode = 0x80;

// Windows-1252 bytes 0x80-0x9F; 0 where the code page defines none.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes one to four bytes by the size of the code point: 0x20AC takes the third branch and
// becomes E2 82 AC.
void append_utf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The next code point of a UTF-8 text; a malformed byte stands for itself.
uint32_t next_code_point(std::string_view text, size_t* pos) {
    unsigned char c = static_cast<unsigned char>(text[*pos]);
    // The lead byte tells how many continuation bytes follow. A stray continuation byte counts as
    // none and, like a sequence cut off by the end of the text, is returned as it stands.
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || *pos + extra >= text.size()) {
        ++*pos;
        return c;
    }
    // The mask drops the length bits: it is 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes.
    uint32_t cp = c & (0x3F >> extra);
    for (size_t i = 1; i <= extra; ++i) {
        unsigned char next = static_cast<unsigned char>(text[*pos + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the next call starts at the byte that follows it.
            // Each call moves forward, which is what ends the loop in text_to_client.
            ++*pos;
            return c;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    *pos += extra + 1;
    return cp;
}

}  // namespace

bool charset_is_utf8(ub2 charset_id) {
    return charset_id == 0 || charset_id == kCharsetUtf8 || charset_id == kCharsetAl32Utf8;
}

std::string text_from_client(std::string_view text, ub2 charset_id) {
    if (charset_is_utf8(charset_id)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (charset_id == kCharsetUs7Ascii) {
            out += kReplacement;
        } else if (charset_id == kCharsetWe8MsWin1252 && c < 0xA0) {
            // c is 0x80 to 0x9F here, so the index is 0 to 31; byte 0x80 gives 0x20AC.
            uint16_t cp = kWindows1252High[c - kFirstWindowsCode];
            if (cp == 0) {
                out += kReplacement;
            } else {
                append_utf8(&out, cp);
            }
        } else {
            // The remaining bytes are taken as Latin-1, where the byte is the code point: 0xE9
            // becomes C3 A9.
            append_utf8(&out, c);
        }
    }
    return out;
}

std::string text_to_client(std::string_view text, ub2 charset_id) {
    if (charset_is_utf8(charset_id)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t cp = next_code_point(text, &pos);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        if (charset_id == kCharsetUs7Ascii) {
            out += kReplacement;
            continue;
        }
        if (charset_id == kCharsetWe8MsWin1252) {
            bool found = false;
            for (uint32_t i = 0; i < 32; ++i) {
                // cp is at least 0x80 here, so the table's 0 entries never match.
                if (kWindows1252High[i] == cp) {
                    out += static_cast<char>(kFirstWindowsCode + i);
                    found = true;
                    break;
                }
            }
            if (found) continue;
            // As a byte, a code point of this range would mean another character in Windows-1252,
            // or none, so it is replaced.
            if (cp >= 0x80 && cp < 0xA0) cp = kReplacement;
        }
        // Each code point yields one byte; those above 0xFF have no byte and are replaced.
        out += cp <= 0xFF ? static_cast<char>(cp) : kReplacement;
    }
    return out;
}

size_t utf8_length(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        // Continuation bytes are skipped, so a two-byte character such as é counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

size_t utf8_prefix_bytes(std::string_view text, size_t chars) {
    size_t pos = 0;
    size_t seen = 0;
    while (pos < text.size()) {
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
            // Stops at the first byte of the next character, so none is split: in "aéb" the first
            // two characters end at byte 3. A text with fewer characters returns its whole length.
            if (seen == chars) return pos;
            ++seen;
        }
        ++pos;
    }
    return text.size();
}

}  // namespace zeloci
