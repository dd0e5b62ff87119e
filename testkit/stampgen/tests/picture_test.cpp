// The pictures must show what was encoded: header and trailer symbols and body modules
// read back at the layout's documented positions, from the PNG file as written.
#include "picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "render.h"
#include "shapes.h"
#include "stamp_encoder.h"

namespace stampgen {
namespace {

// Multiplies the index by a fixed odd constant and keeps bits 13 to 20, so the bytes look mixed
// but are the same on every run: sample(2) is {0, 187}. A failure can therefore be reproduced, and
// a shorter sample is a prefix of a longer one.
std::vector<uint8_t> sample(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    return v;
}

// Goes through a real file so that the checks see what the PNG writer stored, not the picture in
// memory. The file is removed before returning, so one name can serve successive cases of a loop.
Picture roundTrip(const Picture& p, const std::string& name) {
    // The process id keeps concurrent test runs from sharing the file.
    const auto path =
        std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
    writePng(p, path);
    Picture back = readPng(path);
    std::filesystem::remove(path);
    return back;
}

// Reads a 2 x 2-unit shape whose top-left unit is at pixel (x, y), `ppu` pixels per unit,
// sampling the middle of each unit; -1 when the ink matches no shape.
int readShape(const Picture& p, int x, int y, int ppu, int* colourIndex = nullptr) {
    // Row first, then column, to match the indexing of kShapeQuadrants.
    bool ink[2][2];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            // The offset ppu / 2 is integer division: 0 at one pixel per unit, 1 at two or three,
            // 2 at four. It stays inside the unit in each case.
            const Rgb px = p.at(x + c * ppu + ppu / 2, y + r * ppu + ppu / 2);
            // Anything but pure white counts as ink, which lets the same reader handle coloured
            // and black modules.
            ink[r][c] = !(px.r == 255 && px.g == 255 && px.b == 255);
            // Cyan, magenta, yellow and black map to 0, 1, 2 and 3, any other ink to -1. The last
            // inked unit in reading order decides, and without ink the caller's value is left
            // alone, so callers preset it to -1.
            if (ink[r][c] && colourIndex) {
                *colourIndex = px.r == 0 && px.g == 255 && px.b == 255   ? 0
                               : px.r == 255 && px.g == 0 && px.b == 255 ? 1
                               : px.r == 255 && px.g == 255 && px.b == 0 ? 2
                               : px.r == 0 && px.g == 0 && px.b == 0     ? 3
                                                                         : -1;
            }
        }
    for (int v = 0; v < 8; ++v) {
        bool same = true;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) same = same && kShapeQuadrants[v].ink[r][c] == ink[r][c];
        if (same) return v;
    }
    return -1;
}

// Splits each byte into four 2-bit symbols, lowest bits first: 0xB4 gives 0, 1, 3, 2. The index
// wraps at 24, so a row longer than the word starts over with its first byte.
std::vector<uint8_t> symbolsOf(const std::array<uint8_t, 24>& word, int bytes, int from) {
    std::vector<uint8_t> s;
    for (int i = 0; i < bytes; ++i)
        for (int k = 0; k < 4; ++k) s.push_back((word[(from + i) % 24] >> (2 * k)) & 3);
    return s;
}

// Ink here means a green value of exactly 0. ASSERT_EQ leaves only this helper on a mismatch; the
// calling test is marked failed but runs on.
void expectRingAt(const Picture& p, int x, int y, int ppu) {
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const bool ink = p.at(x + c * ppu + ppu / 2, y + r * ppu + ppu / 2).g == 0;
            ASSERT_EQ(ink, kRing[r][c] == 'X') << "ring cell " << r << "," << c;
        }
}

