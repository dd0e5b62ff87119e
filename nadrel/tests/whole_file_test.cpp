/*
 * Checks reading a file or an open stream completely into memory, and the separate code for each
 * way it can fail. The tests create their own files beside the PKI folder and remove them
 * afterwards.
 */
#include "whole_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string scratchFile(const std::string& name) {
    return (std::filesystem::path(NADREL_PKI_DIR).parent_path() / ("whole-file-" + name)).string();
}

TEST(WholeFile, ReadsTheWholeFile) {
    const std::string path = scratchFile("three");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fputs("abc", out);
    std::fclose(out);
    nadrel::Bytes bytes;
    EXPECT_EQ(nadrel::readFileToRam(path.c_str(), bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");

    // Opening for writing and closing at once empties the file.
    std::fclose(std::fopen(path.c_str(), "wb"));
    // Old content in the buffer shows that reading an empty file clears it.
    bytes.assign(5, 1);
    EXPECT_EQ(nadrel::readFileToRam(path.c_str(), bytes), 0);
    EXPECT_TRUE(bytes.empty());
    std::filesystem::remove(path);

    EXPECT_EQ(nadrel::readFileToRam(scratchFile("missing").c_str(), bytes), 7);
    EXPECT_EQ(nadrel::readFileToRam(nullptr, bytes), 7);
}

TEST(WholeFile, StreamFailures) {
    nadrel::Bytes bytes;
    EXPECT_EQ(nadrel::readStreamToRam(nullptr, bytes), -1);

    char text[] = "in memory";
    std::FILE* memory = fmemopen(text, sizeof text, "rb");  // no descriptor
    EXPECT_EQ(nadrel::readStreamToRam(memory, bytes), -2);
    std::fclose(memory);

    // A sparse file above INT_MAX bytes is refused, not read.
    const std::string path = scratchFile("huge");
    std::FILE* huge = std::fopen(path.c_str(), "w+b");
    // The cast comes before the addition, since INT_MAX + 1 would overflow an int.
    ASSERT_EQ(ftruncate(fileno(huge), off_t(INT_MAX) + 1), 0);
    EXPECT_EQ(nadrel::readStreamToRam(huge, bytes), -3);
    std::fclose(huge);
    std::filesystem::remove(path);

    // The size comes from the status record: a stream already read part way comes up short.
    const std::string partial = scratchFile("partial");
    std::FILE* file = std::fopen(partial.c_str(), "w+b");
    std::fputs("0123456789", file);
    // Flushed so that the status record shows all 10 bytes.
    std::fflush(file);
    std::fseek(file, 4, SEEK_SET);
    // Ten bytes are expected but only six remain after offset 4, hence the code for a short read.
    EXPECT_EQ(nadrel::readStreamToRam(file, bytes), -5);
    std::fclose(file);
    std::filesystem::remove(partial);
}

}  // namespace
