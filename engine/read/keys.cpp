// Keys and indexes: the catalogue query of an index's columns and the match
// of each listed column against the table, the WHERE clause of a keyed read
// with one bind variable per key column, and the conversion of each new key
// value into the bind buffers.
#include "engine/read/keys.h"

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_lock.h"
#include "engine/core/date_values.h"
#include "engine/core/describe.h"
#include "engine/core/statements.h"
#include "engine/read/constants.h"
#include "engine/read/sql_text_common.h"

namespace {

// Copies of names and the bind columns come zero-filled from the table's
// pool.
constexpr uint32_t kCopyAllocFlags = kPoolZeroFill | kPoolZeroFillLarge;
constexpr uint32_t kCopyFreeFlags = 0;
// orubuf sizes one row for any mode but the buffer mode.
constexpr int32_t kRowArrayModeOneRow = 0;

// Bind-column flags of the key columns.
constexpr uint32_t kKeyBlankIsNull = kCliColEngine20;   // a blank key value is bound as NULL
constexpr uint32_t kKeyTwoByteBlanks = kCliColEngine100; // trailing blanks are 2-byte units

// External types of the key binding.
constexpr uint16_t kExternalTypeFloat = 4;
// Text counted by the length array rather than ended by a NUL. bind_key_value pads it for a CHAR
// column and trims it for other columns.
constexpr uint16_t kExternalTypeText = 1;
// Text ended by a NUL inside the buffer, so bind_text_with_nul stores no length and describes the
// value through buffer_length instead.
constexpr uint16_t kExternalTypeCText = 5;
// Filled exactly like kExternalTypeFloat, from an eight-byte double.
constexpr uint16_t kExternalTypeBinaryDouble = 22;
// The whole blank-padded buffer is the value, which is why no length is stored for it.
constexpr uint16_t kExternalTypeFixedText = 96;

constexpr int16_t kIndicatorValue = 0;
// Tells the client that the bound value is NULL, whatever bytes the buffer still holds.
constexpr int16_t kIndicatorNull = -1;

// The suite's missing value has every exponent bit of the double set.
constexpr uint64_t kExponentBits = 0x7FF0000000000000ull;
// A key value shorter than this cannot be read as a number and is bound as NULL.
constexpr size_t kHostNumberBytes = 8;
constexpr uint32_t kRowSlotAlign = 8;

// The index query's columns: index name first, column name second.
constexpr uint32_t kIndexNameColumn = 0;
// orfmidx reads the rows by these positions, so both select lists that orqidx writes must keep
// this order.
constexpr uint32_t kColumnNameColumn = 1;

// ---------------------------------------------------------------------------
// Texts.
// ---------------------------------------------------------------------------

// A copy of a name from the table's pool, upper-cased when asked.
struct NameCopy {
    // Pool memory of length + 1 bytes. An empty name still has its one byte, so null means that
    // nothing was copied.
    char* text = nullptr;
    int32_t length = 0;
};

// A negative length counts as an empty name. When memory runs out, the target copy is left as it
// was, so free_name can still be called on it.
Status copy_name(TableHandle* table, const char* text, int32_t length, bool upper, NameCopy* copy) {
    if (length < 0) length = 0;
    auto* p = static_cast<char*>(pool_alloc(table->pool, static_cast<size_t>(length) + 1, kCopyAllocFlags));
    if (p == nullptr) return kStatusOutOfMemory;
    if (length > 0) std::memcpy(p, text, static_cast<size_t>(length));
    p[length] = '\0';
    // The copy is changed in place, so the caller's option text keeps its case.
    if (upper && length > 0) host_upcase(p, length);
    copy->text = p;
    copy->length = length;
    return 0;
}

// The size given back must be the length + 1 that copy_name took. A copy that was never filled is
// skipped, and the reset turns a second call into a no-op.
void free_name(TableHandle* table, NameCopy* copy) {
    if (copy->text != nullptr) pool_free(table->pool, copy->text, copy->length + 1, kCopyFreeFlags);
    *copy = NameCopy{};
}

// A string literal. Every quote inside is doubled, so that a name cannot
// end the literal early and add SQL of its own.
void add_string_literal(SqlAppender& out, const char* text, int32_t length) {
    out.add(kKwQuote);
    add_string_literal_body(out, text, length);
    out.add(kKwQuote);
}

// Keywords with different Chars are different types, which the two branches of a conditional could
// not share. This brings them to one type, so that orqidx can choose a view name at run time.
template <size_t Chars>
KeywordRecord keyword_text(const SqlKeyword<Chars>& entry) {
    return KeywordRecord{entry.text, entry.length, 0};
}

// "@", the link (quoted when asked), a blank; nothing without a link.
void add_link(SqlAppender& out, const OptionText* link, bool quote) {
    if (option_sql_text_empty(link)) return;
    out.add(sql_keywords(out.engine()).at_sign);
    out.add_identifier(*link, quote);
    out.add(kKwBlank);
}

// ---------------------------------------------------------------------------
// The keyed read's WHERE clause.
// ---------------------------------------------------------------------------

// Column names are quoted, except in a table that orovar built, where the
// data set's KEEP_COLUMN_NAMES decides.
bool quote_column_names(const TableHandle* table) {
    if ((table->state->flags & kTableOutputMapped) == 0) return true;
    return option_is(common_option(table_dataset_options(table), kComDsKeepNames), "YES");
}

// The bind column takes what the select list described of its column. It
// owns no descriptors of its own.
void copy_key_column(const CliColumn& k, CliColumn* b) {
    copy_column_description(k, b);
    b->flags &= ~kCliColDescriptorsAllocated;
}

// ":" and the column's name, in identifier quotes (doubled inside) when
// asked. False when the name does not fit the placeholder's room.
bool write_placeholder(EngineHandle engine, CliColumn* b, bool quote) {
    const auto& colon = sql_keywords(engine).colon;
    const KeywordRecord idq = gate_keyword(engine, kKwIdentifierQuote);
    char* p = b->placeholder;
    size_t room = sizeof b->placeholder;
    // Copies a piece whole or not at all. After the first refusal ok stays false and nothing more
    // is written, so the room is never overrun.
    auto put = [&p, &room](const char* text, int32_t length) {
        if (length <= 0) return true;
        if (static_cast<size_t>(length) > room) return false;
        std::memcpy(p, text, static_cast<size_t>(length));
        p += length;
        room -= static_cast<size_t>(length);
        return true;
    };
    bool ok = put(colon.text, colon.length);
    if (quote) ok = ok && put(idq.text, idq.length);
    // With quoting, the name A"B becomes :"A""B", seven bytes for a name of three. A long name
    // full of quotes can therefore outgrow the room although the name itself is within its limit.
    for (uint32_t i = 0; ok && i < b->name_length; ++i) {
        ok = put(&b->name[i], 1);
        if (ok && quote && idq.length == 1 && b->name[i] == idq.text[0]) ok = put(idq.text, idq.length);
    }
    if (quote) ok = ok && put(idq.text, idq.length);
    // Set on failure too, to the bytes written so far. ordxset gives up on false, so a shortened
    // placeholder never reaches the SQL text.
    b->placeholder_length = static_cast<uint32_t>(p - b->placeholder);
    return ok;
}

// Columns of these types are compared with the expression from append_datetime_literal and get a
// buffer of kKeyDatetimeBindWidth bytes.
bool is_datetime_type(uint16_t type) {
    return type == kOracleTypeDate || type == kOracleTypeTimestamp || type == kOracleTypeTimestampLtz;
}
// These columns are compared with the expression from append_interval_expr, while their buffer
// length stays as described.
bool is_interval_type(uint16_t type) { return type == kOracleTypeIntervalYm || type == kOracleTypeIntervalDs; }

// One key column's condition:
//   ((name = value)[ OR ((name IS NULL ) AND ( placeholder IS NULL ))])
// where the value is the placeholder, or the date or interval expression
// around it.
Status add_key_condition(TableHandle* table, GateKeyRequest* keys, const BindItem* item, CliColumn* b, bool first,
                         bool quote) {
    EngineHandle engine = table_engine(table);
    SqlAppender out(engine, keys->sql);
    const OptionSet* dataset = table_dataset_options(table);
    if (!first) {
        out.add(kKwBlank);
        out.add(kKwAnd);
    }
    out.add(kKwOpenParen);
    out.add(kKwOpenParen);
    out.add_identifier(b->name, static_cast<int32_t>(b->name_length), quote);
    out.add(kKwEquals);
    if (!out.ok()) return out.status();
    if (is_datetime_type(b->oracle_type)) {
        Status s = append_datetime_literal(1, item->date_class, b, nullptr, 0, keys->sql, engine, table->request);
        if (s != 0) return s;
        b->buffer_length = kKeyDatetimeBindWidth;
    } else if (is_interval_type(b->oracle_type)) {
        Status s = append_interval_expr(1, b->oracle_type, b, nullptr, 0, keys->sql, engine);
        if (s != 0) return s;
    } else {
        out.add(b->placeholder, static_cast<int32_t>(b->placeholder_length));
    }
    if (item->kind == kBindKindCharacter) {
        const OptionEntry* rule = common_option(dataset, kComDsMissingCharRule);
        if (option_is(rule, "YES") || (option_is(rule, "ZEL") && b->nullable != 0)) b->flags |= kKeyBlankIsNull;
    }
    out.add(kKwCloseParen);
    if (b->nullable != 0 && option_is(common_option(dataset, kComDsNullKeyMatchesNull), "YES")) {
        append_or_both_null(out, b->name, static_cast<int32_t>(b->name_length), quote, b->placeholder,
                            static_cast<int32_t>(b->placeholder_length));
    }
    out.add(kKwCloseParen);
    return out.status();
}

// ---------------------------------------------------------------------------
// Key values into the bind buffers.
// ---------------------------------------------------------------------------

// The text used for a blank character key that is not bound as NULL.
struct MissingText {
    const char* text = nullptr;
    int32_t length = 0;
};

// When the option gives no text, the result is null with length 0. A blank key then fills a
// fixed-length buffer with blanks only, and gives a varying-length text the length 0.
MissingText missing_text_of(const TableHandle* table) {
    MissingText m;
    const OptionText* text = option_sql_text(common_option(table_dataset_options(table), kComDsMissingCharText));
    if (text != nullptr && text->text != nullptr && text->length > 0) {
        // Points into the option's own text without copying it. ordxgti asks for it again on each
        // call and does not keep it.
        m.text = text->text;
        m.length = text->length;
    }
    return m;
}

// Length without trailing blanks; with two-byte data the blanks are 2-byte
// units and the length stays a count of bytes.
int32_t trimmed_length(const char* text, int32_t length, bool two_byte) {
    if (!two_byte) return trim_trailing_blanks(text, length);
    // An odd last byte cannot be part of a 2-byte unit and is dropped, so 7 bytes are examined as
    // 6. If the last two of those three units are blanks, the result is 2.
    int32_t t = length & ~1;
    while (t >= 2) {
        char16_t unit;
        // Copied out because the key bytes need not be aligned for a 2-byte read.
        std::memcpy(&unit, text + t - 2, sizeof unit);
        if (unit != kPadBlankUnit) break;
        t -= 2;
    }
    return t;
}

// One key column's host value and where it goes.
struct KeyValue {
    // Supplies the date class for formatting; its kind has already been turned into the length by
    // ordxgti.
    const BindItem* item;
    CliColumn* bind;
    const char* host;          // the key value's bytes for this column
    int32_t length;            // 0 for a value held by reference: it counts as blank
};

// Writes the first entry only, which is enough because ordxset has the bind arrays made for a
// single row. Columns without an indicator array are passed over.
void set_indicator(CliColumn* b, int16_t value) {
    if (b->indicators != nullptr) *b->indicators = value;
}
// As with the indicator, there is one row and so one entry.
void set_length(CliColumn* b, uint32_t length) {
    if (b->lengths != nullptr) *b->lengths = static_cast<uint16_t>(length);
}

// The bind slot's room: the buffer length per row the row arrays were made
// for, rounded to their slot width.
uint32_t slot_room(uint32_t allocated_width) {
    // Rounds up to a multiple of 8: a width of 33 gives 40, while 32 stays 32.
    return (allocated_width + kRowSlotAlign - 1) / kRowSlotAlign * kRowSlotAlign;
}

void bind_number(const KeyValue& k) {
    CliColumn* b = k.bind;
    // Also taken for values held by reference and for a missing key buffer, since both arrive with
    // length 0.
    if (k.length < static_cast<int32_t>(kHostNumberBytes)) {
        set_indicator(b, kIndicatorNull);
        return;
    }
    double value = host_num_convert(k.host);
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // All exponent bits set means infinity or NaN as well as a missing value, and none of them can
    // be compared as a key. An ordinary number such as 1.0 has the exponent 0x3FF and passes.
    if ((bits & kExponentBits) == kExponentBits) {
        set_indicator(b, kIndicatorNull);
        return;
    }
    std::memcpy(b->value, &value, sizeof value);
}

// A CHAR key: the value (or the missing-character text when it is blank)
// blank-padded to the buffer.
void bind_fixed_text(const KeyValue& k, const MissingText& missing, bool store_length) {
    CliColumn* b = k.bind;
    const char* text = k.host;
    int32_t length = k.length;
    // The blank test honours 2-byte blanks, but what is copied below is the untrimmed value.
    if (trimmed_length(k.host, k.length, (b->flags & kKeyTwoByteBlanks) != 0) == 0) {
        if ((b->flags & kKeyBlankIsNull) != 0) {
            set_indicator(b, kIndicatorNull);
            return;
        }
        text = missing.text;
        length = missing.length;
    }
    // Longer values are cut without an error. With a data size of 10 and a buffer of 12, a key of
    // 15 bytes gives n = 10 and two blanks of padding.
    uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::max(length, 0)), std::min<uint32_t>(b->data_size, b->buffer_length));
    if (n > 0) std::memcpy(b->value, text, n);
    // Also wipes what a longer previous key left in the buffer, which is reused for every key
    // value.
    if (b->buffer_length > n) std::memset(static_cast<char*>(b->value) + n, kPadBlank, b->buffer_length - n);
    // The stored length is n, without the padding added above.
    if (store_length) set_length(b, n);
}

