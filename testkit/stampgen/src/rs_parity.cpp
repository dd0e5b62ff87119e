/*
 * Wraps libfec's Reed-Solomon codec for 8-bit symbols and keeps the codecs it has built for reuse.
 * codecFor hands out one shared codec for each block shape. From it, parityOf computes the parity
 * of a block's data and correct repairs a whole codeword, both refusing spans of the wrong length.
 */
#include "rs_parity.h"

extern "C" {
#include <fec.h>
}

#include <map>
#include <stdexcept>
#include <string>

namespace stampgen {

namespace {
constexpr int kFieldPolynomial = 0x11D;
constexpr int kFirstRoot = 1;
constexpr int kPrimitive = 1;
constexpr int kFullLength = 255;
}  // namespace

ReedSolomon::ReedSolomon(int length, int parity) : length_(length), parity_(parity) {
    if (length < 2 || length > kFullLength || parity < 1 || parity >= length)
        throw std::invalid_argument("Reed-Solomon code (" + std::to_string(length) + ", " +
                                    std::to_string(length - parity) + ") is not possible");
    // The last argument is the shortening: a 140-byte block is treated as 255 bytes with 115
    // leading zeros that are never stored.
    codec_ =
        init_rs_char(8, kFieldPolynomial, kFirstRoot, kPrimitive, parity, kFullLength - length);
    if (codec_ == nullptr) throw std::runtime_error("libfec refused the Reed-Solomon code");
}

ReedSolomon::~ReedSolomon() { free_rs_char(codec_); }

std::vector<uint8_t> ReedSolomon::parityOf(std::span<const uint8_t> data) const {
    if (static_cast<int>(data.size()) != length_ - parity_)
        throw std::invalid_argument("Reed-Solomon data of the wrong length");
    std::vector<uint8_t> copy(data.begin(), data.end());
    std::vector<uint8_t> parity(parity_);
    encode_rs_char(codec_, copy.data(), parity.data());
    return parity;
}

int ReedSolomon::correct(std::span<uint8_t> codeword) const {
    if (static_cast<int>(codeword.size()) != length_)
        throw std::invalid_argument("Reed-Solomon codeword of the wrong length");
    return decode_rs_char(codec_, codeword.data(), nullptr, 0);
}

const ReedSolomon& codecFor(int length, int parity) {
    static std::map<std::pair<int, int>, std::unique_ptr<ReedSolomon>> codecs;
    auto& slot = codecs[{length, parity}];
    // A constructor that throws leaves the slot empty, so the next call tries again. References
    // handed out earlier stay valid as the map grows.
    if (!slot) slot = std::make_unique<ReedSolomon>(length, parity);
    return *slot;
}

}  // namespace stampgen
