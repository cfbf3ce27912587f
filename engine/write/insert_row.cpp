// insert_row and check_load_column_types. The INSERT statement is built,
// prepared and bound once per open, in the call that opens it; a failure in
// that call closes it again (except a failure of the array execute), so
// that the next call starts afresh. The connection lock is held only around
// the bind; the prepare and the array execute run without it.
#include "engine/write/insert_row.h"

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
#include "engine/read/table_reference.h"
#include "engine/write/array_execute.h"
#include "engine/write/bulk_load.h"
#include "engine/write/row_values.h"
#include "engine/write/write_common.h"

namespace {

constexpr uint32_t kBindAllocFlags = kPoolZeroFill;

constexpr uint16_t kOracleTypeBinaryFloat = 100;
constexpr uint16_t kOracleTypeBinaryDouble = 101;

constexpr uint32_t kVarrawPrefixBytes = 2;
constexpr uint32_t kLongPrefixBytes = 4;
// Room for a date, time or datetime text with nine fraction digits.
constexpr int32_t kDateTextRoom = 64;

using TableFn = Status (*)(TableHandle* table);
using DescribeFn = Status (*)(TableHandle* table, int32_t mode);
constexpr int32_t kDescribeForTypeCheck = 3;

// ---------------------------------------------------------------------------
// Columns written.
// ---------------------------------------------------------------------------

bool every_item_valid(const WrittenColumns& w) {
    for (int32_t i = 0; i < w.count; ++i) {
        const BindItem* b = w.item(i);
        if (b == nullptr || b->column == nullptr) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// First call: substitute texts, the bind columns and their placeholders.
// ---------------------------------------------------------------------------

const OptionText& dbms_part(const OptionText& dbms, const OptionText& given) {
    return dbms.text != nullptr ? dbms : given;
}

Status apply_identity_texts(TableHandle* table) {
    const OptionEntry* identity = engine_option(table->dataset_options, kDsOrIdentityCols);
    if (!option_given(identity)) return 0;
    for (const OptionValue* item = identity->value; item != nullptr; item = item->next) {
        int32_t index = 0;
        Status s = find_column_by_name(table, &dbms_part(item->dbms, item->given), &index);
        if (s != 0) return s;
        CliColumn* column = table->columns->items[index].column;
        const OptionText& text = dbms_part(item->second_dbms, item->second_given);
        column->substitute = text.text;
        column->substitute_length = std::max(text.length, 0);
        column->flags |= kCliColNotBound;
    }
    return 0;
}

// ":" and the name, in identifier quotes when quoted (inner quotes doubled,
// as in the column list); false when it does not fit the placeholder field.
bool write_placeholder(EngineHandle engine, CliColumn* column, bool quote) {
    const SqlKeywordTable& kw = sql_keywords(engine);
    const KeywordRecord idq = gate_keyword(engine, kKwIdentifierQuote);
    char* out = column->placeholder;
    size_t used = 0;
    auto put = [&](const char* text, size_t length) {
        if (used + length > static_cast<size_t>(kCliPlaceholderBytes) - 1) return false;
        std::memcpy(out + used, text, length);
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
    if (quote) ok = ok && put(idq.text, quote_length);
    if (!ok) return false;
    out[used] = '\0';
    column->placeholder_length = static_cast<uint32_t>(used);
    return true;
}

Status make_bind_columns(TableHandle* table, const WrittenColumns& w, EngineStatement* insert) {
    const size_t bytes = sizeof(CliColumn) * static_cast<size_t>(w.count);
    CliColumn* binds = nullptr;
    if (bytes > 0) {
        binds = static_cast<CliColumn*>(pool_alloc(table->pool, bytes, kBindAllocFlags));
        if (binds == nullptr) return kStatusOutOfMemory;
        std::memset(binds, 0, bytes);
    }
    insert->binds.columns = binds;
    insert->binds.count = static_cast<uint32_t>(w.count);
    EngineHandle engine = table_engine(table);
    for (int32_t i = 0; i < w.count; ++i) {
        const CliColumn& from = *w.item(i)->column;
        CliColumn& to = binds[i];
        to.scale = from.scale;
        to.oracle_type = from.oracle_type;
        to.nullable = from.nullable;
        to.data_size = from.data_size;
        to.external_type = from.external_type;
        to.buffer_length = from.buffer_length;
        to.precision = from.precision;
        std::memcpy(to.name, from.name, sizeof to.name);
        to.name_length = std::min<uint32_t>(from.name_length, kCliColumnNameMax);
        to.substitute = from.substitute;
        to.substitute_length = from.substitute_length;
        to.flags = from.flags;
        to.charset_form = from.charset_form;
        const int32_t length = static_cast<int32_t>(to.name_length);
        if (!write_placeholder(engine, &to, quote_column_name(table, to.name, length))) return kStatusColumnCountDiffers;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Statement text.
// ---------------------------------------------------------------------------

// A failing append of these pieces does not mark the row call-back as
// failed; one of the fixed pieces does.
struct TextOutcome {
    Status status = 0;
    bool marks_failure = true;
};

const OptionText* user_given_sql_text(const OptionEntry* entry) {
    if (entry == nullptr || entry->user_given == 0) return nullptr;
    const OptionText* text = option_sql_text(entry);
    return option_sql_text_empty(text) ? nullptr : text;
}


TextOutcome build_insert_text(TableHandle* table, const WrittenColumns& w, EngineStatement* insert) {
    EngineHandle engine = table_engine(table);
    const SqlKeywordTable& kw = sql_keywords(engine);
    TextOutcome t;
    t.status = engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset)(&insert->sql);
    if (t.status != 0) return t;
    SqlAppender out(engine, &insert->sql);
    auto fixed = [&]() {
        t.status = out.status();
        t.marks_failure = true;
        return out.ok();
    };
    auto optional_piece = [&]() {
        t.status = out.status();
        t.marks_failure = false;
        return out.ok();
    };

    out.add(kw.insert);
    if (!fixed()) return t;
    if (const OptionText* hint = option_sql_text(engine_option(table->dataset_options, kDsHints));
        !option_sql_text_empty(hint)) {
        out.add(kKwBlank);
        out.add(*hint);
        out.add(kKwBlank);
        if (!optional_piece()) return t;
    }
    out.add(kKwBlank);
    out.add(kw.into);
    if (!fixed()) return t;
    t.status = engine_slot_fn<AppendTableReferenceFn>(engine, kSlotAppendTableReference)(table, &insert->sql);
    if (t.status != 0) return t;
    out.add(kKwBlank);
    out.add(kKwOpenParen);
    if (!fixed()) return t;

    CliColumnSet& binds = insert->binds;
    for (uint32_t i = 0; i < binds.count; ++i) {
        const CliColumn& c = binds.columns[i];
        if (i > 0) {
            out.add(kKwComma);
            if (!fixed()) return t;
        }
        const int32_t length = static_cast<int32_t>(c.name_length);
        out.add_identifier(c.name, length, quote_column_name(table, c.name, length));
        if (!optional_piece()) return t;
    }
    out.add(kKwCloseParen);
    out.add(kKwBlank);
    out.add(kKwValues);
    out.add(kKwOpenParen);
    if (!fixed()) return t;

    for (uint32_t i = 0; i < binds.count; ++i) {
        CliColumn& c = binds.columns[i];
        const BindItem& b = *w.item(static_cast<int32_t>(i));
        if (i > 0) {
            out.add(kKwComma);
            if (!fixed()) return t;
        }
        if ((c.flags & kCliColNotBound) != 0) {
            out.add(c.substitute, c.substitute_length);
            if (!optional_piece()) return t;
            continue;
        }
        switch (c.oracle_type) {
            case kOracleTypeDate:
            case kOracleTypeTimestamp:
            case kOracleTypeTimestampLtz:
                t.status = append_datetime_literal(1, b.date_class, &c, nullptr, 0, &insert->sql, engine, table->request);
                t.marks_failure = true;
                if (t.status != 0) return t;
                break;
            case kOracleTypeIntervalYm:
            case kOracleTypeIntervalDs:
                t.status = append_interval_expr(1, c.oracle_type, &c, nullptr, 0, &insert->sql, engine);
                t.marks_failure = true;
                if (t.status != 0) return t;
                break;
            default:
                out.add(c.placeholder, static_cast<int32_t>(c.placeholder_length));
                if (!fixed()) return t;
                if ((b.kind == kBindKindCharacter || b.kind == kBindKindByReference) && empty_char_is_null(table, c))
                    c.flags |= kCliColEngine20;
                break;
        }
    }
    out.add(kKwCloseParen);
    if (!fixed()) return t;

    const OptionText* post = user_given_sql_text(common_option(table->dataset_options, kComDsAfterStatement));
    if (post == nullptr) post = user_given_sql_text(common_option(table_libname_options(table), kComLibAfterStatement));
    if (post != nullptr) {
        out.add(kKwBlank);
        out.add(*post);
        out.add(kKwBlank);
        if (!optional_piece()) return t;
    }
    t.status = 0;
    return t;
}

// ---------------------------------------------------------------------------
// Prepare and bind.
// ---------------------------------------------------------------------------

bool sql_trace_on() { return trace_settings().sql_text[0] != 0; }

void trace_prepared(TableHandle* table, EngineStatement* insert) {
    if (!sql_trace_on()) return;
    EngineHandle engine = table_engine(table);
    const int32_t number = static_cast<int32_t>(engine_slot_u32(engine, kSlotSqlStatementCounter));
    const int32_t connection_number = table->request->connection_number;
    host_trace_printf(" ");
    host_trace_printf("%s_%d: %s on connection %d", "ORACLE", number, "Prepared:", connection_number);
    host_trace_printf("%s", insert->sql.text != nullptr ? insert->sql.text : "");
    host_trace_printf(" ");
    insert->statement_number = number;
    engine_set_slot_u32(engine, kSlotSqlStatementCounter, static_cast<uint32_t>(number) + 1);
    if (trace_brief_on())
        host_trace_printf("**NOTE**: %s_%d on connection %d\nThe Execute statements associated with this %s are "
                          "suppressed due to ZELTRACE brief setting-ZELTRACE=',,,bd'. Remove the 'b' to get full "
                          "trace.\n",
                          "ORACLE", number, connection_number, "Insert statement");
}

int32_t option_number(const OptionEntry* entry) {
    return option_given(entry) && entry->value != nullptr ? option_value_number(entry->value) : 0;
}

// INSERTBUFF of the data set when given, else of the library; the row
// arrays hold at least one row.
uint32_t rows_per_execute(const TableHandle* table) {
    const OptionEntry* ds = engine_option(table->dataset_options, kDsInsertbuff);
    const int32_t n = option_given(ds) ? option_number(ds) : option_number(engine_option(table_libname_options(table),
                                                                                           kLibInsertbuff));
    return n > 0 ? static_cast<uint32_t>(n) : 1;
}

// The engine's code for a failed client call, with the DBMS text (and for a
// prepare the SQL text) as its inserts.
Status client_failure(TableHandle* table, int32_t native_code, Status code, const SqlTextBuffer* sql) {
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

Status type_check(TableHandle* table, EngineStatement* insert);

Status prepare_and_bind(TableHandle* table, EngineStatement* insert) {
    EngineHandle engine = table_engine(table);
    ConnectionRecord* connection = table->request->connection;
    const char* sql = insert->sql.text != nullptr ? insert->sql.text : "";

    TableTiming& timing = table->timing;
    if (timing.enabled != 0) host_timer_mark(&timing.mark1);
    CliCallContext context{engine, &connection->lock};
    const int32_t r = host_cli<CliPrepareFn>(kCliSlotPrepare)(&connection->client, &insert->client, sql, &context);
    if (timing.enabled != 0) {
        host_timer_mark(&timing.mark2);
        const double elapsed = host_timer_elapsed(&timing.mark1, &timing.mark2);
        timing.prepare_last = elapsed;
        timing.prepare_total += elapsed;
        if (timing.snapshot != 0 && sql_trace_on())
            host_trace_printf("DBMS_TIMER snapshot: %d seconds.", static_cast<int32_t>(elapsed));
    }
    trace_prepared(table, insert);
    if (r != 0) return client_failure(table, r, kStatusPrepareFailed, &insert->sql);

    const uint32_t rows = rows_per_execute(table);
    insert->rows_per_buffer = rows;
    if (trace_dbms_on()) host_trace_printf("ORACLE:  INSERTBUFF option value set to %u", rows);
    if (rows > 1) table->request_flags |= kRequestRowsBuffered;

    TableState* state = table_state(table);
    if ((state->flags & kTableUserTypeTexts) != 0 &&
        option_is(common_option(table->dataset_options, kComDsCheckTypes), "YES")) {
        Status s = type_check(table, insert);
        if (s != 0) return s;
    }

    Status s = orubuf(table, kStatementInsert, kRowArrayBindSet, kRowArrayModeBuffer);
    if (s != 0) return s;

    s = connection_lock_enter(engine, connection);
    if (s != 0) return s;
    const int32_t b = host_cli<CliBindColumnsFn>(kCliSlotBindColumns)(&connection->client, &insert->client,
                                                                      &insert->binds);
    s = connection_lock_leave(engine, connection);
    if (b != 0) return client_failure(table, b, kStatusBindFailed, nullptr);
    if (s != 0) return s;

    insert->open_flag = 0;
    state->flags |= kTableWorkToCommit;
    return 0;
}

// ---------------------------------------------------------------------------
// Value conversion of one row.
// ---------------------------------------------------------------------------

bool all_blanks(const SourceValue& v) {
    for (uint32_t i = 0; i < v.length; ++i)
        if (v.bytes[i] != ' ') return false;
    return true;
}

// The row-r slots of a bind column.
struct BindSlots {
    uint8_t* value;
    int16_t* indicator;
    uint16_t* length;
};

BindSlots slots_of(const CliColumn& c, const CliColumnSet& set, uint64_t r) {
    BindSlots s;
    s.value = static_cast<uint8_t*>(c.value) + r * set.value_stride;
    s.indicator = reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(c.indicators) + r * set.indicator_stride);
    s.length = c.lengths != nullptr
                   ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(c.lengths) + r * set.length_stride)
                   : nullptr;
    return s;
}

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
    if ((bits & kExponentMask) == kExponentMask) {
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

Status convert_column(TableHandle* table, const BindItem& b, CliColumn& c, const CliColumnSet& set, uint64_t r,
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

Status convert_row(TableHandle* table, const WrittenColumns& w, EngineStatement* insert, const void* row) {
    if (row == nullptr) return kStatusUnknownRequest;
    const MissingText missing = missing_text(table);
    CliColumnSet& binds = insert->binds;
    for (uint32_t i = 0; i < binds.count; ++i) {
        Status s = convert_column(table, *w.item(static_cast<int32_t>(i)), binds.columns[i], binds,
                                  insert->row_index, static_cast<const uint8_t*>(row), missing);
        if (s != 0) return s;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Target-type check.
// ---------------------------------------------------------------------------

int bind_class(uint16_t type) {
    switch (type) {
        case kOracleTypeVarchar2:
        case kOracleTypeClob:
        case kOracleTypeBlob: return 1;
        case kOracleTypeBinaryFloat:
        case kOracleTypeBinaryDouble: return 2;
        default: return type;
    }
}

int table_class(uint16_t type) {
    switch (type) {
        case kOracleTypeVarchar2:
        case kOracleTypeLong:
        case kOracleTypeRaw:
        case kOracleTypeLongRaw:
        case kOracleTypeChar:
        case kOracleTypeClob:
        case kOracleTypeBlob: return 1;
        case kOracleTypeBinaryFloat:
        case kOracleTypeBinaryDouble: return 2;
        default: return type;
    }
}

Status compare_types(const CliColumnSet& described, CliColumnSet& binds) {
    const uint32_t n = std::min(described.count, binds.count);
    for (uint32_t i = 0; i < n && described.columns != nullptr; ++i) {
        const CliColumn& t = described.columns[i];
        CliColumn& b = binds.columns[i];
        b.charset_form = t.charset_form;
        const int cb = bind_class(b.oracle_type);
        if (cb != table_class(t.oracle_type)) {
            host_msg_set_inserts(1, t.name, static_cast<int32_t>(t.name_length) + 1);
            return kStatusTypeClassDiffers;
        }
        const bool narrowable = t.oracle_type == kOracleTypeVarchar2 || t.oracle_type == kOracleTypeRaw ||
                                t.oracle_type == kOracleTypeChar;
        if (cb != 1 || !narrowable || t.data_size >= b.data_size) continue;
        if (t.oracle_type != kOracleTypeRaw) {
            b.oracle_type = t.oracle_type;
            b.data_size = t.data_size;
            b.buffer_length = t.buffer_length;
            b.external_type = t.external_type;
        } else if (2u * t.data_size < b.data_size) {
            // A RAW column takes text of two hexadecimal digits a byte.
            b.data_size = static_cast<uint16_t>(2u * t.data_size);
            b.buffer_length = b.data_size + (b.oracle_type == kOracleTypeVarchar2 ? 1u : kLongPrefixBytes);
        }
    }
    return 0;
}

Status type_check(TableHandle* table, EngineStatement* insert) {
    EngineHandle engine = table_engine(table);
    TableHandle* second = nullptr;
    Status s = engine_slot_fn<GateAllocTableHandleFn>(engine, kSlotGateAllocTableHandle)(&second, engine, table->pool);
    if (s != 0) return s;
    second->open_flags = table->open_flags;
    second->pool = table->pool;
    second->dataset_options = table->dataset_options;
    second->request = table->request;
    second->name_given = table->name_given;
    second->name_dbms = table->name_dbms;

    // The second handle is given back whatever happened; the first failure
    // is the answer.
    bool opened = false;
    bool described = false;
    s = engine_slot_fn<TableFn>(engine, kSlotGateOpenStatement)(second);
    if (s == 0) {
        opened = true;
        s = engine_slot_fn<TableFn>(engine, kSlotOrqall)(second);
    }
    if (s == 0) {
        described = true;
        s = engine_slot_fn<DescribeFn>(engine, kSlotGateDescribe)(second, kDescribeForTypeCheck);
    }
    if (s == 0) s = compare_types(second->state->statements[kStatementRead]->select_list, insert->binds);
    if (described) {
        Status r = engine_slot_fn<TableFn>(engine, kSlotGateCloseStatement)(second);
        if (s == 0) s = r;
    }
    if (opened) {
        Status r = engine_slot_fn<TableFn>(engine, kSlotGateFreeStatement)(second);
        if (s == 0) s = r;
    }
    Status r = engine_slot_fn<GateFreeTableHandleFn>(engine, kSlotGateFreeTableHandle)(second);
    return s != 0 ? s : r;
}

// ---------------------------------------------------------------------------
// The call-back.
// ---------------------------------------------------------------------------

// A failure of the call: flag 0x40 when it counts as a failed row
// call-back, and the statement closed when this call opened it.
Status fail_call(TableHandle* table, Status s, bool opened_here, bool marks_failure) {
    if (marks_failure) table->request_flags |= kRequestRowCallbackFailed;
    TableState* state = table_state(table);
    if (opened_here && state->statements[kStatementInsert] != nullptr) close_statement(table, kStatementInsert);
    return s;
}

}  // namespace

Status insert_row(TableHandle* table, const void* row) {
    TableState* state = table_state(table);
    if (state == nullptr || table->request == nullptr || table->request->connection == nullptr)
        return kStatusUnknownRequest;
    const WrittenColumns w = written_columns(table);
    if (!every_item_valid(w)) return fail_call(table, kStatusColumnCountDiffers, false, true);

    bool opened_here = false;
    if (state->statements[kStatementInsert] == nullptr) {
        if ((state->flags & kTableOrovarRan) == 0) {
            Status s = apply_identity_texts(table);
            if (s != 0) return s;
        }
        Status s = open_statement(table, kStatementInsert);
        opened_here = true;
        if (s != 0) return fail_call(table, s, opened_here, true);
        s = make_bind_columns(table, w, state->statements[kStatementInsert]);
        if (s != 0) return fail_call(table, s, opened_here, true);
        if (option_is(engine_option(table->dataset_options, kDsSqlldr), "YES") &&
            (state->flags & kTableBulkLoadPrepared) == 0) {
            state->flags |= kTableBulkIntoExisting;
            s = bl_setup(table);
            if (s != 0) return fail_call(table, s, opened_here, true);
        }
    }
    EngineStatement* insert = state->statements[kStatementInsert];

    if ((state->flags & (kTableBulkLoadPrepared | kTableBulkIntoExisting)) != 0) {
        Status s = bl_write_row(table, row);
        if (s == 0) return 0;
        state->flags |= kTableBulkRowFailed;
        return fail_call(table, s, false, true);
    }

    if (static_cast<uint32_t>(w.count) != insert->binds.count)
        return fail_call(table, kStatusColumnCountDiffers, opened_here, true);

    if (insert->open_flag != 0) {
        TextOutcome text = build_insert_text(table, w, insert);
        if (text.status != 0) return fail_call(table, text.status, opened_here, text.marks_failure);
        Status s = prepare_and_bind(table, insert);
        if (s != 0) return fail_call(table, s, opened_here, true);
    }

    Status s = convert_row(table, w, insert, row);
    if (s != 0) return fail_call(table, s, opened_here, true);

    insert->rows_in_buffer += 1;
    insert->row_index += 1;
    if (insert->rows_in_buffer >= insert->rows_per_buffer) {
        s = execute_dml_array(table, kDmlInsert);
        if (s != 0) return s;
    }
    state->flags |= kTableRowsWritten;
    return 0;
}

Status check_load_column_types(TableHandle* table) {
    TableState* state = table_state(table);
    EngineStatement* insert = state != nullptr ? state->statements[kStatementInsert] : nullptr;
    if (insert == nullptr) return kStatusUnknownRequest;
    return type_check(table, insert);
}