// A varying-length text key: the value without trailing blanks, or for a
// blank value NULL or the missing-character text.
void bind_varying_text(const KeyValue& k, const MissingText& missing) {
    CliColumn* b = k.bind;
    // For the six bytes of ABC and three blanks t is 3, and only ABC is bound. A t of 0 covers
    // both an all-blank key and one of length 0.
    int32_t t = trimmed_length(k.host, k.length, (b->flags & kKeyTwoByteBlanks) != 0);
    uint32_t n = 0;
    if (t > 0) {
        n = std::min<uint32_t>(static_cast<uint32_t>(t), std::min<uint32_t>(b->data_size, b->buffer_length));
        std::memcpy(b->value, k.host, n);
    } else if ((b->flags & kKeyBlankIsNull) != 0) {
        set_indicator(b, kIndicatorNull);
        return;
    } else {
        n = std::min<uint32_t>(static_cast<uint32_t>(missing.length), b->buffer_length);
        if (n > 0) std::memcpy(b->value, missing.text, n);
    }
    // Must be set for every value that is not NULL, because the buffer is not padded and may still
    // hold the tail of an earlier key.
    set_length(b, n);
}

// For these types the key arrives as a number and has to be written out as text before it can be
// bound.
bool is_datetime_text_type(uint16_t type) {
    return type == kOracleTypeDate || type == kOracleTypeTimestamp || type == kOracleTypeTimestampTz ||
           type == kOracleTypeTimestampLtz;
}

