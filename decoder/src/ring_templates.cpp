/*
 * Keeps the corner rings as small pictures in the source and turns them into row-major byte
 * templates on request. The caller names a type; ringTemplate selects the picture and fromPattern
 * replaces its cells with the requested levels, while the grey ring is copied with its stored
 * levels. templateSize answers from a separate table, so a changed picture size has to be entered
 * there too.
 */
#include "ring_templates.h"

#include <array>
#include <string_view>

namespace vexel {
namespace {

// Indexed by type. Type 4 counts its margin: 5 + 10 + 5 = 20.
constexpr std::array<int, 7> kTemplateSizes = {10, 10, 10, 10, 20, 10, 12};

// The ring is 8 cells across with a 4-cell hole, inside a one-cell background border.
constexpr std::array<std::string_view, 10> kRing = {
    "..........", "...XXXX...", "..XXXXXX..", ".XXX..XXX.", ".XX....XX.",
    ".XX....XX.", ".XXX..XXX.", "..XXXXXX..", "...XXXX...", "..........",
};

// Touches the template edge: 10 cells across with a 6-cell hole.
constexpr std::array<std::string_view, 10> kWideRing = {
    "...XXXX...", "..XXXXXX..", ".XXX..XXX.", "XXX....XXX", "XX......XX",
    "XX......XX", "XXX....XXX", ".XXX..XXX.", "..XXXXXX..", "...XXXX...",
};

// As wide as kWideRing, but the hole is only 4 cells across.
constexpr std::array<std::string_view, 10> kThickRing = {
    "...XXXX...", ".XXXXXXXX.", ".XXXXXXXX.", "XXXX..XXXX", "XXX....XXX",
    "XXX....XXX", "XXXX..XXXX", ".XXXXXXXX.", ".XXXXXXXX.", "...XXXX...",
};

// 10 cells across with a 4-cell hole, plus a one-cell border, hence side 12.
constexpr std::array<std::string_view, 12> kLargeRing = {
    "............", "....XXXX....", "...XXXXXX...", "..XXXXXXXX..", ".XXXX..XXXX.", ".XXX....XXX.",
    ".XXX....XXX.", ".XXXX..XXXX.", "..XXXXXXXX..", "...XXXXXX...", "....XXXX....", "............",
};

constexpr uint8_t kGreyRing[10][10] = {
    {255, 225, 200, 200, 160, 160, 200, 200, 225, 255},
    {225, 120, 60, 30, 30, 30, 30, 60, 120, 225},
    {200, 60, 30, 30, 30, 30, 30, 30, 60, 200},
    {200, 30, 30, 60, 100, 100, 60, 30, 30, 200},
    {160, 30, 30, 100, 240, 240, 100, 30, 30, 160},
    {160, 30, 30, 100, 240, 240, 100, 30, 30, 160},
    {200, 30, 30, 60, 100, 100, 60, 30, 30, 200},
    {200, 60, 30, 30, 30, 30, 30, 30, 60, 200},
    {225, 120, 60, 30, 30, 30, 30, 60, 120, 225},
    {255, 225, 200, 200, 160, 160, 200, 200, 225, 255},
};

// N is both the number of rows and the expected row length. The length is not checked here, so a
// shorter row would shift the cells after it.
template <size_t N>
std::vector<uint8_t> fromPattern(const std::array<std::string_view, N>& rows, uint8_t ring,
                                 uint8_t background) {
    std::vector<uint8_t> out;
    out.reserve(N * N);
    for (std::string_view row : rows)
        for (char cell : row) out.push_back(cell == 'X' ? ring : background);
    return out;
}

}  // namespace

int templateSize(int type) {
    return type >= 0 && type < static_cast<int>(kTemplateSizes.size()) ? kTemplateSizes[type] : 0;
}

std::vector<uint8_t> ringTemplate(int type, uint8_t ringLevel, uint8_t backgroundLevel) {
    switch (type) {
        case 2:
            return fromPattern(kRing, ringLevel, backgroundLevel);
        case 3:
            return fromPattern(kWideRing, ringLevel, backgroundLevel);
        case 5:
            return fromPattern(kThickRing, ringLevel, backgroundLevel);
        case 6:
            return fromPattern(kLargeRing, ringLevel, backgroundLevel);
        case 4: {
            // The grey ring at the scale of the other rings, centred in a light surround: it
            // finds the same rings as type 2 when they are blurred, and wants them clear of
            // other ink for 5 px around.
            std::vector<uint8_t> out(20 * 20, 255);
            // Cell (0, 0) lands at 5 * 20 + 5 = 105 and cell (9, 9) at 14 * 20 + 14 = 294.
            for (int r = 0; r < 10; ++r)
                for (int c = 0; c < 10; ++c) out[(r + 5) * 20 + c + 5] = kGreyRing[r][c];
            return out;
        }
        // Types 0 and 1 end here as well, although templateSize gives 10 for them.
        default:
            return {};
    }
}

}  // namespace vexel
