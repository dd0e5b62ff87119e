/*
 * Saves small raw pictures through the log folder's JPEG writer and reads the result back with
 * ImageMagick, so the file is judged by an independent decoder. Each test points the log at its
 * own folder and calls InitLog before saving.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "LogUtil.h"
#include "ScanImageLog.h"
#include "temp_folder.h"

namespace vexel::shell {
namespace {
namespace fs = std::filesystem;

// Width, height and colour space of a JPEG file as ImageMagick reads it.
std::string Identify(const fs::path& file) {
    const std::string command = "identify -format '%w %h %[colorspace]' '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // An empty result matches none of the expected texts, so a tool that cannot start fails the
    // test.
    if (!pipe) return {};
    char buffer[128] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    return std::string(buffer, n);
}

TEST(SaveScanImageToLogDir, WritesAJpegThatReplacesThePreviousOne) {
    testing::TempFolder folder;
    SetLogPath(folder.path());
    InitLog();

    std::vector<std::uint8_t> grey(40 * 30);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 7);
    SaveScanImageToLogDir({grey, 40, 30, 1});
    EXPECT_EQ(Identify(folder / "DecoderVexelScan.jpg"), "40 30 Gray");

    std::vector<std::uint8_t> rgb(16 * 8 * 3, 200);
    // Size and channel count both differ from the first picture, so a leftover file would be
    // noticed.
    SaveScanImageToLogDir({rgb, 16, 8, 3});
    EXPECT_EQ(Identify(folder / "DecoderVexelScan.jpg"), "16 8 sRGB");
}

TEST(SaveScanImageToLogDir, AnEmptyPictureOrAMissingFolderRaises) {
    testing::TempFolder folder;
    SetLogPath(folder.path());
    InitLog();
    std::vector<std::uint8_t> none;
    EXPECT_THROW(SaveScanImageToLogDir({none, 0, 0, 1}), std::invalid_argument);
    // A 4 by 4 picture with one channel needs 16 bytes, and only 10 are given.
    std::vector<std::uint8_t> shortRows(10);
    EXPECT_THROW(SaveScanImageToLogDir({shortRows, 4, 4, 1}), std::invalid_argument);
    // The pixels below are valid, so the missing folder is what raises.
    fs::remove_all(folder.path());
    std::vector<std::uint8_t> pixel(1);
    EXPECT_THROW(SaveScanImageToLogDir({pixel, 1, 1, 1}), std::system_error);
}

}  // namespace
}  // namespace vexel::shell
