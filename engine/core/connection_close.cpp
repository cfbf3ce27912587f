// ordcon: logs a library's connection off and frees its records;
// connection_matches: whether an open connection can serve a library;
// get_connection_path: the PATH text.
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "common/trace.h"
#include "engine/core/connection_callbacks.h"
#include "engine/core/connection_common.h"
#include "engine/core/connection_lock.h"
#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "engine/core/option_access.h"
#include "engine/core/option_indexes.h"

namespace {

constexpr uint32_t kFreeMapFlags = 0;

// A text of the comparison: absent, or present with its bytes.
struct Compared {
    bool present;
    const char* text;
    int32_t length;
};

// An option without a value becomes present but empty, never absent. from_copy differs: a null
// copy is absent. An unset option therefore equals an empty copy in the record but not a missing
// one.
Compared from_option(const OptionEntry* entry) {
    const OptionText* t = option_dbms_text(entry);
    if (t == nullptr || t->text == nullptr || t->length <= 0) return {true, "", 0};
    return {true, t->text, t->length};
}

Compared from_copy(const OptionText* copy) {
    if (copy == nullptr) return {false, nullptr, 0};
    return {true, copy->text != nullptr ? copy->text : "", copy->text != nullptr ? copy->length : 0};
}

// Two absent texts match, and an absent text never matches a present one, not even an empty one.
bool same_folded(const Compared& a, const Compared& b) {
    if (a.present != b.present) return false;
    if (!a.present) return true;
    return equal_collated(a.text, a.length, b.text, b.length) != 0;
}

// A password matches only byte for byte: one in another letter case must
// never reuse a session that was logged on with the other.
bool same_bytes(const Compared& a, const Compared& b) {
    if (a.present != b.present) return false;
    if (!a.present) return true;
    // The length test comes first, so memcmp reads no further than either text, and two empty
    // texts match without a read.
    return a.length == b.length && (a.length == 0 || std::memcmp(a.text, b.text, static_cast<size_t>(a.length)) == 0);
}

}  // namespace

// Works in a fixed order: find the record, log off under the connection lock, trace, wipe and
// free, then clear the pointers. Nothing is freed until the logoff has succeeded.
Status ordcon(ConnectRequest* request) {
    if (trace_entry_on()) host_trace_printf("ORACLE:  ordcon");
    EngineHandle engine = request->engine;
    ConnectionRecord** cell = connection_cell(engine, request->connection_number);
    // The slot table's cell wins, and the request's own pointer serves only when the cell is
    // missing or empty. With neither there is nothing to close and the answer is 0, so a repeated
    // call does no harm.
    ConnectionRecord* record = cell != nullptr && *cell != nullptr ? *cell : request->connection;
    if (record == nullptr) return 0;

    connection_lock_enter(engine, record);
    int32_t r = host_cli<CliDisconnectFn>(kCliSlotDisconnect)(&record->client);
    // Leaves the lock before the result is tested, so the error path releases it too.
    connection_lock_leave(engine, record);
    if (r != 0) {
        request->error.native_code = r;
        Status s = engine_slot_fn<GateFormatDbmsErrorFn>(engine, kSlotGateFormatDbmsError)(engine, &request->error);
        // If formatting the message fails, that status is returned in place of
        // kStatusLogoffFailed.
        if (s != 0) return s;
        host_msg_set_inserts(1, request->error.formatted, request->error.formatted_length);
        return kStatusLogoffFailed;
    }
    if (trace_dbms_on()) {
        host_trace_printf("ORACLE: Successfully disconnected.");
        if (record->user != nullptr && record->user->length > 0) host_trace_printf("ORACLE: USER=%s", record->user->text);
        if (record->path != nullptr && record->path->length > 0) host_trace_printf("ORACLE: PATH=%s", record->path->text);
    }
    // The trace lines above read the record's texts, so they must run before this call. The size
    // is computed from the record before the wipe erases it.
    connection_record_discard(engine, record, connection_record_bytes(record));
    if (request->function_map != nullptr)
        free_record(engine_pool(engine), request->function_map, sizeof(SqlFunctionMap), kFreeMapFlags);
    request->function_map = nullptr;
    // Both pointers to the freed record are cleared, so that a later call cannot reach it.
    if (cell != nullptr) *cell = nullptr;
    request->connection = nullptr;
    return 0;
}

// Any single difference answers 0, and 1 needs every comparison to pass.
int32_t connection_matches(ConnectRequest* request, ConnectionRecord** cell) {
    if (request == nullptr || cell == nullptr || *cell == nullptr) return 0;
    const ConnectionRecord* record = *cell;
    const OptionSet* o = request->options;
    if (!same_folded(from_option(engine_option(o, kLibUser)), from_copy(record->user))) return 0;
    if (!same_bytes(from_option(engine_option(o, kLibPassword)), from_copy(record->password))) return 0;
    if (!same_folded(from_option(engine_option(o, kLibPath)), from_copy(record->path))) return 0;
    // With kConnectFlagAlternate set, the SQL functions option is left out of the comparison.
    if ((request->connect_flags & kConnectFlagAlternate) == 0 &&
        !same_folded(from_option(engine_option(o, kLibSqlFunctions)), from_copy(record->sql_functions)))
        return 0;
    const OptionEntry* encoding = common_option(o, kComLibClientEncoding);
    // Here an option that was not given stays absent, so it matches only a record without an
    // encoding copy.
    Compared library_encoding = option_given(encoding) ? from_option(encoding) : Compared{false, nullptr, 0};
    if (!same_folded(library_encoding, from_copy(record->client_encoding))) return 0;
    return 1;
}

// Lends a pointer into the option's own storage, so the caller must not free it. Without a value
// it gives null and length 0.
Status get_connection_path(OptionSet* options, const char** text, int32_t* length) {
    const OptionText* path = option_dbms_text(engine_option(options, kLibPath));
    *text = path != nullptr ? path->text : nullptr;
    *length = path != nullptr && path->text != nullptr ? path->length : 0;
    return 0;
}
