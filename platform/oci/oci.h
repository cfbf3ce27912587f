// Public interface of the zeloci client library: the OCI calls the client
// layer makes, with their constant values, over an embedded database.
//
// Written for this project; it holds only the names and numbers the client
// layer relies on. Handles are opaque to callers.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(ZELOCI_BUILDING_LIBRARY)
// C linkage keeps the exported names unmangled, so callers can link or look them up by plain name.
// The attribute keeps them visible even when the library is built with hidden symbols by default.
#define ZELOCI_API extern "C" __attribute__((visibility("default")))
#else
#define ZELOCI_API extern "C"
#endif

// ---- Scalar types --------------------------------------------------------

typedef uint8_t ub1;
typedef int8_t sb1;
typedef uint16_t ub2;
typedef int16_t sb2;
typedef uint32_t ub4;
typedef int32_t sb4;
typedef uint64_t ub8;
typedef int64_t sb8;
// Return codes need a signed type, since failures such as OCI_INVALID_HANDLE are negative.
typedef int32_t sword;
typedef uint32_t uword;
// The three text names are one type, so they mix without casts, but a char pointer still needs
// one. A member or parameter called text hides this typedef in its own scope.
typedef unsigned char text;
typedef unsigned char OraText;
typedef unsigned char oratext;
typedef void dvoid;

// ---- Opaque handles and descriptors ----------------------------------------

struct OCIEnv;
// These stay incomplete for callers, who can only pass pointers. The separate types catch mix-ups
// at compile time, except where a call takes void pointers; there the type number is checked at
// run time.
struct OCIError;
struct OCISvcCtx;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIServer;
struct OCISession;
struct OCITrans;
struct OCIParam;
struct OCIDateTime;
struct OCIInterval;
struct OCIRowid;
struct OCIDirPathCtx;
struct OCIDirPathColArray;
struct OCIDirPathStream;
// No type number below stands for a snapshot, so OCIHandleAlloc cannot make one. It appears only
// as a pointer in OCIStmtExecute.
struct OCISnapshot;

// ---- Return codes --------------------------------------------------------

constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
// End of data is positive, so a test for negative codes does not take it for a failure.
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
// The allocation calls also return this for a null output pointer, for an unknown type and for a
// kind that callers may not allocate. Running out of extra memory gives OCI_ERROR instead.
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_CONTINUE = -24200;

// ---- Modes and flags -----------------------------------------------------

constexpr ub4 OCI_DEFAULT = 0x0;
constexpr ub4 OCI_THREADED = 0x1;
constexpr ub4 OCI_OBJECT = 0x2;
// Values are unique only within one parameter. This one equals OCI_THREADED but goes in the
// language argument of OCIStmtPrepare, not in a mode.
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
// This has the same value as OCI_TRANS_READONLY. One is an execute mode and the other a
// transaction flag, so they must not be swapped or combined.
constexpr ub4 OCI_PARSE_ONLY = 0x100;
constexpr ub2 OCI_FETCH_NEXT = 2;
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_CRED_EXT = 2;
constexpr ub4 OCI_TRANS_READONLY = 0x100;
constexpr ub4 OCI_TRANS_SERIALIZABLE = 0x400;
// Statement types (OCI_ATTR_STMT_TYPE), known after prepare.
constexpr ub2 OCI_STMT_UNKNOWN = 0;
// These numbers are not the function codes below: 4 means INSERT here and SELECT there. Compare a
// value only with constants of its own group.
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_UPDATE = 2;
constexpr ub2 OCI_STMT_DELETE = 3;
constexpr ub2 OCI_STMT_INSERT = 4;
constexpr ub2 OCI_STMT_CREATE = 5;
constexpr ub2 OCI_STMT_DROP = 6;
constexpr ub2 OCI_STMT_ALTER = 7;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;
constexpr ub2 OCI_STMT_CALL = 10;
constexpr ub2 OCI_STMT_MERGE = 16;

// SQL function codes (OCI_ATTR_SQLFNCODE), known after execute.
constexpr ub2 OCI_FNCODE_INSERT = 3;
constexpr ub2 OCI_FNCODE_SELECT = 4;
constexpr ub2 OCI_FNCODE_UPDATE = 5;
constexpr ub2 OCI_FNCODE_DELETE = 9;

