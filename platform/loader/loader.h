// The SQL*Loader stand-in: what it reads from its control file, its data
// records, and the credentials of its USERID key.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace loader {

// Exit codes.
constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;    // nothing was loaded: arguments, control file, logon, table
constexpr int kExitWarnings = 2;  // rows rejected, or the load stopped at ERRORS
constexpr int kExitFatal = 3;     // the load broke off

enum class FieldType { kChar, kDouble, kDate, kTimestamp, kIntervalYm, kIntervalDs, kRaw, kExpression };

struct FieldSpec {
    std::string name;          // as the control file writes it (quotes kept)
    std::string display;       // without quotes, for the log
    FieldType type = FieldType::kChar;
    bool has_position = false;
    int32_t start = 0;         // 1-based, inclusive
    int32_t end = 0;
    int32_t length = 0;        // CHAR(n) or RAW(n); 0 when not given
    std::string mask;          // DATE and TIMESTAMP
    std::string terminator;
    std::string enclosure;
    bool nullif_blanks = false;
    std::string expression;    // kExpression: SQL that replaces the value
};

struct ControlFile {
    std::map<std::string, std::string> options;  // OPTIONS (...), keys upper case
    bool unrecoverable = false;
    std::string infile;        // "-": standard input
    int32_t fix = 0;           // record length of fixed records; 0: delimited records
    bool preserve_blanks = false;
    std::string table;         // as written
    std::string table_display; // without quotes
    std::string method;        // INSERT, APPEND, REPLACE, TRUNCATE
    std::vector<FieldSpec> fields;
};

// Parses the control file's text; false with a message.
bool parse_control(const std::string& text, ControlFile* control, std::string* error);

// One field's value as read from a record.
struct FieldValue {
    std::string bytes;
    bool present = false;      // false: the record ended before the field
};

// Reads data records from a file or standard input.
class RecordReader {
public:
    RecordReader(std::FILE* file, const ControlFile& control) : file_(file), control_(control) {}
    // 1 with a record, 0 at the end of the data, -1 on a read error.
    // `raw` receives the record's bytes as read (for the bad file).
    int next(std::vector<FieldValue>* values, std::string* raw, std::string* problem);

private:
    int get();
    bool read_exact(size_t n, std::string* out);
    std::FILE* file_;
    const ControlFile& control_;
    std::string* raw_ = nullptr;
    bool error_ = false;
};

struct Credentials {
    std::string user;
    std::string password;
    std::string path;
};
// USERID's value: user/password@path in the forms the engine writes.
Credentials parse_userid(std::string value);

// The KEY=VALUE items of a parameter file.
std::vector<std::string> parfile_items(const std::string& text);

}  // namespace loader
