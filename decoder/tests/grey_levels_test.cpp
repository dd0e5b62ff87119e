/*
 * Pins the operations on grey levels: the linear stretch, the clipping and automatic stretches,
 * gamma, inversion, clamping and snapping, together with the colour versions. Expected values come
 * from a ramp that takes lo to 0 and hi to 245, worked out by hand, or from running a lower-level
 * function on a copy, as for the automatic levels of grey and RGB images. Several tests also
 * require a refused call to leave the buffer alone. The last one requires one thread and many to
 * give the same bytes.
 */
#include "grey_levels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

#include "colour_levels.h"
#include "image_test_support.h"
#include "vexeldec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vexel::test::onOneThreadAndMany;
using vexel::test::randomBytes;

// Holds each byte value at its own index, so after a point operation element v is the new level of
// v.
Bytes allValues() {
    Bytes v(256);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(LinearStretch, RampFromLoWithTruncation) {
    struct Case {
        uint8_t lo, hi;
        float factor;
        uint8_t in, out;
    };
    // The result is (in - lo) * 245 / (hi - lo) * factor, cut to a whole number, with 0 for levels
    // at or below lo and a ceiling of 255. With 100 to 149 the gain is 245 / 49 = 5. The negative
    // factor acts like 1: 200 stays 200.
    const Case cases[] = {
        {10, 255, 1.0f, 255, 245},  {10, 255, 1.0f, 10, 0},   {10, 255, 1.0f, 5, 0},
        {10, 255, 1.0f, 11, 1},     {0, 245, 1.0f, 200, 200}, {100, 149, 1.0f, 149, 245},
        {100, 149, 1.0f, 150, 250},  // 50 x 5 = 250: above hi the ramp goes on
        {100, 149, 1.0f, 152, 255},  // 260 limited
        {100, 149, 1.0f, 101, 5},   {0, 245, 0.5f, 200, 100}, {0, 245, -2.0f, 200, 200},
        {0, 3, 1.0f, 1, 81},  // 245 / 3 = 81.666..., truncated
    };
    for (const auto& c : cases) {
        // Two equal pixels, because a buffer of one is refused, as the next test shows.
        Bytes buffer{c.in, c.in};
        ASSERT_EQ(vexel::linearStretch(buffer.data(), 2, c.lo, c.hi, c.factor), 0);
        EXPECT_EQ(buffer[0], c.out)
            << int(c.lo) << ".." << int(c.hi) << " x" << c.factor << " of " << int(c.in);
    }
}

TEST(LinearStretch, RefusesEmptyRangesAndShortBuffers) {
    Bytes buffer = allValues();
    // With lo equal to hi the gain would divide by zero, and with lo above hi it would be
    // negative; both are refused before a pixel changes.
    EXPECT_EQ(vexel::linearStretch(buffer.data(), 256, 40, 40, 1.0f), 3);
    EXPECT_EQ(vexel::linearStretch(buffer.data(), 256, 41, 40, 1.0f), 3);
    EXPECT_EQ(vexel::linearStretch(buffer.data(), 1, 0, 40, 1.0f), 3);
    EXPECT_EQ(vexel::linearStretch(nullptr, 256, 0, 40, 1.0f), 1);
    EXPECT_EQ(buffer, allValues());
}

TEST(GrayImageClip, ClipsCountedPixelsFromEachEnd) {
    // 200 pixels: 0.5 % dark gives 1 pixel, 1 % bright gives 2 pixels.
    Bytes buffer(200, 100);
    buffer[0] = 20;
    buffer[1] = 30;
    buffer[2] = 200;
    buffer[3] = 180;
    buffer[4] = 150;
    ASSERT_EQ(vexel::grayImageClip(buffer.data(), 200, 0.5f, 1.0f), 0);
    // lo = 20 (the first pixel reaches 1), hi = 180 (200 then 180 reach 2): gain 245 / 160.
    const float gain = 245.0f / 160.0f;
    EXPECT_EQ(buffer[0], 0);
    // 30 lies 10 above lo, and 10 * 1.53 = 15.3 is cut to 15.
    EXPECT_EQ(buffer[1], static_cast<int>(10 * gain));
    // The level at hi lands on 245 rather than 255, which leaves the ten levels above it for the
    // clipped pixels.
    EXPECT_EQ(buffer[3], 245);
    EXPECT_EQ(buffer[2], 255);  // 180 x gain = 275.6, limited
    EXPECT_EQ(buffer[5], static_cast<int>(80 * gain));
}

TEST(GrayImageClip, NothingToClipOrAnEmptyRunAtOneEnd) {
    // 50 pixels with 0.5 % and 1 %: both counts are 0, nothing changes.
    Bytes small = randomBytes(50, 1);
    const Bytes before = small;
    // 0.5 % of 50 is 0.25 and 1 % is 0.5. Both are cut to 0, and the call still counts as a
    // success.
    EXPECT_EQ(vexel::grayImageClip(small.data(), 50, 0.5f, 1.0f), 0);
    EXPECT_EQ(small, before);

    // 150 pixels: the dark count is 0, so the dark end stays at 0; the bright count is 1.
    Bytes dark(150, 60);
    dark[7] = 120;
    // 0.5 % of 150 is 0.75, cut to 0, and 1 % is 1.5, cut to 1.
    ASSERT_EQ(vexel::grayImageClip(dark.data(), 150, 0.5f, 1.0f), 0);
    EXPECT_EQ(dark[7], 245);  // lo 0, hi 120
    EXPECT_EQ(dark[0], 122);  // 60 x 245 / 120

    // Bright count 0, dark count 1: the bright end stays at 255.
    Bytes bright(100, 200);
    bright[3] = 50;
    ASSERT_EQ(vexel::grayImageClip(bright.data(), 100, 1.0f, 0.5f), 0);
    EXPECT_EQ(bright[3], 0);
    // The gain is 245 / (255 - 50), so 200 becomes 150 * 1.195 = 179.3, cut to 179.
    EXPECT_EQ(bright[0], static_cast<int>(150 * (245.0f / 205.0f)));
}

TEST(GrayImageClip, Refusals) {
    Bytes buffer(1000, 100);
    EXPECT_EQ(vexel::grayImageClip(nullptr, 1000, 1.0f, 1.0f), 1);
    EXPECT_EQ(vexel::grayImageClip(buffer.data(), 1000, 99.9f, 1.0f), 2);
    EXPECT_EQ(vexel::grayImageClip(buffer.data(), 1000, 1.0f, 99.95f), 2);
    // Uniform 255: lo = 255, hi = 255 + 1 as a byte = 0, the stretch fails.
    Bytes white(1000, 255);
    // The refusal of the stretch, 3 from linearStretch itself, reaches the caller as 5.
    EXPECT_EQ(vexel::grayImageClip(white.data(), 1000, 1.0f, 1.0f), 5);
    EXPECT_EQ(white, Bytes(1000, 255));
}

TEST(GrayAutoStretch, BinsHoldingTwoPixels) {
    // 30 and 31 hold one pixel each; 40 is the first bin with two; 220 the last.
    Bytes buffer{30, 31, 40, 40, 100, 100, 220, 220, 250};
    ASSERT_EQ(vexel::grayAutoStretch(buffer.data(), 9), 0);
    const float gain = 245.0f / 180.0f;
    // 30 and 31 lie below lo = 40 and drop to 0. 100 becomes 60 * 1.361 = 81.7, cut to 81, and 250
    // would reach 285.8, so it is limited to 255.
    EXPECT_EQ(buffer, (Bytes{0, 0, 0, 0, static_cast<uint8_t>(60 * gain),
                             static_cast<uint8_t>(60 * gain), 245, 245, 255}));

    Bytes single{1, 2, 3, 4, 5, 6};  // no bin holds two: lo 255, hi 1, then hi = 0: fails
    EXPECT_EQ(vexel::grayAutoStretch(single.data(), 6), 5);
    EXPECT_EQ(vexel::grayAutoStretch(single.data(), 1), 4);
    EXPECT_EQ(vexel::grayAutoStretch(nullptr, 6), 1);
}

TEST(GrayAutoStretch, IntoAnotherBufferAsInPlace) {
    // The stretched copy has the bytes of the stretch in place; the input stays as it was, and
    // a refused stretch leaves the copy untouched.
    Bytes ramp(5000);
    // The remainder is taken before the 20 is added, so the levels run from 20 to 209. Each of
    // these 190 levels occurs at least 26 times in 5000 pixels, well over the two that a bin
    // needs.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(20 + i * 7 % 190);
    for (const Bytes& in : {Bytes{30, 31, 40, 40, 100, 100, 220, 220, 250}, ramp,
                            Bytes{1, 2, 3, 4, 5, 6}, Bytes(64, 255)}) {
        // This run in place supplies both the expected bytes and the expected result code. The
        // first two inputs are stretched, the other two refused.
        Bytes inPlace = in;
        const int expected = vexel::grayAutoStretch(inPlace.data(), static_cast<int>(in.size()));
        Bytes out(in.size(), 7);
        EXPECT_EQ(vexel::grayAutoStretchInto(in.data(), static_cast<int>(in.size()), out.data()),
                  expected);
        EXPECT_EQ(out, expected == 0 ? inPlace : Bytes(in.size(), 7)) << in.size();
    }
    Bytes out(6, 7);
    EXPECT_EQ(vexel::grayAutoStretchInto(nullptr, 6, out.data()), 1);
    EXPECT_EQ(vexel::grayAutoStretchInto(out.data(), 6, nullptr), 1);
}

TEST(GrayAutoLevels, LevelsACopy) {
    Bytes in(200, 100);
    in[0] = 20;
    in[1] = 200;
    in[2] = 180;
    const Bytes original = in;
    Bytes out(200, 0);
    ASSERT_EQ(ZJ_GrayAutoLevels(in.data(), 200, out.data()), 0);
    EXPECT_EQ(in, original);
    Bytes expected = in;
    // The automatic levels amount to this clip, 0.5 % dark and 1 % bright, applied to a copy.
    ASSERT_EQ(vexel::grayImageClip(expected.data(), 200, 0.5f, 1.0f), 0);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out[2], 245);

    EXPECT_EQ(ZJ_GrayAutoLevels(in.data(), 8, out.data()), 3);
    EXPECT_EQ(ZJ_GrayAutoLevels(nullptr, 200, out.data()), 1);
    EXPECT_EQ(ZJ_GrayAutoLevels(in.data(), 200, nullptr), 1);
    const Bytes white(200, 255);
    Bytes untouched(200, 7);
    EXPECT_EQ(ZJ_GrayAutoLevels(white.data(), 200, untouched.data()), 5);
    // The output keeps its 7s, so a refused call does not even leave a plain copy of the input
    // behind.
    EXPECT_EQ(untouched, Bytes(200, 7));
    // Too few pixels to clip any: out is a plain copy.
    const Bytes few = randomBytes(99, 3);
    Bytes copy(99);
    // 99 is the largest size at which 1 % still comes to less than one pixel; with 100 the bright
    // end would be clipped.
    ASSERT_EQ(ZJ_GrayAutoLevels(few.data(), 99, copy.data()), 0);
    EXPECT_EQ(copy, few);
}

