// Pieces of whole-query statements for ZELGATE. Each call-back fills the
// SqlPiece's text (1024 bytes, no terminator) and length; a piece that does
// not fit is refused (512, or 1 where the call-back answers "not usable")
// with length 0 rather than cut.
#include "engine/read/oracle_pieces.h"

#include <cmath>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_records.h"
#include "engine/core/date_values.h"
#include "engine/read/constants.h"
#include "engine/read/sql_text_common.h"

namespace {

constexpr char kCreateWord[] = "CREATE";
constexpr char kCreateTemporaryWords[] = "CREATE GLOBAL TEMPORARY";
// The blanks at both ends are part of the text, so the clause can be set between other words of
// the CREATE statement without further separators.
constexpr char kPreserveRowsWords[] = " ON COMMIT PRESERVE ROWS ";
constexpr char kOrhintsWord[] = "ORHINTS";
constexpr char kSchemaName[] = "SCHEMA";
constexpr char kDblinkName[] = "DBLINK";

// Suite functions whose Oracle form the engine writes itself.
constexpr int32_t kFunctionLog10 = 11;
constexpr int32_t kFunctionLog2 = 12;
constexpr int32_t kFunctionTranslate = 22;
// The identities from here to kFunctionDatetimeYear run without a gap, 30 to 38. oripfnc
// recognises the date and time functions by that range, so a value inserted or moved here changes
// its argument check.
constexpr int32_t kFunctionDay = 30;
constexpr int32_t kFunctionMonth = 31;
constexpr int32_t kFunctionYear = 32;
constexpr int32_t kFunctionHour = 33;
constexpr int32_t kFunctionMinute = 34;
constexpr int32_t kFunctionSecond = 35;
constexpr int32_t kFunctionDatetimeDay = 36;
constexpr int32_t kFunctionDatetimeMonth = 37;
constexpr int32_t kFunctionDatetimeYear = 38;
constexpr int32_t kTranslateArguments = 3;
// Room oripfnc asks for beyond the map text and the arguments.
constexpr int32_t kFunctionRoomBeyondArguments = 512;

// Appends to a piece's text within its 1024 bytes; once a part does not
// fit, nothing more is written and finish() stores length 0.
class PieceWriter : public SqlTextWriter<PieceWriter> {
public:
    PieceWriter(EngineHandle engine, SqlPiece* piece) : SqlTextWriter(engine), piece_(piece) {}

    using SqlTextWriter::add;
    void add(const char* text, int32_t length) {
        if (!fits_) return;
        if (length < 0 || length > kSqlPieceTextBytes - used_ || (length > 0 && text == nullptr)) {
            fits_ = false;
            return;
        }
        if (length > 0) std::memcpy(piece_->text + used_, text, static_cast<size_t>(length));
        used_ += length;
    }
    bool ok() const { return fits_; }

