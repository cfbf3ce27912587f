// The converters of a WHERE clause that ZELGATE passes down to Oracle: each
// writes Oracle's text of one operand into ZELGATE's clause buffer, or says
// that ZELGATE writes it itself (2059), that the operand cannot be passed
// down (512) or that its column does not exist (8).
#include "engine/read/constants.h"

#include <cmath>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/date_values.h"
#include "engine/core/describe.h"
#include "engine/read/sql_text_common.h"

namespace {

// Room for the date, time and datetime texts in the DBMS encoding.
constexpr int32_t kDateConstantRoom = 9;
constexpr int32_t kTimeConstantRoom = 18;
constexpr int32_t kDatetimeConstantRoom = 30;

// host_num_to_text writes a field of 32 characters; flag 0x10 asks for the
// shortest text of a number that is no whole 32-bit one.
constexpr int32_t kNumberFieldWidth = 32;
constexpr uint32_t kNumberTextNotWhole = 0x10;
// The limit is used with both signs, so -2147483648 falls outside it although it fits 32 bits.
constexpr double kLargestWholeNumber = 2147483647.0;

constexpr char kSecondsIntervalOpen[] = "NUMTODSINTERVAL(";
constexpr char kSecondsIntervalClose[] = ",'SECOND')";
// 16 bytes of opening, at most 32 of number and 10 of closing make 58; the subtractions leave out
// the terminating NULs.
constexpr int32_t kSecondsIntervalBytes =
    static_cast<int32_t>(sizeof kSecondsIntervalOpen - 1 + kNumberFieldWidth + sizeof kSecondsIntervalClose - 1);

// Oracle's binary floating-point types, numbers like NUMBER.
constexpr uint16_t kOracleTypeBinaryFloat = 100;
constexpr uint16_t kOracleTypeBinaryDouble = 101;

// Zero filling matters: when an allocation in make_constant_bind fails, the pointers not yet set
// are NULL and not stray addresses.
constexpr uint32_t kBindAllocFlags = kPoolZeroFill;
constexpr size_t kSlotBytes = sizeof(uint16_t);

// The context may come without an engine handle; the one of its table is used then.
EngineHandle context_engine(const PassDownContext* context) {
    return context->engine != nullptr ? context->engine : table_engine(context->table);
}

// The column list a query's column numbers refer to.
const ColumnList* query_columns(const TableHandle* t) {
    // All lookups by number must go through this choice, or a number could be resolved against the
    // wrong list when an alternate one is set.
    return t->alternate_columns != nullptr ? t->alternate_columns : t->columns;
}

// The BindItem of column number n (from 1), or NULL when there is none.
BindItem* column_item(const TableHandle* t, int32_t n) {
    const ColumnList* list = query_columns(t);
    // With visible_count 3 the numbers 1 to 3 are accepted, and 3 reads items[2]. Callers may use
    // item->column unchecked, since an item without a column is returned as NULL.
    if (list == nullptr || list->items == nullptr || n < 1 || n > list->visible_count) return nullptr;
    BindItem* item = &list->items[n - 1];
    return item->column != nullptr ? item : nullptr;
}

// The column orcvnam wrote last, or NULL before the first.
BindItem* current_item(const TableHandle* t) {
    // orcvchr and orcvdbl are given no column of their own and rely on this, so the column name
    // has to be converted before its constant.
    const TableState* state = table_state(t);
    return state != nullptr ? column_item(t, state->current_column) : nullptr;
}

// A NaN is never equal to itself and so counts as not whole.
bool is_whole(double value) { return std::floor(value) == value; }

// The date, time or datetime literal of the operand into the clause.
Status append_datetime_constant(PassDownOperand* operand, PassDownContext* context, int32_t date_class) {
    const EngineHandle engine = context_engine(context);
    const ConnectRequest* request = context->table->request;
    char text[kDatetimeConstantBytes];
    int32_t length = 0;
    // The text comes back already in the DBMS encoding. A value that cannot be passed down ends
    // here with its status, before anything is added to the clause.
    Status s = datetime_constant_text(engine, operand->value.number, date_class, connection_is_oracle8(request), text,
                                      &length);
    if (s != 0) return s;
    return append_datetime_literal(0, date_class, nullptr, text, length, context->sql, engine, request);
}

// A number as host_num_to_text writes it, left-justified and cut to its
// length: a whole 32-bit number as digits, any other as its shortest text.
Status number_text(double value, char* field, int32_t* length) {
    // 42 gets no flag and is written as digits; 1.5 and 3000000000 get the flag, the first for its
    // fraction, the second for lying above 2147483647.
    const uint32_t flags =
        (!is_whole(value) || value < -kLargestWholeNumber || value > kLargestWholeNumber) ? kNumberTextNotWhole : 0;
    Status s = host_num_to_text(value, field, flags);
    if (s != 0) return s;
    int32_t offset = 0;
    // Moves the text to the start of the field and reports its length, which is all the callers
    // use; the field has no room set aside for a NUL.
    justify_field(field, kNumberFieldWidth, kJustifyLeft, length, &offset);
    return 0;
}

// Appends a text made in the host encoding, transcoded for the DBMS.
Status append_transcoded(PassDownContext* context, const char* text, int32_t length) {
    const EngineHandle engine = context_engine(context);
    // Sized for the longest text passed in, the interval call of up to 58 bytes; a plain number
    // has at most 32. A longer text would need a larger buffer here.
    char dbms[kSecondsIntervalBytes];
    int32_t dbms_length = 0;
    Status s = transcode_for_dbms(engine, text, length, dbms, length, &dbms_length);
    if (s != 0) return s;
    return engine_slot_fn<GateSqlbufAppendFn>(engine, kSlotGateSqlbufAppend)(dbms, dbms_length, context->sql);
}

// The constant bind's placeholder: ":" and the column name, quoted under
// the column quoting rule with every identifier quote in it doubled. false
// when it does not fit the CliColumn's placeholder field.
bool write_placeholder(const TableHandle* t, const CliColumn* column, CliColumn* bind) {
    // For a column named A"B with quoting on, and a double quote as the identifier quote, the
    // placeholder becomes :"A""B". With quoting off, or with an empty quote keyword, the name
    // follows the colon unchanged.
    const EngineHandle engine = table_engine(t);
    const auto& colon = sql_keywords(engine).colon;
    const KeywordRecord idq = gate_keyword(engine, kKwIdentifierQuote);
    const bool quote = column_names_quoted(t) && idq.length > 0;
    char* out = bind->placeholder;
    const int32_t room = kCliPlaceholderBytes - 1;  // a NUL stays after the text
    int32_t used = 0;
    auto put = [&](const char* text, int32_t length) {
        // The check comes before the copy, so the field is never overrun. A refusal can leave the
        // first pieces in place, which does no harm because the caller then discards the whole
        // bind.
        if (length < 0 || used + length > room) return false;
        std::memcpy(out + used, text, static_cast<size_t>(length));
        used += length;
        return true;
    };
    if (!put(colon.text, colon.length)) return false;
    const int32_t name_length = static_cast<int32_t>(column->name_length);
    if (!quote) {
        if (!put(column->name, name_length)) return false;
    } else {
        if (!put(idq.text, idq.length)) return false;
        int32_t done = 0;
        while (done < name_length) {
            // Each round copies up to and including the next quote and then adds a second one. For
            // A"B the quote is found at 1, so two bytes and the extra quote are written, done
            // becomes 2, and the last round copies B.
            int32_t at = find_substring(column->name + done, name_length - done, idq.text, idq.length);
            if (at < 0) {
                if (!put(column->name + done, name_length - done)) return false;
                break;
            }
            if (!put(column->name + done, at + idq.length) || !put(idq.text, idq.length)) return false;
            done += at + idq.length;
        }
        if (!put(idq.text, idq.length)) return false;
    }
    out[used] = '\0';
    bind->placeholder_length = static_cast<uint32_t>(used);
    return true;
}

// Releases the buffers before the CliColumn, because their addresses are read from it.
void free_constant_bind(HostPool* pool, CliColumn* bind) {
    if (bind == nullptr) return;
    pool_free(pool, bind->value, -1, 0);
    pool_free(pool, bind->lengths, -1, 0);
    pool_free(pool, bind->indicators, -1, 0);
    pool_free(pool, bind, -1, 0);
}

// The constant bind: a copy of the column's attributes with a value buffer
// of its length per row and 16-bit length and indicator slots, all from the
// table's pool. 2059 when its placeholder does not fit; 0x80000803 without
// memory, with nothing left allocated.
Status make_constant_bind(TableHandle* t, const CliColumn* column, CliColumn** made) {
    // The bind owns its memory and shares nothing with the column, so it can outlive the clause it
    // was made for. The result is stored in made only on success; on failure the caller's pointer
    // is left as it was.
    HostPool* pool = t->pool;
    auto* bind = static_cast<CliColumn*>(pool_alloc(pool, sizeof(CliColumn), kBindAllocFlags));
    if (bind == nullptr) return kStatusOutOfMemory;
    bind->data_size = column->data_size;
    bind->oracle_type = column->oracle_type;
    bind->precision = column->precision;
    bind->scale = column->scale;
    bind->nullable = column->nullable;
    bind->external_type = column->external_type;
    bind->buffer_length = column->buffer_length;
    bind->flags = column->flags;
    bind->charset_form = column->charset_form;
    std::memcpy(bind->name, column->name, sizeof bind->name);
    bind->name_length = column->name_length;
    // Done before the buffers are allocated, so a name that is too long costs just the bind
    // itself.
    if (!write_placeholder(t, column, bind)) {
        free_constant_bind(pool, bind);
        return kResultNotHandled;
    }
    // A column with buffer length 0 still gets one byte, so that a null result always means no
    // memory.
    const size_t value_bytes = column->buffer_length > 0 ? column->buffer_length : 1;
    bind->value = pool_alloc(pool, value_bytes, kBindAllocFlags);
    // One slot each, as the bind carries a single value and not an array of rows.
    bind->lengths = static_cast<uint16_t*>(pool_alloc(pool, kSlotBytes, kBindAllocFlags));
    bind->indicators = static_cast<int16_t*>(pool_alloc(pool, kSlotBytes, kBindAllocFlags));
    if (bind->value == nullptr || bind->lengths == nullptr || bind->indicators == nullptr) {
        free_constant_bind(pool, bind);
        return kStatusOutOfMemory;
    }
    *made = bind;
    return 0;
}

// The class of a column by its Oracle type; the date and timestamp types
// by the BindItem's date class.
uint32_t column_class(const BindItem* item) {
    switch (item->column->oracle_type) {
        case kOracleTypeVarchar2:
        case kOracleTypeLong:
            return kColumnClassCharacter;
        case kOracleTypeNumber:
        case kOracleTypeBinaryFloat:
        case kOracleTypeBinaryDouble:
        case kOracleTypeIntervalYm:
        case kOracleTypeIntervalDs:
            return kColumnClassNumeric;
        case kOracleTypeDate:
        case kOracleTypeTimestamp:
        case kOracleTypeTimestampTz:
        case kOracleTypeTimestampLtz:
            // The Oracle type alone does not settle this, since an Oracle DATE also holds a time
            // of day. Whatever is neither date nor time is treated as a datetime.
            if (item->date_class == kDateClassDate) return kColumnClassDate;
            if (item->date_class == kDateClassTime) return kColumnClassTime;
            return kColumnClassDatetime;
        case kOracleTypeRaw:
        case kOracleTypeLongRaw:
            return kColumnClassRawBytes;
        case kOracleTypeChar:
            return kColumnClassFixedCharacter;
        default:
            return kColumnClassNone;
    }
}

}  // namespace

