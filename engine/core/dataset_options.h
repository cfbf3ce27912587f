// Data-set options: the engine's table of 49, their validation after
// ZELGATE's parser has read them, and their defaults.
#pragma once

#include "common/status.h"
#include "engine/core/engine_vector.h"
#include "engine/core/option_records.h"

Status build_dataset_option_table(OptionSet* set);
Status ordspar(OptionParseRequest* request, OptionSet* set, EngineHandle engine);
Status dataset_option_defaults(OptionSet* set);
