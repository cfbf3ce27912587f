// Engine initialisation: capability header, property block, globals,
// keyword table, built-in function rows and the values read from the
// environment and the host's options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/engine_globals.h"
#include "engine/core/gate_services.h"
#include "engine/read/pipeline_switch.h"
#include "tests/support/host_fixture.h"

namespace {

// The tests set the host's options and environment first, start an engine, and then read back what
// initialisation left in the vector's words and slots and in the globals. Table-driven tests call
// restart after each case, because these values are read at start and need a new engine to change.
// The keyword checks walk the whole table through keyword_views, and the last test fills function
// rows without any engine.
class EngineInitTest : public HostTest {
protected:
    // Naming the client module keeps these tests independent of which client version is installed.
    void SetUp() override { config.environment["ZEL_BRIDGE_ORACLE_LOWER_IMAGE"] = "qbcli12"; }
    // Looked up at each call, since restart replaces the engine and a kept pointer would go stale.
    // It is null for an engine without a client layer.
    EngineGlobals* globals() { return engine_globals(engine.engine); }
    void restart() {
        TearDown();
        engine = SuiteEngine{};
    }
};

TEST_F(EngineInitTest, RereadExposureTokenCountsOnlyAsTheWholeValue) {
    // The token is matched without regard to case, but neither a longer value nor a prefix counts:
    // with ONX at the end, or cut after REREAD, the field keeps 92 instead of 29.
    struct Case {
        std::optional<std::string> debug;
        uint16_t field;
    } const cases[] = {
        {std::nullopt, 92},
        {"DBMS_REREAD_EXPOSURE_ON", 29},
        {"dbms_Reread_Exposure_on", 29},
        {"DBMS_REREAD_EXPOSURE_ONX", 92},
        {"DBMS_REREAD", 92},
        {"", 92},
    };
    for (const Case& c : cases) {
        config.options["DEBUG"] = c.debug;
        start_engine();
        EXPECT_EQ(engine_word16(engine.engine, 0x08), c.field) << (c.debug ? *c.debug : "(unset)");
        restart();
    }
}

TEST_F(EngineInitTest, CapabilityHeaderIdentityAndPropertyBlock) {
    start_engine();
    EngineHandle e = engine.engine;
    const uint8_t* base = engine_vector_base(e);
    EXPECT_EQ(engine_word16(e, 0x00), 2135);
    EXPECT_EQ(engine_word16(e, 0x0E), 0x4903);
    EXPECT_EQ(engine_word16(e, 0x2E), 0x7FFF);
    EXPECT_EQ(engine_word32(e, 0x38), 0x7FFFFFFFu);
    EXPECT_EQ(engine_word32(e, 0x4C), 0x7FFFFFFFu);
    EXPECT_EQ(std::memcmp(base + 88, "EORA", 4), 0);
    // Compared as 16 raw bytes, because the name is followed by a NUL and then nine blanks, and a
    // string comparison would stop at the NUL. The word at 132 follows directly (116 + 16) and
    // holds 6, the number of letters before the NUL.
    EXPECT_EQ(std::memcmp(base + 116, "ORACLE\0         ", 16), 0);
    EXPECT_EQ(engine_word32(e, 132), 6u);
    EXPECT_EQ(engine_word32(e, 0xAA0), 1u);
    EXPECT_EQ(engine_word32(e, 0xAB0), 4896u);
    EXPECT_EQ(engine_word32(e, 0xAD4), 70400u);
    // The mask demands that 0x2000 is set and that 0x20, 0x2 and 0x1 are clear; other bits of the
    // word are left open.
    EXPECT_EQ(engine_word32(e, 0xAFC) & 0x2023u, 0x2000u);
    EXPECT_EQ(engine_word32(e, 0xB14), 0xFFFFFFFFu);
    EXPECT_EQ(engine_word32(e, 0xB18), 0xFFFFFFFFu);
    EXPECT_EQ(engine_word32(e, 0xB5C) & 0x2u, 0x2u);
    EXPECT_EQ(engine_word32(e, 0xB80), 3u);
    // The words ZELGATE keeps survive initialisation.
    EXPECT_EQ(engine_word32(e, kPropertyInitialSqlBufferSize), 1024u);
    EXPECT_NE(engine_word32(e, kPropertyDbmsEncoding), 0u);
    EXPECT_EQ(engine_slot_u32(e, kSlotSqlStatementCounter), 1u);
    // An assertion that stops the test, since the lines below dereference the globals.
    ASSERT_NE(globals(), nullptr);
    EXPECT_NE(globals()->ddmmyy_format, nullptr);
    // The globals and the vector slot must hold the same handle, not two formats of equal content.
    EXPECT_EQ(globals()->datetime_format, engine_slot(e, kSlotDatetimeFormatHandle));
    EXPECT_EQ(globals()->time_format, engine_slot(e, kSlotTimeFormatHandle));
    EXPECT_EQ(globals()->read_ahead_switch, 1);
    EXPECT_NE(globals()->cli_ops.ops[kCliOpConnect], nullptr);
    EXPECT_EQ(globals()->cli_ops.ops[kCliOpUnwritten], nullptr);
}

TEST_F(EngineInitTest, WithoutClientLayerInitialisationStopsAfterThePropertyBlock) {
    start_engine(/*no_client=*/true);
    EngineHandle e = engine.engine;
    EXPECT_EQ(globals(), nullptr);
    EXPECT_EQ(engine_word16(e, 0x00), 2135);
    EXPECT_EQ(engine_word32(e, 0xAA0), 1u);
    // A full start leaves 0xFFFFFFFF here, 3 at 0xB80 and 1 in the statement counter. Zeros in all
    // three show that initialisation stopped before them, while the header word and 0xAA0 above
    // are already filled.
    EXPECT_EQ(engine_word32(e, 0xB14), 0u);
    EXPECT_EQ(engine_word32(e, 0xB80), 0u);
    EXPECT_EQ(engine_slot_u32(e, kSlotSqlStatementCounter), 0u);
}

TEST_F(EngineInitTest, ByteWidthsFromTheEnvironment) {
    // The server flag records that the variable was given, not that it was usable: "x" and "-2"
    // give width 0 and still set it. Without a client variable the width comes from the host
    // encoding: 1 for Windows-1252, 4 for UTF-8, 2 for Shift-JIS. A given client width of 3
    // replaces that and drops the fixed-width flag as well.
    struct Case {
        std::optional<std::string> server, client;
        int32_t host_encoding;
        int32_t server_width, client_width;
        uint32_t flags;
    } const cases[] = {
        {"4", std::nullopt, kEncodingWindows1252, 4, 1, kWidthServerFromEnv | kWidthHostFixed},
        {"x", std::nullopt, kEncodingWindows1252, 0, 1, kWidthServerFromEnv | kWidthHostFixed},
        {"-2", std::nullopt, kEncodingWindows1252, 0, 1, kWidthServerFromEnv | kWidthHostFixed},
        {std::nullopt, std::nullopt, kEncodingUtf8, 1, 4, 0},
        {std::nullopt, std::nullopt, kEncodingShiftJis, 1, 2, 0},
        {std::nullopt, "3", kEncodingWindows1252, 1, 3, kWidthClientFromEnv},
        // A client width of 0 would divide later: it counts as not given.
        {std::nullopt, "0", kEncodingUtf8, 1, 4, 0},
    };
    for (const Case& c : cases) {
        config.environment["DBSERVER_MAX_BYTES"] = c.server;
        config.environment["DBCLIENT_MAX_BYTES"] = c.client;
        config.host_encoding = c.host_encoding;
        start_engine();
        std::string label = (c.server ? *c.server : "-") + "/" + (c.client ? *c.client : "-");
        EXPECT_EQ(globals()->server_bytes_per_char, c.server_width) << label;
        EXPECT_EQ(globals()->client_bytes_per_char, c.client_width) << label;
        // The whole word is compared, so an extra flag fails the case just as a missing one does.
        EXPECT_EQ(globals()->width_flags, c.flags) << label;
        restart();
    }
}

TEST_F(EngineInitTest, ProcessorCountAndReadAheadSwitch) {
    // A fractional processor count is cut, not rounded: "2.9" gives 2. When the option lookup
    // fails, the count is 1 even though the option holds "8". Pipeline words are accepted in mixed
    // case, numbers such as -8 and 500 pass through unchanged, and an unknown word like "abc"
    // gives the same 0 as an unset variable.
    struct Case {
        std::optional<std::string> cpucount;
        bool fails;
        std::optional<std::string> pipeline;
        int32_t processors;
        int32_t code;
    } const cases[] = {
        {"2.9", false, std::nullopt, 2, 0},
        {"8", true, "off", 1, kPipelineOff},
        {"4", false, "On", 4, kPipelineOn},
        {"4", false, "PLX_SIMULATED_PIPELINEREAD_NOJW", 4, kPipelineSimulated},
        {"4", false, "DEVELOPMENT_TEST_MODE", 4, kPipelineDevelopmentTest},
        {"4", false, "-8", 4, -8},
        {"4", false, "500", 4, 500},
        {"4", false, "abc", 4, 0},
        {"4", false, "", 4, 0},
    };
    for (const Case& c : cases) {
        config.options["CPUCOUNT"] = c.cpucount;
        // The failure is removed again for the other cases, otherwise the second case's entry
        // would also spoil the third.
        if (c.fails) config.option_failures["CPUCOUNT"] = kStatusUnknownRequest;
        else config.option_failures.erase("CPUCOUNT");
        config.environment["ZEL_BRIDGE_PIPELINEREAD"] = c.pipeline;
        start_engine();
        std::string label = c.pipeline ? *c.pipeline : "(unset)";
        EXPECT_EQ(globals()->processor_count, c.processors) << label;
        EXPECT_EQ(globals()->pipelined_read_code, c.code) << label;
        restart();
    }
}

// Every keyword entry, with its plain text.
struct KeywordView {
    // Points into the engine's own table, so a view is valid only until that engine ends. Read it
    // with the length, which counts bytes.
    const char* text;
    int32_t length;
    // The size of the keyword's array in the table, taken in the macro while the array type is
    // still known; from the pointer above it could not be recovered.
    size_t area;
    const char* word;
};
// The table is taken by reference because the views point into it; a copy would be gone when they
// are read.
std::vector<KeywordView> keyword_views(const SqlKeywordTable& t) {
    std::vector<KeywordView> out;
#define ZEL_VIEW(member, word) out.push_back({t.member.text, t.member.length, sizeof t.member.text, word});
    // The keyword list expands the macro once per entry, so a keyword added there is checked
    // without changing these tests.
    ZEL_SQL_KEYWORDS(ZEL_VIEW)
#undef ZEL_VIEW
    return out;
}

TEST_F(EngineInitTest, KeywordTableInASingleByteDbmsEncoding) {
    start_engine();
    for (const KeywordView& k : keyword_views(globals()->keywords)) {
        EXPECT_EQ(k.length, static_cast<int32_t>(std::strlen(k.word))) << k.word;
        EXPECT_EQ(std::string(k.text, k.length), k.word);
        EXPECT_EQ(k.area % 4, 0u);
        // Room for two bytes per character is required even in a single-byte encoding, because the
        // same areas hold the UTF-16 form. The 11 characters of union_all need 22 bytes, and with
        // the multiple-of-four rule at least 24.
        EXPECT_GE(k.area, 2 * std::strlen(k.word));
    }
    EXPECT_EQ(globals()->keywords.union_all.length, 11);
}

TEST_F(EngineInitTest, KeywordTableInUtf16FitsEveryArea) {
    config.options["DBMSENCODING"] = "utf-16le";
    start_engine();
    for (const KeywordView& k : keyword_views(globals()->keywords)) {
        if (std::strcmp(k.word, "@") == 0) continue;  // transcoded for the host's at-sign target
        // Lengths count bytes, not characters: "OWNER " has six characters and becomes 12 bytes
        // here.
        EXPECT_EQ(k.length, 2 * static_cast<int32_t>(std::strlen(k.word))) << k.word;
        EXPECT_LE(static_cast<size_t>(k.length), k.area) << k.word;
        // In little-endian order the letter comes first and its zero byte second; the doubled
        // length alone would not show the byte order.
        EXPECT_EQ(k.text[0], k.word[0]);
        EXPECT_EQ(k.text[1], 0) << k.word;
    }
}

TEST_F(EngineInitTest, KeywordTranscodeFailures) {
    // A failed transcode is tolerated only for a multi-byte host, but running out of memory ends
    // the start there too. Both failures come back as the keyword status, not as the status that
    // caused them.
    struct Case {
        int32_t host_encoding;
        Status failure;
        Status expected;
    } const cases[] = {
        {kEncodingWindows1252, kStatusTranscodeFailed, kStatusKeywordTranscode},
        {kEncodingShiftJis, kStatusOutOfMemory, kStatusKeywordTranscode},
        {kEncodingShiftJis, kStatusTranscodeFailed, 0},  // multi-byte host: the plain word is used
    };
    for (const Case& c : cases) {
        config.host_encoding = c.host_encoding;
        config.transcode_fail_at = 3;
        config.transcode_fail_status = c.failure;
        start_host();
        // Started directly, because the returned status is what the test examines and some of the
        // cases must fail.
        Status s = suite_engine_start(host, &engine);
        EXPECT_EQ(s, c.expected) << std::hex << static_cast<uint32_t>(c.failure);
        if (s == 0) {
            EXPECT_EQ(std::string(globals()->keywords.owner.text, globals()->keywords.owner.length), "OWNER ");
        } else {
            host_status_text(host, s);
            HostCounters counters = host_counters(host);
            // The failure comes in the middle of initialisation, so the pools and both modules
            // already taken must be given back.
            EXPECT_EQ(counters.pools_alive, 0);
            EXPECT_EQ(host_module_load_count(host, "qbcli12"), host_module_unload_count(host, "qbcli12"));
            EXPECT_EQ(host_module_load_count(host, "zelgate"), host_module_unload_count(host, "zelgate"));
        }
        restart();
    }
}

TEST_F(EngineInitTest, BuiltinFunctionRows) {
    start_engine();
    const SqlFunctionMapRow* rows = globals()->builtin_functions;
    ASSERT_NE(rows, nullptr);
    // In the filled part a row's identity equals its index.
    for (int i = 0; i < kSqlBuiltinRowsFilled; ++i) EXPECT_EQ(rows[i].identity, i);
    for (int i = kSqlBuiltinRowsFilled; i < kSqlBuiltinRowCapacity; ++i) {
        SqlFunctionMapRow zero{};
        // Unused rows must be zero in every byte, so the whole structure is compared instead of
        // single fields.
        EXPECT_EQ(std::memcmp(&rows[i], &zero, sizeof zero), 0) << "row " << i;
    }
    auto text = [](const char* p, int32_t n) { return std::string(p, n); };
    struct Case {
        int row;
        const char* suite;
        const char* oracle;
        uint64_t bits;
        // In these cases special is 1 where several suite functions share one Oracle name: LOG10
        // and LOG2 both map to LOG, SECOND and DTEXTYEAR both to EXTRACT. The name alone therefore
        // does not tell them apart.
        int32_t special;
    } const cases[] = {
        {7, "DATETIME", "SYSDATE", 0x1, 0}, {10, "LOG", "LN", 0, 0},       {11, "LOG10", "LOG", 0, 1},
        {12, "LOG2", "LOG", 0, 1},          {24, "STRIP", "TRIM", 0, 0},   {27, "STD", "STDDEV_SAMP", 0x2, 0},
        {29, "COALESCE", "COALESCE", 0, 0}, {35, "SECOND", "EXTRACT", 0, 1}, {38, "DTEXTYEAR", "EXTRACT", 0, 1},
    };
    for (const Case& c : cases) {
        const SqlFunctionMapRow& r = rows[c.row];
        EXPECT_EQ(text(r.suite_name, r.suite_length), c.suite);
        EXPECT_EQ(text(r.oracle_text, r.oracle_length), c.oracle) << c.suite;
        EXPECT_EQ(r.bits, c.bits) << c.suite;
        EXPECT_EQ(r.special, c.special) << c.suite;
        EXPECT_EQ(r.zero, 0u);
    }
}

TEST(FunctionRows, ExtendedRowsKeepTheirIdentitiesWherePlaced) {
    SqlFunctionMapRow rows[kSqlBuiltinRowCapacity] = {};
    add_base_functions(0, rows);
    add_extended_functions(kSqlBaseFunctionCount, rows);
    // The extended rows go in directly after the base rows, but their identities count from 39, so
    // the row at offset 7 has identity 46.
    for (int i = 0; i < kSqlExtendedFunctionCount; ++i) EXPECT_EQ(rows[kSqlBaseFunctionCount + i].identity, 39 + i);
    const SqlFunctionMapRow& trim = rows[kSqlBaseFunctionCount + 7];
    EXPECT_EQ(std::string(trim.suite_name, trim.suite_length), "TRIM");
    // TRIM becomes RTRIM, while Oracle's own TRIM belongs to STRIP in the base rows; the two must
    // not be swapped.
    EXPECT_EQ(std::string(trim.oracle_text, trim.oracle_length), "RTRIM");
    const SqlFunctionMapRow& date = rows[kSqlBaseFunctionCount + 1];
    // The Oracle text can be a whole expression and not just a function name.
    EXPECT_EQ(std::string(date.oracle_text, date.oracle_length), "TRUNC(SYSDATE)");
    EXPECT_EQ(date.bits, 0x9u);
}

}  // namespace