// A NUL-terminated text key: dates, times and datetimes as the format
// handles write them, anything else as its text without trailing blanks.
Status bind_text_with_nul(TableHandle* table, const KeyValue& k, const MissingText& missing) {
    CliColumn* b = k.bind;
    char* buffer = static_cast<char*>(b->value);
    bool null_for_blank = false;
    if (is_datetime_text_type(b->oracle_type)) {
        double value = 0;
        // Starts out as a missing value, so that a key too short to hold a number takes the NULL
        // branch below.
        uint64_t bits = kExponentBits;
        if (k.length >= static_cast<int32_t>(kHostNumberBytes)) {
            value = host_num_convert(k.host);
            std::memcpy(&bits, &value, sizeof bits);
        }
        if ((bits & kExponentBits) == kExponentBits) {
            set_indicator(b, kIndicatorNull);
        } else {
            int32_t digits = 0;
            // A DATE column holds no fraction of a second, so its text is made with 0 digits. For
            // the timestamp types the number of digits comes from the value itself.
            if (b->oracle_type != kOracleTypeDate) {
                Status s = datetime_fraction_digits(value, &digits, nullptr, nullptr);
                if (s != 0) return s;
            }
            // The width of the text depends on the value and its fraction, so buffer_length is set
            // anew for each key: a text of 19 characters gives 20 with its NUL, as long as the
            // slot has that room.
            int32_t width = 0;
            Status s = format_datetime_text(value, k.item->date_class, b, buffer, table_engine(table), &width,
                                            digits);
            if (s != 0) return s;
            // The text and its NUL stay within the slot the arrays were made for.
            b->buffer_length = std::min<uint32_t>(static_cast<uint32_t>(width) + 1, slot_room(kKeyDatetimeBindWidth));
        }
    } else {
        const char* text = k.host;
        int32_t length = trim_trailing_blanks(k.host, k.length);
        if (length == 0) {
            if ((b->flags & kKeyBlankIsNull) != 0) {
                set_indicator(b, kIndicatorNull);
                null_for_blank = true;
            } else {
                text = missing.text;
                length = missing.length;
            }
        }
        if (!null_for_blank && b->buffer_length > 0) {
            // One byte is held back for the NUL. In a buffer of 11 the key ABC gives n = 3, and
            // the remaining eight bytes are zeroed, which also clears an earlier, longer key.
            uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::max(length, 0)), b->buffer_length - 1);
            if (n > 0) std::memcpy(buffer, text, n);
            std::memset(buffer + n, 0, b->buffer_length - n);
        }
    }
    // A blank key bound as NULL has no text, so neither the width limit nor the terminator applies
    // to it.
    if (null_for_blank) return 0;
    const ConnectionRecord* connection = table->request->connection;
    // An Oracle 8 server gets no key text wider than this. The answer is end of data rather than
    // an error, and ordxgti passes it on before anything is bound.
    if ((connection->flags & kConnectionOracle8) != 0 && b->buffer_length > kOracle8KeyTextWidth)
        return kResultEndOfData;
    // For a date this is the byte right after the text, since buffer_length was just set to the
    // width plus one.
    if (b->buffer_length > 0) buffer[b->buffer_length - 1] = '\0';
    return 0;
}

