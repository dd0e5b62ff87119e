/*
 * Picks the LZMA or zlib decompressor by the result of a format test and folds their separate
 * result codes into one set. The exported function checks pointers and sizes first, so the inner
 * function gets at least one input byte and an output buffer no smaller than the input.
 */
#include "decompress.h"
#include "export_guard.h"
#include "vexeldec.h"

namespace vexel {

namespace {

// Both decompressors are checked against this code; it is passed on as 6, because 4 stands here
// for the remaining LZMA failures.
constexpr int kTooSmall = 4;

int autoUncompressPayload(std::span<const uint8_t> in, std::span<uint8_t> out, int& outLength) {
    switch (isLzmaStream(in.data(), static_cast<int>(in.size()))) {
        case 0: {
            const int result = uncompressLzmaPayload(in, out, outLength);
            // On 6 outLength keeps what the decompressor stored, whereas the zlib branch clears
            // it.
            if (result == 0 || result == kTooSmall) return result == 0 ? 0 : 6;
            outLength = 0;
            return 4;
        }
        case 1:
        case 3: {
            const int result = uncompressZlibPayload(in, out, outLength);
            if (result == 0) return 0;
            outLength = 0;
            return result == kTooSmall ? 6 : 5;
        }
        default:
            outLength = 0;
            return 2;
    }
}

}  // namespace

}  // namespace vexel

extern "C" VEXELDEC_API int autoUncompress(const uint8_t* in, int inLength, uint8_t* out,
                                           int outCapacity, int* outLength) {
    return vexel::guardExport(10, 1, [&] {
        if (in == nullptr || out == nullptr || outLength == nullptr) return -1;
        if (inLength < 0 || outCapacity < inLength) return 3;
        if (inLength == 0) {
            *outLength = 0;
            return 0;
        }
        return vexel::autoUncompressPayload({in, static_cast<size_t>(inLength)},
                                            {out, static_cast<size_t>(outCapacity)}, *outLength);
    });
}
