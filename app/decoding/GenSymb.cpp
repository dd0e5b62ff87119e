/*
 * Draws the reference pictures of header and body symbols from 8 x 8 shapes and, except in the
 * unfiltered sets, blurs or sharpens them to look like scanned print. A body set index goes
 * through SymbolSetTryOrder to a row of SymbolSetTable, which chooses the shapes, the filter and
 * the centre check. Each symbol is copied into a larger work matrix, filtered there and read back
 * one pixel below and to the right of where it was drawn. Building a set also writes the centre
 * switches of the decoder state, so the set built last decides them.
 */
#include "GenSymb.h"

#include <string>

namespace vexel::decoding {

namespace {

constexpr uint8_t kBackground = 0;
constexpr uint8_t kWhite = 255;

// Eight rows of eight bits, top row first, the most significant bit being column 0.
using BitRows = std::array<uint8_t, 8>;

// By slot: the falling diagonal, the rising diagonal, the lower half and the right half of the
// square. Body table 2 starts with the same four shapes.
constexpr std::array<BitRows, 4> kHeaderPatterns{{
    {0x60, 0xF0, 0xF8, 0x7C, 0x3E, 0x1F, 0x0F, 0x06},
    {0x06, 0x0F, 0x1F, 0x3E, 0x7C, 0xF8, 0xF0, 0x60},
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
}};

// Tables 0..3: body symbol shapes; table 4: centre patterns.
constexpr std::array<std::array<BitRows, 8>, 5> kBodyPatternTables{{
    {{{0x40, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x02},
      {0x02, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0x40},
      {0x00, 0x00, 0x00, 0x00, 0x7E, 0xFF, 0xFF, 0x7E},
      {0x06, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x06},
      {0x3E, 0x7F, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0x40},
      {0x7C, 0xFE, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x02},
      {0x40, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0x7F, 0x3E},
      {0x02, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFE, 0x7C}}},
    {{{0x40, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x02},
      {0x02, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0x40},
      {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07},
      {0x7E, 0xFF, 0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0x60},
      {0x7E, 0xFF, 0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x06},
      {0x60, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0xFF, 0x7E},
      {0x06, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF, 0xFF, 0x7E}}},
    {{{0x60, 0xF0, 0xF8, 0x7C, 0x3E, 0x1F, 0x0F, 0x06},
      {0x06, 0x0F, 0x1F, 0x3E, 0x7C, 0xF8, 0xF0, 0x60},
      {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
      {0x7E, 0xFF, 0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0x60},
      {0x7E, 0xFF, 0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x06},
      {0x60, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0xFF, 0x7E},
      {0x06, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF, 0xFF, 0x7E}}},
    {{{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
      {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0},
      {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xF0, 0xF0, 0xF0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x0F, 0x0F, 0x0F},
      {0xF0, 0xF0, 0xF0, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x0F, 0x0F, 0x0F, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}}},
    {{{0x00, 0x60, 0x60, 0x00, 0x00, 0x06, 0x06, 0x00},
      {0x00, 0x06, 0x06, 0x00, 0x00, 0x60, 0x60, 0x00},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x66, 0x00},
      {0x00, 0x06, 0x06, 0x00, 0x00, 0x06, 0x06, 0x00},
      {0x00, 0x66, 0x66, 0x00, 0x00, 0x60, 0x60, 0x00},
      {0x00, 0x66, 0x66, 0x00, 0x00, 0x06, 0x06, 0x00},
      {0x00, 0x60, 0x60, 0x00, 0x00, 0x66, 0x66, 0x00},
      {0x00, 0x06, 0x06, 0x00, 0x00, 0x66, 0x66, 0x00}}},
}};
constexpr int kCentrePatternTable = 4;

// 3 x 3 cells of CodeType 5, rows top to bottom, '1' = white.
constexpr std::array<const char*, 8> kCellPatterns{
    "100010001", "001010100", "000111000", "010010010",
    "110100000", "011001000", "000100110", "000001011",
};

// Writes the levels of an 8 x 8 pattern into rows and columns 0..size-1 of a slot.
void writePattern(TemplateBank& bank, int slot, const BitRows& rows, int size) {
    auto& picture = bank.at(slot);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            // Bit 7 is column 0, so 0x60 whitens columns 1 and 2. The bounds are tested first
            // because rows.at(r) would throw from row 8 on; the rest of the size x size square
            // becomes background.
            const bool white = r < 8 && c < 8 && ((rows.at(r) >> (7 - c)) & 1) != 0;
            picture.at(r).at(c) = white ? kWhite : kBackground;
        }
}

// The work matrices leave 5 free cells on every side (5 + 16 + 5 = 26, 5 + 12 + 5 = 22), so the
// blur around a symbol has room.
void placeInWork(matrix_byte& work, const TemplateBank& bank, int slot, int size, int at) {
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) work.at(at + r).at(at + c) = bank.at(slot).at(r).at(c);
}

// The read corner may differ from the corner used by placeInWork: reading from one cell earlier
// moves the picture one pixel down and right in the slot.
void readFromWork(const matrix_byte& work, TemplateBank& bank, int slot, int size, int at) {
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) bank.at(slot).at(r).at(c) = work.at(at + r).at(at + c);
}