TEST(ProgramPictures, HeaderRowsAndModulesReadBack) {
    // Rows: layout, pixels per unit, header type, code type.
    struct Case {
        Layout layout;
        int ppu, headerType, codeType;
    };
    const std::vector<Case> cases = {
        {Layout::Generated, 1, 6, 1}, {Layout::Generated, 1, 3, 2}, {Layout::Printed, 2, 6, 0},
        {Layout::Printed, 3, 0, 6},   {Layout::Printed, 4, 6, 7},   {Layout::Printed, 2, 1, 5},
    };
    const auto payload = sample(2500);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code type " << c.codeType << " at " << c.ppu);
        StampOptions so;
        so.headerType = c.headerType;
        so.codeType = c.codeType;
        // Header types 2 to 5 get index 6, the others index 1; among the cases below only header
        // type 3 falls in that range.
        so.blockLengthIndex = c.headerType >= 2 && c.headerType <= 5 ? 6 : 1;
        so.compression = c.headerType == 1 ? Compression::Zlib : Compression::None;
        const EncodedStamp s = encodeDocument(payload, so).front();
        RenderOptions ro;
        ro.layout = c.layout;
        ro.pixelsPerUnit = c.ppu;
        const RenderedStamp r = renderStamp(s, ro);
        const Picture p = roundTrip(r.picture, "stampgen-picture-test.png");
        const int ppu = c.ppu;
        const int x0 = r.placement.symbolX;
        const int y0 = r.placement.symbolY;
        // The pitch of the modules in units. A shape covers 2 x 2 units, so pitch 3 leaves one
        // blank unit between neighbours and pitch 4 leaves two.
        const int e = c.codeType == 2 ? 4 : 3;
        // Modules start 9 units from the left edge and 13 from the top. With the rest of the 18
        // and 27 units, that leaves 9 units to their right and 14 below, where the trailer row
        // starts at h - 13.
        const int w = 18 + e * s.cols;
        const int h = 27 + e * s.lines;
        // The picture is 20 units larger than the symbol in both directions, which is the blank
        // border of both sides together.
        ASSERT_EQ(p.width(), (w + 20) * ppu);
        ASSERT_EQ(p.height(), (h + 20) * ppu);

        expectRingAt(p, x0, y0, ppu);
        // The second ring is 10 units wide and high and ends flush with the bottom right corner,
        // hence w - 10 and h - 10.
        expectRingAt(p, x0 + (w - 10) * ppu, y0 + (h - 10) * ppu, ppu);

        // The reader takes n symbols per edge, n = 0.75 x columns lowered to a multiple of 48
        // (columns estimated from the ring spacing).
        const int estimatedCols = static_cast<int>(std::nearbyint((4.0 * w - 72) / 12));
        // The division must come before the multiplication to round down: 150 estimated columns
        // give 112, then 2, then 96 symbols. At pitch 4 the estimate is a third above s.cols,
        // because it assumes 3 units per column; the symbols, 4 units apart, still fit the width
        // of the modules.
        const int n = static_cast<int>(0.75 * estimatedCols) / 48 * 48;
        const auto top = symbolsOf(s.word, n / 4, 0);
        // The trailer continues in the word where the header stopped. With n = 48 the top row
        // holds bytes 0 to 11 and the bottom row 12 to 23; with n = 96 each row holds the whole
        // word.
        const auto bottom = symbolsOf(s.word, n / 4, n / 4);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(readShape(p, x0 + (9 + 4 * k) * ppu, y0 + 9 * ppu, ppu), top[k]) << k;
            ASSERT_EQ(readShape(p, x0 + (9 + 4 * k) * ppu, y0 + (h - 13) * ppu, ppu), bottom[k]);
        }

        // Skipping only here means that the rings, header and trailer of this case have already
        // been checked.
        if (c.codeType == 5 && c.layout == Layout::Printed) continue;  // 3 x 3 cells, below
        for (int line = 0; line < s.lines; ++line)
            for (int col = 0; col < s.cols; ++col) {
                int colour = -1;
                const int v = readShape(p, x0 + (9 + e * col) * ppu, y0 + (13 + e * line) * ppu,
                                        ppu, c.codeType == 7 ? &colour : nullptr);
                const int expected = s.modules[size_t(line) * s.cols + col];
                // Code type 7 puts the shape in the upper bits and the colour in the lowest two:
                // value 22 is shape 5 in colour 2.
                if (c.codeType == 7)
                    ASSERT_EQ(v * 4 + colour, expected);
                else
                    ASSERT_EQ(v, expected);
            }
    }
}

