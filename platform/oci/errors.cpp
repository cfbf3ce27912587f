// Oracle error texts, error slots and OCIErrorGet.
#include "errors.h"

#include <cstdio>
#include <cstring>

namespace zeloci {
namespace {

// Turns numeric Oracle error codes into full message texts, keeps the latest one in a handle's
// error slot, and hands it back to the client through OCIErrorGet. Codes are looked up in a fixed
// table, the insert is put into the template, and the result goes either into a slot or into an
// OraError value for code that holds no handle. SQLite failures join the same path after being
// mapped to an Oracle code. A slot holds one error, so a later one replaces the earlier, and the
// code here touches a slot's fields only under that slot's mutex.
struct OraMessage {
    sb4 code;
    const char* text;  // %s marks the insert
};

constexpr OraMessage kMessages[] = {
    {kOraUniqueViolated, "unique constraint (%s) violated"},
    {kOraResourceBusy, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {kOraInternal, "internal error code, arguments: [%s]"},
    {kOraInvalidSql, "invalid SQL statement"},
    {kOraInvalidDatatype, "invalid datatype"},
    {kOraInvalidIdentifier, "%s: invalid identifier"},
    {kOraMissingKeyword, "missing keyword"},
    {kOraMissingLeftParen, "missing left parenthesis"},
    {kOraMissingRightParen, "missing right parenthesis"},
    {kOraLengthTooLong, "specified length too long for its datatype"},
    {kOraInvalidCharacter, "invalid character"},
    {kOraTooManyValues, "too many values"},
    {kOraColumnAmbiguous, "column ambiguously defined"},
    {kOraMissingOption, "missing or invalid option"},
    {kOraFromNotFound, "FROM keyword not found where expected"},
    {kOraMissingSelect, "missing SELECT keyword"},
    {kOraInconsistentTypes, "inconsistent datatypes: expected %s"},
    {kOraNotProperlyEnded, "SQL command not properly ended"},
    {kOraMissingExpression, "missing expression"},
    {kOraTableNotFound, "table or view does not exist"},
    {kOraInvalidColumnNames, "invalid number of column names specified"},
    {kOraUserNotFound, "user '%s' does not exist"},
    {kOraBindInDdl, "bind variables not allowed for data definition operations"},
    {kOraKeysReferenced, "unique/primary keys in table referenced by foreign keys"},
    {kOraTruncateReferenced, "unique/primary keys in table referenced by enabled foreign keys"},
    {kOraIndexEnforcesKey, "cannot drop index used for enforcement of unique/primary key"},
    {kOraNotEnoughArguments, "not enough arguments for function"},
    {kOraIllegalArgument, "illegal argument for function"},
    {kOraOneLongColumn, "a table may contain only one column of type LONG"},
    {kOraTooManyArguments, "too many arguments for function"},
    {kOraNotEnoughValues, "not enough values"},
    {kOraNameInUse, "name is already used by an existing object"},
    {kOraDuplicateColumn, "duplicate column name"},
    {kOraIdentifierTooLong, "identifier is too long"},
    {kOraSynonymInvalid, "synonym translation is no longer valid"},
    {kOraFetchOutOfSequence, "fetch out of sequence"},
    {kOraNullPassword, "null password given; logon denied"},
    {kOraNotAllBound, "not all variables bound"},
    {kOraNotInSelectList, "variable not in select list"},
    {kOraArgumentCount, "invalid number of arguments"},
    {kOraGroupFunction, "group function is not allowed here"},
    {kOraResultColumnCount, "query block has incorrect number of result columns"},
    {kOraNotLoggedOn, "not logged on"},
    {kOraUserCancel, "user requested cancel of current operation"},
    {kOraInvalidLogon, "invalid username/password; logon denied"},
    {kOraNotAvailable, "ORACLE not available"},
    {kOraIllegalVariable, "illegal variable name/number"},
    {kOraCannotInsertNull, "cannot insert NULL into (%s)"},
    {kOraNoDataFound, "no data found"},
    {kOraNullFetched, "fetched column value is NULL"},
    {kOraTruncated, "fetched column value was truncated"},
    {kOraCannotUpdateToNull, "cannot update (%s) to NULL"},
    {kOraColumnListIndexed, "such column list already indexed"},
    {kOraInvalidRowid, "invalid ROWID"},
    {kOraIndexNotFound, "specified index does not exist"},
    {kOraPublicSynonymMissing, "public synonym to be dropped does not exist"},
    {kOraPrivateSynonymMissing, "private synonym to be dropped does not exist"},
    {kOraPrecisionTooLarge, "value larger than specified precision allowed for this column"},
    {kOraTransactionActive, "SET TRANSACTION must be first statement of transaction"},
    {kOraReadOnlyTransaction, "may not perform insert/delete/update operation inside a READ ONLY transaction"},
    {kOraInvalidHex, "invalid hex number"},
    {kOraDivisorZero, "divisor is equal to zero"},
    {kOraInvalidNumber, "invalid number"},
    {kOraZeroLengthColumn, "zero-length columns are not allowed"},
    {kOraFloatPrecisionOutOfRange, "floating point precision is out of range (1 to 126)"},
    {kOraPrecisionOutOfRange, "numeric precision specifier is out of range (1 to 38)"},
    {kOraScaleOutOfRange, "numeric scale specifier is out of range (-84 to 127)"},
    {kOraViewDmlIllegal, "data manipulation operation not legal on this view"},
    {kOraInvalidAlterOption, "invalid ALTER TABLE option"},
    {kOraMissingQuote, "missing double quote in identifier"},
    {kOraUnterminatedString, "quoted string not properly terminated"},
    {kOraLoopingSynonyms, "looping chain of synonyms"},
    {kOraDateFormatUnknown, "date format not recognized"},
    {kOraFormatPictureEnds, "date format picture ends before converting entire input string"},
    {kOraYearOutOfRange, "(full) year must be between -4713 and +9999, and not be 0"},
    {kOraInvalidMonth, "not a valid month"},
    {kOraInvalidDay, "day of month must be between 1 and last day of month"},
    {kOraHour12OutOfRange, "hour must be between 1 and 12"},
    {kOraHourOutOfRange, "hour must be between 0 and 23"},
    {kOraMinuteOutOfRange, "minutes must be between 0 and 59"},
    {kOraSecondOutOfRange, "seconds must be between 0 and 59"},
    {kOraNonNumeric, "a non-numeric character was found where a numeric was expected"},
    {kOraLiteralMismatch, "literal does not match format string"},
    {kOraIntervalInvalid, "the interval is invalid"},
    {kOraIntervalPrecisionTooSmall, "the leading precision of the interval is too small"},
    {kOraForUpdateNotAllowed, "cannot select FOR UPDATE from view with DISTINCT, GROUP BY, etc."},
    {kOraUnknownDbLink, "connection description for remote database not found"},
    {kOraUnknownPartition, "Specified partition does not exist"},
    {kOraSerializableUnavailable, "SERIALIZABLE is not available"},
    {kOraOnePrimaryKey, "table can have only one primary key"},
    {kOraKeyExists, "such unique or primary key already exists in the table"},
    {kOraNoMatchingKey, "no matching unique or primary key for this column-list"},
    {kOraCheckViolated, "check constraint (%s) violated"},
    {kOraParentKeyMissing, "integrity constraint (%s) violated - parent key not found"},
    {kOraChildRecordFound, "integrity constraint (%s) violated - child record found"},
    {kOraUnimplemented, "unimplemented feature"},
    {kOraEndOfChannel, "end-of-file on communication channel"},
    {kOraNotConnected, "not connected to ORACLE"},
    {kOraViewHasErrors, "view \"%s\" has errors"},
    {kOraPlsqlError, "line 1, column 7:\nPLS-00201: identifier '%s' must be declared"},
    {kOraCannotSerialize, "can't serialize access for this transaction"},
    {kOraNlsParameterInvalid, "invalid NLS parameter string used in SQL function"},
    {kOraUnknownConnectId, "TNS:could not resolve the connect identifier specified"},
    {kOraInvalidCharset, "invalid character set specified"},
    {kOraValueTooLarge, "value too large for column %s"},
    {kOraRenameCombined, "ALTER TABLE|INDEX RENAME may not be combined with other operations"},
    {kOraPartitionKeyOutside, "inserted partition key is outside specified partition"},
    {kOraTemporaryTableInUse, "attempt to create, alter or drop an index on temporary table already in use"},
    {kOraAlreadyAttached, "already connected to a server"},
    {kOraAlreadyAuthenticated, "user already authenticated"},
    {kOraIllegalAttribute, "illegal attribute type"},
    {kOraNeedAttach, "need explicit attach before authenticating a user"},
    {kOraZeroIterations, "iteration count is zero"},
    {kOraNoDescriptor, "no descriptor for this position"},
    {kOraStatementNotPrepared, "statement handle not prepared"},
    {kOraPasswordExpiresSoon, "the password will expire within %s days"},
    {kOraDatetimePrecisionOutOfRange, "datetime/interval precision is out of range"},
};

constexpr const char* kUnknownMessage = "message %s not found";

// Scans from the top and returns the first match, so a second row for the same code would never be
// reached. The null result is what makes ora_text switch to the fallback message.
const char* message_of(sb4 code) {
    for (const OraMessage& message : kMessages) {
        if (message.code == code) return message.text;
    }
    return nullptr;
}

}  // namespace

std::string ora_text(sb4 code, std::string_view insert) {
    char prefix[32];
    // Pads the code with zeros to five digits, so 54 gives "ORA-00054: ". parse_ora_message
    // depends on this fixed width.
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", static_cast<int>(code));
    const char* message = message_of(code);
    // Declared outside the if block because insert may become a view of this string and is read
    // later in the loop. In a narrower scope the view would dangle.
    std::string number;
    if (!message) {
        message = kUnknownMessage;
        number = std::to_string(code);
        // The caller's insert is dropped here in favour of the code, so an unlisted 99999 reads
        // "ORA-99999: message 99999 not found".
        insert = number;
    }
    std::string text(prefix);
    // Only the template is scanned, so a %s inside the insert itself is kept literally. With
    // insert "A.PK", code 1 becomes "ORA-00001: unique constraint (A.PK) violated"; an empty
    // insert leaves "()". Reading p[1] is in bounds because p[0] is not the terminator.
    for (const char* p = message; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            text.append(insert);
            ++p;
        } else {
            text += *p;
        }
    }
    text += '\n';
    return text;
}

void error_slot_set(ErrorSlot& slot, sb4 code, std::string_view insert) {
    // The text is built before the lock is taken, which keeps the locked part short. If building
    // it throws, the slot still holds its former error.
    std::string text = ora_text(code, insert);
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.set = true;
    slot.code = code;
    slot.text = std::move(text);
}

// Resets the code and text along with the flag, though OCIErrorGet decides by the flag alone
// whether there is anything to report.
void error_slot_clear(ErrorSlot& slot) {
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.set = false;
    slot.code = 0;
    slot.text.clear();
}

// The return value does not depend on err, so a caller can record an error and leave in one
// statement, even without a handle.
sword error_set(OCIError* err, sb4 code, std::string_view insert) {
    if (err) error_slot_set(err->error, code, insert);
    return OCI_ERROR;
}

// Stores a warning in the same slot and form as an error. Only the return value tells the two
// apart, and a warning overwrites an error recorded before it.
sword error_warn(OCIError* err, sb4 code, std::string_view insert) {
    if (err) error_slot_set(err->error, code, insert);
    return OCI_SUCCESS_WITH_INFO;
}

void error_clear(OCIError* err) {
    if (err) error_slot_clear(err->error);
}

// Stores the text unchanged, without a table lookup, prefix or added newline, so the caller must
// pass the finished form.
sword error_set_text(OCIError* err, sb4 code, std::string_view text) {
    if (err) {
        std::lock_guard<std::mutex> lock(err->error.mutex);
        err->error.set = true;
        err->error.code = code;
        err->error.text = std::string(text);
    }
    return OCI_ERROR;
}

OraError ora_error(sb4 code, std::string_view insert) { return {code, ora_text(code, insert)}; }

sword error_set(OCIError* err, const OraError& error) {
    // An OraError filled with only a code gets its text from the table here, with an empty insert.
    // A text already present wins, which preserves inserts and messages raised inside SQL
    // functions.
    if (error.text.empty()) return error_set(err, error.code);
    return error_set_text(err, error.code, error.text);
}

bool parse_ora_message(std::string_view message, OraError* out) {
    // Four characters for "ORA-", five digits, then a colon and a space: 4 + 5 + 2 = 11.
    constexpr size_t kPrefix = 11;  // "ORA-nnnnn: "
    // The length test must come first, since substr throws when its start lies past the end. On
    // any false return, out is left untouched.
    if (message.size() < kPrefix || message.substr(0, 4) != "ORA-" || message.substr(9, 2) != ": ") return false;
    sb4 code = 0;
    // Positions 4 to 8 hold the digits, so "ORA-01722: " gives 1722. Five digits reach at most
    // 99999, which cannot overflow the code.
    for (size_t i = 4; i < 9; ++i) {
        if (message[i] < '0' || message[i] > '9') return false;
        code = code * 10 + (message[i] - '0');
    }
    out->code = code;
    out->text = std::string(message);
    // Messages may arrive without the final newline that ora_text adds; this gives both the same
    // ending. back() is valid because the text has at least 11 characters.
    if (out->text.back() != '\n') out->text += '\n';
    return true;
}

OraError ora_error_from_sqlite(sqlite3* db, int rc) {
    OraError raised;
    // An Oracle message on the connection takes precedence over rc, because it names the exact
    // error. The message belongs to the connection's latest call, so this must run before another
    // SQLite call on db replaces it.
    if (db && parse_ora_message(sqlite3_errmsg(db), &raised)) return raised;
    // The low byte of an extended SQLite code is its primary code, so variants of one failure
    // share a case.
    switch (rc & 0xFF) {
        case SQLITE_INTERRUPT:
            return ora_error(kOraUserCancel);
        case SQLITE_BUSY:
            // Compares the whole rc, as masking would hide the difference: SQLITE_BUSY_SNAPSHOT is
            // 517, and 517 & 0xFF is 5, plain SQLITE_BUSY. A stale read snapshot is a
            // serialization failure, not a wait for a lock.
            if (rc == SQLITE_BUSY_SNAPSHOT) return ora_error(kOraCannotSerialize);
            return ora_error(kOraResourceBusy);
        case SQLITE_LOCKED:
            return ora_error(kOraResourceBusy);
        default:
            break;
    }
    std::string detail = "sqlite " + std::to_string(rc);
    // The template already supplies the outer brackets, so this closes the first and opens a
    // second. The result reads like "arguments: [sqlite 1], [no such table: T]".
    if (db) detail += "], [" + std::string(sqlite3_errmsg(db));
    return ora_error(kOraInternal, detail);
}

sword error_from_sqlite(OCIError* err, sqlite3* db, int rc) { return error_set(err, ora_error_from_sqlite(db, rc)); }

}  // namespace zeloci

