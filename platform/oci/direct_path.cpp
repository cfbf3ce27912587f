// The direct-path load calls. OCIDirPathPrepare resolves the table and the
// columns the caller named; OCIDirPathColArrayToStream converts each row of
// the column array through the same store conversion as an INSERT's values
// (date masks through TO_DATE and TO_TIMESTAMP), so a row that fails gets
// Oracle's answer and the column it failed in; OCIDirPathLoadStream writes
// the converted rows into the table inside the session's transaction, and
// OCIDirPathFinish commits them.
#include <algorithm>
#include <cctype>

#include "server_call.h"
#include "sessions.h"
#include "sql_lexer.h"
#include "statement_internal.h"
#include "transactions.h"

using namespace zeloci;

namespace {

constexpr const char* kStreamSavepoint = "zeloci$dirpath";
constexpr size_t kValueOverheadBytes = 8;  // what one value costs in the stream besides its bytes

// A cursor that goes when the call ends.
struct Cursor {
    sqlite3_stmt* statement = nullptr;
    ~Cursor() { sqlite3_finalize(statement); }
};

bool prepare_cursor(sqlite3* db, const std::string& sql, Cursor* out, OraError* error) {
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &out->statement, nullptr);
    if (rc == SQLITE_OK && out->statement != nullptr) return true;
    *error = ora_error_from_sqlite(db, rc == SQLITE_OK ? SQLITE_MISUSE : rc);
    return false;
}

