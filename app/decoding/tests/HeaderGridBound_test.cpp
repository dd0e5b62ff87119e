// A header may not declare more body modules than the symbol in the picture holds: stamps whose
// header (with valid parity) asks for 4095 x 4095 modules are refused on both roads before
// their body is sampled, while the honest stamps of the same kinds still decode.

#include "HeaderGridBound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DecBody.h"
#include "DecSynImg.h"
#include "DecVexel.h"
#include "RecordingMainView.h"
#include "StampPictures.h"
#include "render.h"
#include "stamp_encoder.h"
#include "vexel/bitmap/Bitmap.h"
#include "vexeldec.h"

namespace vexel::decoding {
namespace {

using platform::Bitmap;

constexpr int kLargestGrid = 4095;

// Filled by position in the tables below, so the field order matters: {2, 0, 5, 4} means header
// type 2, code type 0, block length index 5 and parity index 4.
struct StampKind {
    int headerType, codeType, blockLengthIndex, parityIndex;
};

// The crafted and the honest stamp differ only in the declared grid, so a different decoding
// result can come from nothing else. Declaring the size through the encoder's options, rather than
// changing a finished stamp, lets the header parity match the false numbers.
stampgen::EncodedStamp Encode(const StampKind& k, bool crafted) {
    stampgen::StampOptions o;
    o.headerType = k.headerType;
    o.codeType = k.codeType;
    o.blockLengthIndex = k.blockLengthIndex;
    o.parityIndex = k.parityIndex;
    o.compression = stampgen::Compression::Zlib;
    o.customerCode = 0x2A5;
    o.applicationCode = 195;
    if (crafted) o.declaredLines = o.declaredCols = kLargestGrid;
    return stampgen::encodeDocument(testing::SampleDocument(700, "Declared grid"), o).at(0);
}

Bitmap Render(const stampgen::EncodedStamp& stamp, stampgen::Layout layout) {
    stampgen::RenderOptions o;
    o.layout = layout;
    o.pixelsPerUnit = 2;
    return testing::ToBitmap(stampgen::renderStamp(stamp, o).picture);
}

// Turns clockwise: pixel (x, y) goes to (height - 1 - y, x), so the top-left pixel ends at the top
// right. The result swaps width and height.
Bitmap QuarterTurn(const Bitmap& b) {
    Bitmap t(b.Height(), b.Width(), b.Format());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) t.SetPixel(b.Height() - 1 - y, x, b.PixelAt(x, y));
    return t;
}

// Global because the sampler is installed as a plain function pointer and cannot carry a counter
// of its own. It must be zeroed before each decode that is to be counted.
int samplerCalls = 0;

// Counts the call and passes the arguments on unchanged to the library's sampler, so honest stamps
// still decode while it is installed.
int countingSampler(const uint8_t* grey, const uint8_t* rgb, int width, int height, int lastColumn,
                    int lastLine, const uint8_t* templates, const uint8_t* centres,
                    int unitsPerModule, int headerUnits, int flags, int templateRows,
                    int lastTemplate, int radius, int sideUnits, int marginUnits, int tlX, int tlY,
                    int trX, int trY, int blX, int blY, int maxX, int maxY, int anchorX,
                    int anchorY, int codeType, uint8_t* out, int* lastIndex, int* positions) {
    ++samplerCalls;
    return ZJ_DecodeBodyToStream(grey, rgb, width, height, lastColumn, lastLine, templates,
                                 centres, unitsPerModule, headerUnits, flags, templateRows,
                                 lastTemplate, radius, sideUnits, marginUnits, tlX, tlY, trX, trY,
                                 blX, blY, maxX, maxY, anchorX, anchorY, codeType, out, lastIndex,
                                 positions);
}

// Gives each test a reset decoder state, a recording view, a temporary debug folder and the
// counting sampler. The state and the sampler are shared by the whole process, so whatever points
// into the fixture has to be undone afterwards.
class DeclaredGrid : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDecoderState();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vexel-grid-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        decoderState().DebugDir = folder.string();
        decoderState().View = &view;
        SetBodySampler(&countingSampler);
    }
    void TearDown() override {
        SetBodySampler(&ZJ_DecodeBodyToStream);
        // The view is a member of the fixture and dies with it, whereas the decoder state lives
        // on; leaving the pointer would make it dangle.
        decoderState().View = nullptr;
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    shell::testing::RecordingMainView view;
};

