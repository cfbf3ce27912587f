// The SQL*Loader control file of a load, the width of every field of its
// data records, and the loader's command line with the optional parameter
// file. The command that runs the loader keeps the password (unless a
// parameter file holds it); every copy that is traced or shown has it
// overwritten with 'X' characters.
#include <algorithm>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/describe.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_indexes.h"
#include "engine/read/sql_text_common.h"
#include "engine/read/table_reference.h"
#include "engine/write/array_execute.h"
#include "engine/write/bulk_load_internal.h"
#include "engine/write/row_values.h"

namespace {

constexpr int32_t kNumberRoom = 60;
constexpr int32_t kFixBlanks = 60;
constexpr int32_t kColumnTextLineLimit = 60000;
constexpr int32_t kDoubleWidth = 8;
constexpr int32_t kDatetimeWidth = 19;
constexpr int32_t kDateWidth = 10;
constexpr int32_t kTimeWidth = 8;
constexpr int32_t kTimestampBaseWidth = 20;
constexpr char kAllColumns[] = "_ALL_";
constexpr char kNo[] = "NO";

Status reset(EngineHandle engine, SqlTextBuffer* sql) {
    return engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset)(sql);
}

void add_number(SqlAppender& out, int64_t value) {
    if (!out.ok()) return;
    char digits[kNumberRoom];
    int32_t length = kNumberRoom;
    const char* picture = static_cast<const char*>(engine_slot(out.engine(), kSlotNumberPicture));
    if (format_int_pictured(value, digits, &length, picture) != 0) length = 0;
    out.add(digits, length);
}

// A text buffer of the caller's own, from the table's pool.
Status make_buffer(TableHandle* table, SqlTextBuffer** buffer) {
    EngineHandle engine = table_engine(table);
    auto* b = static_cast<SqlTextBuffer*>(pool_alloc(table->pool, sizeof(SqlTextBuffer), kPoolZeroFill));
    if (b == nullptr) return kStatusOutOfMemory;
    std::memset(b, 0, sizeof *b);
    Status s = engine_slot_fn<GateSqlbufCreateFn>(engine, kSlotGateSqlbufCreate)(
        table->pool, b, static_cast<int32_t>(engine_word32(engine, kPropertyInitialSqlBufferSize)));
    if (s != 0) {
        pool_free(table->pool, b, sizeof *b, 0);
        return s;
    }
    *buffer = b;
    return 0;
}

void free_buffer(TableHandle* table, SqlTextBuffer* buffer, bool secret) {
    if (buffer == nullptr) return;
    if (secret && buffer->text != nullptr) wipe_secret(buffer->text, static_cast<size_t>(std::max(buffer->capacity, 0)));
    engine_slot_fn<GateSqlbufFreeFn>(table_engine(table), kSlotGateSqlbufFree)(buffer);
    pool_free(table->pool, buffer, sizeof *buffer, 0);
}

// BL_SUPPRESS_NULLIF: NO clears a column's no-NULLIF mark, any other value
// sets it; _ALL_ stands for every column.
Status apply_suppress_nullif(TableHandle* table, const LoadColumns& columns) {
    const OptionEntry* entry = dataset_engine_option(table, kDsBlSuppressNullif);
    if (!option_given(entry)) return 0;
    for (const OptionValue* v = entry->value; v != nullptr; v = v->next) {
        const OptionText& name = v->dbms.text != nullptr ? v->dbms : v->given;
        const OptionText& value = v->second_given.text != nullptr ? v->second_given : v->second_dbms;
        const bool clear = value.length == 2 && equal_collated(value.text, value.length, kNo, 2) != 0;
        auto mark = [clear](CliColumn* c) {
            if (c == nullptr) return;
            if (clear) {
                c->flags &= ~kCliColEngine20000;
            } else {
                c->flags |= kCliColEngine20000;
            }
        };
        int32_t index = 0;
        Status s = find_column_by_name(table, &name, &index);
        if (s == 0) {
            const BindItem* wanted = &table->columns->items[index];
            for (int32_t i = 0; i < columns.count(); ++i) {
                if (columns.item(i) == wanted) mark(columns.column(i));
            }
            continue;
        }
        const int32_t all = static_cast<int32_t>(sizeof kAllColumns - 1);
        if (name.length != all || equal_collated(name.text, name.length, kAllColumns, all) == 0) return s;
        host_msg_set_inserts(0);
        for (int32_t i = 0; i < columns.count(); ++i) mark(columns.column(i));
    }
    return 0;
}

