// Which kinds of trace line the host wants; callers test before they trace.
#pragma once

#include "common/host_calls.h"
#include "common/runtime.h"

inline const TraceSettings& trace_settings() { return module_host_kernel()->trace; }
inline bool trace_entry_on() { return trace_settings().routine_entry != 0; }
inline bool trace_dbms_on() { return trace_settings().dbms_call != 0; }
inline bool trace_threads_on() { return trace_settings().threaded_read != 0; }
inline bool trace_timing_on() { return trace_settings().timing != 0; }
inline bool trace_brief_on() { return trace_settings().brief != 0; }
inline bool trace_totals_on() { return trace_settings().timing_totals != 0; }
inline bool sql_trace_on() { return trace_settings().sql_text[0] != 0; }

// Traces an SQL text as one line; a password it sets (IDENTIFIED BY ...)
// and everything after it show as asterisks.
inline void trace_sql_text(const char* text) {
    const char* t = text != nullptr ? text : "";
    const int32_t at = sql_password_offset(t, -1);
    if (at < 0) {
        host_trace_printf("%s", t);
    } else {
        host_trace_printf("%*s********", at, t);
    }
}

// Overwrites a secret's bytes so that it cannot linger after use.
inline void wipe_secret(void* p, size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n-- > 0) *b++ = 0;
}
