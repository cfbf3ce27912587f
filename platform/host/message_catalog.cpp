// The host's message catalogue: one text per (message set, number). Texts
// use the host's directives; inserts and values take them in order.
#include <algorithm>
#include <cstdint>

#include "platform/host/host_state.h"

namespace {

// Turns a (message set, number) pair into a constant text by binary search over one table that is
// fixed at compile time. The table must rise strictly by set and number, and a check run by the
// compiler stops the build when a row is out of place or repeated. The lookup returns a pointer
// into the table's own texts, not a copy, and gives one shared text for part of the numbers of
// sets 75 and 578. A pair without any text gives null, which the caller has to handle. Nothing
// here changes at run time, so the lookup needs no lock.
struct CatalogEntry {
    // First sort key. The field has 16 bits while host_catalog_text takes 32-bit values; the
    // comparison widens the field and does not cut the key, so set 65611 (65536 + 75) is not
    // mistaken for set 75.
    uint16_t set;
    // Second sort key, with a meaning only inside its set: number 21 stands in sets 1, 7 and 12
    // with three different texts.
    uint16_t number;
    // A string literal, so the pointer can be handed out without a copy and must not be freed. The
    // directives in it fix how many inserts or values the issuing code supplies and of which kind;
    // changing %s to %d, or the order of two directives, means changing that code as well.
    const char* text;
};

// Sorted by set, then number.
constexpr CatalogEntry kCatalog[] = {
    // Set 0: codes below the first message set.
    {0, 1016, "The engine vector could not be allocated."},

    // Set 1: the host kernel.
    {1, 1, "End of data."},
    {1, 3, "Out of memory."},
    {1, 5, "A fatal error stopped the task."},
    {1, 11, "The request is not supported."},
    {1, 20, "Module %s was not found in the module directory."},
    {1, 21, "Module name \"%s\" is not allowed."},
    {1, 22, "Module %s is not a valid module image."},
    {1, 23, "Module %s is not loaded."},
    {1, 24, "No interface is registered under this identifier."},
    {1, 25, "The handle is not one the host gave out."},
    {1, 26, "Engine %s could not be created; the log holds the reason."},
    {1, 27, "The message is not in the catalogue."},
    {1, 28, "The lock is not held."},
    {1, 29, "The lock is already held by this thread."},
    {1, 30, "The text could not be converted between encodings."},
    {1, 31, "The converted text does not fit its destination."},
    {1, 32, "The date or time is not valid."},
    {1, 33, "The text is not a number."},
    {1, 34, "The number is too large."},
    {1, 35, "The stored password is not in the host's form."},
    {1, 36, "The file reference is not assigned."},
    {1, 37, "File %s could not be opened."},
    {1, 38, "Writing to the file failed."},
    {1, 39, "Reading from the file failed."},
    {1, 40, "File %s could not be deleted."},
    {1, 41, "The command behind the pipe failed."},
    {1, 42, "The command behind the pipe completed with warnings."},
    {1, 43, "The stream ended before the bytes asked for."},

    // Set 2: write continuation.
    {2, 9, "One record was written; write the rest again."},

    // Set 4: numbers in fields.
    {4, 13, "The number does not fit its field."},

    // Set 7: option checks.
    {7, 21, "No request was given."},
    {7, 22, "The option is not allowed here."},
    {7, 23, "The option's value is not accepted."},

    // Set 12: system options.
    {12, 21, "The system option is not set."},

    // Set 75: the engine.
    {75, 3, "ORACLE connection error: %s"},
    {75, 4, "ORACLE commit failed: %s"},
    {75, 5, "ORACLE prepare error: %s SQL statement: %s"},
    {75, 6, "ORACLE describe of the row identifier failed: %s"},
    {75, 7, "ORACLE statement could not be set up: %s"},
    {75, 8, "ORACLE fetch error: %s"},
    {75, 10, "ORACLE statement could not be released: %s"},
    {75, 11, "The engine was loaded without a client layer; it cannot connect."},
    {75, 12, "ORACLE error: %s"},
    {75, 14, "ORACLE bind failed: %s"},
    {75, 15, "ORACLE logoff failed: %s"},
    {75, 16, "A date value has no known date class."},
    {75, 19, "Column %s was not found."},
    {75, 20, "ORACLE update or delete failed: %s"},
    {75, 24, "ORACLE rollback failed: %s"},
    {75, 25, "The loaded column %s is longer than column %s of the table; values may be cut."},
    {75, 26, "The type of column %s does not match the table."},
    {75, 27, "SERIALIZABLE isolation cannot be used with these options."},
    {75, 29, "PATH is longer than %d bytes; it is not used."},
    {75, 30, "PATH holds BUFFSIZE without a comma before it."},
    {75, 31, "The BUFFSIZE setting in PATH has no equals sign."},
    {75, 32, "LONG, LONG RAW, CLOB and BLOB columns cannot be used in this mode."},
    {75, 33, "The number of columns written does not match the number of values bound."},
    {75, 34, "This option needs CONNECTION=UNIQUE."},
    {75, 35, "READ_ISOLATION_LEVEL=SERIALIZABLE needs CONNECTION=UNIQUE."},
    {75, 36, "ROW read locks need a connection of their own (CONNECTION=UNIQUE)."},
    {75, 37, "The length in a DBZELTYPE CHAR type is not a number."},
    {75, 38, "Column %s: DBZELTYPE type %s is not recognised."},
    {75, 40, "Column %s is neither DATE nor TIMESTAMP; a date DBZELTYPE is not allowed."},
    {75, 41, "Column %s is DATE or TIMESTAMP; a CHAR DBZELTYPE is not allowed."},
    {75, 42, "BL_LOAD_METHOD=INSERT cannot load a table that exists."},
    {75, 43, "BL_LOAD_METHOD must be INSERT for a table created by this load."},
    {75, 46, "Column %s has a type that cannot be loaded."},
    {75, 47, "ORACLE commit failed: %s"},
    {75, 48, "SQL*Loader has run; its log is %s."},
    {75, 49, "Writing to or reading from SQL*Loader failed."},
    {75, 50, "No rows were updated or deleted."},
    {75, 51, "SQL*Loader completed with warnings; its log is %s."},
    {75, 52, "ORACLE connected with information: %s"},
    {75, 79, "Module %s could not be loaded: %s"},
    {75, 82, "Path"},
    {75, 83, "Enter the Oracle connect identifier."},
    {75, 84, "The row buffer would be larger than 2147483647 bytes."},
    {75, 85, "The statement touched no row."},
    {75, 86, "Schema: "},
    {75, 87, "ORACLE library information"},
    {75, 88, "The Oracle environment could not be created."},
    {75, 89, "Fractions of a second beyond 9 decimal places are not supported."},
    {75, 91, "ORACLE direct-path load failed: %s"},
    {75, 122, "Table %s exists already and APPEND is not set."},
    {75, 125, "Column %s of the table cannot take the loaded column's type."},
    {75, 126, "No column of table %s matches a loaded column."},
    {75, 133, "Option %s is used only in a pass-through CONNECT; it is ignored."},
    {75, 1093, "Thread %d: the statement run after the read failed: %s"},
    {75, 1094, "Thread %d: logoff failed: %s"},
    {75, 1095, "Oracle client version %d.%d.%d is older than 11 and not supported."},
    {75, 1096, "The value of %s is longer than 8 characters: %s"},
    {75, 1097, "The Oracle client library %s could not be loaded."},
    {75, 1098, "The Oracle client library has no routine %s."},

    // Set 204: formats.
    {204, 1, "Format %s was not found."},
    {204, 2, "The width of %s %s is out of range."},
    {204, 3, "The decimals of %s %s are out of range."},
    {204, 4, "The decimals of %s %s must be less than its width."},
    {204, 5, "format"},
    {204, 6, "informat"},
    {204, 7, "%s is not a valid format."},
    {204, 8, "The format cannot write a number."},

    // Set 578: shared with ZELGATE.
    {578, 8, "A keyword could not be converted into the DBMS encoding."},
    {578, 42, "The column format is not accepted."},
    {578, 44, "The login window was cancelled."},
    {578, 50, "Column number %d is beyond the columns of the table."},
    {578, 54, "No column can split the read among threads."},
    {578, 57, "The table has no partitions to split the read among threads."},
    {578, 59, "User"},
    {578, 60, "Enter the Oracle user name."},
    {578, 61, "Password"},
    {578, 62, "Enter the password of the Oracle user."},
    {578, 70, "A read without a table name needs READ_LOCK_TYPE=NOLOCK."},
    {578, 71, "A column of the index is not in the table."},
    {578, 76, "No SCHEMA was given; the user's own schema is used."},
    {578, 120, "The operating-system command could not be run."},
    {578, 149, "DBZELTYPE names column %s, which the table does not have; it is ignored."},
    {578, 150, "The host knows no encoding named %*s."},
    {578, 151, "Encoding %*s has no Oracle character set."},
    {578, 152, "A name or version text could not be converted."},
    {578, 169, "No transcoder is available (%s %s)."},
    {578, 170, "ORACLE prepare error: %s SQL statement: %s"},
    {578, 180, "Option %s is not known here."},
    {578, 181, "Option %s needs a value."},
    {578, 182, "The value of option %s is not valid."},
    {578, 183, "The value of option %s is not closed by its quote or parenthesis."},
    {578, 184, "There is no option set for option %s."},
    {578, 190, "No connection number is free for the library."},
    {578, 191, "The library is not assigned."},
    {578, 192, "The SQL-function list was not found."},
    {578, 193, "A row of the SQL-function list is not valid."},
    {578, 194, "The login window has no such field."},

    // Set 2040: platform threads.
    {2040, 2, "The exception handler could not be registered."},
    {2040, 6, "The wait timed out."},
    {2040, 9, "There is no platform thread object."},
    {2040, 100, "No row remains."},

    // Set 2045: encodings.
    {2045, 9, "There is no such encoding."},
};

// Compares each row with the one before it. It is constexpr so that the static_assert below can
// run it during the build, which leaves no cost for the lookup at run time.
constexpr bool catalog_sorted() {
    // Starts at 1 so that row i - 1 exists; a table with a single row passes without a comparison.
    for (size_t i = 1; i < sizeof kCatalog / sizeof kCatalog[0]; ++i) {
        const CatalogEntry& a = kCatalog[i - 1];
        const CatalogEntry& b = kCatalog[i];
        // Equal pairs count as unsorted too, since the search would find only the first of them
        // and the second text could not be reached. {12, 21} followed by {75, 3} passes because
        // the set rises; {75, 12} followed by {75, 11} or by another {75, 12} does not.
        if (a.set > b.set || (a.set == b.set && a.number >= b.number)) return false;
    }
    return true;
}
// A new row goes to its sorted place and not simply to the end of its set: {75, 21} would belong
// between {75, 20} and {75, 24}. Without this check a misplaced row would build, and the search
// would then miss some rows that are in the table.
static_assert(catalog_sorted(), "the catalogue must stay sorted for the binary search");

}  // namespace

