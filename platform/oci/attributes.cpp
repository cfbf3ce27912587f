// OCIAttrSet and OCIAttrGet: one table of rules keyed by (handle type,
// attribute), since one number names different attributes on different
// handles. Each rule knows the attribute's width, so numbers passed by
// address with size 0 are read and written at the right width. A pair with
// no rule is ORA-24315.
#include <openssl/crypto.h>

#include <cstring>

#include "errors.h"
#include "handles.h"

using namespace zeloci;

namespace {

// Serves attribute reads and writes by finding a rule for the handle type and attribute, then
// moving the value through a neutral AttrValue. A set checks both handles, turns the caller's
// argument into an AttrValue as the rule's width demands, and passes it to the rule's setter. A
// get runs the rule's getter first and then copies the AttrValue out at that width, so getters
// need not know how the caller's variable is laid out. The links from a service context to its
// server, session and transaction are stored as references and resolved again at each read.
enum class AttrWidth : uint8_t { kUb1, kUb2, kUb4, kUb8, kText, kHandle };

// A value on its way in or out: numbers in `number`, texts as pointer and
// byte length, handles as pointer.
struct AttrValue {
    // Wide enough for each numeric width: a set zero-extends into it, a get cuts it down again in
    // write_number.
    uint64_t number = 0;
    // Borrowed in both directions. On a set it is the caller's memory, so a setter that keeps a
    // text has to copy it; on a get it points at a handle or at text the handle owns.
    const void* pointer = nullptr;
    // Set for texts only; it stays 0 for numbers and handles.
    ub4 length = 0;
};

using AttrGetFn = sword (*)(HandleHeader* target, OCIError* err, AttrValue* out);
using AttrSetFn = sword (*)(HandleHeader* target, OCIError* err, const AttrValue& in);

// A null get makes the attribute write-only and a null set makes it read-only; the entry points
// answer both with kOraIllegalAttribute.
struct AttrRule {
    ub4 handle_type;
    ub4 attr;
    // Decides how the caller's pointer is understood (text, handle or address of a number), so it
    // has to agree with what the getter stores and the setter reads.
    AttrWidth width;
    AttrGetFn get;
    AttrSetFn set;
};

// ---- Service context -----------------------------------------------------

sword set_ref(HandleRef* ref, const AttrValue& in, ub4 type) {
    // The lookup names the expected type, so a pointer that is not registered as such a handle is
    // refused and the old link stays in place.
    HandleHeader* handle = registry_find(in.pointer, type);
    if (!handle) return OCI_INVALID_HANDLE;
    *ref = make_ref(handle);
    return OCI_SUCCESS;
}

OCISvcCtx* svc(HandleHeader* target) { return static_cast<OCISvcCtx*>(target); }

sword get_svc_server(HandleHeader* target, OCIError*, AttrValue* out) {
    // Reading succeeds even when the reference resolves to nothing; the caller then receives a
    // null pointer, not an error.
    out->pointer = resolve_ref<OCIServer>(svc(target)->server, OCI_HTYPE_SERVER);
    return OCI_SUCCESS;
}
sword set_svc_server(HandleHeader* target, OCIError*, const AttrValue& in) {
    return set_ref(&svc(target)->server, in, OCI_HTYPE_SERVER);
}
sword get_svc_session(HandleHeader* target, OCIError*, AttrValue* out) {
    out->pointer = resolve_ref<OCISession>(svc(target)->session, OCI_HTYPE_SESSION);
    return OCI_SUCCESS;
}
sword set_svc_session(HandleHeader* target, OCIError*, const AttrValue& in) {
    return set_ref(&svc(target)->session, in, OCI_HTYPE_SESSION);
}
sword get_svc_trans(HandleHeader* target, OCIError*, AttrValue* out) {
    out->pointer = resolve_ref<OCITrans>(svc(target)->trans, OCI_HTYPE_TRANS);
    return OCI_SUCCESS;
}
sword set_svc_trans(HandleHeader* target, OCIError*, const AttrValue& in) {
    return set_ref(&svc(target)->trans, in, OCI_HTYPE_TRANS);
}

// The server a service context, server or session handle belongs to.
OCIServer* server_of(HandleHeader* target) {
    switch (target->type) {
        case OCI_HTYPE_SVCCTX:
            return resolve_ref<OCIServer>(svc(target)->server, OCI_HTYPE_SERVER);
        case OCI_HTYPE_SERVER:
            return static_cast<OCIServer*>(target);
        case OCI_HTYPE_SESSION: {
            // A session holds its server as a direct pointer rather than a reference to resolve,
            // so the link is read under the registry mutex.
            std::lock_guard<std::mutex> lock(registry_mutex());
            return static_cast<OCISession*>(target)->server;
        }
        // Other handle types have no path to a server. The callers take null as "no server" here
        // just as they do for an unresolved link.
        default:
            return nullptr;
    }
}

// For attributes that mean nothing without a connection. It records kOraNotConnected itself, so a
// caller that gets null has only to return OCI_ERROR.
OCIServer* attached_server(HandleHeader* target, OCIError* err) {
    OCIServer* server = server_of(target);
    if (!server || !server->attached) {
        error_set(err, kOraNotConnected);
        return nullptr;
    }
    return server;
}

// Turns the server's extended_strings setting into one of two constants, and fails on an
// unattached server instead of guessing the standard limit.
sword get_maxlen_compat(HandleHeader* target, OCIError* err, AttrValue* out) {
    OCIServer* server = attached_server(target, err);
    if (!server) return OCI_ERROR;
    out->number = server->settings.extended_strings ? OCI_ATTR_MAXLEN_COMPAT_EXTENDED
                                                    : OCI_ATTR_MAXLEN_COMPAT_STANDARD;
    return OCI_SUCCESS;
}

sword get_server_charset(HandleHeader* target, OCIError* err, AttrValue* out) {
    OCIServer* server = attached_server(target, err);
    if (!server) return OCI_ERROR;
    out->number = server->settings.charset_id;
    return OCI_SUCCESS;
}

// Works without an attachment, unlike the character set: a target with no server reports 0 and
// success. The same getter serves service context, server and session handles because server_of
// sorts out the type.
sword get_round_trips(HandleHeader* target, OCIError*, AttrValue* out) {
    OCIServer* server = server_of(target);
    out->number = server ? server->round_trips.load() : 0;
    return OCI_SUCCESS;
}

// Follows the same rule as the round trips: no server gives 0, not an error.
sword get_session_number(HandleHeader* target, OCIError*, AttrValue* out) {
    OCIServer* server = server_of(target);
    out->number = server ? server->session_number : 0;
    return OCI_SUCCESS;
}

// ---- Session -------------------------------------------------------------

OCISession* session(HandleHeader* target) { return static_cast<OCISession*>(target); }

sword set_username(HandleHeader* target, OCIError*, const AttrValue& in) {
    // Copies exactly in.length bytes, so the caller may reuse its buffer and the text needs no
    // terminator.
    session(target)->username.assign(static_cast<const char*>(in.pointer), in.length);
    // Kept apart from the text because an empty name is accepted too, and emptiness alone could
    // not tell "set to empty" from "not set".
    session(target)->username_set = true;
    return OCI_SUCCESS;
}

// Kept only until the next logon, which wipes it.
sword set_password(HandleHeader* target, OCIError*, const AttrValue& in) {
    std::string& password = session(target)->password;
    // The wipe has to come before clear(), which drops the size to 0 but may leave the bytes in
    // memory. It also has to precede the assign below, which can release the old buffer when the
    // new password is longer. OPENSSL_cleanse is used because a plain memset may be optimised
    // away.
    if (!password.empty()) OPENSSL_cleanse(&password[0], password.size());
    password.clear();
    password.assign(static_cast<const char*>(in.pointer), in.length);
    session(target)->password_set = true;
    return OCI_SUCCESS;
}

// ---- Statement ---------------------------------------------------------------

OCIStmt* stmt(HandleHeader* target) { return static_cast<OCIStmt*>(target); }

// The test knob ZELOCI_ROW_COUNT_BASE lifts the counts of queries, so that
// a count above 2^32 can be seen without fetching that many rows.
uint64_t statement_count(HandleHeader* target) {
    OCIStmt* s = stmt(target);
    // Statements other than queries report their stored row count and are not lifted by the knob.
    if (!s->is_query) return s->row_count;
    // Counts what has been fetched so far, so the value of a query grows between calls. With a
    // base of 4294967296 and 5 rows fetched the result is 4294967301.
    return s->rows_fetched + s->env->knobs.row_count_base;
}

sword get_row_count(HandleHeader* target, OCIError*, AttrValue* out) {
    // Keeps the low 32 bits to fit the four-byte attribute: a count of 4294967301 reads as 5 here,
    // while OCI_ATTR_UB8_ROW_COUNT gives it whole.
    out->number = statement_count(target) & 0xFFFFFFFFu;
    return OCI_SUCCESS;
}
sword get_ub8_row_count(HandleHeader* target, OCIError*, AttrValue* out) {
    out->number = statement_count(target);
    return OCI_SUCCESS;
}
sword get_param_count(HandleHeader* target, OCIError*, AttrValue* out) {
    // The number of select-list entries, hence 0 while the list is empty.
    out->number = stmt(target)->select_list.size();
    return OCI_SUCCESS;
}
sword get_stmt_type(HandleHeader* target, OCIError*, AttrValue* out) {
    out->number = stmt(target)->stmt_type;
    return OCI_SUCCESS;
}
sword get_sqlfncode(HandleHeader* target, OCIError*, AttrValue* out) {
    out->number = stmt(target)->fncode;
    return OCI_SUCCESS;
}

// ---- Parameter descriptors ------------------------------------------------------

const ParamInfo& param(HandleHeader* target) { return static_cast<OCIParam*>(target)->info; }

// Sign-extends to 64 bits, so that cutting to a narrower width keeps the two's complement value. A
// scale of -127 becomes 0xFFFFFFFFFFFFFF81, is written as the byte 0x81, and reads as -127 again
// in a signed byte.
uint64_t signed_bits(int64_t value) { return static_cast<uint64_t>(value); }

sword get_param_data_type(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = param(t).data_type;
    return OCI_SUCCESS;
}
sword get_param_data_size(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = param(t).data_size;
    return OCI_SUCCESS;
}
// The name pointer stays valid until the descriptor is freed.
sword get_param_name(HandleHeader* t, OCIError*, AttrValue* out) {
    const std::string& name = param(t).name;
    // Points into the descriptor's own string. The text is zero-terminated, and the length set
    // next leaves the terminator out.
    out->pointer = name.c_str();
    out->length = static_cast<ub4>(name.size());
    return OCI_SUCCESS;
}
sword get_param_precision(HandleHeader* t, OCIError*, AttrValue* out) {
    // Written as two bytes, whereas the scale is written as one; a caller's variable has to match
    // each.
    out->number = signed_bits(param(t).precision);
    return OCI_SUCCESS;
}
sword get_param_scale(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = signed_bits(param(t).scale);
    return OCI_SUCCESS;
}
sword get_param_is_null(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = param(t).is_null;
    return OCI_SUCCESS;
}
sword get_param_charset_form(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = param(t).charset_form;
    return OCI_SUCCESS;
}
sword get_param_char_used(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = param(t).char_used;
    return OCI_SUCCESS;
}
sword get_param_char_size(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = param(t).char_size;
    return OCI_SUCCESS;
}

// ---- Binds and defines --------------------------------------------------------------

sword set_define_form(HandleHeader* t, OCIError*, const AttrValue& in) {
    // The cast loses nothing, since the rule's width is kUb1 and the number was read from a single
    // byte.
    static_cast<OCIDefine*>(t)->arrays.charset_form = static_cast<ub1>(in.number);
    return OCI_SUCCESS;
}
sword get_define_form(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = static_cast<OCIDefine*>(t)->arrays.charset_form;
    return OCI_SUCCESS;
}
sword set_bind_form(HandleHeader* t, OCIError*, const AttrValue& in) {
    // Stored in the same RowArrays that bind_row hands to bind_value. OCIBindByName resets that
    // structure, so the form has to be set after the bind call, and again after a rebind of the
    // same name.
    static_cast<OCIBind*>(t)->arrays.charset_form = static_cast<ub1>(in.number);
    return OCI_SUCCESS;
}
sword get_bind_form(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = static_cast<OCIBind*>(t)->arrays.charset_form;
    return OCI_SUCCESS;
}

// ---- Direct-path column descriptors ---------------------------------------------

ParamInfo& param_info(HandleHeader* t) { return static_cast<OCIParam*>(t)->info; }

sword set_param_name(HandleHeader* t, OCIError*, const AttrValue& in) {
    param_info(t).name.assign(static_cast<const char*>(in.pointer), in.length);
    return OCI_SUCCESS;
}
sword set_param_data_type(HandleHeader* t, OCIError*, const AttrValue& in) {
    param_info(t).data_type = static_cast<ub2>(in.number);
    return OCI_SUCCESS;
}
// A direct-path column's size per row is a ub4, wider than the ub2 that
// describe reports.
sword set_param_data_size(HandleHeader* t, OCIError* err, const AttrValue& in) {
    if (in.number > UINT16_MAX) return error_set(err, kOraLengthTooLong);
    param_info(t).data_size = static_cast<ub2>(in.number);
    return OCI_SUCCESS;
}
sword set_param_date_format(HandleHeader* t, OCIError*, const AttrValue& in) {
    param_info(t).date_format.assign(static_cast<const char*>(in.pointer), in.length);
    return OCI_SUCCESS;
}
sword get_param_date_format(HandleHeader* t, OCIError*, AttrValue* out) {
    const std::string& mask = param(t).date_format;
    out->pointer = mask.c_str();
    out->length = static_cast<ub4>(mask.size());
    return OCI_SUCCESS;
}

// ---- Direct-path context and column array -------------------------------------------

OCIDirPathCtx* dpctx(HandleHeader* t) { return static_cast<OCIDirPathCtx*>(t); }

// Names and options are fixed once the load is prepared.
sword unless_prepared(HandleHeader* t, OCIError* err) {
    return dpctx(t)->prepared ? error_set(err, kOraIllegalAttribute) : OCI_SUCCESS;
}

template <std::string OCIDirPathCtx::*Field>
sword set_ctx_text(HandleHeader* t, OCIError* err, const AttrValue& in) {
    if (unless_prepared(t, err) != OCI_SUCCESS) return OCI_ERROR;
    (dpctx(t)->*Field).assign(static_cast<const char*>(in.pointer), in.length);
    return OCI_SUCCESS;
}
template <std::string OCIDirPathCtx::*Field>
sword get_ctx_text(HandleHeader* t, OCIError*, AttrValue* out) {
    const std::string& text = dpctx(t)->*Field;
    out->pointer = text.c_str();
    out->length = static_cast<ub4>(text.size());
    return OCI_SUCCESS;
}
template <typename T, T OCIDirPathCtx::*Field>
sword set_ctx_number(HandleHeader* t, OCIError* err, const AttrValue& in) {
    if (unless_prepared(t, err) != OCI_SUCCESS) return OCI_ERROR;
    dpctx(t)->*Field = static_cast<T>(in.number);
    return OCI_SUCCESS;
}
template <typename T, T OCIDirPathCtx::*Field>
sword get_ctx_number(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = dpctx(t)->*Field;
    return OCI_SUCCESS;
}

// Setting the column count makes the column list afresh: one descriptor a
// column, which the caller names and types.
sword set_ctx_columns(HandleHeader* t, OCIError* err, const AttrValue& in) {
    if (unless_prepared(t, err) != OCI_SUCCESS) return OCI_ERROR;
    OCIDirPathCtx* ctx = dpctx(t);
    if (HandleHeader* old = resolve_ref<OCIParam>(ctx->column_list, OCI_DTYPE_PARAM)) handle_free_tree(old);
    const HandleKind& kind = *handle_kind(OCI_DTYPE_PARAM);
    auto* list = static_cast<OCIParam*>(handle_make(kind, ctx->env, ctx));
    for (uint64_t i = 0; i < in.number; ++i) {
        auto* item = static_cast<OCIParam*>(handle_make(kind, ctx->env, list));
        item->owned_by_list = true;
        list->items.push_back(item);
    }
    ctx->column_count = static_cast<ub2>(in.number);
    ctx->column_list = make_ref(list);
    return OCI_SUCCESS;
}
sword get_ctx_column_list(HandleHeader* t, OCIError* err, AttrValue* out) {
    out->pointer = resolve_ref<OCIParam>(dpctx(t)->column_list, OCI_DTYPE_PARAM);
    return out->pointer ? OCI_SUCCESS : error_set(err, kOraIllegalAttribute);
}

OCIDirPathColArray* dpca(HandleHeader* t) { return static_cast<OCIDirPathColArray*>(t); }

sword get_ca_columns(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = static_cast<OCIDirPathCtx*>(t->parent)->column_count;
    return OCI_SUCCESS;
}
sword get_ca_rows(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = static_cast<OCIDirPathCtx*>(t->parent)->rows;
    return OCI_SUCCESS;
}
sword get_ca_row_count(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = dpca(t)->row_count;
    return OCI_SUCCESS;
}
sword get_ca_col_count(HandleHeader* t, OCIError*, AttrValue* out) {
    out->number = dpca(t)->col_count;
    return OCI_SUCCESS;
}

// ---- The rules -------------------------------------------------------------

const AttrRule kRules[] = {
    {OCI_HTYPE_SVCCTX, OCI_ATTR_SERVER, AttrWidth::kHandle, get_svc_server, set_svc_server},
    {OCI_HTYPE_SVCCTX, OCI_ATTR_SESSION, AttrWidth::kHandle, get_svc_session, set_svc_session},
    {OCI_HTYPE_SVCCTX, OCI_ATTR_TRANS, AttrWidth::kHandle, get_svc_trans, set_svc_trans},
    {OCI_HTYPE_SVCCTX, OCI_ATTR_VARTYPE_MAXLEN_COMPAT, AttrWidth::kUb1, get_maxlen_compat, nullptr},
    {OCI_HTYPE_SVCCTX, ZELOCI_ATTR_ROUND_TRIPS, AttrWidth::kUb8, get_round_trips, nullptr},
    {OCI_HTYPE_SVCCTX, ZELOCI_ATTR_SESSION_NUMBER, AttrWidth::kUb4, get_session_number, nullptr},
    {OCI_HTYPE_SERVER, ZELOCI_ATTR_SERVER_CHARSET_ID, AttrWidth::kUb2, get_server_charset, nullptr},
    {OCI_HTYPE_SERVER, ZELOCI_ATTR_ROUND_TRIPS, AttrWidth::kUb8, get_round_trips, nullptr},
    {OCI_HTYPE_SERVER, ZELOCI_ATTR_SESSION_NUMBER, AttrWidth::kUb4, get_session_number, nullptr},
    {OCI_HTYPE_SESSION, OCI_ATTR_USERNAME, AttrWidth::kText, nullptr, set_username},
    {OCI_HTYPE_SESSION, OCI_ATTR_PASSWORD, AttrWidth::kText, nullptr, set_password},
    {OCI_HTYPE_SESSION, ZELOCI_ATTR_ROUND_TRIPS, AttrWidth::kUb8, get_round_trips, nullptr},
    {OCI_HTYPE_SESSION, ZELOCI_ATTR_SESSION_NUMBER, AttrWidth::kUb4, get_session_number, nullptr},
    {OCI_HTYPE_STMT, OCI_ATTR_ROW_COUNT, AttrWidth::kUb4, get_row_count, nullptr},
    {OCI_HTYPE_STMT, OCI_ATTR_UB8_ROW_COUNT, AttrWidth::kUb8, get_ub8_row_count, nullptr},
    {OCI_HTYPE_STMT, OCI_ATTR_PARAM_COUNT, AttrWidth::kUb4, get_param_count, nullptr},
    {OCI_HTYPE_STMT, OCI_ATTR_STMT_TYPE, AttrWidth::kUb2, get_stmt_type, nullptr},
    {OCI_HTYPE_STMT, OCI_ATTR_SQLFNCODE, AttrWidth::kUb2, get_sqlfncode, nullptr},
    {OCI_DTYPE_PARAM, OCI_ATTR_DATA_TYPE, AttrWidth::kUb2, get_param_data_type, set_param_data_type},
    {OCI_DTYPE_PARAM, OCI_ATTR_DATA_SIZE, AttrWidth::kUb2, get_param_data_size, nullptr},
    {OCI_DTYPE_PARAM, OCI_ATTR_DATA_SIZE, AttrWidth::kUb4, nullptr, set_param_data_size},
    {OCI_DTYPE_PARAM, OCI_ATTR_NAME, AttrWidth::kText, get_param_name, set_param_name},
    {OCI_DTYPE_PARAM, OCI_ATTR_DATEFORMAT, AttrWidth::kText, get_param_date_format, set_param_date_format},
    {OCI_DTYPE_PARAM, OCI_ATTR_PRECISION, AttrWidth::kUb2, get_param_precision, nullptr},
    {OCI_DTYPE_PARAM, OCI_ATTR_SCALE, AttrWidth::kUb1, get_param_scale, nullptr},
    {OCI_DTYPE_PARAM, OCI_ATTR_IS_NULL, AttrWidth::kUb1, get_param_is_null, nullptr},
    {OCI_DTYPE_PARAM, OCI_ATTR_CHARSET_FORM, AttrWidth::kUb1, get_param_charset_form, nullptr},
    {OCI_DTYPE_PARAM, OCI_ATTR_CHAR_USED, AttrWidth::kUb1, get_param_char_used, nullptr},
    {OCI_DTYPE_PARAM, OCI_ATTR_CHAR_SIZE, AttrWidth::kUb2, get_param_char_size, nullptr},
    {OCI_HTYPE_DEFINE, OCI_ATTR_CHARSET_FORM, AttrWidth::kUb1, get_define_form, set_define_form},
    {OCI_HTYPE_BIND, OCI_ATTR_CHARSET_FORM, AttrWidth::kUb1, get_bind_form, set_bind_form},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_NAME, AttrWidth::kText, get_ctx_text<&OCIDirPathCtx::name>,
     set_ctx_text<&OCIDirPathCtx::name>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_SUB_NAME, AttrWidth::kText, get_ctx_text<&OCIDirPathCtx::sub_name>,
     set_ctx_text<&OCIDirPathCtx::sub_name>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_SCHEMA_NAME, AttrWidth::kText, get_ctx_text<&OCIDirPathCtx::schema>,
     set_ctx_text<&OCIDirPathCtx::schema>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_DIRPATH_PARALLEL, AttrWidth::kUb1,
     get_ctx_number<ub1, &OCIDirPathCtx::parallel>, set_ctx_number<ub1, &OCIDirPathCtx::parallel>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_DIRPATH_NOLOG, AttrWidth::kUb1, get_ctx_number<ub1, &OCIDirPathCtx::nolog>,
     set_ctx_number<ub1, &OCIDirPathCtx::nolog>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_DIRPATH_NO_INDEX_ERRORS, AttrWidth::kUb1,
     get_ctx_number<ub1, &OCIDirPathCtx::no_index_errors>, set_ctx_number<ub1, &OCIDirPathCtx::no_index_errors>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_DIRPATH_SKIPINDEX_METHOD, AttrWidth::kUb1,
     get_ctx_number<ub1, &OCIDirPathCtx::skip_index_method>,
     set_ctx_number<ub1, &OCIDirPathCtx::skip_index_method>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_BUF_SIZE, AttrWidth::kUb4, get_ctx_number<ub4, &OCIDirPathCtx::buffer_size>,
     set_ctx_number<ub4, &OCIDirPathCtx::buffer_size>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_NUM_ROWS, AttrWidth::kUb4, get_ctx_number<ub4, &OCIDirPathCtx::rows>,
     set_ctx_number<ub4, &OCIDirPathCtx::rows>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_DIRPATH_DCACHE_SIZE, AttrWidth::kUb4,
     get_ctx_number<ub4, &OCIDirPathCtx::date_cache>, set_ctx_number<ub4, &OCIDirPathCtx::date_cache>},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_NUM_COLS, AttrWidth::kUb2, get_ctx_number<ub2, &OCIDirPathCtx::column_count>,
     set_ctx_columns},
    {OCI_HTYPE_DIRPATH_CTX, OCI_ATTR_LIST_COLUMNS, AttrWidth::kHandle, get_ctx_column_list, nullptr},
    {OCI_HTYPE_DIRPATH_COLUMN_ARRAY, OCI_ATTR_NUM_COLS, AttrWidth::kUb2, get_ca_columns, nullptr},
    {OCI_HTYPE_DIRPATH_COLUMN_ARRAY, OCI_ATTR_NUM_ROWS, AttrWidth::kUb4, get_ca_rows, nullptr},
    {OCI_HTYPE_DIRPATH_COLUMN_ARRAY, OCI_ATTR_ROW_COUNT, AttrWidth::kUb4, get_ca_row_count, nullptr},
    {OCI_HTYPE_DIRPATH_COLUMN_ARRAY, OCI_ATTR_COL_COUNT, AttrWidth::kUb2, get_ca_col_count, nullptr},
};

