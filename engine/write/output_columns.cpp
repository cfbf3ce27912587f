// orovar: the suite's column descriptions become the Oracle columns of a new
// table. The CliColumns are the read statement's select-list set, so that
// CREATE TABLE, the insert call-back and the bulk loads find them where a
// describe would have put them.
#include "engine/write/output_columns.h"

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/describe.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/sql_text_common.h"
#include "engine/write/array_execute.h"
#include "engine/write/write_common.h"

namespace {

// Requests zero-filled pool memory for both allocation classes. Kinds the mapping doesn't handle
// rely on their type fields being zero.
constexpr uint32_t kColumnAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;

constexpr uint16_t kOracleTypeBinaryDouble = 101;
constexpr uint16_t kOracleTypeNone = 0;

constexpr uint16_t kDateBytes = 7;
// An Oracle TIMESTAMP is the seven DATE bytes followed by four bytes of fractional seconds.
constexpr uint16_t kTimestampBytes = 11;
constexpr uint16_t kNumberBytes = 22;
constexpr uint16_t kDoubleBytes = 8;
constexpr int32_t kTimestampScaleMax = 9;

// Oracle's ordinary limits for VARCHAR2 and RAW; kExtendedMax replaces both when the connection
// has extended strings. Past the limit, a column becomes a CLOB or BLOB.
constexpr int32_t kVarchar2Max = 4000;
constexpr int32_t kRawMax = 2000;
constexpr int32_t kExtendedMax = 32767;
// Room added to a buffer for the length stored ahead of the data: two bytes for RAW, four for the
// long types. It counts in buffer_length but not in data_size.
constexpr uint32_t kVarrawPrefixBytes = 2;
constexpr uint32_t kLongPrefixBytes = 4;

constexpr uint32_t kLengthSlotTwoByteBit = 0x1;

constexpr char kAllColumns[] = "_ALL_";
constexpr char kNo[] = "NO";

// What the mapping reads of the connection.
struct ConnectionFacts {
    bool oracle8;
    bool client_fixed_width;
    bool binary_double;
    bool extended;
    bool number_as_double;
    int32_t server_bytes;
    int32_t client_bytes;
};

// Gathers the connection's flags and character widths once, so that the column loop doesn't read
// them again. Without a connection every feature is off and a character is one byte.
ConnectionFacts connection_facts(const TableHandle* table) {
    const ConnectionRecord* c = table->request->connection;
    ConnectionFacts f{};
    if (c == nullptr) return ConnectionFacts{false, false, false, false, false, 1, 1};
    f.oracle8 = (c->flags & kConnectionOracle8) != 0;
    f.client_fixed_width = (c->flags & kConnectionClientFixedWidth) != 0;
    f.binary_double = (c->flags & kConnectionBinaryDouble) != 0;
    f.extended = (c->client.flags & kCliConnExtendedStrings) != 0;
    f.number_as_double = (c->client.flags & kCliConnNumberAsDouble) != 0;
    // Both widths are held to at least 1: server_bytes multiplies column lengths, so zero would
    // shrink them to nothing, and client_bytes is a divisor in map_character.
    f.server_bytes = std::max(c->client.server_bytes_per_char, 1);
    f.client_bytes = std::max(c->client.client_bytes_per_char, 1);
    return f;
}

// Sets the four fields that must agree with each other: column type and size for the table,
// external type and width for the bind. Precision, scale and flags are left alone, so callers set
// those themselves and may call this again to replace a type.
void set_type(CliColumn* k, uint16_t oracle_type, uint32_t size, uint16_t external_type, uint32_t width) {
    k->oracle_type = oracle_type;
    k->data_size = static_cast<uint16_t>(size);
    k->external_type = external_type;
    k->buffer_length = width;
}

// A date class decides first and returns; other numbers become NUMBER, or BINARY_DOUBLE when no
// precision or scale was derived and the connection allows it.
void map_numeric(const BindItem& b, CliColumn* k, const ConnectionFacts& f, int32_t dbfmtignore) {
    if (b.date_class != kDateClassNone) {
        // DATE holds whole seconds only, so a format with decimals gets TIMESTAMP, except on an
        // Oracle 8 connection, where the fraction has no column type to hold it.
        if (b.format_decimals <= 0 || f.oracle8) {
            set_type(k, kOracleTypeDate, kDateBytes, kDefineTypeDate, kDateBytes);
        } else {
            set_type(k, kOracleTypeTimestamp, kTimestampBytes, kDefineTypeTimestamp, kTimestampBytes);
            // Oracle keeps at most nine fractional digits, so a format with 12 decimals gives
            // scale 9.
            k->scale = static_cast<int8_t>(std::min<int32_t>(b.format_decimals, kTimestampScaleMax));
            k->flags |= kCliColTimestamp;
        }
        return;
    }
    // The column is a NUMBER, but the bind buffer holds an 8-byte native double; number_as_double
    // changes only the external type.
    set_type(k, kOracleTypeNumber, kNumberBytes, f.number_as_double ? kDefineTypeBinaryDouble : kDefineTypeFloat,
             kDoubleBytes);
    k->precision = 0;
    k->scale = 0;
    if (dbfmtignore == 0 && b.format_kind == kFormatKindNumericWidthDecimals) {
        // The decimal point takes one position of the format width but is no digit: width 8 with 2
        // decimals gives NUMBER(7,2), while width 8 with none gives precision 8.
        k->precision = static_cast<int16_t>(b.format_decimals == 0 ? b.format_width : b.format_width - 1);
        k->scale = static_cast<int8_t>(b.format_decimals);
    }
    // Must follow the format step, since 0/0 here means that no precision was taken from a format.
    // A non-zero dbfmtignore therefore also leads here.
    if (k->precision == 0 && k->scale == 0 && f.binary_double) {
        set_type(k, kOracleTypeBinaryDouble, kDoubleBytes, kDefineTypeBinaryDouble, kDoubleBytes);
    }
}

// Maps a character value held in the row. Raw bytes skip all character conversion; text is first
// turned into a column length, which then picks VARCHAR2 or CLOB.
void map_character(const TableHandle* table, const BindItem& b, CliColumn* k, const ConnectionFacts& f) {
    const int32_t l = std::max(b.value_length, 0);
    if ((b.flags & kBindRawBytes) != 0) {
        if (l <= kRawMax || (f.extended && l <= kExtendedMax)) {
            // A 100-byte value gives RAW(100) with a 102-byte buffer.
            set_type(k, kOracleTypeRaw, static_cast<uint32_t>(l), kDefineTypeRaw, static_cast<uint32_t>(l) + kVarrawPrefixBytes);
        } else {
            set_type(k, kOracleTypeBlob, static_cast<uint32_t>(l), kDefineTypeLongRaw,
                     static_cast<uint32_t>(l) + kLongPrefixBytes);
        }
        return;
    }
    // With a fixed-width client encoding, bytes are rounded up to whole characters: 10 bytes at 3
    // per character give 4. Otherwise each byte counts as one character. If byte semantics are on,
    // the result is multiplied by the server width, so 4 becomes 16 at 4 bytes per character.
    int32_t chars = f.client_fixed_width ? (l + f.client_bytes - 1) / f.client_bytes : l;
    if (option_is(engine_option(table_libname_options(table), kLibDbLengthSemanticsByte), "YES"))
        chars *= f.server_bytes;
    const uint16_t n = static_cast<uint16_t>(chars);
    if (n <= kVarchar2Max || (f.extended && n <= kExtendedMax)) {
        set_type(k, kOracleTypeVarchar2, n, kDefineTypeVarchar, n);
    } else {
        set_type(k, kOracleTypeClob, n, kDefineTypeLong, static_cast<uint32_t>(n) + kLongPrefixBytes);
    }
    if ((table_state(table)->flags & kTableBindCharConstants) != 0 && l % 2 == 0) k->flags |= kCliColEngine100;
}

// Here declared_length sizes the column and only the buffer is multiplied by the server width.
// With 4 server bytes, length 1000 gives VARCHAR2 size 1000 and a 4000-byte buffer; length 5000
// gives a CLOB and 20004 bytes. Extended strings don't raise the 4000 limit on this path.
void map_by_reference(const TableHandle* table, const BindItem& b, CliColumn* k, const ConnectionFacts& f) {
    const uint16_t m = static_cast<uint16_t>(b.declared_length);
    const uint32_t width = static_cast<uint32_t>(m) * static_cast<uint32_t>(f.server_bytes);
    if ((b.flags & kBindRawBytes) != 0) {
        // Raw bytes passed by reference get a size and width but neither an Oracle type nor an
        // external type.
        set_type(k, kOracleTypeNone, m, 0, width);
        return;
    }
    if (m <= kVarchar2Max) {
        set_type(k, kOracleTypeVarchar2, m, kDefineTypeVarchar, width);
        k->flags |= kCliColCharSemantics;
    } else {
        set_type(k, kOracleTypeClob, m, kDefineTypeLong, width + kLongPrefixBytes);
    }
    if ((table_state(table)->flags & kTableBindCharConstants) != 0 && (b.length_slot_bits & kLengthSlotTwoByteBit) == 0)
        k->flags |= kCliColEngine100;
}

// An empty or missing label falls back to the column name, even with labels requested. The copy is
// cut at kOutputNameMax and no terminator is written, so readers must go by name_length; a null
// text gives length 0.
void map_name(const BindItem& b, CliColumn* k, bool labels) {
    const bool use_label = labels && b.label != nullptr && b.label_length > 0;
    const char* text = use_label ? b.label : b.name;
    int32_t length = use_label ? b.label_length : b.name_length;
    if (text == nullptr || length < 0) length = 0;
    length = std::min(length, kOutputNameMax);
    if (length > 0) std::memcpy(k->name, text, static_cast<size_t>(length));
    k->name_length = static_cast<uint32_t>(length);
}

// The first part of a list item names the column (its DBMS form); the
// second part is its value.
const OptionText& item_name(const OptionValue* item) { return item->dbms.text != nullptr ? item->dbms : item->given; }
const OptionText& item_value_dbms(const OptionValue* item) {
    return item->second_dbms.text != nullptr ? item->second_dbms : item->second_given;
}

// Items apply in list order, so later ones override earlier ones: _ALL_=NO followed by X=YES
// leaves only X nullable. Any value other than NO means nullable.
Status apply_nullability(TableHandle* table, const OptionEntry* entry) {
    ColumnList* list = table->columns;
    const int32_t count = column_list_count(list);
    for (const OptionValue* item = entry->value; item != nullptr; item = item->next) {
        const OptionText& value = item->second_given;
        const uint8_t nullable = equal_collated(value.text, value.length, kNo, 2) != 0 ? 0 : 1;
        int32_t index = 0;
        const OptionText& name = item_name(item);
        // The name is looked up before _ALL_ is considered, so a real column of that name takes
        // precedence over the keyword.
        Status s = find_column_by_name(table, &name, &index);
        if (s == 0) {
            list->items[index].column->nullable = nullable;
        } else if (equal_collated(name.text, name.length, kAllColumns, sizeof kAllColumns - 1) != 0) {
            for (int32_t i = 0; i < count; ++i) list->items[i].column->nullable = nullable;
        } else {
            return s;
        }
    }
    return 0;
}

// Column type texts (identity = false) or identity texts (identity = true).
Status apply_column_texts(TableHandle* table, const OptionEntry* entry, bool identity) {
    ColumnList* list = table->columns;
    for (const OptionValue* item = entry->value; item != nullptr; item = item->next) {
        int32_t index = 0;
        Status s = find_column_by_name(table, &item_name(item), &index);
        if (s != 0) return s;
        CliColumn* k = list->items[index].column;
        const OptionText& text = item_value_dbms(item);
        if (identity) {
            // Only the pointer is stored, here and for type_text, so the option's text must
            // outlive the column descriptions.
            k->substitute = text.text;
            k->substitute_length = std::max(text.length, 0);
            // Marks the column as left out of the bind, its value coming from the substitute text.
            k->flags |= kCliColNotBound;
        } else {
            k->type_text = text.text;
            k->type_text_length = std::max(text.length, 0);
        }
    }
    return 0;
}

}  // namespace

