// Encodings: the table of the host's encoding ids, conversion between them
// (through Unicode code points; Shift-JIS through iconv), case folding in
// the host encoding and the multi-byte compares.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/host/host_state.h"

namespace {

// Converts text between six encodings by decoding the source bytes to code points and encoding
// those again, so each encoding needs one decoder and one encoder rather than one converter per
// pair. host_convert is the core: the transcode service and the two UTF-16 converters check their
// arguments, let it build the result in a temporary string, and copy that out only when all of it
// fits. Case-insensitive work takes another path: it walks the text with host_char_length and
// folds single bytes through the case table kept in the host state. The service functions look up
// the live host on entry where they need its state, and are reached through the entries registered
// at the end.
constexpr HostEncodingDef kEncodings[] = {
    {kEncodingUsAscii, "us-ascii", "US7ASCII", 1, true, false},
    {kEncodingLatin1, "latin1", "WE8ISO8859P1", 1, true, false},
    {kEncodingWindows1252, "wlatin1", "WE8MSWIN1252", 1, true, false},
    {kEncodingUtf8, "utf-8", "AL32UTF8", 4, false, true},
    {kEncodingUtf16le, "utf-16le", "AL16UTF16", 2, true, true},
    {kEncodingShiftJis, "shift-jis", "JA16SJIS", 2, false, true},
};

// Other names the lookup accepts outside mode 2 (the host's own names).
struct EncodingAlias {
    const char* name;
    int32_t id;
};
// Keys must be lower case, because the lookup lower-cases the caller's name and then compares
// exactly.
constexpr EncodingAlias kAliases[] = {
    {"ascii", kEncodingUsAscii},
    {"us7ascii", kEncodingUsAscii},
    {"ansi_x3.4-1968", kEncodingUsAscii},
    {"iso-8859-1", kEncodingLatin1},
    {"iso8859-1", kEncodingLatin1},
    {"we8iso8859p1", kEncodingLatin1},
    {"windows-1252", kEncodingWindows1252},
    {"cp1252", kEncodingWindows1252},
    {"we8mswin1252", kEncodingWindows1252},
    {"utf8", kEncodingUtf8},
    {"al32utf8", kEncodingUtf8},
    {"utf16le", kEncodingUtf16le},
    {"al16utf16", kEncodingUtf16le},
    {"shift_jis", kEncodingShiftJis},
    {"sjis", kEncodingShiftJis},
    {"ja16sjis", kEncodingShiftJis},
    {"cp932", kEncodingShiftJis},
};

// Windows-1252 0x80-0x9F; 0 marks the five bytes it leaves undefined.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

using CodePoints = std::u32string;

// Replaces *out with the converted bytes, unlike the hand-written branches of decode and encode,
// which append. Malformed or incomplete input, an unmappable character and an unknown converter
// name all end as kStatusTranscodeFailed; only ENOMEM is told apart.
Status iconv_run(const char* from, const char* to, const void* text, size_t bytes, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return errno == ENOMEM ? kStatusOutOfMemory : kStatusTranscodeFailed;
    // Four output bytes per input byte cover both uses: one Shift-JIS byte gives at most one
    // 4-byte UTF-32 unit, and four UTF-32 bytes give at most two Shift-JIS bytes. The buffer has
    // to be sized first, since iconv writes through a raw pointer and cannot grow the string.
    out->assign(bytes * 4 + 16, '\0');
    char* in = const_cast<char*>(static_cast<const char*>(text));
    size_t in_left = bytes;
    char* dst = out->data();
    size_t dst_left = out->size();
    size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    Status s = 0;
    if (r == static_cast<size_t>(-1)) s = errno == ENOMEM ? kStatusOutOfMemory : kStatusTranscodeFailed;
    // A call without input makes iconv write out whatever closing sequence or held-back output the
    // target still needs; it has to come before iconv_close and before the string is cut to
    // length.
    if (s == 0 && iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) s = kStatusTranscodeFailed;
    iconv_close(cd);
    // dst_left is the unused tail, so this keeps just the bytes written, on failure too.
    out->resize(out->size() - dst_left);
    return s;
}

// Appends to *out, so the caller passes it empty. The first malformed byte stops the work, with
// the code points before it left in *out; a caller must look at the status before using them.
Status decode(int32_t encoding, const uint8_t* p, size_t n, CodePoints* out) {
    switch (encoding) {
        case kEncodingUsAscii:
            for (size_t i = 0; i < n; ++i) {
                if (p[i] >= 0x80) return kStatusTranscodeFailed;
                out->push_back(p[i]);
            }
            return 0;
        case kEncodingLatin1:
            for (size_t i = 0; i < n; ++i) out->push_back(p[i]);
            return 0;
        case kEncodingWindows1252:
            for (size_t i = 0; i < n; ++i) {
                char32_t c = p[i];
                if (c >= 0x80 && c <= 0x9F) {
                    c = kCp1252High[c - 0x80];
                    // The byte has no character in this encoding, so the whole text is refused
                    // instead of a substitute being put in.
                    if (c == 0) return kStatusTranscodeFailed;
                }
                out->push_back(c);
            }
            return 0;
        case kEncodingUtf8:
            for (size_t i = 0; i < n;) {
                uint8_t b = p[i];
                size_t extra;
                char32_t c;
                if (b < 0x80) {
                    extra = 0;
                    c = b;
                } else if (b >= 0xC2 && b <= 0xDF) {
                    extra = 1;
                    c = b & 0x1F;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    extra = 2;
                    c = b & 0x0F;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    extra = 3;
                    c = b & 0x07;
                } else {
                    return kStatusTranscodeFailed;
                }
                // Checked before the continuation bytes are read: a lead byte with extra = 1 at i
                // = n - 1 gives i + 1 = n and fails here instead of reading past the end.
                if (i + extra >= n) return kStatusTranscodeFailed;
                for (size_t k = 1; k <= extra; ++k) {
                    if ((p[i + k] & 0xC0) != 0x80) return kStatusTranscodeFailed;
                    // Each continuation byte adds six bits. E2 82 AC starts as 0x2, becomes 0x82
                    // and ends as 0x20AC, the euro sign.
                    c = (c << 6) | (p[i + k] & 0x3F);
                }
                // Smallest code point that needs each sequence length, indexed by extra. E0 80 80
                // would decode to 0, below 0x800, and is refused as overlong.
                static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
                if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kStatusTranscodeFailed;
                out->push_back(c);
                i += extra + 1;
            }
            return 0;
        case kEncodingUtf16le:
            // Beyond refusing half a unit, the even length is what lets the loop read p[i + 1]
            // without a check of its own.
            if (n % 2 != 0) return kStatusTranscodeFailed;
            for (size_t i = 0; i < n; i += 2) {
                char32_t c = static_cast<char32_t>(p[i] | (p[i + 1] << 8));
                if (c >= 0xD800 && c <= 0xDBFF) {
                    if (i + 3 >= n) return kStatusTranscodeFailed;
                    char32_t low = static_cast<char32_t>(p[i + 2] | (p[i + 3] << 8));
                    if (low < 0xDC00 || low > 0xDFFF) return kStatusTranscodeFailed;
                    // Joins a surrogate pair: bytes 3D D8 00 DE are the units D83D DE00, giving
                    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra i += 2 below skips the
                    // low unit, and the loop's own step skips the high one.
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                } else if (c >= 0xDC00 && c <= 0xDFFF) {
                    return kStatusTranscodeFailed;
                }
                out->push_back(c);
            }
            return 0;
        case kEncodingShiftJis: {
            std::string wide;
            Status s = iconv_run("CP932", "UTF-32LE", p, n, &wide);
            if (s != 0) return s;
            // iconv delivers UTF-32LE, and copying four bytes straight into a char32_t keeps the
            // value only on a little-endian machine. encode relies on the same layout in the other
            // direction.
            for (size_t i = 0; i + 3 < wide.size(); i += 4) {
                char32_t c;
                std::memcpy(&c, wide.data() + i, 4);
                out->push_back(c);
            }
            return 0;
        }
        default:
            return kStatusNoSuchEncoding;
    }
}

// Appends to *out, except for Shift-JIS, where iconv_run replaces it. A character the target lacks
// fails the whole text, with the bytes before it left in *out. The Unicode branches do no range
// check of their own and rely on decode having refused surrogates and values above 0x10FFFF.
Status encode(int32_t encoding, const CodePoints& text, std::string* out) {
    switch (encoding) {
        case kEncodingUsAscii:
        case kEncodingLatin1:
            for (char32_t c : text) {
                if (c >= (encoding == kEncodingUsAscii ? 0x80u : 0x100u)) return kStatusTranscodeFailed;
                out->push_back(static_cast<char>(c));
            }
            return 0;
        case kEncodingWindows1252:
            for (char32_t c : text) {
                // Outside 0x80-0x9F the byte equals the code point. The code points U+0080 to
                // U+009F themselves go to the table search, are not found there and fail.
                if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                    out->push_back(static_cast<char>(c));
                    continue;
                }
                int found = -1;
                for (int k = 0; k < 32; ++k) {
                    if (kCp1252High[k] == c && c != 0) found = k;
                }
                if (found < 0) return kStatusTranscodeFailed;
                // The index in the table is the distance from 0x80: U+0152 stands at index 12 and
                // becomes 0x8C.
                out->push_back(static_cast<char>(0x80 + found));
            }
            return 0;
        case kEncodingUtf8:
            for (char32_t c : text) {
                if (c < 0x80) {
                    out->push_back(static_cast<char>(c));
                } else if (c < 0x800) {
                    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
                    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
                } else if (c < 0x10000) {
                    // U+20AC splits into 0x2, 0x02 and 0x2C and is written as E2 82 AC.
                    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
                    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
                } else {
                    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
                    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
                    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
                }
            }
            return 0;
        case kEncodingUtf16le:
            for (char32_t c : text) {
                // Writes the low byte first whatever the machine's byte order, matching how decode
                // reads a unit.
                auto unit = [out](char32_t u) {
                    out->push_back(static_cast<char>(u & 0xFF));
                    out->push_back(static_cast<char>((u >> 8) & 0xFF));
                };
                if (c >= 0x10000) {
                    // The 20 bits above 0x10000 are split in halves: 0x1F600 leaves 0xF600, whose
                    // upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
                    unit(0xD800 + ((c - 0x10000) >> 10));
                    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    unit(c);
                }
            }
            return 0;
        case kEncodingShiftJis: {
            std::string wide(text.size() * 4, '\0');
            std::memcpy(wide.data(), text.data(), wide.size());
            return iconv_run("UTF-32LE", "CP932", wide.data(), wide.size(), out);
        }
        default:
            return kStatusNoSuchEncoding;
    }
}