// Builds the column list into `text` and sums the record length.
class ColumnListWriter {
public:
    ColumnListWriter(TableHandle* table, BulkLoadState* load, SqlTextBuffer* text)
        : table_(table), load_(load), out_(table_engine(table), text), kw_(sql_keywords(table_engine(table))),
          fixed_((load->mode & kBulkModeDelimited) == 0) {}

    Status write(const LoadColumns& columns) {
        out_.add(kKwOpenParen);
        for (int32_t i = 0; i < columns.count() && out_.ok(); ++i) {
            CliColumn* c = columns.column(i);
            const BindItem* b = columns.item(i);
            if (c == nullptr || b == nullptr) return kStatusColumnCountDiffers;
            if (i > 0) out_.add(kKwComma);
            if (out_.buffer()->length > kColumnTextLineLimit) out_.add("\n", 1);
            Status s = column(*c, *b);
            if (s != 0) return s;
        }
        out_.add(kKwCloseParen);
        return out_.status();
    }

    int32_t record_length() const { return fixed_ ? sum_ : sum_ + 1; }

private:
    void name(const CliColumn& c) {
        const int32_t length = static_cast<int32_t>(c.name_length);
        out_.add_identifier(c.name, length, quote_column_name(table_, c.name, length));
    }
    void position(int32_t width) {
        if (!fixed_) return;
        out_.add_literal("POSITION");
        out_.add(kKwOpenParen);
        add_number(out_, start_);
        out_.add_literal(":");
        add_number(out_, start_ + width - 1);
        out_.add(kKwCloseParen);
    }
    void terminator_clause() {
        out_.add_literal(" TERMINATED BY ");
        out_.add(kKwQuote);
        out_.add(load_->terminator, load_->terminator_length);
        out_.add(kKwQuote);
        out_.add(kKwBlank);
    }
    void nullif(const CliColumn& c) {
        if ((c.flags & kCliColEngine20000) != 0) return;
        out_.add_literal(" NULLIF ");
        name(c);
        out_.add_literal("=BLANKS ");
    }
    void take(int32_t width, int32_t extra) {
        start_ += width;
        sum_ += width + extra;
    }