// The Oracle name of a column as the caller wrote it: a name in double
// quotes is exact, any other is folded to upper case.
std::string column_oracle_name(const std::string& written) {
    if (written.size() >= 2 && written.front() == '"' && written.back() == '"')
        return written.substr(1, written.size() - 2);
    std::string name = written;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool is_datetime(ub2 code) {
    return code == kOraDate || code == kOraTimestamp || code == kOraTimestampTz || code == kOraTimestampLtz;
}

// SELECT zeloci_store(value, rules): the value as the column keeps it; with
// a date mask the text goes through TO_DATE or TO_TIMESTAMP first.
std::string convert_sql(const DictColumn& column, const std::string& mask, const std::string& label,
                        const FrontContext& context) {
    std::string value = "?1";
    if (!mask.empty() && is_datetime(column.type.code)) {
        const char* function = column.type.code == kOraDate ? "to_date" : "to_timestamp";
        value = std::string(function) + "(?1, " + quote_literal(mask) + ")";
    }
    StoreSpec rules;
    rules.type = column.type;
    rules.single_byte_server = context.types.server_bytes_per_char == 1;
    rules.column_label = label;
    return "SELECT zeloci_store(" + value + ", " + quote_literal(encode_store_spec(rules)) + ")";
}

// SELECT of a partition's condition over ?1, the row's key value.
bool partition_sql(const FrontContext& context, const std::string& owner, const std::string& table,
                   const std::string& partition, std::string* key, std::string* out) {
    std::vector<DictPartition> partitions;
    if (!dict_partitions(context.db, context.schemas, owner, table, key, &partitions) || key->empty()) return false;
    for (const DictPartition& candidate : partitions) {
        if (candidate.name != partition) continue;
        Tokens tokens;
        uint32_t bad = 0;
        if (!lex_sql(candidate.condition, &tokens, &bad)) return false;
        for (Token& token : tokens) {
            if (is_word(token, kPartitionKeyWord)) token = raw_token("?1");
        }
        *out = "SELECT (" + render_tokens(tokens) + ")";
        return true;
    }
    return false;
}

sword prepare(OCIDirPathCtx* ctx, OCISession* session, OCIError* err) {
    FrontContext context = front_context(session);
    const std::string owner = ctx->schema.empty() ? session->schema : ctx->schema;
    DictObject object;
    if (ctx->name.empty() ||
        dict_find_object(context.db, context.schemas, owner, ctx->name, kNamespaceTables, &object) != 1)
        return error_set(err, kOraTableNotFound);
    if (object.type != "TABLE") return error_set(err, kOraViewDmlIllegal);
    // A temporary table's rows live in each session's own instance; a
    // direct-path load does not reach it.
    if (object.temporary) return error_set(err, kOraUnimplemented);
    std::vector<DictColumn> table_columns;
    if (!dict_columns(context.db, context.schemas, owner, ctx->name, context.types, &table_columns))
        return error_set(err, kOraTableNotFound);

    std::string key;
    std::string check_sql;
    if (!ctx->sub_name.empty() && !partition_sql(context, owner, ctx->name, ctx->sub_name, &key, &check_sql))
        return error_set(err, kOraUnknownPartition);

    OCIParam* list = resolve_ref<OCIParam>(ctx->column_list, OCI_DTYPE_PARAM);
    if (list == nullptr || list->items.empty()) return error_set(err, kOraInvalidColumnNames);
    std::vector<DirPathColumn> columns;
    std::string names;
    std::string values;
    for (const OCIParam* item : list->items) {
        const std::string name = column_oracle_name(item->info.name);
        auto found = std::find_if(table_columns.begin(), table_columns.end(),
                                  [&](const DictColumn& c) { return c.name == name; });
        if (found == table_columns.end()) return error_set(err, kOraInvalidIdentifier, quote_identifier(name));
        for (const DirPathColumn& seen : columns) {
            if (seen.name == name) return error_set(err, kOraDuplicateColumn);
        }
        DirPathColumn column;
        column.name = name;
        column.external_type = item->info.data_type;
        column.data_size = item->info.data_size;
        column.nullable = found->nullable;
        column.label = quote_identifier(owner) + "." + quote_identifier(ctx->name) + "." + quote_identifier(name);
        column.convert_sql = convert_sql(*found, item->info.date_format, column.label, context);
        column.partition_key = !key.empty() && name == key;
        if (!columns.empty()) {
            names += ", ";
            values += ", ";
        }
        names += quote_identifier(name);
        values += "?" + std::to_string(columns.size() + 1);
        columns.push_back(std::move(column));
    }

    ctx->owner = owner;
    ctx->table = ctx->name;
    ctx->database = context.schemas.database_of(owner);
    ctx->insert_sql =
        "INSERT INTO " + db_quote(ctx->database) + "." + quote_identifier(ctx->name) + " (" + names + ") VALUES (" +
        values + ")";
    ctx->partition_sql = check_sql;
    ctx->columns = std::move(columns);
    ctx->session = make_ref(session);
    if (ctx->rows == 0) ctx->rows = 1;
    ctx->prepared = true;
    return OCI_SUCCESS;
}

// The session of a prepared load; ORA-24337 before the prepare (and after
// the finish), ORA-01012 once the session is gone.
sword load_session(const OCIDirPathCtx* ctx, OCIError* err, OCISession** out) {
    if (!ctx->prepared) return error_set(err, kOraStatementNotPrepared);
    *out = resolve_ref<OCISession>(ctx->session, OCI_HTYPE_SESSION);
    if (*out == nullptr || !(*out)->begun || (*out)->db == nullptr) return error_set(err, kOraNotLoggedOn);
    return OCI_SUCCESS;
}

OCIDirPathCtx* context_of(OCIDirPathColArray* array) { return static_cast<OCIDirPathCtx*>(array->parent); }

void size_entries(OCIDirPathColArray* array, const OCIDirPathCtx* ctx) {
    const size_t cells = static_cast<size_t>(ctx->rows) * ctx->columns.size();
    if (array->entries.size() != cells) array->entries.assign(cells, DirPathEntry{});
}

// Converts one column value. The result is a new value (never null) or false
// with the Oracle error.
bool convert_value(OCISession* session, const OCIDirPathCtx* ctx, const DirPathColumn& column,
                   const DirPathEntry& entry, Cursor& cursor, sqlite3_value** out, OraError* error) {
    sqlite3_reset(cursor.statement);
    sqlite3_clear_bindings(cursor.statement);
    if (entry.flag != OCI_DIRPATH_COL_NULL && entry.value != nullptr) {
        RowArrays arrays;
        arrays.value = const_cast<ub1*>(entry.value);
        arrays.value_size = static_cast<sb4>(entry.length);
        arrays.type = column.external_type;
        if (!bind_value(cursor.statement, 1, arrays, 0, ctx->env->charset_id, error)) return false;
    }
    int rc = sqlite3_step(cursor.statement);
    if (rc != SQLITE_ROW) {
        *error = ora_error_from_sqlite(session->db, rc);
        return false;
    }
    *out = sqlite3_value_dup(sqlite3_column_value(cursor.statement, 0));
    if (*out == nullptr) {
        *error = ora_error(kOraInternal, "direct path value");
        return false;
    }
    if (sqlite3_value_type(*out) == SQLITE_NULL && !column.nullable) {
        sqlite3_value_free(*out);
        *out = nullptr;
        *error = ora_error(kOraCannotInsertNull, column.label);
        return false;
    }
    return true;
}

bool inside_partition(OCISession* session, Cursor& check, sqlite3_value* key, OraError* error) {
    sqlite3_reset(check.statement);
    sqlite3_clear_bindings(check.statement);
    if (key != nullptr) sqlite3_bind_value(check.statement, 1, key);
    int rc = sqlite3_step(check.statement);
    if (rc != SQLITE_ROW) {
        *error = ora_error_from_sqlite(session->db, rc);
        return false;
    }
    if (sqlite3_column_type(check.statement, 0) != SQLITE_NULL && sqlite3_column_int64(check.statement, 0) != 0)
        return true;
    *error = ora_error(kOraPartitionKeyOutside);
    return false;
}

sword to_stream(OCIDirPathColArray* array, OCIDirPathCtx* ctx, OCIDirPathStream* stream, OCIError* err, ub4 rowcnt,
                ub4 rowoff) {
    OCISession* session = nullptr;
    if (load_session(ctx, err, &session) != OCI_SUCCESS) return OCI_ERROR;
    array->row_count = 0;
    array->col_count = 0;
    if (rowcnt > ctx->rows || rowoff > rowcnt) return error_set(err, kOraIllegalArgument);
    size_entries(array, ctx);
    const size_t width = ctx->columns.size();
    OraError error;
    std::vector<Cursor> cursors(width);
    for (size_t c = 0; c < width; ++c) {
        if (!prepare_cursor(session->db, ctx->columns[c].convert_sql, &cursors[c], &error)) return error_set(err, error);
    }
    Cursor check;
    if (!ctx->partition_sql.empty() && !prepare_cursor(session->db, ctx->partition_sql, &check, &error))
        return error_set(err, error);

    std::vector<sqlite3_value*> row(width, nullptr);
    auto drop_row = [&]() {
        for (sqlite3_value*& v : row) {
            sqlite3_value_free(v);
            v = nullptr;
        }
    };
    for (ub4 r = rowoff; r < rowcnt; ++r) {
        // A full stream is loaded before more rows go in.
        if (!stream->values.empty() && stream->bytes >= ctx->buffer_size) return OCI_CONTINUE;
        size_t bytes = 0;
        sqlite3_value* key = nullptr;
        for (size_t c = 0; c < width; ++c) {
            const DirPathEntry& entry = array->entries[static_cast<size_t>(r) * width + c];
            if (!convert_value(session, ctx, ctx->columns[c], entry, cursors[c], &row[c], &error)) {
                drop_row();
                array->col_count = static_cast<ub2>(c);
                return error_set(err, error);
            }
            bytes += static_cast<size_t>(sqlite3_value_bytes(row[c])) + kValueOverheadBytes;
            if (ctx->columns[c].partition_key) key = row[c];
        }
        if (check.statement != nullptr && !inside_partition(session, check, key, &error)) {
            drop_row();
            array->col_count = static_cast<ub2>(width);
            return error_set(err, error);
        }
        stream->values.insert(stream->values.end(), row.begin(), row.end());
        std::fill(row.begin(), row.end(), nullptr);
        stream->bytes += bytes;
        ++array->row_count;
    }
    array->col_count = static_cast<ub2>(width);
    return OCI_SUCCESS;
}

void stream_clear(OCIDirPathStream* stream) {
    for (sqlite3_value* v : stream->values) sqlite3_value_free(v);
    stream->values.clear();
    stream->bytes = 0;
}

sword savepoint(OCISession* session, OCIError* err, const std::string& verb) {
    int rc = sqlite3_exec(session->db, (verb + " " + quote_identifier(kStreamSavepoint)).c_str(), nullptr, nullptr,
                          nullptr);
    return rc == SQLITE_OK ? OCI_SUCCESS : error_from_sqlite(err, session->db, rc);
}

// The stream's rows go in together or not at all.
sword load_stream(OCIDirPathCtx* ctx, OCIDirPathStream* stream, OCIError* err) {
    OCISession* session = nullptr;
    if (load_session(ctx, err, &session) != OCI_SUCCESS) return OCI_ERROR;
    if (server_call(session->server, err, "OCIDirPathLoadStream") != OCI_SUCCESS) return OCI_ERROR;
    const size_t width = ctx->columns.size();
    if (stream->values.empty() || width == 0) return OCI_SUCCESS;
    if (txn_before_dml(session, err) != OCI_SUCCESS) return OCI_ERROR;
    OraError error;
    Cursor insert;
    if (!prepare_cursor(session->db, ctx->insert_sql, &insert, &error)) return error_set(err, error);
    if (savepoint(session, err, "SAVEPOINT") != OCI_SUCCESS) return OCI_ERROR;
    FrontPlan plan;
    plan.kind = StatementKind::kInsert;
    plan.target_owner = ctx->owner;
    plan.target_table = ctx->table;
    plan.target_database = ctx->database;
    for (size_t at = 0; at < stream->values.size(); at += width) {
        sqlite3_reset(insert.statement);
        for (size_t c = 0; c < width; ++c) sqlite3_bind_value(insert.statement, static_cast<int>(c + 1), stream->values[at + c]);
        int rc = sqlite3_step(insert.statement);
        if (rc != SQLITE_DONE) {
            error = statement_error(session, plan, rc);
            sqlite3_reset(insert.statement);
            if (session->txn.sqlite_open) {
                savepoint(session, nullptr, "ROLLBACK TO");
                savepoint(session, nullptr, "RELEASE");
            }
            return error_set(err, error);
        }
    }
    sqlite3_reset(insert.statement);
    if (savepoint(session, err, "RELEASE") != OCI_SUCCESS) return OCI_ERROR;
    // Loaded rows are gone from the stream, so that loading it again adds nothing.
    stream_clear(stream);
    return OCI_SUCCESS;
}

}  // namespace

