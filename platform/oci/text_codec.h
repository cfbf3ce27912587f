// Texts between a client's character set and the database's storage
// (UTF-8): statement texts, bound values, fetched values and names.
#pragma once

#include <string>
#include <string_view>

#include "oci.h"

namespace zeloci {

// True when texts of this client character set need no conversion.
bool charset_is_utf8(ub2 charset_id);

// Client bytes to UTF-8 (single-byte sets are widened; bytes US7ASCII
// cannot hold become '?').
std::string text_from_client(std::string_view text, ub2 charset_id);
// UTF-8 to client bytes (characters the set cannot hold become '?').
std::string text_to_client(std::string_view text, ub2 charset_id);

// Characters in a UTF-8 text.
size_t utf8_length(std::string_view text);
// The byte length of the first `chars` characters of a UTF-8 text.
size_t utf8_prefix_bytes(std::string_view text, size_t chars);

}  // namespace zeloci