    Status column(CliColumn& c, const BindItem& b) {
        name(c);
        out_.add(kKwBlank);
        if ((c.flags & kCliColNotBound) != 0) {
            out_.add(c.substitute, c.substitute_length);
            return out_.status();
        }
        const int32_t t = fixed_ ? 0 : load_->terminator_length;
        const int32_t e = fixed_ ? 0 : load_->enclosure_length;
        switch (c.external_type) {
            case kLoadExtDouble:
            case kLoadExtBinaryDouble: {
                position(kDoubleWidth);
                const ConnectionRecord* r = table_->request->connection;
                if (r != nullptr && (r->flags & kConnectionBinaryDouble) != 0) {
                    out_.add_literal(" BINARY_DOUBLE ");
                } else {
                    out_.add_literal(" DOUBLE ");
                }
                nullif(c);
                take(kDoubleWidth, 0);
                break;
            }
            case kLoadExtDate: {
                int32_t w = 0;
                const char* mask = "";
                int32_t mask_length = 0;
                switch (b.date_class) {
                    case kDateClassDatetime:
                        w = kDatetimeWidth;
                        mask = kw_.mask_ddmmyyyy_time.text;
                        mask_length = kw_.mask_ddmmyyyy_time.length;
                        break;
                    case kDateClassDate:
                        w = kDateWidth;
                        mask = kw_.mask_ddmmyyyy.text;
                        mask_length = kw_.mask_ddmmyyyy.length;
                        break;
                    case kDateClassTime:
                        w = kTimeWidth;
                        mask = kw_.mask_time.text;
                        mask_length = kw_.mask_time.length;
                        break;
                    default:
                        break;
                }
                date_field(c, w, " DATE ", mask, mask_length, t);
                break;
            }
            case kLoadExtTimestamp:
            case kLoadExtTimestampTz:
            case kLoadExtTimestampLtz: {
                const int32_t w = c.scale < 1 ? kDatetimeWidth : c.scale + kTimestampBaseWidth;
                date_field(c, w, " TIMESTAMP ", kw_.mask_ddmmyyyy_time_ff.text, kw_.mask_ddmmyyyy_time_ff.length, t);
                break;
            }
            case kLoadExtIntervalYm:
            case kLoadExtIntervalDs: {
                int32_t w = 0;
                if (c.external_type == kLoadExtIntervalYm) {
                    w = c.precision == 0 ? 5 : c.precision + 4;
                } else {
                    w = c.precision == 0 ? c.scale + 12 : c.scale + c.precision + 11;
                }
                c.buffer_length = static_cast<uint32_t>(w);
                position(w);
                out_.add_literal(c.external_type == kLoadExtIntervalYm ? " INTERVAL YEAR TO MONTH " : " INTERVAL DAY TO SECOND ");
                terminator_clause();
                nullif(c);
                take(w, t);
                break;
            }
            default: {
                const bool character = load_ext_character(c.external_type);
                if (!character && !load_ext_raw(c.external_type)) {
                    host_msg_set_inserts(1, c.name, static_cast<int32_t>(c.name_length) + 1);
                    return kStatusLoadColumnType;
                }
                const int32_t w = c.data_size;
                position(w);
                if (character) {
                    if (fixed_) {
                        out_.add_literal(" CHAR ");
                    } else {
                        out_.add_literal(" TERMINATED BY ");
                        out_.add(kKwQuote);
                        out_.add(load_->terminator, load_->terminator_length);
                        out_.add(kKwQuote);
                        out_.add(kKwBlank);
                        out_.add_literal(" ENCLOSED BY ");
                        out_.add(kKwQuote);
                        out_.add(load_->enclosure, load_->enclosure_length);
                        out_.add(kKwQuote);
                    }
                    take(w, t + 2 * e);
                } else {
                    out_.add_literal(" RAW ");
                    if (!fixed_) {
                        out_.add(kKwOpenParen);
                        add_number(out_, w);
                        out_.add(kKwCloseParen);
                    }
                    take(w, 0);
                }
                if (empty_char_is_null(table_, c)) c.flags |= kCliColEngine20;
                if ((c.flags & kCliColEngine20) != 0) nullif(c);
                break;
            }
        }
        return out_.status();
    }

    // DATE and TIMESTAMP fields are written as text of the mask's width.
    void date_field(CliColumn& c, int32_t w, const char* type, const char* mask, int32_t mask_length, int32_t t) {
        position(w);
        out_.add(kKwBlank);
        out_.add(type + 1, static_cast<int32_t>(std::strlen(type + 1)));
        out_.add(kKwIdentifierQuote);
        out_.add(mask, mask_length);
        out_.add(kKwIdentifierQuote);
        c.buffer_length = static_cast<uint32_t>(w);
        c.external_type = kLoadExtCString;
        terminator_clause();
        nullif(c);
        take(w, t);
    }

    TableHandle* table_;
    BulkLoadState* load_;
    SqlAppender out_;
    const SqlKeywordTable& kw_;
    bool fixed_;
    int32_t start_ = 1;
    int32_t sum_ = 0;
};

