// Damaged and lying files: every loader must refuse them with BitmapError, never read past the
// data (the sanitizer build watches), and never allocate for sizes above the limits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>

#include "fixture_folder.h"
#include "vexel/bitmap/ImageFiles.h"

namespace {

using namespace vexel::platform;
using vexel::platform::testing::DistinctColours;
using vexel::platform::testing::DistinctGreys;
using vexel::platform::testing::FileBytes;
using vexel::platform::testing::FixtureFolder;
using vexel::platform::testing::SmoothColours;
using Bytes = std::vector<uint8_t>;

// The name is for failure messages. The bytes are a complete file held in memory, which the tests
// copy before damaging.
struct Fixture {
    std::string name;
    Bytes bytes;
};

// One file of each layout the loaders take apart differently.
std::vector<Fixture> MakeFixtures(const FixtureFolder& folder) {
    const auto colours = folder.WritePnm("colours.ppm", DistinctColours());
    const auto greys = folder.WritePnm("greys.pgm", DistinctGreys());
    // Kept small because the truncation test decodes each file once for each of its possible
    // lengths.
    const auto smooth = folder.WritePnm("smooth.ppm", SmoothColours(24, 16));
    // Each row is a source picture, then convert's options and its output name with a coder
    // prefix. The output names must differ, since the files share one folder.
    const std::pair<std::filesystem::path, std::pair<const char*, const char*>> made[] = {
        {colours, {"-type TrueColor", "BMP3:colour24.bmp"}},
        {colours, {"-type Palette -compress None", "BMP3:colour8.bmp"}},
        {colours, {"-type Palette", "BMP3:colour8-rle.bmp"}},
        {greys, {"-threshold 50% -type Bilevel", "BMP3:bilevel.bmp"}},
        {colours, {"-alpha set -type TrueColorAlpha", "BMP:colour32.bmp"}},
        {colours, {"-define bmp:subtype=RGB565", "BMP:colour565.bmp"}},
        {colours, {"", "PNG24:colour.png"}},
        {colours, {"", "PNG8:paletted.png"}},
        {greys, {"-depth 16 -define png:bit-depth=16", "PNG:grey16.png"}},
        {colours, {"", "TIFF:colour.tif"}},
        {colours, {"-type Palette", "TIFF:paletted.tif"}},
        {colours, {"-compress LZW -define tiff:tile-geometry=16x16", "TIFF:tiled.tif"}},
        {greys, {"-threshold 50% -type Bilevel -compress Group4", "TIFF:fax.tif"}},
        {colours, {"", "GIF:colour.gif"}},
        {colours, {"-interlace GIF", "GIF:interlaced.gif"}},
        {smooth, {"-quality 90", "JPEG:colour.jpg"}},
        {smooth, {"-quality 90 -interlace Plane", "JPEG:progressive.jpg"}},
        {smooth, {"-colorspace CMYK", "JPEG:cmyk.jpg"}},
        {greys, {"", "JPEG:grey.jpg"}},
    };
    std::vector<Fixture> fixtures;
    for (const auto& [source, how] : made) {
        const auto file = folder.Convert(source, how.first, how.second);
        fixtures.push_back({file.filename().string(), FileBytes(file)});
    }
    return fixtures;
}

// Decodes, and fails the test for anything but success or BitmapError.
std::optional<Bitmap> Loaded(const Bytes& data, const std::string& what) {
    // Three outcomes are kept apart: a picture, a proper refusal (an empty result) and any other
    // standard exception, which is recorded as a failure without ending the test. The BitmapError
    // handler has to stay first, because handlers are tried in order.
    try {
        return DecodeImage(data);
    } catch (const BitmapError&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
        return std::nullopt;
    }
}

TEST(HostileFiles, TruncatedFilesAreRefused) {
    FixtureFolder folder;
    for (const auto& f : MakeFixtures(folder)) {
        const std::optional<Bitmap> whole = Loaded(f.bytes, f.name);
        // Without a good decode of the full file there would be nothing to compare the shortened
        // ones with.
        ASSERT_TRUE(whole) << f.name;
        // Tries each shorter length, from no bytes up to one byte missing.
        for (size_t length = 0; length < f.bytes.size(); ++length) {
            const Bytes cut(f.bytes.begin(), f.bytes.begin() + static_cast<ptrdiff_t>(length));
            const std::string what = f.name + " cut to " + std::to_string(length) + " of " +
                                     std::to_string(f.bytes.size());
            const std::optional<Bitmap> loaded = Loaded(cut, what);
            // A cut through trailing data that holds no pixels (text chunks, a trailer, row
            // padding) may still load, but only as the whole picture; a cut through the first
            // half of a file always takes pixels or headers away.
            if (loaded) {
                EXPECT_EQ(*loaded, *whole) << what;
            }
            // For a file of 101 bytes this covers lengths 0 to 50. Beyond that point either result
            // is allowed, subject to the comparison above.
            if (length * 2 < f.bytes.size()) {
                EXPECT_FALSE(loaded) << what;
            }
        }
    }
}

TEST(HostileFiles, RandomDamageIsRefusedOrReadSafely) {
    FixtureFolder folder;
    // The seed is fixed, so runs repeat exactly. One generator serves all the fixtures, so adding
    // or reordering a fixture changes the damage done to those after it.
    std::mt19937 random(20261221);
    for (const auto& f : MakeFixtures(folder)) {
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = f.bytes;
            // One to four bytes are overwritten. Two draws may hit the same place or write the
            // value already there, so a round can leave the file intact.
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
            }
            // The result is ignored on purpose, since damage to pixel data may still decode.
            // Loaded itself reports an exception of the wrong type.
            Loaded(damaged, f.name + " round " + std::to_string(round));
        }
    }
}

