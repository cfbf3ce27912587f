// The gate of every call that reaches the server: round-trip count,
// simulated latency, call journal and fault injection.
#pragma once

#include <string>
#include <string_view>

#include "handles.h"

namespace zeloci {

// Counts one round trip of the server's connection, waits the simulated
// latency, journals the call (statement calls with their text) and fails it
// with the injected error when fault injection picks it. OCI_SUCCESS or
// OCI_ERROR; a failing call must then do nothing.
sword server_call(OCIServer* server, OCIError* err, const char* function,
                  const std::string_view* statement_text = nullptr);

// The journal line of a call: "N\tFUNCTION\n" or "N\tFUNCTION\tTEXT\n",
// the text with line breaks and tabs escaped and passwords masked.
std::string journal_line(uint32_t session_number, std::string_view function,
                         const std::string_view* statement_text);

// Appends one line with a single write, so that lines of several sessions
// and processes never mix.
void journal_append(const std::string& path, const std::string& line);

}  // namespace zeloci
