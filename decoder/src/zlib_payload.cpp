#include <algorithm>

#include "decompress.h"
#include "export_guard.h"
#include "vexeldec.h"

#define ZLIB_CONST
#include <zlib.h>

namespace vexel {

namespace {

// The largest input accepted, and the most one inflate call produces.
constexpr size_t kChunkSize = 64 * 1024 * 1024;

struct InflateStream {
    z_stream stream{};
    bool started = false;
    InflateStream() { started = inflateInit(&stream) == Z_OK; }
    ~InflateStream() {
        if (started) inflateEnd(&stream);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

}  // namespace

// Inflates straight into out, at most 64 MiB per call. The stream counts as inflated only once
// zlib reports its end, and only when it leaves at least one byte of out unused.
int uncompressZlibPayload(std::span<const uint8_t> in, std::span<uint8_t> out, int& outLength) {
    InflateStream inflater;
    if (!inflater.started) return 1;
    outLength = 0;
    if (in.size() > kChunkSize) return 3;

    z_stream& stream = inflater.stream;
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(in.size());
    size_t total = 0;
    for (;;) {
        const size_t offered = std::min(kChunkSize, out.size() - total);
        stream.next_out = out.data() + total;
        stream.avail_out = static_cast<uInt>(offered);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) return 2;
        total += offered - stream.avail_out;
        if (total >= out.size()) return 4;
        if (status == Z_STREAM_END) break;
    }
    outLength = static_cast<int>(total);
    return 0;
}

}  // namespace vexel

extern "C" VEXELDEC_API int zlibUncompress(const uint8_t* in, int inLength, uint8_t* out,
                                           int outCapacity, int* outLength) {
    return vexel::guardExport(10, 1, [&] {
        if (in == nullptr || out == nullptr || outLength == nullptr) return -1;
        if (inLength < 0 || outCapacity < inLength) return 3;
        if (inLength == 0) {
            *outLength = 0;
            return 0;
        }
        return vexel::uncompressZlibPayload({in, static_cast<size_t>(inLength)},
                                            {out, static_cast<size_t>(outCapacity)}, *outLength);
    });
}
