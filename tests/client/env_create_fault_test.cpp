// A client library that cannot create an environment: the layer must stop
// with an error rather than go on without one.
#include <cstring>

#include "tests/client/client_fixture.h"
#include "tests/client/env_create_switch.h"

namespace clitest {
namespace {

class EnvCreateFaultTest : public ClientTest {
protected:
    void TearDown() override {
        env_create_fails(false);
        ClientTest::TearDown();
    }
};

TEST_F(EnvCreateFaultTest, AFailedFirstCreateStopsWithAnErrorAndNoEnvironment) {
    // With a client character set the create would otherwise go on to a
    // second, character-set creation.
    for (const char* charset : {"", "AL32UTF8"}) {
        TestConnection c;
        std::strcpy(c.conn.client_charset, charset);
        env_create_fails(true);
        int32_t r = cli_env_create(&c.conn);
        env_create_fails(false);
        EXPECT_EQ(r, -1) << "charset '" << charset << "'";
        EXPECT_EQ(c.conn.environment, nullptr) << "charset '" << charset << "'";
        EXPECT_EQ(c.conn.error.last_status, OCI_ERROR);
        EXPECT_EQ(c.length, 0);
        // The engine's connect that follows fails at once and makes nothing.
        EXPECT_EQ(cli_connect(&c.conn, "scott", 5, "tiger", 5, "ORCL", 4, nullptr), -1);
        EXPECT_TRUE(no_handles(c.conn));
    }
}

}  // namespace
}  // namespace clitest