// The rule that reads (or, with for_set, writes) an attribute; an
// attribute may be written at another width than it is read.
const AttrRule* find_rule(ub4 handle_type, ub4 attr, bool for_set) {
    for (const AttrRule& rule : kRules) {
        if (rule.handle_type == handle_type && rule.attr == attr && (for_set ? rule.set != nullptr : rule.get != nullptr))
            return &rule;
    }
    return nullptr;
}

size_t number_width(AttrWidth width) {
    switch (width) {
        case AttrWidth::kUb1: return 1;
        case AttrWidth::kUb2: return 2;
        case AttrWidth::kUb4: return 4;
        case AttrWidth::kUb8: return 8;
        // Texts and handles have no numeric width. Both entry points deal with them in their own
        // cases and ask for a width only for numbers.
        default: return 0;
    }
}

// Copies into a variable of the exact width instead of casting the pointer, so the address need
// not be aligned and the result is right on either byte order. Widths other than 1, 2 and 4 are
// taken as 8.
uint64_t read_number(const void* from, size_t width) {
    switch (width) {
        case 1: { ub1 v; std::memcpy(&v, from, 1); return v; }
        case 2: { ub2 v; std::memcpy(&v, from, 2); return v; }
        case 4: { ub4 v; std::memcpy(&v, from, 4); return v; }
        default: { ub8 v; std::memcpy(&v, from, 8); return v; }
    }
}