// Without a request or a connection the answer is false, so the Oracle 8 restrictions apply only
// when the flag is known to be set.
bool connection_is_oracle8(const ConnectRequest* request) {
    return request != nullptr && request->connection != nullptr &&
           (request->connection->flags & kConnectionOracle8) != 0;
}

// Quoting is the default. The dataset option is consulted only when the table state carries
// kTableOutputMapped, and any value other than YES then turns quoting off.
bool column_names_quoted(const TableHandle* t) {
    const TableState* state = table_state(t);
    if (state == nullptr || (state->flags & kTableOutputMapped) == 0) return true;
    return option_is(common_option(table_dataset_options(t), kComDsKeepNames), "YES");
}

Status transcode_for_dbms(EngineHandle engine, const char* text, int32_t length, char* out, int32_t room,
                          int32_t* out_length) {
    const HostKernel* kernel = module_host_kernel();
    // Goes in as the room available and comes back as the bytes written.
    int32_t written = room;
    Status s = host_transcode(text, length, kernel->encoding.host_encoding, out, &written,
                              static_cast<int32_t>(engine_word32(engine, kPropertyDbmsEncoding)), nullptr);
    if (s == 0) {
        *out_length = written;
        return 0;
    }
    // On a multi-byte host a text that fails to transcode is passed on byte for byte if it fits. A
    // shortage of memory is excluded, since it says nothing about the text.
    if (kernel->multi_byte != 0 && !status_same(s, static_cast<uint32_t>(kStatusOutOfMemory)) && length <= room) {
        std::memcpy(out, text, static_cast<size_t>(length));
        *out_length = length;
        return 0;
    }
    // The failures that remain share this one status; the code from host_transcode is not passed
    // on.
    return kStatusKeywordTranscode;
}

