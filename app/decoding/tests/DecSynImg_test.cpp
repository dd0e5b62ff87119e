/*
 * Tests the decoding of generated stamp pictures, from single symbol readings up to whole
 * pictures. Most tests follow one path: Encode makes a stamp with a known payload and codes,
 * Render draws it inside a quiet margin, and the fixture's Decode runs DecodeVexel_SynteticImg on
 * a copy, where code 0 means success. Others fill the matrix and corners in the global decoder
 * state by hand and call the header, symbol or body readers directly. That state is shared, so the
 * fixture resets it before each test and gives it a temporary debug folder and a recording view.
 */
#include "DecSynImg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingMainView.h"
#include "StampPictures.h"
#include "render.h"
#include "stamp_encoder.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexeldec.h"

namespace vexel::decoding {
namespace {

using platform::Bitmap;
using platform::PixelFormat;

// Fields left out of a table row take the defaults: {1, 1, Lzma} means block length index 0,
// parity index 3 and vertical parity 0.
struct Family {
    int headerType, codeType;
    stampgen::Compression compression;
    int blockLengthIndex = 0, parityIndex = 3, verticalParity = 0;
};

stampgen::EncodedStamp Encode(const Family& f, size_t length = 600) {
    stampgen::StampOptions o;
    o.headerType = f.headerType;
    o.codeType = f.codeType;
    o.compression = f.compression;
    o.blockLengthIndex = f.blockLengthIndex;
    o.parityIndex = f.parityIndex;
    o.verticalParity = f.verticalParity;
    // 0x2A5 does not fit in one byte, so a customer code cut to 8 bits would show in the
    // comparisons.
    o.customerCode = 0x2A5;
    o.applicationCode = 195;
    return stampgen::encodeDocument(testing::SampleDocument(length, "Generated stamp picture"), o)
        .at(0);
}

// The default margin comes out 10 pixels wide, and the tests build on it: their crops and pixel
// positions start at 10.
Bitmap Render(const stampgen::EncodedStamp& stamp, int quietUnits = 10) {
    stampgen::RenderOptions o;
    o.layout = stampgen::Layout::Generated;
    o.quietUnits = quietUnits;
    return testing::ToBitmap(stampgen::renderStamp(stamp, o).picture);
}

// (x, y) moves to (H - 1 - y, x): a quarter turn to the right.
Bitmap QuarterTurn(const Bitmap& b) {
    // Width and height swap. With a height of 3, pixel (0, 0) lands at (2, 0) and pixel (0, 2) at
    // (0, 0).
    Bitmap t(b.Height(), b.Width(), b.Format());
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) t.SetPixel(b.Height() - 1 - y, x, b.PixelAt(x, y));
    }
    return t;
}

class GeneratedImage : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDecoderState();
        ResetDecoderParameters();
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vexel-synimg-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        decoderState().DebugDir = folder.string();
        decoderState().View = &view;
    }
    void TearDown() override {
        decoderState().View = nullptr;
        std::filesystem::remove_all(folder);
    }

    struct Result {
        int code;
        uint16_t customer;
        uint8_t application;
        MemoryStream stream;
    };
    // Takes the picture by value because the decode turns its argument grey; callers can then use
    // the same picture again.
    Result Decode(Bitmap picture) {
        Result r{1, 0, 0, {}};
        r.code = DecodeVexel_SynteticImg(r.customer, r.application, r.stream, picture);
        return r;
    }

    std::filesystem::path folder;
    shell::testing::RecordingMainView view;
};

