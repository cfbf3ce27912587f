// Data records, the USERID value and the parameter file.
//
// Fixed records (FIX n) are n bytes each, fields at their positions.
// Delimited records are read field by field from the stream, because a
// DOUBLE or RAW field holds binary bytes that may look like a line end: a
// text field ends at its terminator or at the line end, an enclosed one at
// its closing enclosure; the record ends with a line feed.
#include <cctype>

#include "platform/loader/loader.h"

namespace loader {

int RecordReader::get() {
    const int c = std::fgetc(file_);
    if (c == EOF) {
        if (std::ferror(file_)) error_ = true;
        return EOF;
    }
    raw_->push_back(static_cast<char>(c));
    return c;
}

bool RecordReader::read_exact(size_t n, std::string* out) {
    out->clear();
    for (size_t i = 0; i < n; ++i) {
        const int c = get();
        if (c == EOF) return false;
        out->push_back(static_cast<char>(c));
    }
    return true;
}

namespace {

constexpr size_t kDoubleBytes = 8;

bool ends_with(const std::string& s, const std::string& tail) {
    return !tail.empty() && s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int RecordReader::next(std::vector<FieldValue>* values, std::string* raw, std::string* problem) {
    values->assign(control_.fields.size(), FieldValue{});
    raw->clear();
    raw_ = raw;
    problem->clear();
    if (control_.fix > 0) {
        std::string record;
        const bool whole = read_exact(static_cast<size_t>(control_.fix), &record);
        if (error_) return -1;
        if (record.empty()) return 0;
        for (size_t i = 0; i < control_.fields.size(); ++i) {
            const FieldSpec& f = control_.fields[i];
            if (f.type == FieldType::kExpression) continue;
            const size_t from = static_cast<size_t>(f.start - 1);
            const size_t to = static_cast<size_t>(f.end);
            if (to > record.size()) {
                if (problem->empty()) *problem = "Column not found before end of logical record";
                continue;
            }
            (*values)[i].bytes = record.substr(from, to - from);
            (*values)[i].present = true;
        }
        if (!whole && problem->empty()) *problem = "Record is shorter than its fixed length";
        return 1;
    }

    bool at_line_end = false;
    bool any = false;
    for (size_t i = 0; i < control_.fields.size(); ++i) {
        const FieldSpec& f = control_.fields[i];
        if (f.type == FieldType::kExpression) continue;
        FieldValue& v = (*values)[i];
        if (at_line_end) continue;
        if (f.type == FieldType::kDouble || f.type == FieldType::kRaw) {
            const size_t n = f.type == FieldType::kDouble ? kDoubleBytes : static_cast<size_t>(f.length);
            const bool ok = read_exact(n, &v.bytes);
            if (error_) return -1;
            if (!ok) {
                if (!any && raw->empty()) return 0;
                at_line_end = true;
                continue;
            }
            any = true;
            v.present = true;
            continue;
        }
        int c = get();
        if (c == EOF) {
            if (error_) return -1;
            if (!any && raw->empty()) return 0;
            at_line_end = true;
            continue;
        }
        any = true;
        std::string text;
        const bool enclosed = !f.enclosure.empty() && static_cast<char>(c) == f.enclosure[0];
        if (enclosed) {
            // Two enclosures inside an enclosed field stand for one.
            for (;;) {
                c = get();
                if (c == EOF) break;
                text.push_back(static_cast<char>(c));
                if (ends_with(text, f.enclosure)) {
                    text.resize(text.size() - f.enclosure.size());
                    c = get();
                    if (c != EOF && f.enclosure.size() == 1 && static_cast<char>(c) == f.enclosure[0]) {
                        text.push_back(static_cast<char>(c));
                        continue;
                    }
                    break;
                }
            }
        }
        std::string tail;
        while (c != EOF && c != '\n') {
            tail.push_back(static_cast<char>(c));
            if (ends_with(tail, f.terminator)) {
                tail.resize(tail.size() - f.terminator.size());
                break;
            }
            c = get();
        }
        if (c == '\n' || c == EOF) at_line_end = true;
        if (!enclosed) text = tail;
        if (!text.empty() && text.back() == '\r' && at_line_end) text.pop_back();
        v.bytes = text;
        v.present = true;
    }
    if (error_) return -1;
    if (!at_line_end) {
        int c = get();
        if (c == '\r') c = get();
        if (c != '\n' && c != EOF) {
            // More data than fields: the rest of the line belongs to this record.
            while (c != '\n' && c != EOF) c = get();
        }
    }
    for (size_t i = 0; i < control_.fields.size(); ++i) {
        if (control_.fields[i].type != FieldType::kExpression && !(*values)[i].present && problem->empty())
            *problem = "Column not found before end of logical record";
    }
    return 1;
}

// The engine writes USERID="user/""password""@path", the user's own quotes
// doubled and a path with =, ( or ) between doubled quotes.
Credentials parse_userid(std::string value) {
    Credentials c;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    size_t slash = value.find('/');
    std::string user = value.substr(0, slash);
    for (size_t i = 0; i < user.size(); ++i) {
        if (user[i] == '"' && i + 1 < user.size() && user[i + 1] == '"') user.erase(i, 1);
    }
    c.user = user;
    if (slash == std::string::npos) return c;
    std::string rest = value.substr(slash + 1);
    if (rest.rfind("\"\"", 0) == 0) {
        size_t end = std::string::npos;
        for (size_t k = 2; k + 1 < rest.size(); ++k) {
            if (rest[k] == '"' && rest[k + 1] == '"' && (k + 2 == rest.size() || rest[k + 2] == '@')) {
                end = k;
                break;
            }
        }
        if (end == std::string::npos) {
            c.password = rest.substr(2);
            return c;
        }
        c.password = rest.substr(2, end - 2);
        rest = rest.substr(end + 2);
    } else {
        const size_t at = rest.find('@');
        c.password = rest.substr(0, at);
        rest = at == std::string::npos ? std::string() : rest.substr(at);
    }
    if (!rest.empty() && rest[0] == '@') {
        std::string path = rest.substr(1);
        if (path.size() >= 4 && path.rfind("\"\"", 0) == 0 && ends_with(path, "\"\""))
            path = path.substr(2, path.size() - 4);
        c.path = path;
    }
    return c;
}

// Items are separated by blanks and line ends; a double-quoted part ends at
// a quote that a blank or the end follows, a single-quoted one at the next
// single quote.
std::vector<std::string> parfile_items(const std::string& text) {
    std::vector<std::string> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        std::string item;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
            const char c = text[i];
            if (c == '\'') {
                const size_t close = text.find('\'', i + 1);
                const size_t end = close == std::string::npos ? text.size() : close + 1;
                item += text.substr(i, end - i);
                i = end;
            } else if (c == '"') {
                size_t j = i + 1;
                while (j < text.size() &&
                       !(text[j] == '"' && (j + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[j + 1])))))
                    ++j;
                const size_t end = j < text.size() ? j + 1 : text.size();
                item += text.substr(i, end - i);
                i = end;
            } else {
                item.push_back(c);
                ++i;
            }
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace loader
