// The scanned road with the library's own searches and sampler on printed stamps drawn by the
// test kit's encoder: every alphabet the header accepts is read, code type 2 with its own
// templates and code type 7 with the colour copy of the symbol beside the grey one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DecBody.h"
#include "DecVexel.h"
#include "GlobalDefinitions.h"
#include "RecordingMainView.h"
#include "StampPictures.h"
#include "render.h"
#include "stamp_encoder.h"
#include "vexel/bitmap/Bitmap.h"
#include "vexeldec.h"

namespace vexel::decoding {
namespace {

using platform::Bitmap;

struct PrintedCase {
    int headerType, codeType, blockLengthIndex, parityIndex;
    bool decodes;
    const char* lastError;  // after a failed decode
    int firstSamplerResult;
    bool firstBodyAllZero;
};

// What the library's sampler answered on the first body attempt of a decode.
struct SamplerRecord {
    int calls = 0;
    int result = 0;
    bool rgbGiven = false;
    bool allZero = false;
};
SamplerRecord record;

int recordingSampler(const uint8_t* grey, const uint8_t* rgb, int width, int height, int lastColumn,
                     int lastLine, const uint8_t* templates, const uint8_t* centres,
                     int unitsPerModule, int headerUnits, int flags, int templateRows,
                     int lastTemplate, int radius, int sideUnits, int marginUnits, int tlX, int tlY,
                     int trX, int trY, int blX, int blY, int maxX, int maxY, int anchorX,
                     int anchorY, int codeType, uint8_t* out, int* lastIndex, int* positions) {
    const int r = ZJ_DecodeBodyToStream(
        grey, rgb, width, height, lastColumn, lastLine, templates, centres, unitsPerModule,
        headerUnits, flags, templateRows, lastTemplate, radius, sideUnits, marginUnits, tlX, tlY,
        trX, trY, blX, blY, maxX, maxY, anchorX, anchorY, codeType, out, lastIndex, positions);
    if (record.calls++ == 0) {
        record.result = r;
        record.rgbGiven = rgb != nullptr;
        record.allZero =
            r == 0 && std::all_of(out, out + *lastIndex + 1, [](uint8_t v) { return v == 0; });
    }
    return r;
}

stampgen::EncodedStamp Encode(const PrintedCase& c) {
    stampgen::StampOptions o;
    o.headerType = c.headerType;
    o.codeType = c.codeType;
    o.compression = stampgen::Compression::None;
    o.blockLengthIndex = c.blockLengthIndex;
    o.parityIndex = c.parityIndex;
    o.customerCode = 0x2A5;
    o.applicationCode = 195;
    return stampgen::encodeDocument(testing::SampleDocument(500, "Printed stamp"), o).at(0);
}

Bitmap Render(const stampgen::EncodedStamp& stamp) {
    stampgen::RenderOptions o;
    o.layout = stampgen::Layout::Printed;
    o.pixelsPerUnit = 2;
    return testing::ToBitmap(stampgen::renderStamp(stamp, o).picture);
}

class ScannedRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDecoderState();
        char pattern[] = "/tmp/vexel-scanned-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        decoderState().DebugDir = folder.string();
        decoderState().View = &view;
        SetBodySampler(&recordingSampler);
    }
    void TearDown() override {
        SetBodySampler(&ZJ_DecodeBodyToStream);
        decoderState().View = nullptr;
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    shell::testing::RecordingMainView view;
};

TEST_F(ScannedRoad, PrintedBodiesByCodeType) {
    const PrintedCase cases[] = {
        {3, 1, 6, 3, true, "", 0, false},
        {3, 0, 6, 3, true, "", 0, false},
        {3, 2, 6, 3, true, "", 0, false},
        {5, 2, 6, 3, true, "", 0, false},
        // The first grey attempt takes the green channel, where cyan and yellow modules look
        // like paper: no colour is found in their cells, and the next grey attempt reads them.
        {6, 7, 0, 3, true, "", 102, false},
    };
    for (const PrintedCase& c : cases) {
        const std::string what = "header type " + std::to_string(c.headerType) + ", code type " +
                                 std::to_string(c.codeType);
        const stampgen::EncodedStamp stamp = Encode(c);
        uint16_t customer = 0;
        uint8_t application = 0;
        MemoryStream stream;
        record = {};
        const int result = DecodeVexel(customer, application, stream, Render(stamp));
        EXPECT_EQ(decoderState().CodeType, c.codeType) << what << ": the header is read";
        EXPECT_EQ(customer, 0x2A5) << what;
        EXPECT_EQ(application, 195) << what;
        ASSERT_GE(record.calls, 1) << what;
        EXPECT_EQ(record.result, c.firstSamplerResult) << what;
        EXPECT_EQ(record.allZero, c.firstBodyAllZero) << what;
        EXPECT_EQ(record.rgbGiven, c.codeType == 7) << what << ": a colour copy for colours only";
        EXPECT_EQ(decoderState().AbortDecoding, c.firstBodyAllZero) << what;
        if (c.decodes) {
            EXPECT_GE(result, 1) << what << ": " << decoderState().LastError;
            EXPECT_EQ(stream.Bytes, stamp.payload) << what;
        } else {
            EXPECT_EQ(result, 0) << what;
            EXPECT_EQ(decoderState().LastError, c.lastError) << what;
        }
    }
}

}  // namespace
}  // namespace vexel::decoding