ZELOCI_API sword OCIDirPathPrepare(OCIDirPathCtx* dpctx, OCISvcCtx* svchp, OCIError* errhp) {
    return guarded([&]() -> sword {
        OCIError* err;
        OCISession* session;
        sword status = svc_begun_session(svchp, errhp, &err, &session);
        if (status != OCI_SUCCESS) return status;
        OCIDirPathCtx* ctx = find_handle<OCIDirPathCtx>(dpctx, OCI_HTYPE_DIRPATH_CTX);
        if (!ctx) return OCI_INVALID_HANDLE;
        if (ctx->prepared) return error_set(err, kOraIllegalAttribute);
        if (server_call(session->server, err, "OCIDirPathPrepare") != OCI_SUCCESS) return OCI_ERROR;
        return prepare(ctx, session, err);
    });
}

ZELOCI_API sword OCIDirPathColArrayReset(OCIDirPathColArray* dpca, OCIError* errhp) {
    return guarded([&]() -> sword {
        OCIDirPathColArray* array = find_handle<OCIDirPathColArray>(dpca, OCI_HTYPE_DIRPATH_COLUMN_ARRAY);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!array || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        std::fill(array->entries.begin(), array->entries.end(), DirPathEntry{});
        array->row_count = 0;
        array->col_count = 0;
        return OCI_SUCCESS;
    });
}

