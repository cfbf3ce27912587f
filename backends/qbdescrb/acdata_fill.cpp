// One described column as an ACDATA record: its name, Oracle type code and
// nullability, the suite's type letter and the Oracle type as text.
#include <cstring>

#include "backends/qbdescrb/describe_entry.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/describe.h"

namespace {

constexpr int32_t kCharLengthMax = 200;
constexpr int32_t kDigitsRoom = 12;

const char kChar[] = "CHAR(";
const char kNumber[] = "NUMBER";
const char kDate[] = "DATE";

// COLTYPE and COLLEN (and the scale) by the Oracle type; the text is
// NUL-terminated when shorter than the field.
void type_text(const CliColumn& c, ACDATA* record) {
    char text[kAcdataTypeTextBytes + 1] = {};
    char first[kDigitsRoom];
    char second[kDigitsRoom];
    int32_t length = 0;
    switch (c.oracle_type) {
        case kOracleTypeVarchar2:
        case kOracleTypeLong:
        case kOracleTypeRaw:
        case kOracleTypeLongRaw:
        case kOracleTypeChar: {
            const int32_t n = c.data_size < kCharLengthMax ? c.data_size : kCharLengthMax;
            const int32_t digits = int_to_text(n, first);
            length = concat_padded(text, -(kAcdataTypeTextBytes + 1), kNoSeparator, 3, kChar, int32_t{5}, first,
                                   digits, ")", int32_t{1});
            record->length = static_cast<uint32_t>(n);
            break;
        }
        case kOracleTypeNumber: {
            const int32_t p = c.precision;
            const int32_t s = c.scale;
            record->scale = s;
            if (p <= 0) {
                length = concat_padded(text, -(kAcdataTypeTextBytes + 1), kNoSeparator, 1, kNumber, int32_t{6});
                record->length = 0;
                break;
            }
            const int32_t pd = int_to_text(p, first);
            if (s != 0) {
                const int32_t sd = int_to_text(s, second);
                length = concat_padded(text, -(kAcdataTypeTextBytes + 1), kNoSeparator, 6, kNumber, int32_t{6}, "(",
                                       int32_t{1}, first, pd, ",", int32_t{1}, second, sd, ")", int32_t{1});
            } else {
                length = concat_padded(text, -(kAcdataTypeTextBytes + 1), kNoSeparator, 4, kNumber, int32_t{6}, "(",
                                       int32_t{1}, first, pd, ")", int32_t{1});
            }
            record->length = static_cast<uint32_t>(p);
            break;
        }
        case kOracleTypeDate:
            length = concat_padded(text, -(kAcdataTypeTextBytes + 1), kNoSeparator, 1, kDate, int32_t{4});
            record->length = c.data_size;
            break;
        default:
            record->length = 0;
            break;
    }
    std::memset(record->type_text, 0, sizeof record->type_text);
    std::memcpy(record->type_text, text, static_cast<size_t>(length));
}

}  // namespace

int32_t int_to_text(int32_t value, char* destination) {
    char digits[kDigitsRoom];
    int32_t n = 0;
    // In 64 bits, so that the most negative value has a magnitude too.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    int32_t written = 0;
    if (value < 0) destination[written++] = '-';
    while (n > 0) destination[written++] = digits[--n];
    return written;
}

void fill_acdata(const BindItem& item, int32_t number, ACDATA* record) {
    const CliColumn& c = *item.column;
    std::memset(record, 0, sizeof *record);
    const int32_t name_length =
        c.name_length < static_cast<uint32_t>(kAcdataNameBytes) ? static_cast<int32_t>(c.name_length) : kAcdataNameBytes;
    copy_blank_padded(c.name, name_length, record->name, kAcdataNameBytes);
    record->oracle_type = c.oracle_type;
    record->nullable = c.nullable;
    record->type_letter = item.kind == kBindKindNumeric ? kAcdataNumeric : kAcdataCharacter;
    type_text(c, record);
    if (trace_entry_on()) {
        char shown[kAcdataTypeTextBytes + 1] = {};
        std::memcpy(shown, record->type_text, sizeof record->type_text);
        host_trace_printf("ACDATA Column %d COLLEN = %d", number, static_cast<int32_t>(record->length));
        host_trace_printf("ACDATA Column %d COLCODE = %d", number, static_cast<int32_t>(record->oracle_type));
        host_trace_printf("ACDATA Column %d COLTYPE = %s", number, shown);
        host_trace_printf("ACDATA Column %d COLNAME = %s", number, record->name);
    }
    std::memset(record->blanks49, ' ', sizeof record->blanks49);
    std::memset(record->format, ' ', sizeof record->format);
    std::memset(record->blanks73, ' ', sizeof record->blanks73);
    std::memset(record->format2, ' ', sizeof record->format2);
    std::memset(record->blanks116, ' ', sizeof record->blanks116);
}
