// Reading the library options of a command. Files that hold a password are
// read as they are; zelrun warns when others than their owner may read them.
#include "tools/zelrun/library_options.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/trace.h"

namespace {

// Splits a command's arguments into library options and the rest, reading option and login files
// on the way. Text read from a file passes through a local buffer that is wiped once it has been
// joined or parsed. ctx.args is replaced at the very end, so a failure leaves it whole, while
// *options and ctx.login_script may already have been filled.
bool read_text(const std::string& path, std::string* text, std::string* error) {
    struct stat st{};
    // Directories, pipes and devices are refused here, before the open.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "cannot read " + path;
        return false;
    }
    // Mode 0600 passes silently and 0640 warns; the read goes on either way.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        std::fprintf(stderr, "zelrun: warning: %s may be read by others than its owner\n", path.c_str());
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    *text = content.str();
    return true;
}

// Overwrites the characters first, since clear() alone sets the length to zero and may leave them
// in the buffer.
void wipe(std::string* secret) {
    if (!secret->empty()) wipe_secret(&(*secret)[0], secret->size());
    secret->clear();
}

// Lines joined by blanks: a file may hold one option per line.
std::string joined_lines(const std::string& text) {
    std::string out;
    for (char c : text) out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    return out;
}

// Appends one entry per non-empty line, in file order. Entries from lines before a bad one stay in
// *script.
bool parse_login_script(const std::string& text, std::vector<HostLoginScriptEntry>* script, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        HostLoginScriptEntry entry;
        if (line == "cancel") {
            entry.confirm = false;
        } else {
            // Just the first two tabs split the line, so a path may hold a tab but a user or
            // password may not: u, p, x, y parted by tabs gives user u, password p and the path x,
            // tab, y.
            size_t first = line.find('\t');
            size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
            if (second == std::string::npos) {
                *error = "line " + std::to_string(number) + " of the login file is not USER<TAB>PASSWORD<TAB>PATH";
                wipe(&line);
                return false;
            }
            entry.user = line.substr(0, first);
            entry.password = line.substr(first + 1, second - first - 1);
            entry.path = line.substr(second + 1);
        }
        // The line held the password as well, and the next getline would not surely overwrite all
        // of it.
        wipe(&line);
        script->push_back(std::move(entry));
    }
    return true;
}

}  // namespace

// Works in one pass and keeps unknown arguments in their order for the command's own parser.
// Several --login-file options add up, each appending its entries after the earlier ones.
bool zelrun_take_library_options(ZelrunContext& ctx, std::string* options, std::string* error) {
    std::vector<std::string> rest;
    bool have_text = false;
    bool have_file = false;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a != "--libname" && a != "--libname-file" && a != "--login-file") {
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= ctx.args.size()) {
            *error = a + " needs a value";
            return false;
        }
        // Stepping over the value keeps it from being read as an option, even when it starts with
        // two dashes.
        const std::string& value = ctx.args[++i];
        if (a == "--libname") {
            if (have_text || have_file) {
                *error = "give the library options once";
                return false;
            }
            *options = value;
            have_text = true;
        } else if (a == "--libname-file") {
            if (have_text || have_file) {
                *error = "give the library options once";
                return false;
            }
            std::string text;
            if (!read_text(value, &text, error)) return false;
            *options = joined_lines(text);
            wipe(&text);
            have_file = true;
        } else {
            std::string text;
            if (!read_text(value, &text, error)) return false;
            // The result is held in ok so that text is wiped before either outcome is acted on.
            bool ok = parse_login_script(text, &ctx.login_script, error);
            wipe(&text);
            if (!ok) return false;
        }
    }
    if (!have_text && !have_file) {
        *error = "needs --libname \"OPTIONS\" or --libname-file FILE";
        return false;
    }
    ctx.args = rest;
    return true;
}
