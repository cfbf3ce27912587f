// The call journal: one line per server call, appended atomically.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "server_call.h"

namespace zeloci {
namespace {

constexpr std::string_view kIdentifiedBy = "IDENTIFIED BY";
// The mask has a fixed length, so it does not show how long the password was.
constexpr std::string_view kMask = "********";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A statement that sets a password (IDENTIFIED BY word) keeps the word out.
std::string mask_passwords(std::string_view text) {
    std::string out;
    // pos marks the end of the text already handled. "ALTER USER a IDENTIFIED BY x1; " copies up
    // to x1, adds the mask and goes on from the semicolon.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t found = std::string_view::npos;
        // The bound keeps all 13 compared characters inside the view, which need not end in a null
        // byte.
        for (size_t i = pos; i + kIdentifiedBy.size() <= text.size(); ++i) {
            if (strncasecmp(text.data() + i, kIdentifiedBy.data(), kIdentifiedBy.size()) == 0) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) break;
        size_t word = found + kIdentifiedBy.size();
        while (word < text.size() && is_blank(text[word])) ++word;
        size_t end = word;
        // A quoted word runs past its closing quote, so blanks and semicolons inside it are masked
        // too. Without a closing quote, everything to the end is masked.
        if (end < text.size() && text[end] == '"') {
            end = text.find('"', end + 1);
            end = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            while (end < text.size() && !is_blank(text[end]) && text[end] != ';') ++end;
        }
        out.append(text.substr(pos, word - pos));
        // Nothing is masked when no word follows, as when the text ends after the keywords.
        if (end > word) out.append(kMask);
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

// A tab separates fields and a newline ends a record, so neither may appear raw inside the
// statement text.
void append_escaped(std::string* line, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\n': line->append("\\n"); break;
            case '\r': line->append("\\r"); break;
            case '\t': line->append("\\t"); break;
            default: *line += c;
        }
    }
}

}  // namespace

// A null statement_text leaves out the third field, so session 7 with OCITransCommit gives those
// two fields, one tab and a newline.
std::string journal_line(uint32_t session_number, std::string_view function, const std::string_view* statement_text) {
    std::string line = std::to_string(session_number);
    line += '\t';
    line.append(function);
    if (statement_text) {
        line += '\t';
        // Masking comes first because it recognises raw newlines and tabs as blanks. Once escaped,
        // they would count as part of a word.
        append_escaped(&line, mask_passwords(*statement_text));
    }
    line += '\n';
    return line;
}

void journal_append(const std::string& path, const std::string& line) {
    // A new file is accessible to its owner only, a symbolic link as the last path component is
    // refused, and the descriptor is not passed on to executed programs. If the open fails, the
    // line is dropped without telling the caller.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // One write per line: O_APPEND places it whole at the end of the file.
    ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    close(fd);
}

}  // namespace zeloci
