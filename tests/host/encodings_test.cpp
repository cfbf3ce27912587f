// Transcoding, the fault knob's exact out-of-memory code, case folding in
// single- and multi-byte host encodings, encoding names and the platform's
// encoding services.
#include <cstring>

#include "tests/host/host_fixture.h"

namespace {

// Text is pushed through the host's converters and case services, and bytes, lengths and status
// codes are compared with known encodings. The default fixture runs a single-byte Windows-1252
// host, while MultiByteTest switches to Shift-JIS before the start, so the same folding calls are
// seen under both rules. Settings in config are made before start(). Lengths are often both input
// and output: the room on entry, the bytes written on return.
struct TranscodeCase {
    const char* label;
    int32_t from;
    std::string text;
    int32_t to;
    Status status;
    // Held as a string with its own length because a UTF-16 result contains zero bytes; a plain
    // literal would end at the first one.
    std::string expected;
};

class TranscodeTest : public HostFixture, public ::testing::WithParamInterface<TranscodeCase> {};

TEST_P(TranscodeTest, ConvertsOrFailsWithoutTheMemoryCode) {
    const TranscodeCase& c = GetParam();
    start();
    char out[64];
    std::memset(out, '#', sizeof out);
    // Half of the real buffer is offered as room, so the row with 33 characters must fail although
    // the array could hold it.
    int32_t length = 32;
    Status s = host_transcode(c.text.data(), static_cast<int32_t>(c.text.size()), c.from, out, &length, c.to, nullptr);
    EXPECT_EQ(s, c.status) << std::hex << s;
    if (c.status == 0) {
        EXPECT_EQ(std::string(out, length), c.expected);
    } else {
        // An ordinary conversion failure must stay distinct from running out of memory, and it
        // must report that no bytes were produced.
        EXPECT_NE(s, kStatusOutOfMemory);
        EXPECT_EQ(length, 0);
    }
}

// Byte 0x80 in Windows-1252 is U+20AC, which is E2 82 AC in UTF-8. Latin-1 has no euro sign, so
// the way back fails instead of substituting a character. Shift-JIS 0x5C and 0x7E stay backslash
// and tilde; some tables turn them into a yen sign and an overline. Too little room and an unknown
// encoding each have their own status, apart from the general failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscodeTest,
    ::testing::Values(
        TranscodeCase{"euro_1252_to_utf8", kEncodingWindows1252, "\x80", kEncodingUtf8, 0, "\xE2\x82\xAC"},
        TranscodeCase{"latin1_to_utf16", kEncodingLatin1, "\xE9", kEncodingUtf16le, 0, std::string("\xE9\x00", 2)},
        TranscodeCase{"utf8_to_1252", kEncodingUtf8, "\xC3\xA9", kEncodingWindows1252, 0, "\xE9"},
        TranscodeCase{"at_sign_from_ascii", kEncodingUsAscii, "@", kEncodingUtf8, 0, "@"},
        TranscodeCase{"keyword_keeps_blanks", kEncodingWindows1252, " UNION ALL ", kEncodingUtf8, 0, " UNION ALL "},
        TranscodeCase{"shift_jis_to_utf8", kEncodingShiftJis, "\x82\xA0", kEncodingUtf8, 0, "\xE3\x81\x82"},
        TranscodeCase{"utf8_to_shift_jis", kEncodingUtf8, "\xE3\x81\x82", kEncodingShiftJis, 0, "\x82\xA0"},
        TranscodeCase{"shift_jis_ascii_stays", kEncodingShiftJis, "a\\b~", kEncodingUtf8, 0, "a\\b~"},
        TranscodeCase{"euro_has_no_latin1", kEncodingUtf8, "\xE2\x82\xAC", kEncodingLatin1, kStatusTranscodeFailed, ""},
        TranscodeCase{"undefined_1252_byte", kEncodingWindows1252, "\x81", kEncodingUtf8, kStatusTranscodeFailed, ""},
        TranscodeCase{"ascii_is_seven_bits", kEncodingUsAscii, "\xE9", kEncodingUtf8, kStatusTranscodeFailed, ""},
        TranscodeCase{"cut_utf8", kEncodingUtf8, "\xC3", kEncodingLatin1, kStatusTranscodeFailed, ""},
        TranscodeCase{"no_room", kEncodingUtf8, std::string(33, 'x'), kEncodingLatin1, kStatusTranscodeNoRoom, ""},
        TranscodeCase{"unknown_encoding", 999, "x", kEncodingUtf8, kStatusNoSuchEncoding, ""}),
    [](const ::testing::TestParamInfo<TranscodeCase>& info) { return std::string(info.param.label); });

