// A stamp of the test kit drawn as the marker search hands the rectified symbol image on.
#pragma once

#include <algorithm>
#include <vector>

#include "DecHeaderTool.h"
#include "GenSymb.h"
#include "GlobalDefinitions.h"
#include "program_layout.h"
#include "stamp_encoder.h"

namespace vexel::decoding {

// Writes into the one DecoderState shared through decoderState(), so the latest call decides the
// corners for whatever reads them next. The box starts at the smallest x and y and ends at the
// largest, so it still encloses a tilted symbol: left corners at x 80 and 84 give a left edge of
// 80.
inline void setCorners(IntPoint tl, IntPoint tr, IntPoint bl, IntPoint br) {
    DecoderState& s = decoderState();
    s.CornerTL = tl, s.CornerTR = tr, s.CornerBL = bl, s.CornerBR = br;
    s.MarkerBox = {std::min({tl.x, tr.x, bl.x, br.x}), std::min({tl.y, tr.y, bl.y, br.y}),
                   std::max({tl.x, tr.x, bl.x, br.x}), std::max({tl.y, tr.y, bl.y, br.y})};
}

// A stamp drawn as the rectified grey image shows it: 4 pixels per unit, ink bright on a dark
// ground like the templates.
struct RectifiedStamp {
    stampgen::EncodedStamp stamp;
    matrix_byte grey;
    // The corners as drawn; place() offsets from these without changing them, so repeated moves do
    // not add up.
    IntPoint tl, tr, bl, br;
    int32_t estCols = 0, estRows = 0;

    explicit RectifiedStamp(int headerType, int cols, int quietUnits = 20, int codeType = 1) {
        stampgen::StampOptions o;
        o.headerType = headerType;
        o.codeType = codeType;
        o.cols = cols;
        o.blockLengthIndex = headerType == 6 || headerType == 0 ? 0 : 3;
        o.parityIndex = 3;
        o.customerCode = 0x2B7;
        o.applicationCode = 0xA1;
        o.compression = stampgen::Compression::None;
        std::vector<uint8_t> document(600);
        // The narrowing wraps at 256: index 37 gives 259, stored as 3.
        for (size_t i = 0; i < document.size(); ++i) document[i] = uint8_t(i * 7);
        stamp = stampgen::encodeDocument(document, o).at(0);
        stampgen::ProgramLayoutOptions lo;
        lo.pixelsPerUnit = 4;
        lo.quietUnits = quietUnits;
        const stampgen::Picture p = stampgen::renderProgramLayout(stamp, lo);
        grey = MakeMatrix(p.height(), p.width(), 0);
        // Inverts the red channel, so white paper (255) becomes 0 and black ink (0) becomes 255.
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                grey[size_t(y)][size_t(x)] = uint8_t(255 - p.at(x, y).r);
        const auto g = stampgen::ProgramGeometry::of(stamp);
        // The factor 4 here and below must match pixelsPerUnit; 20 quiet units put the top left
        // corner at 80, 80.
        const int q = 4 * quietUnits;
        tl = {q, q}, tr = {q + 4 * g.widthUnits, q};
        bl = {q, q + 4 * g.heightUnits}, br = {q + 4 * g.widthUnits, q + 4 * g.heightUnits};
        place({0, 0});
    }
    // Corners as the marker search would report them, moved by d.
    void place(IntPoint d) {
        setCorners({tl.x + d.x, tl.y + d.y}, {tr.x + d.x, tr.y + d.y}, {bl.x + d.x, bl.y + d.y},
                   {br.x + d.x, br.y + d.y});
        // The corners are not passed as arguments, so they are set first.
        EstimateGridSize(estCols, estRows);
    }
    // Blanks to the ground value, with x1 and y1 excluded; at() throws if the area leaves the
    // image.
    void wipe(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) grey.at(size_t(y)).at(size_t(x)) = 0;
    }
    // Builds the templates anew on each call. Note that the grid size is taken as columns, rows
    // but handed on as rows, columns.
    int read(HeaderValues& values, int32_t cols, int32_t rows) {
        TemplateBank bank{};
        int worst = 0, threshold = 0;
        BuildSymbolTemplates(0, bank, worst, threshold);
        return Decode_Header_Trailer(grey, bank, threshold, worst, rows, cols, 15, 16, 3, 7,
                                     values);
    }
    // Uses the estimate left by the last place().
    int read(HeaderValues& values) { return read(values, estCols, estRows); }
};

}  // namespace vexel::decoding
