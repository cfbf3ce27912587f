// Byte-text routines: lengths, padded copies, joins, quoting, removal,
// searches and ASCII case changes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/runtime.h"
#include "common/runtime_twins.h"
#include "common/runtime_words.h"

using namespace runtime_words;
using runtime_twins::room_of;

namespace {

// Works on byte text given by pointer and count, where fields are either blank-padded or
// NUL-terminated. In the copy and join routines a negative width selects termination, while in
// removal and search a negative length means the text is measured first. Trimming and case changes
// handle eight bytes at a time and finish the remainder singly. Joining and justifying delegate to
// templates shared with the UTF-16 routines, so a change there affects both.
constexpr int kByteValues = 256;

// Length without trailing copies of byte, examined eight bytes at a time
// from the end.
int32_t trailing_trimmed(const char* text, int32_t length, char byte) {
    if (text == nullptr || length <= 0) return 0;
    const uint64_t pattern = broadcast(static_cast<uint8_t>(byte));
    size_t end = static_cast<size_t>(length);
    while (end >= kWordBytes) {
        // XOR leaves zero in bytes equal to the pattern, so the last nonzero byte is the last one
        // to keep. For "abc" plus five blanks that is byte 2, giving 8 - 8 + 2 + 1 = 3.
        const uint64_t differing = load(text + end - kWordBytes) ^ pattern;
        if (differing != 0) return static_cast<int32_t>(end - kWordBytes + last_set_byte(differing) + 1);
        end -= kWordBytes;
    }
    while (end > 0 && text[end - 1] == byte) --end;
    return static_cast<int32_t>(end);
}

int32_t measured(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

// Marks the bytes of letters first..first+25 whose high bit is clear; the
// sums stay inside each byte because only the low seven bits take part.
constexpr uint64_t letter_marks(uint64_t word, char first) {
    const uint64_t heptets = word & kLow7Bits;
    // Each sum sets its byte's high bit once the bound is reached, so just one of the two is set
    // inside the range. For first 'a' the addends are 0x1F and 0x05: 'z' gives 0x99 and 0x7F and
    // is marked, '{' gives 0x9A and 0x80 and is not. Masking with ~word drops bytes such as 0xE1,
    // whose low seven bits look like 'a'.
    const uint64_t at_or_above_first = heptets + broadcast(static_cast<uint8_t>(0x80 - first));
    const uint64_t above_last = heptets + broadcast(static_cast<uint8_t>(0x80 - (first + 25) - 1));
    return (at_or_above_first ^ above_last) & ~word & kHighBits;
}

// Flips the case bit (0x20) of every ASCII letter from first to first + 25.
void flip_ascii_case(char* text, size_t count, char first) {
    if (text == nullptr) return;
    constexpr int kMarkToCaseBit = 2;  // 0x80 >> 2 == 0x20
    size_t i = 0;
    for (; i + kWordBytes <= count; i += kWordBytes) {
        const uint64_t word = load(text + i);
        // The marks cover letters of one case, so the XOR converts in a single direction and
        // leaves letters already in the target case alone.
        store(text + i, word ^ (letter_marks(word, first) >> kMarkToCaseBit));
    }
    for (; i < count; ++i) {
        if (text[i] >= first && text[i] <= first + 25) text[i] = static_cast<char>(text[i] ^ 0x20);
    }
}

}  // namespace

int32_t trim_trailing_blanks(const char* text, int32_t length) { return trailing_trimmed(text, length, kPadBlank); }

int32_t length_without_trailing(const char* text, int32_t length, char character) {
    return trailing_trimmed(text, length, character);
}

int32_t length_or_zero(const char* text) { return text == nullptr ? 0 : measured(text); }

void copy_blank_padded(const char* text, int32_t length, char* field, int32_t width) {
    (void)copy_padded(text, length, field, width);
}

// Returns the bytes copied, without padding or terminator. "abc" in width 5 becomes "abc" and two
// blanks, returning 3; width -3 has room for two bytes, so it stores "ab" and a NUL and returns 2.
int32_t copy_padded(const char* text, int32_t length, char* field, int32_t width) {
    if (field == nullptr) return 0;
    const int64_t room = room_of(width);
    const int64_t copied = (text != nullptr && length > 0) ? std::min<int64_t>(length, room) : 0;
    if (copied > 0) std::memmove(field, text, static_cast<size_t>(copied));
    if (width < 0) {
        field[copied] = '\0';
    } else {
        std::memset(field + copied, kPadBlank, static_cast<size_t>(room - copied));
    }
    return static_cast<int32_t>(copied);
}

// Each piece is a pointer followed by an int32_t length, and the arguments must have exactly these
// types. An empty piece still gets its separator: "ab", "" and "cd" joined by a comma in width 8
// give "ab,,cd" and two blanks, returning 6.
int32_t concat_padded_v(char* field, int32_t width, int32_t separator, int32_t count, va_list pieces) {
    return static_cast<int32_t>(runtime_twins::concat_pieces<char, int32_t>(field, width, separator, count, pieces));
}

int32_t concat_padded(char* field, int32_t width, int32_t separator, int32_t count, ...) {
    va_list pieces;
    va_start(pieces, count);
    const int32_t written = concat_padded_v(field, width, separator, count, pieces);
    va_end(pieces);
    return written;
}

// Encloses the text in quotes and doubles quotes inside it, adding no terminator. A negative
// result means it did not fit and encodes room plus the source bytes left, less one after
// negation: with size 4, a"b stops before the b and returns -(4 + 1) - 1 = -6. The destination
// then holds a partial result.
int32_t quote_with_char(const char* text, int32_t length, char* destination, int32_t size, char quote) {
    const int32_t room = std::max<int32_t>(size, 0);
    const int32_t count = (text != nullptr && length > 0) ? length : 0;
    // room + count may exceed 32 bits; the result saturates rather than wraps.
    auto overflow = [room](int64_t not_copied) {
        return static_cast<int32_t>(std::max<int64_t>(-(room + not_copied) - 1, INT32_MIN));
    };
    if (destination == nullptr || room < 1) return overflow(count);
    int32_t written = 0;
    destination[written++] = quote;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t needed = text[i] == quote ? 2 : 1;
        // Checking for both bytes at once keeps a doubled quote from being split.
        if (room - written < needed) return overflow(count - i);
        destination[written++] = text[i];
        if (needed == 2) destination[written++] = quote;
    }
    if (room - written < 1) return overflow(0);
    destination[written++] = quote;
    return written;
}

