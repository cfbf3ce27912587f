// Run-time string and number routines that every module carries.
//
// The suite keeps fixed-width, blank-padded fields and counted texts (a
// pointer and a length) rather than NUL-terminated strings. Conventions:
// - byte lengths are int32_t; UTF-16 texts are char16_t with int64_t counts;
// - a destination width of 0 or more is a fixed field: the unwritten rest is
//   blank-filled and no NUL is added; a negative width w is a NUL-terminated
//   destination with room for -w - 1 characters and the NUL;
// - a negative source length means "NUL-terminated, measure it" only where a
//   routine says so; elsewhere a negative length counts as an empty text;
// - comparisons return 0 for equal texts, else the 1-based position of the
//   first difference, negative when the first text sorts lower;
// - a number that does not fit fills its field with '*' (or the picture's
//   fill character) and returns kStatusFieldOverflow.
// No routine keeps state; all may run on any thread at once.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "common/status.h"

constexpr char kPadBlank = ' ';
constexpr char16_t kPadBlankUnit = u' ';
constexpr int32_t kNoSeparator = -1;  // concat_padded / concat_padded_w: no separator

// States of parse_int_field.
constexpr int32_t kParseDigitsRead = 0;
constexpr int32_t kParseNothingRead = 1;
constexpr int32_t kParseSignRead = 2;
constexpr int32_t kParseOverflow = 3;
constexpr int32_t kParseLargestValue = 2147483647;

// Modes of justify_field (either letter case).
constexpr char kJustifyLeft = 'L';
constexpr char kJustifyRight = 'R';
constexpr char kJustifyCentre = 'C';

// Layout of a number picture for format_int_pictured.
constexpr int32_t kPictureMinus = 0;    // the minus character
constexpr int32_t kPictureFill = 1;     // the fill character
constexpr int32_t kPictureDigits = 2;   // characters for the digits 0 to 9
constexpr int32_t kPictureLength = 12;

// The platform's system query made by platform_query33.
constexpr int32_t kPlatformQueryItem = 33;
constexpr uint32_t kPlatformQueryFlags = 0x10000000u;

struct HostEvent;

// ---------------------------------------------------------------------------
// Lengths.
// ---------------------------------------------------------------------------

// Length without trailing blanks; NULL or a length of 0 or less gives 0.
int32_t trim_trailing_blanks(const char* text, int32_t length);
// Length without trailing occurrences of character.
int32_t length_without_trailing(const char* text, int32_t length, char character);
// UTF-16 twin of trim_trailing_blanks.
int64_t length_without_trailing_blanks_w(const char16_t* text, int64_t count);
// Length of a NUL-terminated text; NULL gives 0.
int32_t length_or_zero(const char* text);
int64_t length_or_zero_w(const char16_t* text);

// ---------------------------------------------------------------------------
// Copying, joining and quoting.
// ---------------------------------------------------------------------------

// Copies min(length, width) bytes into the field and blank-fills the rest
// (a negative width behaves as in copy_padded).
void copy_blank_padded(const char* text, int32_t length, char* field, int32_t width);
// As copy_blank_padded, with a negative width giving a NUL-terminated
// destination; NULL text gives blanks (or an empty text). Source and field may
// overlap. Returns the number of bytes copied.
int32_t copy_padded(const char* text, int32_t length, char* field, int32_t width);

// Joins count pieces, each passed as (const char* text, int32_t length), into
// the field; a separator of 0 or more is written between pieces while room
// remains. The rest is blank-filled, or a NUL ends it for a negative width.
// Returns the bytes written, padding and NUL not counted.
int32_t concat_padded(char* field, int32_t width, int32_t separator, int32_t count, ...);
int32_t concat_padded_v(char* field, int32_t width, int32_t separator, int32_t count, va_list pieces);
// UTF-16 twin: pieces are (const char16_t* text, int64_t count) -- the count
// must be passed as a 64-bit value; separator a UTF-16 unit or kNoSeparator.
int64_t concat_padded_w(char16_t* field, int64_t width, int32_t separator, int32_t count, ...);
int64_t concat_padded_w_v(char16_t* field, int64_t width, int32_t separator, int32_t count, va_list pieces);

