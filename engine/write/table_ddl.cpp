// oroload, ordelm, table_exists and orrnmm. Every DDL text runs through the
// pass-through execute, so an Oracle failure comes back with its status and
// the table's DBMS error block filled; the fallbacks of a drop read the
// native code that it leaves there.
#include "engine/write/table_ddl.h"

#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/describe.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"
#include "engine/core/table_state.h"
#include "engine/read/sql_text_common.h"
#include "engine/read/table_reference.h"
#include "engine/write/bulk_load.h"
#include "engine/write/write_common.h"

namespace {

// Oracle's error numbers are kept negative here because they are compared directly with
// native_code, which carries them with a minus sign: ORA-00942 arrives as -942.
constexpr int32_t kOraTableMissing = -942;
constexpr int32_t kOraViewHasErrors = -4063;
constexpr int32_t kOraSynonymTargetGone = -980;

constexpr uint16_t kOracleTypeBinaryDouble = 101;

// Room for a size, precision or scale, and for the one-digit TIMESTAMP scale.
constexpr int32_t kNumberRoom = 60;
// One digit is room for a scale of 0 to 9. A scale of 10 would not fit and makes add_number fail
// instead of writing a cut number.
constexpr int32_t kTimestampScaleRoom = 1;

// The blanks at both ends belong to the text, so the words before and after it stay apart even if
// they bring none of their own.
constexpr char kGlobalTemporary[] = " GLOBAL TEMPORARY ";
// An Oracle global temporary table deletes its rows at commit unless told otherwise. Without this
// clause a commit between loading and reading would leave the table empty.
constexpr char kOnCommitPreserveRows[] = " ON COMMIT PRESERVE ROWS ";

constexpr uint32_t kNameAllocFlags = 0;

using TableFn = Status (*)(TableHandle* table);
using OrexecFn = Status (*)(TableHandle* table, char* text);

// Lets the gate's service add user-given text at one point of a CREATE. It writes to the buffer
// directly and not through the caller's SqlAppender, so oroload checks the appender's status
// before the calls that follow text of its own.
Status statement_options(TableHandle* table, SqlTextBuffer* sql, uint32_t point) {
    EngineHandle engine = table_engine(table);
    return engine_slot_fn<GateStatementOptionsFn>(engine, kSlotGateStatementOptions)(table, sql, point);
}

Status append_reference(TableHandle* table, SqlTextBuffer* sql) {
    return engine_slot_fn<AppendTableReferenceFn>(table_engine(table), kSlotAppendTableReference)(table, sql);
}

// Runs the buffer's text; the native code of an earlier failure must not be
// mistaken for this statement's.
Status run_text(TableHandle* table, SqlTextBuffer* sql) {
    table->error.native_code = 0;
    return engine_slot_fn<OrexecFn>(table_engine(table), kSlotOrexec)(table, sql->text);
}

// A number in plain decimal digits through ZELGATE's number picture; a
// value that does not fit the room ends the statement.
Status add_number(SqlAppender& out, int64_t value, int32_t room) {
    // An earlier append failure is handed back before any work, so callers can chain calls. The
    // room must not exceed kNumberRoom, the size of the digits buffer.
    if (!out.ok()) return out.status();
    char digits[kNumberRoom];
    // Goes in as the room available and comes back as the number of digits written.
    int32_t length = room;
    const char* picture = static_cast<const char*>(engine_slot(out.engine(), kSlotNumberPicture));
    Status s = format_int_pictured(value, digits, &length, picture);
    if (s != 0) return s;
    out.add(digits, length);
    return out.status();
}

// The column's type as CREATE TABLE writes it.
Status add_column_type(TableHandle* table, SqlAppender& out, const CliColumn& c) {
    // A type text that comes with the column wins over everything derived from the type code, and
    // is written as it stands, without size or precision added.
    if (c.type_text != nullptr && c.type_text_length > 0) {
        out.add(c.type_text, c.type_text_length);
        return out.status();
    }
    const SqlKeywordTable& kw = sql_keywords(out.engine());
    Status s = 0;
    switch (c.oracle_type) {
        case kOracleTypeVarchar2:
            out.add(kKwVarchar2);
            out.add(kKwOpenParen);
            s = add_number(out, c.data_size, kNumberRoom);
            // The extra keyword goes inside the parentheses, after the size, and makes Oracle
            // count the size in characters. Either the library option or the column's own flag is
            // enough. Without the keyword the session's length setting decides what the size
            // means.
            if (option_is(engine_option(table_libname_options(table), kLibDbLengthSemanticsByte), "NO") ||
                (c.flags & kCliColCharSemantics) != 0)
                out.add(kw.char_type);
            out.add(kKwCloseParen);
            break;
        case kOracleTypeNumber:
            out.add(kKwNumber);
            // Precision 0 gives a plain NUMBER, precision 10 with scale 0 gives NUMBER(10), and
            // precision 10 with scale 2 gives NUMBER(10,2). A scale is written only when it is
            // above zero and the precision went in without failure.
            if (c.precision > 0) {
                out.add(kKwOpenParen);
                s = add_number(out, c.precision, kNumberRoom);
                if (s == 0 && c.scale > 0) {
                    out.add(kKwComma);
                    s = add_number(out, c.scale, kNumberRoom);
                }
                out.add(kKwCloseParen);
            }
            break;
        case kOracleTypeDate: out.add(kw.date); break;
        case kOracleTypeRaw:
            out.add(kw.raw);
            out.add(kKwOpenParen);
            s = add_number(out, c.data_size, kNumberRoom);
            out.add(kKwCloseParen);
            break;
        case kOracleTypeBinaryDouble: out.add(kw.binary_double); break;
        case kOracleTypeClob: out.add(kw.clob); break;
        case kOracleTypeBlob: out.add(kw.blob); break;
        case kOracleTypeTimestamp:
            out.add(kw.timestamp);
            out.add(kKwOpenParen);
            s = add_number(out, c.scale, kTimestampScaleRoom);
            out.add(kKwCloseParen);
            break;
        default: break;
    }
    // A number that could not be formatted is known only from s, since add_number returns before
    // touching the appender. Returning out.status() alone would lose that failure.
    return s != 0 ? s : out.status();
}

// DROP <kind> <blank> reference, or TRUNCATE TABLE <blank> reference, built
// afresh in the buffer and run.
enum class DropKind { kTable, kView, kSynonym, kTruncate };

Status run_drop(TableHandle* table, SqlTextBuffer* sql, DropKind kind) {
    // A drop that fails before it runs leaves no native code, so that the
    // fallbacks never follow the code of an earlier statement.
    table->error.native_code = 0;
    EngineHandle engine = table_engine(table);
    Status s = engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset)(sql);
    if (s != 0) return s;
    const SqlKeywordTable& kw = sql_keywords(engine);
    SqlAppender out(engine, sql);
    switch (kind) {
        case DropKind::kTable:
            out.add(kKwDrop);
            out.add(kKwTable);
            break;
        case DropKind::kView:
            out.add(kKwDrop);
            out.add(kw.view);
            break;
        case DropKind::kSynonym:
            out.add(kKwDrop);
            out.add(kw.synonym);
            break;
        case DropKind::kTruncate:
            out.add(kw.truncate);
            out.add(kKwBlank);
            out.add(kKwTable);
            break;
    }
    out.add(kKwBlank);
    if (!out.ok()) return out.status();
    s = append_reference(table, sql);
    if (s != 0) return s;
    return run_text(table, sql);
}