TEST(GammaCorrect, TableValues) {
    Bytes identity = allValues();
    ASSERT_EQ(vexel::gammaCorrect(identity.data(), 256, 1.0f), 0);
    EXPECT_EQ(identity, allValues());

    Bytes brighter = allValues();
    // The table holds 255 * (v / 255)^(1 / gamma), so a gamma above 1 brightens. Unlike the
    // stretch it rounds to the nearest level: 127.75 gives 128, not 127.
    ASSERT_EQ(vexel::gammaCorrect(brighter.data(), 256, 2.0f), 0);
    EXPECT_EQ(brighter[0], 0);
    EXPECT_EQ(brighter[255], 255);
    EXPECT_EQ(brighter[64], 128);  // 255 sqrt(64 / 255) = 127.75
    EXPECT_EQ(brighter[1], 16);    // 255 sqrt(1 / 255) = 15.97

    Bytes darker = allValues();
    ASSERT_EQ(vexel::gammaCorrect(darker.data(), 256, 0.5f), 0);
    EXPECT_EQ(darker[128], 64);  // 255 (128 / 255)^2 = 64.25
    EXPECT_EQ(darker[1], 0);

    EXPECT_EQ(vexel::gammaCorrect(darker.data(), 256, 0.01f), 2);
    EXPECT_EQ(vexel::gammaCorrect(nullptr, 256, 1.0f), 1);
}

