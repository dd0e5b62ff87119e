#include "DecVexel.h"

#include <gtest/gtest.h>

#include "vexeldec.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "DecBody.h"
#include "ImageProcessingVxl.h"
#include "LogUtil.h"
#include "RecordingMainView.h"
#include "RectifiedStamp.h"

namespace vexel::decoding {
namespace {

using platform::Bitmap;
using platform::PixelFormat;

// The library's three searches played by scripts around one drawn stamp. The picture handed
// to the decode is blank but for one black pixel, top-left when the stamp lies upright and
// bottom-right when it is upside down, so the marker search can tell which way it was turned.
struct Scene {
    std::unique_ptr<RectifiedStamp> stamp;
    int tagCode = 0;
    int sampling = 2;
    uint8_t ambiguity = 0;
    int samplerCode = 0;         // non-zero: the sampler fails with it
    bool samplerNoise = false;   // true: the sampler reads wrong values
    bool alwaysUpright = false;  // true: the symbol image is upright however the picture lies
    // Seen.
    std::vector<int> tagAttempts;  // AttemptIndex at each tag search
    int markerCalls = 0;
    std::vector<bool> markerSawUpsideDown;
    int samplerCalls = 0;
    bool samplerSawTurnedCorners = false;
};
Scene* scene = nullptr;

int fakeTagFinder(const uint8_t*, int height, int width, int, int, int* outSampling,
                  float* outAngle, int* left, int* top, int* right, int* bottom) {
    scene->tagAttempts.push_back(decoderState().AttemptIndex);
    if (scene->tagCode != 0) return scene->tagCode;
    *outSampling = scene->sampling;
    *outAngle = 0;
    *left = kTagSearchFrame, *top = kTagSearchFrame;
    *right = width - kTagSearchFrame, *bottom = height - kTagSearchFrame;
    return 0;
}

int fakeMarkerFinder(int height, int width, int, int, int, const uint8_t* img, uint8_t* outImg,
                     uint8_t*, int* outRows, int* outCols, int* tlx, int* tly, int* trx, int* try_,
                     int* brx, int* bry, int* blx, int* bly, uint8_t* outAmbiguity, int* outScale) {
    ++scene->markerCalls;
    const RectifiedStamp& r = *scene->stamp;
    const bool pictureUpsideDown = img[size_t(height) * width - 1] < 128;
    scene->markerSawUpsideDown.push_back(pictureUpsideDown);
    const bool upsideDown = pictureUpsideDown && !scene->alwaysUpright;
    const int rows = int(r.grey.size()), cols = int(r.grey[0].size());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            outImg[size_t(y) * cols + x] =
                upsideDown ? r.grey[size_t(rows - 1 - y)][size_t(cols - 1 - x)] : r.grey[y][x];
    auto put = [&](IntPoint p, int* x, int* y) {
        *x = upsideDown ? cols - 1 - p.x : p.x;
        *y = upsideDown ? rows - 1 - p.y : p.y;
    };
    // Upside down, the visible top-left marker is the symbol's bottom-right one.
    put(upsideDown ? r.br : r.tl, tlx, tly);
    put(upsideDown ? r.bl : r.tr, trx, try_);
    put(upsideDown ? r.tl : r.br, brx, bry);
    put(upsideDown ? r.tr : r.bl, blx, bly);
    *outRows = rows, *outCols = cols;
    *outAmbiguity = scene->ambiguity;
    *outScale = 1000;
    return 0;
}

int fakeSampler(const uint8_t*, const uint8_t*, int, int, int, int, const uint8_t*, const uint8_t*,
                int, int, int, int, int, int, int, int, int tlX, int tlY, int, int, int, int, int,
                int, int, int, int, uint8_t* out, int* lastIndex, int*) {
    ++scene->samplerCalls;
    const RectifiedStamp& r = *scene->stamp;
    if (tlX != r.tl.x || tlY != r.tl.y) scene->samplerSawTurnedCorners = true;
    if (scene->samplerCode != 0) return scene->samplerCode;
    const auto& modules = r.stamp.modules;
    for (size_t i = 0; i < modules.size(); ++i)
        out[i] = scene->samplerNoise ? uint8_t((i * 5 + 3) % 8) : modules[i];
    *lastIndex = int(modules.size()) - 1;
    return 0;
}

class DecodeDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        scene = &scene_;
        scene_.stamp = std::make_unique<RectifiedStamp>(6, 140);
        SetTagFinder(&fakeTagFinder);
        SetMarkerFinder(&fakeMarkerFinder);
        SetBodySampler(&fakeSampler);
    }
    void TearDown() override {
        SetTagFinder(&ZJ_FindTag);
        SetMarkerFinder(&ZJ_ImageProcessFindMarkers);
        SetBodySampler(&ZJ_DecodeBodyToStream);
        decoderState().View = nullptr;
        scene = nullptr;
    }
    // The picture handed to the decode; big enough for the symbol image's buffer.
    static Bitmap picture(bool upsideDown) {
        Bitmap p(1000, 700, PixelFormat::Grey8);
        if (upsideDown)
            p.SetPixel(999, 699, {0, 0, 0});
        else
            p.SetPixel(0, 0, {0, 0, 0});
        return p;
    }
    int decode(bool upsideDown = false) {
        customer = 0xFFF, application = 0xFF;
        stream.Clear();
        return DecodeVexel(customer, application, stream, picture(upsideDown));
    }