// The USERID value: the user (quotes doubled), the password between doubled
// quotes and the connect path; where the password stands is counted.
struct UseridText {
    SqlTextBuffer* text = nullptr;
    int32_t password_at = 0;
    int32_t password_length = 0;
};

bool path_needs_quotes(const OptionText& path) {
    for (int32_t i = 0; i < path.length; ++i) {
        const char c = path.text[i];
        if (c == '=' || c == '(' || c == ')') return true;
    }
    return false;
}

Status build_userid(TableHandle* table, UseridText* u) {
    Status s = make_buffer(table, &u->text);
    if (s != 0) return s;
    const ConnectionRecord* r = table->request->connection;
    const OptionText empty{};
    const OptionText& user = r != nullptr && r->user != nullptr ? *r->user : empty;
    const OptionText& password = r != nullptr && r->password != nullptr ? *r->password : empty;
    const OptionText& path = r != nullptr && r->path != nullptr ? *r->path : empty;
    EngineHandle engine = table_engine(table);
    SqlAppender out(engine, u->text);
    out.add_literal("USERID=\"");
    for (int32_t i = 0; i < user.length; ++i) {
        if (user.text[i] == '"') out.add("\"", 1);
        out.add(&user.text[i], 1);
    }
    out.add(kKwSlash);
    if (password.length > 0) {
        out.add_literal("\"\"");
        u->password_at = u->text->length;
        u->password_length = password.length;
        out.add(password);
        out.add_literal("\"\"");
    }
    if (path.length > 0) {
        out.add(sql_keywords(engine).at_sign);
        int32_t from = path.text[0] == '@' ? 1 : 0;
        if (path_needs_quotes(path)) {
            out.add_literal("\"\"");
            for (int32_t i = from; i < path.length; ++i) {
                if (path.text[i] != ' ') out.add(&path.text[i], 1);
            }
            out.add_literal("\"\"");
        } else {
            out.add(path.text + from, path.length - from);
        }
    }
    out.add_literal("\"");
    return out.status();
}

// The USERID text as one command-line argument: every double quote gets a
// backslash, and a run of backslashes before a quote is doubled, so that
// the host's argument split gives the text back. The password's place
// moves with the escapes.
void add_escaped_userid(SqlAppender& out, const UseridText& u, int32_t* password_at, int32_t* password_length) {
    const char* text = u.text->text;
    const int32_t length = u.text->length;
    out.add("\"", 1);
    const int32_t end_of_password = u.password_at + u.password_length;
    for (int32_t i = 0; i < length;) {
        if (u.password_length > 0 && i == u.password_at) *password_at = out.buffer()->length;
        if (u.password_length > 0 && i == end_of_password) *password_length = out.buffer()->length - *password_at;
        int32_t run = 0;
        while (i + run < length && text[i + run] == '\\') ++run;
        if (i + run < length && text[i + run] == '"') {
            // The doubled backslashes belong to the text before the quote;
            // a password that ends in backslashes ends after them.
            for (int32_t k = 0; k < 2 * run; ++k) out.add("\\", 1);
            i += run;
            if (u.password_length > 0 && i == end_of_password) *password_length = out.buffer()->length - *password_at;
            out.add("\\\"", 2);
            i += 1;
        } else if (run > 0) {
            out.add(text + i, run);
            i += run;
        } else {
            out.add(text + i, 1);
            i += 1;
        }
    }
    out.add("\"", 1);
}

void add_file_key(SqlAppender& out, const char* key, int32_t key_length, const OptionText& name, bool parfile) {
    out.add(kKwBlank);
    out.add(key, key_length);
    if (!parfile) out.add(kKwIdentifierQuote);
    out.add(kKwQuote);
    out.add(name);
    out.add(kKwQuote);
    if (!parfile) out.add(kKwIdentifierQuote);
}

