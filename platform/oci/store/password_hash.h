// Salted, iterated password hashes (PBKDF2-HMAC-SHA256). No password is
// ever stored or compared in clear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zeloci {

constexpr int32_t kPasswordSaltBytes = 16;
constexpr int32_t kPasswordHashBytes = 32;
constexpr int32_t kPasswordIterations = 100000;

struct PasswordHash {
    std::string salt_hex;
    std::string hash_hex;
    int32_t iterations;
};

// A fresh random salt and the hash of the password under it.
bool password_hash_make(std::string_view password, PasswordHash* out);

// True when the password hashes to the stored value; the comparison takes
// the same time wherever the first difference lies.
bool password_hash_matches(std::string_view password, const PasswordHash& stored);

// Spends the time of one check, so that an unknown account answers as
// slowly as a wrong password.
void password_hash_dummy_check(std::string_view password);

}  // namespace zeloci
