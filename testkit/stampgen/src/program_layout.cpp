/*
 * Draws an encoded stamp as a picture in the layout of the program's readers. The geometry is
 * worked out from the encoded grid first, and the drawing steps take their unit positions from it.
 * UnitPainter turns units into pixels and adds the quiet zone, so the drawing code works in units
 * throughout. Everything is painted onto a white picture, and the blank cells of a pattern leave
 * what is below them untouched.
 */
#include "program_layout.h"

#include <cmath>
#include <stdexcept>

#include "colour_alphabet.h"
#include "shapes.h"

namespace stampgen {

namespace {

// Paints unit rectangles of the symbol onto the picture.
class UnitPainter {
  public:
    UnitPainter(Picture& p, int pixelsPerUnit, int originUnits)
        : p_(p), ppu_(pixelsPerUnit), origin_(originUnits) {}

    // Both edges are rounded, not the width, so rectangles that touch in units also touch in
    // pixels. At 3 pixels per unit and origin 10, u = 0.5 gives 31.5 and lands on pixel 32.
    void fill(double ux, double uy, double uw, double uh, Rgb c) {
        auto px = [&](double u) { return static_cast<int>(std::lround((origin_ + u) * ppu_)); };
        p_.fill(px(ux), px(uy), px(ux + uw), px(uy + uh), c);
    }

    template <size_t N>
    void drawPattern(const std::array<std::string_view, N>& rows, int ux, int uy, Rgb c) {
        for (size_t r = 0; r < N; ++r)
            for (size_t col = 0; col < rows[r].size(); ++col)
                if (rows[r][col] == 'X') fill(ux + double(col), uy + double(r), 1, 1, c);
    }

    // A shape covers 2 x 2 units, so a 3-unit module keeps a blank column at its right and a blank
    // row at its bottom. Header symbols use the first four shapes; a value above 7 throws from
    // at().
    void drawShape(int value, int ux, int uy, Rgb c) {
        const Quadrants& q = kShapeQuadrants.at(value);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col)
                if (q.ink[r][col]) fill(ux + col, uy + r, 1, 1, c);
    }

    void drawCells(int value, int ux, int uy, Rgb c) {
        const auto cells = kCellPatterns.at(value);
        for (int q = 0; q < 9; ++q)
            if (cells[q] == '1') fill(ux + q % 3, uy + q / 3, 1, 1, c);
    }

  private:
    Picture& p_;
    int ppu_;
    int origin_;
};

// Round half to even, as the reader rounds its grid estimate.
int roundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

ProgramGeometry ProgramGeometry::of(const EncodedStamp& s) {
    ProgramGeometry g;
    g.moduleUnits = stampgen::moduleUnits(s.options.codeType);
    g.widthUnits = 18 + g.moduleUnits * s.cols;
    g.heightUnits = 27 + g.moduleUnits * s.lines;
    g.headerSlots = (g.widthUnits - 18) / 4;
    const int estimatedCols = roundHalfEven((4.0 * g.widthUnits - 72) / 12);
    const int n = static_cast<int>(0.75 * estimatedCols) / 48 * 48;
    g.headerHalves = 2 * (n / 48);
    g.headerSymbols = n;
    if (g.headerHalves < 4) throw std::invalid_argument("symbol too narrow for the header rows");
    return g;
}

void headerEdgeSymbols(const EncodedStamp& s, const ProgramGeometry& g, std::vector<uint8_t>& top,
                       std::vector<uint8_t>& bottom) {
    // One endless run of header words over the top edge, continued on the bottom edge from
    // where the reader stops on the top edge; symbols after that are the run continued.
    const int readBytes = g.headerSymbols / 4;
    // Rounded up so that the bottom edge can fill its slots: 96 symbols read and 99 slots take 24
    // + 25 bytes, or 196 symbols, of which the bottom edge uses 96 to 194.
    const int slotBytes = (g.headerSlots + 3) / 4;
    std::vector<uint8_t> run;
    for (int i = 0; i < readBytes + slotBytes; ++i) run.push_back(s.word[i % kHeaderWordBytes]);
    const auto all = symbolsOfBytes(run);
    top.assign(all.begin(), all.begin() + g.headerSlots);
    bottom.assign(all.begin() + 4 * readBytes, all.begin() + 4 * readBytes + g.headerSlots);
}

Picture renderProgramLayout(const EncodedStamp& s, const ProgramLayoutOptions& o) {
    const ProgramGeometry g = ProgramGeometry::of(s);
    const int ppu = o.generated ? 1 : o.pixelsPerUnit;
    const bool colour = s.options.codeType == 7;
    if (o.generated && colour)
        throw std::invalid_argument("the clean generated layout has no colour alphabet");
    Picture pic((g.widthUnits + 2 * o.quietUnits) * ppu, (g.heightUnits + 2 * o.quietUnits) * ppu,
                colour ? 3 : 1);
    UnitPainter paint(pic, ppu, o.quietUnits);
    const int w = g.widthUnits;
    const int h = g.heightUnits;

    paint.drawPattern(kRing, 0, 0, kInk);
    paint.drawPattern(kRing, w - 10, 0, kInk);
    paint.drawPattern(kRing, w - 10, h - 10, kInk);
    paint.drawPattern(kRing, 0, h - 10, kInk);
    paint.drawPattern(kCross, g.topCrossX(), 0, kInk);
    paint.drawPattern(kCross, 0, g.leftCrossY(), kInk);
    if (o.scaleCrosses && !o.generated) {
        // The right pair mirrors the left, less the cross's own 7 units: width 414 gives x = 12,
        // 112, 395 and 295.
        for (int x : {kScaleCrossInset, kScaleCrossInset + kScaleCrossSpacing,
                      w - kScaleCrossInset - 7, w - kScaleCrossInset - kScaleCrossSpacing - 7})
            paint.drawPattern(kCross, x, 0, kInk);
    }

    std::vector<uint8_t> top, bottom;
    headerEdgeSymbols(s, g, top, bottom);
    for (int k = 0; k < g.headerSlots; ++k) {
        paint.drawShape(top[k], g.headerX(k), g.headerTopY(), kInk);
        paint.drawShape(bottom[k], g.headerX(k), g.trailerY(), kInk);
    }

    const int ct = s.options.codeType;
    for (int r = 0; r < s.lines; ++r) {
        for (int c = 0; c < s.cols; ++c) {
            const int v = s.modules[size_t(r) * s.cols + c];
            // A colour module holds its colour index in the two low bits and its shape above them:
            // v = 13 is shape 3 in colour 1.
            if (colour)
                paint.drawShape(v >> 2, g.moduleX(c), g.moduleY(r), inkOfColourIndex(v & 3));
            else if (ct == 5 && !o.generated)
                paint.drawCells(v, g.moduleX(c), g.moduleY(r), kInk);
            else
                paint.drawShape(v, g.moduleX(c), g.moduleY(r), kInk);
        }
    }

    if (colour) {
        // Calibration patches 4 units above the bottom edge, left of the bottom-right ring
        // and right of the bottom-left ring, at the distances the colour calibration reads.
        for (size_t k = 0; k < kPatchColours.size(); ++k) {
            const double d = kPatchDistanceUnits[k];
            // d is the distance of the patch centre from the side edge; a patch is 3 units square,
            // hence the 1.5 on either side.
            paint.fill(w - d - 1.5, h - 5.5, 3, 3, kPatchColours[k]);
            paint.fill(d - 1.5, h - 5.5, 3, 3, kPatchColours[k]);
        }
    }
    return pic;
}

}  // namespace stampgen
