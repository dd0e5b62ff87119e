/*
 * Orders the corners of a pixel rectangle and converts its edges to a scanner area.
 */
#include "ScanLayout.h"

#include <utility>

namespace vexel::ui {

std::optional<ScanRect> Normalised(ScanRect rect) {
    if (rect.x2 < rect.x1) std::swap(rect.x1, rect.x2);
    if (rect.y2 < rect.y1) std::swap(rect.y1, rect.y2);
    // After the swaps only equality can fail here: 10,40 to 4,20 has become 4,20 to 10,40, while
    // x1 = x2 gives nullopt.
    if (rect.x2 <= rect.x1 || rect.y2 <= rect.y1) return std::nullopt;
    return rect;
}

platform::ScanAreaMm AreaOf(const ScanRect& rect, double pixelsPerInch) {
    // Inches as 32-bit floating-point numbers, as scan layouts are given.
    const auto inches = [&](int v) { return static_cast<double>(static_cast<float>(v / pixelsPerInch)); };
    return platform::AreaFromInches(inches(rect.x1), inches(rect.y1), inches(rect.x2), inches(rect.y2));
}

}  // namespace vexel::ui