Status bind_key_value(TableHandle* table, const KeyValue& k, const MissingText& missing) {
    CliColumn* b = k.bind;
    // The indicator outlives the call, so it is reset first. Otherwise a NULL from the previous
    // key value would still apply to this one.
    set_indicator(b, kIndicatorValue);
    switch (b->external_type) {
    case kExternalTypeFloat:
    case kExternalTypeBinaryDouble:
        bind_number(k);
        return 0;
    case kExternalTypeText:
        if (b->oracle_type == kOracleTypeChar) {
            bind_fixed_text(k, missing, true);
        } else {
            bind_varying_text(k, missing);
        }
        return 0;
    case kExternalTypeCText: {
        // ZELGATE's date services see host numbers while this value is made.
        TableState* state = table_state(table);
        // Raised only around this one conversion and lowered before the status is returned, so a
        // failed conversion does not leave it set for later calls.
        state->flags |= kTableHostNumbers;
        Status s = bind_text_with_nul(table, k, missing);
        state->flags &= ~kTableHostNumbers;
        return s;
    }
    case kExternalTypeFixedText:
        bind_fixed_text(k, missing, false);
        return 0;
    default:
        if (trace_entry_on())
            host_trace_printf("ORACLE: Unsupported type/not allowed in where clause : %d ",
                              static_cast<int32_t>(b->external_type));
        return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Index discovery.
// ---------------------------------------------------------------------------

namespace {

// " AND " between two conditions.
void add_and(SqlAppender& out) {
    out.add(kKwBlank);
    out.add(kKwAnd);
    out.add(kKwBlank);
}

// alias.column of the index queries.
template <size_t A, size_t C>
void add_qualified(SqlAppender& out, const SqlKeywordTable& kw, const SqlKeyword<A>& alias,
                   const SqlKeyword<C>& column) {
    out.add(alias);
    out.add(kw.dot);
    out.add(column);
}

}  // namespace

Status orqidx(TableHandle* table, const OptionText* name) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orqidx()");
    EngineStatement* read = read_statement(table);
    if (read == nullptr) return kStatusUnknownRequest;
    const EngineHandle engine = table_engine(table);
    const SqlKeywordTable& kw = sql_keywords(engine);
    const OptionSet* dataset = table_dataset_options(table);

    const OptionText* schema = option_sql_text(dataset_or_libname(table, kDsSchema, kLibSchema));
    const OptionText* link = option_sql_text(dataset_or_libname(table, kDsDblink, kLibDblink));
    const bool has_schema = !option_sql_text_empty(schema);
    const bool upper = option_is(common_option(table_libname_options(table), kComLibQuoteTableNames), "NO");
    const bool quote_link = quote_table_parts(table);
    const OptionEntry* index_entry = common_option(dataset, kComDsIndex);
    const OptionText* index = dataset != nullptr && option_given(index_entry) && !option_is(index_entry, "YES")
                                  ? option_sql_text(index_entry)
                                  : nullptr;

    NameCopy owner;
    if (has_schema) {
        Status s = copy_name(table, schema->text, schema->length, upper, &owner);
        if (s != 0) return s;
    }
    NameCopy object;
    Status s = index != nullptr ? copy_name(table, index->text, index->length, upper, &object)
               : name != nullptr ? copy_name(table, name->text, name->length, upper, &object)
                                 : copy_name(table, nullptr, 0, upper, &object);
    if (s != 0) {
        free_name(table, &owner);
        return s;
    }

    SqlAppender out(engine, &read->sql);
    const KeywordRecord indexes = has_schema ? keyword_text(kw.all_indexes) : keyword_text(kw.user_indexes);
    const KeywordRecord columns = has_schema ? keyword_text(kw.all_ind_columns) : keyword_text(kw.user_ind_columns);
    out.add(kKwSelect);
    out.add(kKwBlank);
    if (index != nullptr) {
        out.add(kw.index_name);
        out.add(kKwComma);
        out.add(kw.column_name);
        out.add(kKwBlank);
        out.add(kKwFrom);
        out.add(kKwBlank);
        out.add(columns);
        add_link(out, link, quote_link);
        out.add(kKwBlank);
        out.add(kKwWhere);
        out.add(kKwBlank);
        out.add(kw.index_name);
        out.add(kKwEquals);
        add_string_literal(out, object.text, object.length);
        if (has_schema) {
            add_and(out);
            out.add(kw.index_owner);
            out.add(kKwEquals);
            add_string_literal(out, owner.text, owner.length);
            out.add(kKwBlank);
        }
    } else {
        add_qualified(out, kw, kw.ui, kw.index_name);
        out.add(kKwComma);
        out.add(kKwBlank);
        add_qualified(out, kw, kw.uic, kw.column_name);
        out.add(kKwBlank);
        out.add(kKwFrom);
        out.add(kKwBlank);
        out.add(indexes);
        add_link(out, link, quote_link);
        out.add(kKwBlank);
        out.add(kw.ui);
        out.add(kKwComma);
        out.add(columns);
        add_link(out, link, quote_link);
        out.add(kKwBlank);
        out.add(kw.uic);
        out.add(kKwBlank);
        out.add(kKwWhere);
        out.add(kKwBlank);
        add_qualified(out, kw, kw.ui, kw.table_name);
        out.add(kKwEquals);
        add_string_literal(out, object.text, object.length);
        add_and(out);
        add_qualified(out, kw, kw.uic, kw.table_name);
        out.add(kKwEquals);
        add_string_literal(out, object.text, object.length);
        add_and(out);
        add_qualified(out, kw, kw.ui, kw.index_name);
        out.add(kKwEquals);
        add_qualified(out, kw, kw.uic, kw.index_name);
        if (has_schema) {
            add_and(out);
            add_qualified(out, kw, kw.ui, kw.owner);
            out.add(kKwEquals);
            add_string_literal(out, owner.text, owner.length);
            out.add(kKwBlank);
            add_and(out);
            add_qualified(out, kw, kw.ui, kw.owner);
            out.add(kKwEquals);
            add_qualified(out, kw, kw.uic, kw.index_owner);
        }
    }
    free_name(table, &object);
    free_name(table, &owner);
    return out.status();
}

// The names come from the arguments or, when index_name is null, from the index query's last row.
// The first table column whose name matches fills the result, and when none does the output is not
// touched.
Status orfmidx(TableHandle* table, GateIndexColumn* out, const OptionText* index_name,
               const OptionText* column_name, ColumnList* columns) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orfmidx()");
    const char* index_text = nullptr;
    int32_t index_length = 0;
    const char* column_text = nullptr;
    int32_t column_length = 0;
    if (index_name != nullptr) {
        index_text = index_name->text;
        index_length = index_name->length;
        if (column_name != nullptr) {
            column_text = column_name->text;
            column_length = column_name->length;
        }
    } else {
        // The row fetch_next_row delivered last from the index query.
        const EngineStatement* read = read_statement(table);
        // A row_index of 0 means that no row of the current batch has been delivered, so there is
        // nothing to read.
        if (read == nullptr || read->select_list.columns == nullptr || read->select_list.count <= kColumnNameColumn ||
            read->row_index == 0)
            return kStatusIndexColumnNotInTable;
        const CliColumnSet& set = read->select_list;
        // fetch_next_row moves row_index on after converting a row, so the row it handed out is
        // one behind. After the first row of a batch row_index is 1 and row 0 is read.
        const uint64_t row = read->row_index - 1;
        auto text_at = [&set, row](uint32_t c, const char** text, int32_t* length) {
            const CliColumn& column = set.columns[c];
            *text = static_cast<const char*>(column.value) + row * set.value_stride;
            // The client's length is used where there is a length array. Otherwise the value is
            // taken as blank-padded and trimmed.
            uint16_t n = 0;
            if (column.lengths != nullptr) {
                std::memcpy(&n, reinterpret_cast<const uint8_t*>(column.lengths) + row * set.length_stride, sizeof n);
            } else {
                n = static_cast<uint16_t>(trim_trailing_blanks(*text, static_cast<int32_t>(column.buffer_length)));
            }
            // A NULL column counts as an empty name. Without an indicator array the value is taken
            // as present.
            int16_t indicator = 0;
            if (column.indicators != nullptr)
                std::memcpy(&indicator, reinterpret_cast<const uint8_t*>(column.indicators) + row * set.indicator_stride,
                            sizeof indicator);
            *length = indicator == kIndicatorNull ? 0 : std::min<int32_t>(n, static_cast<int32_t>(column.buffer_length));
        };
        text_at(kIndexNameColumn, &index_text, &index_length);
        text_at(kColumnNameColumn, &column_text, &column_length);
    }

    // A null column_text is also the case of an index name passed in without a column name.
    if (columns == nullptr || columns->items == nullptr || column_text == nullptr) return kStatusIndexColumnNotInTable;
    for (int32_t i = 0; i < columns->total_count; ++i) {
        BindItem* item = &columns->items[i];
        const CliColumn* column = item->column;
        // Items without a described column cannot be matched by name and are skipped; a result of
        // 0 means that the names differ.
        if (column == nullptr ||
            equal_collated(column->name, static_cast<int32_t>(column->name_length), column_text, column_length) == 0)
            continue;
        // Both copies are made before the output is filled, so running out of memory leaves it
        // unchanged and frees the copy already made.
        NameCopy name;
        NameCopy index;
        if (copy_name(table, column->name, static_cast<int32_t>(column->name_length), false, &name) != 0)
            return kStatusOutOfMemory;
        if (copy_name(table, index_text, index_length, false, &index) != 0) {
            free_name(table, &name);
            return kStatusOutOfMemory;
        }
        // The copies now belong to the caller's record. It carries the pool and the allocated
        // size, length + 1, that are needed to free them.
        out->column_name = OptionText{name.length, name.length + 1, name.text, table->pool};
        out->index_name = OptionText{index.length, index.length + 1, index.text, table->pool};
        out->item = item;
        return 0;
    }
    return kStatusIndexColumnNotInTable;
}

