// The pieces every row call-back shares. The prepare runs without the
// connection lock; the bind holds it around the one client call.
#include "engine/write/dml_binds.h"

#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_lock.h"
#include "engine/core/date_values.h"
#include "engine/core/describe.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/option_values.h"
#include "engine/core/statements.h"
#include "engine/core/table_state.h"
#include "engine/read/prepare.h"
#include "engine/read/sql_text_common.h"

namespace {

constexpr uint32_t kVarrawPrefixBytes = 2;
constexpr uint32_t kLongPrefixBytes = 4;
// Room for a date, time or datetime text with nine fraction digits.
constexpr int32_t kDateTextRoom = 64;

void trace_prepared(TableHandle* table, EngineStatement* statement, const char* note) {
    if (!sql_trace_on()) return;
    EngineHandle engine = table_engine(table);
    const int32_t number = static_cast<int32_t>(engine_slot_u32(engine, kSlotSqlStatementCounter));
    const int32_t connection_number = table->request->connection_number;
    host_trace_printf(" ");
    host_trace_printf("%s_%d: %s on connection %d", "ORACLE", number, "Prepared:", connection_number);
    trace_sql_text(statement->sql.text);
    host_trace_printf(" ");
    statement->statement_number = number;
    engine_set_slot_u32(engine, kSlotSqlStatementCounter, static_cast<uint32_t>(number) + 1);
    if (trace_brief_on())
        host_trace_printf("**NOTE**: %s_%d on connection %d\nThe Execute statements associated with this %s are "
                          "suppressed due to ZELTRACE brief setting-ZELTRACE=',,,bd'. Remove the 'b' to get full "
                          "trace.\n",
                          "ORACLE", number, connection_number, note);
}

int32_t option_number(const OptionEntry* entry) {
    return option_given(entry) && entry->value != nullptr ? option_value_number(entry->value) : 0;
}

const OptionText* user_given_sql_text(const OptionEntry* entry) {
    if (entry == nullptr || entry->user_given == 0) return nullptr;
    const OptionText* text = option_sql_text(entry);
    return option_sql_text_empty(text) ? nullptr : text;
}

}  // namespace

bool write_placeholder(EngineHandle engine, CliColumn* column, bool quote, const char* suffix,
                       int32_t suffix_length) {
    const SqlKeywordTable& kw = sql_keywords(engine);
    const KeywordRecord idq = gate_keyword(engine, kKwIdentifierQuote);
    char* out = column->placeholder;
    size_t used = 0;
    auto put = [&](const char* text, size_t length) {
        if (used + length > static_cast<size_t>(kCliPlaceholderBytes) - 1) return false;
        if (length > 0) std::memcpy(out + used, text, length);
        used += length;
        return true;
    };
    bool ok = put(kw.colon.text, static_cast<size_t>(kw.colon.length));
    const size_t quote_length = static_cast<size_t>(std::max(idq.length, 0));
    if (quote) ok = ok && put(idq.text, quote_length);
    for (uint32_t i = 0; ok && i < column->name_length; ++i) {
        ok = put(&column->name[i], 1);
        if (ok && quote && quote_length == 1 && column->name[i] == idq.text[0]) ok = put(idq.text, 1);
    }
    if (suffix != nullptr) ok = ok && put(suffix, static_cast<size_t>(std::max(suffix_length, 0)));
    if (quote) ok = ok && put(idq.text, quote_length);
    if (!ok) return false;
    out[used] = '\0';
    column->placeholder_length = static_cast<uint32_t>(used);
    return true;
}


void append_dml_hints(const TableHandle* table, SqlAppender& out) {
    const OptionText* hint = option_sql_text(engine_option(table->dataset_options, kDsHints));
    if (option_sql_text_empty(hint)) return;
    out.add(kKwBlank);
    out.add(*hint);
    out.add(kKwBlank);
}

void append_post_statement(const TableHandle* table, SqlAppender& out) {
    const OptionText* post = user_given_sql_text(common_option(table->dataset_options, kComDsAfterStatement));
    if (post == nullptr) post = user_given_sql_text(common_option(table_libname_options(table), kComLibAfterStatement));
    if (post == nullptr) return;
    out.add(kKwBlank);
    out.add(*post);
    out.add(kKwBlank);
}

