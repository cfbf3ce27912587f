// The host's formatter: parses its own directives and writes each value
// itself (numbers through std::to_chars), so that no host format is ever
// interpreted by the C library.
#include "platform/host/formatter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Of these, only kLongLong makes the integer conversions read 64 bits. A single l is parsed but
// still reads 32, so %ld goes through next_int just as %d does.
enum class LengthModifier { kNone, kChar, kShort, kLong, kLongLong, kLongDouble };

// One parsed directive. A width or precision of -1 means it was not given, which differs from 0:
// precision 0 removes the digit of a zero value, while -1 leaves it.
struct Directive {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    int width = -1;
    // Only notes that a star was seen. The value is fetched once the conversion is known, because
    // %*s uses it as a text length.
    bool width_from_args = false;
    int precision = -1;
    LengthModifier length = LengthModifier::kNone;
};

template <typename C>
void append_ascii(std::basic_string<C>& out, const char* text, size_t length) {
    // The step through unsigned char keeps a byte of 0x80 or above from being sign-extended when C
    // is wider than char.
    for (size_t i = 0; i < length; ++i) out.push_back(static_cast<C>(static_cast<unsigned char>(text[i])));
}

template <typename C>
void pad(std::basic_string<C>& out, int count, char fill) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<C>(fill));
}

// Writes a field: prefix (sign or 0x), zero padding, body; width applies
// to the whole.
template <typename C>
void emit_number(std::basic_string<C>& out, const Directive& d, const std::string& prefix, const std::string& body) {
    // The prefix counts towards the width. With width 6, prefix "-" and body "42" the fill is 3,
    // giving "-00042" with the zero flag and "-42" plus three blanks with the left flag. Left is
    // tested first, so it wins over zero.
    int length = static_cast<int>(prefix.size() + body.size());
    int fill = d.width > length ? d.width - length : 0;
    if (d.left) {
        append_ascii(out, prefix.data(), prefix.size());
        append_ascii(out, body.data(), body.size());
        pad(out, fill, ' ');
    } else if (d.zero) {
        append_ascii(out, prefix.data(), prefix.size());
        pad(out, fill, '0');
        append_ascii(out, body.data(), body.size());
    } else {
        pad(out, fill, ' ');
        append_ascii(out, prefix.data(), prefix.size());
        append_ascii(out, body.data(), body.size());
    }
}

template <typename C, typename S>
void emit_text(std::basic_string<C>& out, const Directive& d, const S& text) {
    size_t length = text.size();
    // The precision cuts the text before the fill is worked out: %5.3s with "abcdef" writes two
    // blanks and "abc". Text is padded with blanks even when the zero flag is set.
    if (d.precision >= 0 && static_cast<size_t>(d.precision) < length) length = static_cast<size_t>(d.precision);
    int fill = d.width > static_cast<int>(length) ? d.width - static_cast<int>(length) : 0;
    if (!d.left) pad(out, fill, ' ');
    for (size_t i = 0; i < length; ++i) {
        if constexpr (std::is_same_v<C, char> || sizeof(typename S::value_type) == sizeof(C)) {
            out.push_back(static_cast<C>(text[i]));
        } else {
            out.push_back(static_cast<C>(static_cast<unsigned char>(text[i])));
        }
    }
    if (d.left) pad(out, fill, ' ');
}

std::string unsigned_digits(uint64_t value, unsigned base, bool upper) {
    // The longest result for the bases used here is 22 octal digits for a 64-bit value, so the
    // buffer cannot run out and ec is not checked.
    char buffer[72];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, static_cast<int>(base));
    std::string digits(buffer, end);
    if (upper) {
        for (char& c : digits) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return digits;
}

