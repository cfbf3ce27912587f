// orkwin: transcodes the engine's fixed SQL words into the DBMS encoding once.
#include <cstring>

#include "common/host_calls.h"
#include "common/trace.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_init.h"
#include "engine/core/gate_services.h"

namespace {

// One entry: the area may take twice the word's length; a multi-byte host
// falls back to the plain word unless the transcoder ran out of memory.
template <size_t Chars>
Status transcode_entry(SqlKeyword<Chars>& entry, const char (&word)[Chars], int32_t source, int32_t destination) {
    HostKernel* k = module_host_kernel();
    constexpr int32_t plain = SqlKeyword<Chars>::kPlainLength;
    static_assert(sizeof(entry.text) >= 2 * plain);
    // The length goes in as the room available and comes back as the bytes written. A word with a
    // plain length of 6 offers 12 bytes.
    entry.length = 2 * plain;
    Status s = host_transcode(word, plain, source, entry.text, &entry.length, destination, nullptr);
    if (s == 0) return 0;
    // The failed call may have left part of its output behind, so the area is cleared before the
    // plain word goes in. Running out of memory is never hidden by this fallback.
    if (k->multi_byte != 0 && !status_same(s, static_cast<uint32_t>(kStatusOutOfMemory))) {
        std::memset(entry.text, 0, sizeof entry.text);
        std::memcpy(entry.text, word, plain);
        entry.length = plain;
        return 0;
    }
    return kStatusKeywordTranscode;
}

}  // namespace

// Reads the DBMS encoding at the time of the call, so that property must be set first; a later
// change does not reach words already transcoded.
Status orkwin(EngineHandle engine) {
    if (trace_entry_on()) host_trace_printf("ORACLE: orkwin()");
    HostKernel* k = module_host_kernel();
    SqlKeywordTable& table = engine_globals(engine)->keywords;
    const int32_t dbms = static_cast<int32_t>(engine_word32(engine, kPropertyDbmsEncoding));
    const int32_t builtin = k->encoding.builtin_text_encoding;
    Status s = 0;
// Expands to one guarded step for each word, so the first failure skips the rest and is returned.
// The at sign alone has its own pair of encodings; the member's name selects it.
#define ZEL_TRANSCODE_KEYWORD(member, word)                                                      \
    if (s == 0) {                                                                                \
        if (std::strcmp(#member, "at_sign") == 0)                                                     \
            s = transcode_entry(table.member, word, kEncodingUsAscii, k->encoding.at_sign_target); \
        else                                                                                     \
            s = transcode_entry(table.member, word, builtin, dbms);                              \
    }
    ZEL_SQL_KEYWORDS(ZEL_TRANSCODE_KEYWORD)
#undef ZEL_TRANSCODE_KEYWORD
    return s;
}