// Makes a chosen transcode call fail by configuration. With transcode_fail_at = 3 the third call
// fails, and with transcode_fail_repeat every later one too; 0 or less turns it off. The number
// advances on each call even when it is off, and the atomic increment gives concurrent calls
// distinct numbers.
bool due_to_fail(Host* host) {
    int64_t n = host->transcode_number.fetch_add(1) + 1;
    int64_t at = host->config.transcode_fail_at;
    return at > 0 && (n == at || (host->config.transcode_fail_repeat && n > at));
}

// length in: the room of the destination; out: the bytes written.
Status svc_transcode(const void* text, int32_t length, int32_t source_encoding, void* destination,
                     int32_t* length_in_out, int32_t destination_encoding, void*) {
    Host* host = host_live();
    if (host == nullptr || length_in_out == nullptr) return kStatusUnknownRequest;
    host->counters.transcodes.fetch_add(1);
    // The room must be read before the field is cleared, as the same variable carries both.
    // Clearing it early means each later failure reports 0 bytes written.
    int32_t room = *length_in_out;
    *length_in_out = 0;
    if (due_to_fail(host)) return host->config.transcode_fail_status;
    if (text == nullptr && length != 0) return kStatusUnknownRequest;
    // A negative length means text that ends at a zero byte. That does not suit UTF-16: "A" is 41
    // 00, so strlen would see a single byte. Such a source needs its length given.
    size_t bytes = length < 0 ? std::strlen(static_cast<const char*>(text)) : static_cast<size_t>(length);
    std::string out;
    Status s = host_convert(text, bytes, source_encoding, destination_encoding, &out);
    if (s != 0) return s;
    // Too little room is found only after the full conversion, and then nothing is copied; the
    // needed size is not reported.
    if (room < 0 || out.size() > static_cast<size_t>(room)) return kStatusTranscodeNoRoom;
    if (!out.empty()) std::memcpy(destination, out.data(), out.size());
    *length_in_out = static_cast<int32_t>(out.size());
    return 0;
}