// Keeps the low bytes of the value and touches just width bytes at the target, leaving the
// caller's neighbouring memory alone. The value 0x12345 at width 2 is stored as 0x2345.
void write_number(void* to, size_t width, uint64_t value) {
    switch (width) {
        case 1: { ub1 v = static_cast<ub1>(value); std::memcpy(to, &v, 1); break; }
        case 2: { ub2 v = static_cast<ub2>(value); std::memcpy(to, &v, 2); break; }
        case 4: { ub4 v = static_cast<ub4>(value); std::memcpy(to, &v, 4); break; }
        default: { ub8 v = value; std::memcpy(to, &v, 8); break; }
    }
}

}  // namespace

// Sets an attribute: texts with their byte length, handles as the value
// pointer itself, numbers by address (the rule gives the width).
ZELOCI_API sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                            OCIError* errhp) {
    return guarded([&]() -> sword {
        HandleHeader* target = registry_find(trgthndlp, trghndltyp);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!target || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        const AttrRule* rule = find_rule(trghndltyp, attrtype, true);
        if (!rule) return error_set(err, kOraIllegalAttribute);
        AttrValue value;
        switch (rule->width) {
            case AttrWidth::kText:
                if (!attributep && size > 0) return error_set(err, kOraIllegalAttribute);
                value.pointer = attributep ? attributep : "";
                value.length = attributep ? size : 0;
                break;
            case AttrWidth::kHandle:
                value.pointer = attributep;
                break;
            default:
                if (!attributep) return error_set(err, kOraIllegalAttribute);
                value.number = read_number(attributep, number_width(rule->width));
                break;
        }
        return rule->set(target, err, value);
    });
}

// Reads an attribute into *attributep at the rule's width; a text comes
// back as a pointer, with its byte length through sizep when given.
ZELOCI_API sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                            OCIError* errhp) {
    return guarded([&]() -> sword {
        HandleHeader* target = registry_find(trgthndlp, trghndltyp);
        OCIError* err = find_handle<OCIError>(errhp, OCI_HTYPE_ERROR);
        if (!target || !err) return OCI_INVALID_HANDLE;
        error_clear(err);
        const AttrRule* rule = find_rule(trghndltyp, attrtype, false);
        if (!rule || !attributep) return error_set(err, kOraIllegalAttribute);
        AttrValue value;
        sword status = rule->get(target, err, &value);
        if (status != OCI_SUCCESS) return status;
        switch (rule->width) {
            case AttrWidth::kText:
                *static_cast<const void**>(attributep) = value.pointer;
                if (sizep) *sizep = value.length;
                break;
            case AttrWidth::kHandle:
                *static_cast<const void**>(attributep) = value.pointer;
                break;
            default: {
                size_t width = number_width(rule->width);
                write_number(attributep, width, value.number);
                if (sizep) *sizep = static_cast<ub4>(width);
                break;
            }
        }
        return OCI_SUCCESS;
    });
}