void mask(char* text, int32_t at, int32_t length) {
    if (text == nullptr || length <= 0) return;
    std::memset(text + at, 'X', static_cast<size_t>(length));
}

Status write_parfile(TableHandle* table, const SqlTextBuffer& command) {
    HostFileAttributes attributes{};
    Status s = bl_par_assign(table, &attributes);
    if (s == 0) s = bl_par_open(table, &attributes);
    if (s != 0) return s;
    BulkLoadState* load = bulk_state(table);
    host_file_info(load->parfile_file);
    s = bl_write_text(load->parfile_file, command.text, command.length);
    const Status c = bl_par_close(table);
    return s != 0 ? s : c;
}

}  // namespace

Status bl_write_text(HostFile* file, const char* text, int32_t length) {
    const int32_t record = host_file_info(file);
    int32_t done = 0;
    for (;;) {
        Status s = file->ops->write(file, text + done, length - done);
        if (s != kStatusFileContinue) return s;
        done += std::max(record, 1);
        if (done >= length) return 0;
    }
}

Status bl_write_control(TableHandle* table, BulkLoadState* load) {
    EngineHandle engine = table_engine(table);
    TableState* state = table_state(table);
    BulkLoadFileNames& n = *load->names;
    const bool fixed = (load->mode & kBulkModeDelimited) == 0;
    Status s = reset(engine, &state->sql);
    if (s != 0) return s;

    SqlAppender h(engine, &state->sql);
    h.add_literal("OPTIONS (DIRECT=");
    h.add(n.direct);
    h.add(kKwBlank);
    if (user_given_text(dataset_engine_option(table, kDsBlOptions)) != nullptr) h.add(kKwComma);
    h.add(n.options);
    h.add(kKwCloseParen);
    const OptionEntry* recoverable = dataset_engine_option(table, kDsBlRecoverable);
    if (recoverable != nullptr && recoverable->user_given != 0 && option_is(recoverable, kNo))
        h.add_literal(" UNRECOVERABLE ");
    h.add_literal(" LOAD DATA INFILE ");
    h.add(kKwIdentifierQuote);
    if (option_is(dataset_engine_option(table, kDsBlUsePipe), "YES")) {
        state->flags |= kTableBulkThroughPipe;
        h.add_literal("-");
    } else {
        h.add(n.data);
    }
    h.add(kKwIdentifierQuote);
    h.add(kKwBlank);
    int32_t fix_at = -1;
    if (fixed) {
        h.add(kKwIdentifierQuote);
        h.add_literal("FIX ");
        fix_at = state->sql.length;
        static const char kBlanks[kFixBlanks + 1] = "                                                            ";
        h.add(kBlanks, kFixBlanks);
        h.add(kKwIdentifierQuote);
    }
    if (option_is(dataset_engine_option(table, kDsBlPreserveBlanks), "YES")) h.add_literal(" PRESERVE BLANKS ");
    h.add_literal(" INTO ");
    h.add(kKwTable);
    if (!h.ok()) return h.status();
    s = engine_slot_fn<AppendTableReferenceFn>(engine, kSlotAppendTableReference)(table, &state->sql);
    if (s != 0) return s;
    h.add(kKwBlank);
    if (const OptionText* index = valued_text(dataset_engine_option(table, kDsSqlldrIndexOptions)); index != nullptr) {
        h.add(*index);
        h.add(kKwBlank);
    }
    h.add(n.method);
    h.add(kKwBlank);
    if (!h.ok()) return h.status();

    const LoadColumns columns = chosen_load_columns(table);
    s = apply_suppress_nullif(table, columns);
    if (s != 0) return s;
    SqlTextBuffer* text = nullptr;
    s = make_buffer(table, &text);
    if (s != 0) return s;
    ColumnListWriter writer(table, load, text);
    s = writer.write(columns);
    if (s == 0) {
        load->record_length = writer.record_length();
        if (fixed) {
            char digits[kNumberRoom];
            int32_t length = kNumberRoom;
            s = format_int_pictured(load->record_length, digits, &length,
                                    static_cast<const char*>(engine_slot(engine, kSlotNumberPicture)));
            if (s == 0) std::memcpy(state->sql.text + fix_at, digits, static_cast<size_t>(std::min(length, kFixBlanks)));
        }
    }
    if (s == 0) s = bl_write_text(load->control_file, state->sql.text, state->sql.length);
    if (s == 0) s = bl_write_text(load->control_file, text->text, text->length);
    if (s == 0) s = bl_write_text(load->control_file, "\n", 1);
    free_buffer(table, text, false);
    if (s != 0) return s;
    return bl_ctl_close(table);
}

