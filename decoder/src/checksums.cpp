/*
 * Computes CRC-16 and CRC-32 with one shared table loop that takes a byte per step. The tables are
 * built at compile time, and the two checksums differ only in word width, polynomial, initial
 * value and final XOR.
 */
#include "checksums.h"

#include <array>

#include "export_guard.h"
#include "vexeldec.h"

namespace vexel {

namespace {

template <typename Word>
constexpr std::array<Word, 256> reflectedTable(Word polynomial) {
    std::array<Word, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        Word value = static_cast<Word>(i);
        for (int bit = 0; bit < 8; ++bit) {
            // The low bit leaves first, so the polynomial is in bit-reversed form. Index 128
            // shifts down to 1 in seven steps and the eighth gives the polynomial itself:
            // kCrc16Table[128] is 0x8408.
            value = static_cast<Word>((value & 1) ? (value >> 1) ^ polynomial : value >> 1);
        }
        table[i] = value;
    }
    return table;
}

constexpr auto kCrc16Table = reflectedTable<uint16_t>(0x8408);
constexpr auto kCrc32Table = reflectedTable<uint32_t>(0xEDB88320u);

template <typename Word, size_t N>
Word reflectedCrc(const std::array<Word, N>& table, Word value, std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes)
        value = static_cast<Word>(table[(value ^ b) & 0xFF] ^ (value >> 8));
    return value;
}

std::span<const uint8_t> bytesOf(const uint8_t* in, int length) {
    // An empty span skips the loop, so CRC16 returns its initial 0xFFFF and the final XOR brings
    // CRC32 to 0.
    if (in == nullptr || length <= 0) return {};
    return {in, static_cast<size_t>(length)};
}

}  // namespace

uint16_t crc16(std::span<const uint8_t> bytes) {
    return reflectedCrc<uint16_t>(kCrc16Table, 0xFFFF, bytes);
}

uint32_t crc32(std::span<const uint8_t> bytes) {
    return reflectedCrc<uint32_t>(kCrc32Table, 0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu;
}

}  // namespace vexel

extern "C" VEXELDEC_API int CRC16(const uint8_t* in, int length) {
    return vexel::guardExport(0, 0, [&] { return vexel::crc16(vexel::bytesOf(in, length)); });
}

extern "C" VEXELDEC_API int CRC32(const uint8_t* in, int length) {
    return vexel::guardExport(
        0, 0, [&] { return static_cast<int>(vexel::crc32(vexel::bytesOf(in, length))); });
}