// Keeps the caller's pointer: the bytes are read at the conversion.
ZELOCI_API sword OCIDirPathColArrayEntrySet(OCIDirPathColArray* dpca, OCIError* errhp, ub4 rownum, ub2 colIdx,
                                            ub1* cvalp, ub4 clen, ub1 cflg) {
    return guarded([&]() -> sword {
        OCIDirPathColArray* array = find_handle<OCIDirPathColArray>(dpca, OCI_HTYPE_DIRPATH_COLUMN_ARRAY);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!array || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        const OCIDirPathCtx* ctx = context_of(array);
        if (!ctx->prepared) return error_set(err, kOraStatementNotPrepared);
        if (rownum >= ctx->rows || colIdx >= ctx->columns.size() ||
            (cflg != OCI_DIRPATH_COL_COMPLETE && cflg != OCI_DIRPATH_COL_NULL))
            return error_set(err, kOraIllegalArgument);
        size_entries(array, ctx);
        array->entries[static_cast<size_t>(rownum) * ctx->columns.size() + colIdx] = DirPathEntry{cvalp, clen, cflg};
        return OCI_SUCCESS;
    });
}

ZELOCI_API sword OCIDirPathColArrayToStream(OCIDirPathColArray* dpca, const OCIDirPathCtx* dpctx,
                                            OCIDirPathStream* dpstr, OCIError* errhp, ub4 rowcnt, ub4 rowoff) {
    return guarded([&]() -> sword {
        OCIDirPathColArray* array = find_handle<OCIDirPathColArray>(dpca, OCI_HTYPE_DIRPATH_COLUMN_ARRAY);
        OCIDirPathCtx* ctx = find_handle<OCIDirPathCtx>(dpctx, OCI_HTYPE_DIRPATH_CTX);
        OCIDirPathStream* stream = find_handle<OCIDirPathStream>(dpstr, OCI_HTYPE_DIRPATH_STREAM);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!array || !ctx || !stream || !err || array->parent != ctx || stream->parent != ctx) return OCI_INVALID_HANDLE;
        error_clear(err);
        return to_stream(array, ctx, stream, err, rowcnt, rowoff);
    });
}

