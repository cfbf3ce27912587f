// The logic that the byte routines and their UTF-16 twins share, written once
// over the unit type. Internal to common/.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace runtime_twins {

template <typename Unit>
constexpr Unit kBlankOf = static_cast<Unit>(' ');

// Room of a destination: the width itself, or -width - 1 for a NUL-terminated
// one (computed in 64 bits so that the most negative width cannot overflow).
constexpr int64_t room_of(int64_t width) { return width < 0 ? -(width + 1) : width; }

template <typename Unit>
void fill_units(Unit* destination, Unit unit, int64_t count) {
    for (int64_t i = 0; i < count; ++i) destination[i] = unit;
}

// Joins count pieces of (const Unit*, Length) from the argument list; see
// concat_padded.
template <typename Unit, typename Length>
int64_t concat_pieces(Unit* field, int64_t width, int32_t separator, int32_t count, va_list pieces) {
    if (field == nullptr) return 0;
    const int64_t room = room_of(width);
    int64_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Unit* text = va_arg(pieces, const Unit*);
        const int64_t length = static_cast<int64_t>(va_arg(pieces, Length));
        if (i > 0 && separator >= 0) {
            if (written >= room) break;
            field[written++] = static_cast<Unit>(separator);
        }
        if (written >= room) break;
        if (text != nullptr && length > 0) {
            const int64_t take = length < room - written ? length : room - written;
            std::memmove(field + written, text, static_cast<size_t>(take) * sizeof(Unit));
            written += take;
        }
    }
    if (width < 0) {
        field[written] = Unit{0};
    } else {
        fill_units(field + written, kBlankOf<Unit>, room - written);
    }
    return written;
}

constexpr bool mode_is(char mode, char upper) { return mode == upper || mode == upper - 'A' + 'a'; }

// Moves the text of a blank-padded field; see justify_field.
template <typename Unit>
void justify_units(Unit* field, int64_t width, char mode, int64_t* text_length, int64_t* text_offset) {
    int64_t length = 0;
    int64_t offset = 0;
    int64_t start = 0;
    if (field != nullptr) {
        while (start < width && field[start] == kBlankOf<Unit>) ++start;
    }
    if (field != nullptr && start < width) {
        int64_t end = width;
        while (end > start && field[end - 1] == kBlankOf<Unit>) --end;
        length = end - start;
        int64_t target = start;
        if (mode_is(mode, 'L')) {
            target = 0;
        } else if (mode_is(mode, 'R')) {
            target = width - length;
        } else if (mode_is(mode, 'C')) {
            target = width - (width + length + 1) / 2;  // an odd surplus blank goes right
        }
        if (target != start) {
            std::memmove(field + target, field + start, static_cast<size_t>(length) * sizeof(Unit));
            fill_units(field, kBlankOf<Unit>, target);
            fill_units(field + target + length, kBlankOf<Unit>, width - target - length);
        }
        offset = target;
    }
    *text_length = length;
    *text_offset = offset;
}

}  // namespace runtime_twins
