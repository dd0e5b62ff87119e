#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "DecHeaderTool.h"
#include "GenSymb.h"
#include "HeaderGridBound.h"
#include "RectifiedStamp.h"
#include "program_layout.h"
#include "stamp_format.h"

namespace vexel::decoding {
namespace {

TEST(EstimateGridSize, ColumnsAndRowsFromTheCornerDistances) {
    setCorners({100, 100}, {1300, 100}, {100, 580}, {1300, 580});
    int32_t cols = 0, rows = 0;
    EstimateGridSize(cols, rows);
    EXPECT_EQ(cols, 94);
    EXPECT_EQ(rows, 31);

    // The longer of two opposite edges counts; 10.5 and 2.5 round to the even neighbour.
    setCorners({0, 0}, {198, 0}, {0, 138}, {186, 130});
    EstimateGridSize(cols, rows);
    EXPECT_EQ(cols, 10);
    EXPECT_EQ(rows, 2);
}

// ---- Repair of the header from the words read ----

std::array<uint8_t, 12> typeSixHeader() {
    stampgen::HeaderFields f;
    f.headerType = 6, f.codeType = 1, f.customerCode = 0x123, f.applicationCode = 0x45;
    f.lines = 40, f.cols = 140, f.numBlocks = 7, f.blockLengthIndex = 1, f.parityIndex = 3;
    f.padding = 9;
    return stampgen::encodeHeader(f);
}

struct ReadWords {
    HeaderReadBytes bytes{};
    std::array<uint8_t, 12> header{};