    // Stores the length; false (and length 0) when a part did not fit.
    bool finish() {
        // Bytes written before a part failed remain in the text, so callers must go by the length,
        // which is 0 then.
        piece_->length = fits_ ? used_ : 0;
        return fits_;
    }

private:
    SqlPiece* piece_;
    int32_t used_ = 0;
    bool fits_ = true;
};

// The context's own engine comes first; the table is consulted only when the context has none.
EngineHandle context_engine(const PassDownContext* context) {
    return context->engine != nullptr ? context->engine : table_engine(context->table);
}

// A null result means there is no table behind the node, and the call-backs then use the piece's
// option list, the default SQL or no text at all.
TableHandle* node_table(const GateQueryNode* node) {
    return node != nullptr && node->context != nullptr ? node->context->table : nullptr;
}

// The engine a piece's ZELGATE services are reached through.
EngineHandle piece_engine(const SqlPiece* piece) {
    const GateQueryNode* node = piece->node;
    if (node != nullptr && node->context != nullptr) return context_engine(node->context);
    return piece->engine;
}

// Copies a finished SQL text into the piece; 512 when it does not fit.
Status copy_into_piece(EngineHandle engine, const SqlTextBuffer& sql, SqlPiece* piece) {
    PieceWriter out(engine, piece);
    out.add(sql.text, sql.length);
    return out.finish() ? 0 : kResultNotPassedDown;
}

// Builds an expression in a temporary SQL buffer of the connection's pool
// and copies it into the piece.
template <typename Build>
Status piece_from_buffer(const ConnectRequest* request, SqlPiece* piece, Build build) {
    // The append services write to a SqlTextBuffer and not to a piece, so the expression is built
    // there first and its size is checked once, when it is copied. If the build fails, nothing is
    // copied.
    const EngineHandle engine = request->engine;
    SqlTextBuffer work{};
    Status s = engine_slot_fn<GateSqlbufCreateFn>(engine, kSlotGateSqlbufCreate)(
        request->pool, &work, static_cast<int32_t>(engine_word32(engine, kPropertyInitialSqlBufferSize)));
    // A buffer that could not be created is not freed; from here on every path reaches the free
    // call.
    if (s != 0) return s;
    s = build(&work);
    if (s == 0) s = copy_into_piece(engine, work, piece);
    Status freed = engine_slot_fn<GateSqlbufFreeFn>(engine, kSlotGateSqlbufFree)(&work);
    // An error from building or copying outranks one from freeing, so the caller sees the first
    // cause.
    return s != 0 ? s : freed;
}

Status datetime_piece(GateConnectionContext* context, double value, SqlPiece* piece, int32_t date_class) {
    const ConnectRequest* request = context->request;
    const EngineHandle engine = request->engine;
    char text[kDatetimeConstantBytes];
    int32_t length = 0;
    // The constant's form depends on whether the server is Oracle 8, which is why the connection
    // is asked before the literal is built.
    Status s = datetime_constant_text(engine, value, date_class, connection_is_oracle8(request), text, &length);
    // For a date that cannot be passed down the piece is emptied as well, so no earlier length is
    // left beside the refusal.
    if (s == kResultNotPassedDown && date_class == kDateClassDate) piece->length = 0;
    if (s != 0) return s;
    return piece_from_buffer(request, piece, [&](SqlTextBuffer* work) {
        return append_datetime_literal(0, date_class, nullptr, text, length, work, engine, request);
    });
}

Status seconds_piece(GateConnectionContext* context, double value, SqlPiece* piece) {
    const ConnectRequest* request = context->request;
    char text[kBestTextWidth];
    int32_t length = 0;
    // The number is first written as text, and that text is then wrapped in an expression of
    // Oracle's day-to-second interval type. A value that cannot be written returns here, before
    // any buffer is created.
    Status s = datetime_fraction_digits(value, nullptr, text, &length);
    if (s != 0) return s;
    return piece_from_buffer(request, piece, [&](SqlTextBuffer* work) {
        return append_interval_expr(0, kOracleTypeIntervalDaySecond, nullptr, text, length, work, request->engine);
    });
}

// An option-list name: up to its first NUL, trailing blanks ignored, in any
// letter case.
bool option_name_is(const SqlPieceOption& option, const char* name) {
    // The name field may be filled to its last byte without a NUL, so the scan is bounded by the
    // field size. A field holding "schema  " is trimmed to six characters and matches SCHEMA.
    int32_t length = 0;
    while (length < kSqlPieceOptionNameBytes && option.name[length] != '\0') ++length;
    length = trim_trailing_blanks(option.name, length);
    return equal_collated(option.name, length, name, static_cast<int32_t>(std::strlen(name))) != 0;
}

// A counted text that may be absent.
struct Text {
    // It only points at text owned by an option or the caller, so it must not outlive them. The
    // defaults make a fresh one empty.
    const char* text = nullptr;
    int32_t length = 0;
    bool empty() const { return text == nullptr || length <= 0; }
};

Text option_text(const OptionEntry* entry) {
    const OptionText* t = option_sql_text(entry);
    return t != nullptr && t->text != nullptr ? Text{t->text, t->length} : Text{};
}

// The schema and link of a table reference: the node's table's options, or
// without a node the piece's option list (each SCHEMA and DBLINK entry is
// marked used; a later one wins; empty falls back to the library's).
void reference_parts(const GateConnectionContext* context, SqlPiece* piece, Text* schema, Text* link) {
    const OptionSet* libname = context->request->options;
    // With a table behind the node its options decide alone: the piece's list is not read and none
    // of its entries is marked used.
    if (TableHandle* t = node_table(piece->node)) {
        *schema = option_text(dataset_or_libname(t, kDsSchema, kLibSchema));
        *link = option_text(dataset_or_libname(t, kDsDblink, kLibDblink));
        return;
    }
    const char* listed_schema = nullptr;
    const char* listed_link = nullptr;
    bool schema_listed = false;
    bool link_listed = false;
    for (int32_t i = 0; piece->options != nullptr && i < piece->option_count; ++i) {
        SqlPieceOption& option = piece->options[i];
        if (option_name_is(option, kSchemaName)) {
            // The entry is marked even when its value turns out to be empty or is replaced by a
            // later entry of the same name.
            option.used = 1;
            listed_schema = option.value;
            schema_listed = true;
        } else if (option_name_is(option, kDblinkName)) {
            option.used = 1;
            listed_link = option.value;
            link_listed = true;
        }
    }
    auto listed = [](bool given, const char* value) {
        // Since only the last entry counts, SCHEMA=A followed by an empty SCHEMA gives an empty
        // text here, and the library's schema is used rather than A.
        return given && value != nullptr && value[0] != '\0' ? Text{value, length_or_zero(value)} : Text{};
    };
    *schema = listed(schema_listed, listed_schema);
    *link = listed(link_listed, listed_link);
    if (schema->empty()) *schema = option_text(engine_option(libname, kLibSchema));
    if (link->empty()) *link = option_text(engine_option(libname, kLibDblink));
}

// One separate name field; upper-cased in place when asked.
bool copy_name_field(const Text& text, SqlPieceName* field, bool upcase) {
    if (text.empty()) {
        // Only the length is cleared; bytes from an earlier use may remain in the field.
        field->length = 0;
        return true;
    }
    // A name that fills the field exactly is accepted, since the field is counted and needs no
    // terminator. A longer one is refused and not cut, because a shortened name could mean another
    // table.
    if (text.length > kSqlPieceNameBytes) return false;
    std::memcpy(field->text, text.text, static_cast<size_t>(text.length));
    field->length = text.length;
    // The upper-casing touches the field's copy and leaves the option's or caller's text alone.
    if (upcase) host_upcase(field->text, field->length);
    return true;
}

// {blank} text {blank} as the whole piece; false when it does not fit.
bool set_blank_enclosed(EngineHandle engine, SqlPiece* piece, const char* text, int32_t length) {
    // The two blanks count against the 1024 bytes as well. They keep the text apart from whatever
    // stands next to the piece in the statement.
    PieceWriter out(engine, piece);
    out.add(kKwBlank);
    out.add(text, length);
    out.add(kKwBlank);
    return out.finish();
}

// An entry that passes has a value, so ordjlno can read value->given without another test.
bool user_given(const OptionEntry* entry) {
    return entry != nullptr && entry->user_given != 0 && entry->value != nullptr;
}

// The older form of data-set options: the piece holds ORHINTS=<value> as
// the user wrote it, the value being the ORHINTS option between a pair of
// quotes; the piece becomes the option's text between blanks.
Status older_form_hints(SqlPiece* piece, TableHandle* t) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjdso_pre94()");
    // A piece that is not about hints is left as it is and counts as success.
    if ((piece->option_flags & kPieceOptionOlderHints) == 0) return 0;
    const OptionEntry* hints = engine_option(table_dataset_options(t), kDsHints);
    const OptionText* hint = option_sql_text(hints);
    if (hint == nullptr || hint->text == nullptr) return kResultOutputTooShort;

