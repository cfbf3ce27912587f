// UTF-16 twins of the text routines, used by the threaded reads. Counts are
// in code units and 64 bits wide.
#include <string>

#include "common/runtime.h"
#include "common/runtime_twins.h"
#include "common/runtime_words.h"

using namespace runtime_words;

namespace {
// Handles UTF-16 text with 64-bit counts of code units, treating each unit separately and not
// pairing surrogates. Trimming compares four units per word from the end, then finishes unit by
// unit. Joining, filling and justifying run the same templates as the byte routines, so negative
// widths and justification modes mean the same in both.
constexpr size_t kUnitsPerWord = kWordBytes / sizeof(char16_t);
constexpr int32_t kModeByteMask = 0xFF;
}  // namespace

int64_t length_without_trailing_blanks_w(const char16_t* text, int64_t count) {
    if (text == nullptr || count <= 0) return 0;
    const uint64_t blanks = broadcast16(kPadBlankUnit);
    size_t end = static_cast<size_t>(count);
    while (end >= kUnitsPerWord) {
        const uint64_t differing = load(text + end - kUnitsPerWord) ^ blanks;
        if (differing != 0) {
            // last_set_byte gives a byte index, and halving it names the unit whichever of its two
            // bytes differs. For "ab" and two blanks, byte 2 gives unit 1, hence 4 - 4 + 1 + 1 =
            // 2.
            return static_cast<int64_t>(end - kUnitsPerWord + last_set_byte(differing) / sizeof(char16_t) + 1);
        }
        end -= kUnitsPerWord;
    }
    while (end > 0 && text[end - 1] == kPadBlankUnit) --end;
    return static_cast<int64_t>(end);
}

int64_t length_or_zero_w(const char16_t* text) {
    return text == nullptr ? 0 : static_cast<int64_t>(std::char_traits<char16_t>::length(text));
}

// Piece lengths are fetched as int64_t, so a caller must widen a plain int length; the byte
// version fetches int32_t instead.
int64_t concat_padded_w_v(char16_t* field, int64_t width, int32_t separator, int32_t count, va_list pieces) {
    return runtime_twins::concat_pieces<char16_t, int64_t>(field, width, separator, count, pieces);
}

int64_t concat_padded_w(char16_t* field, int64_t width, int32_t separator, int32_t count, ...) {
    va_list pieces;
    va_start(pieces, count);
    const int64_t written = concat_padded_w_v(field, width, separator, count, pieces);
    va_end(pieces);
    return written;
}

int64_t find_wchar(const char16_t* buffer, int64_t count, char16_t unit) {
    if (buffer == nullptr) return -1;
    for (int64_t i = 0; i < count; ++i) {
        if (buffer[i] == unit) return i;
    }
    return -1;
}

int32_t all_wchars_equal(char16_t unit, const char16_t* buffer, int64_t count) {
    // The count is tested first, so an empty range is equal even with a null buffer.
    if (count <= 0) return 1;
    if (buffer == nullptr) return 0;
    return index_of_other_wchar(buffer, static_cast<size_t>(count), unit) < 0 ? 1 : 0;
}

void fill_wchar(char16_t* destination, char16_t unit, int64_t count) {
    if (destination == nullptr) return;
    runtime_twins::fill_units(destination, unit, count);
}

void justify_field_w(char16_t* field, int64_t width, int32_t mode, int64_t* text_length, int64_t* text_offset) {
    int64_t length = 0;
    int64_t offset = 0;
    // Only the low byte of mode counts: 0x14C acts as 'L', which is 0x4C.
    runtime_twins::justify_units(field, width, static_cast<char>(mode & kModeByteMask), &length, &offset);
    if (text_length != nullptr) *text_length = length;
    if (text_offset != nullptr) *text_offset = offset;
}

size_t copy_c_text_w(char16_t* destination, size_t capacity, const char16_t* source) {
    if (destination == nullptr || capacity == 0) return 0;
    size_t copied = 0;
    if (source != nullptr) {
        while (copied + 1 < capacity && source[copied] != u'\0') ++copied;
        // The length is settled before anything is written, and move permits source and
        // destination to overlap.
        std::char_traits<char16_t>::move(destination, source, copied);
    }
    destination[copied] = u'\0';
    return copied;
}
