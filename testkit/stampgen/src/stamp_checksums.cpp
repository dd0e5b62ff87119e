/*
 * Computes the two checksums of a stamp: a CRC-16 worked bit by bit, low bit first, and the CRC-32
 * taken from zlib.
 */
#include "stamp_checksums.h"

#include <zlib.h>

namespace stampgen {

uint16_t crc16(std::span<const uint8_t> data) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return crc;
}

uint32_t crc32Of(std::span<const uint8_t> data) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data.data(), data.size()));
}

}  // namespace stampgen
