#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace stampgen {

enum class Compression { None, Zlib, Lzma };

Compression compressionFromName(const std::string& name);
std::string compressionName(Compression c);

// The LZMA form carried by a stamp: the 5 property bytes (dictionary exactly 1 MiB),
// the unpacked size as 4 little-endian bytes, then the raw stream without end marker.
std::vector<uint8_t> compressPayload(std::span<const uint8_t> data, Compression c);

}  // namespace stampgen
