// Knobs of the library for tests and benchmarks, read from the process
// environment when an OCI environment is created (documented in README.md).
#pragma once

#include <cstdint>
#include <string>

#include "store/versions.h"

namespace zeloci {

// Oracle error a fault-injected call fails with when ZELOCI_FAIL_AT names none.
constexpr int32_t kDefaultInjectedError = 3113;

struct Knobs {
    std::string aliases_path;      // ZELOCI_ALIASES
    std::string journal_path;      // ZELOCI_JOURNAL; empty: no journal
    uint32_t round_trip_us;        // ZELOCI_ROUNDTRIP_US
    uint64_t fail_at;              // ZELOCI_FAIL_AT: 1-based server call to fail; 0: none
    int32_t fail_code;             // its Oracle error
    ReleaseNumbers server_release; // ZELOCI_SERVER_RELEASE, for databases that set none
    uint64_t row_count_base;       // ZELOCI_ROW_COUNT_BASE: added to the fetch counts of queries
    std::string fail_function;     // ZELOCI_FAIL_CALL: every server call of this OCI function fails; empty: none
    int32_t fail_function_code;    // its Oracle error
};

Knobs knobs_read();

// ZELOCI_CLIENT_VERSION, read at each call.
ReleaseNumbers client_version_read();

}  // namespace zeloci
