// The capture rule: what an OCI status does to the error block and to the
// operation's result.
#include <cstring>

#include "client/cli_error.h"
#include "tests/client/client_fixture.h"

namespace clitest {
namespace {

constexpr char kTransactionActiveText[] = "ORA-01453: SET TRANSACTION must be first statement of transaction";
constexpr int32_t kTransactionActive = 1453;

// A block of recognisable values over its own buffer, to see what changes.
struct MarkedBlock {
    explicit MarkedBlock(void* handle) {
        std::memset(message, 'x', sizeof message - 1);
        message[sizeof message - 1] = '\0';
        block.error_handle = handle;
        block.oracle_code = 4711;
        block.message = message;
        block.message_length = &length;
        block.last_status = 77;
        block.flags = 0;
    }
    CliErrorBlock block{};
    char message[kCliMessageBytes];
    int32_t length = 99;
};

class ErrorCaptureTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(env_and_connect(&c_, {"scott", "tiger", "ORCL"}), 0) << c_.text();
    }
    // Leaves ORA-01453 in the connection's error handle (a second start
    // while the first transaction is active).
    void plant_transaction_error() {
        TestStatement s(&c_);
        ASSERT_EQ(cli_trans_start(&c_.conn, &s.stmt, 0), 0) << s.text();
        ASSERT_EQ(cli_trans_start(&c_.conn, &s.stmt, 0), -kTransactionActive);
    }
    TestConnection c_;
};

TEST_F(ErrorCaptureTest, OracleErrorAndSuccessWithInformationByStatus) {
    struct Case {
        const char* what;
        int32_t status;
        int32_t result;
        uint32_t flags;
    };
    const Case cases[] = {
        {"error", OCI_ERROR, -kTransactionActive, 0},
        {"success with information", OCI_SUCCESS_WITH_INFO, 0, kCliErrorSuccessWithInfo},
        {"no data reads the handle like an error", OCI_NO_DATA, -kTransactionActive, 0},
    };
    plant_transaction_error();
    for (const Case& k : cases) {
        MarkedBlock m(c_.conn.error.error_handle);
        EXPECT_EQ(cli_capture_error(&m.block, k.status), k.result) << k.what;
        EXPECT_EQ(m.block.flags, k.flags) << k.what;
        EXPECT_EQ(m.block.oracle_code, kTransactionActive) << k.what;
        EXPECT_EQ(m.block.last_status, k.status) << k.what;
        // The line feed that ends Oracle's text is gone; the length still
        // counts it.
        EXPECT_STREQ(m.message, kTransactionActiveText) << k.what;
        EXPECT_EQ(m.length, static_cast<int32_t>(std::strlen(kTransactionActiveText)) + 1) << k.what;
    }
}

TEST_F(ErrorCaptureTest, SuccessAndInvalidHandleLeaveTheBlockAsItWas) {
    plant_transaction_error();
    for (int32_t status : {OCI_SUCCESS, OCI_INVALID_HANDLE}) {
        MarkedBlock m(c_.conn.error.error_handle);
        MarkedBlock before(c_.conn.error.error_handle);
        EXPECT_EQ(cli_capture_error(&m.block, status), status == OCI_SUCCESS ? 0 : -1) << status;
        EXPECT_EQ(m.block.oracle_code, before.block.oracle_code) << status;
        EXPECT_EQ(m.block.last_status, before.block.last_status) << status;
        EXPECT_EQ(m.block.flags, before.block.flags) << status;
        EXPECT_EQ(m.block.error_handle, before.block.error_handle) << status;
        EXPECT_EQ(m.length, before.length) << status;
        EXPECT_EQ(std::memcmp(m.message, before.message, sizeof m.message), 0) << status;
    }
}

TEST_F(ErrorCaptureTest, FlagBitZeroIsNeverClearedByLaterCaptures) {
    plant_transaction_error();
    MarkedBlock m(c_.conn.error.error_handle);
    ASSERT_EQ(cli_capture_error(&m.block, OCI_SUCCESS_WITH_INFO), 0);
    EXPECT_EQ(cli_capture_error(&m.block, OCI_ERROR), -kTransactionActive);
    EXPECT_EQ(m.block.flags, kCliErrorSuccessWithInfo);
}

TEST_F(ErrorCaptureTest, EnvironmentInPlaceOfTheErrorHandleIsReadAsAnEnvironment) {
    // An environment holding an error, as after a failed creation: a read of
    // an unknown character-set id leaves one there.
    OraText name[kCliCharsetNameBytes];
    ASSERT_NE(OCINlsCharSetIdToName(c_.conn.environment, name, sizeof name, 9999), OCI_SUCCESS);
    MarkedBlock m(c_.conn.environment);
    int32_t result = cli_capture_error(&m.block, OCI_ERROR);
    EXPECT_GT(m.block.oracle_code, 0);
    EXPECT_EQ(result, -m.block.oracle_code);
    EXPECT_EQ(std::strncmp(m.message, "ORA-", 4), 0) << m.message;
    EXPECT_EQ(m.length, static_cast<int32_t>(std::strlen(m.message)) + 1);
}

TEST_F(ErrorCaptureTest, NoReadableMessageGivesAnEmptyTextAndNeverSuccess) {
    // A fresh logon's error handle holds no record: there is nothing to read.
    MarkedBlock m(c_.conn.error.error_handle);
    int32_t result = cli_capture_error(&m.block, OCI_ERROR);
    EXPECT_NE(result, 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(m.length, 0);
    EXPECT_EQ(m.message[0], '\0');
    EXPECT_EQ(m.message[1], 'x') << "the buffer beyond the empty text is not touched";
    EXPECT_EQ(m.block.last_status, OCI_ERROR);
    EXPECT_EQ(m.block.oracle_code, 0);
}

}  // namespace
}  // namespace clitest