using namespace zeloci;

// Reads the last error of an error handle (type 2) or an environment
// (type 1). Only record 1 exists; OCI_NO_DATA when nothing is recorded.
ZELOCI_API sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp,
                             ub4 bufsiz, ub4 type) {
    // The wrapper turns an exception into OCI_ERROR, so none crosses the C interface.
    return guarded([&]() -> sword {
        ErrorSlot* slot = nullptr;
        if (type == OCI_HTYPE_ERROR) {
            OCIError* err = find_handle<OCIError>(hndlp, OCI_HTYPE_ERROR);
            if (!err) return OCI_INVALID_HANDLE;
            slot = &err->error;
        } else if (type == OCI_HTYPE_ENV) {
            OCIEnv* env = find_handle<OCIEnv>(hndlp, OCI_HTYPE_ENV);
            if (!env) return OCI_INVALID_HANDLE;
            slot = &env->error;
        } else {
            return OCI_INVALID_HANDLE;
        }
        // Held until the return, so the code and the text copied out belong to the same error even
        // if another thread records a new one.
        std::lock_guard<std::mutex> lock(slot->mutex);
        // A caller that loops over record numbers stops at 2 through this result. The output
        // arguments are not written in that case, and reading does not clear the slot, so record 1
        // can be read again.
        if (recordno != 1 || !slot->set) return OCI_NO_DATA;
        if (errcodep) *errcodep = slot->code;
        // A zero bufsiz must be kept out, because bufsiz - 1 is unsigned and would wrap to a huge
        // length.
        if (bufp && bufsiz > 0) {
            // Leaves one byte for the terminator: with bufsiz 10 and a 40-byte text, 9 bytes are
            // copied and bufp[9] becomes NUL. The length counts bytes, not characters.
            size_t length = slot->text.size() < bufsiz - 1 ? slot->text.size() : bufsiz - 1;
            std::memcpy(bufp, slot->text.data(), length);
            bufp[length] = '\0';
        }
        (void)sqlstate;
        return OCI_SUCCESS;
    });
}
