#pragma once

#include <cstdint>
#include <span>

namespace stampgen {

// CRC-16/MCRF4XX: reflected polynomial 0x8408, initial value 0xFFFF, no final XOR.
uint16_t crc16(std::span<const uint8_t> data);
// The CRC-32 of zlib and PNG.
uint32_t crc32Of(std::span<const uint8_t> data);

}  // namespace stampgen
