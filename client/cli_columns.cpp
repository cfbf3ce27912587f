// Columns of a statement: describe of a select-list position into a
// CliColumn with the type rules that choose its external type and buffer
// length, define of a select list and bind of variables over the row arrays
// of a CliColumnSet, and release of the per-row descriptors.
#include <algorithm>
#include <cstring>

#include "client/cli_error.h"
#include "client/cli_handles.h"
#include "client/cli_operations.h"
#include "engine/core/statement_records.h"

namespace {

// Oracle types of a describe, with the external types and lengths chosen
// for them.
constexpr ub2 kTypeVarchar2 = SQLT_CHR;
constexpr ub2 kTypeNumber = SQLT_NUM;
constexpr ub2 kTypeLong = SQLT_LNG;
constexpr ub2 kTypeRowid = SQLT_RID;
constexpr ub2 kTypeDate = SQLT_DAT;
constexpr ub2 kTypeRaw = SQLT_BIN;
constexpr ub2 kTypeLongRaw = SQLT_LBI;
constexpr ub2 kTypeChar = SQLT_AFC;
constexpr ub2 kTypeBinaryFloat = SQLT_IBFLOAT;
constexpr ub2 kTypeBinaryDouble = SQLT_IBDOUBLE;
constexpr ub2 kTypeRowidDescriptor = SQLT_RDD;
constexpr ub2 kTypeClob = SQLT_CLOB;
constexpr ub2 kTypeBlob = SQLT_BLOB;
constexpr ub2 kTypeTimestamp = SQLT_TIMESTAMP;
constexpr ub2 kTypeTimestampTz = SQLT_TIMESTAMP_TZ;
constexpr ub2 kTypeIntervalYm = SQLT_INTERVAL_YM;
constexpr ub2 kTypeIntervalDs = SQLT_INTERVAL_DS;
constexpr ub2 kTypeTimestampLtz = SQLT_TIMESTAMP_LTZ;

// A native double travels in 8 bytes; a descriptor slot holds one pointer.
constexpr uint32_t kDoubleLength = 8;
constexpr uint32_t kDescriptorSlotLength = sizeof(void*);
// LONG and LOB values come as a 4-byte length prefix and up to 32767 bytes.
constexpr uint16_t kLongDataSize = 32767;
constexpr uint32_t kLongLength = 32771;
// A ROWID comes as 18 characters and a NUL.
constexpr uint32_t kRowidTextLength = 19;
// RAW values carry a 2-byte length prefix.
constexpr uint32_t kRawPrefixLength = 2;
// A TIMESTAMP WITH TIME ZONE travels as text of its scale plus this.
constexpr int32_t kTimestampTzTextBase = 91;

constexpr uint32_t kTimestampFlags = kCliColTimestamp | kCliColDescTimestamp | kCliColDescriptorSlots | kCliColDateTime;
constexpr uint32_t kTimestampLtzFlags =
    kCliColTimestamp | kCliColDescTimestampLtz | kCliColDescriptorSlots | kCliColDateTime;
constexpr uint32_t kIntervalYmFlags = kCliColInterval | kCliColDescIntervalYm | kCliColDescriptorSlots;
constexpr uint32_t kIntervalDsFlags = kCliColInterval | kCliColDescIntervalDs | kCliColDescriptorSlots;

// The data size is 16 bits wide.
constexpr uint64_t kMaxDataSize = 0xFFFF;
// ORA-01460, reported when a column's computed size does not fit.
constexpr int32_t kOraColumnTooWide = 1460;

// Elements per bind: the engine binds arrays of structures, not PL/SQL
// tables.
constexpr ub4 kNoMaxArray = 0;

// The OCI descriptor type of a descriptor column: the first of its type
// flags that is set, the ROWID flag only when none is.
ub4 descriptor_type(uint32_t flags) {
    struct Kind {
        uint32_t flag;
        ub4 type;
    };
    static constexpr Kind kKinds[] = {
        {kCliColDescTimestamp, OCI_DTYPE_TIMESTAMP},     {kCliColDescTimestampTz, OCI_DTYPE_TIMESTAMP_TZ},
        {kCliColDescTimestampLtz, OCI_DTYPE_TIMESTAMP_LTZ}, {kCliColDescIntervalYm, OCI_DTYPE_INTERVAL_YM},
        {kCliColDescIntervalDs, OCI_DTYPE_INTERVAL_DS},   {kCliColDescRowid, OCI_DTYPE_ROWID},
    };
    for (const Kind& kind : kKinds) {
        if (flags & kind.flag) return kind.type;
    }
    return 0;
}

// Address of row r's value slot of a column.
void** value_slot(const CliColumn* column, uint32_t row, uint32_t value_stride) {
    return reinterpret_cast<void**>(static_cast<char*>(column->value) + static_cast<size_t>(row) * value_stride);
}

// A bytes-per-character setting below 1 would make a buffer empty or wrap
// it (and the server's divides): it counts as 1.
uint64_t bytes_per_char(int32_t setting) { return setting < 1 ? 1 : static_cast<uint64_t>(setting); }

// The buffer size of a character column (types 1 and 96) from its described
// size, its length semantics and the connection's width settings, computed
// wide enough that nothing wraps.
uint64_t adjusted_char_size(const CliConnection* conn, const CliColumn* column) {
    uint64_t size = column->data_size == 0 ? 1 : column->data_size;
    uint64_t client = bytes_per_char(conn->client_bytes_per_char);
    if (column->flags & kCliColCharSemantics) {
        // A national-character column keeps its byte size unless asked.
        if (column->charset_form != SQLCS_NCHAR || (conn->flags & kCliConnAdjustNcharLengths)) size *= client;
        return size;
    }
    if (!(conn->flags & kCliConnAdjustByteLengths)) return size;
    if (conn->flags & kCliConnServerFixedWidth) {
        uint64_t server = bytes_per_char(conn->server_bytes_per_char);
        size = (size + server - 1) / server;
    }
    return size * client;
}

// Chooses external type, buffer length per row, data size and flags from the
// Oracle type. A character size that does not fit 16 bits is stored as the
// largest that does and the describe fails with a message that says so,
// rather than wrapping to a small buffer.
int32_t apply_type_rules(const CliConnection* conn, CliStatement* stmt, CliColumn* column) {
    switch (column->oracle_type) {
    case kTypeVarchar2:
    case kTypeChar: {
        uint64_t size = adjusted_char_size(conn, column);
        column->external_type = SQLT_CHR;
        uint64_t stored = std::min(size, kMaxDataSize);
        column->data_size = static_cast<uint16_t>(stored);
        column->buffer_length = static_cast<uint32_t>(stored);
        if (size > kMaxDataSize) {
            return cli_report_error(&stmt->error, kOraColumnTooWide,
                                    "column %.*s needs %llu bytes per value, more than %llu",
                                    static_cast<int>(column->name_length), column->name,
                                    static_cast<unsigned long long>(size),
                                    static_cast<unsigned long long>(kMaxDataSize));
        }
        break;
    }
    case kTypeNumber:
        column->external_type = (conn->flags & kCliConnNumberAsDouble) ? SQLT_BDOUBLE : SQLT_FLT;
        column->buffer_length = kDoubleLength;
        break;
    case kTypeLong:
    case kTypeClob:
        column->external_type = SQLT_LVC;
        column->buffer_length = kLongLength;
        column->data_size = kLongDataSize;
        break;
    case kTypeLongRaw:
    case kTypeBlob:
        column->external_type = SQLT_LVB;
        column->buffer_length = kLongLength;
        column->data_size = kLongDataSize;
        break;
    case kTypeRowid:
    case kTypeRowidDescriptor:
        column->external_type = SQLT_STR;
        column->buffer_length = kRowidTextLength;
        break;
    case kTypeDate:
        column->external_type = SQLT_DAT;
        column->buffer_length = column->data_size;
        column->flags |= kCliColDateTime;
        break;
    case kTypeRaw:
        if (column->data_size == 0) column->data_size = 1;
        column->external_type = SQLT_VBI;
        column->buffer_length = column->data_size + kRawPrefixLength;
        break;
    case kTypeBinaryFloat:
    case kTypeBinaryDouble:
        column->external_type = SQLT_BDOUBLE;
        column->buffer_length = kDoubleLength;
        break;
    case kTypeTimestamp:
        column->external_type = SQLT_TIMESTAMP;
        column->buffer_length = kDescriptorSlotLength;
        column->flags |= kTimestampFlags;
        break;
    case kTypeTimestampLtz:
        column->external_type = SQLT_TIMESTAMP_LTZ;
        column->buffer_length = kDescriptorSlotLength;
        column->flags |= kTimestampLtzFlags;
        break;
    case kTypeTimestampTz: {
        auto length = static_cast<uint16_t>(column->scale + kTimestampTzTextBase);
        column->external_type = SQLT_CHR;
        column->data_size = length;
        column->buffer_length = length;
        break;
    }
    case kTypeIntervalYm:
        column->external_type = SQLT_INTERVAL_YM;
        column->buffer_length = kDescriptorSlotLength;
        column->flags |= kIntervalYmFlags;
        break;
    case kTypeIntervalDs:
        column->external_type = SQLT_INTERVAL_DS;
        column->buffer_length = kDescriptorSlotLength;
        column->flags |= kIntervalDsFlags;
        break;
    default:
        column->external_type = column->oracle_type;
        break;
    }
    return 0;
}

// Reads what the describe needs from one select-list parameter; the first
// failing read ends it, the fields read before it stay written.
int32_t read_parameter(const CliConnection* conn, CliStatement* stmt, OCIParam* param, CliColumn* column) {
    CliErrorBlock* block = &stmt->error;
    OCIError* error = cli_error_of(stmt);
    auto get = [&](void* value, ub4 attribute) {
        return cli_capture(block, cli_attr_get(param, OCI_DTYPE_PARAM, value, attribute, error));
    };

    OraText* name = nullptr;
    int32_t r = cli_capture(block, OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &column->name_length, OCI_ATTR_NAME,
                                              error));
    if (r != 0) return r;
    column->name_length = std::min<uint32_t>(column->name_length, kCliColumnNameMax);
    if (name != nullptr) std::memcpy(column->name, name, column->name_length);

