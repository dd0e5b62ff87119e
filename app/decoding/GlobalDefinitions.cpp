/*
 * Holds the one decoder record that the decoding steps share, with helpers for byte matrices,
 * streams, log lines and checked arithmetic. The first call of decoderState creates the record,
 * and its constructor applies both groups of defaults. Later resets touch only their own fields,
 * so GrayMatrix, LastError and AttemptIndex outlive them. The number helpers throw instead of
 * wrapping.
 */
#include "GlobalDefinitions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "LogUtil.h"

namespace vexel::decoding {

namespace {

// SaveDebugFiles, AutomaticSearch and the centre switches are left alone here; resetState clears
// those. AbortDecoding and FirstBodySet belong to both groups.
void resetParameters(DecoderState& s) {
    s.AbortDecoding = false;
    s.VerticalGroupSize = 255;
    s.HeaderSymbolSetTries = 5;
    s.BodySymbolSetTries = 11;
    s.SyntheticGreyRatio = 0.05;
    s.FirstBodySet = -1;
    s.NumBlocks = 0;
    s.ColourImage.clear();
    s.HeaderMessagesShown = 0;
}

void resetState(DecoderState& s) {
    s.AbortDecoding = false;
    s.SaveDebugFiles = false;
    s.AutomaticSearch = false;
    s.CentreCheck = false;
    s.CentreAllPoints = false;
    s.FirstBodySet = -1;
    s.KarviReceived = 0;
}

}  // namespace

matrix_byte MakeMatrix(int64_t rows, int64_t columns, uint8_t fill) {
    // Tested before the casts, since a negative count turned into size_t would ask for a huge
    // allocation.
    if (rows < 0 || columns < 0) throw std::length_error("MakeMatrix: negative size");
    return matrix_byte(static_cast<size_t>(rows),
                       std::vector<uint8_t>(static_cast<size_t>(columns), fill));
}

void MemoryStream::Clear() {
    Bytes.clear();
    Position = 0;
}

// Overwrites in place and never shortens the buffer. A position past the end leaves a gap of
// zeros: size 4, position 6 and 3 bytes give size 9 with bytes 4 and 5 zero. The data must not
// point into Bytes, because growing may move them.
void MemoryStream::Write(std::span<const uint8_t> data) {
    if (Position < 0) throw std::out_of_range("MemoryStream: negative position");
    const int64_t end = CheckedAdd(Position, static_cast<int64_t>(data.size()));
    if (end > Size()) Bytes.resize(static_cast<size_t>(end));
    std::copy(data.begin(), data.end(), Bytes.begin() + Position);
    Position = end;
}

int64_t MemoryStream::Read(std::span<uint8_t> data) {
    if (Position < 0) throw std::out_of_range("MemoryStream: negative position");
    // Asking for 8 bytes at position 7 of 10 reads 3; a position past the end gives a count of 0.
    const int64_t count = std::max<int64_t>(
        0, std::min<int64_t>(static_cast<int64_t>(data.size()), Size() - Position));
    std::copy_n(Bytes.begin() + Position, count, data.begin());
    Position += count;
    return count;
}

DecoderState::DecoderState() {
    SaveDebugFiles = false;
    resetParameters(*this);
    resetState(*this);
}

// The language guards the construction when threads race for the first call; the fields themselves
// have no lock.
DecoderState& decoderState() {
    static DecoderState state;
    return state;
}

void ResetDecoderParameters() { resetParameters(decoderState()); }

void ResetDecoderState() { resetState(decoderState()); }

// Assigns only the HeaderValues base part, which also clears MultiKarvo.
void ResetHeaderGlobals() { static_cast<HeaderValues&>(decoderState()) = HeaderValues{}; }

// MultiKarvo is not among the arguments and keeps its value.
void SetHeaderGlobals(int32_t NumLines, int32_t NumCols, int32_t NumBlocks, int32_t ECCBlkLen,
                      bool SwCom, int32_t Padding, uint8_t Npar, uint8_t NparEccV, uint8_t CodeType,
                      int32_t FileLen, int32_t FileSizeCoded, uint16_t CustomerCode,
                      uint8_t ApplicationCode) {
    DecoderState& s = decoderState();
    s.NumLines = NumLines;
    s.NumCols = NumCols;
    s.NumBlocks = NumBlocks;
    s.ECCBlkLen = ECCBlkLen;
    s.SwCom = SwCom;
    s.Padding = Padding;
    s.Npar = Npar;
    s.NparEccV = NparEccV;
    s.CodeType = CodeType;
    s.FileLen = FileLen;
    s.FileSizeCoded = FileSizeCoded;
    s.CustomerCode = CustomerCode;
    s.ApplicationCode = ApplicationCode;
}

void LogEntry(const std::string& routine) { shell::WriteLog("Msg", shell::kLogEntry, routine); }

void LogDetail(const std::string& text) { shell::WriteLog("Msg", shell::kLogDetail, text); }

// Operands of 32 bits widen to 64 here, so a 32-bit result must also pass through CheckedInt32.
int64_t CheckedAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) throw std::overflow_error("integer overflow in add");
    return r;
}

int64_t CheckedSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) throw std::overflow_error("integer overflow in sub");
    return r;
}

int64_t CheckedMul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw std::overflow_error("integer overflow in mul");
    return r;
}

int32_t CheckedInt32(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw std::overflow_error("value outside the 32-bit range");
    return static_cast<int32_t>(value);
}

namespace {

int64_t toInt64(double whole) {
    // 2^63 is exactly representable; every double below it in magnitude converts.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negated range test so that NaN, which fails every comparison, throws as well.
    if (!(whole >= -kLimit && whole < kLimit))
        throw std::overflow_error("real value outside the 64-bit range");
    return static_cast<int64_t>(whole);
}

}  // namespace

int64_t RoundHalfEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    double whole = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) whole = below + 1.0;
    return toInt64(whole);
}

int64_t TruncToInt(double value) { return toInt64(std::trunc(value)); }

}  // namespace vexel::decoding