// The sign arrives apart from the magnitude so that zeros can go between the sign and the digits.
// The directive is taken by value because the zero flag may be cleared below.
template <typename C>
void emit_integer(std::basic_string<C>& out, Directive d, bool negative, uint64_t magnitude, unsigned base, bool upper,
                  const char* alternate_prefix) {
    std::string body = unsigned_digits(magnitude, base, upper);
    if (d.precision >= 0) {
        // A precision sets the least number of digits and switches zero padding off: %08.3d with 5
        // writes five blanks and "005".
        d.zero = false;
        // With precision 0 a zero value has no digits at all; the sign flags and the width still
        // apply.
        if (d.precision == 0 && magnitude == 0) body.clear();
        while (static_cast<int>(body.size()) < d.precision) body.insert(body.begin(), '0');
    }
    std::string prefix;
    if (negative) {
        prefix = "-";
    } else if (d.plus) {
        prefix = "+";
    } else if (d.space) {
        prefix = " ";
    }
    // The base prefix follows the sign and counts towards the width: %#08x with 255 has prefix
    // "0x", body "ff" and a fill of 4, giving "0x0000ff". Zero gets no base prefix.
    if (d.alternate && magnitude != 0 && alternate_prefix != nullptr) prefix += alternate_prefix;
    emit_number(out, d, prefix, body);
}

template <typename C>
void emit_double(std::basic_string<C>& out, const Directive& d, char conversion, double value) {
    char buffer[512];
    int precision = d.precision < 0 ? 6 : d.precision;
    // The cap keeps the result within the buffer: the largest double has 309 digits before the
    // point, and 100 decimals bring it to 410 characters. Raising the cap means enlarging the
    // buffer too.
    if (precision > 100) precision = 100;
    bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G';
    std::chars_format format = std::chars_format::fixed;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so E and e share one test.
    char lower = static_cast<char>(conversion | 0x20);
    if (lower == 'e') format = std::chars_format::scientific;
    if (lower == 'g') {
        format = std::chars_format::general;
        if (precision == 0) precision = 1;
    }
    // signbit also sees the sign of -0.0, which a comparison with zero would miss. The number is
    // written without its sign so that emit_number can pad behind it: %06.1f with -2.5 gives
    // "-002.5".
    bool negative = std::signbit(value);
    double magnitude = negative ? -value : value;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format, precision);
    // to_chars reports a lack of room through ec, and the buffer contents are then not usable, so
    // a single star stands for the number.
    std::string body = ec == std::errc() ? std::string(buffer, end) : std::string("*");
    if (upper) {
        // Covers the exponent letter as well as the words inf and nan.
        for (char& c : body) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    std::string prefix = negative ? "-" : (d.plus ? "+" : (d.space ? " " : ""));
    Directive field = d;
    // Infinity and NaN are padded with blanks, since zeros in front of a word would make no sense.
    if (std::isnan(value) || std::isinf(value)) field.zero = false;
    emit_number(out, field, prefix, body);
}

// Reads the digits of a width or precision at format[i].
template <typename C>
int read_number(const C* format, size_t length, size_t& i) {
    int value = 0;
    while (i < length && format[i] >= C('0') && format[i] <= C('9')) {
        // Digits stop counting once the value reaches 1000000, so it stays below 10000000 and the
        // int cannot overflow. The remaining digits are still consumed, or they would be taken for
        // the conversion.
        if (value < 1000000) value = value * 10 + static_cast<int>(format[i] - C('0'));
        ++i;
    }
    return value;
}

