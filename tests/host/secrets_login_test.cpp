// The test-only stored password form and the scripted login window.
#include <cstring>

#include "tests/host/host_fixture.h"

namespace {

class SecretTest : public HostFixture {};

TEST_F(SecretTest, StoredPasswordDecodesInPlace) {
    start();
    // The 30-character entry is exactly as long as the limit that the decode call below passes.
    for (const std::string& plain : std::vector<std::string>{"tiger", "Secret pw 1!", std::string(30, 'z'), ""}) {
        char field[44];
        ASSERT_EQ(host_password_encode(plain.data(), static_cast<int32_t>(plain.size()), field), 0);
        // An empty string is found at position 0 of any field, so this search means something only
        // for a non-empty password.
        if (!plain.empty()) {
            EXPECT_EQ(std::string(field, 44).find(plain), std::string::npos) << "not stored as it is";
        }
        ASSERT_EQ(host_password_decode(field, 44, 30), 0);
        // Decoding pads the whole field with blanks: for "tiger" that is 5 letters and 39 blanks,
        // with no terminating zero.
        std::string expected = plain;
        expected.resize(44, ' ');
        EXPECT_EQ(std::string(field, 44), expected);
    }
}

TEST_F(SecretTest, OtherFormsAreRefused) {
    start();
    char field[44];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, "tiger", 5);
    EXPECT_EQ(host_password_decode(field, 44, 30), kStatusPasswordForm);
    EXPECT_EQ(std::string(field, 5), "tiger") << "left as it was";
    // The limit holds on both sides. Encoding refuses 31 characters, one more than the longest
    // entry of the test above, and decoding refuses a 6-character password when the caller allows
    // 5.
    std::string longer(31, 'a');
    EXPECT_EQ(host_password_encode(longer.data(), 31, field), kStatusPasswordForm);
    ASSERT_EQ(host_password_encode("abcdef", 6, field), 0);
    EXPECT_EQ(host_password_decode(field, 44, 5), kStatusPasswordForm) << "longer than the caller's limit";
}

using LoginNext = HostLoginAnswerNextFn;

TEST_F(SecretTest, LoginScriptIsReadInOrderThroughTheStandInVector) {
    config.login_script = {{"scott", "tiger", "orcl", true}, {"", "", "", false}};
    start();
    LoginNext next = host_entry<LoginNext>(kVecStandIn, kSvcLoginAnswerNext);
    HostLoginAnswer answer{};
    ASSERT_EQ(next(&answer), 0);
    EXPECT_STREQ(answer.user, "scott");
    EXPECT_STREQ(answer.password, "tiger");
    EXPECT_STREQ(answer.path, "orcl");
    EXPECT_EQ(answer.action, kLoginConfirm);
    // The second answer is read by a direct call and not through the vector entry, which shows
    // that both ways move the same position in the script.
    ASSERT_EQ(host_login_answer_next(host, &answer), 0);
    EXPECT_EQ(answer.action, kLoginCancel);
    EXPECT_EQ(next(&answer), kResultEndOfData);
    // Three reads were made, but the one that met the end of the script is not counted.
    EXPECT_EQ(host_counters(host).login_answers_read, 2);
    // The password was handed out above, so this is the point where a log or trace line could have
    // leaked it.
    for (const std::string& line : host_log_lines(host)) EXPECT_EQ(line.find("tiger"), std::string::npos);
    for (const std::string& line : host_trace_lines(host)) EXPECT_EQ(line.find("tiger"), std::string::npos);
}

}  // namespace