class EncodingTest : public HostFixture {};

TEST_F(EncodingTest, FaultKnobGivesExactlyTheOutOfMemoryCode) {
    // Conversions are counted from 1, and without the repeat setting just this one fails: the
    // first and third calls succeed.
    config.transcode_fail_at = 2;
    config.transcode_fail_status = status_from_bits(0x80000803u);
    start();
    char out[8];
    int32_t length = 8;
    EXPECT_EQ(host_transcode("A", 1, kEncodingUsAscii, out, &length, kEncodingUtf8, nullptr), 0);
    // The previous call left its byte count here, so the room must be set again before each
    // conversion.
    length = 8;
    EXPECT_EQ(static_cast<uint32_t>(host_transcode("A", 1, kEncodingUsAscii, out, &length, kEncodingUtf8, nullptr)),
              0x80000803u);
    length = 8;
    EXPECT_EQ(host_transcode("A", 1, kEncodingUsAscii, out, &length, kEncodingUtf8, nullptr), 0);
    // The call that was made to fail is counted as well.
    EXPECT_EQ(host_counters(host).transcodes, 3);
}

TEST_F(EncodingTest, FaultKnobRepeatsWithAnotherStatus) {
    config.transcode_fail_at = 1;
    // With repeat on, failure starts at the given call and continues; starting at 1, none of the
    // three calls gets through.
    config.transcode_fail_repeat = true;
    config.transcode_fail_status = kStatusTranscodeFailed;
    start();
    char out[8];
    for (int i = 0; i < 3; ++i) {
        int32_t length = 8;
        EXPECT_EQ(host_transcode("A", 1, kEncodingUsAscii, out, &length, kEncodingUtf8, nullptr),
                  kStatusTranscodeFailed);
    }
}

TEST_F(EncodingTest, SingleByteHostFoldsAccentedLetters) {
    start();
    EXPECT_EQ(kernel()->multi_byte, 0);
    EXPECT_EQ(kernel()->case_fold[static_cast<uint8_t>('a')], 'A');
    EXPECT_EQ(kernel()->case_fold[0xE9], 0xC9);
    // 0xF7 is the division sign. Subtracting 0x20, as works for 0xE9, would turn it into the
    // multiplication sign 0xD7, so the table must leave it alone.
    EXPECT_EQ(kernel()->case_fold[0xF7], 0xF7);
    // The literal is split after \xDF because the following e is a hex digit and would be taken
    // into the escape. 0xDF has no single-byte capital and stays, while 0xFF and 0x9A have theirs
    // at 0x9F and 0x8A, which no fixed offset gives.
    char text[] = "stra\xDF" "e \xE9lan \xFF \x9A";
    host_upcase(text, static_cast<int32_t>(std::strlen(text)));
    EXPECT_STREQ(text, "STRA\xDF" "E \xC9LAN \x9F \x8A");
}

class MultiByteTest : public HostFixture {
protected:
    // The encoding has to be chosen before the host starts. Since the start happens here, tests on
    // this fixture do not call start() themselves.
    void SetUp() override {
        config.host_encoding = kEncodingShiftJis;
        start();
    }
};

TEST_F(MultiByteTest, UpcaseLeavesBytesInsideCharactersAlone) {
    EXPECT_EQ(kernel()->multi_byte, 1);
    // 0x82 0x61 is one character whose second byte is the code of 'a'.
    char text[] = "a\x82\x61z";
    host_upcase(text, 4);
    // Folding byte by byte would change 0x61 to 0x41 and so produce a different character; the
    // outer letters show that folding still resumes after the pair.
    EXPECT_EQ(std::string(text, 4), "A\x82\x61Z");
    EXPECT_EQ(kernel()->case_fold[0xE9], 0xE9) << "no single-byte accents in a multi-byte encoding";
}