// Character-set forms (OCI_ATTR_CHARSET_FORM).
constexpr ub1 SQLCS_IMPLICIT = 1;
constexpr ub1 SQLCS_NCHAR = 2;
constexpr ub1 OCI_DIRPATH_COL_COMPLETE = 0;
constexpr ub1 OCI_DIRPATH_COL_NULL = 1;
// Index maintenance of a direct-path load (OCI_ATTR_DIRPATH_SKIPINDEX_METHOD).
constexpr ub1 OCI_DIRPATH_INDEX_MAINT_SKIP_UNUSABLE = 2;
constexpr ub1 OCI_DIRPATH_INDEX_MAINT_DONT_SKIP_UNUSABLE = 3;
constexpr ub1 OCI_DIRPATH_INDEX_MAINT_SKIP_ALL = 4;

// ---- Handle and descriptor types -----------------------------------------

constexpr ub4 OCI_HTYPE_ENV = 1;
// Real types start at 1, which leaves 0 free for kMadeByLibrary in the kind table.
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
// Binds and defines come from OCIBindByName and OCIDefineByPos. OCIHandleAlloc and OCIHandleFree
// both refuse them, and they go away with their statement.
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_HTYPE_TRANS = 10;
constexpr ub4 OCI_HTYPE_DIRPATH_CTX = 14;
// Column arrays and streams are allocated under a direct path context, not under the environment.
// Passing the environment as parent gives OCI_INVALID_HANDLE.
constexpr ub4 OCI_HTYPE_DIRPATH_COLUMN_ARRAY = 15;
constexpr ub4 OCI_HTYPE_DIRPATH_STREAM = 16;

// Descriptor types share one lookup table with handle types, so a new number must not repeat one
// from either group.
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_ROWID = 54;
constexpr ub4 OCI_DTYPE_INTERVAL_YM = 62;
constexpr ub4 OCI_DTYPE_INTERVAL_DS = 63;
constexpr ub4 OCI_DTYPE_TIMESTAMP = 68;
constexpr ub4 OCI_DTYPE_TIMESTAMP_TZ = 69;
constexpr ub4 OCI_DTYPE_TIMESTAMP_LTZ = 70;

// ---- Attributes ------------------------------------------------------------
// One number can name different attributes on different handle types.

constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
// Number 6 is the scale on a parameter but the server on a service context, so code must branch on
// the handle type first. Two such names in one switch would not compile, as the case labels would
// be equal.
constexpr ub4 OCI_ATTR_SERVER = 6;
constexpr ub4 OCI_ATTR_IS_NULL = 7;
constexpr ub4 OCI_ATTR_SESSION = 7;
constexpr ub4 OCI_ATTR_TRANS = 8;
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_SCHEMA_NAME = 9;
constexpr ub4 OCI_ATTR_SQLFNCODE = 10;
constexpr ub4 OCI_ATTR_SUB_NAME = 10;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
constexpr ub4 OCI_ATTR_DATEFORMAT = 75;
constexpr ub4 OCI_ATTR_BUF_SIZE = 77;
constexpr ub4 OCI_ATTR_DIRPATH_NOLOG = 79;
constexpr ub4 OCI_ATTR_DIRPATH_PARALLEL = 80;
constexpr ub4 OCI_ATTR_NUM_ROWS = 81;
constexpr ub4 OCI_ATTR_COL_COUNT = 82;
constexpr ub4 OCI_ATTR_NUM_COLS = 102;
constexpr ub4 OCI_ATTR_LIST_COLUMNS = 103;
constexpr ub4 OCI_ATTR_DIRPATH_SKIPINDEX_METHOD = 145;
// With character length semantics, the size in characters differs from the size in bytes. A
// VARCHAR2(10 CHAR) column has a character size of 10 but can need 40 bytes in a four-byte
// character set.
constexpr ub4 OCI_ATTR_CHAR_USED = 285;
constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;
constexpr ub4 OCI_ATTR_DIRPATH_DCACHE_SIZE = 304;
// The 64-bit form of the row count, for totals above 4,294,967,295 that a ub4 cannot hold.
constexpr ub4 OCI_ATTR_UB8_ROW_COUNT = 457;
constexpr ub4 OCI_ATTR_VARTYPE_MAXLEN_COMPAT = 489;
constexpr ub4 OCI_ATTR_DIRPATH_NO_INDEX_ERRORS = 2013;

// Server handle, get, ub2: the database's character-set id. The number is
// fixed by the client contract; the name is ours.
constexpr ub4 ZELOCI_ATTR_SERVER_CHARSET_ID = 416;

// Values of OCI_ATTR_VARTYPE_MAXLEN_COMPAT.
constexpr ub1 OCI_ATTR_MAXLEN_COMPAT_STANDARD = 1;
// Extended raises the VARCHAR2 limit from 4000 to 32767 bytes, which affects how large a caller's
// buffers must be.
constexpr ub1 OCI_ATTR_MAXLEN_COMPAT_EXTENDED = 2;