    if ((r = get(&column->oracle_type, OCI_ATTR_DATA_TYPE)) != 0) return r;
    ub1 char_used = 0;
    if ((r = get(&char_used, OCI_ATTR_CHAR_USED)) != 0) return r;
    if (char_used != 0) column->flags |= kCliColCharSemantics;
    if ((r = get(&column->charset_form, OCI_ATTR_CHARSET_FORM)) != 0) return r;
    if ((r = get(&column->data_size, OCI_ATTR_DATA_SIZE)) != 0) return r;
    // Under character semantics the length in characters replaces the byte
    // size; a national column only when its lengths are to be widened.
    bool character_type = column->oracle_type == kTypeVarchar2 || column->oracle_type == kTypeChar;
    if (character_type && char_used != 0 &&
        (column->charset_form != SQLCS_NCHAR || (conn->flags & kCliConnAdjustNcharLengths))) {
        if ((r = get(&column->data_size, OCI_ATTR_CHAR_SIZE)) != 0) return r;
    }
    if ((r = get(&column->nullable, OCI_ATTR_IS_NULL)) != 0) return r;
    if ((r = get(&column->precision, OCI_ATTR_PRECISION)) != 0) return r;
    return get(&column->scale, OCI_ATTR_SCALE);
}

}  // namespace

