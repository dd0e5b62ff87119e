// The decoder state: the one process-wide record through which the decoding steps hand data to
// each other and through which the main window starts, stops and inspects a decode.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexel::shell {
class MainView;
}

namespace vexel::decoding {

// Dynamic arrays of rows, indexed [row][column]. Code reads and writes them with at().
using matrix_byte = std::vector<std::vector<uint8_t>>;
using T_MatByte = matrix_byte;
using KernelType = std::vector<std::vector<int32_t>>;

matrix_byte MakeMatrix(int64_t rows, int64_t columns, uint8_t fill = 0);

// A growable byte buffer with a current position, as the decode steps hand streams on.
struct MemoryStream {
    std::vector<uint8_t> Bytes;
    int64_t Position = 0;

    int64_t Size() const { return static_cast<int64_t>(Bytes.size()); }
    // Size 0, position 0.
    void Clear();
    // Writes at the position, growing the buffer as needed, and moves the position on.
    void Write(std::span<const uint8_t> data);
    // Reads up to data.size() bytes from the position; returns the count read.
    int64_t Read(std::span<uint8_t> data);
};

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct IntBox {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// The header at the start of every part of a document spread over several stamps.
struct KarvoPartHeaderRecord {
    uint8_t HdrLen = 0;
    uint8_t PartIndex = 0;
    uint8_t PartCount = 0;
    uint32_t Value = 0;
    uint8_t Flags = 0;
    uint32_t DocumentId = 0;
    std::array<uint8_t, 51> Name{};
};

// The values the header parser derives; the decoder state holds one set, other callers
// may parse into sets of their own.
struct HeaderValues {
    int32_t NumLines = 0;  // body rows minus 1
    int32_t NumCols = 0;   // body columns minus 1
    int32_t NumBlocks = 0;
    int32_t ECCBlkLen = 0;
    bool SwCom = false;       // payload compressed
    bool MultiKarvo = false;  // this stamp is one part of several
    int32_t Padding = 0;
    uint8_t Npar = 0;
    uint8_t NparEccV = 0;
    uint8_t CodeType = 0;
    int32_t FileLen = 0;
    int32_t FileSizeCoded = 0;
    uint16_t CustomerCode = 0;  // 12 bits used
    uint8_t ApplicationCode = 0;
};

// Switches fixed for the whole run.
inline constexpr bool kCheckBlockCrc16 = false;
inline constexpr bool kCheckCrc32Prefix = false;
inline constexpr bool kUseLibrarySampler = true;
inline constexpr bool kUseSecondSymbolSetTryOrder = false;

// Message boxes of the header parser shown in the current decode (bits of HeaderMessage).
enum HeaderMessage : uint8_t {
    kMessageCodeTypeNotHandled = 1,
    kMessageInvalidNpar = 2,
};

struct DecoderState : HeaderValues {
    DecoderState();
    DecoderState(const DecoderState&) = delete;
    DecoderState& operator=(const DecoderState&) = delete;

    // Images and geometry, in pixels of the rectified grey image.
    matrix_byte GrayMatrix;
    int32_t GrayWidth = 0;
    int32_t GrayHeight = 0;
    IntPoint MarkerTL, MarkerTR, MarkerBR, MarkerBL;
    IntPoint CornerTL, CornerTR, CornerBL, CornerBR;
    IntBox MarkerBox;
    IntPoint HeaderAnchor;
    uint8_t MarkerAmbiguity = 0;
    int32_t MarkerScale = 0;
    std::vector<uint8_t> ColourImage;
    bool CentreCheck = false;
    bool CentreAllPoints = false;

    // Decoded header; the other values come from HeaderValues.
    uint8_t HeaderType = 0;

    // Control, counters and tuning.
    bool AbortDecoding = false;
    uint8_t AttemptIndex = 0;
    bool AutomaticSearch = false;
    uint8_t HeaderSymbolSetTries = 5;
    uint8_t BodySymbolSetTries = 11;
    int32_t FirstBodySet = -1;
    int32_t VerticalGroupSize = 255;
    double SyntheticGreyRatio = 0.05;
    bool SaveDebugFiles = false;
    std::string DebugDir;
    bool SyntheticImage = false;
    uint8_t HeaderMessagesShown = 0;
    // The main window, set by the window when it is created; messages of the pipeline go
    // through it. Null when no window exists (then no message is shown).
    shell::MainView* View = nullptr;

    // Failure reporting.
    std::string LastError;
    std::string ErrorRoutine;

    // Multi-stamp bookkeeping.
    uint8_t KarviReceived = 0;
    bool MultiKarvoComplete = false;
    KarvoPartHeaderRecord KarvoPartHeader;
    bool SuppressKarviMessage = false;
    int32_t LastApplicationCode = 0;
};

// The one instance, created with the start-up values on first use.
DecoderState& decoderState();

// Per-decode defaults.
void ResetDecoderParameters();
// Start-up values.
void ResetDecoderState();
// Zeroes every decoded header value except HeaderType.
void ResetHeaderGlobals();
void SetHeaderGlobals(int32_t NumLines, int32_t NumCols, int32_t NumBlocks, int32_t ECCBlkLen,
                      bool SwCom, int32_t Padding, uint8_t Npar, uint8_t NparEccV, uint8_t CodeType,
                      int32_t FileLen, int32_t FileSizeCoded, uint16_t CustomerCode,
                      uint8_t ApplicationCode);

// Log lines of the pipeline, category "Msg": a routine's name on entry, details while it works.
void LogEntry(const std::string& routine);
void LogDetail(const std::string& text);

// Checked arithmetic of the pipeline: overflow raises std::overflow_error.
int64_t CheckedAdd(int64_t a, int64_t b);
int64_t CheckedSub(int64_t a, int64_t b);
int64_t CheckedMul(int64_t a, int64_t b);
int32_t CheckedInt32(int64_t value);
// Nearest integer, halves to even; raises std::overflow_error outside the 64-bit range.
int64_t RoundHalfEven(double value);
// Truncation towards zero; raises std::overflow_error outside the 64-bit range.
int64_t TruncToInt(double value);

}  // namespace vexel::decoding
