/*
 * Turns the text of one environment variable into a read-ahead code: known words become negative
 * constants, and other text is converted as a number.
 */
#include "engine/read/pipeline_switch.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"

int32_t pipeline_env_switch(const char* name, int32_t name_length) {
    constexpr int32_t kBufferBytes = 32;
    char value[kBufferBytes] = {};
    int32_t length = 0;
    if (host_getenv(name, name_length, value, kBufferBytes, &length) == 0 || length <= 0) return 0;
    if (length > kBufferBytes) length = kBufferBytes;
    host_upcase(value, length);
    // OFF is looked for anywhere in the value and before ON, so ON,OFF gives kPipelineOff.
    if (find_substring(value, length, "OFF", 3) >= 0) return kPipelineOff;
    if (find_substring(value, length, "ON", 2) >= 0) return kPipelineOn;
    if (length == 31 && std::memcmp(value, "PLX_SIMULATED_PIPELINEREAD_NOJW", 31) == 0) return kPipelineSimulated;
    if (length == 21 && std::memcmp(value, "DEVELOPMENT_TEST_MODE", 21) == 0) return kPipelineDevelopmentTest;
    int32_t number = 0;
    if (host_text_to_int(value, length, 1, &number) != 0) return 0;
    return number;
}
