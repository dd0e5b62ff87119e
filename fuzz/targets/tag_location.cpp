// The tag search on a grey picture from the input (a mode byte, the width and height, the
// pixels). A tag it reports must come with a sampling code it knows and a box in order.
#include "fuzz_support.h"
#include "vexeldec.h"

using vexel::fuzz::FuzzInput;

namespace {
constexpr int kMaxSide = 1400;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int mode = (in.take<uint8_t>() & 1) ? 21 : 1;
    const vexel::fuzz::GreyPicture p = vexel::fuzz::TakeGreyPicture(in, kMaxSide);
    int sampling = -1, left = -1, top = -1, right = -1, bottom = -1;
    float angle = -1;
    const int r = ZJ_FindTag(p.pixels.data(), p.height, p.width, mode, 0, &sampling, &angle, &left,
                             &top, &right, &bottom);
    if (r == 0) {
        FUZZ_CHECK(sampling >= 1 && sampling <= 4, "unknown sampling code");
        FUZZ_CHECK(left <= right && top <= bottom, "tag box out of order");
    } else {
        FUZZ_CHECK(sampling == 0 && left == 0 && top == 0 && right == 0 && bottom == 0,
                   "outputs set on a failed search");
    }
    return 0;
}
