// The host's own formatter, through host_snprintf, the trace and log
// services and the UTF-16 formatted write.
#include <cstdint>
#include <cstring>
#include <functional>

#include "tests/host/host_fixture.h"

namespace {

// Each row wraps one formatting call in a lambda, because the argument lists differ in number and
// type, and the shared test checks the text, the returned length and the final NUL. The directives
// resemble those of printf but several behave differently, so the expected texts define the host's
// own rules. The remaining tests send the same kind of format through the trace and log services
// and through the platform's UTF-16 write, where capacity and results are counted in units.
struct FormatCase {
    const char* label;
    std::function<int32_t(char*, int32_t)> call;
    std::string expected;
};

class FormatterTest : public HostFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatterTest, WritesTheHostDirectives) {
    start();
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    int32_t n = GetParam().call(buffer, sizeof buffer);
    // The length is tested before the cast, since a negative result would otherwise become a huge
    // size.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), GetParam().expected);
    // The returned count leaves out the NUL that the next check finds right behind the text.
    EXPECT_EQ(n, static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(buffer[n], '\0');
}

// Gives %ld a 32-bit argument. The host must read it as 32 bits even where the platform's long has
// 64; the %d after it in that row shows that the next argument is still picked up correctly.
int32_t negative_five() { return -5; }

// %*s takes a count and a text and copies that many characters, so 3 with abcdef gives abc; in C
// the star would be a minimum width and print the whole text. %n writes a line break and uses no
// argument, where C would store a count through a pointer. %2z writes two blanks, also without an
// argument. A null text prints as nothing, and an unknown directive is copied as it stands.
INSTANTIATE_TEST_SUITE_P(
    Directives, FormatterTest,
    ::testing::Values(
        FormatCase{"counted_text", [](char* b, int32_t r) { return host_snprintf(b, r, "%*s", 3, "abcdef"); }, "abc"},
        FormatCase{"counted_text_between",
                   [](char* b, int32_t r) { return host_snprintf(b, r, "%s|%*s|", "x", 2, "yz!"); }, "x|yz|"},
        FormatCase{"counted_text_without_nul",
                   [](char* b, int32_t r) {
                       // Four characters with no NUL: the count must stop the reading, as a search
                       // for the end would run past the array.
                       static const char kNoNul[4] = {'T', 'A', 'B', '1'};
                       return host_snprintf(b, r, "UID=%*s;", 4, kNoNul);
                   },
                   "UID=TAB1;"},
        FormatCase{"long_is_32_bits",
                   [](char* b, int32_t r) { return host_snprintf(b, r, "%ld %d", negative_five(), 7); }, "-5 7"},
        FormatCase{"long_long", [](char* b, int32_t r) { return host_snprintf(b, r, "%lld", int64_t{-9000000000}); },
                   "-9000000000"},
        FormatCase{"long_long_width", [](char* b, int32_t r) { return host_snprintf(b, r, "%10lld", int64_t{42}); },
                   "        42"},
        FormatCase{"long_long_narrow_width",
                   [](char* b, int32_t r) { return host_snprintf(b, r, "%4lld", int64_t{123456}); }, "123456"},
        FormatCase{"unsigned_long_long", [](char* b, int32_t r) { return host_snprintf(b, r, "%llu", UINT64_MAX); },
                   "18446744073709551615"},
        FormatCase{"double_width_precision",
                   [](char* b, int32_t r) { return host_snprintf(b, r, "%10.6f", 3.14159265); }, "  3.141593"},
        FormatCase{"line_break_takes_no_value", [](char* b, int32_t r) { return host_snprintf(b, r, "%n%s", "a"); },
                   "\na"},
        FormatCase{"line_break_after", [](char* b, int32_t r) { return host_snprintf(b, r, "%s%n", "a"); }, "a\n"},
        FormatCase{"blanks_take_no_value", [](char* b, int32_t r) { return host_snprintf(b, r, "%2zOption %s", "X"); },
                   "  Option X"},
        FormatCase{"precision_bounds_a_text_without_nul",
                   [](char* b, int32_t r) {
                       // Here the precision is the bound, once written in the format as 2 and once
                       // passed as the argument 3, which is the full size of the array.
                       static const char kNoNul[3] = {'A', 'B', 'C'};
                       return host_snprintf(b, r, "%.2s|%.*s", kNoNul, 3, kNoNul);
                   },
                   "AB|ABC"},
        FormatCase{"percent", [](char* b, int32_t r) { return host_snprintf(b, r, "100%% %%d"); }, "100% %d"},
        FormatCase{"hex", [](char* b, int32_t r) { return host_snprintf(b, r, "%x %X %08X", 255, 255, 0xBEEF); },
                   "ff FF 0000BEEF"},
        FormatCase{"characters", [](char* b, int32_t r) { return host_snprintf(b, r, "%c%c", 'o', 'k'); }, "ok"},
        FormatCase{"unsigned", [](char* b, int32_t r) { return host_snprintf(b, r, "%u", 4000000000u); }, "4000000000"},
        FormatCase{"left_justified", [](char* b, int32_t r) { return host_snprintf(b, r, "%-5s|", "ab"); }, "ab   |"},
        FormatCase{"zero_padded_negative", [](char* b, int32_t r) { return host_snprintf(b, r, "%05d", -42); },
                   "-0042"},
        FormatCase{"null_text",
                   [](char* b, int32_t r) { return host_snprintf(b, r, "[%s]", static_cast<const char*>(nullptr)); },
                   "[]"},
        FormatCase{"unknown_directive_copied", [](char* b, int32_t r) { return host_snprintf(b, r, "%q"); }, "%q"},
        FormatCase{"version_text",
                   [](char* b, int32_t r) { return host_snprintf(b, r, "%d.%d.%d.%d.%d", 19, 3, 0, 0, 0); },
                   "19.3.0.0.0"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.label); });

TEST_F(FormatterTest, SnprintfNeverWritesPastRoom) {
    start();
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Room includes the NUL, so 5 leaves space for four characters. The result is the 4 written,
    // not the 8 that C's snprintf would report, so it cannot be used to measure a text.
    EXPECT_EQ(host_snprintf(buffer, 5, "%s", "abcdefgh"), 4);
    EXPECT_STREQ(buffer, "abcd");
    for (size_t i = 5; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#');
    // With no room there is not even space for a NUL; the buffer keeps its earlier text and the
    // result is 0.
    EXPECT_EQ(host_snprintf(buffer, 0, "%s", "abc"), 0);
    EXPECT_EQ(buffer[0], 'a') << "room 0 writes nothing";
}

TEST_F(FormatterTest, EachTraceAndLogCallIsOneEntry) {
    start();
    host_trace_printf("ORACLE: %s()", "orinit");
    host_trace_printf("ORACLE: Oracle client version %d.%d.%d.%d.%d found", 19, 3, 0, 0, 0);
    host_log_printf("%2zOption BL_SQLLDR_PATH is ignored.");
    // Trace and log are kept as separate lists in call order. The formats contain no line break,
    // so the entries are divided by call and not by the text.
    EXPECT_EQ(host_trace_lines(host),
              (std::vector<std::string>{"ORACLE: orinit()", "ORACLE: Oracle client version 19.3.0.0.0 found"}));
    EXPECT_EQ(host_log_lines(host), (std::vector<std::string>{"  Option BL_SQLLDR_PATH is ignored."}));
}

// The platform function takes a va_list, which can be built only inside a variadic function. The
// value arguments must follow out, the last named parameter, and va_end has to run before the
// return.
Status call_vformat(PlatformServices* ps, const char16_t* format, int32_t units, char16_t* destination,
                    int32_t capacity, int32_t* out, ...) {
    va_list values;
    va_start(values, out);
    Status s = ps->ops->vformat(ps, format, units, destination, capacity, out, values);
    va_end(values);
    return s;
}

TEST_F(FormatterTest, Utf16FormattedWrite) {
    start();
    char16_t text[100];
    int32_t units = -1;
    // 14 is the length of the format in units: five directives of two and four dots.
    ASSERT_EQ(call_vformat(platform(), u"%d.%d.%d.%d.%d", 14, text, 100, &units, 19, 3, 0, 0, 0), 0);
    EXPECT_EQ(std::u16string(text, units), u"19.3.0.0.0");
    char16_t small[4];
    EXPECT_NE(call_vformat(platform(), u"%d.%d.%d.%d.%d", 14, small, 4, &units, 19, 3, 0, 0, 0), 0);
    // A full destination is reported as a failure, but the units that fitted stay in place and are
    // counted: four of the ten, with no NUL among them.
    EXPECT_EQ(std::u16string(small, units), u"19.3");
}

}  // namespace
