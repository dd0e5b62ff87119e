// The choices a scan makes among what a device offers, apart from the device itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform::detail {

// The values a numeric option takes: a range (with a step when quant > 0) or a list; neither
// means any value.
struct AllowedValues {
    std::optional<double> min, max;
    double quant = 0;
    std::vector<double> list;
};

// The allowed value nearest wanted (ties go to the lower one).
double NearestAllowed(const AllowedValues& allowed, double wanted);

// The grey mode among a device's modes: "Gray" itself, else the first whose name speaks of grey;
// nullopt when there is none.
std::optional<std::string> PickGreyMode(const std::vector<std::string>& modes);

// One frame as a device sends it: grey or RGB samples of depth bits, rows of bytesPerLine bytes.
struct FrameLayout {
    bool rgb = false;
    int depth = 8;  // 1 (grey only; a set bit is black), 8 or 16 (host byte order)
    int pixelsPerLine = 0;
    int bytesPerLine = 0;
};

// Throws ScannerError BadData when the layout cannot be a picture within the picture limits.
void CheckFrameLayout(const FrameLayout& layout);
// The whole rows of data as a grey picture (RGB by the grey weights of the picture class).
Bitmap FrameToGrey(std::span<const uint8_t> data, const FrameLayout& layout);

}  // namespace vexel::platform::detail
