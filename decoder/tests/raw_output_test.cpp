/*
 * Checks the version text, the raw image writers and the debug dump helpers by the bytes they
 * leave in memory or on disk. The file tests share a fixture that makes a fresh folder the current
 * directory, so relative names handed to the library can be listed, measured and read back.
 * Writers are first called with bad arguments, then with good ones, because an empty folder in
 * between proves that a refused call creates nothing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "debug_dump.h"
#include "raw_image.h"
#include "vexeldec.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// A fresh folder that is the current directory for the test's lifetime.
class InScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before the switch below, since TearDown has no other record of where the process
        // started.
        previous_ = fs::current_path();
        // The process id and test name keep runs that happen side by side out of each other's
        // folder.
        folder_ = fs::temp_directory_path() /
                  ("vexeldec-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    void TearDown() override {
        // Step out first, so that the process is not left in a directory that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    std::vector<std::string> filesHere() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename());
        // Directory iteration has no defined order, so sorting is what makes comparison with a
        // literal list possible.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path previous_, folder_;
};

TEST(GetVexelDecVersion, WritesTheTextAndItsTerminatorOnly) {
    GetVexelDecVersion(nullptr);
    char buffer[25];
    std::memset(buffer, '#', sizeof buffer);
    GetVexelDecVersion(buffer);
    EXPECT_STREQ(buffer, "0.7.11.0-VC9");
    // The text fills bytes 0 to 11 and the terminator byte 12, so the 12 bytes from 13 to 24 must
    // keep their fill.
    EXPECT_EQ(std::string(buffer + 13, 12), std::string(12, '#'));
}

using RawWriters = InScratchFolder;

TEST_F(RawWriters, ResultsAndFileContent) {
    const Bytes pixels{0, 10, 13, 255, 26, 0x0A};
    EXPECT_EQ(WriteRawGrayImage(nullptr, nullptr, 6), 1);
    EXPECT_EQ(WriteRawGrayImage("a.raw", nullptr, 6), 2);
    EXPECT_EQ(WriteRawGrayImage("missing/a.raw", pixels.data(), 6), 3);
    EXPECT_EQ(filesHere(), std::vector<std::string>{});

    // Bytes go out untranslated, and an existing file is truncated.
    ASSERT_EQ(WriteRawGrayImage("a.raw", pixels.data(), 6), 0);
    EXPECT_EQ(readFile("a.raw"), pixels);
    ASSERT_EQ(WriteRawGrayImage("a.raw", pixels.data(), 2), 0);
    EXPECT_EQ(readFile("a.raw"), (Bytes{0, 10}));
    // Zero and negative lengths both succeed and leave an empty file, not a missing one.
    for (int length : {0, -5}) {
        ASSERT_EQ(WriteRawGrayImage("a.raw", pixels.data(), length), 0);
        EXPECT_TRUE(fs::exists("a.raw"));
        EXPECT_EQ(fs::file_size("a.raw"), 0u) << length;
    }
}

TEST_F(RawWriters, TheColourWriterTakesThreeBytesAPixel) {
    const Bytes rgb{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(vexel::WriteRawRGBImage(nullptr, rgb.data(), 3), 1);
    EXPECT_EQ(vexel::WriteRawRGBImage("c.raw", nullptr, 3), 2);
    // The length counts pixels: 2 pixels write 6 bytes, and the last three values stay out of the
    // file.
    ASSERT_EQ(vexel::WriteRawRGBImage("c.raw", rgb.data(), 2), 0);
    EXPECT_EQ(readFile("c.raw"), Bytes(rgb.begin(), rgb.begin() + 6));
}

using DebugDump = InScratchFolder;

TEST_F(DebugDump, DriveRootNamesLandInTheCurrentFolderAndNothingIsWrittenWhenOff) {
    const Bytes pixels(12, 0x80);
    // A first argument of 0 turns dumping off; both 1 and 7 below turn it on.
    vexel::dumpGray(0, "c:\\off.raw", pixels.data(), 12);
    vexel::dumpRgb(0, "off-COL.raw", pixels.data(), 4);
    EXPECT_EQ(filesHere(), std::vector<std::string>{});

    vexel::dumpGray(1, vexel::formatDumpName("c:\\findtag_halfres-%dx%d.raw", 4, 3), pixels.data(),
                    12);
    vexel::dumpRgb(7, vexel::formatDumpName("oriented-COL_W%dxH%d.raw", 2, 2), pixels.data(), 4);
    vexel::dumpGray(1, "nowhere/x.raw", pixels.data(), 12);  // skipped silently
    EXPECT_EQ(filesHere(),
              (std::vector<std::string>{"findtag_halfres-4x3.raw", "oriented-COL_W2xH2.raw"}));
    EXPECT_EQ(readFile("findtag_halfres-4x3.raw"), pixels);
    EXPECT_EQ(fs::file_size("oriented-COL_W2xH2.raw"), 12u);
}

}  // namespace
