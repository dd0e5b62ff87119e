/*
 * Hashes a buffer with one OpenSSL call and spells the digest as 64 hexadecimal digits, throwing
 * when OpenSSL reports failure.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace vexel::corpus {

std::string Sha256Hex(std::span<const uint8_t> bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0xAF gives 10, then 15, hence "af".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

}  // namespace vexel::corpus