    Scene scene_;
    uint16_t customer = 0;
    uint8_t application = 0;
    MemoryStream stream;
};

TEST_F(DecodeDriver, UprightStampGivesItsPayloadAndCodes) {
    const int result = decode();
    ASSERT_EQ(result, 1) << decoderState().LastError;
    EXPECT_EQ(stream.Bytes, scene_.stamp->stamp.payload);
    EXPECT_EQ(customer, 0x2B7);
    EXPECT_EQ(application, 0xA1);
    EXPECT_EQ(decoderState().LastError, "");
    EXPECT_TRUE(decoderState().GrayMatrix.empty());
    EXPECT_EQ(scene_.tagAttempts, std::vector<int>{0});
    // The body stage reads the symbol image of the header stage's marker search.
    EXPECT_EQ(scene_.markerCalls, 1);
}

TEST_F(DecodeDriver, HeaderReadBothWaysTurnsThePictureForTheBody) {
    // The bottom band carries the top band turned by 180 degrees, so the header reads on the
    // symbol image as given and on its turn: with an unsettled orientation the turned reading
    // counts, and the body stage sees the picture turned.
    RectifiedStamp& r = *scene_.stamp;
    const size_t rows = r.grey.size(), cols = r.grey[0].size();
    for (size_t y = size_t(r.tl.y + 20); y < size_t(r.tl.y + 60); ++y)
        for (size_t x = 0; x < cols; ++x) r.grey[rows - 1 - y][cols - 1 - x] = r.grey[y][x];
    scene_.alwaysUpright = true;
    scene_.ambiguity = 2;
    ASSERT_EQ(decode(true), 1) << decoderState().LastError;
    EXPECT_EQ(stream.Bytes, r.stamp.payload);
    EXPECT_EQ(scene_.markerSawUpsideDown, (std::vector<bool>{true, false}));
}

TEST_F(DecodeDriver, UnsettledOrientationNeverUsesTheHeaderOfTheUnturnedImage) {
    // Upright but reported ambiguous: only the turned image is read, on every grey attempt.
    scene_.ambiguity = 2;
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(scene_.markerCalls, 5);
    EXPECT_EQ(scene_.samplerCalls, 0);
}

TEST_F(DecodeDriver, NoTagAnswersNoErrWithTheCodesZero) {
    ASSERT_EQ(decode(), 1);
    scene_.tagCode = 20;
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(decoderState().LastError, "NoErr");
    EXPECT_EQ(customer, 0);
    EXPECT_EQ(application, 0);
    // Only the header reading sets the header type back to 0.
    EXPECT_EQ(decoderState().HeaderType, 6);
}