Status bl_make_command(TableHandle* table, BulkLoadState* load) {
    EngineHandle engine = table_engine(table);
    TableState* state = table_state(table);
    BulkLoadFileNames& n = *load->names;
    const bool parfile = user_given_text(dataset_engine_option(table, kDsBlParfile)) != nullptr;

    UseridText u;
    Status s = build_userid(table, &u);
    if (s == 0) s = reset(engine, &state->sql);
    if (s != 0) {
        free_buffer(table, u.text, true);
        return s;
    }
    int32_t password_at = 0;
    int32_t password_length = 0;
    SqlAppender out(engine, &state->sql);
    if (!parfile) {
        out.add(n.program);
        out.add(kKwBlank);
        add_escaped_userid(out, u, &password_at, &password_length);
    } else {
        password_at = u.password_at;
        password_length = u.password_length;
        out.add(u.text->text, u.text->length);
    }
    free_buffer(table, u.text, true);
    add_file_key(out, "CONTROL=", 8, n.control, parfile);
    add_file_key(out, "LOG=", 4, n.log, parfile);
    add_file_key(out, "BAD=", 4, n.bad, parfile);
    add_file_key(out, "DISCARD=", 8, n.discard, parfile);
    if (!out.ok()) {
        wipe_secret(state->sql.text, static_cast<size_t>(state->sql.length));
        return out.status();
    }

    if (parfile) {
        s = write_parfile(table, state->sql);
        mask(state->sql.text, password_at, password_length);
        if (s != 0) return s;
        if (sql_trace_on()) host_trace_printf("ORACLE: ****PARFILE contents****: %s", state->sql.text);
        s = reset(engine, &state->sql);
        if (s != 0) return s;
        SqlAppender p(engine, &state->sql);
        p.add(n.program);
        p.add(kKwBlank);
        p.add(kKwBlank);
        p.add_literal("PARFILE=");
        p.add(kKwIdentifierQuote);
        p.add(kKwQuote);
        p.add(n.parfile);
        p.add(kKwQuote);
        p.add(kKwIdentifierQuote);
        if (!p.ok()) return p.status();
        password_at = 0;
        password_length = 0;
    }

    const int32_t length = state->sql.length;
    auto* copy = static_cast<char*>(pool_alloc(table->pool, static_cast<size_t>(length) + 1, kPoolZeroFill));
    if (copy == nullptr) {
        mask(state->sql.text, password_at, password_length);
        return kStatusOutOfMemory;
    }
    std::memcpy(copy, state->sql.text, static_cast<size_t>(length));
    copy[length] = '\0';
    load->command = copy;
    load->command_length = length;
    load->password_offset = password_at;
    load->password_length = password_length;
    mask(state->sql.text, password_at, password_length);
    if (sql_trace_on()) host_trace_printf("ORACLE: %s", state->sql.text);
    return 0;
}

void bl_masked_command(const BulkLoadState* load, char* buffer) {
    std::memcpy(buffer, load->command, static_cast<size_t>(load->command_length));
    buffer[load->command_length] = '\0';
    mask(buffer, load->password_offset, load->password_length);
}
