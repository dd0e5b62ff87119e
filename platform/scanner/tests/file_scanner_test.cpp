/*
 * Builds a scanner whose bed is a picture, opens it as source 0 and checks what Acquire returns
 * for the whole bed, for a part of it and for a refused scan. The log of the sources shows which
 * requests reached the scanner.
 */
#include <gtest/gtest.h>

#include "file_scanner.h"

namespace vexel::platform {
namespace {

TEST(FileScannerTest, ScansTheAreaAskedForAtTheResolutionAskedFor) {
    // A 300-dpi bed of 600 x 300 pixels (2 x 1 inches), black on its right half.
    Bitmap bed(600, 300, PixelFormat::Grey8);
    for (int y = 0; y < 300; ++y) {
        for (int x = 300; x < 600; ++x) bed.SetPixel(x, y, {0, 0, 0});
    }
    testing::FileScannerSources sources(bed, 300);
    const auto device = sources.Open(0);
    // Half of 300 dpi halves the bed to 300 x 150, so column 100 falls on bed column 200 (white)
    // and column 200 on 400 (black).
    const auto whole = device->Acquire({150, std::nullopt}, {});
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->picture.Width(), 300);
    EXPECT_EQ(whole->picture.Height(), 150);
    EXPECT_EQ(whole->picture.PixelAt(100, 50).g, 255);
    EXPECT_EQ(whole->picture.PixelAt(200, 50).g, 0);

    // One inch by half an inch at 600 dpi gives 600 x 300 pixels. The area starts at bed column
    // 300, so its first pixel is already black.
    const auto right = device->Acquire({600, AreaFromInches(1.0, 0.5, 2.0, 1.0)}, {});
    ASSERT_TRUE(right.has_value());
    EXPECT_EQ(right->picture.Width(), 600);
    EXPECT_EQ(right->picture.Height(), 300);
    EXPECT_EQ(right->picture.PixelAt(0, 0).g, 0);
    EXPECT_FALSE(device->Acquire({300, std::nullopt}, [] { return false; }).has_value());
    // The refused scan is logged too, which makes three.
    ASSERT_EQ(sources.Log()->scans.size(), 3u);
    EXPECT_EQ(sources.Log()->scans[1].dpi, 600);
}

}  // namespace
}  // namespace vexel::platform
