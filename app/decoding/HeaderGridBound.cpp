#include "HeaderGridBound.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vexel::decoding {

namespace {

constexpr int64_t kSpareModules = 1;
// Generated layout, in pixels: the body starts 9 pixels in and the symbol is 18 pixels wider
// than its columns; it is 27 pixels taller than its lines.
constexpr int64_t kGeneratedSideMargins = 18;
constexpr int64_t kGeneratedTopBottomMargins = 27;

int64_t generatedPitch(uint8_t codeType) { return codeType == 2 ? 4 : 3; }

// The marker search leaves a symbol printed down to 94 % of its size unscaled, so a grid
// estimated from its corners can fall short by as much; a header is refused only for a grid
// larger than the symbol could be even then.
int64_t scaleTolerant(int32_t estimate) {
    return TruncToInt(std::ceil(double(estimate) * 1000.0 / 940.0));
}

}  // namespace

GridBound ScannedGridBound(int32_t EstCols, int32_t EstRows) {
    // NumCols and NumLines count from 0: a grid of E + 2 columns is NumCols E + 1.
    return {scaleTolerant(EstCols) + 1 + kSpareModules, scaleTolerant(EstRows) + 1 + kSpareModules};
}

GridBound GeneratedGridBound(IntPoint CornerTL, IntPoint CornerTR, IntPoint CornerBL,
                             uint8_t CodeType) {
    const int64_t pitch = generatedPitch(CodeType);
    const int64_t width = int64_t{CornerTR.x} - CornerTL.x;
    const int64_t height = int64_t{CornerBL.y} - CornerTL.y;
    const int64_t cols = std::max<int64_t>(width - kGeneratedSideMargins, 0) / pitch;
    const int64_t lines = std::max<int64_t>(height - kGeneratedTopBottomMargins, 0) / pitch;
    return {cols + kSpareModules, lines + kSpareModules};
}

bool HeaderGridWithinBound(const HeaderValues& Values, GridBound Bound) {
    const int64_t cols = int64_t{Values.NumCols} + 1;
    const int64_t lines = int64_t{Values.NumLines} + 1;
    if (cols <= Bound.Cols && lines <= Bound.Lines) return true;
    DecoderState& s = decoderState();
    LogDetail("Header = griglia " + std::to_string(lines) + " x " + std::to_string(cols) +
              " oltre il simbolo, che ne contiene " + std::to_string(Bound.Lines) + " x " +
              std::to_string(Bound.Cols));
    s.LastError = kHeaderGridRefused;
    s.AbortDecoding = true;
    return false;
}

}  // namespace vexel::decoding
