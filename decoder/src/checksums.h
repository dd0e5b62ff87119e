// CRC-16 and CRC-32 as the stamps carry them.
#pragma once

#include <cstdint>
#include <span>

namespace vexel {

// Reflected polynomial 0x8408, initial value 0xFFFF, no final XOR.
uint16_t crc16(std::span<const uint8_t> bytes);

// Reflected polynomial 0xEDB88320, initial value and final XOR 0xFFFFFFFF.
uint32_t crc32(std::span<const uint8_t> bytes);

}  // namespace vexel