// Minus nine tenths of the level sum of slot 0 alone: 32 white cells sum to 8160 and give -7344.
// All 16 x 16 cells count, so with 12 x 12 body shapes the cells beyond them must already be
// background.
int thresholdOfSlot0(const TemplateBank& bank) {
    int64_t sum = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) sum += bank.at(0).at(r).at(c);
    return CheckedInt32(-RoundHalfEven(0.9 * static_cast<double>(sum)));
}

// Clears the full 33 x 33 cells, so nothing of an earlier build is left outside the area a symbol
// uses.
void clearSlot(TemplateBank& bank, int slot) {
    for (auto& row : bank.at(slot)) row.fill(kBackground);
}

}  // namespace

// The values are rows of SymbolSetTable and must stay within 0..14. SetIndex 0 gives row 12: shape
// table 3, no filter, no centre check. Row 0 stands at index 9 and again at index 15.
const std::array<uint8_t, kBodySymbolSets> SymbolSetTryOrder{12, 13, 14, 11, 7, 2, 9,  8,
                                                             5,  0,  4,  3,  6, 1, 10, 0};

// Rows 0..11 pair each of the shape tables 0 to 2 with the Gaussian or the sharpened filter,
// without and with the centre check. Rows 12..14 are the unfiltered ones and differ only in the
// centre variant.
const std::array<SymbolSetRow, 15> SymbolSetTable{{
    {0, 2, 0},
    {0, 2, 1},
    {0, 3, 0},
    {0, 3, 1},
    {1, 2, 0},
    {1, 2, 1},
    {1, 3, 0},
    {1, 3, 1},
    {2, 2, 0},
    {2, 2, 1},
    {2, 3, 0},
    {2, 3, 1},
    {3, 0, 0},
    {3, 0, 1},
    {3, 0, 2},
}};

// The weights add up to 28 against a divisor of 24, so the filter brightens as it blurs: a white
// area comes to 255 * 28 / 24 = 297.5 and is clipped to 255.
const KernelType& SmoothingKernel() {
    static const KernelType k{
        {0, 1, 1, 1, 0}, {1, 1, 2, 1, 1}, {1, 2, 4, 2, 1}, {1, 1, 2, 1, 1}, {0, 1, 1, 1, 0}};
    return k;
}

// The weights add up to 273 against a divisor of 264, a gain of about 3 %, so white areas stay at
// 255 after clipping.
const KernelType& GaussianKernel() {
    static const KernelType k{{1, 4, 7, 4, 1},
                              {4, 16, 26, 16, 4},
                              {7, 26, 41, 26, 7},
                              {4, 16, 26, 16, 4},
                              {1, 4, 7, 4, 1}};
    return k;
}

// The weights add up to 1: flat areas keep their level, while a cell that differs from its
// neighbours is pushed further from them.
const KernelType& SharpeningKernel() {
    static const KernelType k{{-1, -2, -1}, {-2, 13, -2}, {-1, -2, -1}};
    return k;
}

