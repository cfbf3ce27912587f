// Status codes shared by every module.
//
// A status is a 32-bit word: 0 is success; bit 31 set is an error; bits
// 22-30 carry the class, bits 11-21 the message set and bits 0-10 the
// message number. Codes are compared with the class bits masked off.
#pragma once

#include <cstdint>

using Status = int32_t;

constexpr uint32_t kStatusCompareMask = 0x803FFFFFu;

constexpr Status status_from_bits(uint32_t bits) { return static_cast<Status>(bits); }

// True when two codes name the same message, whatever their class bits.
constexpr bool status_same(Status a, uint32_t b) {
    return (static_cast<uint32_t>(a) & kStatusCompareMask) == (b & kStatusCompareMask);
}

constexpr bool status_is_error(Status s) { return s < 0; }

// Message set and number of a code (the catalogue key).
constexpr uint32_t status_message_set(Status s) { return (static_cast<uint32_t>(s) >> 11) & 0x7FFu; }
constexpr uint32_t status_message_number(Status s) { return static_cast<uint32_t>(s) & 0x7FFu; }

// Message identifier as option tables carry it: (set << 11) | number.
constexpr uint32_t message_id(uint32_t set, uint32_t number) { return (set << 11) | number; }

// Small positive results whose meaning ZELGATE knows.
constexpr Status kResultOutputTooShort = 1;
constexpr Status kResultNoSuchColumn = 8;
constexpr Status kResultNotPassedDown = 512;
constexpr Status kResultEndOfData = 2049;
constexpr Status kResultNotHandled = 2059;
constexpr Status kResultTableAbsent = -12345;

// Host codes.
constexpr Status kStatusOutOfMemory = status_from_bits(0x80000803u);        // 1/3
constexpr Status kStatusUnknownRequest = status_from_bits(0x8000080Bu);     // 1/11
constexpr Status kStatusFieldOverflow = status_from_bits(0x8000200Du);      // 4/13
constexpr Status kStatusOptionNotAllowed = status_from_bits(0x80003816u);   // 7/22
constexpr Status kStatusOptionValueRefused = status_from_bits(0x80003817u); // 7/23
constexpr Status kStatusOptionNotSet = status_from_bits(0x80006015u);       // 12/21
constexpr Status kStatusWaitTimeout = status_from_bits(0x803FC006u);
constexpr Status kStatusNoThreadObject = status_from_bits(0x803FC009u);
constexpr Status kStatusNoSuchEncoding = status_from_bits(0x803FE809u);
constexpr Status kStatusFileContinue = 0x1009;

// Engine codes (message set 75).
constexpr Status kStatusVectorNotAllocated = 1016;
constexpr Status kStatusClientTooOld = status_from_bits(0x8002580Cu);        // 75/12
constexpr Status kStatusModuleNotLoaded = status_from_bits(0x8002584Fu);     // 75/79
constexpr Status kStatusLowerImageTooLong = status_from_bits(0x80025C48u);   // 75/1096
constexpr Status kStatusNoClientLibrary = status_from_bits(0x80025C49u);     // 75/1097
constexpr Status kStatusNoClientVersion = status_from_bits(0x80025C4Au);     // 75/1098

// Codes of message set 578, shared with ZELGATE.
constexpr Status kStatusKeywordTranscode = status_from_bits(0x80121008u);    // 578/8

// Date and time values (message set 75).
constexpr Status kStatusBadDateClass = status_from_bits(0x80025810u);        // 75/16
constexpr Status kStatusFractionBeyondNine = status_from_bits(0x80025859u);  // 75/89
