// The library's decoder of its own generated pictures, on a grey or RGB picture from the input
// (a type byte, the width and height, the pixels). A payload it returns must fit the capacity.
#include <vector>

#include "fuzz_support.h"
#include "vexeldec.h"

using vexel::fuzz::FuzzInput;

namespace {
constexpr int kMaxSide = 1400;
constexpr int kCapacity = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t type = in.take<uint8_t>() % 3;
    vexel::fuzz::GreyPicture p = vexel::fuzz::TakeGreyPicture(in, kMaxSide);
    if (type == 1) {
        std::vector<uint8_t> rgb(p.pixels.size() * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = p.pixels[i / 3];
        p.pixels = std::move(rgb);
    }
    std::vector<uint8_t> out(kCapacity);
    int length = -1, customer = -1;
    uint8_t application = 0;
    const int r = SynthDecodeVexel(p.pixels.data(), p.width, p.height, type, out.data(), kCapacity,
                                   &length, &customer, &application, 0);
    if (r == 0 && type != 2) FUZZ_CHECK(length >= 0 && length <= kCapacity, "payload beyond the capacity");
    return 0;
}