TEST_F(DeclaredGrid, ScannedRoadRefusesTheHeaderBeforeSamplingTheBody) {
    const StampKind kinds[] = {{6, 1, 0, 3}, {0, 1, 0, 3}, {2, 0, 5, 4}, {3, 1, 6, 3}};
    for (const StampKind& k : kinds) {
        const std::string what = "header type " + std::to_string(k.headerType);
        // The honest stamp goes first and must decode, which shows that the bound does not also
        // turn away correct headers of the same kind.
        for (const bool crafted : {false, true}) {
            const stampgen::EncodedStamp stamp = Encode(k, crafted);
            uint16_t customer = 0;
            uint8_t application = 0;
            MemoryStream stream;
            samplerCalls = 0;
            const int result =
                DecodeVexel(customer, application, stream, Render(stamp, stampgen::Layout::Printed));
            if (crafted) {
                EXPECT_EQ(result, 0) << what;
                EXPECT_EQ(decoderState().LastError, kHeaderGridRefused) << what;
                // The state holds the declared count less one, 4094 for 4095. Finding it there
                // proves that the header was read and then refused for its size, not given up as
                // unreadable.
                EXPECT_EQ(decoderState().NumCols, kLargestGrid - 1) << what << ": header read";
                EXPECT_EQ(samplerCalls, 0) << what;
            } else {
                EXPECT_GE(result, 1) << what << ": " << decoderState().LastError;
                EXPECT_EQ(stream.Bytes, stamp.payload) << what;
            }
        }
    }
}

// Here the return values run the other way from DecodeVexel: 0 is success and 1 the refusal. The
// sampler counter is not used on this road; an empty output stream is what shows that no body data
// was delivered.
TEST_F(DeclaredGrid, GeneratedRoadRefusesTheHeaderBeforeReadingTheBody) {
    const StampKind kinds[] = {{6, 1, 0, 3}, {0, 0, 0, 3}, {2, 5, 6, 3}, {3, 2, 6, 3}};
    for (const StampKind& k : kinds) {
        for (const bool turned : {false, true}) {
            const std::string what = "header type " + std::to_string(k.headerType) +
                                     (turned ? ", turned" : "");
            for (const bool crafted : {false, true}) {
                const stampgen::EncodedStamp stamp = Encode(k, crafted);
                Bitmap picture = Render(stamp, stampgen::Layout::Generated);
                // With the picture turned, the refusal and the honest decoding must both hold for
                // a symbol that does not stand upright.
                if (turned) picture = QuarterTurn(picture);
                uint16_t customer = 0;
                uint8_t application = 0;
                MemoryStream stream;
                const int result = DecodeVexel_SynteticImg(customer, application, stream, picture);
                if (crafted) {
                    EXPECT_EQ(result, 1) << what;
                    EXPECT_EQ(decoderState().LastError, kHeaderGridRefused) << what;
                    EXPECT_EQ(stream.Size(), 0) << what;
                } else {
                    EXPECT_EQ(result, 0) << what << ": " << decoderState().LastError;
                    EXPECT_EQ(stream.Bytes, stamp.payload) << what;
                }
            }
        }
    }
}

// NumCols and NumLines are counts less one, so against a bound of 100 x 50 the pair 99, 49 just
// fits, while 100 or 49 + 1 asks for one module too many. Each direction is exceeded alone, so
// both comparisons are tested.
TEST(HeaderGridBound, GridsAtAndBeyondTheBound) {
    struct Case {
        int32_t numCols, numLines;
        bool within;
    } cases[] = {{99, 49, true}, {100, 49, false}, {99, 50, false}, {0, 0, true}};
    for (const Case& c : cases) {
        // The last case fits but follows two refusals; without a fresh state AbortDecoding would
        // still be set from them.
        ResetDecoderState();
        decoderState().LastError.clear();
        HeaderValues v;
        v.NumCols = c.numCols;
        v.NumLines = c.numLines;
        EXPECT_EQ(HeaderGridWithinBound(v, {100, 50}), c.within) << c.numCols << " " << c.numLines;
        EXPECT_EQ(decoderState().AbortDecoding, !c.within);
        EXPECT_EQ(decoderState().LastError, c.within ? "" : kHeaderGridRefused);
    }
}

TEST(HeaderGridBound, GeneratedBoundFollowsTheModulePitch) {
    // A symbol 18 + 3 x 200 pixels wide and 27 + 3 x 60 tall (corners one pixel outside).
    const IntPoint tl{0, 0}, tr{620, 0}, bl{0, 209};
    // The bound is one above the modules that fit: 600 / 3 = 200 gives 201 columns and 180 / 3 =
    // 60 gives 61 lines.
    const GridBound threes = GeneratedGridBound(tl, tr, bl, 1);
    EXPECT_EQ(threes.Cols, 201);
    EXPECT_EQ(threes.Lines, 61);
    // Code type 2 has a pitch of four pixels, so the same symbol holds fewer modules: 600 / 4 =
    // 150 gives 151 and 180 / 4 = 45 gives 46.
    const GridBound fours = GeneratedGridBound(tl, tr, bl, 2);
    EXPECT_EQ(fours.Cols, 151);
    EXPECT_EQ(fours.Lines, 46);
    // Corners in the wrong order hold no module.
    EXPECT_EQ(GeneratedGridBound(tr, tl, tl, 1).Cols, 1);
}

}  // namespace
}  // namespace vexel::decoding
