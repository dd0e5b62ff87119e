/*
 * Tests the picture steps ahead of decoding: finding and cutting out the tag, making the grey
 * symbol image with its corners, and turning images by 180 degrees. The library's two searches are
 * replaced by fakes that copy their input into a global script and answer from it, so a test fills
 * the script, calls the function and then checks both sides. The fixture clears the scripts before
 * each test and puts the real searches back afterwards. Results arrive partly through arguments
 * and partly through the shared decoder state.
 */
#include "ImageProcessingVxl.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "vexeldec.h"

namespace vexel::decoding {
namespace {

using platform::Bitmap;
using platform::PixelFormat;
using platform::Rgb;

// Searches standing in for the library's: they record what they are given and answer as told.
struct TagSearchScript {
    // Any value other than 0 makes the fake report failure without writing its outputs.
    int code = 0;
    int sampling = 2;
    float angle = 0.25f;
    // In coordinates of the padded picture, which is what the search sees, so 10 must be
    // subtracted to get a position in the original.
    int left = 0, top = 0, right = 0, bottom = 0;
    // Seen in the last call.
    int height = 0, width = 0, mode = 0;
    // A copy of the pixels, so that a test can inspect them after the call has returned.
    std::vector<uint8_t> grey;
};
// Global because the search is installed as a plain function pointer, which leaves no other way to
// hand it a script.
TagSearchScript tagScript;

int fakeTagFinder(const uint8_t* grey, int height, int width, int mode, int, int* outSampling,
                  float* outAngle, int* left, int* top, int* right, int* bottom) {
    tagScript.height = height, tagScript.width = width, tagScript.mode = mode;
    tagScript.grey.assign(grey, grey + size_t(height) * size_t(width));
    // The input is recorded before this return, so tests can look at the grey pixels even when
    // they script a failure.
    if (tagScript.code != 0) return tagScript.code;
    *outSampling = tagScript.sampling;
    *outAngle = tagScript.angle;
    *left = tagScript.left, *top = tagScript.top, *right = tagScript.right,
    *bottom = tagScript.bottom;
    return 0;
}

struct MarkerSearchScript {
    int code = 0;
    int rows = 0, columns = 0;
    // The order runs around the symbol, with BR before BL, and must match the output pointers in
    // fakeMarkerFinder.
    int markers[8] = {};  // TL, TR, BR, BL as x, y
    uint8_t ambiguity = 0;
    int scale = 1000;
    // Needed when the scripted size is larger than the caller's buffer: writing the pixels would
    // then run past its end.
    bool writeImage = true;  // false: only report the size
    // An exception to throw instead of returning; it takes precedence over code.
    enum Raise { None, RangeError, MathError, Other } raise = None;
    // Seen in the last call.
    int height = 0, width = 0, mode = 0, markerType = 0;
    std::vector<uint8_t> grey;
};
MarkerSearchScript markerScript;

int fakeMarkerFinder(int height, int width, int mode, int markerType, int, const uint8_t* img,
                     uint8_t* outImg, uint8_t*, int* outRows, int* outCols, int* tlx, int* tly,
                     int* trx, int* try_, int* brx, int* bry, int* blx, int* bly,
                     uint8_t* outAmbiguity, int* outScale) {
    MarkerSearchScript& m = markerScript;
    m.height = height, m.width = width, m.mode = mode, m.markerType = markerType;
    m.grey.assign(img, img + size_t(height) * size_t(width));
    if (m.raise == MarkerSearchScript::RangeError) throw std::out_of_range("index");
    if (m.raise == MarkerSearchScript::MathError) throw std::domain_error("invalid operation");
    // Throws an int, which no handler for std::exception catches, so the caller needs a catch-all
    // to turn it into an error text.
    if (m.raise == MarkerSearchScript::Other) throw 42;
    if (m.code != 0) return m.code;
    *outRows = m.rows, *outCols = m.columns;
    // The symbol image: each pixel its column plus its row times 7, modulo 256.
    for (int r = 0; m.writeImage && r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c) outImg[size_t(r) * m.columns + c] = uint8_t(c + 7 * r);
    int* outs[] = {tlx, tly, trx, try_, brx, bry, blx, bly};
    for (int i = 0; i < 8; ++i) *outs[i] = m.markers[i];
    *outAmbiguity = m.ambiguity;
    *outScale = m.scale;
    return 0;
}

class ImageProcessing : public ::testing::Test {
  protected:
    void SetUp() override {
        // Assigning {} brings back the default member values, such as sampling 2 and scale 1000,
        // so nothing scripted by an earlier test remains.
        tagScript = {};
        markerScript = {};
        SetTagFinder(&fakeTagFinder);
        SetMarkerFinder(&fakeMarkerFinder);
        decoderState().SaveDebugFiles = false;
    }
    // The installed searches are process-wide, so the real ones must come back before other tests
    // run.
    void TearDown() override {
        SetTagFinder(&ZJ_FindTag);
        SetMarkerFinder(&ZJ_ImageProcessFindMarkers);
    }
};

// A picture whose every pixel tells where it came from.
Bitmap numberedPicture(int width, int height) {
    // Red holds the column and green the row, each cut to 8 bits, so column 384 reads as 128. Blue
    // is a constant 7, which tells picture pixels from the white frame.
    Bitmap p(width, height, PixelFormat::Rgb24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.SetPixel(x, y, Rgb{uint8_t(x), uint8_t(y), 7});
    return p;
}

TEST_F(ImageProcessing, TagSearchSeesThePaddedPictureAndTheCutKeepsTheTagBox) {
    Bitmap picture = numberedPicture(400, 30);
    // A 400 x 30 picture with a frame of 10 on each side becomes 420 x 50. The box in it is 395 -
    // 15 = 380 wide and 40 - 12 = 28 high.
    tagScript.left = 15, tagScript.top = 12, tagScript.right = 395, tagScript.bottom = 40;
    int sampling = -1, left = 0, top = 0, right = 0, bottom = 0;
    float angle = -1;
    ASSERT_EQ(FindTagAndCrop(0, picture, sampling, angle, left, top, right, bottom), 0);
    EXPECT_EQ(tagScript.width, 420);
    EXPECT_EQ(tagScript.height, 50);
    // The search mode is 1 although the grey mode passed in is 0, so the two numbers are separate
    // things.
    EXPECT_EQ(tagScript.mode, 1);
    // Mode 0 reads green: the row number of the picture, white in the frame.
    EXPECT_EQ(tagScript.grey[size_t(0)], 255);
    // Row 12, column 15 of the padded picture is row 2, column 5 of the original, and green holds
    // the row.
    EXPECT_EQ(tagScript.grey[size_t(12 * 420 + 15)], 2);
    EXPECT_EQ(sampling, 2);
    EXPECT_FLOAT_EQ(angle, 0.25f);
    EXPECT_EQ(picture.Width(), 380);
    EXPECT_EQ(picture.Height(), 28);
    EXPECT_EQ(picture.Format(), PixelFormat::Bgra32);
    // The cut starts at (15, 12) in the frame's coordinates, which is (15 - 10, 12 - 10) = (5, 2)
    // in the original.
    EXPECT_EQ(picture.PixelAt(0, 0), (Rgb{5, 2, 7}));
    EXPECT_EQ(picture.PixelAt(379, 17), (Rgb{384 - 256, 19, 7}));
}

// The cut is taken from the picture without its frame; it must hold the bytes the framed 32-bit
// picture holds, the frame and the white beyond the framed picture included.
TEST_F(ImageProcessing, CutAndGreyImageAreThoseOfTheFramed32BitPicture) {
    Bitmap bgra = numberedPicture(50, 40).Converted(PixelFormat::Bgra32);
    // The fourth byte of the pixel at column 5, row 3, since each pixel takes four bytes.
    bgra.ScanLine(3)[4 * 5 + 3] = 17;  // an alpha other than 255 is kept as it is
    const Bitmap grey = numberedPicture(50, 40).Converted(PixelFormat::Grey8);
    struct Box {
        int left, top, right, bottom;
    };
    // The framed picture is 70 x 60. The boxes take all of it, start beyond its top-left corner,
    // include parts of the frame, run past its bottom-right corner, and lie wholly to its left.
    const Box boxes[] = {
        {0, 0, 70, 60}, {-5, -3, 30, 20}, {5, 8, 66, 52}, {65, 55, 80, 71}, {-100, 2, -90, 9}};
    for (const Bitmap& source : {numberedPicture(50, 40), bgra, grey}) {
        // The reference is built the direct way, by framing first, converting next and cutting
        // last; the function must give equal bytes for every source format.
        Bitmap framed = source.Padded(10);
        framed.Convert(PixelFormat::Bgra32);
        for (const Box& box : boxes) {
            for (const uint8_t mode : {0, 4, 7, 9}) {
                SCOPED_TRACE(testing::Message()
                             << "format " << int(source.Format()) << ", box " << box.left << ","
                             << box.top << ", mode " << int(mode));
                tagScript.left = box.left, tagScript.top = box.top;
                tagScript.right = box.right, tagScript.bottom = box.bottom;
                // A fresh copy for each round, because FindTagAndCrop replaces the picture it is
                // given.
                Bitmap picture = source;
                int sampling = 0, left = 0, top = 0, right = 0, bottom = 0;
                float angle = 0;
                ASSERT_EQ(FindTagAndCrop(mode, picture, sampling, angle, left, top, right, bottom),
                          0);
                EXPECT_EQ(tagScript.grey,
                          platform::GreyImage(framed, platform::GreyChannelMode(mode), 0));
                EXPECT_EQ(picture, framed.Crop(box.left, box.top, box.right - box.left,
                                               box.bottom - box.top));
            }
        }
    }
}

TEST_F(ImageProcessing, NoTagLeavesThePicturePadded) {
    Bitmap picture = numberedPicture(50, 40);
    tagScript.code = 20;
    // Values the function would not produce by itself, so the checks can tell an output that was
    // written from one left alone: on failure sampling becomes 0, while left keeps its -5.
    int sampling = -1, left = -5, top = -5, right = -5, bottom = -5;
    float angle = -1;
    EXPECT_EQ(FindTagAndCrop(0, picture, sampling, angle, left, top, right, bottom), 20);
    EXPECT_EQ(picture.Width(), 70);
    EXPECT_EQ(picture.Height(), 60);
    // The frame stays on after a failed search, so the original's first pixel is now at (10, 10).
    EXPECT_EQ(picture.PixelAt(10, 10), (Rgb{0, 0, 7}));
    EXPECT_EQ(sampling, 0);
    EXPECT_EQ(left, -5);
}

TEST_F(ImageProcessing, GreyConversionOfEachMode) {
    struct Case {
        uint8_t mode;
        // The two searches get the same grey value for the modes up to 7 listed here, but part
        // ways at 9 and 200, where the tag search receives 0 and the marker search 255.
        uint8_t tagGrey, markerGrey;
    } cases[] = {{0, 100, 100}, {3, 116, 116}, {4, 96, 96},  {5, 100, 100},
                 {7, 125, 125}, {9, 0, 255},   {200, 0, 255}};
    for (const Case& c : cases) {
        Bitmap picture(4, 3, PixelFormat::Rgb24, Rgb{200, 100, 50});
        tagScript.code = 20;
        int sampling, left, top, right, bottom;
        float angle;
        FindTagAndCrop(c.mode, picture, sampling, angle, left, top, right, bottom);
        // The 4 x 3 picture is 24 pixels wide with its frame, so this index is row 10, column 11:
        // a pixel inside the picture, not in the white border.
        EXPECT_EQ(tagScript.grey[size_t(10 * 24 + 11)], c.tagGrey) << int(c.mode);

        Bitmap cut(4, 3, PixelFormat::Rgb24, Rgb{200, 100, 50});
        markerScript.code = 2;
        matrix_byte grey;
        AdjustGray(c.mode, cut, grey);
        // 4 x 3 pixels exactly: the marker search gets the picture without a frame.
        ASSERT_EQ(markerScript.grey.size(), 12u);
        EXPECT_EQ(markerScript.grey[5], c.markerGrey) << int(c.mode);
    }
}

TEST_F(ImageProcessing, MarkerSearchFillsTheGreyImageCornersAndBox) {
    DecoderState& s = decoderState();
    // A leftover text, so that the empty LastError below proves a successful search clears it.
    s.LastError = "NoErr";
    Bitmap picture(30, 20, PixelFormat::Grey8, Rgb{90, 90, 90});
    // Larger than the 30 x 20 picture on purpose: the grey matrix must take its size from the
    // search's answer, not from the input.
    markerScript.rows = 44, markerScript.columns = 70;
    const int markers[8] = {4, 6, 60, 3, 66, 40, 2, 38};
    std::copy(markers, markers + 8, markerScript.markers);
    markerScript.ambiguity = 2;
    markerScript.scale = 987;
    matrix_byte grey;
    // Success is 1 here and failure 0, unlike FindTagAndCrop, which returns 0 for success.
    ASSERT_EQ(AdjustGray(1, picture, grey), 1);
    EXPECT_EQ(markerScript.height, 20);
    EXPECT_EQ(markerScript.width, 30);
    EXPECT_EQ(markerScript.mode, 1);
    EXPECT_EQ(markerScript.markerType, 2);
    EXPECT_EQ(picture.Format(), PixelFormat::Bgra32);
    EXPECT_EQ(s.LastError, "");
    EXPECT_EQ(s.GrayWidth, 70);
    EXPECT_EQ(s.GrayHeight, 44);
    ASSERT_EQ(grey.size(), 44u);
    ASSERT_EQ(grey[0].size(), 70u);
    // The last pixel catches swapped rows and columns: 69 + 7 * 43 = 370, which is 114 in a byte.
    EXPECT_EQ(grey[43][69], uint8_t(69 + 7 * 43));
    EXPECT_EQ(s.MarkerAmbiguity, 2);
    EXPECT_EQ(s.MarkerScale, 987);
    EXPECT_EQ(s.CornerTL.x, 4);
    EXPECT_EQ(s.CornerTL.y, 6);
    EXPECT_EQ(s.CornerTR.x, 60);
    EXPECT_EQ(s.CornerTR.y, 3);
    EXPECT_EQ(s.CornerBR.x, 66);
    EXPECT_EQ(s.CornerBR.y, 40);
    EXPECT_EQ(s.CornerBL.x, 2);
    EXPECT_EQ(s.CornerBL.y, 38);
    // The box encloses all four corners: the smallest and largest of x 4, 60, 66, 2 and of y 6, 3,
    // 40, 38 give 2, 3, 66, 40.
    EXPECT_EQ(s.MarkerBox.Left, 2);
    EXPECT_EQ(s.MarkerBox.Top, 3);
    EXPECT_EQ(s.MarkerBox.Right, 66);
    EXPECT_EQ(s.MarkerBox.Bottom, 40);
}

TEST_F(ImageProcessing, MarkerSearchFailuresKeepTheImageAndNameTheReason) {
    DecoderState& s = decoderState();
    struct Case {
        int code;
        MarkerSearchScript::Raise raise;
        const char* text;
    };
    const Case cases[] = {
        {2, MarkerSearchScript::None, "Dll RetCode: 2"},
        {-4, MarkerSearchScript::None, "Dll RetCode: -4"},
        {0, MarkerSearchScript::RangeError, "Dll IntError"},
        {0, MarkerSearchScript::MathError, "Dll MathError"},
        {0, MarkerSearchScript::Other, "Dll Exception"},
    };
    for (const Case& c : cases) {
        // The state's own matrix is also passed as the output, so any write made before the
        // failure is noticed would show in the comparison below.
        s.GrayMatrix = MakeMatrix(2, 3, 9);
        s.GrayWidth = 3, s.GrayHeight = 2;
        s.CornerTL = {1, 1};
        s.MarkerBox = {1, 1, 2, 2};
        markerScript.code = c.code;
        markerScript.raise = c.raise;
        Bitmap picture(30, 20, PixelFormat::Grey8);
        EXPECT_EQ(AdjustGray(0, picture, s.GrayMatrix), 0);
        EXPECT_EQ(s.LastError, c.text);
        EXPECT_EQ(s.GrayMatrix, MakeMatrix(2, 3, 9));
        EXPECT_EQ(s.GrayWidth, 3);
        EXPECT_EQ(s.CornerTL.x, 1);
        EXPECT_EQ(s.MarkerBox.Right, 2);
    }
}

TEST_F(ImageProcessing, SymbolImageBeyondItsBufferIsRefusedUnread) {
    // The buffer holds (2 * 30 + 100) x (2 * 20 + 100) bytes.
    markerScript.rows = 141, markerScript.columns = 160;
    // The 160 x 140 buffer holds 22400 bytes and 141 rows of 160 need 22560, so the fake must not
    // write them.
    markerScript.writeImage = false;
    Bitmap picture(30, 20, PixelFormat::Grey8);
    matrix_byte grey;
    // This exception reaches the caller, whereas an out_of_range thrown by the search itself is
    // turned into return value 0 and an error text.
    EXPECT_THROW(AdjustGray(0, picture, grey), std::out_of_range);
    // 140 rows of 160 fill the buffer exactly and are still accepted.
    markerScript.rows = 140;
    EXPECT_EQ(AdjustGray(0, picture, grey), 1);
}

TEST_F(ImageProcessing, TurningTheGreyImageMovesCornersMarkersAndBox) {
    DecoderState& s = decoderState();
    matrix_byte grey = MakeMatrix(60, 100);
    grey[5][10] = 1;
    grey[0][0] = 2;
    s.CornerTL = {10, 5}, s.CornerTR = {90, 6}, s.CornerBL = {11, 55}, s.CornerBR = {89, 54};
    s.MarkerTL = {10, 5}, s.MarkerTR = {90, 6}, s.MarkerBL = {11, 55}, s.MarkerBR = {89, 54};
    s.MarkerBox = {10, 5, 90, 55};
    // Height comes before width. A pixel at row r, column c moves to row 59 - r, column 99 - c, so
    // [5][10] goes to [54][89].
    ImgP_RibaltaImmagineMB(grey, 60, 100);
    EXPECT_EQ(grey[54][89], 1);
    EXPECT_EQ(grey[59][99], 2);
    EXPECT_EQ(grey[5][10], 0);
    // The old top-left corner (10, 5) is now the bottom-right one at (89, 54).
    EXPECT_EQ(s.CornerBR.x, 89);
    EXPECT_EQ(s.CornerBR.y, 54);
    // Corners trade names as well as places: the new top-left is the old bottom-right (89, 54),
    // turned to (99 - 89, 59 - 54) = (10, 5).
    EXPECT_EQ(s.CornerTL.x, 10);
    EXPECT_EQ(s.CornerTL.y, 5);
    EXPECT_EQ(s.CornerTR.x, 88);
    EXPECT_EQ(s.CornerTR.y, 4);
    EXPECT_EQ(s.CornerBL.x, 9);
    EXPECT_EQ(s.CornerBL.y, 53);
    EXPECT_EQ(s.MarkerBR.x, 89);
    EXPECT_EQ(s.MarkerTR.y, 4);
    // Opposite edges swap, which keeps Left below Right: Left is 99 - 90 = 9 and Right is 99 - 10
    // = 89.
    EXPECT_EQ(s.MarkerBox.Left, 9);
    EXPECT_EQ(s.MarkerBox.Top, 4);
    EXPECT_EQ(s.MarkerBox.Right, 89);
    EXPECT_EQ(s.MarkerBox.Bottom, 54);

    // An odd size turns its middle pixel onto itself; a size beyond the matrix is refused.
    matrix_byte odd = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    ImgP_RibaltaImmagineMB(odd, 3, 3);
    EXPECT_EQ(odd, (matrix_byte{{9, 8, 7}, {6, 5, 4}, {3, 2, 1}}));
    // One column too many here and one row too many in the next call, so each size is checked
    // against the matrix on its own.
    EXPECT_THROW(ImgP_RibaltaImmagineMB(odd, 3, 4), std::out_of_range);
    EXPECT_THROW(ImgP_RibaltaImmagineMB(odd, 4, 3), std::out_of_range);
}

TEST_F(ImageProcessing, TurningThePicture) {
    // Both sizes differ and one is odd, so the middle column has to be turned within itself: the
    // pixel from (0, 0) lands at (4, 3).
    Bitmap picture = numberedPicture(5, 4);
    ImgP_RibaltaImmagine(picture);
    EXPECT_EQ(picture.Format(), PixelFormat::Bgra32);
    EXPECT_EQ(picture.PixelAt(4, 3), (Rgb{0, 0, 7}));
    EXPECT_EQ(picture.PixelAt(0, 0), (Rgb{4, 3, 7}));
}

}  // namespace
}  // namespace vexel::decoding
