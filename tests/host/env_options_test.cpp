// Environment variables and system options: set-but-empty is not absent,
// long values are cut to the buffer, options report their true length.
#include <cstring>
#include <optional>
#include <thread>

#include "tests/host/host_fixture.h"

namespace {

// Settings reach the host in two ways: through config before start(), or through the host_set_
// calls on a running host, and the tests then read them back with the engine's own calls. An empty
// optional stands for not set, and an empty string for set without text. The two services report
// length differently: the environment call gives what was copied, the option call gives the full
// length of the value.
struct EnvCase {
    const char* label;
    std::optional<std::string> value;
    // The room told to the service, smaller than the real buffer so that bytes beyond it can be
    // checked.
    int32_t size;
    int32_t found;
    std::string copied;
};

class EnvTest : public HostFixture, public ::testing::WithParamInterface<EnvCase> {};

TEST_P(EnvTest, FindsCopiesAndReportsTheCopiedLength) {
    const EnvCase& c = GetParam();
    config.environment["ZEL_TEST_VARIABLE"] = c.value;
    start();
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    // Starts at -1 so that a length of 0 for the unset variable must have been written by the
    // call.
    int32_t length = -1;
    int32_t found = host_getenv("ZEL_TEST_VARIABLE", 17, buffer, c.size, &length);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(length, static_cast<int32_t>(c.copied.size()));
    EXPECT_EQ(std::string(buffer, c.copied.size()), c.copied);
    // Nothing is written past the buffer's size.
    for (size_t i = static_cast<size_t>(c.size); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i;
}

// Ten characters in a buffer of 4 give ABCD and length 4, so the result does not reveal that the
// value was cut. A one-byte buffer is filled by the value itself, which leaves no room for a NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvTest,
    ::testing::Values(EnvCase{"value", std::string("qbcli11"), 30, 1, "qbcli11"},
                      EnvCase{"set_but_empty", std::string(""), 30, 1, ""},
                      EnvCase{"longer_than_buffer", std::string("ABCDEFGHIJ"), 4, 1, "ABCD"},
                      EnvCase{"one_byte_buffer_still_says_set", std::string("x"), 1, 1, "x"},
                      EnvCase{"unset", std::nullopt, 30, 0, ""}),
    [](const ::testing::TestParamInfo<EnvCase>& info) { return std::string(info.param.label); });

TEST_F(EnvTest, OverrideUnsetHidesTheProcessEnvironment) {
    // An empty optional masks a variable that the real process normally has, instead of falling
    // through to it. This is a plain TEST_F on a parameterised fixture, so GetParam() must not be
    // used here.
    config.environment["PATH"] = std::nullopt;
    start();
    char buffer[8];
    int32_t length = -1;
    EXPECT_EQ(host_getenv("PATH", 4, buffer, sizeof buffer, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(EnvTest, ChangedBetweenCallsThroughTheDriver) {
    start();
    // The host is already running, so the new value has to show at the very next call; an answer
    // kept from an earlier call would break the second half.
    host_set_env(host, "ZEL_TEST_VARIABLE", std::string("ON"));
    char buffer[8];
    int32_t length = 0;
    EXPECT_EQ(host_getenv("ZEL_TEST_VARIABLE", 17, buffer, sizeof buffer, &length), 1);
    EXPECT_EQ(std::string(buffer, length), "ON");
    host_set_env(host, "ZEL_TEST_VARIABLE", std::nullopt);
    EXPECT_EQ(host_getenv("ZEL_TEST_VARIABLE", 17, buffer, sizeof buffer, &length), 0);
}

struct OptionCase {
    const char* label;
    std::optional<std::string> value;
    int32_t size;
    Status status;
    // Full length of the stored value, which may be larger than the room given.
    int32_t length;
    std::string copied;
};

class OptionTest : public HostFixture, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTest, CopiesAtMostSizeAndReportsTheTrueLength) {
    const OptionCase& c = GetParam();
    config.options["DEBUG"] = c.value;
    start();
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    // A copy, because the call takes the room from it and writes the true length back.
    int32_t size = c.size;
    Status s = host_option_get("DEBUG", 5, 0, 0, 0, buffer, &size, 0, kernel()->current_task->io_context);
    EXPECT_TRUE(status_same(s, static_cast<uint32_t>(c.status))) << std::hex << s;
    if (c.status == 0) {
        EXPECT_EQ(size, c.length);
        EXPECT_EQ(std::string(buffer, c.copied.size()), c.copied);
    }
    // The check starts right behind the copied text, not at the end of the room, so even a
    // terminating NUL would be caught. When the option is not set, this covers the whole buffer.
    for (size_t i = c.copied.size(); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i;
}

// DBMS_SELECTED has 13 characters. With room for 11 the call succeeds, copies DBMS_SELECT and
// returns 13, and a length above the room is how a caller learns that the value was cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionTest,
    ::testing::Values(OptionCase{"fits", std::string("DBMS_SELECT"), 23, 0, 11, "DBMS_SELECT"},
                      OptionCase{"short_buffer_true_length", std::string("DBMS_SELECTED"), 11, 0, 13, "DBMS_SELECT"},
                      OptionCase{"exact_size_no_nul", std::string("ABC"), 3, 0, 3, "ABC"},
                      OptionCase{"set_but_empty", std::string(""), 11, 0, 0, ""},
                      OptionCase{"not_set", std::nullopt, 11, static_cast<Status>(0x80006015u), 0, ""}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.label); });

TEST_F(OptionTest, NamesMatchWithoutRegardToCase) {
    config.options["debug"] = std::string("V6_FORMATS");
    start();
    char buffer[16];
    int32_t size = sizeof buffer;
    EXPECT_EQ(host_option_get("Debug", 5, 0, 0, 0, buffer, &size, 0, nullptr), 0);
    EXPECT_EQ(std::string(buffer, size), "V6_FORMATS");
}

TEST_F(OptionTest, AConfiguredFailureIsNotNotSet) {
    // A real failure must reach the caller with its own status; if it looked like not set, the
    // caller would carry on with a default.
    config.option_failures["DEBUG"] = kStatusUnknownRequest;
    start();
    char buffer[8];
    int32_t size = sizeof buffer;
    Status s = host_option_get("DEBUG", 5, 0, 0, 0, buffer, &size, 0, nullptr);
    EXPECT_EQ(s, kStatusUnknownRequest);
    EXPECT_FALSE(status_same(s, 0x80006015u));
}

TEST_F(OptionTest, HostAllocatedValueIsFreedWithMemFree) {
    config.options["SQLLDRPATH"] = std::string("/opt/loader/bin/sqlldr");
    start();
    char* value = nullptr;
    int32_t length = 0;
    // With this flag the buffer argument is the address of a pointer, and the last argument is a
    // memory context instead of the I/O context. The host allocates the value with a NUL, and the
    // caller has to release it.
    ASSERT_EQ(host_option_get("SQLLDRPATH", 10, 0, 0, 0, &value, &length, kOptionHostAllocates,
                              kernel()->task_memory_context),
              0);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(length, 22);
    EXPECT_STREQ(value, "/opt/loader/bin/sqlldr");
    EXPECT_EQ(host_mem_free(value), 0);
    EXPECT_NE(host_mem_free(value), 0) << "a second free is refused, not a double free";
}

TEST_F(OptionTest, CpuCountKeepsItsFractionAndDefaultsToTheMachine) {
    config.options["CPUCOUNT"] = std::string("2.9");
    start();
    double number = 0;
    ASSERT_EQ(host_option_get_num("CPUCOUNT", 8, 0, 0, 0, &number, 0, 0), 0);
    EXPECT_DOUBLE_EQ(number, 2.9);
    host_set_option(host, "CPUCOUNT", std::string("many"));
    EXPECT_NE(host_option_get_num("CPUCOUNT", 8, 0, 0, 0, &number, 0, 0), 0);
    // Removing the option explicitly gives the not-set status. That differs from never having
    // configured it, which yields the processor count in the next test.
    host_set_option(host, "CPUCOUNT", std::nullopt);
    EXPECT_TRUE(status_same(host_option_get_num("CPUCOUNT", 8, 0, 0, 0, &number, 0, 0), 0x80006015u));
}

TEST_F(OptionTest, CpuCountDefaultIsTheProcessorCount) {
    start();
    double number = 0;
    ASSERT_EQ(host_option_get_num("CPUCOUNT", 8, 0, 0, 0, &number, 0, 0), 0);
    EXPECT_GE(number, 1.0);
    unsigned machine = std::thread::hardware_concurrency();
    // The standard library may return 0 when it cannot tell the number of processors, and then
    // there is nothing to compare with.
    if (machine > 0) {
        EXPECT_EQ(number, static_cast<double>(machine));
    }
}

TEST_F(OptionTest, SwitchCountsUnsetAsZero) {
    start();
    struct SwitchCase {
        std::optional<std::string> text;
        int32_t value;
    };
    // The answer is always 0 or 1 here, so an unset switch cannot be told from one that is off;
    // words count in either case.
    const SwitchCase cases[] = {{std::nullopt, 0}, {std::string("1"), 1}, {std::string("0"), 0},
                                {std::string("YES"), 1}, {std::string("no"), 0}};
    for (const SwitchCase& c : cases) {
        host_set_option(host, "DBFMTIGNORE", c.text);
        int32_t value = -1;
        host_option_get_switch("DBFMTIGNORE", 11, &value);
        EXPECT_EQ(value, c.value) << (c.text ? *c.text : std::string("(unset)"));
    }
}

}  // namespace