Status append_value_expression(TableHandle* table, const BindItem& item, CliColumn* column, SqlTextBuffer* sql,
                               SqlAppender& out, bool* plain) {
    EngineHandle engine = table_engine(table);
    *plain = false;
    switch (column->oracle_type) {
        case kOracleTypeDate:
        case kOracleTypeTimestamp:
        case kOracleTypeTimestampLtz:
            return append_datetime_literal(1, item.date_class, column, nullptr, 0, sql, engine, table->request);
        case kOracleTypeIntervalYm:
        case kOracleTypeIntervalDs:
            return append_interval_expr(1, column->oracle_type, column, nullptr, 0, sql, engine);
        default:
            *plain = true;
            out.add(column->placeholder, static_cast<int32_t>(column->placeholder_length));
            return out.status();
    }
}

uint32_t dml_rows_per_execute(const TableHandle* table, int dataset_index, int libname_index) {
    const OptionEntry* ds = engine_option(table->dataset_options, dataset_index);
    const int32_t n = option_given(ds) ? option_number(ds)
                                       : option_number(engine_option(table_libname_options(table), libname_index));
    return n > 0 ? static_cast<uint32_t>(n) : 1;
}

Status dml_client_failure(TableHandle* table, int32_t native_code, Status code, const SqlTextBuffer* sql) {
    Status s = table_format_dbms_error(table, native_code);
    if (s != 0) return s;
    if (sql != nullptr) {
        host_msg_set_inserts(2, table->error.formatted, table->error.formatted_length,
                             sql->text != nullptr ? sql->text : "", sql->length + 1);
    } else {
        host_msg_set_inserts(1, table->error.formatted, table->error.formatted_length);
    }
    return code;
}

Status dml_prepare(TableHandle* table, EngineStatement* statement, const char* note) {
    EngineHandle engine = table_engine(table);
    ConnectionRecord* connection = table->request->connection;
    const char* sql = statement->sql.text != nullptr ? statement->sql.text : "";

    TableTiming& timing = table->timing;
    if (timing.enabled != 0) host_timer_mark(&timing.mark1);
    CliCallContext context{engine, &connection->lock};
    const int32_t r = host_cli<CliPrepareFn>(kCliSlotPrepare)(&connection->client, &statement->client, sql, &context);
    if (timing.enabled != 0) {
        host_timer_mark(&timing.mark2);
        const double elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
        timing.prepare_last = elapsed;
        timing.prepare_total += elapsed;
        if (timing.snapshot != 0 && sql_trace_on())
            host_trace_printf("DBMS_TIMER snapshot: %d seconds.", static_cast<int32_t>(elapsed));
    }
    trace_prepared(table, statement, note);
    if (r != 0) return dml_client_failure(table, r, kStatusPrepareFailed, &statement->sql);
    return 0;
}

Status dml_bind(TableHandle* table, EngineStatement* statement) {
    EngineHandle engine = table_engine(table);
    ConnectionRecord* connection = table->request->connection;
    Status s = connection_lock_enter(engine, connection);
    if (s != 0) return s;
    const int32_t b = host_cli<CliBindColumnsFn>(kCliSlotBindColumns)(&connection->client, &statement->client,
                                                                      &statement->binds);
    s = connection_lock_leave(engine, connection);
    if (b != 0) return dml_client_failure(table, b, kStatusBindFailed, nullptr);
    return s;
}

// ---------------------------------------------------------------------------
// Value conversion.
// ---------------------------------------------------------------------------

namespace {

void put_prefixed(uint8_t* slot, const uint8_t* bytes, uint32_t n, uint32_t prefix_bytes) {
    if (prefix_bytes == kVarrawPrefixBytes) {
        const uint16_t count = static_cast<uint16_t>(n);
        std::memcpy(slot, &count, sizeof count);
    } else {
        const int32_t count = static_cast<int32_t>(n);
        std::memcpy(slot, &count, sizeof count);
    }
    if (n > 0) std::memcpy(slot + prefix_bytes, bytes, n);
}

uint32_t room_after(uint32_t width, uint32_t taken) { return width > taken ? width - taken : 0; }

Status convert_datetime(TableHandle* table, const BindItem& b, CliColumn& c, const SourceValue& v,
                        const BindSlots& slots) {
    if (v.length < sizeof(double)) {
        *slots.indicator = -1;
        return 0;
    }
    double value = 0;
    std::memcpy(&value, v.bytes, sizeof value);
    const uint32_t width = c.buffer_length;
    int32_t digits = -1;
    if ((table_state(table)->flags & kTableHostNumbers) != 0) {
        double copy = value;
        value = host_num_convert(&copy);
        digits = 0;
        if (c.oracle_type != kOracleTypeDate) {
            Status s = datetime_fraction_digits(value, &digits, nullptr, nullptr);
            if (s != 0) return s;
        }
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & kMissingExponentMask) == kMissingExponentMask) {
        *slots.indicator = -1;
        return 0;
    }
    char text[kDateTextRoom] = {};
    int32_t text_width = 0;
    Status s = format_datetime_text(value, b.date_class, &c, text, table_engine(table), &text_width, digits);
    if (s != 0) return s;
    // The bound slot keeps its width; a longer text is cut to leave room for
    // the terminator.
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::max(text_width, 0)), room_after(width, 1));
    std::memset(slots.value, 0, width);
    std::memcpy(slots.value, text, n);
    return 0;
}

}  // namespace

