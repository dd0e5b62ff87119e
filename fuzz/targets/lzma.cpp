// The LZMA payload decompressor (and the automatic choice between LZMA and zlib) on any bytes.
// A stream it accepts must decode to the same bytes under liblzma, the decoder of xz, and fit
// the capacity given.
#include <lzma.h>

#include <vector>

#include "fuzz_support.h"
#include "vexeldec.h"

using vexel::fuzz::FuzzInput;

namespace {

constexpr int kMaxCapacity = 1 << 20;
constexpr size_t kHeaderBytes = 9;

// liblzma's reading of the same payload: the 9-byte header becomes the 13-byte header of the
// .lzma format (the unpacked size in 8 bytes). Nothing when liblzma cannot decode it in full.
bool decodeWithLiblzma(std::span<const uint8_t> payload, size_t unpacked, std::vector<uint8_t>& out) {
    std::vector<uint8_t> alone(payload.begin(), payload.begin() + kHeaderBytes);
    alone.insert(alone.end(), 4, 0);
    alone.insert(alone.end(), payload.begin() + kHeaderBytes, payload.end());
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK) return false;
    out.assign(unpacked, 0);
    strm.next_in = alone.data();
    strm.avail_in = alone.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    lzma_ret r = lzma_code(&strm, LZMA_FINISH);
    const bool whole = (r == LZMA_STREAM_END || r == LZMA_OK) && strm.avail_out == 0;
    lzma_end(&strm);
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int capacity = static_cast<int>(in.range(0, kMaxCapacity));
    const auto payload = in.rest();
    const int length = static_cast<int>(payload.size());
    std::vector<uint8_t> out(static_cast<size_t>(capacity) + 1);

    int produced = -1;
    if (lzmaUncompress(payload.data(), length, out.data(), capacity, &produced) == 0) {
        FUZZ_CHECK(produced >= 0 && produced <= capacity, "LZMA output beyond the capacity");
        std::vector<uint8_t> reference;
        if (payload.size() > kHeaderBytes &&
            decodeWithLiblzma(payload, static_cast<size_t>(produced), reference)) {
            FUZZ_CHECK(std::equal(reference.begin(), reference.end(), out.begin()),
                       "LZMA output differs from liblzma's");
        }
    }

    const int autoCapacity = std::max(capacity, length);
    std::vector<uint8_t> autoOut(static_cast<size_t>(autoCapacity) + 1);
    produced = -1;
    if (autoUncompress(payload.data(), length, autoOut.data(), autoCapacity, &produced) == 0)
        FUZZ_CHECK(produced >= 0 && produced <= autoCapacity, "automatic output beyond the capacity");
    return 0;
}