Status datetime_constant_text(EngineHandle engine, double value, int32_t date_class, bool oracle8, char* text,
                              int32_t* length) {
    int32_t digits = 0;
    int32_t room = kDateConstantRoom;
    if (date_class == kDateClassDate) {
        // A day number with a fraction, such as 100.5, has no exact date literal; rounding it
        // would change the result of the comparison.
        if (!is_whole(value)) return kResultNotPassedDown;
    } else {
        // Oracle 8 has no fractional seconds.
        if (!is_whole(value) && oracle8) return kResultNotPassedDown;
        // Finds how many fractional digits the literal needs. A date never gets here, so its
        // digits stay 0.
        Status s = datetime_fraction_digits(value, &digits, nullptr, nullptr);
        if (s != 0) return s;
        room = date_class == kDateClassTime ? kTimeConstantRoom : kDatetimeConstantRoom;
    }
    char host_text[kDatetimeConstantBytes];
    int32_t width = 0;
    Status s = format_datetime_text(value, date_class, nullptr, host_text, engine, &width, digits);
    if (s != 0) return s;
    // The room depends on the class, so text must hold at least the room of the class requested.
    // The length is set only when the transcoding succeeds.
    return transcode_for_dbms(engine, host_text, width, text, room, length);
}

void add_string_literal_body(SqlAppender& sql, const char* text, int32_t length) {
    // For O'NEIL the quote is found at 1: O' is written, then a second quote, and the next round
    // writes NEIL, giving O''NEIL. The surrounding quotes are the caller's task.
    const KeywordRecord quote = gate_keyword(sql.engine(), kKwQuote);
    int32_t done = 0;
    // Stops as soon as the appender has failed; the caller learns of it from the appender's
    // status.
    while (sql.ok() && done < length) {
        int32_t at = quote.length > 0 ? find_substring(text + done, length - done, quote.text, quote.length) : -1;
        if (at < 0) {
            sql.add(text + done, length - done);
            return;
        }
        sql.add(text + done, at + quote.length);
        sql.add(quote);
        done += at + quote.length;
    }
}