TEST(PointOperations, InvertClampAndSnap) {
    struct Case {
        uint8_t in, inverted, clamped, snapped;
    };
    // The rows stand on both sides of the two limits. Snapping sends 10 and below to 0 and 245 and
    // above to 255; clamping pulls the same levels to 10 and 245. Between the limits both leave
    // the level as it is.
    const Case cases[] = {{0, 255, 10, 0},     {9, 246, 10, 0},      {10, 245, 10, 0},
                          {11, 244, 11, 11},   {128, 127, 128, 128}, {244, 11, 244, 244},
                          {245, 10, 245, 255}, {246, 9, 245, 255},   {255, 0, 245, 255}};
    for (const auto& c : cases) {
        uint8_t v[3] = {c.in, c.in, c.in};
        ASSERT_EQ(vexel::invertGray(0, &v[0], 1), 0);
        ASSERT_EQ(vexel::clampGray10to245(&v[1], 1), 0);
        ASSERT_EQ(vexel::snapGrayExtremes(&v[2], 1), 0);
        EXPECT_EQ(v[0], c.inverted) << int(c.in);
        EXPECT_EQ(v[1], c.clamped) << int(c.in);
        EXPECT_EQ(v[2], c.snapped) << int(c.in);
        uint8_t rgb[3] = {c.in, c.in, c.in};
        // The count is in pixels, so 1 covers all three bytes.
        ASSERT_EQ(vexel::snapRGBExtremes(rgb, 1), 0);
        EXPECT_EQ(Bytes(rgb, rgb + 3), Bytes(3, c.snapped));
    }
    uint8_t v = 0;
    EXPECT_EQ(vexel::invertGray(0, nullptr, 1), 1);
    EXPECT_EQ(vexel::clampGray10to245(nullptr, 1), 1);
    EXPECT_EQ(vexel::snapGrayExtremes(nullptr, 1), 1);
    EXPECT_EQ(vexel::snapGrayExtremes(&v, 0), 3);
    EXPECT_EQ(vexel::snapRGBExtremes(&v, 0), 3);
    EXPECT_EQ(vexel::snapRGBExtremes(nullptr, 1), 1);
}

