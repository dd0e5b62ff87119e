// The rectangles of scanning: a selection drawn on a scan (corner to corner, in its pixels) and
// the area of the bed it becomes.
#pragma once

#include <optional>

#include "vexel/scanner/Scanner.h"

namespace vexel::ui {

struct ScanRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool AllNonZero() const { return x1 != 0 && y1 != 0 && x2 != 0 && y2 != 0; }
};

// The corners swapped into order; nullopt when the rectangle has no width or no height.
std::optional<ScanRect> Normalised(ScanRect rect);

// The bed area of a rectangle on a scan of pixelsPerInch pixels per inch: each edge divided by
// it to inches (a negative left or top edge taken as 0), then in millimetres.
platform::ScanAreaMm AreaOf(const ScanRect& rect, double pixelsPerInch);

}  // namespace vexel::ui
