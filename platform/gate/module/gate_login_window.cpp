// The login window. The stand-in shows nothing: each showing takes the next
// answer of the host's login script (user, password, path, confirm or
// cancel), and a script that is used up cancels, so that a retry loop ends.
// What was typed stays in the window's buffers and in the options; it never
// reaches a log or trace line.
#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "platform/gate/module/gate_connect_services.h"

namespace {

// Room of a DBMS form: no encoding takes more than four bytes for one byte
// of the host's.
constexpr int32_t kTranscodeGrowth = 4;
constexpr int32_t kWidestField = 1000;

LoginWindowField* field_of(void* window, int32_t field) {
    if (window == nullptr || field < 0 || field >= kLoginFieldCount) return nullptr;
    return &static_cast<LoginWindow*>(window)->fields[field];
}

char* zeroed_buffer(HostPool* pool, int32_t size) {
    auto* p = static_cast<char*>(pool_alloc(pool, static_cast<size_t>(size), kPoolZeroFill));
    if (p != nullptr) std::memset(p, 0, static_cast<size_t>(size));
    return p;
}

// Writes an answer into a field: the text typed (cut at the field's width)
// and what the window showed of it (stars for a hidden field).
void type_into(LoginWindowField* f, const char* answer, size_t answer_size) {
    size_t n = strnlen(answer, answer_size);
    size_t room = static_cast<size_t>(f->value_size - 1);
    if (n > room) n = room;
    std::memset(f->value, 0, static_cast<size_t>(f->value_size));
    std::memcpy(f->value, answer, n);
    std::memset(f->second, 0, static_cast<size_t>(f->second_size));
    size_t shown = n < static_cast<size_t>(f->second_size - 1) ? n : static_cast<size_t>(f->second_size - 1);
    if (f->echo != 0) {
        std::memset(f->second, f->echo, shown);
    } else {
        std::memcpy(f->second, answer, shown);
    }
}

// An OptionText of the set's pool holding the text in the DBMS encoding; in
// a multi-byte host encoding a failure other than memory keeps the bytes.
Status dbms_copy(OptionSet* set, EngineHandle engine, const char* text, int32_t length, OptionText* out) {
    const HostKernel* kernel = module_host_kernel();
    int32_t host = kernel->encoding.host_encoding;
    int32_t dbms = engine != nullptr ? static_cast<int32_t>(engine_word32(engine, kPropertyDbmsEncoding)) : host;
    int32_t size = dbms == host ? length + 1 : length * kTranscodeGrowth + 1;
    char* buffer = zeroed_buffer(set->pool, size);
    if (buffer == nullptr) return kStatusOutOfMemory;
    int32_t written = length;
    if (dbms == host) {
        std::memcpy(buffer, text, static_cast<size_t>(length));
    } else {
        written = size - 1;
        Status s = host_transcode(text, length, host, buffer, &written, dbms, nullptr);
        if (s != 0) {
            if (kernel->multi_byte == 0 || status_same(s, static_cast<uint32_t>(kStatusOutOfMemory))) {
                pool_free(set->pool, buffer, size, 0);
                return s;
            }
            std::memcpy(buffer, text, static_cast<size_t>(length));
            written = length;
        }
    }
    buffer[written] = '\0';
    *out = OptionText{written, size, buffer, set->pool};
    return 0;
}

// A credential's old texts are wiped before the entry takes the new ones.
void wipe_value(OptionValue* value) {
    for (OptionText* t : {&value->given, &value->dbms, &value->second_given, &value->second_dbms})
        if (t->text != nullptr && t->size > 0) wipe_secret(t->text, static_cast<size_t>(t->size));
}

}  // namespace

Status gate_prompt_define_field(void* window, int32_t field, OptionSet* options, int32_t entry, HostPool* pool) {
    LoginWindowField* f = field_of(window, field);
    if (f == nullptr || options == nullptr || options->engine_table == nullptr || entry < 0 ||
        entry >= options->engine_count || f->width <= 0 || f->width > kWidestField || pool == nullptr)
        return kGateStatusLoginFieldInvalid;
    f->value_size = f->width + 1;
    f->second_size = f->width + 1;
    f->value = zeroed_buffer(pool, f->value_size);
    f->second = zeroed_buffer(pool, f->second_size);
    if (f->value == nullptr || f->second == nullptr) return kStatusOutOfMemory;
    return 0;
}

Status gate_prompt_show(HostPool*, void (*)(), const KeywordRecord* title, void* window, int32_t field_count) {
    if (window == nullptr || title == nullptr || field_count != kLoginFieldCount) return kGateStatusLoginFieldInvalid;
    for (int32_t i = 0; i < kLoginFieldCount; ++i) {
        const LoginWindowField* f = field_of(window, i);
        if (f->value == nullptr || f->second == nullptr || f->value_size <= 0 || f->second_size <= 0)
            return kGateStatusLoginFieldInvalid;
    }
    HostLoginAnswer answer{};
    Status s = host_entry<HostLoginAnswerNextFn>(kVecStandIn, kSvcLoginAnswerNext)(&answer);
    Status result = kPromptCancelled;
    if (s == 0 && answer.action == kLoginConfirm) {
        type_into(field_of(window, kLoginFieldUser), answer.user, sizeof answer.user);
        type_into(field_of(window, kLoginFieldPassword), answer.password, sizeof answer.password);
        type_into(field_of(window, kLoginFieldPath), answer.path, sizeof answer.path);
        result = kPromptConfirmed;
    }
    wipe_secret(&answer, sizeof answer);
    return result;
}

Status gate_prompt_get_field(void* window, int32_t field, OptionSet* options, int32_t entry, EngineHandle engine,
                             void*) {
    LoginWindowField* f = field_of(window, field);
    if (f == nullptr || f->value == nullptr || options == nullptr || options->engine_table == nullptr || entry < 0 ||
        entry >= options->engine_count)
        return kGateStatusLoginFieldInvalid;
    OptionEntry* e = &options->engine_table[entry];
    auto length = static_cast<int32_t>(strnlen(f->value, static_cast<size_t>(f->value_size)));
    auto* value = static_cast<OptionValue*>(pool_alloc(options->pool, sizeof(OptionValue), kPoolZeroFill));
    if (value == nullptr) return kStatusOutOfMemory;
    std::memset(value, 0, sizeof *value);
    char* given = zeroed_buffer(options->pool, length + 1);
    if (given == nullptr) return kStatusOutOfMemory;
    std::memcpy(given, f->value, static_cast<size_t>(length));
    value->given = OptionText{length, length + 1, given, options->pool};
    Status s = dbms_copy(options, engine, given, length, &value->dbms);
    if (s != 0) {
        wipe_secret(given, static_cast<size_t>(length) + 1);
        return s;
    }
    if (e->value != nullptr && e->kind == kOptionKindCredential) wipe_value(e->value);
    e->value = value;
    e->has_value = 1;
    e->user_given = 1;
    e->defaulted = 0;
    e->parser_flags &= ~kParserQuotingBits;
    return 0;
}
