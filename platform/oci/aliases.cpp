// Reading the alias file.
#include "aliases.h"

#include <strings.h>

#include <fstream>
#include <vector>

namespace zeloci {
namespace {

// Turns a connect identifier into a database directory by reading the alias file afresh on each
// call, so edits take effect without a restart. alias_resolve reduces the identifier to a wanted
// name, or to a request for the default entry, then parses line by line and stops at the first
// match; later duplicates are ignored. Lines that do not parse are skipped silently. The helpers
// pass views into the caller's text or the current line, and only the resulting entry owns copies.
constexpr const char* kOptionDefault = "default";
constexpr const char* kOptionExternal = "external";

struct AliasEntry {
    std::string name;
    bool is_default = false;
    AliasTarget target;
};

std::string_view trim(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// The sizes are compared first, which also bounds strncasecmp, as views need not end in a zero
// byte.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

// One line into an entry; false for comments, blank and malformed lines.
bool parse_line(std::string_view line, const std::string& base_dir, AliasEntry* entry) {
    line = trim(line);
    if (line.empty() || line[0] == '#') return false;
    // The first '=' splits the line, so a directory may itself contain one.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    std::string_view left = trim(line.substr(0, equals));
    std::string_view directory = trim(line.substr(equals + 1));
    if (left.empty() || directory.empty()) return false;
    std::vector<std::string_view> words;
    while (!left.empty()) {
        size_t end = left.find_first_of(" \t");
        words.push_back(left.substr(0, end));
        left = end == std::string_view::npos ? std::string_view() : trim(left.substr(end));
    }
    for (char c : words[0]) {
        if (!name_char(c)) return false;
    }
    entry->name = std::string(words[0]);
    for (size_t i = 1; i < words.size(); ++i) {
        if (same_text(words[i], kOptionDefault)) {
            entry->is_default = true;
        } else if (same_text(words[i], kOptionExternal)) {
            entry->target.external_allowed = true;
        } else {
            // An unknown option discards the whole line rather than being ignored.
            return false;
        }
    }
    // base_dir is empty or ends in a slash: "prod = db1" in /etc/z/aliases gives /etc/z/db1.
    entry->target.directory = directory[0] == '/' ? std::string(directory) : base_dir + std::string(directory);
    return true;
}

// The alias a connect descriptor names: the value of SERVICE_NAME or SID.
std::string_view descriptor_service(std::string_view descriptor) {
    for (std::string_view key : {std::string_view("SERVICE_NAME"), std::string_view("SID")}) {
        for (size_t pos = 0; pos + key.size() <= descriptor.size(); ++pos) {
            if (!same_text(descriptor.substr(pos, key.size()), key)) continue;
            // Refuses a key that is the tail of a longer word, such as SID within MYSID.
            if (pos > 0 && name_char(descriptor[pos - 1])) continue;
            std::string_view rest = trim(descriptor.substr(pos + key.size()));
            if (rest.empty() || rest[0] != '=') continue;
            rest = trim(rest.substr(1));
            size_t end = rest.find(')');
            return end == std::string_view::npos ? std::string_view() : trim(rest.substr(0, end));
        }
    }
    return {};
}

}  // namespace

bool alias_resolve(const std::string& alias_file, std::string_view connect_id, AliasTarget* out) {
    if (alias_file.empty()) return false;
    std::ifstream file(alias_file);
    if (!file) return false;
    size_t slash = alias_file.rfind('/');
    std::string base_dir = slash == std::string::npos ? "" : alias_file.substr(0, slash + 1);

    connect_id = trim(connect_id);
    bool want_default = connect_id.empty();
    std::string_view wanted = connect_id;
    if (!want_default && connect_id[0] == '(') {
        wanted = descriptor_service(connect_id);
        if (wanted.empty()) return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        // Built anew for each line, because parse_line can set fields before it rejects a line.
        AliasEntry entry;
        if (!parse_line(line, base_dir, &entry)) continue;
        if (want_default ? entry.is_default : same_text(entry.name, wanted)) {
            *out = entry.target;
            return true;
        }
    }
    return false;
}

}  // namespace zeloci