// Describes select-list position `position` (from 1) of a described query
// into the column record and marks it described. The parameter is released
// whatever happened.
int32_t cli_describe_column(CliConnection* conn, CliStatement* stmt, uint32_t position, CliColumn* column) {
    void* param = nullptr;
    int32_t r = cli_capture(&stmt->error,
                            OCIParamGet(stmt->statement, OCI_HTYPE_STMT, cli_error_of(stmt), &param, position));
    if (r == 0) r = read_parameter(conn, stmt, static_cast<OCIParam*>(param), column);
    if (r == 0) r = apply_type_rules(conn, stmt, column);
    if (r == 0) column->flags |= kCliColDescribed;
    if (param != nullptr) OCIDescriptorFree(param, OCI_DTYPE_PARAM);
    return r;
}

// Describes every column of the set in order; an update open's set marks
// each column for update first. The first failing column ends the walk.
int32_t cli_describe_columns(CliConnection* conn, CliStatement* stmt, CliColumnSet* set) {
    for (uint32_t i = 0; i < set->count; ++i) {
        CliColumn* column = &set->columns[i];
        if (set->flags & kCliSetForUpdate) column->flags |= kCliColForUpdate;
        int32_t r = cli_describe_column(conn, stmt, i + 1, column);
        if (r != 0) return r;
        if (column->flags & kCliColDescriptorSlots) set->flags |= kCliSetHasDescriptors;
    }
    return 0;
}

