// Checks that validation applies to an option value after parsing.
#pragma once

#include "common/status.h"
#include "engine/core/option_records.h"

// When the option is given, its value must be one of the NULL-terminated
// words (exact, case-insensitive); otherwise the option is cleared and
// 0x80003817 returned.
Status option_check_words(OptionEntry* entry, const char* const* words);

// READCOMMITTED or SERIALIZABLE, by option_check_words.
Status option_check_isolation_level(OptionEntry* entry);

// Sets the parse request's counter to 0, its entry count and table to the
// set's engine table, and runs ZELGATE's parser; 2059 when ZELGATE has no
// parser.
Status option_run_gate_parser(OptionParseRequest* request, OptionSet* set, EngineHandle engine);
