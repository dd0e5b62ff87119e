#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace stampgen {

// Systematic Reed-Solomon over GF(256) with the field polynomial 0x11D and the roots
// alpha^1 .. alpha^parity, shortened to `length` bytes; the parity comes from libfec.
class ReedSolomon {
  public:
    ReedSolomon(int length, int parity);
    ~ReedSolomon();
    ReedSolomon(const ReedSolomon&) = delete;
    ReedSolomon& operator=(const ReedSolomon&) = delete;

    int length() const { return length_; }
    int parity() const { return parity_; }

    // data holds length - parity bytes; the result holds parity bytes.
    std::vector<uint8_t> parityOf(std::span<const uint8_t> data) const;

    // Corrects a whole codeword in place: the number of bytes corrected, or -1.
    int correct(std::span<uint8_t> codeword) const;

  private:
    int length_;
    int parity_;
    void* codec_;
};

// One codec per (length, parity) pair, built on first use.
const ReedSolomon& codecFor(int length, int parity);

}  // namespace stampgen