TEST_F(DecodeDriver, WrongSamplingFactorKeepsTheCutPictureInTheLogFolder) {
    scene_.sampling = 1;
    const std::filesystem::path kept = shell::LogDir() / "ImgDopoFindTagAndCrop.bmp";
    std::filesystem::remove(kept);
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(decoderState().LastError, "Fattore di campionamento errato 1");
    EXPECT_TRUE(std::filesystem::exists(kept));
    std::filesystem::remove(kept);
    EXPECT_EQ(scene_.markerCalls, 0);
}

TEST_F(DecodeDriver, FailedBodyTriesEverySetOnEveryGreyAttemptAndTheNextDecodeStartsAfresh) {
    scene_.samplerCode = 7;
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(decoderState().LastError, "ECCDecode Ret Code = 7");
    EXPECT_EQ(scene_.samplerCalls, 5 * 12);
    EXPECT_EQ(decoderState().AttemptIndex, 5);
    // Grey mode 0 searched once for both stages, modes 1 to 4 for the body stage.
    EXPECT_EQ(scene_.markerCalls, 5);
    scene_.samplerCode = 0;
    EXPECT_EQ(decode(), 1);
    EXPECT_EQ(scene_.tagAttempts, (std::vector<int>{0, 0}));
}

TEST_F(DecodeDriver, ColourCodeTypeStopsAtAnEmptySamplingButRetriesAFailedCorrection) {
    scene_.stamp = std::make_unique<RectifiedStamp>(6, 140, 20, 7);
    scene_.samplerCode = 7;
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(scene_.samplerCalls, 5);  // one set on each grey attempt

    scene_.samplerCode = 0;
    scene_.samplerNoise = true;
    scene_.samplerCalls = 0;
    EXPECT_EQ(decode(), 0);
    EXPECT_GT(scene_.samplerCalls, 5);
}

TEST_F(DecodeDriver, StopRequestEndsTheBodyStage) {
    shell::testing::RecordingMainView view;
    view.onProcessMessages = [] { decoderState().AbortDecoding = true; };
    decoderState().View = &view;
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(scene_.samplerCalls, 1);
    EXPECT_EQ(decoderState().LastError, "");
}

TEST_F(DecodeDriver, ErrorInsideTheDecodeStillRunsTheExitStep) {
    SetMarkerFinder(nullptr);
    decoderState().GrayMatrix = MakeMatrix(3, 3);
    EXPECT_THROW(decode(), std::logic_error);
    EXPECT_TRUE(decoderState().GrayMatrix.empty());
    EXPECT_EQ(customer, 0);
    EXPECT_EQ(application, 0);
}

TEST_F(DecodeDriver, TagTestSearchesOnlyPicturesLargeEnough) {
    EXPECT_NE(CheckTagImg(Bitmap(401, 100, PixelFormat::Grey8)), 0);
    EXPECT_NE(CheckTagImg(Bitmap(500, 24, PixelFormat::Grey8)), 0);
    EXPECT_TRUE(scene_.tagAttempts.empty());
    EXPECT_EQ(CheckTagImg(Bitmap(402, 25, PixelFormat::Grey8)), 0);
    scene_.tagCode = 20;
    EXPECT_EQ(CheckTagImg(Bitmap(402, 25, PixelFormat::Grey8)), 20);
    EXPECT_EQ(scene_.tagAttempts.size(), 2u);
}

TEST_F(DecodeDriver, GeneratedPictureTestUsesThisTagSearch) {
    Bitmap clean(200, 100, PixelFormat::Grey8);
    for (int y = 20; y < 60; ++y)
        for (int x = 30; x < 90; ++x) clean.SetPixel(x, y, {0, 0, 0});
    scene_.tagCode = 20;
    EXPECT_TRUE(CheckSynteticImg(clean));
    scene_.tagCode = 0;
    scene_.sampling = 3;
    EXPECT_FALSE(CheckSynteticImg(clean));
}

}  // namespace
}  // namespace vexel::decoding
