// The reference Reed-Solomon codec (libfec) for the same code as the decoder: GF(256) on
// 0x11D, first root alpha^1, shortened to n bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

extern "C" {
#include <fec.h>
}

namespace vexel::testing {

class FecCode {
  public:
    FecCode(int n, int nParity)
        : n_(n), nParity_(nParity), rs_(init_rs_char(8, 0x11D, 1, 1, nParity, 255 - n)) {
        if (rs_ == nullptr) throw std::invalid_argument("libfec refused the code");
    }
    ~FecCode() { free_rs_char(rs_); }
    FecCode(const FecCode&) = delete;
    FecCode& operator=(const FecCode&) = delete;

    int n() const { return n_; }
    int nParity() const { return nParity_; }
    int dataLength() const { return n_ - nParity_; }

    // The n-byte codeword of dataLength() data bytes.
    std::vector<uint8_t> encode(std::span<const uint8_t> data) const {
        std::vector<uint8_t> codeword(data.begin(), data.end());
        codeword.resize(n_);
        encode_rs_char(rs_, codeword.data(), codeword.data() + dataLength());
        return codeword;
    }

    // Corrects n bytes in place; erasures are byte offsets. The number corrected or -1.
    int decode(uint8_t* codeword, std::span<const int> erasureOffsets = {}) const {
        // libfec hands the corrected offsets back in the same array: room for nParity.
        std::vector<int> positions(erasureOffsets.begin(), erasureOffsets.end());
        positions.resize(std::max<size_t>(positions.size(), nParity_));
        return decode_rs_char(rs_, codeword, positions.data(),
                              static_cast<int>(erasureOffsets.size()));
    }

  private:
    int n_;
    int nParity_;
    void* rs_;
};

}  // namespace vexel::testing
