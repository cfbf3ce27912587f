// PBKDF2 password hashes through OpenSSL.
#include "store/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace zeloci {
namespace {

// Turns passwords into salted hashes kept as hex text, and checks passwords against them. Each
// entry point runs the same derive step. New hashes use the current constants, while a check takes
// the salt, iteration count and key length from the stored value, so hashes made under other
// constants can still be verified.
constexpr char kHexDigits[] = "0123456789abcdef";

std::string to_hex(const unsigned char* bytes, size_t length) {
    std::string hex;
    hex.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        hex += kHexDigits[bytes[i] >> 4];
        hex += kHexDigits[bytes[i] & 0xF];
    }
    return hex;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads two digits per byte: "a3" gives 10 << 4 | 3 = 163. An empty text succeeds with no bytes,
// and a bad digit fails with the bytes before it already in the output.
bool from_hex(const std::string& hex, std::vector<unsigned char>* out) {
    if (hex.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = hex_value(hex[i]);
        int low = hex_value(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        out->push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return true;
}

bool derive(std::string_view password, const unsigned char* salt, size_t salt_length,
            int32_t iterations, unsigned char* key, size_t key_length) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(salt_length), iterations, EVP_sha256(),
                             static_cast<int>(key_length), key) == 1;
}

}  // namespace

bool password_hash_make(std::string_view password, PasswordHash* out) {
    unsigned char salt[kPasswordSaltBytes];
    unsigned char key[kPasswordHashBytes];
    // Without random bytes no hash is made, and the output stays untouched.
    if (RAND_bytes(salt, sizeof salt) != 1) return false;
    if (!derive(password, salt, sizeof salt, kPasswordIterations, key, sizeof key)) return false;
    out->salt_hex = to_hex(salt, sizeof salt);
    out->hash_hex = to_hex(key, sizeof key);
    out->iterations = kPasswordIterations;
    // OPENSSL_cleanse is used because a plain memset on a buffer about to go out of scope may be
    // optimised away.
    OPENSSL_cleanse(key, sizeof key);
    return true;
}

bool password_hash_matches(std::string_view password, const PasswordHash& stored) {
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    if (!from_hex(stored.salt_hex, &salt) || !from_hex(stored.hash_hex, &expected)) return false;
    // An empty expected hash must be refused here: comparing zero bytes would succeed for any
    // password.
    if (expected.empty() || stored.iterations <= 0) return false;
    std::vector<unsigned char> key(expected.size());
    if (!derive(password, salt.data(), salt.size(), stored.iterations, key.data(), key.size())) {
        return false;
    }
    bool same = CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
    OPENSSL_cleanse(key.data(), key.size());
    return same;
}

// Uses the salt length, iteration count and key length of password_hash_make, because these set
// the cost of a check. The derived key is discarded, so nothing is learnt from it.
void password_hash_dummy_check(std::string_view password) {
    static const unsigned char kSalt[kPasswordSaltBytes] = {};
    unsigned char key[kPasswordHashBytes];
    derive(password, kSalt, sizeof kSalt, kPasswordIterations, key, sizeof key);
    OPENSSL_cleanse(key, sizeof key);
}

}  // namespace zeloci
