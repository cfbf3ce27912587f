// ZELGATE's option services: the generic option parser behind slot 224, the
// common option tables it completes each OptionSet with, and the copy
// service behind the engine's option-table copies.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "engine/core/option_records.h"

// Parses request->text into the engine's table (request->table) and the
// common table of request->option_set, building that common table first
// when the set has none.
Status gate_parse_options(OptionParseRequest* request);

// Allocates and fills the common table of the set's level from its pool
// (43 library or 35 data-set entries) and records ZELGATE's copier in the
// set. 0x80000803 without memory.
Status gate_build_common_table(OptionSet* set, int32_t level);

// The copy service: copies count entries of source (NULL: an empty table)
// into destination, in the copied-entry format, with every value and text
// copied from the pool.
Status gate_copy_option_table(const OptionEntry* source, int32_t count, void* destination, HostPool* pool);
OptionCopier* gate_option_copier();

// One copied entry: the entry with its value pointer aimed at the first
// value kept beside it; further values of a chain and all texts come from
// the pool.
struct GateCopiedEntry {
    OptionEntry entry;
    OptionValue first_value;
    uint8_t reserved[kOptionCopiedEntryBytes - sizeof(OptionEntry) - sizeof(OptionValue)];
};
static_assert(sizeof(GateCopiedEntry) == kOptionCopiedEntryBytes);

// The parser's own codes (message set 578). An entry's own message
// identifiers take the place of the generic value and missing-value codes
// when the entry has them.
constexpr Status kGateStatusUnknownOption = status_from_bits(0x80000000u | (578u << 11) | 180u);
constexpr Status kGateStatusOptionNeedsValue = status_from_bits(0x80000000u | (578u << 11) | 181u);
constexpr Status kGateStatusOptionValueInvalid = status_from_bits(0x80000000u | (578u << 11) | 182u);
constexpr Status kGateStatusOptionTextNotClosed = status_from_bits(0x80000000u | (578u << 11) | 183u);
constexpr Status kGateStatusNoOptionSet = status_from_bits(0x80000000u | (578u << 11) | 184u);

// Which of an entry's three message identifiers stands for what.
constexpr int kEntryMessageValueInvalid = 0;
constexpr int kEntryMessageNeedsValue = 1;
