// Messages: pending inserts consumed by the status text, messages written
// at once, catalogue coverage, formatted catalogue texts and the target.
#include <cstring>

#include "tests/host/host_fixture.h"

namespace {

// The tests follow a message from its inserts to its finished text. One call stores the inserts,
// and the next text or issue call puts them into a catalogue text; other calls carry the inserts
// as arguments or fetch a text by set and number. Depending on the call, the result is checked in
// the caller's buffer, in the log or among the target's messages.
class MessageTest : public HostFixture {};

// Builds the string from the returned length rather than up to a NUL, so a wrong length fails the
// comparison. size must not exceed the buffer's 1024 bytes.
std::string rc_text(Status status, int32_t size = 1024) {
    char buffer[1024];
    int32_t n = host_rc_text(nullptr, buffer, status, size, 0, 0);
    return std::string(buffer, static_cast<size_t>(n));
}

TEST_F(MessageTest, InsertsAreSubstitutedInOrderAndConsumed) {
    start();
    // Length 9 is the blank-padded name of eight bytes plus its NUL. The padding blank is kept,
    // which is why the expected text has two blanks before "could".
    host_msg_set_inserts(2, "qbcli11 ", 9, "Module qbcli11 was not found.", 30);
    EXPECT_EQ(rc_text(kStatusModuleNotLoaded), "Module qbcli11  could not be loaded: Module qbcli11 was not found.");
    EXPECT_EQ(rc_text(kStatusModuleNotLoaded), "Module  could not be loaded: ") << "inserts are used once";
}

TEST_F(MessageTest, InsertLengthCountsTheNul) {
    start();
    host_msg_set_inserts(1, "ZELGATEX", 8);
    EXPECT_EQ(rc_text(kStatusModuleNotFound), "Module ZELGATEX was not found in the module directory.")
        << "without a NUL in the length every byte counts";
    // ZELGATE has seven letters, so length 8 takes in the NUL, which is left out of the text. With
    // ZELGATEX the same length ends on the last letter.
    host_msg_set_inserts(1, "ZELGATE", 8);
    EXPECT_EQ(rc_text(kStatusModuleNotFound), "Module ZELGATE was not found in the module directory.");
}

TEST_F(MessageTest, NumericAndCountedInserts) {
    start();
    int32_t column = 7;
    // A number is passed as the address of an int32_t with length 4. The call has no argument for
    // the type, so the bytes are read as a number only when the text is filled.
    host_msg_set_inserts(1, reinterpret_cast<const char*>(&column), 4);
    EXPECT_EQ(rc_text(status_from_bits(0x80121032u)), "Column number 7 is beyond the columns of the table.");
    int32_t length = 4;
    // The first insert is the count for the second and does not appear itself: 4 of the 7 bytes of
    // KLINGON give KLIN.
    host_msg_set_inserts(2, reinterpret_cast<const char*>(&length), 4, "KLINGON", 7);
    EXPECT_EQ(rc_text(status_from_bits(0x80121096u)), "The host knows no encoding named KLIN.");
}

TEST_F(MessageTest, UnknownCodesGetTheGenericText) {
    start();
    EXPECT_EQ(rc_text(status_from_bits(0x80FFFFFFu)), "Status 0x80FFFFFF.");
    // The upper half 0x8012 is shared with known codes, so an unknown number within a known set is
    // enough to get the generic text.
    EXPECT_EQ(host_status_text(host, status_from_bits(0x8012FFFFu)), "Status 0x8012FFFF.");
}

TEST_F(MessageTest, EveryKnownCodeHasACatalogueText) {
    start();
    const Status codes[] = {
        kStatusOutOfMemory, kStatusUnknownRequest, kStatusFieldOverflow, kStatusOptionNotAllowed,
        kStatusOptionValueRefused, kStatusOptionNotSet, kStatusWaitTimeout, kStatusNoThreadObject,
        kStatusNoSuchEncoding, kStatusFileContinue, kStatusVectorNotAllocated, kStatusClientTooOld,
        kStatusModuleNotLoaded, kStatusLowerImageTooLong, kStatusNoClientLibrary, kStatusNoClientVersion,
        kStatusKeywordTranscode, kResultEndOfData, kResultNotHandled,
        // Host codes of the services.
        kStatusModuleNotFound, kStatusModuleNameRefused, kStatusModuleBadImage, kStatusModuleNotLoadedHost,
        kStatusInterfaceNotRegistered, kStatusInvalidHandle, kStatusEngineNotCreated, kStatusNoSuchMessage,
        kStatusLockNotHeld, kStatusLockHeldBySelf, kStatusTranscodeFailed, kStatusTranscodeNoRoom,
        kStatusInvalidDate, kStatusNotANumber, kStatusNumberOverflow, kStatusPasswordForm, kStatusFormatNotFound,
        kStatusFormatNotNumeric,
        // Codes the engine and ZELGATE return.
        0x04025855, 0x04025885, 0x10025833, 0x14025830, 0x14025834, status_from_bits(0x80000805u),
        status_from_bits(0x80003815u), status_from_bits(0x803FC002u), status_from_bits(0x803FC064u)};
    // Each n fills the low digits of a status: 0x80025000 | 0x803 = 0x80025803, the connection
    // error issued in a later test.
    for (uint32_t n : {0x803u, 0x804u, 0x805u, 0x806u, 0x807u, 0x808u, 0x80Au, 0x80Bu, 0x80Cu, 0x80Eu, 0x80Fu,
                       0x810u, 0x813u, 0x814u, 0x818u, 0x81Au, 0x81Bu, 0x81Eu, 0x81Fu, 0x820u, 0x821u, 0x822u,
                       0x823u, 0x824u, 0x825u, 0x826u, 0x828u, 0x829u, 0x82Au, 0x82Bu, 0x82Eu, 0x82Fu, 0x830u,
                       0x831u, 0x84Fu, 0x854u, 0x858u, 0x859u, 0x85Bu, 0x87Au, 0x87Du, 0x87Eu, 0xC45u, 0xC46u,
                       0xC48u, 0xC49u, 0xC4Au}) {
        Status s = status_from_bits(0x80025000u | n);
        // rfind with position 0 can match only at the start, so a result other than 0 means the
        // text is not the generic "Status 0x..." one.
        EXPECT_NE(rc_text(s).rfind("Status 0x", 0), 0u) << std::hex << s;
    }
    for (uint32_t n : {0x008u, 0x02Au, 0x02Cu, 0x032u, 0x036u, 0x039u, 0x046u, 0x047u, 0x078u, 0x096u, 0x097u,
                       0x098u, 0x0A9u, 0x0AAu}) {
        Status s = status_from_bits(0x80121000u | n);
        EXPECT_NE(rc_text(s).rfind("Status 0x", 0), 0u) << std::hex << s;
    }
    for (Status s : codes) EXPECT_NE(rc_text(s).rfind("Status 0x", 0), 0u) << std::hex << s;
    // Texts fetched by number.
    const std::pair<uint32_t, uint32_t> numbered[] = {{75, 25}, {75, 50}, {75, 82}, {75, 83}, {75, 86},
                                                      {75, 87}, {75, 1095}, {578, 59}, {578, 60}, {578, 61},
                                                      {578, 62}, {578, 76}, {578, 149}, {204, 2}, {204, 3},
                                                      {204, 4}, {204, 5}, {204, 6}, {204, 7}};
    for (auto [set, number] : numbered) {
        const char* text = nullptr;
        int32_t length = 0;
        EXPECT_EQ(host_msg_text_ref(set, number, &text, &length), 0) << set << "/" << number;
    }
}

TEST_F(MessageTest, IssueWritesToTheLogAtOnce) {
    start();
    // The length counts the NUL: 17 characters and 1 make 18. The second issue gets its own
    // inserts, set just before it.
    host_msg_set_inserts(1, "PRESERVE_COMMENTS", 18);
    EXPECT_EQ(host_msg_issue(0, 0x04025885), 0);
    host_msg_set_inserts(1, "ORA-01017: invalid username/password; logon denied", 51);
    host_msg_issue(0, status_from_bits(0x80025803u));
    // The label goes with the status: 0x04025885 is logged as a WARNING, while 0x80025803,
    // negative as a signed value, is an ERROR.
    EXPECT_EQ(host_log_lines(host),
              (std::vector<std::string>{
                  "WARNING: Option PRESERVE_COMMENTS is used only in a pass-through CONNECT; it is ignored.",
                  "ERROR: ORACLE connection error: ORA-01017: invalid username/password; logon denied"}));
}

TEST_F(MessageTest, CatalogueIssueTakesItsOwnInserts) {
    start();
    EXPECT_EQ(host_msg_issue_catalog(75, 25, 2, "FULL_NAME", 10, "NAME", 5), 0);
    EXPECT_TRUE(log_has("NOTE: The loaded column FULL_NAME is longer than column NAME of the table; values may be cut."));
}

TEST_F(MessageTest, FormatFollowsTheCatalogueDirectivesAndNeverPassesSize) {
    start();
    char buffer[128];
    int32_t n = host_msg_format(buffer, 128, 75, 1095, 10, 2, 0);
    EXPECT_STREQ(buffer, "Oracle client version 10.2.0 is older than 11 and not supported.");
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(buffer)));
    // Filled with '#' so that a write past the limit would show. Size 10 leaves room for nine
    // characters and the NUL; the returned 9 leaves the NUL out, and buffer[10] must stay
    // untouched.
    std::memset(buffer, '#', sizeof buffer);
    n = host_msg_format(buffer, 10, 75, 1095, 10, 2, 0);
    EXPECT_EQ(n, 9);
    EXPECT_STREQ(buffer, "Oracle cl");
    EXPECT_EQ(buffer[10], '#');
    n = host_msg_format(buffer, 100, 578, 59);
    EXPECT_STREQ(buffer, "User");
    // An unknown pair is shown as the status it packs into: 0x80000000 + 999 * 0x800 + 1 =
    // 0x801F3801.
    n = host_msg_format(buffer, 100, 999, 1);
    EXPECT_STREQ(buffer, "Status 0x801F3801.");
}

