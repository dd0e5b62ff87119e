/*
 * Parses the 12-byte stamp header into HeaderValues and decides whether a body can be decoded with
 * them. Decode_Header_Decode_Header splits off the fields common to all header types and passes
 * the rest to one of three parsers, which differ in how they obtain block count, block length and
 * parity. A parser accepts only after layoutDecodable has tried the resulting block arrangement
 * against the group size in the decoder state. A refusal returns the offending type in the high
 * byte and a reason code in the low byte, and sets AbortDecoding, which each call clears at its
 * start.
 */
#include "DecHeaderTool.h"

#include <stdexcept>

#include "CodeTypes.h"
#include "DecECCTool.h"
#include "MainView.h"

namespace vexel::decoding {

namespace {

constexpr const char* kRoutine = "DecHeaderTool_DecodeHeader";
constexpr const char* kUnknownHeaderType = "Tipo Header Non riconosciuto";
constexpr const char* kUnknownCodeType = "Tipo Codice Non riconosciuto";

// The message boxes of the parser appear once per decode, however many template sets and grey
// attempts read the same header.
void showOnce(HeaderMessage kind, const std::string& text) {
    DecoderState& s = decoderState();
    // Each message kind is one bit of the mask, so showing one does not suppress the others.
    if (s.HeaderMessagesShown & kind) return;
    s.HeaderMessagesShown |= kind;
    LogDetail(text);
    // Without a view the text is only logged, yet it counts as shown.
    if (s.View) s.View->MessageBox(shell::BoxIcon::Error, text);
}

uint16_t refuseHeader(uint8_t headerType) {
    DecoderState& s = decoderState();
    s.LastError = kUnknownHeaderType;
    s.ErrorRoutine = kRoutine;
    s.AbortDecoding = true;
    return static_cast<uint16_t>(headerType * 256 + kHeaderTypeRefused);
}

uint16_t refuseCodeType(uint8_t codeType) {
    DecoderState& s = decoderState();
    s.LastError = kUnknownCodeType;
    s.ErrorRoutine = kRoutine;
    s.AbortDecoding = true;
    return static_cast<uint16_t>(codeType * 256 + kCodeTypeRefused);
}

// The caller gets the same result and LastError as for an unknown header type; the actual cause is
// only in the log.
uint16_t refuseLayout(uint8_t headerType, const char* why) {
    LogDetail(std::string("Header = layout not decodable: ") + why);
    return refuseHeader(headerType);
}

// Whether the error correction can cut the body into blocks and vertical groups.
bool layoutDecodable(const HeaderValues& v) {
    if (v.NumBlocks < 1) return false;
    // Padding is cut from the last data block alone, so it must be smaller than the data bytes of
    // one block. As padding is never negative, this also refuses blocks without data bytes.
    if (v.Padding >= v.ECCBlkLen - v.Npar) return false;
    const int64_t groupSize = decoderState().VerticalGroupSize;
    // ComputeBlockLayout divides by the group size and would throw.
    if (groupSize < 1) return false;
    const BlockLayout l =
        ComputeBlockLayout(v.NumBlocks, v.ECCBlkLen, v.Npar, v.NparEccV, groupSize);
    // The last group needs a data block besides its parity: 22 blocks, group size 10 and NparEccV
    // 6 give 4 data blocks in 3 groups, 8 blocks per group and 6 in the last, all parity, so the
    // header is refused.
    return l.dataBlocks >= 1 && l.lastGroupBlocks - v.NparEccV >= 1;
}

// Fields whose use depends on the header type: v is the low 12 bits of the block count for types 0
// and 6, and the number of unused coded bytes for types 1 to 5.
struct RawFields {
    int32_t v = 0;  // bytes 4 and 5
    int32_t lines = 0;
    int32_t cols = 0;
};

void logValues06(uint8_t headerType, const HeaderValues& v) {
    const std::pair<const char*, int64_t> lines[] = {
        {" HeaderType = ", headerType},
        {" CodeType = ", v.CodeType},
        {" FileLen = ", v.FileLen},
        {" FileSizeCoded = ", v.FileSizeCoded},
        {" Num of Line = ", v.NumLines},
        {" Num of Row = ", v.NumCols},
        {" SwCom = ", v.SwCom},
        {" Npar = ", v.Npar},
        {" NparEccV = ", v.NparEccV},
        {" ECCBlkLen = ", v.ECCBlkLen},
        {" Padding Byte Ecc = ", v.Padding},
        {" Customer Code = ", v.CustomerCode},
        {" Application Code = ", v.ApplicationCode},
    };
    for (const auto& [label, value] : lines) LogDetail(label + std::to_string(value));
}

std::string layoutText(const HeaderValues& v) {
    return "  FileSizeCoded = " + std::to_string(v.FileSizeCoded) +
           "  NumBlocks = " + std::to_string(v.NumBlocks) +
           "  ECCBlkLen = " + std::to_string(v.ECCBlkLen) + "  Npar = " + std::to_string(v.Npar) +
           "  NparEccV = " + std::to_string(v.NparEccV) +
           "  Padding = " + std::to_string(v.Padding) +
           "  CodeType = " + std::to_string(v.CodeType) +
           "  Lines = " + std::to_string(v.NumLines + 1) +
           "  Cols = " + std::to_string(v.NumCols + 1) + "  SwCom = " + std::to_string(v.SwCom);
}

uint16_t parseType06(const std::array<uint8_t, 12>& b, const RawFields& raw, uint8_t headerType,
                     HeaderValues& v) {
    uint16_t result = kHeaderAccepted;
    const CodeTypeRules* rules = CodeTypeRulesOf(v.CodeType);
    // Does not return yet: the remaining fields are still filled, logged and passed to
    // SetHeaderGlobals for a refused code type.
    if (!rules || !rules->acceptedByTypes0And6) result = refuseCodeType(v.CodeType);

    // The high half of byte 11 extends the count to 16 bits: v = 100 and a nibble of 2 give 100 +
    // 8192 = 8292.
    v.NumBlocks = raw.v + 4096 * (b[11] >> 4);
    // Inverted: a clear top bit means true.
    v.SwCom = (b[9] & 0x80) == 0;
    v.MultiKarvo = (b[9] & 0x40) != 0;
    // Byte 9 packs two table indexes below its two switches: 0x2B selects Npar entry 3 and block
    // length entry 5.
    v.Npar = NparTable6.at(b[9] & 7);
    v.ECCBlkLen = ECCBlkLenTable6.at((b[9] >> 3) & 7);
    v.Padding = b[10];
    v.FileSizeCoded = CheckedInt32(CheckedMul(v.NumBlocks, v.ECCBlkLen));
    v.NumCols = raw.cols - 1;
    v.NumLines = raw.lines - 1;
    // Stored halved, so it is even and at most 30; 0 means no vertical correction.
    v.NparEccV = static_cast<uint8_t>(2 * (b[11] & 15));
    v.FileLen = CheckedInt32(
        CheckedSub(CheckedMul(CheckedSub(v.NumBlocks, v.NparEccV), CheckedSub(v.ECCBlkLen, v.Npar)),
                   v.Padding));
    logValues06(headerType, v);
    SetHeaderGlobals(v.NumLines, v.NumCols, v.NumBlocks, v.ECCBlkLen, v.SwCom, v.Padding, v.Npar,
                     v.NparEccV, v.CodeType, v.FileLen, v.FileSizeCoded, v.CustomerCode,
                     v.ApplicationCode);
    // Skipped after a refused code type, so that its result code is kept.
    if (result == kHeaderAccepted && !layoutDecodable(v))
        result = refuseLayout(headerType, "blocks, vertical groups or padding");
    return result;
}

// Coded bytes of a body of the given grid, less the unused bytes V; may be negative.
double capacityOf(const RawFields& raw, uint8_t codeType) {
    // Callers have already refused code types above 6, so the row exists.
    const CodeTypeRules& rules = kCodeTypeRules.at(codeType);
    const double bits = static_cast<double>(raw.lines) * raw.cols * rules.capacityBits;
    // 50 lines of 100 modules at 2 bits are 1250 bytes, less v. With parity flags a byte takes 9
    // bits, so 5000 modules at 3 bits give 1666.67.
    return bits / (rules.parityFlags ? 9.0 : 8.0) - raw.v;
}

bool refuseCodeTypeAbove6(uint8_t codeType) {
    if (codeType <= 6) return false;
    showOnce(kMessageCodeTypeNotHandled,
             "Tipo codice = " + std::to_string(codeType) + " non gestito!         ");
    decoderState().AbortDecoding = true;
    return true;
}

uint16_t parseType1(const std::array<uint8_t, 12>& b, const RawFields& raw, HeaderValues& v) {
    if (refuseCodeTypeAbove6(v.CodeType)) return static_cast<uint16_t>(v.CodeType * 256 + 2);
    const double capacity = capacityOf(raw, v.CodeType);
    v.FileSizeCoded = CheckedInt32(TruncToInt(capacity));
    v.Npar = b[9];
    // The library corrects at most 127 parity bytes per block.
    const bool nparValid = v.Npar != 0 && v.Npar <= 127;
    // The refusal waits until the other values have been derived and logged.
    if (!nparValid) {
        showOnce(kMessageInvalidNpar, "Valore NPAR non Valido!         ");
        decoderState().AbortDecoding = true;
    }
    v.ECCBlkLen = 255;
    // Only whole blocks count: a capacity of 1245 gives 4.88, so 4 blocks.
    v.NumBlocks = CheckedInt32(TruncToInt(capacity / 255.0));
    v.Padding = b[10];
    v.FileLen = CheckedInt32(CheckedSub(CheckedMul(255 - v.Npar, v.NumBlocks), v.Padding));
    v.SwCom = false;
    v.NumCols = raw.cols - 1;
    v.NumLines = raw.lines - 1;
    LogDetail("Decoder:  HeaderType = 1  FileLen = " + std::to_string(v.FileLen) + layoutText(v));
    if (!nparValid) return refuseLayout(1, "Npar outside 1..127");
    // A negative capacity would fail the layout test too, through NumBlocks; testing it first logs
    // the real cause.
    if (capacity < 0) return refuseLayout(1, "capacity below 0");
    if (!layoutDecodable(v)) return refuseLayout(1, "blocks or padding");
    return kHeaderAccepted;
}

uint16_t parseType2to5(const std::array<uint8_t, 12>& b, const RawFields& raw, uint8_t headerType,
                       HeaderValues& v) {
    if (refuseCodeTypeAbove6(v.CodeType)) return static_cast<uint16_t>(v.CodeType * 256 + 2);
    const double capacity = capacityOf(raw, v.CodeType);
    v.FileSizeCoded = CheckedInt32(TruncToInt(capacity));
    v.SwCom = (b[9] & 0x80) == 0;
    const int32_t percent = NparPercentTable.at(b[9] & 7);
    v.ECCBlkLen = ECCBlkLenTable.at((b[9] >> 3) & 7);
    // Block-length index 0 gives no block length to count blocks with.
    if (v.ECCBlkLen == 0) return refuseLayout(headerType, "block length 0");
    v.NumBlocks = CheckedInt32(TruncToInt(capacity / v.ECCBlkLen));
    // The percentage is rounded down, and a result of 0 is raised to 1 so that each block keeps a
    // parity byte: 10 percent of 255 gives 25, 3 percent of 30 gives 0 and becomes 1.
    const int32_t npar = percent * v.ECCBlkLen / 100;
    v.Npar = static_cast<uint8_t>(npar == 0 ? 1 : npar);
    v.Padding = b[10];
    v.FileLen = CheckedInt32(
        CheckedSub(CheckedMul(CheckedSub(v.ECCBlkLen, v.Npar), v.NumBlocks), v.Padding));
    // Among these types only 5 takes vertical parity from byte 11; the others get 0, which
    // switches the vertical pass off.
    v.NparEccV = static_cast<uint8_t>(headerType == 5 ? 2 * (b[11] & 15) : 0);
    v.NumCols = raw.cols - 1;
    v.NumLines = raw.lines - 1;
    LogDetail("Decoder:  HeaderType = " + std::to_string(headerType) +
              "  FileLen = " + std::to_string(v.FileLen) + layoutText(v));
    if (capacity < 0) return refuseLayout(headerType, "capacity below 0");
    if (!layoutDecodable(v)) return refuseLayout(headerType, "blocks, vertical groups or padding");
    return kHeaderAccepted;
}

}  // namespace

std::string HeaderBytesText(std::span<const uint8_t, kStampHeaderBytes> Bytes) {
    std::string text = "Byte Header = ";
    for (size_t i = 0; i < Bytes.size(); ++i) {
        if (i > 0) text += "  ";
        text += std::to_string(Bytes[i]);
    }
    return text;
}

void LogHeaderBytes(std::span<const uint8_t, kStampHeaderBytes> Bytes) {
    LogDetail(HeaderBytesText(Bytes));
}

uint16_t Decode_Header_Decode_Header(std::span<const uint8_t> Bytes, int Offset,
                                     HeaderValues& Values) {
    LogEntry("Decode_Header_Decode_Header");
    DecoderState& s = decoderState();
    // Clears the refusal of an earlier header, which would otherwise stick to this one.
    s.AbortDecoding = false;
    if (Offset < 0 || static_cast<uint64_t>(Offset) + kStampHeaderBytes > Bytes.size())
        throw std::out_of_range("Decode_Header_Decode_Header: header outside the bytes");
    std::array<uint8_t, kStampHeaderBytes> b{};
    for (int i = 0; i < kStampHeaderBytes; ++i) b[i] = Bytes[Offset + i];
    LogHeaderBytes(b);

    const uint8_t headerType = b[1] >> 4;
    s.HeaderType = headerType;
    if (headerType > 6) {
        LogDetail("Header = Tipo Header Non Riconosciuto = " + std::to_string(headerType));
        return refuseHeader(headerType);
    }
    Values.CodeType = b[1] & 15;
    // Customer and application code share byte 3, the application code and v share byte 4: bytes 2
    // to 4 of 34 12 AB give customer 0x234, application 0xB1 and A as the lowest digit of v.
    Values.CustomerCode = static_cast<uint16_t>(b[2] | ((b[3] & 15) << 8));
    Values.ApplicationCode = static_cast<uint8_t>((b[3] >> 4) | ((b[4] & 15) << 4));
    RawFields raw;
    raw.v = (b[4] >> 4) | (b[5] << 4);
    // Lines and columns are 12-bit counts; the parsers store them less 1, as last indexes.
    raw.lines = b[6] | ((b[7] & 15) << 8);
    raw.cols = (b[7] >> 4) | (b[8] << 4);

    switch (headerType) {
        case 0:
        case 6:
            return parseType06(b, raw, headerType, Values);
        case 1:
            return parseType1(b, raw, Values);
        default:
            return parseType2to5(b, raw, headerType, Values);
    }
}

}  // namespace vexel::decoding
