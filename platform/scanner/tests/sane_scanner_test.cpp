/*
 * Runs the system's scanner sources against the test backend of SANE, from listing names through
 * opening a device to acquiring pictures. Each test sets up the backend before calling
 * OpenSystemScanners, because the configuration lines given to it decide which devices appear and
 * what they can do. The scans then check resolution, size, grey conversion, cancelling and a
 * length that is not known beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "sane_test_backend.h"
#include "vexel/scanner/Scanner.h"

namespace vexel::platform {
namespace {

using testing::SaneTestBackend;

// The cast drops the fraction: 200 mm at 300 dpi is 2362.2, so 2362 pixels.
int PixelsFor(double mm, double dpi) { return static_cast<int>(mm / kMmPerInch * dpi); }

// Values from 30 to 225 count as neither, so a blank or evenly grey picture fails. This shows that
// real picture content arrived without tying the test to an exact pattern.
bool HasBlackAndWhite(const Bitmap& picture) {
    bool black = false, white = false;
    for (uint8_t v : picture.Pixels()) {
        black |= v < 30;
        white |= v > 225;
    }
    return black && white;
}

TEST(SaneScannerTest, SourcesAreListedInTheOrderSaneGives) {
    SaneTestBackend backend({"number_of_devices 3"});
    const auto sources = OpenSystemScanners();
    const auto names = sources->Names();
    ASSERT_EQ(names.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_NE(names[i].find("(test:" + std::to_string(i) + ")"), std::string::npos) << names[i];
    }
    // Index 3 is one past the last of three sources. ADD_FAILURE is needed because an Open that
    // returned normally would otherwise let the test pass.
    try {
        (void)sources->Open(3);
        ADD_FAILURE() << "opened";
    } catch (const ScannerError& e) {
        EXPECT_EQ(e.Kind(), ScannerErrorKind::NoSuchSource);
    }
}

TEST(SaneScannerTest, NoSourcesWithoutBackends) {
    SaneTestBackend backend;
    backend.WithoutBackends();
    EXPECT_TRUE(OpenSystemScanners()->Names().empty());
}

TEST(SaneScannerTest, GreyScansOfTheBedAndOfAnAreaAtTheGrantedResolution) {
    // The device starts in colour at 16 bits: the scan still comes grey and 8-bit.
    SaneTestBackend backend({"mode Color", "depth 16", "resolution_min 50.0", "resolution_max 600.0",
                             "resolution_quant 25.0"});
    const auto sources = OpenSystemScanners();
    ASSERT_EQ(sources->Names().size(), 1u);
    const auto device = sources->Open(0);
    struct Case {
        int dpi;
        std::optional<ScanAreaMm> area;
        double granted;
        double widthMm, heightMm;
    };
    // The steps run from 50 by 25, so 130 lies 5 from 125 and 20 from 150. In that case the area
    // from -1 to 1 inch keeps only its part from 0 to 1, hence 25.4 mm.
    const Case cases[] = {
        {75, std::nullopt, 75, 200, 200},
        // The layout of a selection (150, 75)-(300, 150) on a 75-dpi preview: 2, 1, 4, 2 inches.
        {150, AreaFromInches(2.0, 1.0, 4.0, 2.0), 150, 50.8, 25.4},
        {130, AreaFromInches(-1.0, -0.5, 1.0, 1.0), 125, 25.4, 25.4},  // nearest step; negative edges at 0
        {1200, AreaFromInches(0.0, 0.0, 0.5, 0.25), 600, 12.7, 6.35},  // the device's maximum
        {300, std::nullopt, 300, 200, 200},                           // the bed again after an area
    };
    // The cases share one open device, so their order matters: the last one would come out too
    // small if the area of the case before it were still set.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi");
        const auto scan = device->Acquire({c.dpi, c.area}, [] { return true; });
        ASSERT_TRUE(scan.has_value());
        EXPECT_EQ(scan->dpiX, c.granted);
        EXPECT_EQ(scan->dpiY, c.granted);
        EXPECT_EQ(scan->picture.Format(), PixelFormat::Grey8);
        // One pixel of slack allows for rounding of the area's edges and of the computed size.
        EXPECT_NEAR(scan->picture.Width(), PixelsFor(c.widthMm, c.granted), 1);
        EXPECT_NEAR(scan->picture.Height(), PixelsFor(c.heightMm, c.granted), 1);
        EXPECT_TRUE(HasBlackAndWhite(scan->picture));
    }
}

TEST(SaneScannerTest, ThePumpRunsDuringTheScanAndCancelsIt) {
    SaneTestBackend backend;
    const auto sources = OpenSystemScanners();
    const auto device = sources->Open(0);
    const ScanSettings settings{300, std::nullopt};  // 2362 lines: many blocks of data
    // With cancelAt 2 the pump answers true once and then false. The count must stop at exactly 2,
    // so the pump is not called again after it has refused.
    for (int cancelAt : {1, 2, 5}) {
        SCOPED_TRACE(cancelAt);
        int calls = 0;
        const auto scan = device->Acquire(settings, [&] { return ++calls < cancelAt; });
        EXPECT_FALSE(scan.has_value());
        EXPECT_EQ(calls, cancelAt);
    }
    int calls = 0;
    // The condition holds on each call, so this pump only counts and never cancels.
    const auto scan = device->Acquire(settings, [&] { return ++calls > 0; });
    ASSERT_TRUE(scan.has_value());  // a cancelled scan leaves the device ready for the next
    EXPECT_GT(calls, 10);
    EXPECT_EQ(scan->picture.Height(), PixelsFor(200, 300));
}

TEST(SaneScannerTest, HandScannerWithUnknownLength) {
    SaneTestBackend backend({"hand-scanner true"});
    const auto sources = OpenSystemScanners();
    const auto scan = sources->Open(0)->Acquire({100, std::nullopt}, {});
    ASSERT_TRUE(scan.has_value());
    // There is no expected height to compare with, so any picture with content will do.
    EXPECT_GT(scan->picture.Height(), 0);
    EXPECT_GT(scan->picture.Width(), 0);
    EXPECT_TRUE(HasBlackAndWhite(scan->picture));
}

}  // namespace
}  // namespace vexel::platform
