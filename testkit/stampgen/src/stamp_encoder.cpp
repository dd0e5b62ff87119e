/*
 * Turns a document into one or more encoded stamps, each with its header, codewords and module
 * values ready to draw. encodeDocument checks the options, compresses the document and, if asked,
 * splits the result into parts; encodeOne then takes each payload through the rest. There the
 * payload is cut into data blocks, given vertical and then horizontal parity, and interleaved into
 * a stream. The stream's length decides the grid, the grid goes into the header, and the stream is
 * packed into modules with filler behind it. Options that cannot be met throw
 * std::invalid_argument.
 */
#include "stamp_encoder.h"

#include <openssl/evp.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "module_packing.h"
#include "stamp_checksums.h"

namespace stampgen {

namespace {

// The printed reader follows at least 96 header symbols per edge, which is 0.75 x columns;
// its column estimate comes from the measured marker distance, so the grid chosen by
// default keeps a few columns to spare.
constexpr int kMinimumProgramColumns = 128;
// Four columns of slack: 132 columns give 99 header symbols, and an estimate as low as 128 still
// gives the 96 that are needed.
constexpr int kDefaultMinimumColumns = 132;
// The library's reader needs 96 header cells of 4 pixels plus its finders: 392 pixels.
constexpr int kMinimumLibraryWidth = 392;
constexpr int kLibraryBorder = 17;

// Holds for a of zero or more and b above zero: ceilDiv(375, 4) is 94.
int ceilDiv(int a, int b) { return (a + b - 1) / b; }

void require(bool ok, const std::string& why) {
    if (!ok) throw std::invalid_argument(why);
}

// Filler modules after the coded stream: a fixed pseudo-random sequence, so that the
// body looks alike everywhere.
void appendFiller(std::vector<uint8_t>& modules, size_t total, int codeType) {
    // The xorshift state restarts at the same value on each call, so equal grids get equal filler.
    // It must not be zero, because shifts and XORs would keep it at zero for good.
    uint32_t state = 0x2545F491u;
    const unsigned range = 1u << bitsPerModule(codeType);
    while (modules.size() < total) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        modules.push_back(static_cast<uint8_t>(state % range));
    }
}

// The first four bytes of the SHA-256, high byte first, so the same document gets the same id on
// every run.
uint32_t digestId(std::span<const uint8_t> data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    return (uint32_t(md[0]) << 24) | (md[1] << 16) | (md[2] << 8) | md[3];
}

struct BlockShape {
    int length;
    int parity;
};

// The same table entry is a percentage under the library rules but a byte count for header types 0
// and 6 of the program: with 140-byte blocks, an entry of 20 would mean 28 parity bytes in the
// first case and 20 in the second. Percentages are cut to whole bytes, with at least one parity
// byte kept.
BlockShape blockShapeFor(const StampOptions& o) {
    require(o.blockLengthIndex >= 0 && o.blockLengthIndex < 8, "block-length index 0 to 7");
    require(o.parityIndex >= 0 && o.parityIndex < 8, "parity index 0 to 7");
    if (o.rules == Rules::Library) {
        const int length = kBlockLengthByIndex6[o.blockLengthIndex];
        const int percent = kParityBytesByIndex6[o.parityIndex];
        return {length, std::max(1, length * percent / 100)};
    }
    switch (o.headerType) {
        case 0:
        case 6:
            return {kBlockLengthByIndex6[o.blockLengthIndex], kParityBytesByIndex6[o.parityIndex]};
        case 1:
            require(o.nparBytes > 0 && o.nparBytes < 255, "header type 1 needs --npar 1 to 254");
            return {255, o.nparBytes};
        default:
            break;
    }
    const int length = kBlockLengthByIndex[o.blockLengthIndex];
    require(length > 0, "header types 2 to 5 need a block-length index from 1 to 7");
    return {length, std::max(1, kParityPercentByIndex[o.parityIndex] * length / 100)};
}

// Runs before anything is compressed or encoded, so the later steps can rely on these ranges and
// pairings. The block-length and parity indexes are checked apart from these, in blockShapeFor,
// before they are used on the tables.
void checkOptions(const StampOptions& o) {
    require(o.customerCode >= 0 && o.customerCode < 4096, "customer code 0 to 4095");
    require(o.applicationCode >= 0 && o.applicationCode < 256, "application code 0 to 255");
    if (o.rules == Rules::Library) {
        require(o.headerType == 6 || o.headerType == 7,
                "the library layout takes header types 6 and 7");
        require(o.headerType != 7 || o.verticalParity == 0,
                "header type 7 checks a CRC in every block: no vertical parity");
        require(o.codeType == 0 || o.codeType == 1 || o.codeType == 2 || o.codeType == 6 ||
                    o.codeType == 7,
                "the library layout takes code types 0, 1, 2, 6 and 7");
    } else {
        require(o.headerType >= 0 && o.headerType <= 6, "header type 0 to 6");
        if (o.headerType == 0 || o.headerType == 6)
            require(o.codeType == 0 || o.codeType == 1 || o.codeType == 6 || o.codeType == 7,
                    "header types 0 and 6 take code types 0, 1, 6 and 7");
        else
            require(codeTypeSupported(o.codeType) && o.codeType != 7,
                    "header types 1 to 5 take code types 0, 1, 2, 5 and 6");
        require(o.headerType != 1 || o.compression != Compression::None,
                "header type 1 payloads are always decompressed: choose zlib or lzma");
    }
    require(o.verticalParity == 0 || hasVerticalParity(o.headerType),
            "vertical parity needs header type 0, 5 or 6");
    require(o.verticalParity % 2 == 0 && o.verticalParity >= 0 && o.verticalParity <= 30,
            "vertical parity is an even count from 0 to 30");
    require(o.minPadding >= 0 && o.minPadding <= 255, "padding 0 to 255");
    require(o.parts >= 1 && o.parts <= 255, "1 to 255 parts");
    require(o.parts == 1 || (o.rules == Rules::Program && hasMultiStampFlag(o.headerType)),
            "a document over several stamps needs header type 0 or 6");
}

// Grid of the program's layouts: enough modules for the stream, about three times wider
// than tall, never narrower than the readers accept.
void chooseProgramGrid(EncodedStamp& s, int bytes) {
    const int needed = modulesForStream(bytes, s.options.codeType);
    int cols = s.options.cols;
    // Zero means the caller leaves the choice open. For 20000 modules the square root of 60000
    // gives 245 columns, and 82 lines then hold them, close to three to one.
    if (cols == 0)
        cols =
            std::max(kDefaultMinimumColumns, static_cast<int>(std::ceil(std::sqrt(3.0 * needed))));
    // With 4-unit modules the two readers estimate the columns from the width differently
    // (rounded, truncated); they agree on the header length unless columns mod 3 is 2.
    if (s.options.cols == 0 && s.options.codeType == 2 && cols % 3 == 2) ++cols;
    require(cols >= kMinimumProgramColumns, "at least 128 body columns");
    s.cols = cols;
    s.lines = std::max(2, ceilDiv(needed, cols));
    s.dataModules = needed;
}

void chooseLibraryGrid(EncodedStamp& s, int bytes) {
    const int codeType = s.options.codeType;
    s.dataModules = codeType == 6 ? 3 * bytes : ceilDiv(bytes * 8, bitsPerModule(codeType));
    // A requested width below the minimum is raised to it without an error, whereas
    // chooseProgramGrid throws.
    int cols = std::max(s.options.cols, minimumColumns(Rules::Library, codeType));
    s.cols = cols;
    s.lines = std::max(1, ceilDiv(s.dataModules, cols));
}

// Header type 7 of the library layout: a CRC-32 of the payload in front of it, and every
// block's data part opening with the CRC-16 of the rest of that part.
std::vector<Block> checkedDataParts(std::span<const uint8_t> payload, int dataBytes, int minPadding,
                                    int& padding) {
    // Stored low byte first, ahead of the payload, so it counts as payload when the blocks are
    // cut.
    const uint32_t crc = crc32Of(payload);
    std::vector<uint8_t> checked;
    for (int i = 0; i < 4; ++i) checked.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    checked.insert(checked.end(), payload.begin(), payload.end());
    // Two bytes less per part leave room for the CRC-16 inserted below, which brings each part
    // back to dataBytes. The CRC must be taken before the insertion, as it covers only the rest of
    // the part; 0x1234 is stored as 34 12.
    auto parts = splitIntoDataParts(checked, dataBytes - 2, minPadding, padding);
    for (Block& part : parts) {
        const uint16_t c = crc16(part);
        part.insert(part.begin(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
    }
    return parts;
}

EncodedStamp encodeOne(std::vector<uint8_t> payload, const StampOptions& o, bool compressed,
                       std::optional<PartHeader> part) {
    EncodedStamp s;
    s.options = o;
    s.part = std::move(part);
    s.payload = std::move(payload);
    const BlockShape shape = blockShapeFor(o);
    s.blockLength = shape.length;
    s.parityBytes = shape.parity;
    const int dataBytes = shape.length - shape.parity;

    int padding = 0;
    const bool checked = o.headerType == 7;
    auto parts = checked ? checkedDataParts(s.payload, dataBytes, o.minPadding, padding)
                         : splitIntoDataParts(s.payload, dataBytes, o.minPadding, padding);
    // The filler has to fit in the data part of one block, which is two bytes smaller when each
    // part carries a CRC-16.
    require(padding <= dataBytes - (checked ? 2 : 0) && padding <= 255,
            "the filler bytes would spill beyond the last data block; choose less padding");
    // Counted here because the next step moves parts away and returns the data blocks together
    // with any vertical parity blocks.
    s.dataBlocks = static_cast<int>(parts.size());
    auto all = withVerticalParity(std::move(parts), o.verticalParity);
    s.numBlocks = static_cast<int>(all.size());
    if (o.rules == Rules::Library && o.verticalParity > 0)
        require(s.numBlocks <= kVerticalGroupSize,
                "with vertical parity the library layout holds one group (255 blocks)");
    // Comes after the vertical parity so that the vertical parity blocks get horizontal parity of
    // their own.
    s.codewords = withHorizontalParity(all, shape.length);
    s.stream = interleave(s.codewords);
    s.fileSizeCoded = static_cast<int>(s.stream.size());
    s.fileLen = static_cast<int>(s.payload.size());

    if (o.rules == Rules::Library)
        chooseLibraryGrid(s, s.fileSizeCoded);
    else
        chooseProgramGrid(s, s.fileSizeCoded);

    HeaderFields& h = s.fields;
    h.headerType = o.headerType;
    h.codeType = o.codeType;
    h.customerCode = o.customerCode;
    h.applicationCode = o.applicationCode;
    h.lines = s.lines;
    h.cols = s.cols;
    h.numBlocks = s.numBlocks;
    h.blockLengthIndex = o.blockLengthIndex;
    h.parityIndex = o.parityIndex;
    h.nparBytes = shape.parity;
    h.verticalParity = o.verticalParity;
    h.padding = padding;
    h.compressed = compressed;
    h.multiStamp = s.part.has_value();
    if (o.rules == Rules::Program && o.headerType >= 1 && o.headerType <= 5) {
        // Bytes the grid could hold beyond the stream. A stream of 1400 bytes at 3 bits per module
        // needs 3734 modules, so 132 columns take 29 lines; those 3828 modules hold 1435 bytes and
        // leave 35 unused. The product is 64-bit so that a large grid does not overflow.
        const int64_t modules = int64_t(s.lines) * s.cols;
        const int64_t capacity =
            o.codeType == 6 ? modules / 3 : modules * bitsPerModule(o.codeType) / 8;
        h.unusedCapacity = static_cast<int>(capacity - s.fileSizeCoded);
        require(h.unusedCapacity >= 0 && h.unusedCapacity <= 0xFFF,
                "the body grid leaves more than 4095 bytes unused; choose fewer columns");
    }
    // Replaces only what the header states. The drawn grid keeps s.lines and s.cols, and the
    // unused capacity above was computed from them.
    if (o.declaredLines != 0) h.lines = o.declaredLines;
    if (o.declaredCols != 0) h.cols = o.declaredCols;
    s.header = encodeHeader(h);
    s.word = headerWord(s.header);

    s.modules = packIntoModules(s.stream, o.codeType);
    // Cut to the exact count first, so that the filler starts right at dataModules and runs to the
    // end of the grid.
    s.modules.resize(s.dataModules);
    appendFiller(s.modules, size_t(s.lines) * s.cols, o.codeType);
    return s;
}

}  // namespace

// The program's minimum is the same for all code types, while the library's is a pixel width and
// so depends on the module size: 375 pixels need 125 columns of 3 or 94 of 4.
int minimumColumns(Rules rules, int codeType) {
    if (rules == Rules::Program) return kMinimumProgramColumns;
    const int d = moduleUnits(codeType);
    return ceilDiv(kMinimumLibraryWidth - kLibraryBorder, d);
}

std::vector<EncodedStamp> encodeDocument(std::span<const uint8_t> document,
                                         const StampOptions& options) {
    checkOptions(options);
    const bool compressed = options.compression != Compression::None;
    std::vector<uint8_t> carried = compressPayload(document, options.compression);
    std::vector<EncodedStamp> stamps;
    if (options.parts == 1) {
        stamps.push_back(encodeOne(std::move(carried), options, compressed, std::nullopt));
        return stamps;
    }
    PartHeader common;
    common.compressed = compressed;
    // An id of 0 asks for one derived from the document, taken before compression, so it does not
    // change with the compression chosen. The parts share it.
    common.documentId = options.documentId != 0 ? options.documentId : digestId(document);
    common.name = options.documentName;
    // The compressed bytes are split, not the document, so the parts have to be joined before
    // decompression. For the same reason documentLength below is the length after compression.
    const auto parts = splitDocument(carried, options.parts, common);
    for (size_t i = 0; i < parts.size(); ++i) {
        PartHeader h = common;
        h.index = static_cast<int>(i);
        h.count = options.parts;
        h.documentLength = static_cast<uint32_t>(carried.size());
        // The part's own payload is not a compressed stream; the part header says whether
        // the assembled document is.
        stamps.push_back(encodeOne(parts[i], options, false, h));
    }
    return stamps;
}

}  // namespace stampgen