// ---------------------------------------------------------------------------
// Keyed reads.
// ---------------------------------------------------------------------------

Status ordxset(TableHandle* table, GateKeyRequest* keys) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordxset()");
    // Called before ordxgti, which only puts values into the bind columns and arrays prepared here
    // and can do so again for each new key.
    EngineStatement* read = read_statement(table);
    if (read == nullptr || keys == nullptr || keys->sql == nullptr || keys->key_count < 0) return kStatusUnknownRequest;
    const EngineHandle engine = table_engine(table);
    const uint32_t n = static_cast<uint32_t>(keys->key_count);

    auto* binds = static_cast<CliColumn*>(pool_alloc(table->pool, sizeof(CliColumn) * n, kCopyAllocFlags));
    // With no keys the allocation has size 0 and may be null, which is not a failure.
    if (binds == nullptr && n > 0) return kStatusOutOfMemory;
    if (n > 0) std::memset(static_cast<void*>(binds), 0, sizeof(CliColumn) * n);
    // Attached to the statement before it is filled, so that after any early return below the
    // memory can still be reached from there.
    read->binds.columns = binds;
    read->binds.count = n;

    const bool quote = quote_column_names(table);
    SqlAppender out(engine, keys->sql);
    // One outer pair holds all the conditions, joined by AND, so that the clause stays a unit
    // whatever stands around it. For columns A and B it reads (((A=:A)) AND ((B=:B))), give or
    // take blanks and quotes.
    out.add(kKwOpenParen);
    if (!out.ok()) return out.status();
    const GateKeyItem* key = keys->keys;
    for (uint32_t i = 0; i < n; ++i, key = key->next) {
        // A list shorter than key_count is refused rather than bound in part.
        if (key == nullptr || key->item == nullptr || key->item->column == nullptr) return kStatusUnknownRequest;
        CliColumn* b = &binds[i];
        copy_key_column(*key->item->column, b);
        if (!write_placeholder(engine, b, quote)) return kStatusOutOfMemory;
        Status s = add_key_condition(table, keys, key->item, b, i == 0, quote);
        if (s != 0) return s;
    }
    out.add(kKwCloseParen);
    if (!out.ok()) return out.status();

    // Has to follow the loop, because the conditions settle the final buffer length of each column
    // from which the arrays are sized.
    Status s = orubuf(table, kStatementRead, kRowArrayBindSet, kRowArrayModeOneRow);
    if (s != 0) return s;
    if (trace_dbms_on()) host_trace_printf("ORACLE: Key where clause: %s", keys->sql->text != nullptr ? keys->sql->text : "");
    return 0;
}

