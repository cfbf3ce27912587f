// Host streams: each read takes the next bytes; a read past the end takes
// nothing and fails.
#include "tests/host/host_fixture.h"

namespace {

class StreamTest : public HostFixture {};

TEST_F(StreamTest, ReadsTakeTheNextBytesAndNeverRunPastTheEnd) {
    start();
    HostStream* stream = host_stream_create(host, "header-record");
    char buffer[16] = {};
    ASSERT_EQ(host_stream_read(stream, buffer, 7), 0);
    EXPECT_EQ(std::string(buffer, 7), "header-");
    EXPECT_EQ(host_stream_read(stream, buffer, 0), 0);
    EXPECT_EQ(host_stream_read(stream, buffer, 7), kStatusStreamEnded);
    EXPECT_EQ(host_stream_left(host, stream), 6u) << "a refused read takes nothing";
    ASSERT_EQ(host_stream_read(stream, buffer, 6), 0);
    EXPECT_EQ(std::string(buffer, 6), "record");
    EXPECT_EQ(host_stream_read(stream, buffer, 1), kStatusStreamEnded);
    EXPECT_EQ(host_stream_read(nullptr, buffer, 1), kStatusInvalidHandle);
    EXPECT_EQ(host_stream_read(stream, buffer, -1), kStatusInvalidHandle);
    host_stream_destroy(host, stream);
}

}  // namespace
