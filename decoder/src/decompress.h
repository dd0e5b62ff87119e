// Payload decompression: LZMA behind the stamps' 9-byte header, or a zlib stream.
//
// The cores expect the size checks of the exports to have passed: for LZMA at least 9 input
// bytes; for zlib at least 1 input byte and no more than out holds.
#pragma once

#include <cstdint>
#include <span>

namespace vexel {

// -1 in null; 3 length < 9; 1 not valid LZMA properties or a dictionary other than 1 MiB;
// 0 an LZMA payload.
int isLzmaStream(const uint8_t* in, int length);

// Results and outLength as lzmaUncompress, from the unpacked-size check on.
int uncompressLzmaPayload(std::span<const uint8_t> in, std::span<uint8_t> out, int& outLength);

// Results and outLength as zlibUncompress, from the initialisation of zlib on.
int uncompressZlibPayload(std::span<const uint8_t> in, std::span<uint8_t> out, int& outLength);

}  // namespace vexel