TEST(InvertGray, DebugDumpsTheBufferBeforeAndAfter) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path folder =
        fs::temp_directory_path() / ("vexel-invert-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The dumps are written under relative names, so the working directory decides where they
    // land. It belongs to the whole process and has to be set back at the end.
    fs::current_path(folder);
    const auto readFile = [](const char* name) {
        std::ifstream file(name, std::ios::binary);
        // A file that cannot be opened reads as an empty vector, so a missing dump fails the
        // comparison below.
        return Bytes(std::istreambuf_iterator<char>(file), {});
    };
    Bytes buffer{0, 1, 200, 255};
    ASSERT_EQ(vexel::invertGray(0, buffer.data(), 4), 0);
    EXPECT_TRUE(fs::is_empty(folder));
    ASSERT_EQ(vexel::invertGray(1, buffer.data(), 4), 0);
    // The first call already inverted the buffer, so the second one receives 255, 254, 55, 0 and
    // brings the original values back.
    EXPECT_EQ(readFile("AsPassed.raw"), (Bytes{255, 254, 55, 0}));
    EXPECT_EQ(readFile("Inverted.raw"), (Bytes{0, 1, 200, 255}));
    // Leaves the folder before it is deleted, so that the process is not left in a directory that
    // no longer exists.
    fs::current_path(previous);
    fs::remove_all(folder);
}

TEST(RgbSaturate, GreyStaysAndColoursMoveFromTheLuminance) {
    // The weights 0.299, 0.587 and 0.114 add up to 1, so for a grey pixel the luminance equals its
    // level and there is no distance to enlarge.
    for (int v = 10; v <= 245; ++v) {
        uint8_t pixel[3] = {uint8_t(v), uint8_t(v), uint8_t(v)};
        ASSERT_EQ(vexel::rgbSaturate(pixel, 1), 0);
        EXPECT_EQ(Bytes(pixel, pixel + 3), Bytes(3, uint8_t(v))) << v;
    }
    // Grey below 10 and above 245 is limited.
    uint8_t dark[6] = {3, 3, 3, 250, 250, 250};
    ASSERT_EQ(vexel::rgbSaturate(dark, 2), 0);
    EXPECT_EQ(Bytes(dark, dark + 6), (Bytes{10, 10, 10, 245, 245, 245}));

    uint8_t colour[3] = {100, 120, 110};
    // The luminance is the root of the weighted mean of the squares, here sqrt(12822.2) = 113.24.
    // Each channel's distance from it is multiplied by 2.5 and the result is cut: 100 becomes 80,
    // 120 becomes 130 and 110 becomes 105.
    const double y = std::sqrt(0.299 * 10000 + 0.587 * 14400 + 0.114 * 12100);
    ASSERT_EQ(vexel::rgbSaturate(colour, 1), 0);
    EXPECT_EQ(colour[0], static_cast<int>(y + 2.5 * (100 - y)));
    EXPECT_EQ(colour[1], static_cast<int>(y + 2.5 * (120 - y)));
    EXPECT_EQ(colour[2], static_cast<int>(y + 2.5 * (110 - y)));

    EXPECT_EQ(vexel::rgbSaturate(nullptr, 1), 1);
    EXPECT_EQ(vexel::rgbSaturate(colour, 0), 2);
}

