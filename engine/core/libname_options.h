// Libname options: the engine's table of 30, their validation after
// ZELGATE's parser has read the user's text, and the cross-checks and
// defaults that run before a connection is made.
#pragma once

#include "common/status.h"
#include "engine/core/engine_vector.h"
#include "engine/core/option_records.h"

Status build_libname_option_table(OptionSet* set);
Status parse_libname_options(OptionParseRequest* request, OptionSet* set, EngineHandle engine);
Status libname_option_defaults(OptionSet* set);

// Codes of the Libname checks.
constexpr Status kStatusNeedsUniqueConnection = status_from_bits(0x80025822u);      // 75/34
constexpr Status kStatusSerializableNeedsUnique = status_from_bits(0x80025823u);    // 75/35
constexpr Status kStatusRowLockNeedsUnique = status_from_bits(0x80025824u);         // 75/36
constexpr Status kStatusPassThroughOnlyOption = status_from_bits(0x04025885u);      // 75/133, a warning
