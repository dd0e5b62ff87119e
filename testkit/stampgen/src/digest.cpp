/*
 * Computes SHA-256 over a byte range through OpenSSL and returns it as lower-case hex, two
 * characters per byte with the high half first.
 */
#include "digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace stampgen {

std::string hexOf(std::span<const uint8_t> data) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(data.size() * 2);
    for (uint8_t b : data) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

std::string sha256Hex(std::span<const uint8_t> data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // len receives the real digest length, 32 bytes, which gives 64 characters.
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hexOf({md, len});
}

}  // namespace stampgen