// Writes the text between double quotes, doubling each inner double quote;
// no NUL. Returns the bytes written, or when size runs out
// -(size + characters not yet copied) - 1, always negative.
int32_t quote_name(const char* text, int32_t length, char* destination, int32_t size);
int32_t quote_with_char(const char* text, int32_t length, char* destination, int32_t size, char quote);

// Deletes every byte of the field that occurs in the set and closes the gaps;
// the freed tail is blank-filled, or for a negative length (NUL-terminated
// field) the text ends with a NUL. A negative set length measures the set.
// Returns the new length.
int32_t remove_chars(char* field, int32_t length, const char* set, int32_t set_length);

// ---------------------------------------------------------------------------
// Searching and testing.
// ---------------------------------------------------------------------------

// First position of the needle in the buffer (exact bytes); -1 when absent or
// the buffer is empty; 0 for an empty or NULL needle. Negative lengths measure.
int32_t find_substring(const char* buffer, int32_t length, const char* needle, int32_t needle_length);
// Where the first password of an SQL text begins: the first byte after
// IDENTIFIED BY (any letter case, any blanks between and after the two
// words); -1 when the text sets none. Negative lengths measure.
int32_t sql_password_offset(const char* text, int32_t length);
// First position of the byte, -1 when absent or the buffer is NULL.
int32_t find_byte(const char* buffer, int32_t count, char byte);
int64_t find_wchar(const char16_t* buffer, int64_t count, char16_t unit);
// 1 when every byte (unit) equals the value; a count of 0 gives 1.
int32_t all_bytes_equal(uint8_t value, const void* buffer, int32_t count);
int32_t all_chars_equal(char value, const char* buffer, int32_t count);
int32_t all_wchars_equal(char16_t unit, const char16_t* buffer, int64_t count);
// Stores the unit count times.
void fill_wchar(char16_t* destination, char16_t unit, int64_t count);

// ---------------------------------------------------------------------------
// Comparing.
// ---------------------------------------------------------------------------

// Unsigned byte compare, the shorter text taken as padded with pad. A NULL b
// counts as empty.
int32_t compare_padded(const char* a, int32_t la, const char* b, int32_t lb, char pad);
// compare_padded after folding through the host's case-folding table, the
// shorter text padded with blanks (which fold too); in a multi-byte host
// encoding the host's routine answers with the same arguments. Before a host
// is installed, ASCII letters fold to upper case.
int32_t compare_collated_padded(const char* a, int32_t la, const char* b, int32_t lb, int32_t extra);
// 1 when the lengths are equal and the bytes fold alike (host's routine in a
// multi-byte host encoding), else 0.
int32_t equal_collated(const char* a, int32_t la, const char* b, int32_t lb);
// Case-insensitive UTF-16 compare: 0 equal; -1 or 1 when the texts differ
// only in case (the raw order of the first difference); -2 or 2 when they
// differ otherwise. The shorter text is taken as padded with blanks.
int32_t compare_padded_w_nocase(const char16_t* a, int64_t la, const char16_t* b, int64_t lb);

// ---------------------------------------------------------------------------
// Justifying.
// ---------------------------------------------------------------------------

// Moves the field's text left, right or to the centre (an odd surplus blank
// on the right); other modes move nothing. Outputs the text's length without
// surrounding blanks and its offset; an all-blank field gives 0 and 0.
void justify_field(char* field, int32_t width, char mode, int32_t* text_length, int32_t* text_offset);
// UTF-16 twin; the mode is the low byte of its argument.
void justify_field_w(char16_t* field, int64_t width, int32_t mode, int64_t* text_length, int64_t* text_offset);

// ---------------------------------------------------------------------------
// Numbers.
// ---------------------------------------------------------------------------