    const char* p = piece->text;
    // The length is forced into 0 to 1024 so that the scan below stays inside the piece's text.
    const int32_t n = piece->length < 0 ? 0 : (piece->length > kSqlPieceTextBytes ? kSqlPieceTextBytes : piece->length);
    constexpr int32_t kWordLength = static_cast<int32_t>(sizeof kOrhintsWord - 1);
    int32_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    // The first test comes first for a reason: it guarantees a byte after the word, so reading the
    // place of the equals sign stays within the text.
    bool usable = n - i > kWordLength && equal_collated(p + i, kWordLength, kOrhintsWord, kWordLength) != 0 &&
                  p[i + kWordLength] == '=';
    if (usable) {
        i += kWordLength + 1;
        while (i < n && p[i] == ' ') ++i;
        // The quotes around the value make it two bytes longer.
        usable = trim_trailing_blanks(p + i, n - i) == hint->length + 2;
    }
    if (!usable) {
        if (trace_dbms_on()) host_trace_printf("ORACLE:****ORHINTS not specified/specified with other options**** ");
        return kResultOutputTooShort;
    }
    return set_blank_enclosed(piece_engine(piece), piece, hint->text, hint->length) ? 0 : kResultOutputTooShort;
}

}  // namespace

Status ordjqtb(GateConnectionContext* context, const char* name, int32_t length, SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjqtb()");
    const ConnectRequest* request = context->request;
    const EngineHandle engine = request->engine;
    const SqlKeywordTable& kw = sql_keywords(engine);
    // Quoting needs an explicit YES and the upper-casing further down an explicit NO. When the
    // option has neither value, names are written unquoted and the name fields keep their letter
    // case.
    const bool quote = option_is(common_option(request->options, kComLibQuoteTableNames), "YES");
    Text schema;
    Text link;
    reference_parts(context, piece, &schema, &link);

    // The parts are joined as schema, dot, table, at sign, link: HR, EMP and REMOTE give
    // HR.EMP@REMOTE. An absent schema or link drops its separator too.
    PieceWriter out(engine, piece);
    if (!schema.empty()) {
        out.add_identifier(schema.text, schema.length, quote);
        out.add(kw.dot);
    }
    out.add_identifier(name, length, quote);
    // The flag keeps the link out of the text only; the separate link field below is still filled.
    if (!link.empty() && (piece->request_flags & kPieceRequestNoLink) == 0) {
        out.add(kw.at_sign);
        out.add_identifier(link.text, link.length, quote);
    }
    if (!out.finish()) return kResultNotPassedDown;

    // The fields carry the bare names, without enclosing or doubled quotes. If one name is too
    // long the finished text is withdrawn as well, so the caller never gets a reference without
    // its fields.
    if ((piece->request_flags & kPieceRequestNameFields) != 0) {
        const bool upcase = option_is(common_option(request->options, kComLibQuoteTableNames), "NO");
        if (!copy_name_field(link, &piece->link, upcase) || !copy_name_field(schema, &piece->schema, upcase) ||
            !copy_name_field(Text{name, length}, &piece->table, upcase)) {
            piece->length = 0;
            return kResultNotPassedDown;
        }
    }
    return 0;
}

