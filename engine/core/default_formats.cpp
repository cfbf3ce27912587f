// ordtfmt: how the suite sees each described column. The user's DBZELTYPE
// overrides change external types first; then every column gets its kind,
// DBMS type code, default format and informat and its place in the suite's
// row; the user's column formats and nullability come last.
#include "engine/core/default_formats.h"

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/describe.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"
#include "engine/core/table_state.h"

namespace {

// The name area: per column an 8-character format name, then the informat.
constexpr int32_t kShortNameBytes = 8;
constexpr int32_t kNameAreaBytesPerColumn = 2 * kShortNameBytes;
constexpr uint32_t kNameAreaFlags = 0;
// A longer format name gets a block of its own: informat name first, format
// name 32 bytes in.
constexpr int32_t kLongNameBlockBytes = 64;
constexpr int32_t kLongNameFormatOffset = 32;
constexpr uint32_t kLongNameBlockFlags = 0;

// Open flags: an update open or a read open takes long lengths from the
// options; a read open lets DBZELTYPE retype DATE and timestamp columns.
constexpr uint32_t kOpenLongLengthFromOptions = 0x10000009;
constexpr uint32_t kOpenTypeOverride = kOpenRead;

// CliColumn flags the DBZELTYPE overrides set and clear.
constexpr uint32_t kColTypeFromOption = kCliColEngine2;
constexpr uint32_t kColReadAsDate = kCliColEngine8;
constexpr uint32_t kColReadAsTime = kCliColEngine10;
constexpr uint32_t kColTwoByteBlanks = kCliColEngine100;
// DBZELTYPE turns these on for a TIMESTAMP WITH TIME ZONE column before it looks at the requested
// type; the CHAR, NUMERIC and DATE branches take them off again, so they stay for DATETIME and
// TIME.
constexpr uint32_t kColTimestampTzDescriptors = kCliColTimestamp | kCliColDescTimestampTz | kCliColDescriptorSlots;
constexpr uint32_t kColTimestampAndDescriptors = kCliColTimestamp | kCliColDescTimestampLtz | kCliColDescTimestampTz |
                                                 kCliColDescTimestamp | kCliColDescriptorSlots;
constexpr uint32_t kColIntervalAndDescriptors =
    kCliColInterval | kCliColDescIntervalDs | kCliColDescIntervalYm | kCliColDescriptorSlots;
// The combined masks are pinned to their bit values: if a flag is renumbered in the client header,
// the build stops here instead of the overrides setting or clearing other bits at run time.
static_assert(kColTimestampTzDescriptors == 0x8A00);
static_assert(kColTimestampAndDescriptors == 0x9E00);
static_assert(kColIntervalAndDescriptors == 0x16200);

// DBMS type codes of the suite's columns.
constexpr uint8_t kDbmsNone = 0;
constexpr uint8_t kDbmsChar = 2;
constexpr uint8_t kDbmsRowidText = 6;
constexpr uint8_t kDbmsRaw = 9;
constexpr uint8_t kDbmsDate = 15;
constexpr uint8_t kDbmsTime = 16;
constexpr uint8_t kDbmsTimeTz = 17;
constexpr uint8_t kDbmsTimestamp = 18;
constexpr uint8_t kDbmsTimestampTz = 19;
constexpr uint8_t kDbmsNumber = 22;
constexpr uint8_t kDbmsIntervalYm = 34;
constexpr uint8_t kDbmsIntervalDs = 41;
constexpr uint8_t kDbmsLongRaw = 47;

constexpr uint16_t kNumericDigits = 16;
constexpr int32_t kNumericBytes = 8;
constexpr int32_t kWidestNumber = 32;
constexpr int32_t kWidestCharacter = 32767;
// The widest raw value plus its 2-byte length prefix, 32767 + 2; keep it in step with
// kWidestCharacter and kRawLengthBytes.
constexpr uint32_t kWidestRawBuffer = 32769;
constexpr int32_t kRowAlign = 8;
// The 4-byte length sits at offset 8, behind the 8-byte reference; the last 4 bytes are padding,
// so the next column starts on a multiple of 8 again.
constexpr int32_t kVaryingSlotBytes = 16;   // the value reference, then its length slot
constexpr int32_t kVaryingLengthOffset = 8;
constexpr int32_t kVaryingLengthWidth = 4;
constexpr int32_t kRawLengthBytes = 2;
constexpr int32_t kLongLengthBytes = 4;
constexpr int32_t kRowidTerminatorBytes = 1;
constexpr uint32_t kDateBufferWidth = 7;
constexpr uint32_t kDescriptorBufferWidth = 8;
constexpr uint32_t kFloatBufferWidth = 8;

// Default widths of the date and time formats.
constexpr int32_t kDateWidth = 9;
constexpr int32_t kTimeWidth = 8;
constexpr int32_t kDatetimeWidth = 20;
constexpr int32_t kV6NumberWidth = 22;

constexpr char kEnvDateFormat[] = "ZELDATEFMT";
constexpr int32_t kEnvDateFormatBytes = 8;

// The host's format messages (set 204) by result.
constexpr uint32_t kFormatMessageSet = 204;
// check_format_text uses its results 2 to 4 directly as message numbers of this set, so its result
// values cannot be renumbered without changing which message appears.
constexpr uint32_t kFormatWordFormat = 5;
constexpr uint32_t kFormatWordInformat = 6;
constexpr uint32_t kFormatTextInvalid = 7;
constexpr Status format_message(uint32_t number) {
    return status_from_bits(0x80000000u | message_id(kFormatMessageSet, number));
}
constexpr int32_t kFormatTextInsertBytes = 128;

enum class DateFormatChoice { kNone, kDate, kTime };

// Looks at the first n characters and ignores what follows, so DATETIME matches both "DATE" and
// "DATET"; callers that tell the two apart must test the longer prefix. A missing text or one
// shorter than the prefix does not match.
bool starts_with(const OptionText& text, const char* prefix) {
    auto n = static_cast<int32_t>(std::strlen(prefix));
    return text.text != nullptr && text.length >= n && equal_collated(text.text, n, prefix, n) != 0;
}

// A missing text equals no word. apply_nullability depends on this: a column listed without a
// value is not NO and so allows nulls.
bool equals(const OptionText& text, const char* word) {
    return text.text != nullptr &&
           equal_collated(text.text, text.length, word, static_cast<int32_t>(std::strlen(word))) != 0;
}

// The form of a list item's name that is compared with column names (the
// DBMS form, as the describe reports names), and the form for messages.
const OptionText& item_name(const OptionValue* v) { return v->dbms.text != nullptr ? v->dbms : v->given; }

// Tests the described Oracle type, not the external type. DBZELTYPE rewrites the external type
// only, so the answer stays the same after a column has been retyped.
bool is_timestamp_type(uint16_t oracle_type) {
    return oracle_type == kOracleTypeTimestamp || oracle_type == kOracleTypeTimestampTz ||
           oracle_type == kOracleTypeTimestampLtz;
}
bool is_interval_type(uint16_t oracle_type) {
    return oracle_type == kOracleTypeIntervalYm || oracle_type == kOracleTypeIntervalDs;
}

// The visible BindItem whose column has the name, compared through the
// collating table at equal length; NULL when there is none.
BindItem* visible_item(const TableHandle* t, const OptionText& name) {
    const ColumnList* list = t->columns;
    if (list == nullptr || list->items == nullptr || name.text == nullptr) return nullptr;
    // Both counts bound the search, so a visible count larger than the list cannot lead past the
    // items. The first match wins, and the pointer returned points into the list itself.
    for (int32_t i = 0; i < list->visible_count && i < list->total_count; ++i) {
        BindItem* item = &list->items[i];
        const CliColumn* c = item->column;
        if (c != nullptr && equal_collated(c->name, static_cast<int32_t>(c->name_length), name.text, name.length) != 0)
            return item;
    }
    return nullptr;
}

// The length counts one byte more than the name, for a terminator, so the byte after the text must
// be readable.
void name_insert(const OptionText& name) { host_msg_set_inserts(1, name.text, name.length + 1); }

// Runs each time a date or timestamp column has been given a format, after the name and width are
// in the item; whoever changes such a format later has to call it again, as apply_column_formats
// does. Its result is not used.
int32_t column_format_hook(EngineHandle engine, BindItem* item) {
    return engine_slot_fn<GateColumnFormatHookFn>(engine, kSlotGateColumnFormatHook)(item, 0);
}

// ZELDATEFMT: exactly DATE or TIME switches a date or timestamp column's
// default; the first 8 characters are read.
DateFormatChoice date_format_from_environment() {
    char value[kEnvDateFormatBytes + 1] = {};
    int32_t length = 0;
    // The buffer has one byte more than is asked for, which leaves room for the terminator. A
    // return of 0 counts as no setting and leaves the caller's DATETIME default in place.
    if (host_getenv(kEnvDateFormat, static_cast<int32_t>(sizeof kEnvDateFormat - 1), value, kEnvDateFormatBytes,
                    &length) == 0)
        return DateFormatChoice::kNone;
    // The reported length is held to the bytes asked for, so the terminator stays inside the
    // buffer: a reported 12 becomes 8 and the terminator goes to value[8].
    length = std::clamp(length, 0, kEnvDateFormatBytes);
    value[length] = '\0';
    if (trace_entry_on()) host_trace_printf("ORACLE: ****ZELDATEFMT Environment Variable= %s ****", value);
    // The whole value is compared, not a prefix, so DATETIME matches neither word and the default
    // format stays.
    if (equal_collated(value, length, "DATE", 4) != 0) return DateFormatChoice::kDate;
    if (equal_collated(value, length, "TIME", 4) != 0) return DateFormatChoice::kTime;
    return DateFormatChoice::kNone;
}

bool sql_text_trace_on() { return trace_settings().sql_text[0] != 0; }

// One column's format while ordtfmt decides it.
struct ColumnFormat {
    BindItem* item;
    char* format_name;  // 8 bytes in the name area
    // Overwrites the whole 8-byte name, the width and the decimals, so it can be called repeatedly
    // and the last call wins; the date cases set a default first and replace it afterwards. The
    // name must have at most 8 characters, because the full length is recorded in the item. A
    // negative width becomes 0.
    void set(const char* name, int32_t width, int32_t decimals) {
        auto n = static_cast<int32_t>(std::strlen(name));
        copy_blank_padded(name, n, format_name, kShortNameBytes);
        item->format_name_length = static_cast<uint16_t>(n);
        item->format_width = static_cast<uint16_t>(std::max(width, 0));
        item->format_decimals = static_cast<int16_t>(decimals);
    }
};

// NUMBER(p,s) as the suite shows it; a width beyond 32 leaves the number
// without a width.
void number_width(int32_t p, int32_t s, int32_t* w, int32_t* d) {
    *w = 0;
    *d = 0;
    // Without a declared precision there is nothing to derive a width from; width and decimals
    // both stay 0.
    if (p == 0) return;
    // Whole numbers: the digits, the zeros a negative scale adds, and a sign. NUMBER(10,0) gives
    // 10 - 0 + 1 = 11, NUMBER(5,-2) gives 5 + 2 + 1 = 8.
    if (p > s && s <= 0) {
        *w = p - s + 1;
        // NUMBER(38,0) would need 39 and ends up without a width. So does a FLOAT column described
        // with precision 126 and scale -127, which comes to 254.
        if (*w > kWidestNumber) *w = 0;
        return;
    }
    *w = s < p ? p + 2 : s + 3;
    *d = s;
    // With decimals the width holds digits, point and sign: NUMBER(10,2) gives 12 with 2 decimals.
    // When the scale reaches the precision a leading zero is added, so NUMBER(3,5) gives 8 with 5
    // decimals. NUMBER(38,10) would need 40, so width and decimals both go back to 0.
    if (*w > kWidestNumber || s > kWidestNumber) {
        *w = 0;
        *d = 0;
    }
}

// The length of long character and long raw columns that the data set, or
// else the library, gives; false when neither gives one. A length that does
// not fit a column size is held to the widest character column.
bool long_length_option(const TableHandle* t, int32_t* length) {
    const OptionEntry* e = common_option(t->dataset_options, kComDsLongCharLength);
    // The library is asked only when the data set does not give the option; a data set value below
    // 1 yields no length and does not fall back to the library.
    if (!option_given(e)) e = common_option(t->request != nullptr ? t->request->options : nullptr, kComLibLongCharLength);
    if (!option_given(e) || e->value == nullptr) return false;
    int32_t n = option_value_number(e->value);
    // Returning false leaves the length as described. The upper limit applied next also keeps the
    // result within the 16-bit data_size the callers store it in: 100000 becomes 32767.
    if (n < 1) return false;
    *length = std::min(n, kWidestCharacter);
    return true;
}

struct UnsupportedName {
    uint16_t oracle_type;
    const char* name;
    uint8_t dbms_type;
};
// Several of these types, the timestamps and intervals among them, are handled by
// choose_column_format when their external type is one it knows. Their rows here serve a column
// that still reaches its default case.
const UnsupportedName kUnsupportedNames[] = {
    {kOracleTypeMlslabel, "MLSLABEL", kDbmsNone},
    {kOracleTypeNamedObject, "NAMED OBJECT TYPE", kDbmsNone},
    {kOracleTypeRef, "REF", kDbmsNone},
    {kOracleTypeFileLob, "FILE LOB", kDbmsNone},
    {kOracleTypeFileLob2, "FILE LOB", kDbmsNone},
    {kOracleTypeNamedCollection, "NAMED COLLECTION TYPE", kDbmsNone},
    {kOracleTypeAnsiDate, "ANSI DATE", kDbmsDate},
    {kOracleTypeTime, "TIME", kDbmsTime},
    {kOracleTypeTimeTz, "TIME WITH TIME ZONE", kDbmsTimeTz},
    {kOracleTypeTimestamp, "TIMESTAMP", kDbmsTimestamp},
    {kOracleTypeTimestampTz, "TIMESTAMP WITH TIME ZONE", kDbmsTimestampTz},
    {kOracleTypeIntervalYm, "INTERVAL YEAR TO MONTH", kDbmsIntervalYm},
    {kOracleTypeIntervalDs, "INTERVAL DAY TO SECOND", kDbmsIntervalDs},
    {kOracleTypeTimestampLtz, "TIMESTAMP WITH LOCAL TIME ZONE", kDbmsNone},
};

// A column the suite cannot take keeps kind 0 and marks the table.
void mark_unsupported(TableHandle* t, BindItem* item, const CliColumn* c) {
    // The lookup goes by the Oracle type, while the trace line prints the external type, which is
    // the one that was not recognised. A type without a row is traced as unknown and gets no DBMS
    // code.
    const UnsupportedName* known = nullptr;
    for (const UnsupportedName& u : kUnsupportedNames)
        if (u.oracle_type == c->oracle_type) known = &u;
    if (sql_text_trace_on()) {
        host_trace_printf("ORACLE: Column %*s has an unsupported datatype(%d): ", static_cast<int32_t>(c->name_length),
                          c->name, static_cast<int32_t>(c->external_type));
        host_trace_printf("%s", known != nullptr ? known->name : "UnKnown Type");
    }
    item->dbms_type = known != nullptr ? known->dbms_type : kDbmsNone;
    // The item flag marks this column and the request flag marks the table, so the table can be
    // tested without walking its columns. With a length of 0 the column takes no room in the row.
    item->second_flags |= kBindSecondUnsupported;
    t->request_flags |= kRequestUnsupportedColumn;
    item->kind = kBindKindUnsupported;
    item->value_length = 0;
}

// Kind, DBMS type code and default format of one column by its external
// type; returns the column's length u in the suite's row.
int32_t choose_column_format(TableHandle* t, ColumnFormat& f, bool character_semantics) {
    // Works on the external type, so apply_dbzeltype must have run first. Numeric kinds return 0,
    // because place_in_row gives them 8 bytes whatever the length is. Where a length is cut or
    // replaced, the described column's own sizes are changed too, and place_in_row reads those
    // afterwards.
    BindItem* item = f.item;
    CliColumn* c = item->column;
    const EngineHandle engine = table_engine(t);
    const TableState* state = table_state(t);
    const bool two_byte_data = state != nullptr && (state->flags & kTableBindCharConstants) != 0;
    const bool long_from_options = (t->open_flags & kOpenLongLengthFromOptions) != 0;
    auto bw = static_cast<int32_t>(c->buffer_length);
    int32_t u = 0;
    // Two-byte characters fill an even number of bytes, so a column of odd length is left
    // unflagged. The flag is set on the described column; the length itself does not change.
    auto two_byte_blanks = [&](int32_t length) {
        if (two_byte_data && length % 2 == 0) c->flags |= kColTwoByteBlanks;
    };

    switch (c->external_type) {
        case kDefineTypeVarchar: {
            // Under character semantics a varying column is held by reference, while a column
            // described as CHAR keeps its text in the row.
            item->kind = character_semantics && c->oracle_type != kOracleTypeChar ? kBindKindByReference
                                                                                  : kBindKindCharacter;
            u = bw;
            // The length the suite's own column list gives, where ZELGATE maps
            // the suite's columns onto the described ones.
            const ColumnList* alt = t->alternate_columns;
            // The position comes from pointer subtraction, so the item must be an element of
            // t->columns->items. It selects the entry of index_map.
            const int32_t position = static_cast<int32_t>(item - t->columns->items);
            if (alt != nullptr && alt->items != nullptr && alt->index_map != nullptr && position < alt->total_count) {
                // A mapped index outside the alternate list is ignored and the described length
                // stays. A valid one replaces it, with a negative length read as 0.
                int32_t mapped = alt->index_map[position];
                if (mapped >= 0 && mapped < alt->total_count) u = std::max(alt->items[mapped].value_length, 0);
            }
            bool with_format = true;
            // Beyond 32767, character semantics keeps the full length but sets no format, so the
            // name stays blank and the width 0. Otherwise the length is cut to 32767 and data_size
            // follows.
            if (u > kWidestCharacter) {
                if (character_semantics) {
                    with_format = false;
                } else {
                    u = kWidestCharacter;
                    c->data_size = static_cast<uint16_t>(kWidestCharacter);
                }
            }
            if (with_format) f.set("$", u, 0);
            // Tested on the final length, after mapping and cutting; a column cut to 32767 is
            // therefore odd and not flagged.
            two_byte_blanks(u);
            break;
        }
        case kDefineTypeFloat:
        case kDefineTypeBinaryDouble: {
            item->kind = kBindKindNumeric;
            item->dbms_type = kDbmsNumber;
            item->digits = kNumericDigits;
            int32_t w = 0;
            int32_t d = 0;
            // Only width and decimals are set. The name stays blank, which stands for the host's
            // plain numeric format, and a width of 0 lets ordtfmt put in BEST when V6 formats are
            // on.
            number_width(c->precision, c->scale, &w, &d);
            item->format_width = static_cast<uint16_t>(w);
            item->format_decimals = static_cast<int16_t>(d);
            break;
        }
        case kDefineTypeRowidText:
            item->kind = kBindKindCharacter;
            item->dbms_type = kDbmsRowidText;
            // The buffer includes a terminator that is not part of the value: a buffer of 19 gives
            // a column of 18. An empty buffer gives 0, not a negative length.
            u = std::max(bw - kRowidTerminatorBytes, 0);
            f.set("$", u, 0);
            break;
        case kDefineTypeVarcharPrefixed:
            item->kind = kBindKindCharacter;
            item->dbms_type = kDbmsRowidText;
            // This type carries a 2-byte length in front of its text, so the column is 2 shorter
            // than the buffer.
            u = std::max(bw - kRawLengthBytes, 0);
            f.set("$", u, 0);
            break;
        case kDefineTypeDate:
            item->kind = kBindKindNumeric;
            item->dbms_type = kDbmsDate;
            // A type chosen through DBZELTYPE takes its format from the flags apply_dbzeltype
            // left, and ZELDATEFMT is not consulted. The flags are tested in order, so DATE
            // decides if several are set.
            if ((c->flags & kColTypeFromOption) != 0) {
                if ((c->flags & kColReadAsDate) != 0) {
                    f.set("DATE", kDateWidth, 0);
                } else if ((c->flags & kColReadAsTime) != 0) {
                    f.set("TIME", kTimeWidth, 0);
                } else if ((c->flags & kCliColDateTime) != 0) {
                    f.set("DATETIME", kDatetimeWidth, 0);
                }
            } else {
                // DATETIME is written first and stays unless the environment names DATE or TIME.
                f.set("DATETIME", kDatetimeWidth, 0);
                DateFormatChoice choice = date_format_from_environment();
                if (choice == DateFormatChoice::kDate) f.set("DATE", kDateWidth, 0);
                if (choice == DateFormatChoice::kTime) f.set("TIME", kTimeWidth, 0);
            }
            column_format_hook(engine, item);
            break;
        case kDefineTypeRaw:
            item->kind = kBindKindCharacter;
            item->dbms_type = kDbmsRaw;
            item->flags |= kBindRawBytes;
            u = std::max(bw - kRawLengthBytes, 0);
            // The data size and the buffer are set together here, since the buffer must hold the 2
            // length bytes on top of the data: 32767 and 32769.
            if (u >= kWidestCharacter) {
                u = kWidestCharacter;
                c->data_size = static_cast<uint16_t>(kWidestCharacter);
                c->buffer_length = kWidestRawBuffer;
            }
            // Each byte shows as two hexadecimal digits: a buffer of 18 holds 16 bytes and gets
            // width 32. The largest case, 2 * 32767 = 65534, still fits the 16-bit format width.
            f.set("$HEX", 2 * u, 0);
            break;
        case kDefineTypeLong: {
            item->kind = character_semantics ? kBindKindByReference : kBindKindCharacter;
            u = std::max(bw - kLongLengthBytes, 0);
            int32_t n = 0;
            // Under character semantics the length options are not consulted and the described
            // length stands.
            if (long_from_options && !character_semantics) {
                if (long_length_option(t, &n)) {
                    u = n;
                    // Data size and buffer must change together, because the fetch buffer also
                    // holds a 4-byte length: an option of 1000 gives data 1000 and buffer 1004.
                    c->data_size = static_cast<uint16_t>(n);
                    c->buffer_length = static_cast<uint32_t>(n + kLongLengthBytes);
                }
                two_byte_blanks(u);
            }
            // A by-reference value longer than 32767 is left without a default format, as for long
            // VARCHAR columns.
            if (!(character_semantics && u > kWidestCharacter)) f.set("$", std::min(u, kWidestCharacter), 0);
            break;
        }
        case kDefineTypeLongRaw: {
            item->kind = kBindKindCharacter;
            item->dbms_type = kDbmsLongRaw;
            item->flags |= kBindRawBytes;
            // Starts from the data size, which has no length prefix to take off, unlike the LONG
            // case above. The options apply here under either length semantics.
            u = c->data_size;
            int32_t n = 0;
            if (long_from_options && long_length_option(t, &n)) {
                u = n;
                c->data_size = static_cast<uint16_t>(n);
                c->buffer_length = static_cast<uint32_t>(n + kLongLengthBytes);
            }
            // Only the format width is capped, not the column: a length of 20000 would need 40000
            // digits, so the format gets 32767 while the row still reserves 20000 bytes.
            f.set("$HEX", std::min(2 * u, kWidestCharacter), 0);
            break;
        }
        case kDefineTypeChar:
            item->kind = kBindKindCharacter;
            item->dbms_type = kDbmsChar;
            // No prefix or terminator is taken off, so the buffer length is the column length. A
            // DBZELTYPE of CHAR(n) ends up here with exactly n.
            u = bw;
            f.set("$", u, 0);
            break;
        case kDefineTypeUrowid:
            item->kind = kBindKindCharacter;
            item->dbms_type = kDbmsNone;
            u = bw;
            f.set("$", u, 0);
            break;
        case kDefineTypeTimestamp:
        case kDefineTypeTimestampTz:
        case kDefineTypeTimestampLtz: {
            item->kind = kBindKindNumeric;
            item->dbms_type = c->external_type == kDefineTypeTimestamp ? kDbmsTimestamp : kDbmsTimestampTz;
            const int32_t s = std::max<int32_t>(c->scale, 0);
            // A fraction adds its digits and the point: scale 6 gives 20 + 6 + 1 = 27 with 6
            // decimals, scale 0 gives 20. A negative scale has been read as 0.
            f.set("DATETIME", s > 0 ? s + kDatetimeWidth + 1 : kDatetimeWidth, s);
            if ((c->flags & kColTypeFromOption) == 0) {
                DateFormatChoice choice = date_format_from_environment();
                if (choice == DateFormatChoice::kDate) f.set("DATE", kDateWidth, s);
                if (choice == DateFormatChoice::kTime) f.set("TIME", kTimeWidth, s);
            }
            column_format_hook(engine, item);
            // A TIME override replaces the format just set, so the hook has to run again for the
            // new name. Scale 6 gives 8 + 6 + 1 = 15. A DATE override does not come here, since it
            // changes the external type to DATE.
            if ((c->flags & kColReadAsTime) != 0) {
                f.set("TIME", s > 0 ? s + kTimeWidth + 1 : kTimeWidth, s);
                column_format_hook(engine, item);
            }
            break;
        }
        case kDefineTypeIntervalYm:
            item->kind = kBindKindNumeric;
            item->dbms_type = kDbmsIntervalYm;
            // Intervals are held as numbers, so the name stays blank and only the width is set; a
            // precision of 2 gives 5.
            item->format_width = static_cast<uint16_t>(std::max(c->precision + 3, 0));
            item->format_decimals = 0;
            break;
        case kDefineTypeIntervalDs: {
            item->kind = kBindKindNumeric;
            item->dbms_type = kDbmsIntervalDs;
            const int32_t s = std::max<int32_t>(c->scale, 0);
            item->format_decimals = static_cast<int16_t>(s);
            // A fraction needs its digits and one more place for the point: precision 2 gives 8
            // without a scale and 2 + 6 + 7 = 15 with scale 6.
            item->format_width = static_cast<uint16_t>(std::max(s > 0 ? c->precision + s + 7 : c->precision + 6, 0));
            break;
        }
        default:
            mark_unsupported(t, item, c);
            u = 0;
            break;
    }
    return u;
}

// The suite's row: numbers take 8 bytes, a value counted in characters a
// reference and its length slot (its text lives in the area of varying
// values), everything else its length rounded up to 8.
void place_in_row(BindItem* item, int32_t u, int32_t* row_offset, int32_t* varying_offset) {
    const CliColumn* c = item->column;
    // The item takes the current offset before it is advanced. Every branch advances by a multiple
    // of 8, which keeps numbers aligned. A 10-byte text at 0 is followed by a number at 16, then a
    // by-reference column at 24 with its length at 32, and the next column starts at 40.
    item->row_offset = *row_offset;
    if (item->kind == kBindKindNumeric) {
        item->value_length = kNumericBytes;
        item->declared_length = kNumericBytes;
        item->transfer_length = kNumericBytes;
        *row_offset += kNumericBytes;
    } else if (item->kind == kBindKindByReference) {
        // The row holds only the 8-byte reference. The text gets its own stretch of the varying
        // area, as wide as the fetch buffer, and varying_offset runs separately from the row
        // offset. Both sizes come from the described column, so they must be final by now.
        item->value_length = kNumericBytes;
        item->length_slot_offset = *row_offset + kVaryingLengthOffset;
        item->length_slot_width = kVaryingLengthWidth;
        item->length_slot_indicator = 1;
        item->declared_length = c->data_size;
        item->transfer_length = static_cast<uint16_t>(c->buffer_length);
        item->varying_offset = *varying_offset;
        item->varying_width = static_cast<int32_t>(c->buffer_length);
        *varying_offset += static_cast<int32_t>(c->buffer_length);
        *row_offset += kVaryingSlotBytes;
    } else {
        // The item keeps the exact length; only the offset is rounded up. A length of 0, as for an
        // unsupported column, leaves the next column at the same offset.
        item->value_length = u;
        item->declared_length = u;
        item->transfer_length = static_cast<uint16_t>(u);
        *row_offset += (u + kRowAlign - 1) / kRowAlign * kRowAlign;
    }
}

// Copies a name of up to 32 characters into the item's informat name,
// upper-cased, and from there into its format name; a name longer than 8
// gets a block of its own.
Status set_item_format_name(TableHandle* t, BindItem* item, const char* name32, int32_t length) {
    char* informat = const_cast<char*>(item->informat_name);
    char* format = const_cast<char*>(item->format_name);
    int32_t room = kShortNameBytes;
    // Short names are written in place over the current name fields. The new block comes from the
    // table's pool and the item merely points at it, so nobody frees it singly. If it cannot be
    // had, the item is left as it was.
    if (length > kShortNameBytes || informat == nullptr || format == nullptr) {
        auto* block = static_cast<char*>(pool_alloc(t->pool, kLongNameBlockBytes, kLongNameBlockFlags));
        if (block == nullptr) return kStatusOutOfMemory;
        informat = block;
        format = block + kLongNameFormatOffset;
        room = kFormatNameBytes;
    }
    // The order matters: the name is padded and upper-cased in the informat field first, then the
    // whole field is copied, so both names end up equal, padding included.
    copy_blank_padded(name32, length, informat, room);
    host_upcase(informat, length);
    std::memcpy(format, informat, static_cast<size_t>(room));
    item->informat_name = informat;
    item->format_name = format;
    item->informat_name_length = static_cast<uint16_t>(length);
    item->format_name_length = static_cast<uint16_t>(length);
    return 0;
}

// The common nullability option: (column, value) pairs; a value other than
// NO allows nulls; _ALL_ names every visible column.
void apply_nullability(TableHandle* t) {
    // Needs t->columns to be set, which ordtfmt has checked. An unknown column name is skipped
    // without a message, unlike in apply_column_formats.
    const OptionEntry* e = common_option(t->dataset_options, kComDsNullable);
    if (!option_given(e)) return;
    // Pairs apply in the order given and later ones win: _ALL_=NO followed by ID=YES leaves ID as
    // the one visible column that allows nulls. In the reverse order ID would lose its setting.
    for (const OptionValue* v = e->value; v != nullptr; v = v->next) {
        const uint8_t nullable = equals(v->second_given, "NO") ? 0 : 1;
        // Columns are looked up before _ALL_ is considered, so a real column of that name is taken
        // as the column.
        if (BindItem* item = visible_item(t, item_name(v))) {
            item->column->nullable = nullable;
        } else if (equals(v->given, "_ALL_")) {
            const ColumnList* list = t->columns;
            for (int32_t i = 0; i < list->visible_count && i < list->total_count; ++i)
                if (list->items[i].column != nullptr) list->items[i].column->nullable = nullable;
        }
    }
}

}  // namespace