// Copies plain characters and handles one directive at a time: flags, width, precision, length,
// conversion. Arguments are then taken in the order star width, star precision, value, which must
// match the order in which the caller passed them.
template <typename C>
std::basic_string<C> format_impl(const C* format, size_t length, HostFormatArgs& args) {
    std::basic_string<C> out;
    if (format == nullptr) return out;
    size_t i = 0;
    while (i < length) {
        C c = format[i];
        if (c != C('%')) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Keeps the position of the percent sign, so that a directive that cannot be carried out
        // can be copied whole.
        size_t start = i++;
        Directive d;
        // Flags may come in any order and repeat. A leading 0 is consumed here as a flag, which is
        // why a width starts with 1 to 9.
        for (; i < length; ++i) {
            C f = format[i];
            if (f == C('-')) {
                d.left = true;
            } else if (f == C('0')) {
                d.zero = true;
            } else if (f == C('+')) {
                d.plus = true;
            } else if (f == C(' ')) {
                d.space = true;
            } else if (f == C('#')) {
                d.alternate = true;
            } else {
                break;
            }
        }
        if (i < length && format[i] == C('*')) {
            d.width_from_args = true;
            ++i;
        } else if (i < length && format[i] >= C('1') && format[i] <= C('9')) {
            d.width = read_number(format, length, i);
        }
        bool precision_from_args = false;
        if (i < length && format[i] == C('.')) {
            ++i;
            if (i < length && format[i] == C('*')) {
                precision_from_args = true;
                ++i;
            } else {
                // A point without digits gives precision 0, because read_number returns 0 when it
                // finds none.
                d.precision = read_number(format, length, i);
            }
        }
        if (i < length && format[i] == C('h')) {
            ++i;
            d.length = LengthModifier::kShort;
            if (i < length && format[i] == C('h')) {
                ++i;
                d.length = LengthModifier::kChar;
            }
        } else if (i < length && format[i] == C('l')) {
            ++i;
            d.length = LengthModifier::kLong;
            if (i < length && format[i] == C('l')) {
                ++i;
                d.length = LengthModifier::kLongLong;
            }
        } else if (i < length && (format[i] == C('j') || format[i] == C('q'))) {
            ++i;
            d.length = LengthModifier::kLongLong;
        } else if (i < length && format[i] == C('L')) {
            ++i;
            d.length = LengthModifier::kLongDouble;
        }
        // Tested before any argument is fetched, so an unfinished directive takes none, even if it
        // holds a star.
        if (i >= length) {
            // An unfinished directive is copied as it stands.
            out.append(format + start, format + length);
            break;
        }
        C conversion = format[i++];
        // %*s is a counted text: the star is its length, not a width.
        bool counted = d.width_from_args && conversion == C('s');
        int star_value = 0;
        if (d.width_from_args) {
            star_value = args.next_int();
            if (!counted) {
                // A negative star width asks for left alignment: -8 becomes width 8 with the left
                // flag set. For a counted text the width stays unset, so no padding is written.
                d.width = star_value < 0 ? -star_value : star_value;
                if (star_value < 0) d.left = true;
            }
        }
        if (precision_from_args) {
            int p = args.next_int();
            // A negative precision from the arguments counts as not given.
            d.precision = p < 0 ? -1 : p;
        }
        bool wide = d.length == LengthModifier::kLongLong;
        switch (static_cast<char>(conversion)) {
            case 'd':
            case 'i': {
                int64_t v;
                if (wide) {
                    v = args.next_int64();
                } else {
                    int32_t n = args.next_int();
                    // Short and char values travel as int, so they are cut down after reading:
                    // 70000 under %hd becomes 4464.
                    if (d.length == LengthModifier::kShort) n = static_cast<int16_t>(n);
                    if (d.length == LengthModifier::kChar) n = static_cast<int8_t>(n);
                    v = n;
                }
                // Subtracting in unsigned arithmetic also works for the smallest int64_t, whose
                // magnitude of 2^63 has no positive signed counterpart; a plain -v would overflow.
                uint64_t magnitude =
                    v < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                emit_integer(out, d, v < 0, magnitude, 10, false, nullptr);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                uint64_t v;
                if (wide) {
                    v = args.next_uint64();
                } else {
                    uint32_t n = args.next_uint();
                    if (d.length == LengthModifier::kShort) n = static_cast<uint16_t>(n);
                    if (d.length == LengthModifier::kChar) n = static_cast<uint8_t>(n);
                    v = n;
                }
                Directive u = d;
                // The plus and space flags apply to signed conversions only.
                u.plus = u.space = false;
                char k = static_cast<char>(conversion);
                unsigned base = k == 'u' ? 10 : (k == 'o' ? 8 : 16);
                const char* prefix = k == 'x' ? "0x" : (k == 'X' ? "0X" : (k == 'o' ? "0" : nullptr));
                emit_integer(out, u, false, v, base, k == 'X', prefix);
                break;
            }
            case 'c': {
                int32_t v = args.next_int();
                // Built with a count of one, so a value of 0 still writes one NUL character
                // instead of ending the text.
                std::basic_string<C> one(1, static_cast<C>(sizeof(C) == 1 ? static_cast<unsigned char>(v) : v));
                Directive t = d;
                // Without this reset, emit_text would let a precision of 0 drop the character.
                t.precision = -1;
                emit_text(out, t, one);
                break;
            }
            case 's': {
                if constexpr (std::is_same_v<C, char>) {
                    // With a precision the read itself is bounded, so the argument needs no
                    // terminator within that many characters. A counted text takes its length from
                    // the star.
                    std::string text = counted            ? args.next_counted_text(star_value)
                                       : d.precision >= 0 ? args.next_text_bounded(static_cast<size_t>(d.precision))
                                                          : args.next_text();
                    emit_text(out, d, text);
                } else {
                    std::u16string text = counted ? args.next_counted_text16(star_value) : args.next_text16();
                    emit_text(out, d, text);
                }
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
                emit_double(out, d, static_cast<char>(conversion),
                            args.next_double(d.length == LengthModifier::kLongDouble));
                break;
            case 'p': {
                auto v = reinterpret_cast<uintptr_t>(args.next_pointer());
                Directive p = d;
                // Forces the 0x prefix. A null pointer is written as a bare 0, since emit_integer
                // gives zero no prefix.
                p.alternate = true;
                emit_integer(out, p, false, v, 16, false, "0x");
                break;
            }
            // In C this conversion stores a count through a pointer argument. Fetching one here
            // would shift every later value.
            case 'n':
                // The host's line break; it takes no value.
                out.push_back(C('\n'));
                break;
            // A conversion here, not the length modifier it is in C: %5z writes five blanks and %z
            // writes one.
            case 'z':
                // N blanks, no value.
                pad(out, d.width < 0 ? 1 : d.width, ' ');
                break;
            case '%':
                out.push_back(C('%'));
                break;
            default:
                // Not a directive of the host: copied as it stands.
                out.append(format + start, format + i);
                break;
        }
    }
    return out;
}

}  // namespace

