// The library connection of a load (dbl_connect, dbl_session), the table
// name of its handles (dbl_set_table_name) and the existence test (dblet).
#include <cstring>

#include "backends/qbtblldr/load_internal.h"
#include "backends/shared/backend_records.h"
#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/option_indexes.h"
#include "engine/core/table_state.h"

namespace {

using TableFn = Status (*)(TableHandle* table);
constexpr char kPeriod = '.';

struct FieldText {
    const char* text;
    int32_t length;
};

// A field of the LoadOptions: up to a NUL, without trailing blanks.
FieldText field_text(const char* field, int32_t width) {
    const int32_t length = static_cast<int32_t>(strnlen(field, static_cast<size_t>(width)));
    return FieldText{field, trim_trailing_blanks(field, length)};
}

bool same_value(const OptionEntry& entry, const FieldText& field) {
    const OptionText* dbms = entry.has_value != 0 && entry.value != nullptr ? &entry.value->dbms : nullptr;
    const int32_t length = dbms != nullptr && dbms->text != nullptr ? dbms->length : 0;
    return length == field.length && (length == 0 || std::memcmp(dbms->text, field.text, static_cast<size_t>(length)) == 0);
}

// The field's bytes, untranscoded, as the entry's value for the DBMS; an
// empty field leaves the entry not given. A replaced password is wiped.
Status store_value(LoadContext* context, OptionEntry& entry, const FieldText& field, bool secret) {
    OptionText& dbms = entry.value->dbms;
    if (secret && dbms.text != nullptr) wipe_secret(dbms.text, static_cast<size_t>(dbms.size));
    if (field.length == 0) {
        entry.has_value = 0;
        return 0;
    }
    auto* text = static_cast<char*>(load_alloc(context, static_cast<size_t>(field.length) + 1));
    if (text == nullptr) return kStatusOutOfMemory;
    std::memcpy(text, field.text, static_cast<size_t>(field.length));
    dbms = OptionText{field.length, field.length + 1, text, context->allocator};
    entry.has_value = 1;
    return 0;
}

// Room for a text of length bytes in an OptionText, allocated once.
Status ensure_room(LoadContext* context, OptionText* text, int32_t room) {
    if (text->text != nullptr && text->size >= room) return 0;
    auto* block = static_cast<char*>(load_alloc(context, static_cast<size_t>(room)));
    if (block == nullptr) return kStatusOutOfMemory;
    *text = OptionText{0, room, block, context->allocator};
    return 0;
}

}  // namespace

Status dbl_connect(LoadContext* context) {
    LoadState* state = context->state;
    TableHandle* main = state->main;
    ConnectRequest* request = main->request;
    OptionEntry* lib = request->options->engine_table;
    const LoadOptions* o = context->options;
    const FieldText user = field_text(o->user, kLoadUserBytes);
    const FieldText password = field_text(o->password, kLoadPasswordBytes);
    const FieldText path = field_text(o->path, kLoadPathBytes);

    if (state->connected != 0) {
        if (same_value(lib[kLibUser], user) && same_value(lib[kLibPassword], password) &&
            same_value(lib[kLibPath], path))
            return 0;
        Status s = dbl_session(context, kSessionDisconnect);
        if (s != 0) return s;
    }
    Status s = store_value(context, lib[kLibUser], user, false);
    if (s == 0) s = store_value(context, lib[kLibPassword], password, true);
    if (s == 0) s = store_value(context, lib[kLibPath], path, false);
    if (s != 0) return s;

    request->connect_mode = kConnectModeOwnConnection;
    s = load_slot<GateConnectFn>(context, kSlotGateConnect)(request);
    if (s != 0) {
        state->connected = 0;
        return load_report(context, main, s);
    }
    state->connected = 1;
    s = load_slot<GateTableFn>(context, kSlotGateOpenStatement)(main);
    if (s != 0) return s;
    table_state(main)->flags |= kTableVerbatimName;
    return 0;
}

Status dbl_session(LoadContext* context, int32_t mode) {
    if (mode == kSessionConnect) return dbl_connect(context);
    if (mode != kSessionDisconnect) return 0;
    LoadState* state = context->state;
    // The APPEND handle's statement lives on this connection.
    Status s = dbl_release_append(context);
    if (s != 0) return s;
    s = load_slot<GateTableFn>(context, kSlotGateFreeStatement)(state->main);
    if (s != 0) return s;
    s = load_slot<GateConnectFn>(context, kSlotGateDisconnect)(state->main->request);
    if (s != 0) return load_report(context, state->main, s);
    state->connected = 0;
    return 0;
}