TEST_F(GeneratedImage, EveryFamilyDecodesToItsPayload) {
    using stampgen::Compression;
    const Family families[] = {
        {0, 0, Compression::Zlib, 0, 3, 2}, {0, 6, Compression::Lzma, 1, 2, 4},
        {1, 1, Compression::Lzma},          {2, 0, Compression::Zlib, 5, 4},
        {2, 5, Compression::Zlib, 6, 3},    {3, 2, Compression::Lzma, 6, 3},
        {4, 5, Compression::Lzma, 7, 2},    {5, 6, Compression::Zlib, 4, 3, 2},
        {6, 0, Compression::None},          {6, 1, Compression::Lzma},
        {6, 6, Compression::Lzma, 3, 1, 2},
    };
    for (const Family& f : families) {
        const std::string what = "header type " + std::to_string(f.headerType) + ", code type " +
                                 std::to_string(f.codeType);
        const stampgen::EncodedStamp stamp = Encode(f);
        // Set before each decode to show which header types write it: 0 and 6 clear it, the others
        // must leave it true.
        decoderState().MultiKarvo = true;
        const Result r = Decode(Render(stamp));
        ASSERT_EQ(r.code, 0) << what << ": " << decoderState().LastError;
        EXPECT_EQ(r.stream.Bytes, stamp.payload) << what;
        EXPECT_EQ(r.customer, 0x2A5) << what;
        EXPECT_EQ(r.application, 195) << what;
        EXPECT_EQ(decoderState().HeaderType, f.headerType) << what;
        if (f.headerType != 1) {  // header type 1 is always compressed and has no bit for it
            EXPECT_EQ(decoderState().SwCom, f.compression != Compression::None) << what;
        }
        EXPECT_EQ(decoderState().LastError, "NoErr") << what;
        EXPECT_TRUE(decoderState().GrayMatrix.empty()) << what;
        EXPECT_EQ(decoderState().GrayWidth, 0) << what;
        if (f.headerType != 0 && f.headerType != 6) {
            EXPECT_TRUE(decoderState().MultiKarvo) << what << ": left as an earlier decode set it";
        } else {
            EXPECT_FALSE(decoderState().MultiKarvo) << what;
        }
    }
}

TEST_F(GeneratedImage, TurnedPicturesDecodeAlike) {
    const stampgen::EncodedStamp stamp = Encode({6, 1, stampgen::Compression::Lzma});
    Bitmap picture = Render(stamp);
    // The picture is turned after each decode, so the rounds see it at 0, 90, 180 and 270 degrees.
    for (int quarter = 0; quarter < 4; ++quarter) {
        const Result r = Decode(picture);
        EXPECT_EQ(r.code, 0) << quarter << " quarter turns: " << decoderState().LastError;
        EXPECT_EQ(r.stream.Bytes, stamp.payload) << quarter << " quarter turns";
        picture = QuarterTurn(picture);
    }
}

TEST_F(GeneratedImage, SampleFilesDecodeToTheirDocument) {
    const std::filesystem::path samples = VEXEL_SAMPLES_DIR;
    std::ifstream in(samples / "payload.xml", std::ios::binary);
    const std::vector<uint8_t> document((std::istreambuf_iterator<char>(in)), {});
    // A sample file that cannot be opened gives an empty vector and no error, so the test stops
    // here before comparing against nothing.
    ASSERT_FALSE(document.empty());
    for (const char* name :
         {"generated-ht6-ct1.png", "generated-ht2-ct5.png", "generated-ht3-ct2.png"}) {
        const Result r = Decode(platform::LoadImageFile(samples / name));
        ASSERT_EQ(r.code, 0) << name << ": " << decoderState().LastError;
        ASSERT_TRUE(decoderState().SwCom) << name;
        // The unpacked size is not known beforehand, so the buffer gets four times the document
        // plus the stream size. outLength then tells how much of it to keep.
        std::vector<uint8_t> out(document.size() * 4 + r.stream.Bytes.size());
        int outLength = 0;
        ASSERT_EQ(autoUncompress(r.stream.Bytes.data(), static_cast<int>(r.stream.Size()),
                                 out.data(), static_cast<int>(out.size()), &outLength),
                  0)
            << name;
        out.resize(static_cast<size_t>(outLength));
        EXPECT_EQ(out, document) << name;
        EXPECT_EQ(r.customer, 1) << name;
        EXPECT_EQ(r.application, 195) << name;
    }
}

TEST_F(GeneratedImage, PictureBecomesGreyAndItsCopyIsWritten) {
    Bitmap picture = Render(Encode({6, 0, stampgen::Compression::None}));
    uint16_t customer = 0;
    uint8_t application = 0;
    MemoryStream stream;
    // Called directly, because Decode would pass on a copy and the grey conversion is checked on
    // the caller's own picture.
    ASSERT_EQ(DecodeVexel_SynteticImg(customer, application, stream, picture), 0);
    EXPECT_EQ(picture.Format(), PixelFormat::Grey8);
    EXPECT_EQ(platform::LoadImageFile(folder / "TImageSyntetic.bmp"), picture);

    // A debug folder that cannot be written to costs the copy, not the decode.
    decoderState().DebugDir = (folder / "missing").string();
    EXPECT_EQ(Decode(Render(Encode({6, 0, stampgen::Compression::None}))).code, 0);
}

