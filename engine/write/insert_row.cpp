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
#include "engine/write/dml_binds.h"
#include "engine/write/write_common.h"

namespace {

constexpr uint32_t kBindAllocFlags = kPoolZeroFill;

constexpr uint16_t kOracleTypeBinaryFloat = 100;
constexpr uint16_t kOracleTypeBinaryDouble = 101;

// A LONG or LONG RAW value's length prefix.
constexpr uint32_t kLongPrefixBytes = 4;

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
    // The choice hangs on the pointer, not on the length: a DBMS text that is present but empty
    // still wins over the given one.
    return dbms.text != nullptr ? dbms : given;
}

// Each option value pairs a column name with the text to write in its place. The marks go on the
// table's own column records, so this has to run before make_bind_columns copies flags and
// substitutes into the bind columns. An unknown name ends the walk with find_column_by_name's
// status, and earlier columns keep their marks.
Status apply_identity_texts(TableHandle* table) {
    const OptionEntry* identity = engine_option(table->dataset_options, kDsOrIdentityCols);
    if (!option_given(identity)) return 0;
    for (const OptionValue* item = identity->value; item != nullptr; item = item->next) {
        int32_t index = 0;
        Status s = find_column_by_name(table, &dbms_part(item->dbms, item->given), &index);
        if (s != 0) return s;
        CliColumn* column = table->columns->items[index].column;
        const OptionText& text = dbms_part(item->second_dbms, item->second_given);
        // Only the pointer is kept, so the option's text must stay alive until the statement text
        // has been built.
        column->substitute = text.text;
        column->substitute_length = std::max(text.length, 0);
        column->flags |= kCliColNotBound;
    }
    return 0;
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
        CliColumn& to = binds[i];
        copy_column_description(*w.item(i)->column, &to);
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
    append_dml_hints(table, out);
    if (!optional_piece()) return t;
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
        bool plain = false;
        t.status = append_value_expression(table, b, &c, &insert->sql, out, &plain);
        t.marks_failure = true;
        if (t.status != 0) return t;
        if (plain && (b.kind == kBindKindCharacter || b.kind == kBindKindByReference) && empty_char_is_null(table, c))
            c.flags |= kCliColEngine20;
    }
    out.add(kKwCloseParen);
    if (!fixed()) return t;

    append_post_statement(table, out);
    if (!optional_piece()) return t;
    t.status = 0;
    return t;
}

// ---------------------------------------------------------------------------
// Prepare and bind.
// ---------------------------------------------------------------------------

Status type_check(TableHandle* table, EngineStatement* insert);

Status prepare_and_bind(TableHandle* table, EngineStatement* insert) {
    Status s = dml_prepare(table, insert, "Insert statement");
    if (s != 0) return s;

    const uint32_t rows = dml_rows_per_execute(table, kDsInsertbuff, kLibInsertbuff);
    insert->rows_per_buffer = rows;
    if (trace_dbms_on()) host_trace_printf("ORACLE:  INSERTBUFF option value set to %u", rows);
    if (rows > 1) table->request_flags |= kRequestRowsBuffered;

    TableState* state = table_state(table);
    if ((state->flags & kTableUserTypeTexts) != 0 &&
        option_is(common_option(table->dataset_options, kComDsCheckTypes), "YES")) {
        s = type_check(table, insert);
        if (s != 0) return s;
    }

    s = orubuf(table, kStatementInsert, kRowArrayBindSet, kRowArrayModeBuffer);
    if (s != 0) return s;

    s = dml_bind(table, insert);
    if (s != 0) return s;

    insert->open_flag = 0;
    state->flags |= kTableWorkToCommit;
    return 0;
}

// ---------------------------------------------------------------------------
// Value conversion of one row.
// ---------------------------------------------------------------------------

