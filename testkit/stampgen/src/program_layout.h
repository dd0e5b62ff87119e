#pragma once

#include "picture.h"
#include "stamp_encoder.h"

namespace stampgen {

// The symbol of the program's readers, measured in units: corner rings, orientation
// crosses beside the left and top edges, header and trailer rows of 4-unit symbols and
// the body of 3-unit (code type 2: 4-unit) modules.
struct ProgramGeometry {
    int moduleUnits = 3;
    int widthUnits = 0;
    int heightUnits = 0;
    int headerSlots = 0;    // header symbols drawn per edge
    int headerSymbols = 0;  // header symbols the reader takes per edge
    int headerHalves = 0;   // 12-byte halves read over both edges

    static ProgramGeometry of(const EncodedStamp& s);
    int moduleX(int col) const { return 9 + moduleUnits * col; }
    int moduleY(int line) const { return 13 + moduleUnits * line; }
    int headerX(int k) const { return 9 + 4 * k; }
    int headerTopY() const { return 9; }
    int trailerY() const { return heightUnits - 13; }
    int topCrossX() const { return (widthUnits - 1) / 2 - 3; }
    int leftCrossY() const { return (heightUnits - 1) / 2 - 3; }
};

struct ProgramLayoutOptions {
    int pixelsPerUnit = 2;
    int quietUnits = 10;
    bool scaleCrosses = true;
    // The clean generated picture: one pixel per unit, code type 5 drawn with the
    // 2 x 2 shapes, no scale crosses and no colour patches.
    bool generated = false;
};

// Scale crosses: 7-unit crosses above the header, two near each top corner, 100 units apart.
inline constexpr int kScaleCrossInset = 12;
inline constexpr int kScaleCrossSpacing = 100;

// Header symbols of the top and bottom edges (values 0 to 3), `slots` of each.
void headerEdgeSymbols(const EncodedStamp& s, const ProgramGeometry& g, std::vector<uint8_t>& top,
                       std::vector<uint8_t>& bottom);

Picture renderProgramLayout(const EncodedStamp& s, const ProgramLayoutOptions& o);

}  // namespace stampgen