// Writes the low 16 bits of v and ignores the rest, which Put32Le relies on. The checked at()
// makes an offset past the end throw instead of writing outside the buffer.
void Put16Le(Bytes& b, size_t at, uint32_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
// Low half first: 0xFFFFFFF9 is stored as F9 FF FF FF.
void Put32Le(Bytes& b, size_t at, uint32_t v) {
    Put16Le(b, at, v);
    Put16Le(b, at + 2, v >> 16);
}
// The high byte goes first, as JPEG and PNG store their numbers. Bits above 16 are dropped here
// too.
void Put16Be(Bytes& b, size_t at, uint32_t v) {
    b.at(at) = static_cast<uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<uint8_t>(v);
}
// High half first: 70000 is stored as 00 01 11 70.
void Put32Be(Bytes& b, size_t at, uint32_t v) {
    Put16Be(b, at, v >> 16);
    Put16Be(b, at + 2, v);
}

// One false statement in an otherwise good file: patch edits the bytes it is given in place, and
// what names the case when the check fails.
struct Lie {
    const char* what;
    std::function<void(Bytes&)> patch;
};

void ExpectRefused(const Bytes& original, const std::vector<Lie>& lies) {
    for (const auto& lie : lies) {
        // Each lie starts from a fresh copy, so that lies do not add up and each must be refused
        // by itself. The patch runs outside the check, so an out_of_range from a bad offset is not
        // mistaken for a refusal.
        Bytes patched = original;
        lie.patch(patched);
        EXPECT_THROW(DecodeImage(patched), BitmapError) << lie.what;
    }
}

TEST(HostileFiles, BitmapHeadersThatLie) {
    FixtureFolder folder;
    const auto source = folder.WritePnm("c.ppm", DistinctColours());
    const Bytes bmp = FileBytes(folder.Convert(source, "-type TrueColor", "BMP3:c.bmp"));
    // Offsets count from the start of the file: 10 is where the pixels begin, 14 the header size,
    // 18 the width, 22 the height, 28 the bits per pixel and 30 the compression. A negative height
    // normally means rows stored top down, but -2^31 has no positive int counterpart. 20000 x
    // 20000 has legal sides but 400 million pixels. Six rows of 24 bytes need 144 bytes where the
    // five real rows fill 120.
    ExpectRefused(
        bmp, {
                 {"width 2^31 - 1", [](Bytes& b) { Put32Le(b, 18, 0x7FFFFFFF); }},
                 {"width 65536", [](Bytes& b) { Put32Le(b, 18, 65536); }},
                 {"negative width", [](Bytes& b) { Put32Le(b, 18, 0xFFFFFFF9); }},
                 {"height -2^31", [](Bytes& b) { Put32Le(b, 22, 0x80000000); }},
                 {"height 0", [](Bytes& b) { Put32Le(b, 22, 0); }},
                 {"20000 x 20000", [](Bytes& b) { Put32Le(b, 18, 20000), Put32Le(b, 22, 20000); }},
                 {"more rows than data", [](Bytes& b) { Put32Le(b, 22, 6); }},
                 {"64 bits per pixel", [](Bytes& b) { Put16Le(b, 28, 64); }},
                 {"0 bits per pixel", [](Bytes& b) { Put16Le(b, 28, 0); }},
                 {"header size 200", [](Bytes& b) { Put32Le(b, 14, 200); }},
                 {"pixels past the end", [](Bytes& b) { Put32Le(b, 10, 0xFFFFFFF0); }},
                 {"compression 4", [](Bytes& b) { Put32Le(b, 30, 4); }},
                 {"no signature", [](Bytes& b) { b[0] = 'X'; }},
             });

    // A palette count far beyond what the bits allow is cut to the bits' palette.
    Bytes paletted =
        FileBytes(folder.Convert(source, "-type Palette -compress None", "BMP3:p.bmp"));
    // Decoded before the patch, so the expected picture comes from the honest header.
    const Bitmap expected = DecodeImage(paletted);
    // Offset 46 holds the number of palette colours used. Unlike the lies above, this one is
    // tolerated and must not change the picture.
    Put32Le(paletted, 46, 0xFFFFFFFF);
    EXPECT_EQ(DecodeImage(paletted), expected);
}

TEST(HostileFiles, JpegPngTiffGifSizesThatLie) {
    FixtureFolder folder;
    const auto source = folder.WritePnm("c.ppm", DistinctColours());

    const Bytes jpeg = FileBytes(folder.Convert(source, "", "JPEG:c.jpg"));
    size_t sof = 0;
    // Looks for the frame header, marker FF C0 (baseline) or FF C2 (progressive), starting behind
    // the two-byte start marker. As the search begins at 2, a sof of 0 can only mean that none was
    // found.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            sof = i;
            break;
        }
    }
    ASSERT_NE(sof, 0u);
    // After the marker come two bytes of length and one of precision, so the height sits at sof +
    // 5 and the width at sof + 7. 30000 lines of 7 pixels are within the size limits, so that case
    // must fail for lack of data.
    ExpectRefused(jpeg,
                  {
                      {"JPEG 65535 x 65535",
                       [&](Bytes& b) { Put16Be(b, sof + 5, 65535), Put16Be(b, sof + 7, 65535); }},
                      {"JPEG height 0", [&](Bytes& b) { Put16Be(b, sof + 5, 0); }},
                      {"JPEG 30000 lines of 7", [&](Bytes& b) { Put16Be(b, sof + 5, 30000); }},
                  });

    // PNG chunks carry a checksum: the lie comes with a fresh one, so only the size refuses it.
    const Bytes png = FileBytes(folder.Convert(source, "", "PNG24:c.png"));
    // Builds a patch for the given size. The inner function captures by copy because the
    // parameters are gone by the time the patch runs.
    auto pngSize = [](uint32_t width, uint32_t height) {
        return [=](Bytes& b) {
            Put32Be(b, 16, width);
            Put32Be(b, 20, height);
            // Must come after both sizes are written. The checksum covers 17 bytes from offset 12,
            // the four-letter chunk type and 13 bytes of header data, and is stored right behind
            // them at 29.
            Put32Be(b, 29, static_cast<uint32_t>(crc32(0, b.data() + 12, 17)));
        };
    };
    ExpectRefused(png, {{"PNG 70000 x 1", pngSize(70000, 1)},
                        {"PNG 20000 x 20000", pngSize(20000, 20000)},
                        {"PNG 2^31 - 1 wide", pngSize(0x7FFFFFFF, 5)},
                        {"PNG more rows than data", pngSize(7, 6)}});

    // TIFF: the width and height entries of the first directory become LONG values.
    const Bytes tiff = FileBytes(folder.Convert(source, "", "TIFF:c.tif"));
    // The patch below reads and writes low byte first, so a big-endian file would be changed in
    // the wrong places.
    ASSERT_EQ(tiff[0], 'I') << "ImageMagick writes little-endian TIFF here";
    auto tiffSize = [](uint32_t width, uint32_t height) {
        return [=](Bytes& b) {
            // Bytes 4 to 7 give the position of the first directory. The top byte is widened to
            // unsigned before the shift, since shifting it as an int could reach the sign bit.
            const uint32_t ifd = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
            const unsigned count = b.at(ifd) | b.at(ifd + 1) << 8;
            for (unsigned i = 0; i < count; ++i) {
                // The directory is a two-byte count followed by 12-byte entries: tag at 0, type at
                // 2, value count at 4 and the value at 8.
                const size_t entry = ifd + 2 + 12 * i;
                const unsigned tag = b.at(entry) | b.at(entry + 1) << 8;
                // 256 is the width tag and 257 the height tag; the other entries stay as they are.
                if (tag != 256 && tag != 257) continue;
                // The type is rewritten as well as the value, because 70000 does not fit the
                // 16-bit SHORT that a size may be stored as.
                Put16Le(b, entry + 2, 4);  // LONG
                Put32Le(b, entry + 4, 1);
                Put32Le(b, entry + 8, tag == 256 ? width : height);
            }
        };
    };
    ExpectRefused(tiff, {{"TIFF 70000 x 5", tiffSize(70000, 5)},
                         {"TIFF 20000 x 20000", tiffSize(20000, 20000)},
                         {"TIFF 0 x 5", tiffSize(0, 5)},
                         {"TIFF more rows than data", tiffSize(7, 4000)}});

    // GIF: the screen and the frame sizes.
    const Bytes gif = FileBytes(folder.Convert(source, "", "GIF:c.gif"));
    // Bit 7 of byte 10 says whether a global colour table follows, and its low three bits n give
    // 2^(n+1) entries of three bytes. For n = 5 that is 3 << 6 = 192 bytes, which puts the first
    // block at 13 + 192 = 205.
    const size_t tableBytes = (gif[10] & 0x80) ? 3u << ((gif[10] & 7) + 1) : 0;
    size_t frame = 13 + tableBytes;
    while (gif.at(frame) == 0x21) {  // skip extensions up to the image descriptor
        // Steps over the 0x21 and the label byte. The inner loop then jumps from one length byte
        // to the next until it meets a zero length, and the last step passes that terminator.
        frame += 2;
        while (gif.at(frame) != 0) frame += gif[frame] + 1u;
        ++frame;
    }
    // 0x2C opens the image descriptor. The frame's width and height follow at frame + 5 and frame
    // + 7, behind its left and top positions.
    ASSERT_EQ(gif.at(frame), 0x2C);
    // A GIF states its size twice, for the screen and for the frame, so each is falsified by
    // itself. 65535 is a legal side, which leaves the pixel count to refuse the first two.
    ExpectRefused(
        gif, {
                 {"GIF screen 65535 x 65535",
                  [](Bytes& b) { Put16Le(b, 6, 65535), Put16Le(b, 8, 65535); }},
                 {"GIF frame 65535 x 65535",
                  [&](Bytes& b) { Put16Le(b, frame + 5, 65535), Put16Le(b, frame + 7, 65535); }},
                 {"GIF frame taller than its data", [&](Bytes& b) { Put16Le(b, frame + 7, 4000); }},
             });
}

TEST(HostileFiles, UnknownDataIsRefused) {
    EXPECT_THROW(DecodeImage(Bytes{}), BitmapError);
    EXPECT_THROW(DecodeImage(Bytes{'P', '6', '\n'}), BitmapError);
    for (const auto type : {ImageFileType::Bmp, ImageFileType::Jpeg, ImageFileType::Png,
                            ImageFileType::Tiff, ImageFileType::Gif}) {
        // Here the caller names the type, so refusing the data cannot rest on failing to recognise
        // it.
        EXPECT_THROW(DecodeImage(Bytes(64, 0), type), BitmapError) << int(type);
        EXPECT_THROW(DecodeImage(Bytes{}, type), BitmapError) << int(type);
    }
}

}  // namespace
