// Decoding of clean generated stamp pictures: the symbol drawn at an exact pixel grid in pure
// black and white (or pure colours for the colour alphabets), read by exact pattern match.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "marker_set.h"

namespace vexel::synth {

// The picture cropped to its dark content and snapped to 0 and 255. `cells` is what the cell
// patterns are read from: the grey picture itself, or R AND G AND B of the colour one.
struct WorkingPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells;
    std::vector<uint8_t> rgb;  // empty for a grey picture
};

// 0 done; 2 no dark pixel or a conversion failed; 4 no memory.
int prepareSyntheticImage(const uint8_t* picture, int width, int height, bool rgb,
                          WorkingPicture* out);

struct DarkBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};
// 0 found; 2 no pixel below 10 (for RGB judged on G).
int darkBoundingBox(const uint8_t* picture, int width, int height, int bytesPerPixel, DarkBox* box);

// 0 identical, 1 different; -1 a pointer null, 3 count below 1.
int cellDiffers(const uint8_t* a, const uint8_t* b, int count);

// The four corner finders: 0 found; 1 not all four; 3 width below 380 or height below 28.
int findSyntheticBounds(const WorkingPicture& picture, MarkerSet* corners);

// The value 0 ... values - 1 whose pattern the d x d cell at (x, y) shows exactly, 0 for none.
int matchCellPattern(const WorkingPicture& picture, int x, int y, int d, int values);

struct SyntheticHeader {
    int headerType = 0;
    int eccScheme = 0;
    int codeType = 0;
    int customerCode = 0;
    int applicationCode = 0;
    int columns = 0;
    int lines = 0;
    int64_t moduleCount = 0;
    bool compressed = false;
    int numBlocks = 0;
    int64_t codedSize = 0;
    int padding = 0;
    int64_t payloadLength = 0;
    int blockLength = 0;
    int parity = 0;
    int groupDataBlocks = 0;
    int verticalGroups = 0;
    int verticalParity = 0;

    // Bytes eccDecodeChecked hands back: the payload, and the CRC-32 in front of it for
    // header type 7.
    int64_t correctedLength() const { return payloadLength + (headerType == 7 ? 4 : 0); }
};

inline constexpr int kHeaderBytes = 12;

// 0 done; 1 byte 0 is not 2; 2 code type above 8; else the failure of bodyGeometry.
int parseHeader(std::span<const uint8_t, kHeaderBytes> bytes, SyntheticHeader* header);
// 0 done; 3 a header type other than 6 and 7; 5 no grouping fits, 256 groups or more, or a
// payload length below 1.
int bodyGeometry(SyntheticHeader* header);

// Reads, corrects and parses the header row. 0 done; 5 any failure.
int readSyntheticHeader(const WorkingPicture& picture, const MarkerSet& corners, int debug,
                        SyntheticHeader* header);

// One value per module. 0 done; 3 a code type without cell patterns; 5 a cell outside the
// picture or a corner too near the edge.
int sampleSyntheticBody(const WorkingPicture& picture, const MarkerSet& corners,
                        const SyntheticHeader& header, int debug, std::vector<uint8_t>* values);

// The coded stream (codedSize bytes) from the module values. 0 done; 3 code types 3, 4, 5;
// 5 a parity bit of code type 6 wrong.
int packModuleBits(std::span<const uint8_t> values, const SyntheticHeader& header, int debug,
                   std::vector<uint8_t>* coded);

// Corrects the blocks and keeps their data. 0 done; 2 a block uncorrectable or the sizes
// disagree; 6 more than capacity bytes; 7 a block CRC wrong (header type 7).
int eccDecodeChecked(std::span<const uint8_t> coded, const SyntheticHeader& header,
                     int64_t capacity, std::vector<uint8_t>* out);

// lines x columns x bits per module / 8 (lines x columns / 3 for code type 6).
int64_t bodyByteCapacity(const SyntheticHeader& header);

// 0 done; 2 no capacity; 5 decompression failed.
int decompressBody(std::span<const uint8_t> payload, const SyntheticHeader& header,
                   std::vector<uint8_t>* out);

// The payload of the body: 0 done; 2 sampling or packing failed; 5 block correction failed;
// 6 the CRC-32 of header type 7 wrong; 7 decompression failed.
int decodeSyntheticBody(const WorkingPicture& picture, const MarkerSet& corners,
                        const SyntheticHeader& header, int debug, std::vector<uint8_t>* payload);

}  // namespace vexel::synth
