/*
 * Converts payload bytes to the form a stamp carries: unchanged, as a zlib stream, or as LZMA data
 * behind a 9-byte header. compressPayload chooses the packer by the enum value, and the two name
 * functions translate that value to and from its text. Failures are thrown, so a returned vector
 * is complete.
 */
#include "compression.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <LzmaEnc.h>
}

namespace stampgen {

namespace {

constexpr uint32_t kLzmaDictionary = 1u << 20;
constexpr size_t kLzmaPropsSize = 5;

void* lzmaAlloc(void*, size_t size) { return std::malloc(size); }
void lzmaFree(void*, void* address) { std::free(address); }

std::vector<uint8_t> zlibCompress(std::span<const uint8_t> data) {
    // The bound is the worst case; compress2 replaces size with the length really used, and the
    // buffer is cut to it.
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), data.size(), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

std::vector<uint8_t> lzmaCompress(std::span<const uint8_t> data) {
    if (data.empty()) throw std::invalid_argument("an LZMA payload cannot be empty");
    // The header stores the unpacked size in four bytes.
    if (data.size() > 0xFFFFFFFFu) throw std::invalid_argument("payload too large for LZMA");
    CLzmaEncProps props;
    // Has to run before the assignments below, since it resets every field.
    LzmaEncProps_Init(&props);
    props.level = 9;
    props.dictSize = kLzmaDictionary;
    props.lc = 3;
    props.lp = 0;
    props.pb = 2;
    props.numThreads = 1;

    // Leaves room for data that does not shrink: 3000 bytes get 3000 + 1000 + 1024 = 5024.
    SizeT packedSize = data.size() + data.size() / 3 + 1024;
    std::vector<uint8_t> out(9 + packedSize);
    Byte encodedProps[kLzmaPropsSize];
    SizeT propsSize = kLzmaPropsSize;
    ISzAlloc alloc{lzmaAlloc, lzmaFree};
    // The stream goes behind the 9 header bytes, which are filled in afterwards. The 0 turns the
    // end marker off, so a decoder depends on the stored unpacked size.
    const SRes res = LzmaEncode(out.data() + 9, &packedSize, data.data(), data.size(), &props,
                                encodedProps, &propsSize, 0, nullptr, &alloc, &alloc);
    if (res != SZ_OK || propsSize != kLzmaPropsSize)
        throw std::runtime_error("LZMA compression failed");
    for (size_t i = 0; i < kLzmaPropsSize; ++i) out[i] = encodedProps[i];
    // Reads the size back from the encoded properties, lowest byte first; 1 MiB appears as 0, 0,
    // 16, 0.
    const uint32_t dictionary = out[1] | (out[2] << 8) | (out[3] << 16) | (uint32_t(out[4]) << 24);
    if (dictionary != kLzmaDictionary) throw std::runtime_error("LZMA dictionary is not 1 MiB");
    const auto unpacked = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out[5 + i] = static_cast<uint8_t>(unpacked >> (8 * i));
    out.resize(9 + packedSize);
    return out;
}

}  // namespace

Compression compressionFromName(const std::string& name) {
    if (name == "none") return Compression::None;
    if (name == "zlib") return Compression::Zlib;
    if (name == "lzma") return Compression::Lzma;
    throw std::invalid_argument("unknown compression '" + name + "' (none, zlib, lzma)");
}

std::string compressionName(Compression c) {
    switch (c) {
        case Compression::Zlib:
            return "zlib";
        case Compression::Lzma:
            return "lzma";
        case Compression::None:
            break;
    }
    return "none";
}

std::vector<uint8_t> compressPayload(std::span<const uint8_t> data, Compression c) {
    switch (c) {
        case Compression::Zlib:
            return zlibCompress(data);
        case Compression::Lzma:
            return lzmaCompress(data);
        case Compression::None:
            break;
    }
    return {data.begin(), data.end()};
}

}  // namespace stampgen