Status drop_with_fallbacks(TableHandle* table, SqlTextBuffer* sql) {
    // With this option the name is taken to be a synonym, and only the synonym is dropped. No DROP
    // TABLE or DROP VIEW is tried, even if this one fails.
    if (option_is(engine_option(table_libname_options(table), kLibShowSynonyms), "YES"))
        return run_drop(table, sql, DropKind::kSynonym);
    Status s = run_drop(table, sql, DropKind::kTable);
    // Only a negative status starts the fallbacks; zero and positive results go back to the caller
    // as they are.
    if (s >= 0) return s;
    // Copied now because the next run_text clears native_code, while the temporary-table test
    // below still needs the code of this first DROP.
    const int32_t code = table->error.native_code;
    // Oracle reports -942 for DROP TABLE when the name belongs to a view or synonym. For a synonym
    // the path is DROP TABLE with -942, DROP VIEW with -942, then DROP SYNONYM, whose status is
    // the result. Another error from DROP VIEW ends the search.
    if (code == kOraTableMissing) {
        s = run_drop(table, sql, DropKind::kView);
        if (s < 0 && table->error.native_code == kOraTableMissing) s = run_drop(table, sql, DropKind::kSynonym);
        return s;
    }
    // Rows that the session keeps in a global temporary table bind it to the session, and Oracle
    // then refuses the DROP. Truncating releases that hold. For other tables the first failure
    // stands, so a refused DROP never empties a permanent table.
    if (code != 0 && (table->request_flags & kRequestGlobalTemporary) != 0) {
        // The status is ignored because the second DROP decides the outcome: if truncating did not
        // help, that DROP fails and reports why.
        run_drop(table, sql, DropKind::kTruncate);
        s = run_drop(table, sql, DropKind::kTable);
        if (s < 0 && table->error.native_code == kOraTableMissing) s = run_drop(table, sql, DropKind::kSynonym);
    }
    return s;
}