TEST_F(GeneratedImage, ContentAtThePictureEdgesReadsAgainstWhiteOutside) {
    const stampgen::EncodedStamp stamp = Encode({6, 1, stampgen::Compression::Lzma});
    // Crop takes x, y, width and height. Starting at (10, 10), 20 less in both sizes removes the
    // margin on all four sides, while 10 less keeps it on the right and at the bottom.
    const Bitmap quiet = Render(stamp);
    // No quiet margin at all: the box's one-pixel margin lies outside the picture on every side.
    const Bitmap tight = quiet.Crop(10, 10, quiet.Width() - 20, quiet.Height() - 20);
    // Touching only the top and left edges.
    const Bitmap topLeft = quiet.Crop(10, 10, quiet.Width() - 10, quiet.Height() - 10);
    for (const Bitmap* picture : {&tight, &topLeft}) {
        const Result r = Decode(*picture);
        EXPECT_EQ(r.code, 0) << picture->Width() << " x " << picture->Height();
        EXPECT_EQ(r.stream.Bytes, stamp.payload);
    }
}

TEST_F(GeneratedImage, PicturesThatAreNotGeneratedStampsFail) {
    const Bitmap stampPicture = Render(Encode({6, 1, stampgen::Compression::Lzma}));
    Bitmap brokenFinder = stampPicture;
    // One black pixel, 4 in from the symbol's corner on both axes, is enough for the picture to be
    // refused, though the rest of the stamp is intact.
    brokenFinder.SetPixel(10 + 4, 10 + 4, {0, 0, 0});  // inside the top-left ring
    Bitmap lastRowOnly(50, 20, PixelFormat::Grey8);
    lastRowOnly.SetPixel(3, 19, {0, 0, 0});
    const Bitmap cases[] = {Bitmap(60, 40, PixelFormat::Grey8), Bitmap(), lastRowOnly, brokenFinder,
                            Bitmap(3, 3, PixelFormat::Rgb24, {0, 0, 0})};
    for (const Bitmap& picture : cases) {
        const Result r = Decode(picture);
        EXPECT_EQ(r.code, 1) << picture.Width() << " x " << picture.Height();
        // The error text stays at "NoErr" even though the decode failed, so for these pictures
        // only the return code tells the failure.
        EXPECT_EQ(decoderState().LastError, "NoErr");
        EXPECT_TRUE(decoderState().GrayMatrix.empty());
    }
}

TEST_F(GeneratedImage, DamagedModulesWithinTheCorrectionDecode) {
    const stampgen::EncodedStamp stamp = Encode({6, 1, stampgen::Compression::Lzma});
    const Bitmap clean = Render(stamp);
    // Blacken whole body cells, about one module in thirty, then nearly all of them.
    auto damaged = [&](int every) {
        Bitmap b = clean;
        for (int line = 0; line < stamp.lines; ++line) {
            for (int col = line % every; col < stamp.cols; col += every) {
                const int x = 10 + 9 + 3 * col, y = 10 + 13 + 3 * line;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) b.SetPixel(x + dx, y + dy, {0, 0, 0});
            }
        }
        return b;
    };
    const Result light = Decode(damaged(30));
    EXPECT_EQ(light.code, 0) << decoderState().LastError;
    EXPECT_EQ(light.stream.Bytes, stamp.payload);

    // The top header row wiped out: the words of the bottom row still give the header.
    Bitmap noTopHeader = clean;
    const int symbolWidth = clean.Width() - 20;
    // Blackens one pixel row and leaves the first and last ten columns of the symbol as they were.
    for (int x = 10 + 10; x < 10 + symbolWidth - 10; ++x)
        noTopHeader.SetPixel(x, 10 + 9, {0, 0, 0});
    const Result trailer = Decode(noTopHeader);
    EXPECT_EQ(trailer.code, 0) << decoderState().LastError;
    EXPECT_EQ(trailer.stream.Bytes, stamp.payload);

    const Result heavy = Decode(damaged(2));
    EXPECT_EQ(heavy.code, 1);
    // Here the failure comes from the error correction, whose code reaches the error text, unlike
    // the pictures that end with "NoErr".
    EXPECT_EQ(decoderState().LastError, "ECCDecode Ret Code = 1");
}

