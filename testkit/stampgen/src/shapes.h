#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace stampgen {

// Fixed drawings of the symbol, row strings with 'X' for ink.
inline constexpr std::array<std::string_view, 10> kRing = {
    "..........", "...XXXX...", "..XXXXXX..", ".XXX..XXX.", ".XX....XX.",
    ".XX....XX.", ".XXX..XXX.", "..XXXXXX..", "...XXXX...", ".........."};

inline constexpr std::array<std::string_view, 7> kCross = {
    ".......", "...X...", "...X...", ".XXXXX.", "...X...", "...X...", "......."};

// The corner pattern of the library's generated layout.
inline constexpr std::array<std::string_view, 8> kLibraryFinder = {
    "..XXXX..", ".XXXXXX.", "XXX..XXX", "XX....XX", "XX....XX", "XXX..XXX", ".XXXXXX.", "..XXXX.."};

// Ink quadrants of the 2 x 2 shape of a module or header symbol value (row, column).
struct Quadrants {
    bool ink[2][2];
};
inline constexpr std::array<Quadrants, 8> kShapeQuadrants = {{
    {{{true, false}, {false, true}}},  // 0: falling diagonal
    {{{false, true}, {true, false}}},  // 1: rising diagonal
    {{{false, false}, {true, true}}},  // 2: lower half
    {{{false, true}, {false, true}}},  // 3: right half
    {{{true, true}, {true, false}}},   // 4
    {{{true, true}, {false, true}}},   // 5
    {{{true, false}, {true, true}}},   // 6
    {{{false, true}, {true, true}}},   // 7
}};

// Code type 5 modules: 3 x 3 cells, rows top to bottom, '1' for ink.
inline constexpr std::array<std::string_view, 8> kCellPatterns = {
    "100010001", "001010100", "000111000", "010010010",
    "110100000", "011001000", "000100110", "000001011"};

}  // namespace stampgen
