// The stored form of descriptor passwords. It is this stand-in's own,
// reversible form for tests only and protects nothing: "ZELP", two decimal
// digits of the length, then each character shifted within the printable
// ASCII range by its position; blanks after.
#include <cstring>

#include "platform/host/host_state.h"

namespace {

constexpr char kMarker[] = "ZELP";
constexpr size_t kMarkerLength = 4;
constexpr size_t kFieldSize = 44;
constexpr int32_t kMaxPlain = 30;
constexpr int kFirstPrintable = 0x20;
constexpr int kPrintableCount = 95;

char shift(char c, size_t position, int direction) {
    int v = static_cast<unsigned char>(c) - kFirstPrintable;
    int k = static_cast<int>((7 + position * 3) % kPrintableCount);
    v = ((v + direction * k) % kPrintableCount + kPrintableCount) % kPrintableCount;
    return static_cast<char>(v + kFirstPrintable);
}

bool printable(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= kFirstPrintable && u < kFirstPrintable + kPrintableCount;
}

// Turns the stored form in the field into the plain text, blank padded, in
// place; at most max_length characters.
Status svc_password_decode(char* field, int32_t field_size, int32_t max_length) {
    if (field == nullptr || field_size < static_cast<int32_t>(kMarkerLength + 2)) return kStatusPasswordForm;
    if (std::memcmp(field, kMarker, kMarkerLength) != 0) return kStatusPasswordForm;
    char d0 = field[kMarkerLength];
    char d1 = field[kMarkerLength + 1];
    if (d0 < '0' || d0 > '9' || d1 < '0' || d1 > '9') return kStatusPasswordForm;
    int32_t length = (d0 - '0') * 10 + (d1 - '0');
    size_t start = kMarkerLength + 2;
    if (length > max_length || length > kMaxPlain ||
        static_cast<size_t>(length) + start > static_cast<size_t>(field_size)) {
        return kStatusPasswordForm;
    }
    char plain[kMaxPlain];
    for (int32_t i = 0; i < length; ++i) {
        char c = field[start + static_cast<size_t>(i)];
        if (!printable(c)) return kStatusPasswordForm;
        plain[i] = shift(c, static_cast<size_t>(i), -1);
    }
    std::memset(field, ' ', static_cast<size_t>(field_size));
    std::memcpy(field, plain, static_cast<size_t>(length));
    std::memset(plain, 0, sizeof plain);
    return 0;
}

}  // namespace

Status host_password_encode(const char* plain, int32_t length, char* field44) {
    if (field44 == nullptr || plain == nullptr || length < 0 || length > kMaxPlain) return kStatusPasswordForm;
    for (int32_t i = 0; i < length; ++i) {
        if (!printable(plain[i])) return kStatusPasswordForm;
    }
    std::memset(field44, ' ', kFieldSize);
    std::memcpy(field44, kMarker, kMarkerLength);
    field44[kMarkerLength] = static_cast<char>('0' + length / 10);
    field44[kMarkerLength + 1] = static_cast<char>('0' + length % 10);
    for (int32_t i = 0; i < length; ++i)
        field44[kMarkerLength + 2 + static_cast<size_t>(i)] = shift(plain[i], static_cast<size_t>(i), 1);
    return 0;
}

void host_install_secret_services(Host* host) { host_set(host, kVecSecrets, kSvcPasswordDecode, &svc_password_decode); }