// Filters into a copy, so that each window reads unfiltered levels and an overflow exception
// leaves M as it was. For 3 x 3 and 5 x 5 kernels the result lands one cell below and right of the
// window's centre: the 5 x 5 window at (0, 0) is centred on (2, 2) but writes (3, 3). The read
// corners in the builders depend on this shift.
void ConvolveKernel(matrix_byte& M, int Rows, int Cols, const KernelType& Kernel, int KRows,
                    int KCols, int Divisor, int Offset) {
    matrix_byte R = M;
    // A divisor of 0 counts as 1.
    const double divisor = Divisor == 0 ? 1.0 : static_cast<double>(Divisor);
    const int rowShift = (KRows + 1) / 2;
    const int colShift = (KCols + 1) / 2;
    for (int i = 0; i <= Rows - KRows; ++i)
        for (int j = 0; j <= Cols - KCols; ++j) {
            int32_t s = 0;
            for (int k = 0; k < KRows; ++k)
                for (int l = 0; l < KCols; ++l)
                    s = CheckedInt32(
                        CheckedAdd(s, CheckedMul(M.at(i + k).at(j + l), Kernel.at(k).at(l))));
            const int64_t v = CheckedAdd(RoundHalfEven(s / divisor), Offset);
            // Clipped before the cast, which would otherwise wrap 298 to 42.
            R.at(i + rowShift).at(j + colShift) =
                static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    M = std::move(R);
}

// The window size comes from KRows and KCols, not from the name; the same holds for Convolve5x5.
void Convolve3x3(matrix_byte& M, int Rows, int Cols, const KernelType& Kernel, int KRows, int KCols,
                 int Divisor, int Offset) {
    ConvolveKernel(M, Rows, Cols, Kernel, KRows, KCols, Divisor, Offset);
}

void Convolve5x5(matrix_byte& M, int Rows, int Cols, const KernelType& Kernel, int KRows, int KCols,
                 int Divisor, int Offset) {
    ConvolveKernel(M, Rows, Cols, Kernel, KRows, KCols, Divisor, Offset);
}

void BuildHeaderSymbols(TemplateBank& Templates, int& Worst, int& Threshold) {
    LogEntry("BuildHeaderSymbols");
    constexpr int kSize = 16;
    constexpr int kWork = 26;
    for (int t = 0; t < 4; ++t) writePattern(Templates, t, kHeaderPatterns.at(t), kSize);
    // Not cleared between symbols: the filtered margin of one symbol feeds the next.
    matrix_byte work = MakeMatrix(kWork, kWork, kBackground);
    for (int t = 0; t < 4; ++t) {
        // Overwrites only rows and columns 5..20, while the filter writes 3..24. Row and column 4
        // therefore still hold blur from the symbol before, which makes the loop order part of the
        // result.
        placeInWork(work, Templates, t, kSize, 5);
        Convolve5x5(work, kWork, kWork, GaussianKernel(), 5, 5, 264, 0);
        readFromWork(work, Templates, t, kSize, 5);
    }
    Worst = kHeaderWorst;
    Threshold = thresholdOfSlot0(Templates);
}

// Reports a bad table row only through ErrorRoutine and LastError. It writes 12 x 12 cells of
// slots 0..7 and leaves other cells alone, so a caller that needs them as background must pass a
// cleared bank.
void Build_Symbols_Matrix_39C(int SetIndex, TemplateBank& Templates, TemplateBank& Centres) {
    LogEntry("Build_Symbols_Matrix_39C");
    constexpr int kSize = 12;
    constexpr int kWork = 22;
    DecoderState& state = decoderState();
    const int rowIndex = SymbolSetTryOrder.at(SetIndex);
    const SymbolSetRow row = SymbolSetTable.at(rowIndex);

    // Returns before anything is drawn, with both banks and the centre switches unchanged.
    if (row.patternTable >= kBodyPatternTables.size()) {
        state.ErrorRoutine = "Build_Symbols_Matrix_39C";
        state.LastError = "Build_Symbols_Matrix_39C Err  SymbolSet = " + std::to_string(rowIndex);
        return;
    }
    for (int t = 0; t < 8; ++t)
        writePattern(Templates, t, kBodyPatternTables.at(row.patternTable).at(t), kSize);

    switch (row.centreVariant) {
        case 0:
            state.CentreCheck = false;
            state.CentreAllPoints = false;
            break;
        case 1:
        case 2:
            // Variants 1 and 2 share the same centre pictures and differ only in CentreAllPoints.
            for (int t = 0; t < 8; ++t)
                writePattern(Centres, t, kBodyPatternTables.at(kCentrePatternTable).at(t), kSize);
            state.CentreCheck = true;
            state.CentreAllPoints = row.centreVariant == 2;
            break;
        default:
            state.ErrorRoutine = "Build_Symbols_Matrix_39C";
            state.LastError =
                "Build_Symbols_Matrix_39C Err Centri SSet = " + std::to_string(rowIndex);
            return;
    }

    auto filterBank = [&](TemplateBank& bank) {
        for (int t = 0; t < 8; ++t) {
            // A fresh matrix per symbol keeps the templates independent of each other, unlike in
            // BuildHeaderSymbols.
            matrix_byte work = MakeMatrix(kWork, kWork, kBackground);
            placeInWork(work, bank, t, kSize, 5);
            int readAt = 5;
            // Every branch ends with the same one-pixel shift. One filter moves the picture from
            // cell 5 to 6 and reading at 5 keeps that; without a filter, reading at 4 has the same
            // effect; two filters move it to 7, so reading at 6 takes one pixel back.
            switch (row.filter) {
                case 0:
                    readAt = 4;
                    break;
                case 1:
                    Convolve5x5(work, kWork, kWork, SmoothingKernel(), 5, 5, 24, 0);
                    break;
                case 2:
                    Convolve5x5(work, kWork, kWork, GaussianKernel(), 5, 5, 264, 0);
                    break;
                default:
                    Convolve5x5(work, kWork, kWork, SmoothingKernel(), 5, 5, 24, 0);
                    Convolve3x3(work, kWork, kWork, SharpeningKernel(), 3, 3, 1, 0);
                    readAt = 6;
                    break;
            }
            readFromWork(work, bank, t, kSize, readAt);
        }
    };
    filterBank(Templates);
    if (row.filter == 0) filterBank(Centres);
}

// Leaves CentreCheck and CentreAllPoints as they were, since no table row is involved.
void BuildBodySymbols3x3(TemplateBank& Templates) {
    LogEntry("BuildBodySymbols3x3");
    constexpr int kSize = 12;
    constexpr int kWork = 22;
    for (int t = 0; t < 8; ++t) {
        const std::string cells = kCellPatterns.at(t);
        for (int q = 0; q < 9; ++q) {
            const uint8_t level = cells.at(q) == '1' ? kWhite : kBackground;
            // Each cell becomes 4 x 4 pixels: q = 5 is cell row 1, column 2, and fills rows 4..7,
            // columns 8..11.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    Templates.at(t).at(4 * (q / 3) + r).at(4 * (q % 3) + c) = level;
        }
    }
    for (int t = 0; t < 8; ++t) {
        matrix_byte work = MakeMatrix(kWork, kWork, kBackground);
        placeInWork(work, Templates, t, kSize, 5);
        ConvolveKernel(work, kWork, kWork, SmoothingKernel(), 5, 5, 24, 0);
        ConvolveKernel(work, kWork, kWork, SharpeningKernel(), 3, 3, 1, 0);
        readFromWork(work, Templates, t, kSize, 6);
    }
}

void BuildBodySymbols4Units(int SetIndex, TemplateBank& Templates, TemplateBank& Centres) {
    LogEntry("BuildBodySymbols4Units");
    Build_Symbols_Matrix_39C(SetIndex, Templates, Centres);
    // Shapes 4 to 7 were built along with the rest and are wiped here; Centres is not cut down in
    // the same way.
    for (int slot = kFourUnitTemplates; slot < kTemplateSlots; ++slot) clearSlot(Templates, slot);
}

// Attempt 1 means SetIndex 0 (table row 12), attempt 5 SetIndex 4 (row 7). Attempts above 0 also
// overwrite the centre switches, so the body set must be built after the header attempts.
void BuildSymbolTemplates(uint8_t Attempt, TemplateBank& Templates, int& Worst, int& Threshold) {
    LogEntry("BuildSymbolTemplates");
    if (Attempt == 0) {
        BuildHeaderSymbols(Templates, Worst, Threshold);
    } else {
        // Zeroed because the body shapes fill 12 x 12 cells while the threshold is taken over 16 x
        // 16.
        TemplateBank scratch{};
        TemplateBank scratchCentres{};
        Build_Symbols_Matrix_39C(Attempt - 1, scratch, scratchCentres);
        for (int slot = 4; slot < kTemplateSlots; ++slot) clearSlot(scratch, slot);
        Templates = scratch;
    }
    Worst = kHeaderWorst;
    Threshold = thresholdOfSlot0(Templates);
}

}  // namespace vexel::decoding
