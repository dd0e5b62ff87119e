/*
 * Makes the choices and conversions of a scan without calling the device, and keeps no state
 * between calls. Before the scan, NearestAllowed and PickGreyMode fit a wish to what the device
 * offers. Afterwards CheckFrameLayout rejects row formats that cannot be read, and FrameToGrey
 * turns the raw rows into a picture. FrameToGrey runs the check itself, since it divides by the
 * row length and indexes into rows on the strength of it.
 */
#include "scan_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "vexel/scanner/Scanner.h"

namespace vexel::platform {

// Only left and top are raised to zero; right and bottom are converted as given. A left edge of
// -0.5 becomes 0, and a right edge of 8 becomes 8 * kMmPerInch.
ScanAreaMm AreaFromInches(double left, double top, double right, double bottom) {
    return {std::max(0.0, left) * kMmPerInch, std::max(0.0, top) * kMmPerInch, right * kMmPerInch,
            bottom * kMmPerInch};
}

namespace detail {

double NearestAllowed(const AllowedValues& allowed, double wanted) {
    // A list takes precedence over a range. With 300 and 100 on offer and 200 wanted, both are 100
    // away and the lower one wins, whatever their order.
    if (!allowed.list.empty()) {
        double best = allowed.list.front();
        for (double v : allowed.list) {
            if (std::abs(v - wanted) < std::abs(best - wanted) ||
                (std::abs(v - wanted) == std::abs(best - wanted) && v < best)) {
                best = v;
            }
        }
        return best;
    }
    double v = wanted;
    // Steps are counted from the minimum, not from zero: with a minimum of 50 and a step of 25,
    // 110 lies 2.4 steps up, rounds to 2 and gives 100.
    if (allowed.min && allowed.quant > 0) {
        v = *allowed.min + std::round((v - *allowed.min) / allowed.quant) * allowed.quant;
    }
    if (allowed.min) v = std::max(v, *allowed.min);
    if (allowed.max) v = std::min(v, *allowed.max);
    return v;
}

std::optional<std::string> PickGreyMode(const std::vector<std::string>& modes) {
    for (const auto& m : modes) {
        if (m == "Gray") return m;
    }
    for (const auto& m : modes) {
        std::string lower = m;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Returns the device's own spelling, not the lowercase copy, because the device must
        // recognise the string when it is set.
        if (lower.find("gray") != std::string::npos || lower.find("grey") != std::string::npos) return m;
    }
    return std::nullopt;
}

void CheckFrameLayout(const FrameLayout& layout) {
    const int channels = layout.rgb ? 3 : 1;
    const bool depthOk = layout.depth == 8 || layout.depth == 16 || (layout.depth == 1 && !layout.rgb);
    // Bits are rounded up to whole bytes: 10 pixels of depth 1 need 2 bytes, 100 RGB pixels of
    // depth 8 need 300. The 64-bit product cannot overflow on a huge width. Rows may be padded,
    // but by no more than 4096 bytes.
    const int64_t needed = (int64_t{layout.pixelsPerLine} * channels * layout.depth + 7) / 8;
    if (!depthOk || layout.pixelsPerLine <= 0 || layout.pixelsPerLine > kMaxBitmapSide ||
        layout.bytesPerLine < needed || layout.bytesPerLine > needed + 4096) {
        throw ScannerError(ScannerErrorKind::BadData,
                           "the scanner sent an unusable picture format (" +
                               std::to_string(layout.pixelsPerLine) + " pixels, " +
                               std::to_string(layout.bytesPerLine) + " bytes a line, depth " +
                               std::to_string(layout.depth) + ")");
    }
}

Bitmap FrameToGrey(std::span<const uint8_t> data, const FrameLayout& layout) {
    CheckFrameLayout(layout);
    // An incomplete last row is dropped: 2500 bytes in rows of 1000 make 2 lines.
    const int64_t lines = static_cast<int64_t>(data.size()) / layout.bytesPerLine;
    if (lines > kMaxBitmapSide || lines * layout.pixelsPerLine > kMaxBitmapPixels) {
        throw ScannerError(ScannerErrorKind::BadData, "the scanned picture is too large");
    }
    const int width = lines == 0 ? 0 : layout.pixelsPerLine;
    Bitmap picture(width, static_cast<int>(lines), layout.rgb ? PixelFormat::Rgb24 : PixelFormat::Grey8);
    const int channels = layout.rgb ? 3 : 1;
    for (int y = 0; y < static_cast<int>(lines); ++y) {
        const auto row = data.subspan(static_cast<size_t>(y) * static_cast<size_t>(layout.bytesPerLine),
                                      static_cast<size_t>(layout.bytesPerLine));
        auto out = picture.ScanLine(y);
        for (int i = 0; i < width * channels; ++i) {
            uint8_t v = 0;
            if (layout.depth == 8) {
                v = row[static_cast<size_t>(i)];
            } else if (layout.depth == 16) {
                uint16_t s;
                // Copied because the row may not be aligned for 16-bit access. The high byte is
                // kept, so 0xABCD becomes 0xAB.
                std::memcpy(&s, &row[static_cast<size_t>(2 * i)], 2);
                v = static_cast<uint8_t>(s >> 8);
            } else {
                // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
                const bool black = (row[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1;
                v = black ? 0 : 255;
            }
            out[static_cast<size_t>(i)] = v;
        }
    }
    if (layout.rgb) picture.Convert(PixelFormat::Grey8);
    return picture;
}

}  // namespace detail
}  // namespace vexel::platform