// Reads an optional sign and decimal digits after leading blanks. A negative
// length measures the text. Returns a kParse* state; used receives the
// characters consumed before the one that ended the parse.
int32_t parse_int_field(const char* text, int32_t length, bool signs_allowed, int32_t* used, int32_t* value);
// Right-aligned decimal with blanks to the left. A NULL field or a width of 0
// or less writes nothing and returns 0.
Status format_int64_right(int64_t value, char* field, int32_t width);
// As format_int64_right; a width of 0 or less returns kStatusFieldOverflow.
Status format_int32_right(int32_t value, char* field, int32_t width);
// Writes the value in the picture's characters, unpadded; room holds the
// destination's size and receives the text's length. Too long: the room is
// filled with the picture's fill character and kStatusFieldOverflow returned.
Status format_int_pictured(int64_t value, char* destination, int32_t* room, const char* picture);

// ---------------------------------------------------------------------------
// Platform.
// ---------------------------------------------------------------------------

// The platform thread wait. thread_object NULL or the PlatformServices itself
// selects the current platform thread, else the default thread object
// (kStatusNoThreadObject when neither exists); any other object is a
// HostThread used as given.
Status platform_call(void* thread_object, int32_t count, HostEvent** events, void* argument, uint8_t alertable,
                     int32_t timeout_ms);
// The platform's system query for item 33; 0 when it gives nothing.
int32_t platform_query33();

// ---------------------------------------------------------------------------
// UTF-16 case mapping (Unicode simple case mapping). The *_in_place routines
// and compare_padded_w_nocase send units above 127 to the platform's case
// service when a platform is present; the *_by_delta routines use only the
// built-in delta tables.
// ---------------------------------------------------------------------------
char16_t utf16_simple_lower(char16_t unit);
char16_t utf16_simple_upper(char16_t unit);
void utf16_lower_in_place(char16_t* text, int64_t count);
void utf16_upper_in_place(char16_t* text, int64_t count);
// 1 when the two texts of count units are equal ignoring case, else 0.
int32_t utf16_equal_nocase(const char16_t* a, const char16_t* b, int64_t count);
void utf16_lower_by_delta(char16_t* text, int64_t count);
void utf16_upper_by_delta(char16_t* text, int64_t count);

// ---------------------------------------------------------------------------
// Small helpers no caller needs yet. The searches work sixteen bytes a step.
// ---------------------------------------------------------------------------
int32_t returns_one();
// Copies a NUL-terminated text into a destination of capacity units, always
// ending it with a NUL; NULL source gives an empty text, NULL destination or
// a capacity of 0 does nothing. Returns the units copied, NUL not counted.
size_t copy_c_text(char* destination, size_t capacity, const char* source);
size_t copy_c_text_w(char16_t* destination, size_t capacity, const char16_t* source);
void ascii_upper_in_place(char* text, size_t count);
void ascii_lower_in_place(char* text, size_t count);
// 1 when all n bytes equal the value (n = 0 gives 1).
int32_t bytes_all_equal(const void* buffer, size_t n, uint8_t value);
void fill_bytes(void* destination, uint8_t value, size_t n);
// -1, 0 or 1 by unsigned order of the first difference.
int32_t compare_bytes3(const void* a, const void* b, size_t n);
int32_t compare_wchars3(const char16_t* a, const char16_t* b, size_t n);
// Copies n bytes from low to high addresses: correct also when the areas
// overlap with the destination below the source.
void copy_bytes_forward(void* destination, const void* source, size_t n);
void copy_bytes_overlapping(void* destination, const void* source, size_t n);
// Index of the first byte (unit) equal / not equal to the value, -1 if none.
int64_t index_of_byte(const void* buffer, size_t n, uint8_t value);
int64_t index_of_other_byte(const void* buffer, size_t n, uint8_t value);
int64_t index_of_other_wchar(const char16_t* buffer, size_t n, char16_t unit);
// 1 when any of the n 8-byte values has its upper 16 bits all set.
int32_t any_top16_bits_set(const uint64_t* values, size_t n);
