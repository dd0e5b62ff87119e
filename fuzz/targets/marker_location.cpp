// The marker search and rectification on a grey picture from the input (a mode byte, the
// width and height, the pixels). Markers it reports must lie inside the image it writes, and
// that image inside the buffer it was given.
#include <vector>

#include "fuzz_support.h"
#include "vexeldec.h"

using vexel::fuzz::FuzzInput;

namespace {
constexpr int kMaxSide = 1000;
constexpr int kModes[] = {1, 11, 21};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t choice = in.take<uint8_t>();
    const int mode = kModes[choice % 3];
    const int markerType = (choice & 0x10) ? 1 : 2;
    const vexel::fuzz::GreyPicture p = vexel::fuzz::TakeGreyPicture(in, kMaxSide);
    const size_t outSize = (2 * size_t(p.height) + 48) * (2 * size_t(p.width) + 48);
    std::vector<uint8_t> out(outSize), colour(outSize);
    int rows = 0, cols = 0, x[4] = {}, y[4] = {}, scale = 0;
    uint8_t ambiguity = 0;
    const int r = ZJ_ImageProcessFindMarkers(p.height, p.width, mode, markerType, 0, p.pixels.data(),
                                             out.data(), colour.data(), &rows, &cols, &x[0], &y[0],
                                             &x[1], &y[1], &x[2], &y[2], &x[3], &y[3], &ambiguity,
                                             &scale);
    if (r == 0) {
        FUZZ_CHECK(rows > 0 && cols > 0 && size_t(rows) * size_t(cols) <= outSize,
                   "output image beyond its buffer");
        for (int i = 0; i < 4; ++i)
            FUZZ_CHECK(x[i] >= 0 && x[i] < cols && y[i] >= 0 && y[i] < rows,
                       "marker outside the output image");
        FUZZ_CHECK(ambiguity <= 3, "unknown orientation code");
    }
    return 0;
}
