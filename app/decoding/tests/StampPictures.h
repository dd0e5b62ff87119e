// Test documents and the test kit's pictures as the pipeline's bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"
#include "vexel/bitmap/Bitmap.h"

namespace vexel::decoding::testing {

// An XML-like document of exactly `length` bytes, its lines numbered by their offset.
inline std::vector<uint8_t> SampleDocument(size_t length, const std::string& label) {
    std::vector<uint8_t> d;
    while (d.size() < length) {
        const std::string line =
            "<doc><line>" + label + ", line " + std::to_string(d.size()) + "</line></doc>\n";
        d.insert(d.end(), line.begin(), line.end());
    }
    d.resize(length);
    return d;
}

inline platform::Bitmap ToBitmap(const stampgen::Picture& p) {
    platform::Bitmap b(p.width(), p.height(), platform::PixelFormat::Rgb24);
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const stampgen::Rgb c = p.at(x, y);
            b.SetPixel(x, y, {c.r, c.g, c.b});
        }
    }
    return b;
}

}  // namespace vexel::decoding::testing
