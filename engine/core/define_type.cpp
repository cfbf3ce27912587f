// The define type table of a described column. A file of its own, because
// the table-load back end describes its loaded columns with it too.
#include "engine/core/describe.h"

namespace {

// Widths the define type table chooses.
constexpr uint32_t kFloatWidth = 8;
constexpr uint32_t kLongWidth = 32771;
constexpr uint16_t kLongSize = 32767;
constexpr uint32_t kRowidTextWidth = 19;
constexpr uint32_t kRawLengthBytes = 2;

}  // namespace

void choose_define_type(CliColumn* column) {
    switch (column->oracle_type) {
        case kOracleTypeVarchar2:
            column->external_type = kDefineTypeVarchar;
            column->buffer_length = column->data_size;
            break;
        case kOracleTypeNumber:
            column->external_type = kDefineTypeFloat;
            column->buffer_length = kFloatWidth;
            break;
        case kOracleTypeLong:
        case kOracleTypeClob:
            column->external_type = kDefineTypeLong;
            column->buffer_length = kLongWidth;
            column->data_size = kLongSize;
            break;
        case kOracleTypeRowid:
        case kOracleTypeUrowid:
            column->external_type = kDefineTypeRowidText;
            column->buffer_length = kRowidTextWidth;
            break;
        case kOracleTypeDate:
            column->external_type = kDefineTypeDate;
            column->buffer_length = column->data_size;
            column->flags |= kCliColDateTime;
            break;
        case kOracleTypeRaw:
            column->external_type = kDefineTypeRaw;
            column->buffer_length = column->data_size + kRawLengthBytes;
            break;
        case kOracleTypeLongRaw:
        case kOracleTypeBlob:
            column->external_type = kDefineTypeLongRaw;
            column->buffer_length = kLongWidth;
            column->data_size = kLongSize;
            break;
        case kOracleTypeChar:
            if (column->data_size == 0) column->data_size = 1;
            column->external_type = kDefineTypeVarchar;
            column->buffer_length = column->data_size;
            break;
        default:
            column->external_type = column->oracle_type;
            break;
    }
    column->flags |= kCliColDescribed;
}
