// zelrun load: a new table from a small CSV file through the write road. The
// first line describes the columns, NAME:FORMAT each ($20. character, 8.2 or
// F8.2 or BEST12. numeric, DATE9. DATETIME26.6 TIME8. dates and times); every
// further line is one row. A field may stand in double quotes (a doubled
// quote inside is one quote); an empty field or "." is a missing number.
// Dates are written YYYY-MM-DD, datetimes YYYY-MM-DD HH:MM:SS[.f], times
// HH:MM:SS[.f].
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gate/driver/suite_write.h"
#include "tools/zelrun/library_options.h"
#include "tools/zelrun/table_session.h"

namespace {

using DateFromMdyFn = Status (*)(int32_t month, int32_t day, int32_t year, double* date);
using DatetimeFromFn = Status (*)(double date, int32_t hour, int32_t minute, double second, double* datetime);
using TimeFromFn = Status (*)(int32_t hour, int32_t minute, double second, double* time);
using FormatParseFn = Status (*)(const char* text, int32_t length, char* name32, int32_t* width, int32_t* decimals);

// Size of the name field the format parser fills. It is read as exactly this many bytes, padded
// with blanks, and not as a zero-terminated string.
constexpr int32_t kFormatNameBytes = 32;

template <typename Fn>
Fn date_service(Host* host, int service) {
    HostKernel* kernel = host_kernel(host);
    // Marks the date vector as in use before an entry is taken from it. The cast below is
    // unchecked, so Fn must match the signature of the chosen service.
    kernel->vector_in_use[kVecDates] = 1;
    return reinterpret_cast<Fn>(kernel->vectors[kVecDates][service]);
}

// One line split at commas, double-quoted fields unquoted.
bool split_line(const std::string& line, std::vector<std::string>* fields) {
    fields->clear();
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.push_back(c);
            }
        } else if (c == '"' && field.empty()) {
            // Quotes open only at the start of a field; later on a quote is plain data, so 5"x
            // stays as it is.
            quoted = true;
        } else if (c == ',') {
            fields->push_back(field);
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    // Lines are cut before they get here, so a quoted field can't run on to the next line; an open
    // quote at the end is an error.
    if (quoted) return false;
    // The last field has no comma after it and is added here, so a line with two commas gives
    // three fields, even if the last is empty.
    fields->push_back(field);
    return true;
}

std::string upper(std::string text) {
    // Changes only the ASCII letters a to z, whatever the locale.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// NAME:FORMAT into a column of the new table.
bool parse_column(Host* host, const std::string& field, SuiteNewColumn* column, std::string* error) {
    const size_t colon = field.find(':');
    if (colon == std::string::npos || colon == 0) {
        *error = "column '" + field + "' needs NAME:FORMAT";
        return false;
    }
    column->name = field.substr(0, colon);
    const std::string format = field.substr(colon + 1);
    char name[kFormatNameBytes];
    int32_t width = -1;
    int32_t decimals = -1;
    if (date_service<FormatParseFn>(host, kSvcFormatParse)(format.data(), static_cast<int32_t>(format.size()), name,
                                                           &width, &decimals) != 0) {
        *error = "format '" + format + "' of column " + column->name + " is not a format";
        return false;
    }
    std::string format_name(name, kFormatNameBytes);
    // Cuts the padding. For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the name becomes empty.
    format_name = upper(format_name.substr(0, format_name.find_last_not_of(' ') + 1));
    if (format_name == " ") format_name.clear();
    column->format = format_name;
    // A width or number of decimals that is absent, still -1, or not positive is stored as 0.
    column->format_width = width > 0 ? width : 0;
    column->format_decimals = decimals > 0 ? decimals : 0;
    if (format_name == "$") {
        if (width <= 0) {
            *error = "character column " + column->name + " needs a width";
            return false;
        }
        column->kind = kBindKindCharacter;
        // The width of a character format is also the column's length, so $20. gives 20 and a
        // missing width is refused above. Numeric columns, dates and times included, take 8, the
        // size of a double.
        column->length = width;
    } else {
        column->kind = kBindKindNumeric;
        column->length = 8;
    }
    return true;
}

bool parse_number(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // The number must fill the whole text: 12x stops at the x and is refused, and so is a text in
    // which no number starts.
    return end != text.c_str() && *end == '\0';
}

// HH:MM:SS[.f] into its parts.
bool parse_clock(const std::string& text, int* hour, int* minute, double* second) {
    int consumed = 0;
    // %n stores how many characters were read but does not add to the result, so a full match
    // gives 3. 12:30:15 consumes 8 of 8 characters; with an x behind it the size is 9 and the text
    // is refused.
    if (std::sscanf(text.c_str(), "%d:%d:%lf%n", hour, minute, second, &consumed) != 3) return false;
    return static_cast<size_t>(consumed) == text.size();
}

bool parse_value(Host* host, const SuiteNewColumn& column, const std::string& text, SuiteValue* value,
                 std::string* error) {
    *value = SuiteValue{};
    // Comes before the test for missing values, so in a character column an empty field stays an
    // empty text and "." stays a dot.
    if (column.kind == kBindKindCharacter) {
        value->text = text;
        return true;
    }
    if (text.empty() || text == ".") {
        value->missing = true;
        return true;
    }
    bool ok = false;
    if (column.format == "DATE" || column.format == "DATETIME") {
        int year = 0, month = 0, day = 0, consumed = 0;
        // consumed marks where the date ends. In 2024-03-05 10:20:30 it is 10, so the blank must
        // be at index 10 and the clock starts at 11. A DATE column instead requires the text to
        // end there.
        ok = std::sscanf(text.c_str(), "%d-%d-%d%n", &year, &month, &day, &consumed) == 3;
        double date = 0;
        ok = ok && date_service<DateFromMdyFn>(host, kSvcDateFromMdy)(month, day, year, &date) == 0;
        if (ok && column.format == "DATE") {
            ok = static_cast<size_t>(consumed) == text.size();
            value->number = date;
        } else if (ok) {
            int hour = 0, minute = 0;
            double second = 0;
            // The size is compared first, so the index below is within the text; a datetime
            // without a clock part fails here.
            ok = static_cast<size_t>(consumed) < text.size() && text[static_cast<size_t>(consumed)] == ' ' &&
                 parse_clock(text.substr(static_cast<size_t>(consumed) + 1), &hour, &minute, &second) &&
                 date_service<DatetimeFromFn>(host, kSvcDatetimeFrom)(date, hour, minute, second, &value->number) ==
                     0;
        }
    } else if (column.format == "TIME") {
        int hour = 0, minute = 0;
        double second = 0;
        ok = parse_clock(text, &hour, &minute, &second) &&
             date_service<TimeFromFn>(host, kSvcTimeFrom)(hour, minute, second, &value->number) == 0;
    } else {
        // Any other format name, an empty one included, takes a plain number; only DATE, DATETIME
        // and TIME, matched exactly, are converted.
        ok = parse_number(text, &value->number);
    }
    if (!ok) *error = "value '" + text + "' of column " + column.name + " does not fit its format";
    return ok;
}

struct LoadArguments {
    TableArguments table;
    std::string file;
};

// TABLE FILE [--dsoptions "OPTIONS"]: the file is the second plain word.
bool load_arguments(ZelrunContext& ctx, LoadArguments* arguments, std::string* error) {
    std::vector<std::string> rest;
    int plain = 0;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // The option and its value move on as a pair, so the value is not counted as a plain word.
        if (a == "--dsoptions" && i + 1 < ctx.args.size()) {
            rest.push_back(a);
            rest.push_back(ctx.args[++i]);
        } else if (a.rfind("--", 0) != 0 && ++plain == 2) {
            // With T data.csv --dsoptions X, T is plain word 1 and goes to rest, data.csv is word
            // 2 and becomes the file, and rest ends as T --dsoptions X. A third plain word also
            // goes to rest.
            arguments->file = a;
        } else {
            rest.push_back(a);
        }
    }
    // zelrun_table_arguments works on ctx, so the list without the file name has to be put back
    // before the call.
    ctx.args = rest;
    if (!zelrun_table_arguments(ctx, true, &arguments->table, error)) return false;
    if (arguments->file.empty()) {
        *error = "needs a FILE.csv after the TABLE";
        return false;
    }
    return true;
}

}  // namespace

