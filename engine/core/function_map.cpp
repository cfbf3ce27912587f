// The rows of the SQL-function map that the engine knows by itself.
#include <cstring>

#include "engine/core/sql_functions.h"

namespace {

// The source form of a map row. It holds pointers to literals, while fill copies the characters
// into the fixed fields of SqlFunctionMapRow.
struct FunctionRow {
    const char* suite;
    const char* oracle;
    uint64_t bits;
    int32_t special;
    int32_t identity;
};

// The count must match the rows given: a missing row would be zero-filled and hand strlen a null
// pointer. LOG10 and LOG2 share Oracle's LOG, which takes the base as an argument, so the name
// alone is not enough; both carry special 1.
const FunctionRow kBaseRows[kSqlBaseFunctionCount] = {
    {"ABS", "ABS", 0, 0, 0},         {"ARCOS", "ACOS", 0, 0, 1},      {"ARSIN", "ASIN", 0, 0, 2},
    {"ATAN", "ATAN", 0, 0, 3},       {"CEIL", "CEIL", 0, 0, 4},       {"COS", "COS", 0, 0, 5},
    {"COSH", "COSH", 0, 0, 6},       {"DATETIME", "SYSDATE", kSqlFunctionNoArguments, 0, 7},
    {"EXP", "EXP", 0, 0, 8},         {"FLOOR", "FLOOR", 0, 0, 9},     {"LOG", "LN", 0, 0, 10},
    {"LOG10", "LOG", 0, 1, 11},      {"LOG2", "LOG", 0, 1, 12},       {"LOWCASE", "LOWER", 0, 0, 13},
    {"SIGN", "SIGN", 0, 0, 14},      {"SIN", "SIN", 0, 0, 15},        {"SINH", "SINH", 0, 0, 16},
    {"SOUNDEX", "SOUNDEX", 0, 0, 17}, {"SQRT", "SQRT", 0, 0, 18},     {"TAN", "TAN", 0, 0, 19},
    {"TANH", "TANH", 0, 0, 20},      {"TRIMN", "RTRIM", 0, 0, 21},    {"TRANSLATE", "TRANSLATE", 0, 1, 22},
    {"UPCASE", "UPPER", 0, 0, 23},   {"STRIP", "TRIM", 0, 0, 24},     {"BAND", "BITAND", 0, 0, 25},
    {"ATAN2", "ATAN2", 0, 0, 26},    {"STD", "STDDEV_SAMP", kSqlFunctionAggregate, 0, 27},
    {"VAR", "VAR_SAMP", kSqlFunctionAggregate, 0, 28},
};

// The identities continue from the base table at 29. Nine rows share the text EXTRACT, so only the
// suite name and the identity tell them apart.
const FunctionRow kExtractRows[kSqlExtractFunctionCount] = {
    {"COALESCE", "COALESCE", 0, 0, 29}, {"DAY", "EXTRACT", 0, 1, 30},       {"MONTH", "EXTRACT", 0, 1, 31},
    {"YEAR", "EXTRACT", 0, 1, 32},      {"HOUR", "EXTRACT", 0, 1, 33},      {"MINUTE", "EXTRACT", 0, 1, 34},
    {"SECOND", "EXTRACT", 0, 1, 35},    {"DTEXTDAY", "EXTRACT", 0, 1, 36},  {"DTEXTMONTH", "EXTRACT", 0, 1, 37},
    {"DTEXTYEAR", "EXTRACT", 0, 1, 38},
};

// orinit does not add these rows; they come in only through add_extended_functions.
const FunctionRow kExtendedRows[kSqlExtendedFunctionCount] = {
    {"DATEPART", "TRUNC", kSqlFunctionDate, 0, 39},
    {"DATE", "TRUNC(SYSDATE)", kSqlFunctionDate | kSqlFunctionNoArguments, 0, 40},
    {"TODAY", "TRUNC(SYSDATE)", kSqlFunctionDate | kSqlFunctionNoArguments, 0, 41},
    {"SUBSTR", "SUBSTR", 0, 0, 42},
    {"MOD", "MOD", 0, 0, 43},
    {"INDEX", "INSTR", 0, 0, 44},
    {"LENGTH", "LENGTH", 0, 0, 45},
    {"TRIM", "RTRIM", 0, 0, 46},
    {"TRANWRD", "REPLACE", 0, 0, 47},
};

// Writes only the named fields; the rows are zero-filled by their owner.
template <size_t N>
Status fill(int32_t first, SqlFunctionMapRow* rows, const FunctionRow (&table)[N]) {
    for (size_t i = 0; i < N; ++i) {
        // The table's rows land at first and upwards: with first = 29, the second extract row,
        // DAY, goes to rows[30].
        SqlFunctionMapRow& r = rows[first + static_cast<int32_t>(i)];
        const FunctionRow& f = table[i];
        size_t suite = std::strlen(f.suite);
        size_t oracle = std::strlen(f.oracle);
        // Copies no NUL and checks no size, so the text must fit the field, and a terminator
        // exists only if the row was zero-filled beforehand.
        std::memcpy(r.suite_name, f.suite, suite);
        r.suite_length = static_cast<int32_t>(suite);
        std::memcpy(r.oracle_text, f.oracle, oracle);
        r.oracle_length = static_cast<int32_t>(oracle);
        // Flags are added to those already in the row, whereas special and identity are replaced.
        r.bits |= f.bits;
        r.special = f.special;
        r.identity = f.identity;
    }
    return 0;
}

}  // namespace

// The caller's array must have room for first plus the whole table, because fill has no capacity
// to test against.
Status add_base_functions(int32_t first, SqlFunctionMapRow* rows) { return fill(first, rows, kBaseRows); }
Status add_extract_functions(int32_t first, SqlFunctionMapRow* rows) { return fill(first, rows, kExtractRows); }
Status add_extended_functions(int32_t first, SqlFunctionMapRow* rows) { return fill(first, rows, kExtendedRows); }