// Prepares a buffer that lives on the caller's stack, zeroed first because it starts with
// undefined contents. After a success the caller owes a call to free_local_buffer; after a failure
// both callers return without one.
Status create_local_buffer(TableHandle* table, SqlTextBuffer* sql) {
    EngineHandle engine = table_engine(table);
    std::memset(sql, 0, sizeof *sql);
    return engine_slot_fn<GateSqlbufCreateFn>(engine, kSlotGateSqlbufCreate)(
        table->pool, sql, static_cast<int32_t>(engine_word32(engine, kPropertyInitialSqlBufferSize)));
}

void free_local_buffer(TableHandle* table, SqlTextBuffer* sql) {
    engine_slot_fn<GateSqlbufFreeFn>(table_engine(table), kSlotGateSqlbufFree)(sql);
}

// A copy of the name for a table-name field of the TableHandle.
Status name_copy(TableHandle* table, const char* name, int32_t length, OptionText* field) {
    // A negative length counts as an empty name, which still gets an allocation holding just the
    // terminator.
    if (length < 0) length = 0;
    auto* text = static_cast<char*>(pool_alloc(table->pool, static_cast<size_t>(length) + 1, kNameAllocFlags));
    // The field has not been touched yet, so it keeps its former name when memory runs out.
    if (text == nullptr) return kStatusOutOfMemory;
    if (length > 0) std::memcpy(text, name, static_cast<size_t>(length));
    // The byte past the name is ours; a terminator keeps C-string readers
    // of the field inside it.
    text[length] = '\0';
    *field = OptionText{length, length + 1, text, table->pool};
    return 0;
}

// Gives the handle a new name in both fields, each with its own copy. orrnmm depends on this to
// make append_reference write first the old name and then the new one.
Status name_table(TableHandle* table, const char* name, int32_t length) {
    Status s = name_copy(table, name, length, &table->name_given);
    if (s == 0) s = name_copy(table, name, length, &table->name_dbms);
    return s;
}

// The name of a rename record: its alternate when the library asks for
// alternate names and the record has one.
void rename_name(const TableHandle* table, const MemberNameRecord& record, const char** name, int32_t* length) {
    const LibraryRecord* library = table->request->library;
    // All conditions must hold, including the pointer test: a record that claims an alternate but
    // carries none falls back to its ordinary name.
    const bool alternate = library != nullptr && (library->flags & kLibraryFlagAlternateRenameNames) != 0 &&
                           (record.flags & kMemberNameHasAlternate) != 0 && record.alternate != nullptr;
    if (alternate) {
        *name = record.alternate;
        *length = record.alternate_length;
    } else {
        *name = record.name;
        *length = record.name_length;
    }
    // The limit applies to the ordinary name only; an alternate keeps the length its record gives.
    if (*length > kMemberNameBytes && !alternate) *length = kMemberNameBytes;
}

}  // namespace