TEST_F(MultiByteTest, ComparesFollowTheCollatedRules) {
    struct CompareCase {
        std::string a;
        std::string b;
        int32_t compare;
        int32_t equal;
    };
    // The compare result is the position of the first difference, counted from 1, with a minus
    // sign when the first text sorts lower. AB against ABC gives -3, because the shorter text
    // counts as blank-padded and a blank sorts below C. For the same reason trailing blanks do not
    // matter to compare, but the equality call needs equal lengths and returns 0 for them.
    const CompareCase cases[] = {
        {"abc", "ABC", 0, 1},
        {"abc", "ABC  ", 0, 0},
        {"AB", "ABC", -3, 0},
        {"ABD", "abc", 3, 0},
        {"\x82\x61", "\x82\x41", 2, 0},  // second bytes are not letters
        {"\x82\x61", "\x82\x61", 0, 1},
        {"", "", 0, 1},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(host_mbcs_compare_nocase(c.a.data(), static_cast<int32_t>(c.a.size()), c.b.data(),
                                           static_cast<int32_t>(c.b.size()), 0),
                  c.compare)
            << c.a << " / " << c.b;
        EXPECT_EQ(host_mbcs_equal_nocase(c.a.data(), static_cast<int32_t>(c.a.size()), c.b.data(),
                                         static_cast<int32_t>(c.b.size())),
                  c.equal)
            << c.a << " / " << c.b;
    }
}

TEST_F(EncodingTest, LookupByNameAndMode) {
    start();
    struct LookupCase {
        const char* name;
        int32_t mode;
        int32_t id;
    };
    // Mode 2 knows names such as wlatin1 but not the Oracle ones, which mode 0 resolves: AL32UTF8
    // gives 0 in the first and UTF-8 in the second. 0 is the answer for an unknown name.
    const LookupCase cases[] = {{"wlatin1", 2, kEncodingWindows1252}, {"WLATIN1", 2, kEncodingWindows1252},
                                {"latin1", 2, kEncodingLatin1},       {"utf-8", 2, kEncodingUtf8},
                                {"shift-jis", 2, kEncodingShiftJis},  {"us-ascii", 2, kEncodingUsAscii},
                                {"AL32UTF8", 2, 0},                   {"AL32UTF8", 0, kEncodingUtf8},
                                {"WE8MSWIN1252", 0, kEncodingWindows1252}, {"JA16SJIS", 0, kEncodingShiftJis},
                                {"klingon", 0, 0}};
    for (const LookupCase& c : cases) EXPECT_EQ(host_encoding_lookup(c.name, c.mode), c.id) << c.name;
}

TEST_F(EncodingTest, OracleNamesAndEncodingInformation) {
    start();
    PlatformServices* ps = platform();
    struct NameCase {
        int32_t id;
        std::u16string name;
        int8_t bytes;
        uint8_t fixed;
    };
    // The byte count is the size of the longest character for UTF-8 and Shift-JIS, whose
    // characters vary in length and so are not marked fixed.
    const NameCase cases[] = {{kEncodingUtf8, u"AL32UTF8", 4, 0},        {kEncodingLatin1, u"WE8ISO8859P1", 1, 1},
                              {kEncodingWindows1252, u"WE8MSWIN1252", 1, 1}, {kEncodingUtf16le, u"AL16UTF16", 2, 1},
                              {kEncodingUsAscii, u"US7ASCII", 1, 1},       {kEncodingShiftJis, u"JA16SJIS", 2, 0}};
    for (const NameCase& c : cases) {
        char16_t name[50];
        int32_t units = 0;
        ASSERT_EQ(ps->ops->encoding_oracle_name(ps, c.id, name, 50, &units), 0) << c.id;
        EXPECT_EQ(std::u16string(name, units), c.name);
        HostEncodingInfo info{};
        ASSERT_EQ(ps->ops->encoding_info(ps, c.id, &info), 0);
        EXPECT_EQ(info.bytes_per_char, c.bytes) << c.id;
        EXPECT_EQ(info.fixed_width, c.fixed) << c.id;
    }
    char16_t name[50];
    int32_t units = 0;
    EXPECT_EQ(static_cast<uint32_t>(ps->ops->encoding_oracle_name(ps, 999, name, 50, &units)), 0x803FE809u);
    HostEncodingInfo info{};
    EXPECT_NE(ps->ops->encoding_info(ps, 999, &info), 0);
}