int zelrun_load(ZelrunContext& ctx) {
    std::string options;
    std::string error;
    LoadArguments arguments;
    if (!zelrun_take_library_options(ctx, &options, &error) || !load_arguments(ctx, &arguments, &error)) {
        std::fprintf(stderr, "zelrun load: %s\n", error.c_str());
        return 2;
    }
    std::ifstream file(arguments.file);
    if (!file) {
        std::fprintf(stderr, "zelrun load: %s cannot be read\n", arguments.file.c_str());
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    if (lines.empty()) {
        std::fprintf(stderr, "zelrun load: %s has no column line\n", arguments.file.c_str());
        return 2;
    }
    return zelrun_with_library(ctx, "load", &options, [&](SuiteEngine& engine, SuiteLibrary& library) {
        std::vector<std::string> fields;
        std::vector<SuiteNewColumn> columns;
        std::string problem;
        bool ok = split_line(lines[0], &fields);
        for (size_t i = 0; ok && i < fields.size(); ++i) {
            SuiteNewColumn column;
            ok = parse_column(ctx.host, fields[i], &column, &problem);
            columns.push_back(column);
        }
        std::vector<SuiteRow> rows;
        for (size_t n = 1; ok && n < lines.size(); ++n) {
            ok = split_line(lines[n], &fields);
            if (ok && fields.size() != columns.size()) {
                problem = "line " + std::to_string(n + 1) + " has " + std::to_string(fields.size()) + " values for " +
                          std::to_string(columns.size()) + " columns";
                ok = false;
            }
            SuiteRow row(columns.size());
            for (size_t i = 0; ok && i < columns.size(); ++i) ok = parse_value(ctx.host, columns[i], fields[i], &row[i], &problem);
            if (ok) rows.push_back(row);
        }
        if (!ok) {
            std::fprintf(stderr, "zelrun load: %s\n", problem.empty() ? "unbalanced quotes" : problem.c_str());
            return 2;
        }
        bool existed = false;
        Status s = suite_create_table(&engine, &library, arguments.table.table, arguments.table.dataset_options,
                                      columns, rows, &existed);
        // A note or warning (a bulk load's report) counts as done.
        if (s < 0) return zelrun_fail(ctx, s);
        if (s != 0) std::fprintf(stderr, "%s\n", suite_status_message(ctx.host, s).c_str());
        if (existed) {
            std::fprintf(stderr, "zelrun load: table %s exists already\n", arguments.table.table.c_str());
            return 1;
        }
        std::fprintf(stderr, "%zu rows loaded\n", rows.size());
        return 0;
    });
}