ZELOCI_API sword OCIDirPathLoadStream(OCIDirPathCtx* dpctx, OCIDirPathStream* dpstr, OCIError* errhp) {
    return guarded([&]() -> sword {
        OCIDirPathCtx* ctx = find_handle<OCIDirPathCtx>(dpctx, OCI_HTYPE_DIRPATH_CTX);
        OCIDirPathStream* stream = find_handle<OCIDirPathStream>(dpstr, OCI_HTYPE_DIRPATH_STREAM);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!ctx || !stream || !err || stream->parent != ctx) return OCI_INVALID_HANDLE;
        error_clear(err);
        return load_stream(ctx, stream, err);
    });
}

// Drops the rows not loaded.
ZELOCI_API sword OCIDirPathStreamReset(OCIDirPathStream* dpstr, OCIError* errhp) {
    return guarded([&]() -> sword {
        OCIDirPathStream* stream = find_handle<OCIDirPathStream>(dpstr, OCI_HTYPE_DIRPATH_STREAM);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!stream || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        stream_clear(stream);
        return OCI_SUCCESS;
    });
}

// Commits what was loaded; the context then takes no more rows. A context
// that was never prepared has loaded nothing and finishes at once.
ZELOCI_API sword OCIDirPathFinish(OCIDirPathCtx* dpctx, OCIError* errhp) {
    return guarded([&]() -> sword {
        OCIDirPathCtx* ctx = find_handle<OCIDirPathCtx>(dpctx, OCI_HTYPE_DIRPATH_CTX);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!ctx || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        if (!ctx->prepared) return OCI_SUCCESS;
        OCISession* session = nullptr;
        if (load_session(ctx, err, &session) != OCI_SUCCESS) return OCI_ERROR;
        if (server_call(session->server, err, "OCIDirPathFinish") != OCI_SUCCESS) return OCI_ERROR;
        if (txn_commit(session, err) != OCI_SUCCESS) return OCI_ERROR;
        ctx->prepared = false;
        return OCI_SUCCESS;
    });
}