// Must run before choose_column_format, which switches on the external type set here. Entries are
// applied in order and the first refused one ends the call, with the changes of earlier entries
// left in place.
Status apply_dbzeltype(TableHandle* t) {
    const OptionEntry* e = engine_option(t->dataset_options, kDsDbzeltype);
    if (!option_given(e)) return 0;
    const bool override_allowed = (t->open_flags & kOpenTypeOverride) != 0;
    for (const OptionValue* v = e->value; v != nullptr; v = v->next) {
        BindItem* item = visible_item(t, item_name(v));
        // An unknown column gets a message and the remaining entries are still applied; the other
        // errors below end the call.
        if (item == nullptr) {
            name_insert(v->given);
            host_msg_issue(0, kStatusTypeColumnNotFound);
            continue;
        }
        CliColumn* c = item->column;
        const OptionText& type = v->second_given;
        const bool date_column = c->oracle_type == kOracleTypeDate;
        const bool timestamp_column = is_timestamp_type(c->oracle_type);
        const bool interval_column = is_interval_type(c->oracle_type);
        if (c->oracle_type == kOracleTypeTimestampTz) c->flags |= kColTimestampTzDescriptors;

        if (starts_with(type, "CHAR")) {
            // Steps over "CHAR(" or "CHAR", so the conversion starts at the digits in both
            // CHAR(20) and CHAR20.
            const int32_t skip = starts_with(type, "CHAR(") ? 5 : 4;
            int32_t n = 0;
            // A size of 0 or one that does not fit a column size would give a
            // buffer the fetch cannot use.
            if (host_text_to_int(type.text + skip, type.length - skip, 0, &n) != 0 || n < 1 || n > kWidestCharacter)
                return kStatusTypeCharLength;
            // Dates and timestamps can be read as text only on a read open. The name is left as an
            // insert for the message of the returned status.
            if ((date_column || timestamp_column) && !override_allowed) {
                name_insert(v->given);
                return kStatusTypeCharOnDate;
            }
            c->external_type = kDefineTypeChar;
            c->buffer_length = static_cast<uint32_t>(n);
            c->data_size = static_cast<uint16_t>(n);
            c->flags |= kColTypeFromOption;
            // Fetched as text: no descriptors.
            if (interval_column) c->flags &= ~kColIntervalAndDescriptors;
            if (timestamp_column) c->flags &= ~kColTimestampAndDescriptors;
        } else if (starts_with(type, "NUME")) {
            c->external_type = kDefineTypeFloat;
            c->buffer_length = kFloatBufferWidth;
            c->flags |= kColTypeFromOption;
            // A number lands in the value slot itself, so the slot must not
            // also hold a descriptor.
            if (interval_column) c->flags &= ~kColIntervalAndDescriptors;
            if (timestamp_column) c->flags &= ~kColTimestampAndDescriptors;
        } else if (starts_with(type, "DATET") || starts_with(type, "DATE") || starts_with(type, "TIME")) {
            // Columns that are neither dates nor timestamps may be retyped this way on a read open
            // only.
            if (!date_column && !timestamp_column && !override_allowed) {
                name_insert(v->given);
                return kStatusTypeDateOnOther;
            }
            c->flags |= kColTypeFromOption;
            if (starts_with(type, "DATET") || starts_with(type, "TIME")) {
                // A column that is not a timestamp is fetched as a 7-byte DATE. A time zone
                // timestamp is fetched through a descriptor, hence the 8-byte buffer. The other
                // timestamps keep the external type and length they were described with.
                if (!timestamp_column) {
                    c->external_type = kDefineTypeDate;
                    c->buffer_length = kDateBufferWidth;
                } else if (c->oracle_type == kOracleTypeTimestampTz) {
                    c->external_type = kDefineTypeTimestampTz;
                    c->buffer_length = kDescriptorBufferWidth;
                }
                // The flag carries the choice to choose_column_format, because DATETIME and TIME
                // use the same external type and differ only in the default format.
                c->flags |= starts_with(type, "TIME") ? kColReadAsTime : kCliColDateTime;
            } else {
                // Plain DATE fetches even a timestamp as a 7-byte DATE, so its descriptor flags
                // have to go.
                c->external_type = kDefineTypeDate;
                c->buffer_length = kDateBufferWidth;
                c->flags |= kColReadAsDate;
                if (timestamp_column) c->flags &= ~kColTimestampAndDescriptors;
            }
        } else {
            host_msg_set_inserts(2, v->given.text, v->given.length + 1, type.text, type.length + 1);
            return kStatusTypeTextUnknown;
        }
    }
    return 0;
}