// Checks the cells that the previous test skips. It samples the rendered picture directly, without
// a PNG in between.
TEST(ProgramPictures, CodeTypeFiveCellsReadBack) {
    StampOptions so;
    so.headerType = 2;
    so.codeType = 5;
    so.blockLengthIndex = 5;
    so.compression = Compression::None;
    const EncodedStamp s = encodeDocument(sample(900), so).front();
    RenderOptions ro;
    ro.pixelsPerUnit = 3;
    const RenderedStamp r = renderStamp(s, ro);
    for (int line = 0; line < s.lines; ++line)
        for (int col = 0; col < s.cols; ++col) {
            std::string cells;
            for (int q = 0; q < 9; ++q) {
                // Nine cells per module, read row by row: q % 3 is the column and q / 3 the row.
                // At 3 pixels per unit, + 1 hits the middle pixel. Column 2 with q = 5 is unit 9 +
                // 6 + 2 = 17, so pixel 52 from the symbol's left edge.
                const int x = r.placement.symbolX + (9 + 3 * col + q % 3) * 3 + 1;
                const int y = r.placement.symbolY + (13 + 3 * line + q / 3) * 3 + 1;
                cells += r.picture.at(x, y).g == 0 ? '1' : '0';
            }
            ASSERT_EQ(cells, kCellPatterns[s.modules[size_t(line) * s.cols + col]]);
        }
}

struct Box {
    int left, top, right, bottom;  // inclusive
};

