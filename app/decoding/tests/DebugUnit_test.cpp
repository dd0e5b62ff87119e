/*
 * Checks the debug-file writers against real files in a temporary folder. The fixture has
 * InitDebugDir set DebugDir in the shared decoder state, and the save calls then take bare file
 * names. Bitmaps are read back through ImageMagick's identify and convert, so a mistake in the
 * writer cannot be hidden by a matching one in a reader.
 */
#include "DebugUnit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace vexel::decoding {
namespace {

namespace fs = std::filesystem;

class DebugFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("decoding_debug_" + std::to_string(getpid()));
        fs::remove_all(root_);
        InitDebugDir(root_ / "a" / "Test");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // Failure to start gives empty output, and the exit status is not looked at; a missing tool
    // therefore shows up as a failed comparison.
    if (!pipe) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

TEST_F(DebugFolder, FolderIsMadeWithItsParents) {
    EXPECT_TRUE(fs::is_directory(root_ / "a" / "Test"));
    EXPECT_EQ(decoderState().DebugDir, (root_ / "a" / "Test").string());
}

TEST_F(DebugFolder, BitmapReadsBackAsTheSameGreyLevels) {
    // Five columns: every row needs padding to four bytes.
    matrix_byte grey = MakeMatrix(3, 5, 0);
    // Levels wrap at 256: row 2, column 2 is 260 and is stored as 4.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) grey[r][c] = uint8_t(r * 100 + c * 30);
    const fs::path file = root_ / "a" / "Test" / "grey.bmp";
    { std::ofstream(file) << "an older file"; }
    EXPECT_TRUE(SaveMatrixBitmap(grey, 3, 5, "grey.bmp"));

    EXPECT_EQ(run("identify -format '%w %h' '" + file.string() + "'"), "5 3");
    std::ifstream in(file, std::ios::binary);
    const std::string header{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(header.size(), 30u);
    EXPECT_EQ(header[28], 8);  // bits per pixel
    // Raw grey output has one byte per pixel and no row padding, hence 3 x 5 = 15 bytes.
    const std::string pixels = run("convert '" + file.string() + "' -depth 8 gray:-");
    ASSERT_EQ(pixels.size(), 15u);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(uint8_t(pixels[r * 5 + c]), grey[r][c]) << r << c;
}

TEST_F(DebugFolder, BufferDumpWritesCountBytesAndFailsOutsideTheFolder) {
    const std::vector<uint8_t> values{1, 2, 3, 4, 5};
    SaveBufferToFile(values, 3, "Simboli.out");
    std::ifstream in(root_ / "a" / "Test" / "Simboli.out", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, std::string("\x01\x02\x03"));
    EXPECT_THROW(SaveBufferToFile(values, 6, "Simboli.out"), std::out_of_range);

    // This folder was never created, so opening the file has to fail.
    decoderState().DebugDir = (root_ / "missing").string();
    EXPECT_THROW(SaveBufferToFile(values, 1, "x.out"), std::system_error);
}

}  // namespace
}  // namespace vexel::decoding
