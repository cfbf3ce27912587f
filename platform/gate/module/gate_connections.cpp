// Connection numbers of an engine's libraries and the sharing of open
// connections. A library that may share (not an own connection, not
// CONNECTION=UNIQUE) takes the number of an open connection whose record
// connection_matches accepts; the connection is logged off when its last
// library leaves. Only the task thread connects, but the table is guarded
// anyway because the module serves every engine of the process.
#include <array>
#include <cstring>
#include <map>
#include <mutex>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "engine/core/option_indexes.h"
#include "platform/gate/module/gate_connect_services.h"
#include "platform/gate/module/gate_state.h"

namespace {

struct ConnectionUse {
    int32_t users = 0;           // libraries on this connection number
    bool shareable = false;      // its first library allowed sharing
    SqlFunctionMap* map = nullptr;
};
using EngineUses = std::array<ConnectionUse, kGateConnectionSlots>;

std::mutex g_uses_lock;
std::map<EngineHandle, EngineUses>& uses() {
    static std::map<EngineHandle, EngineUses> m;
    return m;
}

using OrconFn = Status (*)(ConnectRequest*);
using MatchesFn = int32_t (*)(ConnectRequest*, ConnectionRecord**);

bool option_text_is(const OptionEntry* e, const char* word) {
    if (e == nullptr || e->has_value == 0 || e->value == nullptr) return false;
    const OptionText& t = e->value->given;
    return equal_collated(t.text, t.length, word, static_cast<int32_t>(std::strlen(word))) != 0;
}

bool may_share(const ConnectRequest* request) {
    if (request->connect_mode == kConnectModeOwnConnection) return false;
    const OptionSet* o = request->options;
    const OptionEntry* sharing =
        o != nullptr && o->common_table != nullptr ? &o->common_table[kComLibConnectionSharing] : nullptr;
    return !option_text_is(sharing, "UNIQUE");
}

// A connection is offered to other libraries only while its function map
// holds the engine's built-in rows: rows of ALL or of an external list live
// in the first library's pool, which may go before the connection does.
bool map_is_builtin(ConnectRequest* request) {
    char library[kFunctionListLibraryBytes] = {};
    char member[kFunctionListMemberBytes] = {};
    SqlFunctionsRequest r{};
    std::memcpy(r.engine_name, "ORACLE", 6);
    r.engine_name_length = 6;
    r.options = request->options;
    r.option_index = kLibSqlFunctions;
    r.library = library;
    r.member = member;
    return gate_sql_functions_setting(&r) != 0;
}

}  // namespace

void gate_connections_reset(EngineHandle engine) {
    std::lock_guard<std::mutex> hold(g_uses_lock);
    uses()[engine] = EngineUses{};
}

Status gate_init_connect_request(EngineHandle, HostPool* pool, DbmsErrorBlock* block) {
    auto* message = static_cast<char*>(pool_alloc(pool, kDbmsMessageBytes, kPoolZeroFill));
    if (message == nullptr) return kStatusOutOfMemory;
    std::memset(message, 0, kDbmsMessageBytes);
    *block = DbmsErrorBlock{};
    block->message = message;
    return 0;
}

Status gate_connect(ConnectRequest* request) {
    EngineHandle engine = request->engine;
    GateEngineState* state = gate_state(engine);
    if (state == nullptr) return kStatusUnknownRequest;
    if (request->connection != nullptr) return 0;
    bool share = may_share(request);
    // A library that shares with no other has a connection of its own.
    if (!share) request->connect_mode = kConnectModeOwnConnection;
    auto matches = engine_slot_fn<MatchesFn>(engine, kSlotConnectionMatches);

    int32_t number = -1;
    {
        std::lock_guard<std::mutex> hold(g_uses_lock);
        EngineUses& table = uses()[engine];
        for (int32_t n = 0; share && n < kGateConnectionSlots; ++n) {
            auto** cell = reinterpret_cast<ConnectionRecord**>(&state->connection_cells[n]);
            if (table[n].users == 0 || !table[n].shareable || *cell == nullptr) continue;
            if (matches(request, cell) != 1) continue;
            ++table[n].users;
            request->connection_number = n;
            request->connection = *cell;
            request->function_map = table[n].map;
            return 0;
        }
        for (int32_t n = 0; n < kGateConnectionSlots && number < 0; ++n)
            if (table[n].users == 0 && state->connection_cells[n] == nullptr) number = n;
        if (number < 0) {
            host_log_printf("ZELGATE: no connection number is free");
            return kGateStatusNoConnectionNumber;
        }
        table[number] = ConnectionUse{1, share && map_is_builtin(request), nullptr};
    }
    request->connection_number = number;
    Status s = engine_slot_fn<OrconFn>(engine, kSlotOrcon)(request);

    std::lock_guard<std::mutex> hold(g_uses_lock);
    ConnectionUse& use = uses()[engine][number];
    // A failure after the logon leaves the connection open and registered:
    // it keeps its number so that gate_disconnect can log it off.
    if (state->connection_cells[number] == nullptr) {
        use = ConnectionUse{};
    } else {
        use.map = request->function_map;
    }
    return s;
}

Status gate_disconnect(ConnectRequest* request) {
    EngineHandle engine = request->engine;
    GateEngineState* state = gate_state(engine);
    int32_t n = request->connection_number;
    if (state == nullptr || n < 0 || n >= kGateConnectionSlots) return 0;
    {
        std::lock_guard<std::mutex> hold(g_uses_lock);
        ConnectionUse& use = uses()[engine][n];
        if (use.users == 0 || request->connection == nullptr) return 0;
        if (use.users > 1) {
            --use.users;
            request->connection = nullptr;
            request->function_map = nullptr;
            return 0;
        }
    }
    Status s = engine_slot_fn<OrconFn>(engine, kSlotOrdcon)(request);
    if (s == 0) {
        std::lock_guard<std::mutex> hold(g_uses_lock);
        uses()[engine][n] = ConnectionUse{};
    }
    return s;
}