// Builds the statement in the table state's own buffer, alternating between the appender and
// services that write to the same buffer. Any nonzero status ends it at once, so a positive result
// of the CREATE also skips the bulk load's set-up.
Status oroload(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: oroload()");
    TableState* state = table_state(table);
    // The new table's columns come from the read statement's select list, so without that
    // statement there is nothing to create from.
    EngineStatement* read = state != nullptr ? state->statements[kStatementRead] : nullptr;
    if (read == nullptr) return kStatusUnknownRequest;
    EngineHandle engine = table_engine(table);
    SqlTextBuffer* sql = &state->sql;
    engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset)(sql);
    const CliColumnSet& set = read->select_list;
    const bool temporary = (table->request_flags & kRequestGlobalTemporary) != 0;

    Status s = statement_options(table, sql, kStatementOptionsBeforeText);
    if (s != 0) return s;
    SqlAppender out(engine, sql);
    out.add(kKwCreate);
    if (temporary) out.add_literal(kGlobalTemporary);
    if (!out.ok()) return out.status();
    s = statement_options(table, sql, kStatementOptionsAfterLeadingWords);
    if (s != 0) return s;
    out.add(kKwTable);
    if (!out.ok()) return out.status();
    s = append_reference(table, sql);
    if (s != 0) return s;
    out.add(kKwOpenParen);
    // A null column array is treated as an empty list, whatever the count says.
    for (uint32_t i = 0; i < set.count && set.columns != nullptr; ++i) {
        const CliColumn& c = set.columns[i];
        if (i > 0) out.add(kKwComma);
        const int32_t length = static_cast<int32_t>(c.name_length);
        // The quoting choice is made for each name separately: even where quoting is off, a name
        // such as "unit price" is quoted because of its blank.
        out.add_identifier(c.name, length, quote_column_name(table, c.name, length));
        out.add(kKwBlank);
        s = add_column_type(table, out, c);
        if (s != 0) return s;
        // Only 0 adds NOT NULL; any other value leaves the column nullable. A NUMBER column of
        // precision 10 that refuses nulls thus ends as NUMBER(10) NOT NULL.
        if (c.nullable == 0) {
            out.add(kKwBlank);
            out.add(kKwNot);
            out.add(kKwNull);
        }
    }
    out.add(kKwCloseParen);
    if (!out.ok()) return out.status();
    s = statement_options(table, sql, kStatementOptionsAfterColumns);
    if (s != 0) return s;
    // The commit clause follows the options placed after the column list and precedes those at the
    // very end of the statement.
    if (temporary) out.add_literal(kOnCommitPreserveRows);
    if (!out.ok()) return out.status();
    s = statement_options(table, sql, kStatementOptionsAtEnd);
    if (s != 0) return s;

    s = run_text(table, sql);
    if (s != 0) return s;
    // The set-up comes last because the table must exist by then. If it fails, its status is
    // returned and the created table is left in place.
    if (option_is(engine_option(table->dataset_options, kDsSqlldr), "YES")) return bl_setup(table);
    return 0;
}

Status ordelm(TableHandle* table) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordelm()");
    SqlTextBuffer sql;
    Status s = create_local_buffer(table, &sql);
    if (s != 0) return s;
    // The status is kept until the buffer is released, so the buffer is freed whether or not the
    // drop worked.
    s = drop_with_fallbacks(table, &sql);
    free_local_buffer(table, &sql);
    return s;
}

// Has the engine write a SELECT on the table and prepares it without fetching: Oracle must resolve
// the name to prepare it, so the error code tells whether it exists.
Status table_exists(TableHandle* table) {
    EngineHandle engine = table_engine(table);
    Status s = engine_slot_fn<TableFn>(engine, kSlotOrqall)(table);
    if (s != 0) return s;
    // Cleared after the text is built, so that the switch below sees only a code left by the
    // prepare.
    table->error.native_code = 0;
    s = engine_slot_fn<TableFn>(engine, kSlotOrprep)(table);
    if (s == 0) return 0;
    switch (table->error.native_code) {
        case kOraTableMissing: return kResultTableAbsent;
        // A view that no longer compiles and a synonym whose target is gone cannot be queried, but
        // the name is taken, so both count as existing.
        case kOraViewHasErrors:
        case kOraSynonymTargetGone: return 0;
        default: return s;
    }
}

// Writes both names through one handle by renaming it between the two references. names must point
// to two records; only the pointer itself is checked.
Status orrnmm(TableHandle* table, const MemberNameRecord* names) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orrnmm()");
    if (names == nullptr) return kStatusUnknownRequest;
    SqlTextBuffer sql;
    Status s = create_local_buffer(table, &sql);
    if (s != 0) return s;
    EngineHandle engine = table_engine(table);
    SqlAppender out(engine, &sql);

    const char* name = nullptr;
    int32_t length = 0;
    out.add(kKwRename1);
    rename_name(table, names[0], &name, &length);
    // The handle must carry the old name before the reference is appended, because the reference
    // is written from the handle and not from an argument.
    s = out.ok() ? name_table(table, name, length) : out.status();
    if (s == 0) s = append_reference(table, &sql);
    if (s == 0) {
        out.add(kKwBlank);
        out.add(kKwRename2);
        rename_name(table, names[1], &name, &length);
        // From here on the handle carries the new name, and it is not set back if the statement
        // then fails.
        s = out.ok() ? name_table(table, name, length) : out.status();
    }
    if (s == 0) s = append_reference(table, &sql);
    if (s == 0) s = run_text(table, &sql);
    // Reached on every path after the buffer was created, since each step above is skipped, not
    // returned from, once s is nonzero.
    free_local_buffer(table, &sql);
    return s;
}