// orcvdat, orcvtim and orcvdtm share one helper and differ only in the date class they hand it,
// which decides the literal's form and whether a fraction is accepted.
Status orcvdat(PassDownOperand* operand, void*, PassDownContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvdat()");
    return append_datetime_constant(operand, context, kDateClassDate);
}

Status orcvtim(PassDownOperand* operand, void*, PassDownContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvtim()");
    return append_datetime_constant(operand, context, kDateClassTime);
}

Status orcvdtm(PassDownOperand* operand, void*, PassDownContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvdtm()");
    return append_datetime_constant(operand, context, kDateClassDatetime);
}

// A date compared with a DATE or TIMESTAMP column compares the column's day
// alone: TRUNC(column). The NOT NULL bit does not change the class.
Status orcvnam(PassDownOperand* operand, void*, PassDownContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvnam()");
    TableHandle* t = context->table;
    BindItem* item = column_item(t, operand->column_number);
    if (item == nullptr) return kResultNoSuchColumn;
    // Remembered for the constant that follows: orcvchr takes its bind attributes from this column
    // and orcvdbl its interval type.
    if (t->state != nullptr) t->state->current_column = operand->column_number;
    item->second_flags |= kBindSecondInGeneratedSql;

    const EngineHandle engine = context_engine(context);
    SqlAppender sql(engine, context->sql);
    // The class word is the one ortgnam stores in the operand. The NOT NULL bit is masked out
    // first, or a date compared with a column that is NOT NULL would miss the TRUNC.
    const bool date_of_datetime = (operand->class_word & ~kColumnClassNotNull) == kColumnClassDate;
    if (date_of_datetime) {
        sql.add(sql_keywords(engine).trunc);
        sql.add(kKwOpenParen);
    }
    const CliColumn* column = item->column;
    sql.add_identifier(column->name, static_cast<int32_t>(column->name_length), column_names_quoted(t));
    if (date_of_datetime) sql.add(kKwCloseParen);
    return sql.status();
}