// Each of these readers takes one argument and moves the shared list on, so the type read must
// match the type the caller passed; a mismatch is undefined behaviour.
int32_t HostVaArgs::next_int() { return va_arg(*values_, int32_t); }
uint32_t HostVaArgs::next_uint() { return va_arg(*values_, uint32_t); }
int64_t HostVaArgs::next_int64() { return va_arg(*values_, int64_t); }
uint64_t HostVaArgs::next_uint64() { return va_arg(*values_, uint64_t); }
// A long double has to be fetched as such before it is narrowed, because it may be passed
// differently from a double.
double HostVaArgs::next_double(bool long_double) {
    if (long_double) return static_cast<double>(va_arg(*values_, long double));
    return va_arg(*values_, double);
}
const void* HostVaArgs::next_pointer() { return va_arg(*values_, const void*); }
std::string HostVaArgs::next_text() {
    const char* text = va_arg(*values_, const char*);
    return text == nullptr ? std::string() : std::string(text);
}
// strnlen looks at no more than limit characters, so an unterminated buffer of at least that size
// is acceptable.
std::string HostVaArgs::next_text_bounded(size_t limit) {
    const char* text = va_arg(*values_, const char*);
    return text == nullptr ? std::string() : std::string(text, strnlen(text, limit));
}
// Copies exactly length characters, embedded NULs included, so the caller must supply that many.
// The pointer is fetched before the length is tested, so the list moves on even for an empty
// result.
std::string HostVaArgs::next_counted_text(int32_t length) {
    const char* text = va_arg(*values_, const char*);
    if (text == nullptr || length <= 0) return std::string();
    return std::string(text, static_cast<size_t>(length));
}
std::u16string HostVaArgs::next_text16() {
    const char16_t* text = va_arg(*values_, const char16_t*);
    return text == nullptr ? std::u16string() : std::u16string(text);
}
// The length counts 16-bit units, not bytes.
std::u16string HostVaArgs::next_counted_text16(int32_t length) {
    const char16_t* text = va_arg(*values_, const char16_t*);
    if (text == nullptr || length <= 0) return std::u16string();
    return std::u16string(text, static_cast<size_t>(length));
}

// Hands out the inserts in order and returns null once they are used up; the readers below turn
// that into zero or empty text. The pointer refers into inserts_, so it holds only while that list
// is unchanged.
const std::string* HostInsertArgs::next() {
    if (position_ >= inserts_.size()) return nullptr;
    return &inserts_[position_++];
}