// Allocates one CliColumn per bind item, publishes the array as the read statement's select list,
// maps each item by its kind, then lays the user's lists over the defaults. The order matters: the
// lists reach columns through the items' column pointers, which the loop sets.
Status orovar(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orovar()");
    TableState* state = table_state(table);
    EngineStatement* read = state != nullptr ? state->statements[kStatementRead] : nullptr;
    if (read == nullptr || table->request == nullptr) return kStatusUnknownRequest;
    state->flags |= kTableOutputMapped;

    ColumnList* list = table->columns;
    const int32_t count = column_list_count(list);
    // A column pointer on the first item shows that an earlier call did the mapping; returning
    // here keeps that array and the pointers into it.
    if (count > 0 && list->items[0].column != nullptr) return 0;

    CliColumn* columns = nullptr;
    if (count > 0) {
        const size_t bytes = sizeof(CliColumn) * static_cast<size_t>(count);
        // The array belongs to the table's pool and is not freed here. A failed allocation returns
        // before the select list is touched.
        columns = static_cast<CliColumn*>(pool_alloc(table->pool, bytes, kColumnAllocFlags));
        if (columns == nullptr) return kStatusOutOfMemory;
        std::memset(columns, 0, bytes);
    }
    read->select_list.columns = columns;
    read->select_list.count = static_cast<uint32_t>(count);

    const OptionSet* dataset = table->dataset_options;
    const bool labels = dataset != nullptr && option_is(common_option(dataset, kComDsLabelsAsNames), "YES");
    int32_t dbfmtignore = 0;
    // If the option can't be read, formats are honoured as though it were off.
    if (host_option_get_switch("DBFMTIGNORE", 11, &dbfmtignore) != 0) dbfmtignore = 0;
    const ConnectionFacts facts = connection_facts(table);

    for (int32_t i = 0; i < count; ++i) {
        BindItem& b = list->items[i];
        CliColumn* k = &columns[i];
        map_name(b, k, labels);
        // Columns start out nullable; only the nullability list can change that.
        k->nullable = 1;
        k->type_text = nullptr;
        k->type_text_length = 0;
        switch (b.kind) {
            case kBindKindNumeric: map_numeric(b, k, facts, dbfmtignore); break;
            case kBindKindCharacter: map_character(table, b, k, facts); break;
            case kBindKindByReference: map_by_reference(table, b, k, facts); break;
            // Other kinds keep their name and nullability, with the type fields still zero.
            default: break;
        }
        b.column = k;
    }

    if (dataset != nullptr) {
        const OptionEntry* nullability = common_option(dataset, kComDsNullable);
        if (option_given(nullability)) {
            Status s = apply_nullability(table, nullability);
            if (s != 0) return s;
        }
        const OptionEntry* types = common_option(dataset, kComDsColumnTypes);
        if (option_given(types)) {
            Status s = apply_column_texts(table, types, false);
            if (s != 0) return s;
            // Set only once every type text has found its column.
            state->flags |= kTableUserTypeTexts;
        }
        const OptionEntry* identity = engine_option(dataset, kDsOrIdentityCols);
        if (option_given(identity)) {
            Status s = apply_column_texts(table, identity, true);
            if (s != 0) return s;
        }
    }
    state->flags |= kTableOrovarRan;
    return 0;
}