// Must run after ordtfmt's column loop, which resets every item's format fields and would wipe out
// what is set here.
Status apply_column_formats(TableHandle* t) {
    const OptionEntry* e = common_option(t->dataset_options, kComDsColumnFormats);
    if (!option_given(e)) return 0;
    const EngineHandle engine = table_engine(t);
    for (const OptionValue* v = e->value; v != nullptr; v = v->next) {
        BindItem* item = visible_item(t, item_name(v));
        if (item == nullptr) {
            name_insert(v->given);
            return kStatusFormatColumnUnknown;
        }
        const CliColumn* c = item->column;
        // Formats for other columns are passed over silently. That includes a timestamp DBZELTYPE
        // turned into CHAR or NUMERIC, since its timestamp flag was cleared.
        if (c->external_type != kDefineTypeDate && (c->flags & kCliColTimestamp) == 0) continue;

        char name[kFormatNameBytes];
        HostFormatInfo info{};
        int32_t width = -1;
        int32_t decimals = -1;
        int32_t width_defaulted = -1;
        int32_t decimals_defaulted = -1;
        const OptionText& text = v->second_given;
        if (check_format_text(text.text, text.length, name, &info, &width, &decimals, kFormatCategoryFormat,
                              &width_defaulted, &decimals_defaulted) != 0)
            return kStatusColumnFormatRefused;
        // A character format cannot show a date value, which is held as a number.
        if (name[0] == '$') return kStatusColumnFormatRefused;

        // The checked name is blank padded and has no terminator, so its length comes from
        // trimming.
        Status s = set_item_format_name(t, item, name, trim_trailing_blanks(name, kFormatNameBytes));
        if (s != 0) return s;
        // Takes the width as written, not the catalog default: DATE9. gives 9, while a text
        // without a width gives 0. The informat gets the same values as the format.
        item->informat_width = static_cast<int16_t>(width < 0 ? 0 : width);
        item->informat_decimals = static_cast<int16_t>(decimals < 0 ? 0 : decimals);
        item->format_width = static_cast<uint16_t>(item->informat_width);
        item->format_decimals = item->informat_decimals;
        column_format_hook(engine, item);
    }
    return 0;
}

