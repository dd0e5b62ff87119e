/*
 * Recognises and unpacks LZMA payloads that start with a nine-byte header: five property bytes,
 * then the unpacked size. The exported function checks pointers and lengths and passes spans to
 * uncompressLzmaPayload. That refuses unsuitable sizes and properties before the decoder runs, and
 * answers with a code and outLength.
 */
#include <climits>
#include <cstdlib>

#include "decompress.h"
#include "export_guard.h"
#include "vexeldec.h"

extern "C" {
#include "LzmaDec.h"
}

namespace vexel {

namespace {

constexpr int kHeaderSize = 9;
constexpr uint32_t kDictionarySize = 0x100000;
// The properties byte packs (pb * 5 + lp) * 9 + lc, with lc below 9 and lp and pb below 5, so
// valid values end at 224; 93 is pb 2, lp 0, lc 3.
constexpr int kPropertiesLimit = 9 * 5 * 5;

uint32_t readLittleEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// The decoder's probability tables come from the C heap.
void* lzmaAlloc(void*, size_t size) { return std::malloc(size); }
void lzmaFree(void*, void* address) { std::free(address); }

}  // namespace

int isLzmaStream(const uint8_t* in, int length) {
    if (in == nullptr) return -1;
    if (length < kHeaderSize) return 3;
    if (in[0] >= kPropertiesLimit || readLittleEndian32(in + 1) != kDictionarySize) return 1;
    return 0;
}

// The input must hold the nine header bytes, which are read without a length check.
int uncompressLzmaPayload(std::span<const uint8_t> in, std::span<uint8_t> out, int& outLength) {
    const uint32_t unpackedSize = readLittleEndian32(in.data() + 5);
    if (unpackedSize == 0) return 2;
    if (unpackedSize > out.size()) {
        // Reports the size needed: a 4000-byte payload and a 1000-byte buffer give 4 with
        // outLength 4000.
        outLength = unpackedSize > INT_MAX ? INT_MAX : static_cast<int>(unpackedSize);
        return 4;
    }
    if (in[0] >= kPropertiesLimit) return 5;
    if (readLittleEndian32(in.data() + 1) != kDictionarySize) return 6;

    ISzAlloc allocator{lzmaAlloc, lzmaFree};
    // Capacity going in, bytes written coming out. With LZMA_FINISH_ANY decoding may stop at this
    // size without an end mark.
    SizeT produced = unpackedSize;
    SizeT consumed = in.size() - kHeaderSize;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result =
        LzmaDecode(out.data(), &produced, in.data() + kHeaderSize, &consumed, in.data(),
                   LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &allocator);
    if (result != SZ_OK) {
        outLength = 0;
        return 1;
    }
    outLength = static_cast<int>(produced);
    return 0;
}

}  // namespace vexel

extern "C" VEXELDEC_API int lzmaUncompress(const uint8_t* in, int inLength, uint8_t* out,
                                           int outCapacity, int* outLength) {
    return vexel::guardExport(1, 1, [&] {
        if (in == nullptr || out == nullptr || outLength == nullptr) return -1;
        if (inLength < 9 || outCapacity < 0) return 3;
        return vexel::uncompressLzmaPayload({in, static_cast<size_t>(inLength)},
                                            {out, static_cast<size_t>(outCapacity)}, *outLength);
    });
}