// The suite's column names are matched first, so that a column whose Oracle
// name equals another column's suite name is not taken for it.
Status ordjnam(GateQueryNode* node, const char* name, int32_t length, SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjnam()");
    // Clearing the length first means that each early return below leaves an empty piece.
    piece->length = 0;
    TableHandle* t = node_table(node);
    if (t == nullptr || name == nullptr || length < 0) return kResultNoSuchColumn;
    const ColumnList* list = t->alternate_columns != nullptr ? t->alternate_columns : t->columns;
    if (list == nullptr || list->items == nullptr) return kResultNoSuchColumn;
    constexpr int32_t kOracleNamePrefix = 32;

    const CliColumn* found = nullptr;
    // Only the first visible_count items are searched, and the first match in list order ends the
    // loop.
    for (int32_t i = 0; i < list->visible_count && found == nullptr; ++i) {
        const BindItem& item = list->items[i];
        if (item.column != nullptr && item.name != nullptr &&
            compare_collated_padded(item.name, item.name_length, name, length, 0) == 0)
            found = item.column;
    }
    for (int32_t i = 0; i < list->visible_count && found == nullptr; ++i) {
        const CliColumn* column = list->items[i].column;
        if (column == nullptr) continue;
        // Just the first 32 bytes of the Oracle name take part in the comparison. A name of 40
        // bytes can thus be found by its first 32, but the piece below receives all 40.
        const int32_t compared =
            static_cast<int32_t>(column->name_length) < kOracleNamePrefix ? static_cast<int32_t>(column->name_length)
                                                                           : kOracleNamePrefix;
        if (compare_collated_padded(column->name, compared, name, length, 0) == 0) found = column;
    }
    if (found == nullptr) return kResultNoSuchColumn;

    // The node's context can be used without a test, because node_table() gave a table only after
    // finding both node and context.
    PieceWriter out(context_engine(node->context), piece);
    out.add_identifier(found->name, static_cast<int32_t>(found->name_length), column_names_quoted(t));
    return out.finish() ? 0 : kResultNotPassedDown;
}

Status ordjdat(GateConnectionContext* context, double value, SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjdat()");
    return datetime_piece(context, value, piece, kDateClassDate);
}

Status ordjtim(GateConnectionContext* context, double value, SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjtim()");
    return datetime_piece(context, value, piece, kDateClassTime);
}