// Upper-cases in place in the host encoding; in a multi-byte encoding only
// single-byte characters change, never the bytes inside a character.
void svc_upcase(char* text, int32_t length) {
    Host* host = host_live();
    if (host == nullptr || text == nullptr || length <= 0) return;
    const uint8_t* table = host->kernel.case_fold;
    int32_t encoding = host->kernel.encoding.host_encoding;
    auto* p = reinterpret_cast<uint8_t*>(text);
    auto n = static_cast<size_t>(length);
    for (size_t i = 0; i < n;) {
        // Stepping by whole characters protects trail bytes that look like letters: in Shift-JIS
        // 83 61 is one character, and folding its 0x61 as 'a' would turn it into another.
        size_t step = host->kernel.multi_byte != 0 ? host_char_length(encoding, p + i, n - i) : 1;
        if (step == 1) p[i] = table[p[i]];
        i += step;
    }
}

// Folds single-byte characters through the table, leaves multi-byte ones.
std::string fold_multi_byte(Host* host, const char* text, int32_t length) {
    std::string out;
    if (text == nullptr || length <= 0) return out;
    const uint8_t* table = host->kernel.case_fold;
    int32_t encoding = host->kernel.encoding.host_encoding;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    auto n = static_cast<size_t>(length);
    for (size_t i = 0; i < n;) {
        size_t step = host_char_length(encoding, p + i, n - i);
        if (step == 1) {
            out.push_back(static_cast<char>(table[p[i]]));
        } else {
            out.append(reinterpret_cast<const char*>(p + i), step);
        }
        i += step;
    }
    return out;
}