Status ortgnam(PassDownOperand* operand, PassDownContext* context, void* query) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ortgnam()");
    TableHandle* t = context->table;
    uint32_t klass = kColumnClassNone;
    // Checked before the slot call because query_columns(t)->items is read there; a column number
    // that passes shows that the list exists.
    if (column_item(t, operand->column_number) != nullptr) {
        auto query_column = engine_slot_fn<GateQueryColumnFn>(context_engine(context), kSlotGateQueryColumn);
        const BindItem* item = query_column(operand, context, query, query_columns(t)->items);
        if (item != nullptr && item->column != nullptr) {
            klass = column_class(item);
            // Added on top of the class, so code that compares classes has to mask this bit, as
            // orcvnam does.
            if (item->column->nullable == 0) klass |= kColumnClassNotNull;
        }
    }
    operand->class_word = klass;
    // The return value is the class itself and not an error code; a nonzero result is normal here.
    return static_cast<Status>(klass);
}

// One bind serves the successive constants of one prepared statement. A
// second constant of the clause being built would share the first one's
// placeholder and value, so ZELGATE writes that one itself.
Status orcvchr(PassDownOperand* operand, PassDownContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvchr()");
    TableHandle* t = context->table;
    // Binding is opt-in: unless the libname option is YES, ZELGATE writes character constants
    // itself.
    if (!option_is(common_option(table_libname_options(t), kComLibBindCharConstants), "YES")) return kResultNotHandled;
    EngineStatement* read = read_statement(t);
    const int32_t length = operand->text_length;
    if (read == nullptr || length < 0 || (length > 0 && operand->value.text == nullptr)) return kResultNotHandled;

    CliColumn* bind = read->constant_bind;
    if (bind == nullptr) {
        const BindItem* item = current_item(t);
        if (item == nullptr) return kResultNotHandled;
        // Tested before anything is allocated. The value must fit the column's buffer, and its
        // length must fit the 16-bit slot, so at most 65535 bytes.
        if (length > static_cast<int32_t>(item->column->buffer_length) || length > UINT16_MAX)
            return kResultNotHandled;
        Status s = make_constant_bind(t, item->column, &bind);
        if (s != 0) return s;
        // Kept in the read statement, which is how the next constant finds it and reuses its
        // placeholder and buffers.
        read->constant_bind = bind;
    } else {
        // A reused bind keeps the buffer size of the column it was first made for, so a longer
        // value is left to ZELGATE.
        if (length > static_cast<int32_t>(bind->buffer_length)) return kResultNotHandled;
        // A placeholder already present in the clause means that the bind's value is in use there;
        // overwriting it would change the earlier comparison.
        const SqlTextBuffer* clause = context->sql;
        if (clause->text != nullptr && clause->length > 0 &&
            find_substring(clause->text, clause->length, bind->placeholder,
                           static_cast<int32_t>(bind->placeholder_length)) >= 0)
            return kResultNotHandled;
        read->flags |= kStmtConstantBindReused;
    }
    // The copy is skipped for length 0, when the operand's text may be null.
    if (length > 0) std::memcpy(bind->value, operand->value.text, static_cast<size_t>(length));
    *bind->lengths = static_cast<uint16_t>(length);
    *bind->indicators = 0;

    // Comes last, once value, length and indicator are in place. Only the no-memory result is
    // turned into an error; the others count as success.
    auto register_bind = engine_slot_fn<GateRegisterBindFn>(context_engine(context), kSlotGateRegisterBind);
    int32_t r = register_bind(context, bind->placeholder, static_cast<int32_t>(bind->placeholder_length), 0);
    return r == kGateRegisterBindNoMemory ? kStatusOutOfMemory : 0;
}

