// Little-endian reads from a byte span that refuse to go past its end.
#pragma once

#include <cstdint>
#include <span>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform::detail {

class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    // The count bytes at offset; throws BitmapError when they are not all inside.
    std::span<const uint8_t> Bytes(uint64_t offset, uint64_t count) const {
        if (offset > data_.size() || count > data_.size() - offset) {
            throw BitmapError("image data ends early");
        }
        return data_.subspan(offset, count);
    }
    uint8_t U8(uint64_t offset) const { return Bytes(offset, 1)[0]; }
    uint16_t U16(uint64_t offset) const {
        const auto b = Bytes(offset, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    uint32_t U32(uint64_t offset) const {
        const auto b = Bytes(offset, 4);
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
    uint64_t Size() const { return data_.size(); }

  private:
    std::span<const uint8_t> data_;
};

}  // namespace vexel::platform::detail
