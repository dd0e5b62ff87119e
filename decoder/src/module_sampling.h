// Reading the body of a rectified symbol module by module: each module is matched against the
// symbol templates within a few pixels of its predicted place, and the prediction follows the
// modules found, so a slowly drifting grid is tracked.
#pragma once

#include <cstdint>

#include "marker_set.h"

namespace vexel {

inline constexpr int kTemplateSide = 12;
inline constexpr int kTemplateBytes = kTemplateSide * kTemplateSide;
inline constexpr int kGridEntries = 4096;

// A grey image of `height` rows of `stride` bytes.
struct GreyView {
    const uint8_t* pixels = nullptr;
    int stride = 0;
    int height = 0;
};

// Templates of 12 x 12 bytes, template i at byte 144 i, compared over `rows` rows: rows past
// the twelfth are the bytes that follow the template. The centre set has the same layout.
struct TemplateBank {
    const uint8_t* templates = nullptr;
    const uint8_t* centres = nullptr;
    int rows = kTemplateSide;
    int lastTemplate = 0;
};

inline constexpr int kAddCentreScore = 1;
inline constexpr int kAllCentrePoints = 2;
inline constexpr int kFirstRowWithoutAnchor = 4;

struct ModuleMatch {
    int templateIndex = 0;
    int x = 0;  // top-left corner of the best window
    int y = 0;
};

// Best template and window within `radius` pixels of (x, y); windows that leave the image are
// skipped. 0 found; 1 a negative radius or no template; 2 x or y below 0, or no window fits.
int matchModule(const GreyView& image, const TemplateBank& bank, int flags, int radius, int x,
                int y, ModuleMatch* match);

struct BodyLayout {
    int lastColumn = 0;  // columns - 1
    int lastLine = 0;    // lines - 1
    int unitsPerModule = 3;
    int headerUnits = 4;
    int sideUnits = 9;
    int marginUnits = 9;
    int radius = 1;
    int flags = 0;
    Point topLeft, topRight, bottomLeft;
    int maxX = 0;  // bounds of the forward predictions
    int maxY = 0;
    Point anchor;  // first symbol of the top header pass
    int codeType = 0;
};

struct BodyOutput {
    uint8_t* values = nullptr;  // one per module, row-major
    int* lastIndex = nullptr;
    int* positions = nullptr;  // x, y per module; may be null
};

// Walks the whole body (results of ZJ_DecodeBodyToStream). rgb is read for code types 7 and 8.
int sampleBody(const GreyView& grey, const uint8_t* rgb, const TemplateBank& bank,
               const BodyLayout& layout, const BodyOutput& output);

}  // namespace vexel
