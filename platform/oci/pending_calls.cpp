// Weak stand-ins for statement calls whose real definitions are still being
// written; each real definition overrides its weak twin at link time.
#include "platform/oci/oci.h"

// The weak attribute lets the library link while a strong definition is absent, and a strong one
// of the same name replaces the stub without a duplicate-symbol error. With a static archive, a
// weak definition already satisfies the symbol, so the linker does not pull in the member holding
// the real one for that symbol alone.
#define ZELOCI_PENDING ZELOCI_API __attribute__((weak))

// The stub reads no argument and records nothing in the error handle, so the status is the
// caller's sole sign that the statement was not prepared.
ZELOCI_PENDING sword OCIStmtPrepare(OCIStmt*, OCIError*, const OraText*, ub4, ub4, ub4) { return OCI_INVALID_HANDLE; }
ZELOCI_PENDING sword OCIStmtExecute(OCISvcCtx*, OCIStmt*, OCIError*, ub4, ub4, const OCISnapshot*, OCISnapshot*, ub4) {
    return OCI_INVALID_HANDLE;
}
ZELOCI_PENDING sword OCIStmtFetch2(OCIStmt*, OCIError*, ub4, ub2, sb4, ub4) { return OCI_INVALID_HANDLE; }
ZELOCI_PENDING sword OCIDefineByPos(OCIStmt*, OCIDefine**, OCIError*, ub4, void*, sb4, ub2, void*, ub2*, ub2*, ub4) {
    return OCI_INVALID_HANDLE;
}
ZELOCI_PENDING sword OCIDefineArrayOfStruct(OCIDefine*, OCIError*, ub4, ub4, ub4, ub4) { return OCI_INVALID_HANDLE; }
ZELOCI_PENDING sword OCIBindByName(OCIStmt*, OCIBind**, OCIError*, const OraText*, sb4, void*, sb4, ub2, void*, ub2*,
                                   ub2*, ub4, ub4*, ub4) {
    return OCI_INVALID_HANDLE;
}
ZELOCI_PENDING sword OCIBindArrayOfStruct(OCIBind*, OCIError*, ub4, ub4, ub4, ub4) { return OCI_INVALID_HANDLE; }
// The output pointers stay unwritten here and in the getters below, so a caller must check the
// status before reading its year, month or day variables.
ZELOCI_PENDING sword OCIDateTimeGetDate(void*, OCIError*, const OCIDateTime*, sb2*, ub1*, ub1*) {
    return OCI_INVALID_HANDLE;
}
ZELOCI_PENDING sword OCIDateTimeGetTime(void*, OCIError*, OCIDateTime*, ub1*, ub1*, ub1*, ub4*) {
    return OCI_INVALID_HANDLE;
}
ZELOCI_PENDING sword OCIIntervalGetYearMonth(void*, OCIError*, sb4*, sb4*, const OCIInterval*) {
    return OCI_INVALID_HANDLE;
}
ZELOCI_PENDING sword OCIIntervalGetDaySecond(void*, OCIError*, sb4*, sb4*, sb4*, sb4*, sb4*, const OCIInterval*) {
    return OCI_INVALID_HANDLE;
}
ZELOCI_PENDING sword OCIIntervalFromText(void*, OCIError*, const OraText*, size_t, OCIInterval*) {
    return OCI_INVALID_HANDLE;
}