// Attributes of this library's own, for tests and benchmarks. Readable (get
// only) on a service context, a server or a session handle.
// Round trips made by the connection so far (ub8): every call that reaches
// the server counts one, logon and logoff included.
constexpr ub4 ZELOCI_ATTR_ROUND_TRIPS = 30001;
// The connection's session number (ub4), as the call journal writes it.
constexpr ub4 ZELOCI_ATTR_SESSION_NUMBER = 30002;

// ---- Data types ----------------------------------------------------------
// External types a caller may define or bind with, and the Oracle types a
// parameter descriptor reports (OCI_ATTR_DATA_TYPE).

constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
// A null-terminated string. As a define, its value size must leave room for the terminator, so ten
// single-byte characters need 11 bytes.
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_LNG = 8;
// The data follows a two-byte length, whereas SQLT_LVC and SQLT_LVB use a four-byte length.
constexpr ub2 SQLT_VCS = 9;
constexpr ub2 SQLT_RID = 11;
// Seven bytes, with offsets on the century, year and time parts: midnight on 5 March 2024 is 120,
// 124, 3, 5, 1, 1, 1.
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_VBI = 15;
constexpr ub2 SQLT_BFLOAT = 21;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
// This equals OCI_DTYPE_TIMESTAMP, but data types and descriptor types are separate number ranges,
// so the two never stand in for each other.
constexpr ub2 SQLT_UIN = 68;
constexpr ub2 SQLT_LVC = 94;
constexpr ub2 SQLT_LVB = 95;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
// Defines of the timestamp and interval types receive their values in descriptors, so the value
// array holds descriptor pointers, allocated beforehand with the matching OCI_DTYPE number.
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

// ---- Calls ---------------------------------------------------------------

// Memory call-backs of environment creation; accepted, not used.
typedef void* (*OCIMallocFn)(void* ctxp, size_t size);
typedef void* (*OCIReallocFn)(void* ctxp, void* memptr, size_t newsize);
typedef void (*OCIFreeFn)(void* ctxp, void* memptr);

// The environment is the root of the handle tree and has no parent. It must exist before
// OCIHandleAlloc can make anything else.
ZELOCI_API sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, OCIMallocFn malocfp,
                              OCIReallocFn ralocfp, OCIFreeFn mfreefp, size_t xtramem_sz,
                              void** usrmempp);
ZELOCI_API sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, OCIMallocFn malocfp,
                                 OCIReallocFn ralocfp, OCIFreeFn mfreefp, size_t xtramem_sz,
                                 void** usrmempp, ub2 charset, ub2 ncharset);

ZELOCI_API ub2 OCINlsCharSetNameToId(void* envhp, const oratext* name);
ZELOCI_API sword OCINlsCharSetIdToName(void* envhp, oratext* buf, size_t buflen, ub2 id);

// The output pointer is set to null before the checks, so it is null after a refused call unless
// it was itself null. Extra memory is zeroed and belongs to the handle: it is released with it,
// and the caller must not free it. usrmempp may be null.
ZELOCI_API sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz,
                                void** usrmempp);
// Everything allocated under the handle goes too, so freeing an environment ends all pointers
// obtained from it.
ZELOCI_API sword OCIHandleFree(void* hndlp, ub4 type);
ZELOCI_API sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type,
                                    size_t xtramem_sz, void** usrmempp);
// This also accepts parameter descriptors, which callers receive from the library but cannot
// allocate.
ZELOCI_API sword OCIDescriptorFree(void* descp, ub4 type);

ZELOCI_API sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size,
                            ub4 attrtype, OCIError* errhp);
// attributep has no type, so the variable behind it must have the width that the attribute uses.
// sizep matters for text attributes, whose length it returns.
ZELOCI_API sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep,
                            ub4 attrtype, OCIError* errhp);
// Positions count from 1. The result is a parameter descriptor, so it is released with
// OCIDescriptorFree.
ZELOCI_API sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp,
                             ub4 pos);

// hndlp may be an error handle or an environment, and type says which.
ZELOCI_API sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep,
                             OraText* bufp, ub4 bufsiz, ub4 type);

ZELOCI_API sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink,
                                 sb4 dblink_len, ub4 mode);
ZELOCI_API sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode);
// The server must be attached and set on the service context first, and the user name and password
// set on the session handle. Afterwards the session is set on the service context with
// OCI_ATTR_SESSION so that later calls can find it.
ZELOCI_API sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt,
                                 ub4 mode);