namespace {
// The size alone decides how an insert is read: 4 or 8 bytes are a binary integer in host byte
// order, and other sizes are decimal text. memcpy is used because the bytes need not be aligned
// for an integer.
int64_t insert_integer(const std::string* insert) {
    if (insert == nullptr) return 0;
    if (insert->size() == 4) {
        int32_t v;
        std::memcpy(&v, insert->data(), 4);
        return v;
    }
    if (insert->size() == 8) {
        int64_t v;
        std::memcpy(&v, insert->data(), 8);
        return v;
    }
    int64_t v = 0;
    const char* begin = insert->c_str();
    // On failure v keeps its 0. Parsing stops at the first character that does not fit, so "12ab"
    // gives 12, while a leading blank or plus sign gives 0.
    std::from_chars(begin, begin + std::strlen(begin), v);
    return v;
}
std::string insert_text(const std::string* insert) {
    if (insert == nullptr) return std::string();
    return std::string(insert->c_str());  // up to the first NUL
}
// Turns each byte into one 16-bit unit of the same value, without decoding UTF-8. The unsigned
// loop variable keeps 0xE9 from becoming 0xFFE9.
std::u16string widen(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) out.push_back(c);
    return out;
}
}  // namespace

// An 8-byte insert is cut to its low 32 bits here.
int32_t HostInsertArgs::next_int() { return static_cast<int32_t>(insert_integer(next())); }
uint32_t HostInsertArgs::next_uint() { return static_cast<uint32_t>(insert_integer(next())); }
int64_t HostInsertArgs::next_int64() { return insert_integer(next()); }
uint64_t HostInsertArgs::next_uint64() { return static_cast<uint64_t>(insert_integer(next())); }
// The length modifier is ignored because the insert's size decides: 8 bytes are a binary double,
// and other sizes, 4 included, are parsed as text.
double HostInsertArgs::next_double(bool) {
    const std::string* insert = next();
    if (insert == nullptr) return 0.0;
    if (insert->size() == 8) {
        double v;
        std::memcpy(&v, insert->data(), 8);
        return v;
    }
    double v = 0.0;
    const char* begin = insert->c_str();
    std::from_chars(begin, begin + std::strlen(begin), v);
    return v;
}
const void* HostInsertArgs::next_pointer() {
    // The insert is skipped, not read, so that the following directives stay in step with theirs.
    // The null result makes %p write 0.
    next();
    return nullptr;
}
std::string HostInsertArgs::next_text() { return insert_text(next()); }
std::string HostInsertArgs::next_text_bounded(size_t limit) {
    std::string text = insert_text(next());
    if (text.size() > limit) text.resize(limit);
    return text;
}
// The count is only an upper limit here: the text already ends at its first NUL and may be
// shorter. A negative count gives empty text.
std::string HostInsertArgs::next_counted_text(int32_t length) {
    std::string text = insert_text(next());
    if (length < 0) length = 0;
    if (text.size() > static_cast<size_t>(length)) text.resize(static_cast<size_t>(length));
    return text;
}
std::u16string HostInsertArgs::next_text16() { return widen(next_text()); }
std::u16string HostInsertArgs::next_counted_text16(int32_t length) { return widen(next_counted_text(length)); }

// The length is explicit, so the format needs no terminator and a NUL inside it is copied like any
// other character.
std::string host_format(const char* format, size_t length, HostFormatArgs& args) {
    return format_impl(format, length, args);
}

std::u16string host_format16(const char16_t* format, size_t length, HostFormatArgs& args) {
    return format_impl(format, length, args);
}

std::string host_vformat_text(const char* format, va_list values) {
    if (format == nullptr) return std::string();
    // Formatting works on a copy, so the caller's list is not advanced. The local copy also gives
    // a true va_list to point at, since a va_list parameter may have decayed to a pointer on
    // platforms where the type is an array.
    va_list copy;
    va_copy(copy, values);
    HostVaArgs args(&copy);
    std::string out = host_format(format, std::strlen(format), args);
    va_end(copy);
    return out;
}