// The message services react to a null result in two ways: those that build a message fall back to
// a text showing the status, and those that hand out the raw text return kStatusNoSuchMessage.
const char* host_catalog_text(uint32_t set, uint32_t number) {
    const CatalogEntry* begin = std::begin(kCatalog);
    const CatalogEntry* end = std::end(kCatalog);
    // lower_bound gives the first row that is not less than the key, which need not be a match:
    // {75, 9} has no row, so the search stops at {75, 10}.
    const CatalogEntry* found = std::lower_bound(begin, end, std::pair<uint32_t, uint32_t>(set, number),
                                                 [](const CatalogEntry& e, const std::pair<uint32_t, uint32_t>& key) {
                                                     // Has to order rows just as catalog_sorted does, by
                                                     // set first and by number only within the same set.
                                                     // If the two differed, the build check would no
                                                     // longer vouch for this search.
                                                     return e.set < key.first ||
                                                            (e.set == key.first && e.number < key.second);
                                                 });
    // The test against end comes first because end must not be read; a key above the last row,
    // such as {2045, 10}, stops there. A row of the table wins over the shared option text below:
    // {75, 1093} gives its own thread message, while {75, 1099} has no row and gets the shared
    // one.
    if (found != end && found->set == set && found->number == number) return found->text;
    // Option tables carry message numbers of their own from 1000 on; each
    // refusal names the option as its one insert.
    if ((set == 75 || set == 578) && number >= 1000 && number < 1200) return "The value of option %s is not accepted.";
    // Reached by pairs that have no row and lie outside the shared range, for example {75, 9} or
    // {578, 1200}.
    return nullptr;
}
