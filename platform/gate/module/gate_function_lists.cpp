// SQL_FUNCTIONS as ZELGATE reads it (ALL, or an external list) and the
// external function lists themselves. A list library.member is a file in
// the library's directory; library and member must be plain names, so no
// path can be made of them. Every row is checked before it is written: the
// engine sized the destination from the row count of the open.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "platform/gate/module/gate_connect_services.h"

namespace {

// Reads the SQL_FUNCTIONS option and loads external function lists in two passes. The setting
// service turns the option text into a mode and, for a list, a library and member name. The open
// service finds the file through an environment variable, copies its text into the caller's pool
// and reports a row count. The caller then supplies a destination for that many rows, and the read
// service parses the kept text into it. Both passes walk the text with each_row_line, so they
// agree on which lines count as rows.
constexpr char kLibraryVariablePrefix[] = "ZELLIB_";
constexpr char kMemberSuffix[] = ".functions";
// One byte less than the field, so a name of full length still leaves room for its NUL.
constexpr int32_t kLibraryMax = kFunctionListLibraryBytes - 1;
constexpr int32_t kMemberMax = kFunctionListMemberBytes - 1;
constexpr int32_t kDirectoryMax = 4096;
constexpr long kListMaxBytes = 1 << 20;
// These two limits bound the copies into a SqlFunctionMapRow. Raising one needs a look at the
// row's fields and at the reasons parse_row gives, which spell the numbers out.
constexpr int32_t kSuiteNameMax = 32;
constexpr int32_t kOracleTextMax = 52;
constexpr uint64_t kAllowedBits = kSqlFunctionNoArguments | kSqlFunctionAggregate | kSqlFunctionDate;

constexpr char kAll[] = "ALL";
constexpr char kReplace[] = "EXTERNAL_REPLACE";
constexpr char kAppend[] = "EXTERNAL_APPEND";

// The list text kept in the library's pool behind the reader.
struct ListText {
    // Points into the same pool as the reader and is not freed separately.
    char* text;
    int32_t length;
};

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string trimmed(const char* text, int32_t length) {
    int32_t start = 0;
    while (start < length && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r')) ++start;
    // Carriage returns are trimmed as well, so files with CRLF line ends give the same rows as
    // files with LF.
    while (length > start && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r'))
        --length;
    return std::string(text + start, static_cast<size_t>(length - start));
}

// A plain name of 1 to max characters, upper-cased into out.
bool plain_name(const std::string& name, int32_t max, std::string* out) {
    // An empty or overlong name is refused, never cut. On false, out may hold part of the name and
    // must not be used.
    if (name.empty() || static_cast<int32_t>(name.size()) > max) return false;
    out->clear();
    for (char c : name) {
        if (!is_name_char(c)) return false;
        out->push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return true;
}

bool starts_with_word(const std::string& text, const char* word) {
    auto n = static_cast<int32_t>(std::strlen(word));
    // Only the first n characters are compared, so text may follow the word directly. The caller
    // catches that: after EXTERNAL_REPLACE, the rest of "EXTERNAL_REPLACED=A.B" starts with D and
    // not with an equals sign.
    return static_cast<int32_t>(text.size()) >= n && equal_collated(text.data(), n, word, n) != 0;
}

// One row of a list line: NAME,ORACLE TEXT[,BITS]. False with a reason
// when the line cannot be a row.
bool parse_row(const std::string& line, std::string* name, std::string* oracle, uint64_t* bits, const char** why) {
    size_t comma = line.find(',');
    if (comma == std::string::npos) {
        *why = "it has no comma after the name";
        return false;
    }
    std::string raw_name = trimmed(line.data(), static_cast<int32_t>(comma));
    std::string rest = line.substr(comma + 1);
    // The second comma ends the Oracle text, so that text cannot contain a comma itself.
    // "LEFT,SUBSTR,0x1" gives LEFT, SUBSTR and 1; without a second comma the bits are 0.
    size_t second = rest.find(',');
    *oracle = trimmed(rest.data(), static_cast<int32_t>(second == std::string::npos ? rest.size() : second));
    *bits = 0;
    if (second != std::string::npos) {
        std::string text = trimmed(rest.data() + second + 1, static_cast<int32_t>(rest.size() - second - 1));
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. Bits may be combined, so
        // 0x3 passes and 0x4 does not. A negative or overflowing number turns into a value with
        // high bits set, which the mask refuses.
        unsigned long long value = std::strtoull(text.c_str(), &end, 0);
        // A comma with nothing behind it is an error and does not count as zero bits.
        if (text.empty() || end == nullptr || *end != '\0' || (value & ~kAllowedBits) != 0) {
            *why = "its bits are not 0x1, 0x2 or 0x8";
            return false;
        }
        *bits = value;
    }
    if (!plain_name(raw_name, kSuiteNameMax, name)) {
        *why = "its name is not a name of at most 32 characters";
        return false;
    }
    if (oracle->empty() || static_cast<int32_t>(oracle->size()) > kOracleTextMax) {
        *why = "its Oracle text is empty or longer than 52 bytes";
        return false;
    }
    return true;
}

// Calls row(line number, line) for each line that holds a row.
template <typename Fn>
bool each_row_line(const ListText& list, Fn row) {
    int32_t at = 0;
    int32_t number = 0;
    while (at < list.length) {
        int32_t end = at;
        while (end < list.length && list.text[end] != '\n') ++end;
        // Blank and comment lines are counted too, so a number in the log matches the line in the
        // file.
        ++number;
        std::string line = trimmed(list.text + at, end - at);
        at = end + 1;
        // The line is already trimmed, so an indented # also starts a comment.
        if (line.empty() || line[0] == '#') continue;
        // The callback ends the walk by returning false, and the caller sees that as the result.
        if (!row(number, line)) return false;
    }
    return true;
}

}  // namespace

Status gate_sql_functions_setting(SqlFunctionsRequest* request) {
    if (request == nullptr || request->options == nullptr || request->options->engine_table == nullptr ||
        request->option_index < 0 || request->option_index >= request->options->engine_count)
        return kGateNoSqlFunctionsSetting;
    const OptionEntry& e = request->options->engine_table[request->option_index];
    // An option that is not set and one that cannot be understood give the same answer.
    // gate_connections.cpp takes any non-zero answer to mean that the built-in rows are in use.
    if (e.has_value == 0 || e.value == nullptr || e.value->given.text == nullptr) return kGateNoSqlFunctionsSetting;
    std::string value = trimmed(e.value->given.text, e.value->given.length);
    if (equal_collated(value.data(), static_cast<int32_t>(value.size()), kAll, 3) != 0) {
        // ALL names no list, so library and member stay as the caller passed them.
        request->mode = kSqlFunctionsAll;
        return 0;
    }
    int32_t mode = 0;
    size_t word = 0;
    if (starts_with_word(value, kReplace)) {
        mode = kSqlFunctionsReplace;
        word = sizeof kReplace - 1;
    } else if (starts_with_word(value, kAppend)) {
        mode = kSqlFunctionsAppend;
        word = sizeof kAppend - 1;
    } else {
        return kGateNoSqlFunctionsSetting;
    }
    std::string rest = trimmed(value.data() + word, static_cast<int32_t>(value.size() - word));
    if (rest.empty() || rest[0] != '=') return kGateNoSqlFunctionsSetting;
    rest = rest.substr(1);
    // The first dot splits the names: " = mylib.funcs" gives MYLIB and FUNCS. In "A.B.C" the
    // member would be "B.C", which plain_name refuses because of the dot.
    size_t dot = rest.find('.');
    if (dot == std::string::npos) return kGateNoSqlFunctionsSetting;
    std::string library, member;
    if (!plain_name(trimmed(rest.data(), static_cast<int32_t>(dot)), kLibraryMax, &library) ||
        !plain_name(trimmed(rest.data() + dot + 1, static_cast<int32_t>(rest.size() - dot - 1)), kMemberMax, &member))
        return kGateNoSqlFunctionsSetting;
    if (request->library == nullptr || request->member == nullptr) return kGateNoSqlFunctionsSetting;
    // The request is written only after every check has passed. Clearing the whole fields first
    // leaves each name NUL-terminated.
    std::memset(request->library, 0, kFunctionListLibraryBytes);
    std::memset(request->member, 0, kFunctionListMemberBytes);
    std::memcpy(request->library, library.data(), library.size());
    std::memcpy(request->member, member.data(), member.size());
    request->mode = mode;
    return 0;
}

Status gate_function_list_open(const char* library, const char* member, HostPool* pool, FunctionListReader** reader) {
    *reader = nullptr;
    std::string lib, mem;
    // The names are checked again because a caller may pass its own. The read is bounded by the
    // field size, and a field with no NUL comes out one character too long and is refused.
    if (!plain_name(std::string(library, strnlen(library, kFunctionListLibraryBytes)), kLibraryMax, &lib) ||
        !plain_name(std::string(member, strnlen(member, kFunctionListMemberBytes)), kMemberMax, &mem)) {
        host_log_printf("ZELGATE: a function list must be named library.member with plain names");
        return kGateStatusMemberNotFound;
    }
    // Library MYLIB is looked up as ZELLIB_MYLIB, always in upper case.
    std::string variable = kLibraryVariablePrefix + lib;
    char directory[kDirectoryMax + 1] = {};
    int32_t length = 0;
    if (host_getenv(variable.c_str(), static_cast<int32_t>(variable.size()), directory, kDirectoryMax, &length) == 0 ||
        length <= 0 || length > kDirectoryMax) {
        host_log_printf("ZELGATE: library %s is not assigned (%s is not set)", lib.c_str(), variable.c_str());
        return kGateStatusLibraryNotAssigned;
    }
    std::string file_name = mem;
    // The file name is in lower case whatever the option's spelling: member FUNCS is the file
    // funcs.functions. This matters where file names are case-sensitive.
    for (char& c : file_name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    std::string path = std::string(directory, static_cast<size_t>(length)) + "/" + file_name + kMemberSuffix;

    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        host_log_printf("ZELGATE: function list %s.%s was not found", lib.c_str(), mem.c_str());
        return kGateStatusMemberNotFound;
    }
    std::string text;
    char chunk[4096];
    size_t n = 0;
    // Reading stops once the text has passed the limit, so a huge file costs at most one chunk
    // beyond 1 MiB. A file of exactly 1 MiB is still accepted.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && static_cast<long>(text.size()) <= kListMaxBytes)
        text.append(chunk, n);
    std::fclose(file);
    if (static_cast<long>(text.size()) > kListMaxBytes) {
        host_log_printf("ZELGATE: function list %s.%s is larger than 1 MiB", lib.c_str(), mem.c_str());
        return kGateStatusFunctionRowInvalid;
    }

    auto* made = static_cast<FunctionListReader*>(pool_alloc(pool, sizeof(FunctionListReader), kPoolZeroFill));
    auto* list = static_cast<ListText*>(pool_alloc(pool, sizeof(ListText), kPoolZeroFill));
    char* copy = static_cast<char*>(pool_alloc(pool, text.size() + 1, 0));
    if (made == nullptr || list == nullptr || copy == nullptr) return kStatusOutOfMemory;
    // The read comes in a later call, when the local string is gone, so the text must live in the
    // pool.
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    *list = ListText{copy, static_cast<int32_t>(text.size())};
    std::memset(made, 0, sizeof *made);
    made->gate_private[0] = list;
    int32_t rows = 0;
    // Rows are only counted here, not parsed. A malformed line is included in the count and is
    // reported by the read.
    each_row_line(*list, [&](int32_t, const std::string&) {
        ++rows;
        return true;
    });
    made->row_count = rows;
    *reader = made;
    return 0;
}

Status gate_function_list_read(FunctionListReader* reader) {
    if (reader == nullptr || reader->destination == nullptr || reader->gate_private[0] == nullptr)
        return kStatusUnknownRequest;
    const ListText& list = *static_cast<const ListText*>(reader->gate_private[0]);
    int32_t written = 0;
    Status status = 0;
    each_row_line(list, [&](int32_t line_number, const std::string& line) {
        // Rows beyond the count announced by the open are never written, since the destination was
        // sized for that count.
        if (written >= reader->row_count) return false;
        std::string name, oracle;
        uint64_t bits = 0;
        const char* why = "";
        if (!parse_row(line, &name, &oracle, &bits, &why)) {
            host_log_printf("ZELGATE: line %d of the function list is not used: %s", line_number, why);
            // The first bad line ends the read. Rows before it are already in the destination, so
            // the caller must go by the status and not by what was filled in.
            status = kGateStatusFunctionRowInvalid;
            return false;
        }
        SqlFunctionMapRow& row = reader->destination[written];
        std::memset(&row, 0, sizeof row);
        // parse_row has limited the name to 32 bytes and the Oracle text to 52, and these copies
        // rely on it. The lengths are stored alongside.
        std::memcpy(row.suite_name, name.data(), name.size());
        row.suite_length = static_cast<int32_t>(name.size());
        std::memcpy(row.oracle_text, oracle.data(), oracle.size());
        row.oracle_length = static_cast<int32_t>(oracle.size());
        row.bits = bits;
        // Identities follow the row's position: the third row gets the base plus 2. A name listed
        // twice gives two rows with different identities.
        row.identity = kExternalRowIdentityBase + written;
        ++written;
        return true;
    });
    return status;
}