// compare_collated_padded's rule on folded texts: 1-based position of the
// first difference, negative when a sorts lower; blank padding.
int32_t svc_mbcs_compare_nocase(const char* a, int32_t la, const char* b, int32_t lb, int32_t) {
    Host* host = host_live();
    if (host == nullptr) return 0;
    std::string fa = fold_multi_byte(host, a, la);
    std::string fb = fold_multi_byte(host, b, lb);
    // The blank goes through the same table as the texts, so that the padding equals a folded
    // blank whatever the table holds.
    auto pad = static_cast<uint8_t>(host->kernel.case_fold[static_cast<uint8_t>(' ')]);
    size_t common = std::min(fa.size(), fb.size());
    for (size_t i = 0; i < common; ++i) {
        auto x = static_cast<uint8_t>(fa[i]);
        auto y = static_cast<uint8_t>(fb[i]);
        if (x != y) return x < y ? -static_cast<int32_t>(i + 1) : static_cast<int32_t>(i + 1);
    }
    for (size_t i = common; i < fa.size(); ++i) {
        auto x = static_cast<uint8_t>(fa[i]);
        if (x != pad) return x < pad ? -static_cast<int32_t>(i + 1) : static_cast<int32_t>(i + 1);
    }
    // Here b is the longer text and a is the padded side, so the comparison is turned round: a
    // tail byte above the blank makes a the lower one.
    for (size_t i = common; i < fb.size(); ++i) {
        auto y = static_cast<uint8_t>(fb[i]);
        if (y != pad) return pad < y ? -static_cast<int32_t>(i + 1) : static_cast<int32_t>(i + 1);
    }
    return 0;
}

// No blank padding here, unlike the compare above: "ab" and "AB" with a trailing blank are
// unequal. Lengths can be compared before folding because folding never changes them. A null text
// counts as empty whatever its length says.
int32_t svc_mbcs_equal_nocase(const char* a, int32_t la, const char* b, int32_t lb) {
    Host* host = host_live();
    if (host == nullptr) return 0;
    la = a == nullptr ? 0 : std::max<int32_t>(la, 0);
    lb = b == nullptr ? 0 : std::max<int32_t>(lb, 0);
    if (la != lb) return 0;
    return fold_multi_byte(host, a, la) == fold_multi_byte(host, b, lb) ? 1 : 0;
}