// Defines one select-list position over the row arrays: first the per-row
// descriptors of a descriptor column (once, until they are freed), then the
// define and its array strides. Every step runs; the result is the array
// step's failure, else the last earlier failure.
int32_t cli_define_column(CliConnection* conn, CliStatement* stmt, uint32_t position, CliColumn* column,
                          uint32_t value_stride, uint32_t indicator_stride, uint32_t length_stride, uint32_t,
                          uint32_t rows) {
    CliErrorBlock* block = &stmt->error;
    OCIError* error = cli_error_of(stmt);
    int32_t last = 0;
    auto step = [&](sword status) {
        int32_t r = cli_capture(block, status);
        if (r != 0) last = r;
    };

    if ((column->flags & kCliColDescriptorSlots) && !(column->flags & kCliColDescriptorsAllocated)) {
        ub4 type = descriptor_type(column->flags);
        for (uint32_t row = 0; row < rows; ++row) {
            step(OCIDescriptorAlloc(conn->environment, value_slot(column, row, value_stride), type, 0, nullptr));
        }
        column->flags |= kCliColDescriptorsAllocated;
    }

    OCIDefine* define = nullptr;
    step(OCIDefineByPos(cli_statement_of(stmt), &define, error, position, column->value,
                        static_cast<sb4>(column->buffer_length), column->external_type, column->indicators,
                        column->lengths, nullptr, OCI_DEFAULT));
    if (column->charset_form == SQLCS_NCHAR) {
        step(cli_attr_set(define, OCI_HTYPE_DEFINE, &column->charset_form, 0, OCI_ATTR_CHARSET_FORM, error));
    }
    int32_t r = cli_capture(block, OCIDefineArrayOfStruct(define, error, value_stride, indicator_stride,
                                                          length_stride, 0));
    return r != 0 ? r : last;
}

// Defines positions 1 to count with the set's strides; the first failing
// column ends the walk.
int32_t cli_define_columns(CliConnection* conn, CliStatement* stmt, CliColumnSet* set, uint32_t, uint32_t rows) {
    for (uint32_t i = 0; i < set->count; ++i) {
        int32_t r = cli_define_column(conn, stmt, i + 1, &set->columns[i], set->value_stride, set->indicator_stride,
                                      set->length_stride, 0, rows);
        if (r != 0) return r;
    }
    return 0;
}

// Binds one variable by its placeholder over the row arrays. A failed
// character-set form is recorded in the block but does not fail the bind.
int32_t cli_bind_column(void*, CliStatement* stmt, uint32_t, CliColumn* column, uint32_t value_stride,
                        uint32_t indicator_stride, uint32_t length_stride) {
    CliErrorBlock* block = &stmt->error;
    OCIError* error = cli_error_of(stmt);
    OCIBind* bind = nullptr;
    const auto* placeholder = reinterpret_cast<const OraText*>(column->placeholder);
    int32_t r = cli_capture(
        block, OCIBindByName(cli_statement_of(stmt), &bind, error, placeholder,
                             static_cast<sb4>(column->placeholder_length), column->value,
                             static_cast<sb4>(column->buffer_length), column->external_type, column->indicators,
                             column->lengths, nullptr, kNoMaxArray, nullptr, OCI_DEFAULT));
    if (r != 0) return r;
    if (column->charset_form == SQLCS_NCHAR) {
        cli_capture(block, cli_attr_set(bind, OCI_HTYPE_BIND, &column->charset_form, 0, OCI_ATTR_CHARSET_FORM, error));
    }
    return cli_capture(block, OCIBindArrayOfStruct(bind, error, value_stride, indicator_stride, length_stride, 0));
}

// Binds every column of the set but those written as substitute text; the
// first failure ends the walk.
int32_t cli_bind_columns(void*, CliStatement* stmt, CliColumnSet* set) {
    for (uint32_t i = 0; i < set->count; ++i) {
        CliColumn* column = &set->columns[i];
        if (column->flags & kCliColNotBound) continue;
        int32_t r = cli_bind_column(nullptr, stmt, 0, column, set->value_stride, set->indicator_stride,
                                    set->length_stride);
        if (r != 0) return r;
    }
    return 0;
}

// Frees the per-row descriptors of every column whose define allocated them.
// Each freed slot is cleared and the column marked as holding none, so a
// second call frees nothing twice and a later define allocates anew. A
// failure is recorded and the walk goes on; the result is the last failure.
int32_t cli_free_descriptors(CliStatement* stmt, CliColumnSet* set, uint32_t rows) {
    int32_t last = 0;
    for (uint32_t i = 0; i < set->count; ++i) {
        CliColumn* column = &set->columns[i];
        if (!(column->flags & kCliColDescriptorSlots) || !(column->flags & kCliColDescriptorsAllocated)) continue;
        ub4 type = descriptor_type(column->flags);
        for (uint32_t row = 0; row < rows; ++row) {
            void** slot = value_slot(column, row, set->value_stride);
            int32_t r = cli_capture(&stmt->error, OCIDescriptorFree(*slot, type));
            if (r == 0) {
                *slot = nullptr;
            } else {
                last = r;
            }
        }
        column->flags &= ~kCliColDescriptorsAllocated;
    }
    return last;
}