// Returns 0 when the text is accepted and kResultFormatMessageWritten once a message has been
// issued; any other parse status is passed on without one. If the text cannot be parsed, name32
// may hold only blanks and the four width and decimals results are not written. A range error
// still fills them in before the message.
Status check_format_text(const char* text, int32_t length, char* name32, HostFormatInfo* info, int32_t* width,
                         int32_t* decimals, int32_t category, int32_t* width_defaulted, int32_t* decimals_defaulted) {
    int32_t w = -1;
    int32_t d = -1;
    std::memset(name32, ' ', kFormatNameBytes);
    Status parsed = host_format_parse(text, length, name32, &w, &d);
    if (parsed != 0) {
        if (parsed != 1) return parsed;
        char shown[kFormatTextInsertBytes];
        // At most 127 characters of the text are shown, leaving one byte for the terminator. The
        // copy is skipped for an empty text.
        int32_t n = std::clamp(length, 0, kFormatTextInsertBytes - 1);
        if (n > 0) std::memcpy(shown, text, static_cast<size_t>(n));
        shown[n] = '\0';
        host_msg_set_inserts(1, shown, n + 1);
        host_msg_issue(0, format_message(kFormatTextInvalid));
        return kResultFormatMessageWritten;
    }
    // A lone $ without a width is looked up as $F; with a width, as in $10., the name stays $.
    if (name32[0] == '$' && all_chars_equal(' ', name32 + 1, kFormatNameBytes - 1) != 0 && w < 0) name32[1] = 'F';
    const bool blank_name = all_chars_equal(' ', name32, kFormatNameBytes) != 0;

    int32_t result = 0;
    Status lookup = 0;
    bool looked_up = false;
    // Without a lookup there are no limits to check, and the two defaulted results keep -1 where
    // the text gave no value.
    if (category != kFormatCategoryNoLookup) {
        // A blank name is the host's plain numeric format.
        const char* key = blank_name ? "F" : name32;
        int32_t key_length = blank_name ? 1 : trim_trailing_blanks(name32, kFormatNameBytes);
        lookup = host_format_catalog(key, key_length, category, info);
        if (lookup < 0) {
            result = 1;
        } else {
            looked_up = true;
            // The first failing check decides the message. The format's own default width passes
            // even if it lies outside the limits, and a width of 0 or none is not checked here;
            // decimals follow the same pattern.
            if (w >= 1 && w != info->default_width && (w < info->min_width || w > info->max_width)) {
                result = 2;
            } else if (d >= 1 && d != info->default_decimals && (d < info->min_decimals || d > info->max_decimals)) {
                result = 3;
            } else if (w >= 0 && d >= w && (info->flags & kFormatDecimalsMayReachWidth) == 0) {
                // Decimals must stay below the width unless the format allows otherwise: 8.8 is
                // refused, 8.7 passes.
                result = 4;
            }
        }
    }
    // Done after the lookup, which used its own key, so that the caller gets the name F instead of
    // blanks.
    if (blank_name) name32[0] = 'F';

    *width = w;
    *decimals = d;
    *width_defaulted = w < 0 && looked_up ? info->default_width : w;
    *decimals_defaulted = d < 0 && looked_up ? info->default_decimals : d;
    if (result == 0) return 0;

    if (result == 1) {
        // A failed lookup has its own status, and its message is issued instead of one from the
        // format set.
        host_msg_issue(0, lookup);
        return kResultFormatMessageWritten;
    }
    const char* word = "";
    int32_t word_length = 0;
    host_msg_text_ref(kFormatMessageSet, category == kFormatCategoryInformat ? kFormatWordInformat : kFormatWordFormat,
                      &word, &word_length);
    char shown[kFormatNameBytes + 32];
    int32_t name_length = trim_trailing_blanks(name32, kFormatNameBytes);
    int32_t n = 0;
    // The plain numeric format is shown with its numbers, such as F(8.8), since the letter alone
    // would not tell the user which text was meant. A missing width or decimals shows as 0.
    if (name_length == 1 && name32[0] == 'F') {
        n = host_snprintf(shown, static_cast<int32_t>(sizeof shown), "F(%d.%d)", std::max(w, 0), std::max(d, 0));
        n = std::clamp(n, 0, static_cast<int32_t>(sizeof shown) - 1);
    } else {
        std::memcpy(shown, name32, static_cast<size_t>(name_length));
        n = name_length;
    }
    shown[n] = '\0';
    host_msg_set_inserts(2, word, word_length + 1, shown, n + 1);
    host_msg_issue(0, format_message(static_cast<uint32_t>(result)));
    return kResultFormatMessageWritten;
}

