// The zlib payload decompressor on any bytes. A stream it accepts must inflate to the same
// bytes under zlib's own one-call decoder, strictly within the capacity given.
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "vexeldec.h"

using vexel::fuzz::FuzzInput;

namespace {
constexpr int kMaxCapacity = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int asked = static_cast<int>(in.range(0, kMaxCapacity));
    const auto payload = in.rest();
    const int length = static_cast<int>(payload.size());
    // The capacity is at least the payload length: 300 bytes with 10 asked for gives 300. The
    // buffer is one byte larger, so out.data() points at real storage even when both are 0.
    const int capacity = std::max(length, asked);
    std::vector<uint8_t> out(static_cast<size_t>(capacity) + 1);

    int produced = -1;
    // Zero bytes are no complete zlib stream, so an empty payload is kept out of the comparison.
    if (zlibUncompress(payload.data(), length, out.data(), capacity, &produced) == 0 && length > 0) {
        // Checked first because produced then bounds the range compared in reference, which holds
        // capacity bytes.
        FUZZ_CHECK(produced >= 0 && produced < capacity, "zlib output not below the capacity");
        std::vector<uint8_t> reference(static_cast<size_t>(capacity));
        uLongf referenceLength = static_cast<uLongf>(reference.size());
        // uncompress2 rewrites this with the bytes it used. The value is not compared, so bytes
        // after the stream's end are tolerated.
        uLong consumed = static_cast<uLong>(payload.size());
        const int r = uncompress2(reference.data(), &referenceLength, payload.data(), &consumed);
        FUZZ_CHECK(r == Z_OK, "zlib refuses a stream the decompressor accepted");
        FUZZ_CHECK(referenceLength == static_cast<uLongf>(produced) &&
                       std::equal(reference.begin(), reference.begin() + produced, out.begin()),
                   "zlib output differs from zlib's own");
    }

    // Reset so that the first call's count cannot satisfy the next check.
    produced = -1;
    if (autoUncompress(payload.data(), length, out.data(), capacity, &produced) == 0)
        FUZZ_CHECK(produced >= 0 && produced <= capacity, "automatic output beyond the capacity");
    return 0;
}