int32_t quote_name(const char* text, int32_t length, char* destination, int32_t size) {
    return quote_with_char(text, length, destination, size, '"');
}

int32_t remove_chars(char* field, int32_t length, const char* set, int32_t set_length) {
    if (field == nullptr) return 0;
    const bool terminated = length < 0;
    const int32_t count = terminated ? measured(field) : length;
    const int32_t set_count = set == nullptr ? 0 : (set_length < 0 ? measured(set) : set_length);
    if (set_count <= 0) return count;
    bool in_set[kByteValues] = {};
    // The unsigned cast keeps bytes above 0x7F from becoming negative indexes.
    for (int32_t i = 0; i < set_count; ++i) in_set[static_cast<unsigned char>(set[i])] = true;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Compaction in place works because kept never passes i, so no unread byte is overwritten.
        if (!in_set[static_cast<unsigned char>(field[i])]) field[kept++] = field[i];
    }
    if (terminated) {
        field[kept] = '\0';
    } else {
        std::memset(field + kept, kPadBlank, static_cast<size_t>(count - kept));
    }
    return kept;
}

int32_t find_substring(const char* buffer, int32_t length, const char* needle, int32_t needle_length) {
    if (buffer == nullptr) return -1;
    const int32_t count = length < 0 ? measured(buffer) : length;
    // An empty buffer is tested before the needle, so it yields -1 even for an empty needle, which
    // otherwise matches at 0.
    if (count == 0) return -1;
    if (needle == nullptr) return 0;
    const int32_t needle_count = needle_length < 0 ? measured(needle) : needle_length;
    if (needle_count == 0) return 0;
    const size_t at = std::string_view(buffer, static_cast<size_t>(count))
                          .find(std::string_view(needle, static_cast<size_t>(needle_count)));
    return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

namespace {

bool sql_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Length of the word at `at` when it is `word` in any letter case and ends
// there; 0 otherwise.
int32_t word_at(const char* text, int32_t count, int32_t at, std::string_view word) {
    const auto n = static_cast<int32_t>(word.size());
    if (at < 0 || count - at < n) return 0;
    for (int32_t i = 0; i < n; ++i) {
        char c = text[at + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[static_cast<size_t>(i)]) return 0;
    }
    if (at + n < count && !sql_blank(text[at + n]) && word != "BY") return 0;
    return n;
}

}  // namespace

int32_t sql_password_offset(const char* text, int32_t length) {
    if (text == nullptr) return -1;
    const int32_t count = length < 0 ? measured(text) : length;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0 && !sql_blank(text[i - 1]) && text[i - 1] != '"' && text[i - 1] != ')') continue;
        int32_t at = i + word_at(text, count, i, "IDENTIFIED");
        if (at == i) continue;
        int32_t blanks = at;
        while (blanks < count && sql_blank(text[blanks])) ++blanks;
        if (blanks == at) continue;
        const int32_t by = word_at(text, count, blanks, "BY");
        if (by == 0) continue;
        at = blanks + by;
        while (at < count && sql_blank(text[at])) ++at;
        return at;
    }
    return -1;
}

int32_t find_byte(const char* buffer, int32_t count, char byte) {
    if (buffer == nullptr || count <= 0) return -1;
    return static_cast<int32_t>(index_of_byte(buffer, static_cast<size_t>(count), static_cast<uint8_t>(byte)));
}

int32_t all_bytes_equal(uint8_t value, const void* buffer, int32_t count) {
    // An empty range counts as equal, whatever the buffer pointer is.
    if (count <= 0) return 1;
    return bytes_all_equal(buffer, static_cast<size_t>(count), value);
}

int32_t all_chars_equal(char value, const char* buffer, int32_t count) {
    return all_bytes_equal(static_cast<uint8_t>(value), buffer, count);
}

size_t copy_c_text(char* destination, size_t capacity, const char* source) {
    if (destination == nullptr || capacity == 0) return 0;
    // One byte is reserved for the terminator, so "hello" with capacity 4 becomes "hel" and
    // returns 3.
    const size_t copied = source == nullptr ? 0 : strnlen(source, capacity - 1);
    if (copied > 0) std::memmove(destination, source, copied);
    destination[copied] = '\0';
    return copied;
}

void ascii_upper_in_place(char* text, size_t count) { flip_ascii_case(text, count, 'a'); }

void ascii_lower_in_place(char* text, size_t count) { flip_ascii_case(text, count, 'A'); }

void justify_field(char* field, int32_t width, char mode, int32_t* text_length, int32_t* text_offset) {
    int64_t length = 0;
    int64_t offset = 0;
    // The template writes both results unconditionally, so locals stand in for outputs the caller
    // may omit. An unknown mode leaves the text in place but still reports its length and offset.
    runtime_twins::justify_units(field, width, mode, &length, &offset);
    if (text_length != nullptr) *text_length = static_cast<int32_t>(length);
    if (text_offset != nullptr) *text_offset = static_cast<int32_t>(offset);
}