// Runs in a fixed order: type overrides, then format and row place per column, then the user's
// formats, then nullability. Each step builds on fields the earlier ones have set.
Status ordtfmt(TableHandle* t) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordtfmt()");
    ColumnList* list = t->columns;
    if (list == nullptr || list->items == nullptr) return kStatusUnknownRequest;
    const bool character_semantics = (t->length_flags & kLengthFlagCharacters) != 0;
    const int32_t total = std::max(list->total_count, 0);

    // One byte more, so that a list without columns still gets a block.
    auto* names = static_cast<char*>(
        pool_alloc(t->pool, static_cast<size_t>(total) * kNameAreaBytesPerColumn + 1, kNameAreaFlags));
    if (names == nullptr) return kStatusOutOfMemory;
    // Blanked up front, so a column whose case sets no name has a blank format name instead of
    // leftover bytes.
    std::memset(names, ' ', static_cast<size_t>(total) * kNameAreaBytesPerColumn);

    // The flag turns off both DBZELTYPE and the user's column formats; nullability is applied
    // regardless.
    const bool types_and_formats = (t->request_flags & kRequestNoTypesNoFormats) == 0;
    if (types_and_formats && option_given(engine_option(t->dataset_options, kDsDbzeltype))) {
        Status s = apply_dbzeltype(t);
        if (s != 0) {
            // The size and flags repeat those of the allocation, the extra byte included; change
            // them together.
            pool_free(t->pool, names, static_cast<int64_t>(total) * kNameAreaBytesPerColumn + 1, kNameAreaFlags);
            return s;
        }
    }

    const TableState* state = table_state(t);
    const bool v6_formats = state != nullptr && (state->flags & kTableV6Formats) != 0;
    const bool v6_blank_character_names =
        t->request != nullptr && (t->request->connect_flags & kConnectFlagAlternate) != 0;
    int32_t row_offset = 0;
    int32_t varying_offset = 0;
    // Covers every column, not just the visible ones, so each of them gets a place in the row.
    for (int32_t i = 0; i < total; ++i) {
        BindItem* item = &list->items[i];
        if (item->column == nullptr) return kStatusUnknownRequest;
        // Each column owns 16 bytes of the name area, the informat name at offset 8: column 2 has
        // its format name at 32 and its informat name at 40.
        ColumnFormat f{item, names + i * kNameAreaBytesPerColumn};
        item->format_name = f.format_name;
        item->informat_name = f.format_name + kShortNameBytes;
        // Cleared first because choose_column_format sets only what its case needs; an untouched
        // field then means no format and an unsupported kind.
        item->format_width = 0;
        item->format_decimals = 0;
        item->informat_width = 0;
        item->informat_decimals = 0;
        item->format_name_length = 0;
        item->informat_name_length = 0;
        item->kind = kBindKindUnsupported;
        item->dbms_type = kDbmsNone;
        item->digits = 0;
        item->value_length = 0;
        item->row_offset = row_offset;

        int32_t u = choose_column_format(t, f, character_semantics);

        if (v6_formats) {
            // Catches numbers whose width could not be derived, such as NUMBER(38,0). Dates and
            // timestamps already have a width by now.
            if (item->kind == kBindKindNumeric && item->format_width == 0) {
                f.set("BEST", kV6NumberWidth, 0);
            } else if ((item->kind == kBindKindCharacter || item->kind == kBindKindByReference) &&
                       v6_blank_character_names) {
                // The blank name is recorded with its full length of 8, unlike a name that was
                // never set, whose length is 0.
                std::memset(f.format_name, ' ', kShortNameBytes);
                item->format_name_length = kShortNameBytes;
                item->format_width = 0;
            }
        }

        // Copied after the V6 changes so that the informat matches the final default;
        // apply_column_formats later replaces both names together.
        std::memcpy(const_cast<char*>(item->informat_name), item->format_name, kShortNameBytes);
        item->informat_name_length = item->format_name_length;
        item->informat_width = static_cast<int16_t>(item->format_width);
        item->informat_decimals = item->format_decimals;
        item->name_length = static_cast<int16_t>(item->column->name_length);
        item->label_length = static_cast<int16_t>(item->column->name_length);

        // Comes last in the loop, since it needs the kind and the data and buffer sizes that
        // choose_column_format may have changed.
        place_in_row(item, u, &row_offset, &varying_offset);
    }

    if (types_and_formats && option_given(common_option(t->dataset_options, kComDsColumnFormats))) {
        Status s = apply_column_formats(t);
        if (s != 0) return s;
    }
    apply_nullability(t);
    return 0;
}