// Works in two steps: every key value is first converted into its bind buffer, then the whole set
// is bound in one client call. A failed conversion returns before the connection is locked.
Status ordxgti(TableHandle* table, GateKeyRequest* keys, void*, void*) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordxgti()");
    EngineStatement* read = read_statement(table);
    ConnectionRecord* connection = table->request->connection;
    if (read == nullptr || connection == nullptr || keys == nullptr) return kStatusUnknownRequest;
    CliColumnSet* binds = &read->binds;
    // No bind columns means that ordxset has not prepared this statement, or that it had no keys.
    if (binds->columns == nullptr || binds->count == 0) return kStatusUnknownRequest;

    const MissingText missing = missing_text_of(table);
    // The key values lie one after another without gaps, in the order of the key list and each as
    // wide as its item's value_length.
    const char* host = static_cast<const char*>(keys->key_value);
    const GateKeyItem* key = keys->keys;
    // Neither the bind columns nor the key list may be overrun, so the smaller count wins and a
    // negative one becomes 0.
    const uint32_t count = std::min<uint32_t>(binds->count, static_cast<uint32_t>(std::max(keys->key_count, 0)));
    for (uint32_t i = 0; i < count && key != nullptr; ++i, key = key->next) {
        const BindItem* item = key->item;
        const int32_t width = std::max(item->value_length, 0);
        // A value held by reference has no conversion of its own: it binds
        // as a blank key would.
        KeyValue k{item, &binds->columns[i], host, item->kind == kBindKindByReference || host == nullptr ? 0 : width};
        Status s = bind_key_value(table, k, missing);
        if (s != 0) return s;
        // Moves on even for a value held by reference, which still takes up its width. With widths
        // 8 and 20 the second key starts at offset 8 and a third at 28.
        if (host != nullptr) host += width;
    }

    EngineHandle engine = table_engine(table);
    // Only the client call needs the connection, so the conversions above run without holding the
    // lock.
    Status lock_status = connection_lock_enter(engine, connection);
    if (lock_status != 0) return lock_status;
    int32_t r = host_cli<CliBindColumnsFn>(kCliSlotBindColumns)(&connection->client, &read->client, binds);
    // Left before r is examined, so that no error path returns with the lock held.
    lock_status = connection_lock_leave(engine, connection);
    if (r != 0) {
        // If the message itself cannot be made, that failure is returned instead of
        // kStatusKeyBindFailed.
        Status s = table_format_dbms_error(table, r);
        if (s != 0) return s;
        host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
        return kStatusKeyBindFailed;
    }
    // Checked last, so that a bind failure, which carries the DBMS text, takes precedence over a
    // failure to leave the lock.
    if (lock_status != 0) return lock_status;
    if (trace_dbms_on()) host_trace_printf("ORACLE: Open Cursor with new index value.");
    // Cleared only after a successful bind; every failure above leaves it as it was.
    keys->new_key_values = 0;
    return 0;
}