Status convert_bind_value(TableHandle* table, const BindItem& b, CliColumn& c, const CliColumnSet& set, uint64_t r,
                          const uint8_t* row, const MissingText& missing) {
    const BindSlots slots = slots_of(c, set, r);
    *slots.indicator = 0;
    if ((c.flags & kCliColNotBound) != 0) return 0;
    const SourceValue v = source_value(b, row);
    const uint32_t width = c.buffer_length;
    const uint32_t size = std::min<uint32_t>(c.data_size, width);
    const bool empty_is_null = (c.flags & kCliColEngine20) != 0;
    auto set_null = [&]() { *slots.indicator = -1; };

    switch (c.external_type) {
        case kDefineTypeFloat:
        case kDefineTypeBinaryDouble: {
            if (missing_number(v.bytes, v.length)) {
                set_null();
                break;
            }
            const uint32_t n = std::min(width, v.length);
            std::memset(slots.value, 0, width);
            std::memcpy(slots.value, v.bytes, n);
            break;
        }
        case kDefineTypeVarchar: {
            const uint32_t n = std::min<uint32_t>(v.by_reference ? v.length : trimmed_length(v, c), UINT16_MAX);
            uint32_t copied = 0;
            if (n == 0) {
                if (empty_is_null) {
                    set_null();
                    break;
                }
                copied = std::min(missing.length, width);
                if (copied > 0) std::memcpy(slots.value, missing.text, copied);
            } else {
                copied = std::min(n, v.by_reference ? width : size);
                std::memcpy(slots.value, v.bytes, copied);
            }
            if (slots.length != nullptr) *slots.length = static_cast<uint16_t>(copied);
            break;
        }
        case kDefineTypeChar: {
            uint32_t copied = 0;
            if (all_blanks(v)) {
                if (empty_is_null) {
                    set_null();
                    break;
                }
                copied = std::min(missing.length, size);
                if (copied > 0) std::memcpy(slots.value, missing.text, copied);
            } else {
                copied = std::min(v.length, size);
                std::memcpy(slots.value, v.bytes, copied);
            }
            if (width > copied) std::memset(slots.value + copied, ' ', width - copied);
            break;
        }
        case kDefineTypeRowidText: {
            if (c.oracle_type == kOracleTypeDate || c.oracle_type == kOracleTypeTimestamp ||
                c.oracle_type == kOracleTypeTimestampTz || c.oracle_type == kOracleTypeTimestampLtz)
                return convert_datetime(table, b, c, v, slots);
            const uint8_t* text = v.bytes;
            uint32_t n = 0;
            if (all_blanks(v)) {
                if (empty_is_null) {
                    set_null();
                    break;
                }
                text = reinterpret_cast<const uint8_t*>(missing.text);
                n = missing.length;
            } else {
                n = trimmed_length(v, c);
            }
            n = std::min(n, room_after(width, 1));
            if (n > 0) std::memcpy(slots.value, text, n);
            std::memset(slots.value + n, 0, width - n);
            break;
        }
        case kDefineTypeRaw: {
            if (all_blanks(v)) {
                set_null();
                break;
            }
            const uint32_t n = std::min({size, trimmed_length(v, c), room_after(width, kVarrawPrefixBytes)});
            put_prefixed(slots.value, v.bytes, n, kVarrawPrefixBytes);
            break;
        }
        case kDefineTypeLong: {
            const uint32_t n = v.by_reference ? v.length : trimmed_length(v, c);
            const uint32_t room = room_after(width, kLongPrefixBytes);
            if (n == 0) {
                if (empty_is_null) {
                    set_null();
                    break;
                }
                put_prefixed(slots.value, reinterpret_cast<const uint8_t*>(missing.text), std::min(missing.length, room),
                             kLongPrefixBytes);
            } else {
                put_prefixed(slots.value, v.bytes, std::min(n, room), kLongPrefixBytes);
            }
            break;
        }
        case kDefineTypeLongRaw: {
            if (all_blanks(v)) {
                set_null();
                break;
            }
            const uint32_t n = std::min({size, trimmed_length(v, c), room_after(width, kLongPrefixBytes)});
            put_prefixed(slots.value, v.bytes, n, kLongPrefixBytes);
            break;
        }
        default:
            break;
    }
    return 0;
}