TEST_F(MessageTest, TextByReferenceAndByCopy) {
    start();
    const char* text = nullptr;
    int32_t length = 0;
    ASSERT_EQ(host_msg_text_ref(75, 86, &text, &length), 0);
    // The text is taken by its length, and the trailing blank belongs to it.
    EXPECT_EQ(std::string(text, length), "Schema: ");
    char buffer[1024];
    ASSERT_EQ(host_msg_text_get(75, 50, buffer, 1024), 0);
    EXPECT_STREQ(buffer, "No rows were updated or deleted.");
    // Size 5 holds four characters and the NUL. A text that is cut still returns 0, so the status
    // does not tell the caller about the cut.
    ASSERT_EQ(host_msg_text_get(75, 50, buffer, 5), 0);
    EXPECT_STREQ(buffer, "No r");
    EXPECT_EQ(host_msg_text_get(75, 9999, buffer, 1024), kStatusNoSuchMessage);
}

TEST_F(MessageTest, InteractiveTargetWhenConfigured) {
    config.message_target = true;
    start();
    EXPECT_EQ(host_msg_target_present(), 1);
    void* target = host_msg_target_get();
    ASSERT_NE(target, nullptr);
    host_msg_set_inserts(1, "ORA-01017: invalid username/password; logon denied", 51);
    host_msg_issue_to(target, status_from_bits(0x80025803u));
    EXPECT_EQ(host_target_messages(host),
              (std::vector<std::string>{
                  "ERROR: ORACLE connection error: ORA-01017: invalid username/password; logon denied"}));
    // A message sent to the target is not written to the log as well.
    EXPECT_TRUE(host_log_lines(host).empty());
}

TEST_F(MessageTest, NoTargetByDefault) {
    start();
    EXPECT_EQ(host_msg_target_present(), 0);
    EXPECT_EQ(host_msg_target_get(), nullptr);
}

TEST_F(MessageTest, FatalErrorIsLogged) {
    // The checks below need host_fatal_error to come back to its caller, so this is set before the
    // host is created.
    config.fatal_error_returns = true;
    start();
    host_fatal_error(3, status_from_bits(0x80000805u));
    EXPECT_TRUE(log_has("FATAL: host fatal error 3: A fatal error stopped the task."));
    EXPECT_EQ(host_counters(host).fatal_errors, 1);
}

}  // namespace
