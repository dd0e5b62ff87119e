/*
 * Draws an encoded stamp at one pixel per unit and adds the quiet margin last. The geometry is
 * worked out first from the cell size, columns and lines; finders, header row and body are then
 * drawn into a symbol picture, which is pasted into a larger one.
 */
#include "library_layout.h"

#include <algorithm>

#include "colour_alphabet.h"
#include "shapes.h"

namespace stampgen {

namespace {

// Sets only the inked pixels of the 2 x 2 shape; the rest of the cell keeps the background.
void drawShape(Picture& p, int value, int x, int y, Rgb c) {
    const Quadrants& q = kShapeQuadrants.at(value);
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col)
            if (q.ink[r][col]) p.set(x + col, y + r, c);
}

void drawFinder(Picture& p, int x, int y) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (kLibraryFinder[r][c] == 'X') p.set(x + c, y + r, kInk);
}

}  // namespace

LibraryGeometry LibraryGeometry::of(const EncodedStamp& s) {
    LibraryGeometry g;
    g.cell = stampgen::moduleUnits(s.options.codeType);
    // Ten columns of 3-pixel cells give 47: the body covers x 8 to 37, one column stays free, and
    // the right finders start at 39. Two lines would need a height of 27 and are raised to 28.
    g.width = 17 + g.cell * s.cols;
    g.height = std::max(28, 21 + g.cell * s.lines);
    return g;
}

Picture renderLibraryLayout(const EncodedStamp& s, int quietPixels) {
    const LibraryGeometry g = LibraryGeometry::of(s);
    const bool colour = s.options.codeType == 7;
    Picture symbol(g.width, g.height, colour ? 3 : 1);
    drawFinder(symbol, 0, 0);
    drawFinder(symbol, g.width - 8, 0);
    drawFinder(symbol, g.width - 8, g.height - 8);
    drawFinder(symbol, 0, g.height - 8);

    const auto header = symbolsOfBytes(s.word);
    for (int m = 0; m < kLibraryHeaderCells; ++m) drawShape(symbol, header[m], 8 + 4 * m, 8, kInk);

    for (int r = 0; r < s.lines; ++r)
        for (int c = 0; c < s.cols; ++c) {
            const int v = s.modules[size_t(r) * s.cols + c];
            // A colour value holds both parts: 22 is shape 5 with colour 2.
            if (colour)
                drawShape(symbol, v >> 2, g.cellX(c), g.cellY(r), inkOfColourIndex(v & 3));
            else
                drawShape(symbol, v, g.cellX(c), g.cellY(r), kInk);
        }

    Picture pic(g.width + 2 * quietPixels, g.height + 2 * quietPixels, symbol.channels());
    pic.paste(symbol, quietPixels, quietPixels);
    return pic;
}

}  // namespace stampgen