    ReadWords(const std::array<uint8_t, 12>& h, int words) : header(h) {
        const auto word = stampgen::headerWord(header);
        for (int w = 0; w < words; ++w) std::copy(word.begin(), word.end(), bytes.begin() + 24 * w);
    }
    // A wrong value at byte p of word w, one above the right one where it can be.
    void damage(int w, int p) {
        uint8_t& b = bytes.at(size_t(24 * w + p));
        b = uint8_t(b + 1);
    }
    void damageRange(int w, int from, int to) {
        for (int p = from; p <= to; ++p) damage(w, p);
    }
    bool repair(int halves) {
        bool ok = false;
        Decode_Header_CorreggiHeader(halves, bytes, ok);
        return ok;
    }
    bool headerAtStart() const { return std::equal(header.begin(), header.end(), bytes.begin()); }
};

TEST(Decode_Header_CorreggiHeader, IntactDataHalfPairsWithAnotherWordsParity) {
    ReadWords r(typeSixHeader(), 2);
    r.damageRange(0, 12, 23);  // parity half of word 0
    r.damageRange(1, 0, 11);   // data half of word 1
    ASSERT_TRUE(r.repair(4));
    EXPECT_TRUE(r.headerAtStart());
}

TEST(Decode_Header_CorreggiHeader, VoteRepairsWhatNoPairingCan) {
    // Seven wrong bytes in every word, each byte right in two words of three.
    ReadWords r(typeSixHeader(), 3);
    r.damageRange(0, 0, 3), r.damageRange(0, 12, 14);
    r.damageRange(1, 4, 7), r.damageRange(1, 15, 17);
    r.damageRange(2, 8, 11), r.damageRange(2, 18, 20);
    ASSERT_TRUE(r.repair(6));
    EXPECT_TRUE(r.headerAtStart());
}

TEST(Decode_Header_CorreggiHeader, VoteTieTakesTheSmallerValue) {
    // Two words, each wrong (with a larger value) where the other is right: only a vote that
    // keeps the smaller of two values rebuilds the word.
    ReadWords r(typeSixHeader(), 2);
    r.damageRange(0, 0, 6);
    r.damageRange(1, 12, 18);
    for (int p = 0; p < 24; ++p) {
        const uint8_t a = r.bytes[size_t(p)], b = r.bytes[size_t(24 + p)];
        ASSERT_TRUE(a == b || (p <= 6 ? a > b : b > a)) << p;
    }
    ASSERT_TRUE(r.repair(4));
    EXPECT_TRUE(r.headerAtStart());
}

TEST(Decode_Header_CorreggiHeader, ChecksumFallbackOnlyForHeaderTypesOneAndTwo) {
    for (int headerType : {0, 1, 2, 6}) {
        stampgen::HeaderFields f;
        f.headerType = headerType, f.codeType = 1, f.lines = 30, f.cols = 130;
        f.blockLengthIndex = 3, f.parityIndex = 2, f.nparBytes = 40, f.numBlocks = 5;
        std::array<uint8_t, 12> header = stampgen::encodeHeader(f);
        if (headerType == 0 || headerType == 6) {
            // Give the other types a byte 11 that would pass the checksum too.
            int sum = 0;
            for (int i = 1; i <= 10; ++i) sum += header[size_t(i)];
            header[11] = uint8_t(sum % 256);
        }
        HeaderReadBytes bytes{};
        for (auto& b : bytes) b = 0x5A;
        std::copy(header.begin(), header.end(), bytes.begin() + 36);  // half 3
        bool ok = false;
        Decode_Header_CorreggiHeader(4, bytes, ok);
        EXPECT_EQ(ok, headerType == 1 || headerType == 2) << headerType;
        if (ok) {
            EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
        }
    }
}

TEST(Decode_Header_CorreggiHeader, NothingFoundInNoise) {
    HeaderReadBytes bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
    bool ok = true;
    Decode_Header_CorreggiHeader(8, bytes, ok);
    EXPECT_FALSE(ok);
}

// ---- Reading the rows off a rectified symbol image ----

TEST(Decode_Header_Trailer, ReadsTheHeaderOfADrawnStamp) {
    RectifiedStamp r(6, 140);
    EXPECT_EQ(r.estCols, r.stamp.cols);
    EXPECT_EQ(r.estRows, r.stamp.lines);
    HeaderValues v;
    ASSERT_EQ(r.read(v), 0) << decoderState().LastError;
    const DecoderState& s = decoderState();
    EXPECT_EQ(s.HeaderType, 6);
    EXPECT_EQ(s.LastError, "");
    EXPECT_EQ(v.CodeType, 1);
    EXPECT_EQ(v.CustomerCode, 0x2B7);
    EXPECT_EQ(v.ApplicationCode, 0xA1);
    EXPECT_EQ(v.NumCols, r.stamp.cols - 1);
    EXPECT_EQ(v.NumLines, r.stamp.lines - 1);
    EXPECT_EQ(v.NumBlocks, r.stamp.numBlocks);
    EXPECT_EQ(v.FileSizeCoded, r.stamp.fileSizeCoded);
    // The first header symbol's window starts 9 units right of and below the top-left corner;
    // the smoothed templates sit up to a pixel off their drawing.
    EXPECT_NEAR(s.HeaderAnchor.x, r.tl.x + 36, 1);
    EXPECT_NEAR(s.HeaderAnchor.y, r.tl.y + 36, 1);
}

TEST(Decode_Header_Trailer, FollowsARowThatLiesBesideThePrediction) {
    RectifiedStamp r(6, 140);
    HeaderValues v;
    ASSERT_EQ(r.read(v), 0);
    const IntPoint anchor = decoderState().HeaderAnchor;
    for (IntPoint d : {IntPoint{3, -2}, IntPoint{-3, 3}, IntPoint{2, 2}}) {
        r.place(d);
        ASSERT_EQ(r.read(v), 0) << d.x << " " << d.y << " " << decoderState().LastError;
        EXPECT_NEAR(decoderState().HeaderAnchor.x, anchor.x, 1);
        EXPECT_NEAR(decoderState().HeaderAnchor.y, anchor.y, 1);
    }
}

void scribble(RectifiedStamp& r, int x0, int y0, int x1, int y1) {
    uint32_t state = 12345;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            state = state * 1103515245u + 12345u;
            r.grey.at(size_t(y)).at(size_t(x)) = uint8_t(state >> 24);
        }
}

TEST(Decode_Header_Trailer, TrailerAloneGivesTheHeader) {
    RectifiedStamp r(6, 140);
    scribble(r, r.tl.x + 20, r.tl.y + 30, r.tr.x - 20, r.tl.y + 60);
    HeaderValues v;
    ASSERT_EQ(r.read(v), 0) << decoderState().LastError;
    EXPECT_EQ(v.CustomerCode, 0x2B7);
}

TEST(Decode_Header_Trailer, NoHeaderInNoise) {
    RectifiedStamp r(6, 140);
    scribble(r, 0, 0, int(r.grey[0].size()), int(r.grey.size()));
    HeaderValues v;
    EXPECT_EQ(r.read(v), 1);
    EXPECT_EQ(decoderState().LastError, "No Header and Trailer Found");
}

TEST(Decode_Header_Trailer, BlankRowIsNoHeader) {
    // A blank row reads as an all-zero word, which is sound for the error correction: it must
    // neither be taken for a header nor hide the trailer's words.
    RectifiedStamp blankTop(6, 140);
    blankTop.wipe(blankTop.tl.x + 20, blankTop.tl.y + 30, blankTop.tr.x - 20, blankTop.tl.y + 60);
    HeaderValues v;
    ASSERT_EQ(blankTop.read(v), 0) << decoderState().LastError;
    EXPECT_EQ(v.CustomerCode, 0x2B7);

    RectifiedStamp blank(6, 140);
    blank.wipe(0, 0, int(blank.grey[0].size()), int(blank.grey.size()));
    EXPECT_EQ(blank.read(v), 1);
    EXPECT_EQ(decoderState().LastError, "No Header and Trailer Found");
}

TEST(Decode_Header_Trailer, WindowOutsideTheImageEndsTheReading) {
    // Corners that put the rows' search squares partly above and left of the image.
    RectifiedStamp r(6, 140, 0);
    r.place({-36, -36});
    HeaderValues v;
    EXPECT_EQ(r.read(v), 1);
    EXPECT_EQ(decoderState().LastError.rfind("Loop Error: RangeError ", 0), 0u)
        << decoderState().LastError;

    // More symbols than the row is long: the row runs off the right side.
    RectifiedStamp wide(6, 140);
    EXPECT_EQ(wide.read(v, 400, wide.estRows), 1);
    EXPECT_EQ(decoderState().LastError.rfind("Loop Error: RangeError ", 0), 0u);
}

TEST(Decode_Header_Trailer, SymbolsPerEdgeFollowTheColumnEstimate) {
    // Level corners at (40, 40); the last window of symbol n - 1 ends at column
    // 40 + 36 + 16 (n - 1) + 3 + 15, so an image that wide plus one holds exactly n symbols.
    const auto reach = [](int n) { return 40 + 36 + 16 * (n - 1) + 3 + 15 + 1; };
    struct Case {
        int32_t estCols;
        int width;
        bool inside;
    } cases[] = {
        {260, reach(192), true}, {260, reach(192) - 1, false}, {100, reach(192), true},
        {255, reach(144), true}, {255, reach(144) - 1, false}, {320, reach(192), false},
        {320, reach(240), true},
        // Below 128 columns, where 192 symbols do not fit, the 96 of the narrowest symbol.
        {127, reach(96), true}, {127, reach(96) - 1, false}, {100, reach(192) - 1, true},
    };
    for (const Case& c : cases) {
        matrix_byte grey = MakeMatrix(400, c.width, 0);
        setCorners({40, 40}, {c.width - 40, 40}, {40, 300}, {c.width - 40, 300});
        // A box that allows no following keeps every window at its predicted place.
        decoderState().MarkerBox.Left = 1 << 30;
        TemplateBank bank{};
        int worst = 0, threshold = 0;
        BuildSymbolTemplates(0, bank, worst, threshold);
        HeaderValues v;
        EXPECT_EQ(
            Decode_Header_Trailer(grey, bank, threshold, worst, 20, c.estCols, 15, 16, 3, 7, v), 1);
        const bool rangeError = decoderState().LastError.rfind("Loop Error: RangeError", 0) == 0;
        EXPECT_EQ(rangeError, !c.inside) << c.estCols << " " << c.width;
    }
}

TEST(Decode_Header_Trailer, EdgeWithoutSlopeEndsTheReading) {
    RectifiedStamp r(6, 140);
    // Top-left and top-right corners on the same point: the slope is 0/0.
    setCorners(r.tl, r.tl, r.bl, r.br);
    HeaderValues v;
    EXPECT_EQ(r.read(v, r.stamp.cols, r.stamp.lines), 1);
    EXPECT_EQ(decoderState().LastError.rfind("Loop Error: InvalidOp ", 0), 0u)
        << decoderState().LastError;
}

TEST(Decode_Header_Trailer, GridLargerThanTheEstimateRefusedForEveryHeaderType) {
    struct Case {
        int headerType;
        int colsLess, rowsLess;
        int result;
    } cases[] = {
        // 140 columns and 18 lines, counted from 0 in the header. A symbol printed down to 94 %
        // of its size keeps that size, so an estimate of 129 columns (129 / 0.94 = 137.2, up to
        // 138, one more to spare: 139) or 15 lines still passes; 128 columns or 14 lines do not.
        {2, 11, 0, 0}, {2, 12, 0, 1}, {2, 0, 3, 0}, {2, 0, 4, 1},
        {0, 12, 0, 1}, {6, 11, 3, 0}, {6, 12, 0, 1}, {5, 0, 4, 1}, {3, 12, 0, 1}, {4, 0, 4, 1},
    };
    for (const Case& c : cases) {
        RectifiedStamp r(c.headerType, 140);
        HeaderValues v;
        EXPECT_EQ(r.read(v, r.estCols - c.colsLess, r.estRows - c.rowsLess), c.result)
            << c.headerType << " " << c.colsLess << " " << c.rowsLess;
        if (c.result == 1) {
            EXPECT_EQ(decoderState().LastError, kHeaderGridRefused);
            EXPECT_TRUE(decoderState().AbortDecoding);
        }
        EXPECT_EQ(decoderState().HeaderType, c.headerType);
    }
}

TEST(Decode_Header_Trailer, RefusedHeaderKeepsTheParsersReason) {
    // Header type 0 with code type 5 is read but refused by the parser.
    RectifiedStamp r(6, 140);
    stampgen::HeaderFields f = r.stamp.fields;
    f.headerType = 0;
    f.codeType = 5;
    r.stamp.header = stampgen::encodeHeader(f);
    r.stamp.word = stampgen::headerWord(r.stamp.header);
    stampgen::ProgramLayoutOptions lo;
    lo.pixelsPerUnit = 4;
    lo.quietUnits = 20;
    const stampgen::Picture p = stampgen::renderProgramLayout(r.stamp, lo);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            r.grey[size_t(y)][size_t(x)] = uint8_t(255 - p.at(x, y).r);
    HeaderValues v;
    EXPECT_EQ(r.read(v), 1);
    EXPECT_EQ(decoderState().LastError, "Tipo Codice Non riconosciuto");
    EXPECT_TRUE(decoderState().AbortDecoding);
}

}  // namespace
}  // namespace vexel::decoding