Status ordjdtm(GateConnectionContext* context, double value, SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjdtm()");
    return datetime_piece(context, value, piece, kDateClassDatetime);
}

Status ordjdin(GateConnectionContext*, double value, SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjdin()");
    // Oracle counts a number added to a date in days, so only whole values are taken: 30 passes,
    // while 1.5 has the floor 1 and is refused. A NaN is unequal to itself and is refused too.
    if (std::floor(value) != value) return kResultNotPassedDown;
    return datetime_fraction_digits(value, nullptr, piece->text, &piece->length);
}

Status ordjtin(GateConnectionContext* context, double value, SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjtin()");
    // Times and datetimes share this path: the value goes out as a day-to-second interval and not
    // as a bare number, which Oracle would count as days.
    return seconds_piece(context, value, piece);
}

Status ordjdtn(GateConnectionContext* context, double value, SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjdtn()");
    return seconds_piece(context, value, piece);
}

// A map row or an argument list the function cannot have is not passed
// down.
Status oripfnc(GateConnectionContext* context, FunctionCall* call) {
    const ConnectRequest* request = context->request;
    const SqlFunctionMap* map = request->function_map;
    // The row index comes from the call, so it is checked against the map before the row is read,
    // including for the trace.
    if (map == nullptr || map->rows == nullptr || call->map_row < 0 || call->map_row >= map->row_count)
        return kResultNotPassedDown;
    const SqlFunctionMapRow& row = map->rows[call->map_row];
    if (trace_entry_on())
        host_trace_printf("ORACLE: oripfnc(): ZEL function is %*s, connection %d", row.suite_length, row.suite_name,
                          request->connection_number);

    FunctionCallArgument* a = function_call_arguments(call);
    const int32_t count = call->argument_count < 0 ? 0 : call->argument_count;
    // The whole size is checked once, in 64 bits so that the sum cannot overflow, and put() then
    // copies without a test. Every argument is written at most once, and the fixed text around
    // them is short (22 bytes for EXTRACT with MINUTE), well within the 512 extra. New cases must
    // keep to that.
    int64_t room = static_cast<int64_t>(row.oracle_length) + kFunctionRoomBeyondArguments;
    for (int32_t i = 0; i < count; ++i) room += a[i].length > 0 ? a[i].length : 0;
    if (room > call->output_size) return kResultOutputTooShort;

    char* out = call->output;
    int32_t used = 0;
    auto put = [&](const char* text, int32_t length) {
        if (length <= 0) return;
        std::memcpy(out + used, text, static_cast<size_t>(length));
        used += length;
    };
    auto literal = [&](const char* text) { put(text, static_cast<int32_t>(std::strlen(text))); };
    auto argument = [&](int32_t i) { put(a[i].text, a[i].length); };
    auto extract = [&](const char* field) {
        literal("EXTRACT(");
        literal(field);
        literal(" FROM ");
        argument(0);
        literal(") ");
    };

    const int32_t id = row.identity;
    const bool one_argument = id != kFunctionTranslate;
    const bool special = id == kFunctionLog10 || id == kFunctionLog2 || id == kFunctionTranslate ||
                         (id >= kFunctionDay && id <= kFunctionDatetimeYear);
    // These functions read argument 0, so an empty list is refused before anything is written.
    // TRANSLATE checks its own count in its case.
    if (special && one_argument && count < 1) return kResultNotPassedDown;
    switch (id) {
        case kFunctionLog10:
            literal("LOG(10,");
            argument(0);
            literal(") ");
            break;
        case kFunctionLog2:
            literal("LOG(2,");
            argument(0);
            literal(") ");
            break;
        case kFunctionTranslate:
            // The suite's TRANSLATE(s, to, from) is Oracle's TRANSLATE(s, from, to).
            if (count != kTranslateArguments || a[2].length > a[1].length) return kResultNotPassedDown;
            literal("TRANSLATE(");
            argument(0);
            literal(", ");
            argument(2);
            literal(", ");
            argument(1);
            literal(") ");
            break;
        case kFunctionDay:
        case kFunctionDatetimeDay:
            extract("DAY");
            break;
        case kFunctionMonth:
        case kFunctionDatetimeMonth:
            extract("MONTH");
            break;
        case kFunctionYear:
        case kFunctionDatetimeYear:
            extract("YEAR");
            break;
        case kFunctionHour:
            extract("HOUR");
            break;
        case kFunctionMinute:
            extract("MINUTE");
            break;
        case kFunctionSecond:
            extract("SECOND");
            break;
        // Any other function gets no text here: the output length is 0 and the call still
        // succeeds.
        default:
            break;
    }
    call->output_length = used;
    return 0;
}