// Mode 2 knows the host's own names; mode 0 also the usual aliases and the
// Oracle character-set names. 0 = unknown.
int32_t svc_encoding_lookup(const char* name, int32_t mode) {
    if (name == nullptr) return 0;
    // At most 64 bytes are read, so a name without a terminator within them is cut there. Trailing
    // blanks are dropped afterwards, which lets blank-padded names match.
    std::string key = host_ascii_lower(std::string_view(name, strnlen(name, 64)));
    while (!key.empty() && key.back() == ' ') key.pop_back();
    for (const HostEncodingDef& e : kEncodings) {
        if (key == e.host_name) return e.id;
    }
    // Mode 2 stops here: "latin1" is found in either mode, "iso-8859-1" only past this point.
    if (mode == 2) return 0;
    for (const EncodingAlias& a : kAliases) {
        if (key == a.name) return a.id;
    }
    return 0;
}

}  // namespace

// The result points into the constant table, so it stays valid for the life of the program and
// must not be freed; nullptr means an unknown id.
const HostEncodingDef* host_encoding_def(int32_t id) {
    for (const HostEncodingDef& e : kEncodings) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

// Both ids are checked before the text, so an unknown one is reported even for empty input. *out
// is cleared first and therefore must not own the bytes text points to. After a failure it may
// hold part of a result. Running out of memory becomes a status here, so callers need not catch
// std::bad_alloc.
Status host_convert(const void* text, size_t bytes, int32_t from, int32_t to, std::string* out) {
    out->clear();
    if (host_encoding_def(from) == nullptr || host_encoding_def(to) == nullptr) return kStatusNoSuchEncoding;
    try {
        if (from == to) {
            // Still checked, so that malformed text never passes as converted.
            CodePoints points;
            Status s = decode(from, static_cast<const uint8_t*>(text), bytes, &points);
            if (s != 0) return s;
            // The original bytes are copied rather than encoded again, so the result is identical
            // even where several byte forms stand for one character.
            out->assign(static_cast<const char*>(text), bytes);
            return 0;
        }
        CodePoints points;
        Status s = decode(from, static_cast<const uint8_t*>(text), bytes, &points);
        if (s != 0) return s;
        return encode(to, points, out);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
}

// Judges by the lead byte alone and does not check the bytes after it. The result is 0 only when
// nothing remains, so loops that add it to their index always move on. Encodings other than the
// two tested, UTF-16 included, give 1.
size_t host_char_length(int32_t encoding, const uint8_t* text, size_t remaining) {
    if (remaining == 0) return 0;
    uint8_t b = text[0];
    size_t length = 1;
    if (encoding == kEncodingShiftJis) {
        // Bytes 0xA1-0xDF between the two lead ranges are single-byte half-width katakana.
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) length = 2;
    } else if (encoding == kEncodingUtf8) {
        if (b >= 0xC0 && b <= 0xDF) length = 2;
        if (b >= 0xE0 && b <= 0xEF) length = 3;
        if (b >= 0xF0 && b <= 0xF7) length = 4;
    }
    // A character cut off at the end is shortened to what is there, which keeps callers inside the
    // text.
    return std::min(length, remaining);
}

// Upper-case folding: ASCII letters everywhere; in the single-byte Latin
// encodings also the accented letters.
void host_fill_case_fold(int32_t encoding, uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    if (encoding != kEncodingLatin1 && encoding != kEncodingWindows1252) return;
    for (int i = 0xE0; i <= 0xFE; ++i) {
        // Lower and upper case lie 0x20 apart, so 0xE9 maps to 0xC9. 0xF7 is the division sign;
        // shifting it would give 0xD7, the multiplication sign.
        if (i != 0xF7) table[i] = static_cast<uint8_t>(i - 0x20);
    }
    if (encoding == kEncodingWindows1252) {
        // These letters have their capitals in the 0x80-0x9F block, away from the 0x20 pattern. In
        // Latin-1 0xFF keeps its value, as that encoding has no capital for it.
        table[0x9A] = 0x8A;
        table[0x9C] = 0x8C;
        table[0x9E] = 0x8E;
        table[0xFF] = 0x9F;
    }
}

// The encoding record's converters: host encoding <-> UTF-16, in bytes.
Status host_to_utf16(const char* text, int32_t bytes, char16_t* destination, int32_t room_bytes, int32_t* out_bytes) {
    Host* host = host_live();
    if (out_bytes != nullptr) *out_bytes = 0;
    if (host == nullptr || bytes < 0 || (text == nullptr && bytes > 0)) return kStatusUnknownRequest;
    std::string out;
    Status s =
        host_convert(text, static_cast<size_t>(bytes), host->kernel.encoding.host_encoding, kEncodingUtf16le, &out);
    if (s != 0) return s;
    if (room_bytes < 0 || out.size() > static_cast<size_t>(room_bytes)) return kStatusTranscodeNoRoom;
    if (!out.empty()) std::memcpy(destination, out.data(), out.size());
    if (out_bytes != nullptr) *out_bytes = static_cast<int32_t>(out.size());
    return 0;
}

// Mirror of host_to_utf16: bytes counts bytes, not units, and an odd value is refused by the
// UTF-16 decoder. A character missing from the host encoding fails the call.
Status host_from_utf16(const char16_t* text, int32_t bytes, char* destination, int32_t room_bytes, int32_t* out_bytes) {
    Host* host = host_live();
    if (out_bytes != nullptr) *out_bytes = 0;
    if (host == nullptr || bytes < 0 || (text == nullptr && bytes > 0)) return kStatusUnknownRequest;
    std::string out;
    Status s =
        host_convert(text, static_cast<size_t>(bytes), kEncodingUtf16le, host->kernel.encoding.host_encoding, &out);
    if (s != 0) return s;
    if (room_bytes < 0 || out.size() > static_cast<size_t>(room_bytes)) return kStatusTranscodeNoRoom;
    if (!out.empty()) std::memcpy(destination, out.data(), out.size());
    if (out_bytes != nullptr) *out_bytes = static_cast<int32_t>(out.size());
    return 0;
}

// Simple case mapping of the UTF-16 units the tables of the runtime leave
// to the platform: Latin-1 Supplement, Latin Extended-A, Greek, Cyrillic
// and the full-width Latin letters.
char16_t host_map_case_unit(char16_t unit, bool to_upper) {
    char32_t c = unit;
    if (to_upper) {
        if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 0x20);
        if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
        if (c == 0xFF) return 0x178;
        // The excluded units do not form a pair with their neighbour in this block, so the parity
        // rule below would give them a wrong partner.
        if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
            // Pairs are adjacent, usually with the capital on the even value (0x100/0x101), but in
            // these two stretches on the odd one (0x139/0x13A). Upper-casing 0x13A thus gives
            // 0x139, while 0x139 stays.
            bool upper_is_odd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
            if (upper_is_odd ? (c % 2 == 0) : (c % 2 == 1)) return static_cast<char16_t>(c - 1);
            return unit;
        }
        // 0x3C2 is the final sigma; minus 0x20 it would land on 0x3A2, which is no letter.
        if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
        if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
        // This Cyrillic row lies 0x50 from its capitals, not 0x20: 0x451 becomes 0x401.
        if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
        if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
        return unit;
    }
    if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
    // Has to come before the Latin Extended-A rule, whose parity test would turn the even 0x178
    // into 0x179.
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool upper_is_odd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (upper_is_odd ? (c % 2 == 1) : (c % 2 == 0)) return static_cast<char16_t>(c + 1);
        return unit;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
    return unit;
}

// The five functions have internal linkage, so these entries are how code elsewhere gets to them.
// A function added above needs its own line here to become callable.
void host_install_encoding_services(Host* host) {
    host_set(host, kVecEncodings, kSvcTranscode, &svc_transcode);
    host_set(host, kVecEncodings, kSvcUpcase, &svc_upcase);
    host_set(host, kVecEncodings, kSvcMbcsCompareNocase, &svc_mbcs_compare_nocase);
    host_set(host, kVecEncodings, kSvcMbcsEqualNocase, &svc_mbcs_equal_nocase);
    host_set(host, kVecEncodings, kSvcEncodingLookup, &svc_encoding_lookup);
}
