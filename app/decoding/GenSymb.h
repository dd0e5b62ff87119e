// Symbol templates: grey pictures of every header and body symbol value, built from fixed bit
// patterns and softened or sharpened so that they resemble a printed module after scanning.
#pragma once

#include <array>
#include <cstdint>

#include "GlobalDefinitions.h"

namespace vexel::decoding {

inline constexpr int kTemplateSlots = 33;
inline constexpr int kTemplateSize = 33;

// [slot][row][column]; header templates use rows and columns 0..15 of slots 0..3, body
// templates rows and columns 0..11 of slots 0..7.
using TemplateBank =
    std::array<std::array<std::array<uint8_t, kTemplateSize>, kTemplateSize>, kTemplateSlots>;

inline constexpr int kHeaderWorst = -65280;  // -16 * 16 * 255

// Number of body symbol sets a SetIndex may name.
inline constexpr int kBodySymbolSets = 16;
extern const std::array<uint8_t, kBodySymbolSets> SymbolSetTryOrder;

struct SymbolSetRow {
    uint8_t patternTable;
    uint8_t filter;  // 0 none (one-pixel shift), 1 smoothing, 2 Gaussian, 3 smoothing + sharpening
    uint8_t centreVariant;  // 0 no centre check, 1 non-zero centre points, 2 all centre points
};
extern const std::array<SymbolSetRow, 15> SymbolSetTable;

const KernelType& SmoothingKernel();   // divisor 24
const KernelType& GaussianKernel();    // divisor 264
const KernelType& SharpeningKernel();  // divisor 1

// Filter M in place. The result of the window with top-left (i, j) lands at
// (i + (KRows + 1) / 2, j + (KCols + 1) / 2); cells no window reaches keep their value.
void ConvolveKernel(matrix_byte& M, int Rows, int Cols, const KernelType& Kernel, int KRows,
                    int KCols, int Divisor, int Offset);
void Convolve3x3(matrix_byte& M, int Rows, int Cols, const KernelType& Kernel, int KRows, int KCols,
                 int Divisor, int Offset);
void Convolve5x5(matrix_byte& M, int Rows, int Cols, const KernelType& Kernel, int KRows, int KCols,
                 int Divisor, int Offset);

void BuildHeaderSymbols(TemplateBank& Templates, int& Worst, int& Threshold);
// Body templates of set SetIndex (0..15); writes CentreCheck and CentreAllPoints.
void Build_Symbols_Matrix_39C(int SetIndex, TemplateBank& Templates, TemplateBank& Centres);
// Body templates of CodeType 5, the same for every set.
void BuildBodySymbols3x3(TemplateBank& Templates);
// Body templates of CodeType 2 for set SetIndex: its modules lie 4 units (16 pixels) apart and
// carry the 2 x 2-unit shapes of CodeType 0 in their top-left corner, so they are the first
// four templates of the body set, the other slots background. The sampler compares 16 rows of
// each: rows 12..15 of template t are the first four rows of template t + 1, and those of the
// last slot (background) for the last one. Writes CentreCheck and CentreAllPoints.
inline constexpr int kFourUnitTemplates = 4;
void BuildBodySymbols4Units(int SetIndex, TemplateBank& Templates, TemplateBank& Centres);
// Templates for header attempt Attempt (0..5).
void BuildSymbolTemplates(uint8_t Attempt, TemplateBank& Templates, int& Worst, int& Threshold);

}  // namespace vexel::decoding
