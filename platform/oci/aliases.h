// Connect identifiers: resolved only through the alias file named by
// ZELOCI_ALIASES, never opened as paths.
//
// The file holds lines  NAME [OPTION ...] = DIRECTORY  and # comment lines.
// Options: "default" (the database of an empty connect identifier) and
// "external" (the database admits external credentials through this
// alias). A relative DIRECTORY is taken from the alias file's directory.
#pragma once

#include <string>
#include <string_view>

namespace zeloci {

struct AliasTarget {
    std::string directory;
    bool external_allowed = false;
};

// Finds the database of a connect identifier: an alias name (any letter
// case), a connect descriptor naming one in SERVICE_NAME or SID, or an
// empty text for the default entry. False when nothing matches.
bool alias_resolve(const std::string& alias_file, std::string_view connect_id, AliasTarget* out);

}  // namespace zeloci
