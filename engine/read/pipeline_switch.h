// The read-ahead switch read from the environment at initialisation.
#pragma once

#include <cstdint>

constexpr int32_t kPipelineOff = -100001;
constexpr int32_t kPipelineOn = -100000;
constexpr int32_t kPipelineSimulated = -100002;
constexpr int32_t kPipelineDevelopmentTest = -100003;

// 0 when the variable is absent or empty; a negative code for a word; else
// the value as a signed number (0 when it is none).
int32_t pipeline_env_switch(const char* name, int32_t name_length);