TEST(RgbAutoLevels, EachChannelOnItsOwn) {
    // 1000 pixels: 0.1 % dark is 1 pixel, 10 % bright 100 pixels.
    Bytes rgb(3000);
    for (int i = 0; i < 1000; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(i % 200 + 20);
        rgb[3 * i + 1] = 50;
        rgb[3 * i + 2] = static_cast<uint8_t>(i % 7 * 30);
    }
    // The green of pixels 0 and 1. Without these two the channel would be 50 throughout.
    rgb[1] = 10;
    rgb[4] = 150;
    Bytes expected = rgb;
    // Takes each channel out as a plane, clips it with 0.1 % and 10 %, and puts it back, which is
    // what the filter has to match byte for byte.
    for (int k = 0; k < 3; ++k) {
        Bytes plane(1000);
        for (int i = 0; i < 1000; ++i) plane[i] = rgb[3 * i + k];
        ASSERT_EQ(vexel::grayImageClip(plane.data(), 1000, 0.1f, 10.0f), 0);
        for (int i = 0; i < 1000; ++i) expected[3 * i + k] = plane[i];
    }
    ASSERT_EQ(ZJ_RGBImageFilter(rgb.data(), 1000), 0);
    EXPECT_EQ(rgb, expected);
    EXPECT_EQ(rgb[1], 0);
    // 150 would reach (150 - 10) * 245 / 40 = 857 and is limited.
    EXPECT_EQ(rgb[4], 255);  // green: lo 10, hi 50 (the 100 brightest reach the bin of 50)
    EXPECT_EQ(rgb[7], 245);
}

TEST(RgbAutoLevels, AFailingChannelStopsTheRest) {
    // Red is white everywhere, so its stretch fails; green and blue are left alone.
    Bytes rgb(3000);
    for (int i = 0; i < 1000; ++i) {
        rgb[3 * i] = 255;
        rgb[3 * i + 1] = static_cast<uint8_t>(i % 100);
        rgb[3 * i + 2] = static_cast<uint8_t>(i % 50);
    }
    const Bytes before = rgb;
    testing::internal::CaptureStdout();
    // The 4 stands for the failed channel, while the 5 in the message is grayImageClip's own code.
    // The text is compared in full, so any change to its wording fails here.
    EXPECT_EQ(vexel::RGBImageAutoLevels(rgb.data(), 1000), 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n RGBImageAutoLevels(): Errore 5 da grayImageClip canale 0\n");
    EXPECT_EQ(rgb, before);
    testing::internal::CaptureStdout();
    // The wrapper reports the same failure as 3. The buffer can be used again because the first
    // call left it unchanged.
    EXPECT_EQ(ZJ_RGBImageFilter(rgb.data(), 1000), 3);
    // Ends the capture started above; the message itself is not compared this time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ZJ_RGBImageFilter(rgb.data(), 0), 2);
    EXPECT_EQ(ZJ_RGBImageFilter(nullptr, 10), 1);
}

TEST(ToneThreads, OneThreadAndManyGiveTheSameBytes) {
    // The shortest lengths reach the refusals as well: a stretch of one pixel fails, and
    // saturation of 1 or 2 bytes gets 0 pixels. Result codes are ignored here, only the bytes have
    // to agree.
    for (int length : {1, 2, 3, 1001, 65537}) {
        const Bytes image = randomBytes(length, length);
        const std::pair<const char*, void (*)(Bytes&)> operations[] = {
            {"stretch",
             [](Bytes& b) { vexel::linearStretch(b.data(), int(b.size()), 17, 201, 1.3f); }},
            {"clip", [](Bytes& b) { vexel::grayImageClip(b.data(), int(b.size()), 2.0f, 3.0f); }},
            {"auto stretch", [](Bytes& b) { vexel::grayAutoStretch(b.data(), int(b.size())); }},
            {"gamma", [](Bytes& b) { vexel::gammaCorrect(b.data(), int(b.size()), 1.7f); }},
            {"invert", [](Bytes& b) { vexel::invertGray(0, b.data(), int(b.size())); }},
            {"clamp", [](Bytes& b) { vexel::clampGray10to245(b.data(), int(b.size())); }},
            {"saturate", [](Bytes& b) { vexel::rgbSaturate(b.data(), int(b.size()) / 3); }},
            {"auto levels",
             [](Bytes& b) {
                 // The levels go from one buffer to another, so the input is copied first and the
                 // result lands in b, where the comparison looks for it.
                 const Bytes in = b;
                 ZJ_GrayAutoLevels(in.data(), int(in.size()), b.data());
             }},
        };
        for (auto [name, operation] : operations) {
            auto [serial, parallel] = onOneThreadAndMany(image, operation);
            EXPECT_EQ(serial, parallel) << name << " on " << length;
        }
    }
}

}  // namespace
