// Decimal numbers in fixed fields: reading a signed integer, writing one
// right-aligned or in the characters of a number picture.
#include <cstring>

#include "common/runtime.h"

namespace {

// Reads signed decimal text into a 32-bit value and writes integers into sized fields, adding no
// terminator. Both formatters split the value into an unsigned magnitude and reversed digits, then
// check that sign and digits fit before placing them. A number that does not fit leaves fill
// characters and an overflow status, never a truncated number.
constexpr int kMaxDigits = 20;  // 18446744073709551615
constexpr int kRadix = 10;
constexpr char kOverflowFill = '*';

// Magnitude of a signed value; correct for the most negative one.
constexpr uint64_t magnitude(int64_t value) {
    // Negating in unsigned arithmetic makes the most negative value come out as
    // 9223372036854775808, which int64_t cannot hold.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Decimal digit values of a magnitude, least significant first.
int digits_reversed(uint64_t value, int digits[kMaxDigits]) {
    int count = 0;
    // Testing after the body lets zero still yield one digit.
    do {
        digits[count++] = static_cast<int>(value % kRadix);
        value /= kRadix;
    } while (value != 0);
    return count;
}

}  // namespace

int32_t parse_int_field(const char* text, int32_t length, bool signs_allowed, int32_t* used, int32_t* value) {
    const int32_t count = text == nullptr ? 0 : (length < 0 ? static_cast<int32_t>(std::strlen(text)) : length);
    int32_t state = kParseNothingRead;
    bool negative = false;
    int32_t accumulated = 0;
    int32_t i = 0;
    for (; i < count; ++i) {
        const char c = text[i];
        // Blanks are skipped before and after the sign, so "- 5" reads as -5; once a digit is
        // read, a blank ends the parse.
        if (c == kPadBlank && (state == kParseNothingRead || state == kParseSignRead)) continue;
        if ((c == '-' || c == '+') && state == kParseNothingRead) {
            state = kParseSignRead;
            if (!signs_allowed) break;  // the sign ends the parse, value 0
            negative = c == '-';
            continue;
        }
        if (c < '0' || c > '9') break;
        if (state == kParseOverflow) continue;  // later digits are consumed without effect
        const int32_t digit = c - '0';
        // Dividing the limit instead of multiplying the accumulator keeps the test itself from
        // overflowing.
        if (accumulated > (kParseLargestValue - digit) / kRadix) {
            accumulated = 0;
            state = kParseOverflow;
            continue;
        }
        accumulated = accumulated * kRadix + digit;
        state = kParseDigitsRead;
    }
    if (used != nullptr) *used = i;
    if (value != nullptr) *value = negative ? -accumulated : accumulated;
    return state;
}

Status format_int64_right(int64_t value, char* field, int32_t width) {
    if (field == nullptr || width <= 0) return 0;
    int digits[kMaxDigits];
    const int count = digits_reversed(magnitude(value), digits);
    const int needed = count + (value < 0 ? 1 : 0);
    if (needed > width) {
        std::memset(field, kOverflowFill, static_cast<size_t>(width));
        return kStatusFieldOverflow;
    }
    int32_t at = width;
    // For -42 in width 5, digits 2 and 4 go to positions 4 and 3, the sign to 2, and the two bytes
    // left over become blanks.
    for (int i = 0; i < count; ++i) field[--at] = static_cast<char>('0' + digits[i]);
    if (value < 0) field[--at] = '-';
    std::memset(field, kPadBlank, static_cast<size_t>(at));
    return 0;
}

Status format_int32_right(int32_t value, char* field, int32_t width) {
    // An empty field is an overflow here, whereas the 64-bit routine returns 0 for it.
    if (width <= 0) return kStatusFieldOverflow;
    return format_int64_right(value, field, width);
}

Status format_int_pictured(int64_t value, char* destination, int32_t* room, const char* picture) {
    if (room == nullptr || picture == nullptr) return kStatusFieldOverflow;
    int digits[kMaxDigits];
    const int count = digits_reversed(magnitude(value), digits);
    char text[kMaxDigits + 1];
    int length = 0;
    if (value < 0) text[length++] = picture[kPictureMinus];
    for (int i = count - 1; i >= 0; --i) text[length++] = picture[kPictureDigits + digits[i]];
    // On entry *room is the capacity; it becomes the length written only on success and stays
    // unchanged on overflow.
    if (destination == nullptr || length > *room) {
        if (destination != nullptr && *room > 0) {
            std::memset(destination, picture[kPictureFill], static_cast<size_t>(*room));
        }
        return kStatusFieldOverflow;
    }
    std::memcpy(destination, text, static_cast<size_t>(length));
    *room = length;
    return 0;
}
