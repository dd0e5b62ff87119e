#include <cmath>
#include <stdexcept>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform {

namespace {

// The default rounding mode of the floating-point unit rounds halves to even.
uint8_t RoundWeighted(double value) { return static_cast<uint8_t>(std::nearbyint(value)); }

}  // namespace

bool ConvertsPixels(GreyChannelMode mode) {
    return static_cast<uint8_t>(mode) <= static_cast<uint8_t>(GreyChannelMode::GreenRed);
}

uint8_t GreyValue(GreyChannelMode mode, Rgb c) {
    const int r = c.r, g = c.g, b = c.b;
    switch (mode) {
        case GreyChannelMode::Green:
            return c.g;
        case GreyChannelMode::Blue:
            return c.b;
        case GreyChannelMode::Red:
            return c.r;
        case GreyChannelMode::Mean:
            return static_cast<uint8_t>((r + g + b) / 3);
        case GreyChannelMode::WeightedBlueHeavy:
            return RoundWeighted(0.11 * r + 0.59 * g + 0.3 * b);
        case GreyChannelMode::WeightedGreenHeavy:
            return RoundWeighted(0.1 * r + 0.7 * g + 0.2 * b);
        case GreyChannelMode::BlueGreen:
            return static_cast<uint8_t>((b + g) / 2);
        case GreyChannelMode::BlueRed:
            return static_cast<uint8_t>((b + r) / 2);
        case GreyChannelMode::GreenRed:
            return static_cast<uint8_t>((g + r) / 2);
    }
    throw std::invalid_argument("GreyValue: mode above 8");
}

std::vector<uint8_t> GreyImage(const Bitmap& picture, GreyChannelMode mode, uint8_t unconverted) {
    const size_t width = static_cast<size_t>(picture.Width());
    std::vector<uint8_t> grey(width * static_cast<size_t>(picture.Height()), unconverted);
    if (!ConvertsPixels(mode)) return grey;
    const size_t bpp = static_cast<size_t>(BytesPerPixel(picture.Format()));
    for (int y = 0; y < picture.Height(); ++y) {
        const auto row = picture.ScanLine(y);
        uint8_t* out = grey.data() + static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* p = &row[x * bpp];
            Rgb colour;
            switch (picture.Format()) {
                case PixelFormat::Grey8:
                    colour = {p[0], p[0], p[0]};
                    break;
                case PixelFormat::Rgb24:
                    colour = {p[0], p[1], p[2]};
                    break;
                case PixelFormat::Bgra32:
                    colour = {p[2], p[1], p[0]};
                    break;
            }
            out[x] = GreyValue(mode, colour);
        }
    }
    return grey;
}

}  // namespace vexel::platform
