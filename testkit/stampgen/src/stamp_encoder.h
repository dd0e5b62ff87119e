#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "block_coder.h"
#include "compression.h"
#include "part_header.h"
#include "stamp_format.h"

namespace stampgen {

// Which reader the stamp is laid out for. The program's readers (printed and clean
// generated pictures) take header types 0 to 6 with byte-counted parity for types 0 and 6;
// the library's own generated-image reader takes header type 6 with the same parity index
// read as a percentage of the block length, and lays the modules out row by row.
enum class Rules { Program, Library };

struct StampOptions {
    Rules rules = Rules::Program;
    int headerType = 6;
    int codeType = 1;
    int blockLengthIndex = 0;
    int parityIndex = 3;
    int nparBytes = 40;  // header type 1
    int verticalParity = 0;
    int minPadding = 0;  // at least this many filler bytes after the payload
    Compression compression = Compression::Lzma;
    int customerCode = 0;
    int applicationCode = 0;
    int cols = 0;  // 0: chosen from the stream size
    // Non-zero: the grid the header declares in place of the body's own, which is drawn as
    // usual (a hostile stamp whose header asks for more modules than the symbol holds).
    int declaredLines = 0;
    int declaredCols = 0;
    int parts = 1;
    uint32_t documentId = 0;  // 0: taken from the document's digest
    std::string documentName;
};

struct EncodedStamp {
    StampOptions options;
    HeaderFields fields;
    std::array<uint8_t, kHeaderBytes> header{};
    std::array<uint8_t, kHeaderWordBytes> word{};
    int blockLength = 0;
    int parityBytes = 0;
    int numBlocks = 0;
    int dataBlocks = 0;
    int fileSizeCoded = 0;
    int fileLen = 0;
    std::vector<uint8_t> payload;  // the bytes the body carries after error correction
    std::optional<PartHeader> part;
    std::vector<Block> codewords;  // data blocks, then vertical parity blocks
    std::vector<uint8_t> stream;   // the interleaved coded stream
    int lines = 0;
    int cols = 0;
    int dataModules = 0;           // modules that carry the stream; the rest are filler
    std::vector<uint8_t> modules;  // lines x cols values, row by row
};

// One stamp per part: a single stamp, or the parts of a document spread over several.
std::vector<EncodedStamp> encodeDocument(std::span<const uint8_t> document,
                                         const StampOptions& options);

// The smallest number of body columns the readers accept.
int minimumColumns(Rules rules, int codeType);

}  // namespace stampgen
