// Drawn test pictures for the tag search: a white page with lines of word-like dark blocks,
// and a tag of four corner rings (the 8 x 8 ring of the tag template, one cell per unit) with a
// body of random modules between them, drawn at a chosen size per unit, angle and offset.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace vexel::test {

struct Page {
    int rows = 0;
    int cols = 0;
    std::vector<uint8_t> pixels;

    uint8_t& at(int r, int c) { return pixels[static_cast<size_t>(r) * cols + c]; }
};

inline Page blankPage(int rows, int cols) {
    return {rows, cols, std::vector<uint8_t>(static_cast<size_t>(rows) * cols, 250)};
}

// Lines of "words" (dark blocks 18 px high, 15 to 120 px long) across the page, leaving out the
// rectangle [keepLeft, keepRight) x [keepTop, keepBottom).
inline void addTextClutter(Page& page, uint32_t seed, int keepLeft = 0, int keepTop = 0,
                           int keepRight = 0, int keepBottom = 0) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> wordLength(15, 120), gap(10, 30), ink(20, 70);
    for (int top = 60; top + 18 < page.rows - 60; top += 42) {
        for (int x = 80 + gap(rng); x < page.cols - 200;) {
            const int length = wordLength(rng);
            const bool kept =
                x < keepRight && x + length > keepLeft && top < keepBottom && top + 18 > keepTop;
            if (!kept) {
                const int level = ink(rng);
                for (int r = top; r < top + 18; ++r)
                    for (int c = x; c < x + length; ++c)
                        page.at(r, c) = static_cast<uint8_t>(level);
            }
            x += length + gap(rng);
        }
    }
}

struct TagDrawing {
    double unit = 2.0;             // pixels per unit
    double angle = 0.0;            // radians, positive turns clockwise on the screen
    double left = 300, top = 400;  // page position of the unrotated tag's top-left unit
    int widthUnits =
        400;  // from the left edge of the left rings to the right edge of the right ones
    int heightUnits = 120;
    uint32_t bodySeed = 7;
};

// Unit cells of the ring, row by row.
inline constexpr std::array<std::string_view, 8> kRingCells = {
    "..XXXX..", ".XXXXXX.", "XXX..XXX", "XX....XX", "XX....XX", "XXX..XXX", ".XXXXXX.", "..XXXX..",
};

// Whether the unit-space point (u, v) of the tag is dark.
class TagPattern {
  public:
    explicit TagPattern(const TagDrawing& d) : d_(d) {
        std::mt19937 rng(d.bodySeed);
        std::bernoulli_distribution dark(0.5);
        body_.resize(static_cast<size_t>(d.widthUnits) * d.heightUnits);
        for (auto&& cell : body_) cell = dark(rng);
    }

    bool dark(double u, double v) const {
        if (u < 0 || v < 0 || u >= d_.widthUnits || v >= d_.heightUnits) return false;
        const int iu = static_cast<int>(u), iv = static_cast<int>(v);
        const int ringRight = d_.widthUnits - 8, ringBottom = d_.heightUnits - 8;
        const bool inLeft = iu < 8, inRight = iu >= ringRight;
        const bool inTop = iv < 8, inBottom = iv >= ringBottom;
        if ((inLeft || inRight) && (inTop || inBottom)) {
            return kRingCells[inTop ? iv : iv - ringBottom][inLeft ? iu : iu - ringRight] == 'X';
        }
        // The body keeps 6 quiet units from the rings and the tag's edges.
        if (iu < 14 || iu >= ringRight - 6 || iv < 14 || iv >= ringBottom - 6) return false;
        return body_[static_cast<size_t>(iv) * d_.widthUnits + iu];
    }

  private:
    TagDrawing d_;
    std::vector<bool> body_;
};

// Page position of the unit-space point (u, v).
inline std::array<double, 2> tagToPage(const TagDrawing& d, double u, double v) {
    const double x = u * d.unit, y = v * d.unit;
    return {d.left + x * std::cos(d.angle) - y * std::sin(d.angle),
            d.top + x * std::sin(d.angle) + y * std::cos(d.angle)};
}

// Draws the tag with 4 x 4 samples per pixel, dark ink 30 on the page.
inline void drawTag(Page& page, const TagDrawing& d) {
    const TagPattern pattern(d);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (auto [u, v] : {std::array<double, 2>{0, 0},
                        {double(d.widthUnits), 0},
                        {double(d.widthUnits), double(d.heightUnits)},
                        {0, double(d.heightUnits)}}) {
        const auto p = tagToPage(d, u, v);
        minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
    }
    const double c = std::cos(d.angle), s = std::sin(d.angle);
    for (int r = std::max(0, int(minY) - 1); r <= std::min(page.rows - 1, int(maxY) + 1); ++r) {
        for (int col = std::max(0, int(minX) - 1); col <= std::min(page.cols - 1, int(maxX) + 1);
             ++col) {
            int darkSamples = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double x = col + (sx + 0.5) / 4 - d.left, y = r + (sy + 0.5) / 4 - d.top;
                    const double u = (x * c + y * s) / d.unit, v = (-x * s + y * c) / d.unit;
                    darkSamples += pattern.dark(u, v);
                }
            }
            if (darkSamples > 0) {
                const int paper = page.at(r, col);
                page.at(r, col) = static_cast<uint8_t>(paper - (paper - 30) * darkSamples / 16);
            }
        }
    }
}

}  // namespace vexel::test