Status orcvdbl(TableHandle* t, double value, char* output) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvdbl()");
    const BindItem* item = current_item(t);
    if (item == nullptr) return kResultNotHandled;
    const int32_t type = item->column->oracle_type;
    // Constants for other columns, numbers included, are left to ZELGATE, as only the two interval
    // types need an Oracle expression in place of a plain number.
    if (type != kOracleTypeIntervalYearMonth && type != kOracleTypeIntervalDaySecond) return kResultNotHandled;

    char host_text[kBestTextWidth];
    int32_t host_length = 0;
    // The same helper that counts digits for datetime constants; here the count is not wanted and
    // the number's text is taken instead.
    Status s = datetime_fraction_digits(value, nullptr, host_text, &host_length);
    if (s != 0) return s;
    const EngineHandle engine = table_engine(t);
    char text[kBestTextWidth];
    int32_t length = 0;
    s = transcode_for_dbms(engine, host_text, host_length, text, kBestTextWidth, &length);
    if (s != 0) return s;

    // append_interval_expr writes to a SqlTextBuffer, while the result belongs in the caller's
    // output, so the expression is built in a buffer of its own first.
    SqlTextBuffer work{};
    s = engine_slot_fn<GateSqlbufCreateFn>(engine, kSlotGateSqlbufCreate)(
        t->pool, &work, static_cast<int32_t>(engine_word32(engine, kPropertyInitialSqlBufferSize)));
    if (s != 0) return s;
    s = engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset)(&work);
    if (s == 0) s = append_interval_expr(0, type, nullptr, text, length, &work, engine);
    if (s == 0 && work.length > 0) std::memcpy(output, work.text, static_cast<size_t>(work.length));
    // Freed whether or not the expression was built; an earlier error takes precedence over one
    // from freeing.
    Status freed = engine_slot_fn<GateSqlbufFreeFn>(engine, kSlotGateSqlbufFree)(&work);
    return s != 0 ? s : freed;
}

Status orcvdin(PassDownOperand* operand, void*, PassDownContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvdin()");
    char field[kNumberFieldWidth];
    int32_t length = 0;
    // The number goes into the clause bare, without quotes or a function around it: 42.0 becomes
    // 42.
    Status s = number_text(operand->value.number, field, &length);
    if (s != 0) return s;
    return append_transcoded(context, field, length);
}

namespace {

// NUMTODSINTERVAL(seconds,'SECOND'), made as one piece.
Status append_seconds_interval(PassDownOperand* operand, PassDownContext* context) {
    char field[kNumberFieldWidth];
    int32_t length = 0;
    Status s = number_text(operand->value.number, field, &length);
    if (s != 0) return s;
    // Takes the three pieces without their NULs, so the length is carried in used. For 90 seconds
    // the text is NUMTODSINTERVAL(90,'SECOND'), 16 + 2 + 10 = 28 bytes.
    char piece[kSecondsIntervalBytes];
    int32_t used = 0;
    std::memcpy(piece, kSecondsIntervalOpen, sizeof kSecondsIntervalOpen - 1);
    used += static_cast<int32_t>(sizeof kSecondsIntervalOpen - 1);
    std::memcpy(piece + used, field, static_cast<size_t>(length));
    used += length;
    std::memcpy(piece + used, kSecondsIntervalClose, sizeof kSecondsIntervalClose - 1);
    used += static_cast<int32_t>(sizeof kSecondsIntervalClose - 1);
    // Transcoded and appended in one call, so a failed transcoding leaves no part of the function
    // call in the clause.
    return append_transcoded(context, piece, used);
}

}  // namespace

// orcvtin and orcvdtn treat the operand's number alike, as a count of seconds; only their trace
// texts differ.
Status orcvtin(PassDownOperand* operand, void*, PassDownContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvtin()");
    return append_seconds_interval(operand, context);
}

Status orcvdtn(PassDownOperand* operand, void*, PassDownContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orcvdtn()");
    return append_seconds_interval(operand, context);
}
