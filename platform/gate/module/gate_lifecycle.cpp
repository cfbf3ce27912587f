// Life-cycle, section, error and connection-information services.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/core/option_records.h"
#include "platform/gate/module/gate_services_impl.h"
#include "platform/gate/module/gate_state.h"

namespace {

// Small services for an engine's life cycle, its critical sections and the texts it shows.
// Sections are process-wide mutexes found by code, created on first use and kept. Error texts and
// the product title are stored in the engine's gate state and handed out as pointers, so they are
// valid only while that state lives. The options text goes into the caller's own block instead.
std::mutex& section_mutex(int32_t code) {
    static std::mutex guard;
    static std::map<int32_t, std::mutex> sections;
    std::lock_guard<std::mutex> hold(guard);
    // The reference outlives the guard because std::map does not move its elements when others are
    // added, and no section is ever erased.
    return sections[code];
}

}  // namespace

Status gate_set_properties(EngineHandle, uint32_t*) { return 0; }
Status gate_init_step(EngineHandle) { return 0; }

Status gate_term(EngineHandle engine) {
    // Texts handed out from this state must no longer be in use.
    gate_state_destroy(engine);
    return 0;
}

Status gate_section_enter(int32_t code, EngineHandle, int32_t) {
    // The mutex stays locked after the return, until the same thread leaves with the same code.
    // The engine is ignored, so equal codes exclude each other across engines, and a thread must
    // not enter a code it already holds.
    section_mutex(code).lock();
    return 0;
}

Status gate_section_leave(int32_t code, EngineHandle, int32_t) {
    section_mutex(code).unlock();
    return 0;
}

// The DBMS text: a copy of the client layer's message, or "ORA-nnnnn" when the
// message is empty; its length counts the NUL, as message inserts do.
Status gate_format_dbms_error(EngineHandle engine, DbmsErrorBlock* block) {
    GateEngineState* state = gate_state(engine);
    if (state == nullptr) return kStatusOutOfMemory;
    // One text is kept per block address; formatting the same block again replaces it, and the
    // earlier pointer must not be used.
    std::string& text = state->formatted_errors[block];
    if (block->message != nullptr && block->message_length > 0) {
        size_t n = strnlen(block->message, static_cast<size_t>(kDbmsMessageBytes));
        text.assign(block->message, n);
    } else {
        char code[32];
        // The native code is expected to be negative: -942 gives "ORA-00942", with a reported
        // length of 10.
        std::snprintf(code, sizeof code, "ORA-%05d", -block->native_code);
        text = code;
    }
    block->formatted = text.data();
    block->formatted_length = static_cast<int32_t>(text.size()) + 1;
    return 0;
}

Status gate_report_dbms_error(EngineHandle, void*, DbmsErrorBlock*, Status status) {
    if (status != 0) host_msg_issue(0, status);
    return 0;
}

Status gate_product_title(EngineHandle engine, const char* title, ConnectionInfoRecord* record) {
    GateEngineState* state = gate_state(engine);
    if (state == nullptr) return kStatusOutOfMemory;
    state->product_title = title;
    // Unlike the error text's length, this one does not count the NUL.
    record->number = static_cast<int32_t>(state->product_title.size());
    record->answer_block = state->product_title.data();
    return 0;
}

Status gate_connection_info(ConnectionInfoRecord* record, void* request, EngineHandle) {
    auto* r = static_cast<ConnectRequest*>(request);
    // A null request reports 0, which is also a valid connection number.
    record->number = r != nullptr ? r->connection_number : 0;
    return 0;
}

// The options text of a library: every option written by the user, with the
// password masked.
Status gate_options_text(EngineHandle, OptionSet* options, int32_t, char* block, int32_t size, int32_t* length) {
    int32_t used = 0;
    block[0] = '\0';
    const OptionEntry* tables[2] = {options->engine_table, options->common_table};
    const int32_t counts[2] = {options->engine_count, options->common_count};
    for (int t = 0; t < 2; ++t) {
        if (tables[t] == nullptr) continue;
        for (int32_t i = 0; i < counts[t]; ++i) {
            const OptionEntry& e = tables[t][i];
            if (e.user_given == 0 || e.value == nullptr || e.names[0] == nullptr) continue;
            bool secret = false;
            // Every name of the option is tested, so an alias containing PASS or PW is enough to
            // mask the value.
            for (int n = 0; n < e.name_count && n < kOptionMaxNames; ++n)
                if (e.names[n] != nullptr && (std::strstr(e.names[n], "PASS") != nullptr ||
                                              std::strstr(e.names[n], "PW") != nullptr))
                    secret = true;
            const char* value = secret ? "XXXXXXXX" : e.value->given.text;
            // The mask has a fixed length, so it does not show how long the real value is.
            int32_t value_length = secret ? 8 : e.value->given.length;
            if (value == nullptr) value_length = 0;
            // The value is printed by its length and needs no NUL. "USER=SCOTT" brings used to 10;
            // " PASSWORD=XXXXXXXX" adds 18, blank included, for 28.
            int n = std::snprintf(block + used, static_cast<size_t>(size - used), "%s%s=%.*s", used > 0 ? " " : "",
                                  e.names[0], value_length, value != nullptr ? value : "");
            if (n < 0 || used + n >= size) break;
            used += n;
        }
    }
    *length = used;
    return 0;
}