TEST_F(EncodingTest, TranscoderAndTextConversions) {
    start();
    PlatformServices* ps = platform();
    HostUtf16Transcoder* t = nullptr;
    ASSERT_EQ(ps->ops->transcoder_open(ps, kernel()->encoding.host_encoding, &t), 0);
    char out[100];
    int32_t bytes = 0;
    ASSERT_EQ(ps->ops->transcoder_run(t, u"19.3.0.0.0", 10, out, 100, &bytes), 0);
    // The buffer was not cleared, so this string compare also proves that a NUL was written; the
    // count of 10 leaves it out.
    EXPECT_STREQ(out, "19.3.0.0.0");
    EXPECT_EQ(bytes, 10);
    ps->ops->transcoder_close(t);
    EXPECT_NE(ps->ops->transcoder_open(ps, 999, &t), 0);

    ASSERT_EQ(ps->ops->utf16_to_single_byte(ps, u"AL32UTF8", 8, out, 100, &bytes), 0);
    EXPECT_STREQ(out, "AL32UTF8");

    int32_t units = 0;
    // A null destination with capacity 0 asks just for the size, so a caller can allocate and then
    // call again with the same text.
    ASSERT_EQ(ps->ops->host_text_to_utf16(ps, "\xE9\x80", 2, nullptr, 0, &units), 0) << "measures";
    EXPECT_EQ(units, 2);
    char16_t wide[4];
    ASSERT_EQ(ps->ops->host_text_to_utf16(ps, "\xE9\x80", 2, wide, 4, &units), 0);
    // One byte became one unit each, but 0x80 turned into 0x20AC, so the bytes cannot simply be
    // widened.
    EXPECT_EQ(std::u16string(wide, units), std::u16string({char16_t(0xE9), char16_t(0x20AC)}));
    ASSERT_EQ(ps->ops->utf16_to_host_text(ps, wide, units, nullptr, 0, &bytes), 0);
    EXPECT_EQ(bytes, 2);
}

TEST_F(EncodingTest, EncodingRecordAndItsConverters) {
    start();
    const HostEncodingRecord& e = kernel()->encoding;
    // With the default setup these ids all name the same encoding as the host.
    for (int32_t id : {e.host_encoding, e.builtin_text_encoding, e.at_sign_target, e.stored_descriptor_encoding,
                       e.dbms_connection_encoding}) {
        EXPECT_EQ(id, kEncodingWindows1252);
    }
    char16_t wide[8];
    int32_t out = 0;
    ASSERT_EQ(e.to_utf16("DRIVER", 6, wide, 10000, &out), 0);
    // These converters count UTF-16 in bytes, unlike the platform calls above, which count units:
    // six letters are 12 bytes, and 12 is passed back in for the return trip.
    EXPECT_EQ(out, 12);
    EXPECT_EQ(std::u16string(wide, 6), u"DRIVER");
    char back[8];
    ASSERT_EQ(e.from_utf16(wide, 12, back, 8, &out), 0);
    EXPECT_EQ(std::string(back, out), "DRIVER");
    // One byte short of the 12 needed, so the call must fail.
    EXPECT_NE(e.to_utf16("DRIVER", 6, wide, 11, &out), 0) << "room in bytes is respected";
}

TEST_F(EncodingTest, CaseMappingOfUnitsAbove127) {
    start();
    PlatformServices* ps = platform();
    struct CaseCase {
        char16_t lower;
        char16_t upper;
    };
    // The pairs lie at different distances: 0x20 for 0xE9, 1 for 0x101, and 0xFF maps upward to
    // 0x178. Even among neighbours the capital may be even (0x100) or odd (0x139), so neither an
    // offset nor a parity rule would do.
    const CaseCase cases[] = {{0xE9, 0xC9}, {0x3B1, 0x391}, {0x430, 0x410}, {0x101, 0x100}, {0x13A, 0x139},
                              {0xFF, 0x178}, {0xFF41, 0xFF21}};
    for (const CaseCase& c : cases) {
        EXPECT_EQ(ps->ops->map_case(ps, c.lower, 1), c.upper) << std::hex << int(c.lower);
        EXPECT_EQ(ps->ops->map_case(ps, c.upper, 0), c.lower) << std::hex << int(c.upper);
    }
    // An ideograph has no case and must come back unchanged.
    EXPECT_EQ(ps->ops->map_case(ps, 0x4E00, 1), 0x4E00);
}

}  // namespace
