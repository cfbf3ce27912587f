// What both back ends build for the engine in the same way: option sets
// whose every entry has its own zero-filled OptionValue, option values the
// back end supplies, and the form of a table name that goes into SQL.
#pragma once

#include <cstdint>

#include "common/host_kernel.h"
#include "common/status.h"
#include "engine/core/option_records.h"

// The back ends' allocations are all zero-filled.
constexpr uint32_t kBackendAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;

// An OptionSet (the pool in its pool field) with a common table and an engine
// table of the given sizes, all from the pool; 0x80000803 when any piece is
// missing (what was allocated stays with the pool).
Status backend_option_set(HostPool* pool, int32_t common_count, int32_t engine_count, OptionSet** set);

// A copy of the text as the entry's value as given (and in its DBMS form
// too when asked), NUL-terminated, from the set's pool; has-value and
// defaulted are set. 0x80000803 without memory.
Status backend_option_value(OptionSet* set, OptionEntry* entry, const char* text, int32_t length, bool dbms_too);

// True when the name can stand in SQL as it is: parts joined by periods,
// each either plain identifier characters (letters, digits, '_', '$', '#',
// bytes above 0x7F) or a non-empty identifier in double quotes, which holds
// no double quote.
bool backend_name_well_formed(const char* text, int32_t length);

// The name between double quotes with inner double quotes doubled, into a
// destination of size bytes (at least 2 * length + 2); the bytes written.
int32_t backend_quote_whole_name(const char* text, int32_t length, char* destination, int32_t size);