Status ordjdso(SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjdso()");
    const EngineHandle engine = piece_engine(piece);
    auto default_sql = engine_slot_fn<GateDefaultDatasetSqlFn>(engine, kSlotGateDefaultDatasetSql);
    TableHandle* t = node_table(piece->node);
    if (t == nullptr) return default_sql(piece);

    const OptionSet* dataset = table_dataset_options(t);
    // The older form works on the text the piece already holds, so it must branch off before the
    // default SQL is written over it.
    if (dataset != nullptr && (dataset->flags & kOptionSetOlderForm) != 0) return older_form_hints(piece, t);

    // The default text is written first and replaced only when a hint or post-statement text is
    // found; otherwise it stays in the piece.
    Status s = default_sql(piece);
    if (s != 0) return s;
    const uint32_t flags = piece->option_flags;
    // Hints need their own flag and at least one of the kind bits, whereas the post-statement
    // branch needs all bits of its mask. Hints are tested first, so a piece never receives both
    // texts.
    if ((flags & kPieceOptionHints) != 0 && (flags & kPieceOptionKinds) != 0) {
        const OptionText* hint = option_sql_text(engine_option(dataset, kDsHints));
        if (hint != nullptr && hint->text != nullptr) {
            if (trace_dbms_on()) host_trace_printf("ORACLE: Processing hints for 1st node only");
            if (!set_blank_enclosed(engine, piece, hint->text, hint->length)) return kResultOutputTooShort;
        }
    } else if ((flags & kPieceOptionPostStatement) == kPieceOptionPostStatement) {
        const OptionEntry* after = common_option(dataset, kComDsAfterStatement);
        const OptionText* text = user_given(after) ? option_sql_text(after) : nullptr;
        if (text != nullptr && text->text != nullptr) {
            if (trace_dbms_on()) host_trace_printf("ORACLE: Processing post_dml_stmt_ops for 1st node only");
            if (!set_blank_enclosed(engine, piece, text->text, text->length)) return kResultOutputTooShort;
        }
    }
    return 0;
}

// The data set's own post-statement text wins: ordjdso writes it.
Status ordjlno(SqlPiece* piece) {
    if (trace_entry_on()) host_trace_printf("ORACLE: ordjlno()");
    TableHandle* t = node_table(piece->node);
    if (t == nullptr || (piece->option_flags & kPieceOptionLibraryPostStatement) == 0) return 0;
    // Each of these early returns reports success and leaves the piece untouched.
    if (user_given(common_option(table_dataset_options(t), kComDsAfterStatement))) return 0;
    const OptionEntry* after = common_option(table_libname_options(t), kComLibAfterStatement);
    if (!user_given(after)) return 0;
    if (trace_dbms_on()) host_trace_printf("ORACLE: Processing post_dml_stmt_ops");
    const OptionText& text = after->value->given;
    return set_blank_enclosed(piece_engine(piece), piece, text.text, text.length) ? 0 : kResultNotPassedDown;
}

Status create_table_words(GateConnectionContext* context, SqlPiece* piece) {
    const ConnectRequest* request = context->request;
    const bool temporary = option_is(common_option(request->options, kComLibTemporaryTables), "YES");
    PieceWriter out(request->engine, piece);
    // The two flags are independent. A request for the trailing words of an ordinary table ends
    // with length 0, which tells the caller there is nothing to add.
    if ((piece->request_flags & kPieceRequestCreateLeading) != 0) {
        if (temporary) {
            out.add_literal(kCreateTemporaryWords);
        } else {
            out.add_literal(kCreateWord);
        }
    }
    // Oracle empties a global temporary table at each commit unless told otherwise; this clause
    // keeps the rows until the session ends.
    if ((piece->request_flags & kPieceRequestCreateTrailing) != 0 && temporary) out.add_literal(kPreserveRowsWords);
    // The result needs no check: both texts together take 23 + 25 = 48 bytes, far below the
    // piece's 1024.
    out.finish();
    return 0;
}