Status dbl_disconnect(LoadContext* context) { return dbl_session(context, kSessionDisconnect); }

Status dbl_release_append(LoadContext* context) {
    LoadState* state = context->state;
    TableHandle* append = state->append;
    if (append == nullptr) return 0;
    if (append->state != nullptr) {
        Status s = load_slot<GateTableFn>(context, kSlotGateCloseStatement)(append);
        if (s != 0) return s;
        s = load_slot<GateTableFn>(context, kSlotGateFreeStatement)(append);
        if (s != 0) return s;
    }
    // The map has an entry per described column, and one more.
    if (state->column_map != nullptr && append->columns != nullptr)
        load_free(context, state->column_map,
                  sizeof(int32_t) * static_cast<size_t>(append->columns->visible_count + 1));
    state->column_map = nullptr;
    load_slot<GateFreeTableHandleFn>(context, kSlotGateFreeTableHandle)(append);
    state->append = nullptr;
    state->append_laid_out = 0;
    return 0;
}

Status dbl_set_table_name(LoadContext* context, TableHandle* handle) {
    const EngineHandle engine = load_engine(context);
    const KeywordRecord blank = gate_keyword(engine, kKwBlank);
    const char* field = context->options->table;
    int32_t length = static_cast<int32_t>(strnlen(field, kLoadTableBytes));
    length = length_without_trailing(field, length, blank.length > 0 ? blank.text[0] : ' ');

    Status s = ensure_room(context, &handle->name_given, length + 1);
    if (s != 0) return s;
    std::memcpy(handle->name_given.text, field, static_cast<size_t>(length));
    handle->name_given.text[length] = '\0';
    handle->name_given.length = length;

    // Room for the whole name in quotes, should it need them.
    OptionText& dbms = handle->name_dbms;
    const int32_t room = 2 * length + 3;
    s = ensure_room(context, &dbms, room);
    if (s != 0) return s;
    dbms.length = dbms.size - 1;
    const auto dbms_encoding = static_cast<int32_t>(engine_word32(engine, kPropertyDbmsEncoding));
    int32_t aux = 0;
    s = host_transcode(field, length, module_host_kernel()->encoding.host_encoding, dbms.text, &dbms.length,
                       dbms_encoding, &aux);
    if (s != 0) {
        // The name as given stands in for a name that does not transcode.
        std::memcpy(dbms.text, field, static_cast<size_t>(length));
        dbms.length = length;
    }
    // A name with a period goes into SQL as it is; one that is not a
    // well-formed qualified name is quoted whole, so that it cannot add SQL
    // of its own.
    if (find_byte(dbms.text, dbms.length, kPeriod) >= 0 && !backend_name_well_formed(dbms.text, dbms.length)) {
        const int32_t size = 2 * dbms.length + 3;
        auto* quoted = static_cast<char*>(load_alloc(context, static_cast<size_t>(size)));
        if (quoted == nullptr) return kStatusOutOfMemory;
        const int32_t written = backend_quote_whole_name(dbms.text, dbms.length, quoted, size);
        load_free(context, dbms.text, static_cast<size_t>(dbms.size));
        dbms = OptionText{written, size, quoted, context->allocator};
    }
    dbms.text[dbms.length] = '\0';
    return 0;
}

Status dblet(LoadContext* context) {
    if (trace_entry_on()) host_trace_printf("ORACLE: dblet()");
    Status s = load_ready(context);
    if (s == 0) s = dbl_connect(context);
    TableHandle* main = s == 0 ? context->state->main : nullptr;
    if (s == 0) s = dbl_set_table_name(context, main);
    if (s == 0) s = load_slot<TableFn>(context, kSlotOrqall)(main);
    if (s != 0) return s;
    if (load_slot<TableFn>(context, kSlotOrprep)(main) != 0) return 0;
    if (context->append != 0) return 0;
    host_msg_set_inserts(1, main->name_given.text, main->name_given.length + 1);
    return kStatusLoadTableExists;
}