Status convert_row(TableHandle* table, const WrittenColumns& w, EngineStatement* insert, const void* row) {
    if (row == nullptr) return kStatusUnknownRequest;
    const MissingText missing = missing_text(table);
    CliColumnSet& binds = insert->binds;
    for (uint32_t i = 0; i < binds.count; ++i) {
        Status s = convert_bind_value(table, *w.item(static_cast<int32_t>(i)), binds.columns[i], binds,
                                      insert->row_index, static_cast<const uint8_t*>(row), missing);
        if (s != 0) return s;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Target-type check.
// ---------------------------------------------------------------------------

int bind_class(uint16_t type) {
    // Types are compared by class. A type without a class of its own stands for itself, so a DATE
    // matches only a DATE.
    switch (type) {
        case kOracleTypeVarchar2:
        case kOracleTypeClob:
        case kOracleTypeBlob: return 1;
        case kOracleTypeBinaryFloat:
        case kOracleTypeBinaryDouble: return 2;
        default: return type;
    }
}

// Wider than bind_class on the text side: a VARCHAR2 bind may go to a CHAR, LONG or RAW column.
// Oracle's own code for NUMBER is 2, the number used for the binary types, so NUMBER and
// BINARY_DOUBLE also match each other.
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

// Pairs the columns by position up to the shorter list. Matching text binds that are wider than
// their target are narrowed to it, and nothing is ever widened. The first mismatch stops the walk
// with the column's name as insert; binds before it keep their changes.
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
        // Only text binds against VARCHAR2, RAW or CHAR columns that are narrower go on from here.
        // A LONG or LOB target leaves the bind as it is.
        if (cb != 1 || !narrowable || t.data_size >= b.data_size) continue;
        if (t.oracle_type != kOracleTypeRaw) {
            b.oracle_type = t.oracle_type;
            b.data_size = t.data_size;
            b.buffer_length = t.buffer_length;
            b.external_type = t.external_type;
        } else if (2u * t.data_size < b.data_size) {
            // A RAW column takes text of two hexadecimal digits a byte.
            b.data_size = static_cast<uint16_t>(2u * t.data_size);
            // The slot needs room beyond the text: one byte for a VARCHAR2, the four-byte count
            // for the others. A RAW column of 16 bytes against a bind of 200 gives a data size of
            // 32 and a buffer of 33 or 36; a bind of 30 would stay unchanged.
            b.buffer_length = b.data_size + (b.oracle_type == kOracleTypeVarchar2 ? 1u : kLongPrefixBytes);
        }
    }
    return 0;
}

// Learns the real column types by opening and describing the same table through a second handle,
// then compares them with the insert's bind columns. Only those binds are changed; the first
// handle's statements are not used for the query.
Status type_check(TableHandle* table, EngineStatement* insert) {
    EngineHandle engine = table_engine(table);
    TableHandle* second = nullptr;
    Status s = engine_slot_fn<GateAllocTableHandleFn>(engine, kSlotGateAllocTableHandle)(&second, engine, table->pool);
    if (s != 0) return s;
    // The second handle borrows the pool, options, request and names of the first, so both work on
    // the same connection and the first must outlive it.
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
        // Set before the describe runs, so a failing describe still leads to the close call below.
        described = true;
        s = engine_slot_fn<DescribeFn>(engine, kSlotGateDescribe)(second, kDescribeForTypeCheck);
    }
    // The select list belongs to the second handle's read statement, so the comparison has to come
    // before that statement is closed and freed.
    if (s == 0) s = compare_types(second->state->statements[kStatementRead]->select_list, insert->binds);
    if (described) {
        // The clean-up undoes only the steps that succeeded, in reverse order. Its own failures
        // are reported only when nothing failed earlier.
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
    // A statement opened by an earlier call stays open, as its buffer may hold rows not yet
    // executed. The result of the close is dropped so that the caller sees the failure that led
    // here.
    if (opened_here && state->statements[kStatementInsert] != nullptr) close_statement(table, kStatementInsert);
    return s;
}

}  // namespace

// Takes one row. The first call opens the statement, makes the bind columns and prepares; later
// calls only convert into the next slot, and a full buffer is executed at once. Rows of a
// part-filled buffer wait for orflush, which orforc runs before its commit.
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
        // Set before the status is tested, so a statement that was created but failed to open
        // fully is closed again by fail_call.
        opened_here = true;
        if (s != 0) return fail_call(table, s, opened_here, true);
        s = make_bind_columns(table, w, state->statements[kStatementInsert]);
        if (s != 0) return fail_call(table, s, opened_here, true);
        if (option_is(engine_option(table->dataset_options, kDsSqlldr), "YES") &&
            (state->flags & kTableBulkLoadPrepared) == 0) {
            // The flag goes on before the set-up runs. The test below accepts either bulk flag,
            // and from then on rows go to bl_write_row and never reach the SQL text, the prepare
            // or the array execute.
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

    // The written columns are worked out anew for each row, while the binds were made when the
    // statement was opened. A different count would pair values with the wrong columns or read
    // past the list in w.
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
    // With 3 rows per buffer, the rows go to slots 0, 1 and 2 and the third one triggers the
    // execute, which sets count and index back to 0. With 1 row per buffer every call executes.
    if (insert->rows_in_buffer >= insert->rows_per_buffer) {
        s = execute_dml_array(table, kDmlInsert);
        // Returned without fail_call: the buffer is already empty and the statement stays open and
        // prepared, so the next row can follow.
        if (s != 0) return s;
    }
    state->flags |= kTableRowsWritten;
    return 0;
}

// Runs the same comparison as prepare_and_bind, but without looking at the option or the table
// flag. The insert statement must already be open with its bind columns made, since those are what
// is compared and narrowed.
Status check_load_column_types(TableHandle* table) {
    TableState* state = table_state(table);
    EngineStatement* insert = state != nullptr ? state->statements[kStatementInsert] : nullptr;
    if (insert == nullptr) return kStatusUnknownRequest;
    return type_check(table, insert);
}