TEST_F(GeneratedImage, HeaderSymbolsPerEdgeFollowTheColumnEstimate) {
    struct Case {
        int32_t estCols;
        int64_t lastSymbol;  // -1: none read
    };
    // 200 columns: 150 symbols lowered to 144; 60: 45 lowered to 0; a huge estimate reads no
    // more symbols than the 2048-byte header buffer holds.
    const Case cases[] = {{200, 143}, {60, -1}, {-40, -1}, {64, 47}, {20000, 8191}};
    for (const Case& c : cases) {
        DecoderState& s = decoderState();
        s.GrayMatrix = MakeMatrix(100, 400, 255);
        s.CornerTL = {0, 0};
        s.CornerBL = {0, 100};
        // No reading can leave this position, so finding it unchanged afterwards proves that no
        // symbol was read.
        s.HeaderAnchor = {-7, -7};
        HeaderValues v;
        // An all-white edge reads as zero bytes: no header is all zero, so the repair finds none.
        EXPECT_EQ(Decode_Header_Trailer_SynteticImg(c.estCols, v), 1);
        EXPECT_TRUE(s.AbortDecoding);
        EXPECT_EQ(s.LastError, "No Header and Trailer Found") << c.estCols;
        if (c.lastSymbol < 0) {
            EXPECT_EQ(s.HeaderAnchor.x, -7) << c.estCols;
        } else {
            // Symbols stand 4 pixels apart from x = 9, so symbol 143 is at 9 + 572 = 581. For
            // 20000 the last x is 32773, far outside the matrix, where pixels read as white. The y
            // of 87 shows that the bottom edge is read last.
            EXPECT_EQ(s.HeaderAnchor.x, 9 + 4 * c.lastSymbol) << c.estCols;
            EXPECT_EQ(s.HeaderAnchor.y, 100 - 13) << c.estCols;
        }
    }
}

TEST_F(GeneratedImage, SymbolReadingCountsPixelsAndTiesGoToTheLowerValue) {
    DecoderState& s = decoderState();
    struct Case {
        std::vector<std::pair<int, int>> black;  // (column, row) in the window
        uint8_t header, body;
    };
    // The pattern with the fewest differing pixels wins. The header reading knows only the values
    // 0 to 3, so three black pixels that fit a body pattern exactly give it a nearest match
    // instead.
    const Case cases[] = {
        {{}, 0, 0},                        // all white: every pattern misses its own ink
        {{{0, 0}, {1, 1}}, 0, 0},          // exact 0
        {{{1, 0}}, 1, 1},                  // one pixel: 1 and 3 tie in the header, 1 wins
        {{{0, 1}, {1, 1}}, 2, 2},          // exact 2
        {{{0, 0}, {1, 0}, {0, 1}}, 1, 4},  // body 4; the header has no 4
        {{{1, 0}, {0, 1}, {1, 1}}, 1, 7},  // body 7
    };
    for (const Case& c : cases) {
        s.GrayMatrix = MakeMatrix(8, 8, 255);
        // The matrix is indexed row first: with the window at column 3, row 2, the black pixel (1,
        // 1) goes to GrayMatrix[3][4].
        for (const auto& [x, y] : c.black) s.GrayMatrix[2 + y][3 + x] = 0;
        EXPECT_EQ(ReadSynHeaderSymbol(3, 2), c.header);
        EXPECT_EQ(ReadSynBodySymbol(3, 2, 8), c.body);
        EXPECT_EQ(s.HeaderAnchor.x, 3);
        EXPECT_EQ(s.HeaderAnchor.y, 2);
    }
    // Only the first Count patterns take part; windows outside the matrix read white.
    s.GrayMatrix = MakeMatrix(8, 8, 255);
    // These three pixels are exactly body value 4. With just four patterns allowed, 4 is out of
    // reach and the reading falls back to 1, as the header reading did.
    s.GrayMatrix[2][3] = s.GrayMatrix[2][4] = s.GrayMatrix[3][3] = 0;
    EXPECT_EQ(ReadSynBodySymbol(3, 2, 4), 1);
    EXPECT_EQ(ReadSynBodySymbol(-100, 5000, 8), 0);
    // Just one pixel of this window lies inside the 8 x 8 matrix.
    EXPECT_EQ(ReadSynHeaderSymbol(7, 7), 0);
}

