// The generated picture: its crop to the dark content, the corner finders and the cell patterns.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "colour_planes.h"
#include "grey_levels.h"
#include "synth_decoder.h"

namespace vexel::synth {

namespace {

// This limit serves the crop alone; the finders and cells are compared after snapping, against
// exactly 0 and 255.
constexpr uint8_t kDarkBelow = 10;
constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;
constexpr int kFinderSide = 8;
constexpr int kMinimumWidth = 380;
constexpr int kMinimumHeight = 28;

// 1 white, 0 black.
constexpr std::array<std::array<uint8_t, kFinderSide>, kFinderSide> kFinderRows = {{
    {1, 1, 0, 0, 0, 0, 1, 1},
    {1, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 0, 1, 1, 0, 0, 0},
    {0, 0, 1, 1, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 1, 0, 0},
    {0, 0, 0, 1, 1, 0, 0, 0},
    {1, 0, 0, 0, 0, 0, 0, 1},
    {1, 1, 0, 0, 0, 0, 1, 1},
}};

// Dark pixels of the top-left 2 x 2 block of a cell, as (row, column) bits: bit 2 r + c.
constexpr std::array<uint8_t, 8> kCellDarkBits = {
    0b1001,  // (0,0) (1,1)
    0b0110,  // (0,1) (1,0)
    0b1100,  // (1,0) (1,1)
    0b1010,  // (0,1) (1,1)
    0b0111,  // (0,0) (0,1) (1,0)
    0b1011,  // (0,0) (0,1) (1,1)
    0b1101,  // (0,0) (1,0) (1,1)
    0b1110,  // (0,1) (1,0) (1,1)
};

// Turns the 1 and 0 of the table into the 255 and 0 of a snapped picture, so that a row can be
// compared byte for byte.
constexpr std::array<uint8_t, kFinderSide * kFinderSide> finderPattern() {
    std::array<uint8_t, kFinderSide * kFinderSide> p{};
    for (int r = 0; r < kFinderSide; ++r)
        for (int c = 0; c < kFinderSide; ++c)
            p[r * kFinderSide + c] = kFinderRows[r][c] ? kWhite : kBlack;
    return p;
}

constexpr auto kFinder = finderPattern();

// A window matches only if all 64 pixels agree; one differing pixel rejects it. Windows reaching
// over an edge are refused before any pixel is read.
bool windowIsFinder(const WorkingPicture& p, int x, int y) {
    if (x < 0 || y < 0 || x + kFinderSide > p.width || y + kFinderSide > p.height) return false;
    for (int r = 0; r < kFinderSide; ++r) {
        const uint8_t* row = p.cells.data() + static_cast<int64_t>(y + r) * p.width + x;
        if (cellDiffers(row, kFinder.data() + r * kFinderSide, kFinderSide) != 0) return false;
    }
    return true;
}

}  // namespace

int darkBoundingBox(const uint8_t* picture, int width, int height, int bytesPerPixel,
                    DarkBox* box) {
    const int darkByte = bytesPerPixel == 3 ? 1 : 0;  // G of an RGB pixel
    // The box starts inside out, so the first dark pixel sets all four sides, and right still at
    // -1 afterwards means there was none.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = picture + static_cast<int64_t>(y) * width * bytesPerPixel;
        for (int x = 0; x < width; ++x) {
            if (row[static_cast<int64_t>(x) * bytesPerPixel + darkByte] >= kDarkBelow) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            // Rows are visited downwards, so the latest dark row is the lowest and no maximum is
            // needed.
            bottom = y;
        }
    }
    if (right < 0) return 2;
    *box = {left, top, right + 1, bottom + 1};
    return 0;
}

