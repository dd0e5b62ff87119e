/*
 * Builds the JSON description that accompanies a stamp's picture, and converts layouts to and from
 * their names. describeStamp mostly gathers: the encoded stamp supplies the header, body and
 * payload values, the placement supplies the picture and the symbol's position, and the source
 * document is hashed for comparison. The program's layouts add figures from ProgramGeometry, and a
 * stamp of a split document adds its part.
 */
#include "sidecar.h"

#include <stdexcept>

#include "digest.h"
#include "program_layout.h"

namespace stampgen {

std::string layoutName(Layout l) {
    switch (l) {
        case Layout::Generated:
            return "generated";
        case Layout::Library:
            return "library";
        case Layout::Printed:
            break;
    }
    return "printed";
}

// Accepts exactly the names that layoutName returns, case included; anything else throws.
Layout layoutFromName(const std::string& name) {
    if (name == "printed") return Layout::Printed;
    if (name == "generated") return Layout::Generated;
    if (name == "library") return Layout::Library;
    throw std::invalid_argument("unknown layout '" + name + "' (printed, generated, library)");
}

nlohmann::json describeStamp(const EncodedStamp& s, std::span<const uint8_t> document,
                             const Placement& where) {
    using nlohmann::json;
    const HeaderFields& h = s.fields;
    // The lines and cols here are the ones written into the header, which declared values can make
    // differ from the drawn grid.
    json header = {
        {"bytes", std::vector<int>(s.header.begin(), s.header.end())},
        {"hex", hexOf(s.header)},
        {"word_hex", hexOf(s.word)},
        {"header_type", h.headerType},
        {"code_type", h.codeType},
        {"customer_code", h.customerCode},
        {"application_code", h.applicationCode},
        {"lines", h.lines},
        {"cols", h.cols},
        {"num_blocks", s.numBlocks},
        {"block_length", s.blockLength},
        {"npar", s.parityBytes},
        {"vertical_parity", h.verticalParity},
        {"padding", h.padding},
        {"compressed", h.compressed},
        {"multi_stamp", h.multiStamp},
        {"block_length_index", h.blockLengthIndex},
        {"parity_index", h.parityIndex},
        {"unused_capacity", h.unusedCapacity},
    };
    // data_bytes_per_block is the block less its parity, so for header type 7 it still counts the
    // two CRC bytes that open each data part.
    json body = {
        {"file_size_coded", s.fileSizeCoded},
        {"file_len", s.fileLen},
        {"data_blocks", s.dataBlocks},
        {"num_blocks", s.numBlocks},
        {"data_bytes_per_block", s.blockLength - s.parityBytes},
        {"vertical_groups", verticalGroupsFor(s.numBlocks, h.verticalParity).groups},
        {"modules", s.modules.size()},
        {"data_modules", s.dataModules},
        {"stream_sha256", sha256Hex(s.stream)},
    };
    // For a split document the source values describe the whole document, while the carried ones
    // cover this stamp's part alone.
    json payload = {
        {"source_sha256", sha256Hex(document)},
        {"source_length", document.size()},
        {"compression", compressionName(s.options.compression)},
        {"carried_sha256", sha256Hex(s.payload)},
        {"carried_length", s.payload.size()},
    };
    json picture = {
        {"layout", layoutName(where.layout)},     {"width", where.pictureWidth},
        {"height", where.pictureHeight},          {"channels", where.channels},
        {"pixels_per_unit", where.pixelsPerUnit}, {"on_a4_page_300dpi", where.onPage},
        {"scale_crosses", where.scaleCrosses},
    };
    const int ppu = where.pixelsPerUnit;
    const int x0 = where.symbolX;
    const int y0 = where.symbolY;
    // The far corners are the last pixels inside the symbol: x0 = 20 with 414 units at 2 pixels
    // per unit gives 20 + 828 - 1 = 847.
    const int x1 = x0 + where.symbolWidthUnits * ppu - 1;
    const int y1 = y0 + where.symbolHeightUnits * ppu - 1;
    json symbol = {
        {"x", x0},
        {"y", y0},
        {"width_units", where.symbolWidthUnits},
        {"height_units", where.symbolHeightUnits},
        {"corners", {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}},
    };
    // A library grid does not follow this geometry: at 125 columns of 3 units ProgramGeometry::of
    // would throw for too few header symbols.
    if (where.layout != Layout::Library) {
        const ProgramGeometry g = ProgramGeometry::of(s);
        symbol["header_symbols_per_edge"] = g.headerSymbols;
        symbol["header_halves"] = g.headerHalves;
        symbol["header_slots_per_edge"] = g.headerSlots;
        symbol["module_units"] = g.moduleUnits;
    }
    json out = {{"tool", "stampgen"}, {"picture", picture}, {"symbol", symbol},
                {"header", header},   {"body", body},       {"payload", payload}};
    if (s.part) {
        out["part"] = {
            {"index", s.part->index},
            {"count", s.part->count},
            {"document_id", s.part->documentId},
            {"compressed", s.part->compressed},
            {"name", s.part->name},
            {"document_length", s.part->documentLength},
        };
    }
    return out;
}

}  // namespace stampgen