TEST_F(GeneratedImage, BodyPackingAndRefusedCodeTypes) {
    DecoderState& s = decoderState();
    s.GrayMatrix = MakeMatrix(40, 40, 255);
    s.CornerTL = {0, 0};
    MemoryStream stream, flags;
    // Code type 1 and 10 coded bytes: 32 values, the last group cut after its first byte.
    Decode_Body_SynteticImg(stream, flags, 1, 10, 3, 7);
    // Eight 3-bit values fill 3 bytes, so 10 bytes take three whole groups and one byte of a
    // fourth. The last two arguments are the highest line and column: 3 and 7 span 4 x 8 = 32
    // cells. White cells read as 0, hence the zero bytes.
    EXPECT_EQ(stream.Bytes, std::vector<uint8_t>(10, 0));

    // More values than the grid: the grid and its 8 spare entries give what they hold.
    stream.Clear();
    // Code type 0 carries 2 bits per value, so 16 values make 32 bits, or 4 bytes of the 100 asked
    // for.
    Decode_Body_SynteticImg(stream, flags, 0, 100, 1, 3);  // 8 values + 8 spare = 4 bytes
    EXPECT_EQ(stream.Size(), 4);

    // A refused code type must write nothing and show one box; stream and boxes are cleared each
    // round so that both checks count this round alone.
    for (const uint8_t codeType : {3, 4, 7, 8}) {
        stream.Clear();
        view.boxes.clear();
        Decode_Body_SynteticImg(stream, flags, codeType, 10, 3, 7);
        EXPECT_EQ(stream.Size(), 0);
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].text,
                  "Error 33: CodeType =  " + std::to_string(codeType) + " not supported.");
    }

    // A refusal the parse signals only by the abort flag stops the reading.
    stream.Clear();
    // The arguments match the first call, which gave 10 bytes, so the flag alone accounts for the
    // empty stream.
    s.AbortDecoding = true;
    Decode_Body_SynteticImg(stream, flags, 1, 10, 3, 7);
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(GeneratedImage, PictureTestWantsNoReducedTagAndFewMiddleGreys) {
    const Bitmap clean = Render(Encode({6, 1, stampgen::Compression::Lzma}));
    // The tag search is passed in as a function, so its outcome can be scripted: a non-zero return
    // means no tag, and zero means a tag at the given sampling.
    const TagSearch noTag = [](Bitmap&, int& sampling, float&) {
        sampling = 0;
        return 20;
    };
    const TagSearch reducedTag = [](Bitmap&, int& sampling, float&) {
        sampling = 2;
        return 0;
    };
    const TagSearch fullTag = [](Bitmap& copy, int& sampling, float&) {
        sampling = 1;
        copy = copy.Crop(0, 0, 10, 5);  // the cut picture is what the grey test sees
        return 0;
    };
    EXPECT_TRUE(CheckSynteticImg(clean, noTag));
    EXPECT_FALSE(CheckSynteticImg(clean, reducedTag));

    // 5 x 10 pixels: the limit is 2.5, rounded to 2; levels 21 and 209 count, 20 and 210 not.
    struct Case {
        std::vector<uint8_t> levels;
        bool clean;
    };
    // Two middle greys just meet the limit and pass; the added 100 makes three and fails. Any
    // number of levels at or beyond 20 and 210 passes.
    const Case cases[] = {
        {{}, true}, {{21, 209}, true}, {{21, 209, 100}, false}, {{20, 210, 0, 255, 20, 210}, true}};
    for (const Case& c : cases) {
        Bitmap picture(5, 10, PixelFormat::Grey8);
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const uint8_t g = c.levels[i];
            picture.SetPixel(int(i % 5), int(i / 5), {g, g, g});
        }
        EXPECT_EQ(FewMiddleGreys(picture), c.clean);
        EXPECT_EQ(CheckSynteticImg(picture, noTag), c.clean);
    }
    // 1599 of the 1600 pixels are middle grey, far above the limit of 80 that the same 5 percent
    // gives here.
    Bitmap grey(40, 40, PixelFormat::Grey8, {128, 128, 128});
    grey.SetPixel(0, 0, {255, 255, 255});
    EXPECT_FALSE(CheckSynteticImg(grey, noTag));
    // An empty picture has no middle greys and so passes.
    EXPECT_TRUE(CheckSynteticImg(grey.Padded(0).Crop(0, 0, 0, 0), noTag));
    // Whitens just the 10 x 5 corner that fullTag cuts out. The whole picture keeps 1550 middle
    // greys and would fail, so passing proves that the cut copy is what gets tested.
    Bitmap greyThenWhite = grey;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 5; ++y) greyThenWhite.SetPixel(x, y, {255, 255, 255});
    EXPECT_TRUE(CheckSynteticImg(greyThenWhite, fullTag));
}

}  // namespace
}  // namespace vexel::decoding
