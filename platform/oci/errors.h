// Oracle errors as the library reports them: numbers, texts of the form
// "ORA-%05d: text\n", and the error slots of error and environment handles.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "handles.h"

namespace zeloci {

constexpr sb4 kOraUniqueViolated = 1;
constexpr sb4 kOraResourceBusy = 54;
constexpr sb4 kOraInternal = 600;
constexpr sb4 kOraInvalidSql = 900;
constexpr sb4 kOraInvalidDatatype = 902;
constexpr sb4 kOraInvalidIdentifier = 904;
constexpr sb4 kOraMissingKeyword = 905;
constexpr sb4 kOraMissingLeftParen = 906;
constexpr sb4 kOraMissingRightParen = 907;
constexpr sb4 kOraLengthTooLong = 910;
constexpr sb4 kOraInvalidCharacter = 911;
constexpr sb4 kOraTooManyValues = 913;
constexpr sb4 kOraColumnAmbiguous = 918;
constexpr sb4 kOraMissingOption = 922;
constexpr sb4 kOraFromNotFound = 923;
constexpr sb4 kOraMissingSelect = 928;
constexpr sb4 kOraInconsistentTypes = 932;
constexpr sb4 kOraNotProperlyEnded = 933;
constexpr sb4 kOraMissingExpression = 936;
constexpr sb4 kOraTableNotFound = 942;
constexpr sb4 kOraInvalidColumnNames = 1730;
constexpr sb4 kOraUserNotFound = 1918;
constexpr sb4 kOraBindInDdl = 1027;
constexpr sb4 kOraKeysReferenced = 2449;
constexpr sb4 kOraTruncateReferenced = 2266;
constexpr sb4 kOraIndexEnforcesKey = 2429;
constexpr sb4 kOraNotEnoughArguments = 938;
constexpr sb4 kOraIllegalArgument = 1760;
constexpr sb4 kOraOneLongColumn = 1754;
constexpr sb4 kOraTooManyArguments = 939;
constexpr sb4 kOraNotEnoughValues = 947;
constexpr sb4 kOraNameInUse = 955;
constexpr sb4 kOraDuplicateColumn = 957;
constexpr sb4 kOraIdentifierTooLong = 972;
constexpr sb4 kOraSynonymInvalid = 980;
constexpr sb4 kOraFetchOutOfSequence = 1002;
constexpr sb4 kOraNullPassword = 1005;
constexpr sb4 kOraNotAllBound = 1008;
constexpr sb4 kOraNotInSelectList = 1007;
constexpr sb4 kOraArgumentCount = 909;
constexpr sb4 kOraGroupFunction = 934;
constexpr sb4 kOraResultColumnCount = 1789;
constexpr sb4 kOraNotLoggedOn = 1012;
constexpr sb4 kOraUserCancel = 1013;
constexpr sb4 kOraInvalidLogon = 1017;
constexpr sb4 kOraNotAvailable = 1034;
constexpr sb4 kOraIllegalVariable = 1036;
constexpr sb4 kOraCannotInsertNull = 1400;
constexpr sb4 kOraNoDataFound = 1403;
constexpr sb4 kOraNullFetched = 1405;
constexpr sb4 kOraTruncated = 1406;
constexpr sb4 kOraCannotUpdateToNull = 1407;
constexpr sb4 kOraColumnListIndexed = 1408;
constexpr sb4 kOraInvalidRowid = 1410;
constexpr sb4 kOraIndexNotFound = 1418;
constexpr sb4 kOraPublicSynonymMissing = 1432;
constexpr sb4 kOraPrivateSynonymMissing = 1434;
constexpr sb4 kOraPrecisionTooLarge = 1438;
constexpr sb4 kOraTransactionActive = 1453;
constexpr sb4 kOraReadOnlyTransaction = 1456;
constexpr sb4 kOraInvalidHex = 1465;
constexpr sb4 kOraDivisorZero = 1476;
constexpr sb4 kOraInvalidNumber = 1722;
constexpr sb4 kOraZeroLengthColumn = 1723;
constexpr sb4 kOraFloatPrecisionOutOfRange = 1724;
constexpr sb4 kOraPrecisionOutOfRange = 1727;
constexpr sb4 kOraScaleOutOfRange = 1728;
constexpr sb4 kOraViewDmlIllegal = 1732;
constexpr sb4 kOraInvalidAlterOption = 1735;
constexpr sb4 kOraMissingQuote = 1740;
constexpr sb4 kOraUnterminatedString = 1756;
constexpr sb4 kOraLoopingSynonyms = 1775;
constexpr sb4 kOraDateFormatUnknown = 1821;
constexpr sb4 kOraFormatPictureEnds = 1830;
constexpr sb4 kOraYearOutOfRange = 1841;
constexpr sb4 kOraInvalidMonth = 1843;
constexpr sb4 kOraInvalidDay = 1847;
constexpr sb4 kOraHour12OutOfRange = 1849;
constexpr sb4 kOraHourOutOfRange = 1850;
constexpr sb4 kOraMinuteOutOfRange = 1851;
constexpr sb4 kOraSecondOutOfRange = 1852;
constexpr sb4 kOraNonNumeric = 1858;
constexpr sb4 kOraLiteralMismatch = 1861;
constexpr sb4 kOraIntervalInvalid = 1867;
constexpr sb4 kOraIntervalPrecisionTooSmall = 1873;
constexpr sb4 kOraForUpdateNotAllowed = 2014;
constexpr sb4 kOraUnknownDbLink = 2019;
constexpr sb4 kOraUnknownPartition = 2149;
constexpr sb4 kOraSerializableUnavailable = 2178;
constexpr sb4 kOraOnePrimaryKey = 2260;
constexpr sb4 kOraKeyExists = 2261;
constexpr sb4 kOraNoMatchingKey = 2270;
constexpr sb4 kOraCheckViolated = 2290;
constexpr sb4 kOraParentKeyMissing = 2291;
constexpr sb4 kOraChildRecordFound = 2292;
constexpr sb4 kOraUnimplemented = 3001;
constexpr sb4 kOraEndOfChannel = 3113;
constexpr sb4 kOraNotConnected = 3114;
constexpr sb4 kOraViewHasErrors = 4063;
constexpr sb4 kOraPlsqlError = 6550;
constexpr sb4 kOraCannotSerialize = 8177;
constexpr sb4 kOraNlsParameterInvalid = 12702;
constexpr sb4 kOraUnknownConnectId = 12154;
constexpr sb4 kOraInvalidCharset = 12715;
constexpr sb4 kOraValueTooLarge = 12899;
constexpr sb4 kOraRenameCombined = 14047;
constexpr sb4 kOraPartitionKeyOutside = 14401;
constexpr sb4 kOraTemporaryTableInUse = 14452;
constexpr sb4 kOraAlreadyAttached = 24309;
constexpr sb4 kOraAlreadyAuthenticated = 24313;
constexpr sb4 kOraIllegalAttribute = 24315;
constexpr sb4 kOraNeedAttach = 24327;
constexpr sb4 kOraZeroIterations = 24333;
constexpr sb4 kOraNoDescriptor = 24334;
constexpr sb4 kOraStatementNotPrepared = 24337;
constexpr sb4 kOraPasswordExpiresSoon = 28002;
constexpr sb4 kOraDatetimePrecisionOutOfRange = 30088;

// An error as a value, for routines that do not hold an error handle.
struct OraError {
    sb4 code = 0;
    std::string text;  // full text; empty: the code's own message
};

// The full text of an error: "ORA-%05d: " + message (with the insert in
// place of %s) + "\n".
std::string ora_text(sb4 code, std::string_view insert = {});

void error_slot_set(ErrorSlot& slot, sb4 code, std::string_view insert = {});
void error_slot_clear(ErrorSlot& slot);

// Record an error on an error handle (which may be null: nothing is kept).
sword error_set(OCIError* err, sb4 code, std::string_view insert = {});         // OCI_ERROR
sword error_warn(OCIError* err, sb4 code, std::string_view insert = {});        // OCI_SUCCESS_WITH_INFO
void error_clear(OCIError* err);
// Records an error whose full text is already made ("ORA-%05d: ...\n").
sword error_set_text(OCIError* err, sb4 code, std::string_view text);

OraError ora_error(sb4 code, std::string_view insert = {});
sword error_set(OCIError* err, const OraError& error);

// An "ORA-nnnnn: text" message (as the library's SQL functions raise them)
// as an error: true when `message` has that form.
bool parse_ora_message(std::string_view message, OraError* out);

// The Oracle error for an SQLite failure on a session's connection.
OraError ora_error_from_sqlite(sqlite3* db, int rc);
sword error_from_sqlite(OCIError* err, sqlite3* db, int rc);

// Runs an exported call body; no exception ever leaves the library.
template <typename Body>
sword guarded(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return OCI_ERROR;
    }
}

}  // namespace zeloci