// Crops first and snaps afterwards, so the dark limit is applied to the picture's own values. The
// size in the result is set before the buffers are filled and is not undone on failure.
int prepareSyntheticImage(const uint8_t* picture, int width, int height, bool rgb,
                          WorkingPicture* out) {
    const int bytesPerPixel = rgb ? 3 : 1;
    DarkBox box;
    if (darkBoundingBox(picture, width, height, bytesPerPixel, &box) != 0) return 2;
    out->width = box.right - box.left;
    out->height = box.bottom - box.top;
    const int64_t pixels = int64_t{out->width} * out->height;
    const int64_t rowBytes = int64_t{out->width} * bytesPerPixel;
    // Both buffers are allocated inside this block, so running out of memory becomes result 4
    // instead of an exception.
    try {
        std::vector<uint8_t> cropped(static_cast<size_t>(pixels * bytesPerPixel));
        for (int y = 0; y < out->height; ++y)
            std::memcpy(cropped.data() + y * rowBytes,
                        picture + (int64_t{box.top} + y) * width * bytesPerPixel +
                            int64_t{box.left} * bytesPerPixel,
                        static_cast<size_t>(rowBytes));
        if (snapGrayExtremes(cropped.data(), static_cast<int>(pixels * bytesPerPixel)) != 0)
            return 2;
        if (rgb) {
            out->cells.resize(static_cast<size_t>(pixels));
            // A pure colour with at least one channel at 0 becomes black here and white stays 255,
            // so patterns can be read without regard to colour: red (255, 0, 0) gives 0. This must
            // run before the colour buffer is moved away.
            if (rgbAndChannels(cropped.data(), static_cast<int>(pixels), out->cells.data()) != 0)
                return 2;
            out->rgb = std::move(cropped);
        } else {
            out->cells = std::move(cropped);
            out->rgb.clear();
        }
    } catch (const std::bad_alloc&) {
        return 4;
    }
    return 0;
}

int cellDiffers(const uint8_t* a, const uint8_t* b, int count) {
    if (!a || !b) return -1;
    if (count < 1) return 3;
    return std::memcmp(a, b, static_cast<size_t>(count)) == 0 ? 0 : 1;
}

// Each search covers one quarter of the picture, starting at its outer corner and going inwards
// row by row, and stops at the first exact match. When fewer than four are found, the corners
// already found stay written.
int findSyntheticBounds(const WorkingPicture& p, MarkerSet* corners) {
    const int w = p.width, h = p.height;
    if (w < kMinimumWidth || h < kMinimumHeight) return 3;
    bool found[4] = {false, false, false, false};
    for (int y = 0; y <= h / 2 - 1 && !found[0]; ++y)
        for (int x = 0; x <= w / 2 - 1 && !found[0]; ++x)
            if (windowIsFinder(p, x, y)) (*corners)[0] = {x, y}, found[0] = true;
    // The outermost pixel of the finder is stored, not its window origin: a window at x 392 gives
    // corner x 399. The body and header code count on this.
    for (int y = 0; y <= h / 2 - 9 && !found[1]; ++y)
        for (int x = w - 8; x >= w / 2 && !found[1]; --x)
            if (windowIsFinder(p, x, y)) (*corners)[1] = {x + 7, y}, found[1] = true;
    for (int y = h - 8; y >= h / 2 + 1 && !found[2]; --y)
        for (int x = w - 8; x >= w / 2 && !found[2]; --x)
            if (windowIsFinder(p, x, y)) (*corners)[2] = {x + 7, y + 7}, found[2] = true;
    for (int y = h - 8; y >= h / 2 + 1 && !found[3]; --y)
        for (int x = 0; x <= w / 2 - 1 && !found[3]; ++x)
            if (windowIsFinder(p, x, y)) (*corners)[3] = {x, y + 7}, found[3] = true;
    return found[0] && found[1] && found[2] && found[3] ? 0 : 1;
}

// Compares the cell with each candidate pattern, drawn afresh at size d. The buffers hold 16
// pixels, so d must be 2 to 4, values at most 8, and the cell inside the picture.
int matchCellPattern(const WorkingPicture& p, int x, int y, int d, int values) {
    std::array<uint8_t, 16> cell{};
    for (int r = 0; r < d; ++r)
        std::memcpy(cell.data() + r * d, p.cells.data() + static_cast<int64_t>(y + r) * p.width + x,
                    static_cast<size_t>(d));
    for (int v = 0; v < values; ++v) {
        std::array<uint8_t, 16> pattern{};
        std::fill_n(pattern.begin(), d * d, kWhite);
        // Bit 2 r + c blackens row r, column c, and everything else in the cell stays white. Value
        // 0 has bits 0 and 3, so for d 4 it blackens pixels 0 and 5.
        for (int bit = 0; bit < 4; ++bit)
            if (kCellDarkBits[v] & (1 << bit)) pattern[(bit / 2) * d + bit % 2] = kBlack;
        if (cellDiffers(cell.data(), pattern.data(), d * d) == 0) return v;
    }
    // A damaged cell is thus indistinguishable from a true 0; the Reed-Solomon correction of the
    // header word or body block has to repair it.
    return 0;
}

}  // namespace vexel::synth
