/*
 * Checks the calculations behind a scan with plain tables of input and expected result, needing no
 * device. They cover choosing a grey mode, fitting a wanted value to what is allowed, checking a
 * frame's layout, turning its bytes into a grey picture and converting an area from inches to
 * millimetres.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "scan_options.h"
#include "vexel/scanner/Scanner.h"

namespace vexel::platform::detail {
namespace {

TEST(ScanOptionsTest, GreyModeAmongWhatDevicesCallIt) {
    struct Case {
        std::vector<std::string> modes;
        std::optional<std::string> grey;
    };
    // An exact "Gray" wins over "True Gray" although it stands later in the list. Otherwise a name
    // that contains either spelling, in any case, is enough.
    const Case cases[] = {
        {{"Lineart", "Gray", "Color"}, "Gray"},
        {{"Color", "Grayscale"}, "Grayscale"},
        {{"True Gray", "Gray"}, "Gray"},
        {{"Colour", "8-bit GREY"}, "8-bit GREY"},
        {{"Lineart", "Halftone", "Color"}, std::nullopt},
        {{}, std::nullopt},  // a device without a mode option
    };
    for (const Case& c : cases) EXPECT_EQ(PickGreyMode(c.modes), c.grey);
}

TEST(ScanOptionsTest, NearestAllowedValue) {
    struct Case {
        AllowedValues allowed;
        double wanted, got;
    };
    // Each entry gives minimum, maximum, step and list. With steps of 50 from 50, 130 is 20 from
    // 150 but 30 from 100, so 150 wins. A step of 0 allows any value within the range, and with no
    // limits at all the wanted value comes back unchanged.
    const Case cases[] = {
        {{50.0, 1200.0, 0, {}}, 300, 300},
        {{50.0, 600.0, 0, {}}, 1200, 600},
        {{50.0, 600.0, 0, {}}, 10, 50},
        {{50.0, 600.0, 50, {}}, 130, 150},
        {{std::nullopt, std::nullopt, 0, {75, 150, 300, 600}}, 200, 150},
        {{std::nullopt, std::nullopt, 0, {75, 150, 300, 600}}, 225, 150},  // a tie takes the lower
        {{std::nullopt, std::nullopt, 0, {75, 150, 300, 600}}, 9999, 600},
        {{}, 123.5, 123.5},
    };
    for (const Case& c : cases) EXPECT_EQ(NearestAllowed(c.allowed, c.wanted), c.got) << c.wanted;
}

TEST(ScanOptionsTest, FramesBecomeGreyPictures) {
    // Two lines of three pixels in each frame format.
    const uint16_t w16 = 0xFF00, b16 = 0x00FF;  // host order: high bytes 0xFF and 0x00
    // Two lines of three samples at two bytes each make 12 bytes. The low byte of each sample is
    // the opposite of its high byte, so reading the wrong one would swap black and white.
    std::vector<uint8_t> sixteen(12);
    for (int i = 0; i < 6; ++i) std::memcpy(&sixteen[static_cast<size_t>(2 * i)], i % 2 ? &b16 : &w16, 2);
    struct Case {
        FrameLayout layout;
        std::vector<uint8_t> data;
        std::vector<uint8_t> grey;
    };
    // A layout gives colour, bits per sample, pixels per line and bytes per line. The colour row
    // shows the weighting: pure red, green and blue become 76, 150 and 29, not an equal 85 each.
    // The number of lines follows from the data, so 4 bytes at 3 per line make one line.
    const Case cases[] = {
        {{false, 8, 3, 3}, {0, 128, 255, 1, 2, 3}, {0, 128, 255, 1, 2, 3}},
        {{false, 8, 3, 4}, {0, 128, 255, 9, 1, 2, 3, 9}, {0, 128, 255, 1, 2, 3}},  // padded lines
        {{false, 1, 3, 1}, {0b10100000, 0b01000000}, {0, 255, 0, 255, 0, 255}},   // set bits are black
        {{false, 16, 3, 6}, sixteen, {255, 0, 255, 0, 255, 0}},
        {{true, 8, 3, 9}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 10, 10},
         {76, 150, 29, 255, 0, 10}},
        {{false, 8, 3, 3}, {1, 2, 3, 4}, {1, 2, 3}},  // a partial last line is dropped
    };
    for (const Case& c : cases) {
        const Bitmap picture = FrameToGrey(c.data, c.layout);
        ASSERT_EQ(picture.Format(), PixelFormat::Grey8);
        EXPECT_EQ(std::vector<uint8_t>(picture.Pixels().begin(), picture.Pixels().end()), c.grey);
    }
    EXPECT_TRUE(FrameToGrey({}, {false, 8, 3, 3}).Empty());
}

TEST(ScanOptionsTest, UnusableFrameLayoutsAreRefused) {
    // The first two line lengths do fit their pixels (100 x 4 / 8 = 50, and 300 / 8 rounded up is
    // 38), so only the depth can be the reason for refusal.
    const FrameLayout cases[] = {
        {false, 4, 100, 50},     // depth
        {true, 1, 100, 38},      // bilevel colour
        {false, 8, 0, 0},        // no pixels
        {false, 8, -5, 10},
        {false, 8, 100, 99},     // lines shorter than their pixels
        {false, 8, 100, 1 << 30},
        {false, 8, 70000, 70000},  // beyond the picture limits
    };
    for (const FrameLayout& layout : cases) {
        try {
            CheckFrameLayout(layout);
            ADD_FAILURE() << layout.pixelsPerLine << " " << layout.bytesPerLine;
        } catch (const ScannerError& e) {
            EXPECT_EQ(e.Kind(), ScannerErrorKind::BadData);
        }
    }
}

TEST(ScanOptionsTest, AreasFromInches) {
    // Edges before the bed's origin move to 0, while 4 and 1.5 inches become 101.6 and 38.1 mm.
    const ScanAreaMm area = AreaFromInches(-0.5, -1, 4, 1.5);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_DOUBLE_EQ(area.right, 101.6);
    EXPECT_DOUBLE_EQ(area.bottom, 38.1);
}

}  // namespace
}  // namespace vexel::platform::detail