// Compares the green channel only, and strictly: a pixel equal to `below` is not dark.
Box darkBox(const Picture& p, int below) {
    // Starts inside out so that the first dark pixel sets all four edges. A picture without dark
    // pixels returns right and bottom as -1.
    Box b{p.width(), p.height(), -1, -1};
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (p.at(x, y).g < below) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Takes one pixel per unit and needs all 49 to agree, blank ones included. The limit of 50 selects
// the same pixels as darkBox with 51.
bool crossAt(const Picture& p, int x, int y) {
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if ((p.at(x + c, y + r).g <= 50) != (kCross[r][c] == 'X')) return false;
    return true;
}

TEST(ProgramPictures, GeneratedPictureIsUprightWithinItsContentBox) {
    StampOptions so;
    so.compression = Compression::None;
    const EncodedStamp s = encodeDocument(sample(1500), so).front();
    RenderOptions ro;
    ro.layout = Layout::Generated;
    const RenderedStamp r = renderStamp(s, ro);
    // The box of the dark pixels, widened by one pixel, is the symbol: its corners are the
    // outer corners of the rings.
    const Box b = darkBox(r.picture, 51);
    // These sizes are in units but are compared with pixel positions below, which works only while
    // this layout is drawn at one pixel per unit.
    const int w = r.placement.symbolWidthUnits, h = r.placement.symbolHeightUnits;
    EXPECT_EQ(b.left - 1, r.placement.symbolX);
    EXPECT_EQ(b.top - 1, r.placement.symbolY);
    EXPECT_EQ(b.right + 1, r.placement.symbolX + w - 1);
    EXPECT_EQ(b.bottom + 1, r.placement.symbolY + h - 1);
    // Crosses beside the left and top edges only, where the reader looks for them.
    const int x0 = r.placement.symbolX, y0 = r.placement.symbolY;
    // The cross is 7 wide, so it starts 3 before the centre. With w = 402 the centre is 200 and
    // the cross covers 197 to 203.
    const int cx = (w - 1) / 2, cy = (h - 1) / 2;
    EXPECT_TRUE(crossAt(r.picture, x0, y0 + cy - 3));
    EXPECT_TRUE(crossAt(r.picture, x0 + cx - 3, y0));
    // The opposite edges are tried at two starts because mirroring an even length moves the centre
    // by one: for h = 100 it goes from 49 to 50. Finding a cross here would mean a turned or
    // mirrored picture.
    EXPECT_FALSE(crossAt(r.picture, x0 + w - 7, y0 + cy - 3));
    EXPECT_FALSE(crossAt(r.picture, x0 + w - 7, y0 + cy - 2));
    EXPECT_FALSE(crossAt(r.picture, x0 + cx - 3, y0 + h - 7));
    EXPECT_FALSE(crossAt(r.picture, x0 + cx - 2, y0 + h - 7));
}

TEST(LibraryPictures, FindersHeaderAndCellsReadBack) {
    for (int codeType : {0, 1, 2, 6, 7}) {
        SCOPED_TRACE(testing::Message() << "code type " << codeType);
        StampOptions so;
        so.rules = Rules::Library;
        so.codeType = codeType;
        so.compression = Compression::Lzma;
        const EncodedStamp s = encodeDocument(sample(1200), so).front();
        RenderOptions ro;
        ro.layout = Layout::Library;
        const RenderedStamp r = renderStamp(s, ro);
        const Picture p = roundTrip(r.picture, "stampgen-library-test.png");
        // Serves as the top offset too; the check of b.top below confirms that both margins are
        // equal.
        const int q = r.placement.symbolX;
        const int d = codeType == 2 ? 4 : 3;
        const int w = 17 + d * s.cols;
        // The header starts at unit 8 and takes 96 symbols of 4 units: 8 + 384 = 392. A narrower
        // symbol could not hold it.
        EXPECT_GE(w, 392);
        const Box b = darkBox(p, 10);  // the reader crops to the pixels darker than 10
        EXPECT_EQ(b.left, q);
        EXPECT_EQ(b.top, q);
        EXPECT_EQ(b.right, q + w - 1);
        EXPECT_EQ(b.bottom, q + r.placement.symbolHeightUnits - 1);
        // The same finder, not mirrored, stands in the top left and top right corners.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(p.at(q + x, q + y).g == 0, kLibraryFinder[y][x] == 'X');
                ASSERT_EQ(p.at(q + w - 8 + x, q + y).g == 0, kLibraryFinder[y][x] == 'X');
            }
        const auto header = symbolsOf(s.word, 24, 0);
        for (int m = 0; m < 96; ++m) ASSERT_EQ(readShape(p, q + 8 + 4 * m, q + 8, 1), header[m]);
        for (int k = 0; k < s.dataModules; ++k) {
            const int col = k % s.cols;
            const int line = k / s.cols;
            int colour = -1;
            const int v = readShape(p, q + 8 + d * col, q + 12 + d * line, 1,
                                    codeType == 7 ? &colour : nullptr);
            ASSERT_EQ(codeType == 7 ? v * 4 + colour : v, s.modules[k]) << k;
        }
    }
}

TEST(PagePlacement, StampSitsOnAnA4PageAtTheChosenPosition) {
    StampOptions so;
    const EncodedStamp s = encodeDocument(sample(600), so).front();
    RenderOptions ro;
    ro.onPage = true;
    ro.pageX = 512;
    ro.pageY = 1024;
    const RenderedStamp r = renderStamp(s, ro);
    // A4 at 300 dots per inch is 2480 x 3508 pixels.
    EXPECT_EQ(r.picture.width(), 2480);
    EXPECT_EQ(r.picture.height(), 3508);
    // pageX and pageY place the outer corner of the stamp; the symbol starts after a border of 10
    // units, 20 pixels at 2 pixels per unit.
    EXPECT_EQ(r.placement.symbolX, 512 + 20);
    EXPECT_EQ(r.placement.symbolY, 1024 + 20);
    expectRingAt(r.picture, r.placement.symbolX, r.placement.symbolY, 2);
    // The pixel diagonally outside the stamp's corner must still be blank page.
    EXPECT_EQ(r.picture.at(511, 1023).g, 255);
}

}  // namespace
}  // namespace stampgen
