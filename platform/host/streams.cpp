// Host streams. A stream of this stand-in is a byte string that a driver
// hands over (a stored table descriptor, say); each read takes the next
// bytes, and a read that asks for more than is left takes nothing and
// fails.
#include <cstring>
#include <string>

#include "platform/host/host_state.h"

struct HostStream {
    std::string bytes;
    size_t at = 0;
};

namespace {

Status svc_stream_read(void* stream, void* buffer, int32_t bytes) {
    auto* s = static_cast<HostStream*>(stream);
    if (s == nullptr || bytes < 0 || (buffer == nullptr && bytes > 0)) return kStatusInvalidHandle;
    const auto n = static_cast<size_t>(bytes);
    if (s->bytes.size() - s->at < n) return kStatusStreamEnded;
    if (n > 0) std::memcpy(buffer, s->bytes.data() + s->at, n);
    s->at += n;
    return 0;
}

}  // namespace

HostStream* host_stream_create(Host*, const std::string& bytes) {
    auto* s = new HostStream;
    s->bytes = bytes;
    return s;
}

void host_stream_destroy(Host*, HostStream* stream) { delete stream; }

size_t host_stream_left(Host*, const HostStream* stream) {
    return stream != nullptr ? stream->bytes.size() - stream->at : 0;
}

void host_install_stream_services(Host* host) { host_set(host, kVecFiles, kSvcStreamRead, &svc_stream_read); }
