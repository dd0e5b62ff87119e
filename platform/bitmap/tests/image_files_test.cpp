/*
 * Checks reading and writing of picture files against ImageMagick as an independent judge. For
 * reading, a table drives one loop: a known picture is written as PNM, converted by ImageMagick,
 * loaded, and compared with the expected result. For writing, the program's own files are loaded
 * back and also handed to ImageMagick, whose raw samples must match. Every test works in its own
 * scratch folder, so ImageMagick's convert must be installed for most of them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fixture_folder.h"
#include "vexel/bitmap/ImageFiles.h"

namespace {

using namespace vexel::platform;
using vexel::platform::testing::DistinctColours;
using vexel::platform::testing::DistinctGreys;
using vexel::platform::testing::FileBytes;
using vexel::platform::testing::FixtureFolder;
using vexel::platform::testing::MaxDifference;
using vexel::platform::testing::SmoothColours;

// Repeats in memory what convert's 50% threshold does. Among the test greys, 122 becomes 0 and the
// next one, 129, becomes 255. Working on raw row bytes is only right for Grey8, where one byte is
// one pixel.
Bitmap Thresholded(const Bitmap& grey) {
    Bitmap out = grey;
    for (int y = 0; y < out.Height(); ++y) {
        for (auto& v : out.ScanLine(y)) v = v > 127 ? 255 : 0;
    }
    return out;
}

// Takes the picture by value, so the caller's source stays unchanged.
Bitmap WithPixel(Bitmap picture, int x, int y, Rgb colour) {
    picture.SetPixel(x, y, colour);
    return picture;
}

// One row of the table below: how to make a file and what loading it must give. The source is a
// function, so pictures are built when the test runs and not during static initialisation. The
// expected picture is derived from that same source, and tolerance is the largest difference
// allowed in any channel.
struct FormatCase {
    const char* options;
    const char* output;  // convert's output, with a coder prefix where it matters
    std::function<Bitmap()> source;
    std::function<Bitmap(const Bitmap&)> expected;  // from the source
    PixelFormat format;
    int tolerance;
    ImageFileType type;
    int alpha = 255;  // the alpha of every pixel of a Bgra32 result
};

Bitmap Same(const Bitmap& b) { return b; }
// The expected reading of min-is-white samples, so 3 becomes 252. Like Thresholded, it treats each
// byte as a grey pixel.
Bitmap Negated(const Bitmap& grey) {
    Bitmap out = grey;
    for (int y = 0; y < out.Height(); ++y) {
        for (auto& v : out.ScanLine(y)) v = static_cast<uint8_t>(255 - v);
    }
    return out;
}
// A frame at (2, 1) of a 10 x 8 screen.
Bitmap OnScreen(const Bitmap& b) { return b.Crop(-2, -1, 10, 8); }
Bitmap GreyOf(const Bitmap& b) { return b.Converted(PixelFormat::Grey8); }

// Tolerance is 0 where the file can hold the source exactly. It is 40 where 35 greys are squeezed
// into 16, 8 where channels keep five or six bits, and 4 to 12 for JPEG. Half opacity is 127.5,
// stored as 128. The transparent colour rgb(5,3,0) is exactly the source's pixel (0, 0), which
// must therefore load as white. Loaded formats can differ from the source's, as for the v4 grey
// bitmap, which comes back as Rgb24.
const FormatCase kFormatCases[] = {
    {"-type TrueColor", "BMP3:colour24.bmp", DistinctColours, Same, PixelFormat::Rgb24, 0,
     ImageFileType::Bmp},
    {"-type Palette -compress None", "BMP3:colour8.bmp", DistinctColours, Same, PixelFormat::Rgb24,
     0, ImageFileType::Bmp},
    {"-type Palette", "BMP3:colour8-rle.bmp", DistinctColours, Same, PixelFormat::Rgb24, 0,
     ImageFileType::Bmp},
    {"-colors 16 -type Palette", "BMP3:grey4.bmp", DistinctGreys, Same, PixelFormat::Grey8, 40,
     ImageFileType::Bmp},
    {"-type Palette", "BMP2:colour8-core.bmp", DistinctColours, Same, PixelFormat::Rgb24, 0,
     ImageFileType::Bmp},
    {"-type Palette -compress None", "BMP3:grey8.bmp", DistinctGreys, Same, PixelFormat::Grey8, 0,
     ImageFileType::Bmp},
    {"-threshold 50% -type Bilevel", "BMP3:bilevel.bmp", DistinctGreys, Thresholded,
     PixelFormat::Grey8, 0, ImageFileType::Bmp},
    {"-alpha set -type TrueColorAlpha", "BMP:colour32.bmp", DistinctColours, Same,
     PixelFormat::Bgra32, 0, ImageFileType::Bmp},
    {"-define bmp:subtype=RGB565", "BMP:colour565.bmp", DistinctColours, Same, PixelFormat::Rgb24,
     8, ImageFileType::Bmp},
    {"-define bmp:subtype=RGB555", "BMP:colour555.bmp", DistinctColours, Same, PixelFormat::Rgb24,
     8, ImageFileType::Bmp},
    {"", "BMP:grey-v4-header.bmp", DistinctGreys, Same, PixelFormat::Rgb24, 0, ImageFileType::Bmp},

    {"", "PNG24:colour.png", DistinctColours, Same, PixelFormat::Rgb24, 0, ImageFileType::Png},
    {"", "PNG:grey.png", DistinctGreys, Same, PixelFormat::Grey8, 0, ImageFileType::Png},
    {"", "PNG8:paletted.png", DistinctColours, Same, PixelFormat::Rgb24, 0, ImageFileType::Png},
    {"-depth 16", "PNG48:colour16.png", DistinctColours, Same, PixelFormat::Rgb24, 0,
     ImageFileType::Png},
    {"-depth 16 -define png:bit-depth=16 -define png:color-type=0", "PNG:grey16.png", DistinctGreys,
     Same, PixelFormat::Grey8, 0, ImageFileType::Png},
    {"-alpha set -channel A -evaluate set 50% +channel", "PNG32:alpha.png", DistinctColours, Same,
     PixelFormat::Bgra32, 0, ImageFileType::Png, 128},

    {"", "TIFF:colour.tif", DistinctColours, Same, PixelFormat::Rgb24, 0, ImageFileType::Tiff},
    {"", "TIFF:grey.tif", DistinctGreys, Same, PixelFormat::Grey8, 0, ImageFileType::Tiff},
    {"-depth 16", "TIFF:grey16.tif", DistinctGreys, Same, PixelFormat::Grey8, 0,
     ImageFileType::Tiff},
    // Samples stored as they are, read as 255 - sample.
    {"-define quantum:polarity=min-is-white", "TIFF:min-is-white.tif", DistinctGreys, Negated,
     PixelFormat::Grey8, 0, ImageFileType::Tiff},
    {"-type Palette", "TIFF:paletted.tif", DistinctColours, Same, PixelFormat::Rgb24, 0,
     ImageFileType::Tiff},
    {"-depth 16", "TIFF:colour16.tif", DistinctColours, Same, PixelFormat::Rgb24, 0,
     ImageFileType::Tiff},
    {"-compress LZW -define tiff:tile-geometry=16x16", "TIFF:tiled-lzw.tif", DistinctColours, Same,
     PixelFormat::Rgb24, 0, ImageFileType::Tiff},
    {"-alpha set", "TIFF:alpha.tif", DistinctColours, Same, PixelFormat::Bgra32, 0,
     ImageFileType::Tiff},
    {"-threshold 50% -type Bilevel -compress Group4", "TIFF:fax.tif", DistinctGreys, Thresholded,
     PixelFormat::Grey8, 0, ImageFileType::Tiff},

    {"", "GIF:colour.gif", DistinctColours, Same, PixelFormat::Rgb24, 0, ImageFileType::Gif},
    {"-page 10x8+2+1", "GIF:on-screen.gif", DistinctColours, OnScreen, PixelFormat::Rgb24, 0,
     ImageFileType::Gif},
    {"", "GIF:grey.gif", DistinctGreys, Same, PixelFormat::Grey8, 0, ImageFileType::Gif},
    {"-interlace GIF", "GIF:interlaced.gif", DistinctColours, Same, PixelFormat::Rgb24, 0,
     ImageFileType::Gif},
    {"-transparent 'rgb(5,3,0)'", "GIF:transparent.gif", DistinctColours,
     [](const Bitmap& b) { return WithPixel(b, 0, 0, kWhite); }, PixelFormat::Rgb24, 0,
     ImageFileType::Gif},

    {"-quality 95 -sampling-factor 1x1", "JPEG:colour.jpg", [] { return SmoothColours(); }, Same,
     PixelFormat::Rgb24, 8, ImageFileType::Jpeg},
    {"-quality 95 -interlace Plane", "JPEG:progressive.jpg", [] { return SmoothColours(); }, Same,
     PixelFormat::Rgb24, 12, ImageFileType::Jpeg},
    {"-quality 95", "JPEG:grey.jpg", [] { return GreyOf(SmoothColours()); }, Same,
     PixelFormat::Grey8, 4, ImageFileType::Jpeg},
    {"-colorspace CMYK -quality 95 -sampling-factor 1x1", "JPEG:cmyk.jpg",
     [] { return SmoothColours(); }, Same, PixelFormat::Rgb24, 12, ImageFileType::Jpeg},
};

TEST(ImageFiles, LoadsEveryFormatMadeByImageMagick) {
    FixtureFolder folder;
    int index = 0;
    for (const auto& c : kFormatCases) {
        const std::string what = std::string(c.output) + " " + c.options;
        const Bitmap source = c.source();
        // The running number gives each case a source file of its own.
        const auto pnm = folder.WritePnm("source" + std::to_string(index++) + ".pnm", source);
        const auto file = folder.Convert(pnm, c.options, c.output);

        const Bitmap loaded = LoadImageFile(file);
        // The type is recognised from the content alone, as no file name is passed in.
        EXPECT_EQ(ImageFileTypeOf(FileBytes(file)), c.type) << what;
        EXPECT_EQ(loaded.Format(), c.format) << what;
        // MaxDifference returns 1000 for pictures of different sizes, so a wrong size fails under
        // any tolerance in the table.
        EXPECT_LE(MaxDifference(loaded, c.expected(source)), c.tolerance) << what;
        // In the other formats byte 3 of a row is colour or grey, not alpha. One pixel is looked
        // at, the first of row 2.
        if (loaded.Format() == PixelFormat::Bgra32) {
            EXPECT_EQ(loaded.ScanLine(2)[3], c.alpha) << what;
        }
        // Naming the type must give the same picture as letting the loader find it out.
        EXPECT_EQ(LoadImageFile(file, c.type), loaded) << what;
    }
}

// Our files read back by ImageMagick as raw samples.
std::vector<uint8_t> SamplesSeenByImageMagick(const FixtureFolder& folder,
                                              const std::filesystem::path& file, bool grey) {
    // The GRAY and RGB coders write bare samples without a header, and a depth of 8 makes each one
    // byte. Convert splits the prefix off at the colon, so "RGB:x.bmp.raw" ends up in the folder
    // as x.bmp.raw.
    const auto raw = folder.Convert(
        file, "-depth 8", std::string(grey ? "GRAY:" : "RGB:") + file.filename().string() + ".raw");
    return FileBytes(raw);
}

// Lays pixels out as the raw files do, top row first and without row padding, so that the two
// vectors can be compared directly. Alpha is left out. For grey the red channel will do, since the
// three are equal.
std::vector<uint8_t> Samples(const Bitmap& picture, bool grey) {
    std::vector<uint8_t> out;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const Rgb c = picture.PixelAt(x, y);
            if (grey) {
                out.push_back(c.r);
            } else {
                out.insert(out.end(), {c.r, c.g, c.b});
            }
        }
    }
    return out;
}

TEST(ImageFiles, BitmapFilesRoundTripAndReadBackInImageMagick) {
    FixtureFolder folder;
    for (const PixelFormat format : {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Bgra32}) {
        // Bitmap rows are padded to a multiple of four bytes. At three bytes per pixel these
        // widths need 1, 2, 3, 3 and 0 bytes of padding, and at one byte per pixel 3, 2, 1, 1 and
        // 0, so each possible amount occurs.
        for (const int width : {1, 2, 3, 7, 8}) {
            // The source is 7 wide, so at width 8 the crop adds a white last column.
            Bitmap picture = DistinctColours().Crop(0, 0, width, 5);
            picture.Convert(format);
            const std::string name =
                "ours-" + std::to_string(int(format)) + "-" + std::to_string(width) + ".bmp";
            SaveBmp(picture, folder / name);
            // Checked once through a file and once purely in memory, as both routes are offered to
            // callers.
            EXPECT_EQ(LoadImageFile(folder / name), picture) << name;
            EXPECT_EQ(DecodeImage(EncodeBmp(picture)), picture) << name;

            const bool grey = format == PixelFormat::Grey8;
            // A writer and a reader that share the same mistake would still round-trip; a second
            // program reading the file brings that to light.
            EXPECT_EQ(SamplesSeenByImageMagick(folder, folder / name, grey), Samples(picture, grey))
                << name;
        }
    }
}

TEST(ImageFiles, JpegFilesRoundTripWithinTheCodingLoss) {
    FixtureFolder folder;
    for (const PixelFormat format : {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Bgra32}) {
        // Neither 41 nor 23 is a multiple of 8, so the JPEG blocks at the right and bottom edges
        // are only partly filled.
        const Bitmap picture = SmoothColours(41, 23).Converted(format);
        const std::string name = "ours-" + std::to_string(int(format)) + ".jpg";
        SaveJpeg(picture, folder / name, 95);
        const Bitmap loaded = LoadImageFile(folder / name);
        const bool grey = format == PixelFormat::Grey8;
        // JPEG stores no alpha, so a Bgra32 picture comes back as Rgb24. The comparison below
        // works channel by channel and does not mind the change of format.
        EXPECT_EQ(loaded.Format(), grey ? PixelFormat::Grey8 : PixelFormat::Rgb24) << name;
        EXPECT_LE(MaxDifference(loaded, picture), 12) << name;

        const auto seen = SamplesSeenByImageMagick(folder, folder / name, grey);
        // Compared with the loaded picture and not the source: the loss is already in the file, so
        // two decoders should read the same samples from it exactly.
        EXPECT_EQ(seen, Samples(loaded, grey)) << name << ": both decoders agree";
    }
    const Bitmap picture = SmoothColours();
    EXPECT_LT(EncodeJpeg(picture, 10).size(), EncodeJpeg(picture, 95).size());
    // Quality runs from 1 to 100, and the values just outside are refused rather than clamped. A
    // picture without pixels cannot be encoded either.
    EXPECT_THROW(EncodeJpeg(picture, 0), BitmapError);
    EXPECT_THROW(EncodeJpeg(picture, 101), BitmapError);
    EXPECT_THROW(EncodeJpeg(Bitmap(), 90), BitmapError);
}

TEST(ImageFiles, WritingWhereNoFileCanBeMadeThrows) {
    FixtureFolder folder;
    const Bitmap picture(3, 3, PixelFormat::Grey8);
    // The subfolder does not exist, and saving must report that instead of creating it.
    EXPECT_THROW(SaveBmp(picture, folder / "missing" / "x.bmp"), BitmapError);
    EXPECT_THROW(SaveJpeg(picture, folder / "missing" / "x.jpg"), BitmapError);
    EXPECT_THROW(LoadImageFile(folder / "absent.png"), BitmapError);
    // Unlike JPEG, an empty picture may be written as a bitmap. Only the writing is checked here,
    // not reading the file back.
    EXPECT_NO_THROW(SaveBmp(Bitmap(), folder / "empty.bmp"));
}

}  // namespace