ZELOCI_API sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
ZELOCI_API sword OCIServerRelease(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz,
                                  ub1 hndltype, ub4* version);
ZELOCI_API void OCIClientVersion(sword* major_version, sword* minor_version, sword* update_num,
                                 sword* patch_num, sword* port_update_num);

ZELOCI_API sword OCITransStart(OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags);
ZELOCI_API sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
ZELOCI_API sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
// Meant to be called from another thread while a call is running on the connection.
ZELOCI_API sword OCIBreak(void* hndlp, OCIError* errhp);

// ---- Statements ------------------------------------------------------------

ZELOCI_API sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len,
                                ub4 language, ub4 mode);
// For a change, iters is the end of the row range and rowoff its start, so iters 10 with rowoff 4
// runs rows 4 to 9, six in all. A query may pass 0 to execute without fetching.
ZELOCI_API sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                                const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode);
// OCI_NO_DATA can come with rows: asking for 100 when 30 remain delivers 30 along with that code.
// Callers should therefore read the row count before they stop.
ZELOCI_API sword OCIStmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation,
                               sb4 fetchOffset, ub4 mode);

// The buffers are filled by later fetches, not here, so they must stay in place until fetching
// ends. Positions count from 1.
ZELOCI_API sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position,
                                void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* rlenp,
                                ub2* rcodep, ub4 mode);
// Skips are byte distances between rows. With records of 48 bytes, the value for row 3 lies 144
// bytes after the first.
ZELOCI_API sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip,
                                        ub4 rlskip, ub4 rcskip);
// Values are read at execute time, so the buffers must still be valid then and can be refilled
// between executes.
ZELOCI_API sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp,
                               const OraText* placeholder, sb4 placeh_len, void* valuep, sb4 value_sz,
                               ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len,
                               ub4* curelep, ub4 mode);
ZELOCI_API sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip,
                                      ub4 alskip, ub4 rcskip);

// ---- Date-time and interval descriptors ----------------------------------------
// hndl is a session handle or an environment.

ZELOCI_API sword OCIDateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* datetime, sb2* yr,
                                    ub1* mnth, ub1* dy);
// fsec is in nanoseconds, so half a second is 500000000.
ZELOCI_API sword OCIDateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1* hr, ub1* mm,
                                    ub1* ss, ub4* fsec);
ZELOCI_API sword OCIIntervalGetYearMonth(void* hndl, OCIError* err, sb4* yr, sb4* mnth,
                                         const OCIInterval* interval);
ZELOCI_API sword OCIIntervalGetDaySecond(void* hndl, OCIError* err, sb4* dy, sb4* hr, sb4* mm, sb4* ss,
                                         sb4* fsec, const OCIInterval* interval);
// result must already be allocated, and its descriptor type decides whether the text is read as
// years and months or as days and time.
ZELOCI_API sword OCIIntervalFromText(void* hndl, OCIError* err, const OraText* inpstring, size_t str_len,
                                     OCIInterval* result);

// ---- Direct-path load ------------------------------------------------------------
// A context (OCI_HTYPE_DIRPATH_CTX, made from an environment) names the
// table and its columns; a column array and a stream are made from the
// context after OCIDirPathPrepare. Rows go column array -> stream -> table;
// OCIDirPathFinish commits what was loaded.

ZELOCI_API sword OCIDirPathPrepare(OCIDirPathCtx* dpctx, OCISvcCtx* svchp, OCIError* errhp);
ZELOCI_API sword OCIDirPathColArrayReset(OCIDirPathColArray* dpca, OCIError* errhp);
ZELOCI_API sword OCIDirPathColArrayEntrySet(OCIDirPathColArray* dpca, OCIError* errhp, ub4 rownum, ub2 colIdx,
                                            ub1* cvalp, ub4 clen, ub1 cflg);
ZELOCI_API sword OCIDirPathColArrayToStream(OCIDirPathColArray* dpca, const OCIDirPathCtx* dpctx,
                                            OCIDirPathStream* dpstr, OCIError* errhp, ub4 rowcnt, ub4 rowoff);
ZELOCI_API sword OCIDirPathLoadStream(OCIDirPathCtx* dpctx, OCIDirPathStream* dpstr, OCIError* errhp);
ZELOCI_API sword OCIDirPathStreamReset(OCIDirPathStream* dpstr, OCIError* errhp);
ZELOCI_API sword OCIDirPathFinish(OCIDirPathCtx* dpctx, OCIError* errhp);
