// The library frame: version text and the whole-stream readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tarnelle.h"
#include "test_support.h"

namespace {

using tarnelle_test::pki;

TEST(Frame, VersionTextIsNineBytes) {
    char buf[12];
    // The filler makes each written byte visible: eight digits and the terminating zero replace
    // nine of the twelve, and the last three must still be 'x'.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(GetVersionWin(buf), buf);
    EXPECT_EQ(std::memcmp(buf, "20090617\0xxx", sizeof buf), 0);
    EXPECT_EQ(GetVersionWin(nullptr), nullptr);
    EXPECT_EQ(DllMain(nullptr, 1, nullptr), 1);
    EXPECT_EQ(DllRegisterServer(), 0);
}

TEST(RamFileContent, ReadsWholeFilesAndReportsWhyNot) {
    char* buf = nullptr;
    int len = -1;
    EXPECT_EQ(kx_ram_filecontent_fn(pki("content.txt").c_str(), &buf, &len), 0);
    // Keeps the first buffer releasable while buf is reused as the output of the failing calls
    // below.
    std::unique_ptr<char, decltype(&std::free)> owned(buf, &std::free);
    const auto expected = tarnelle_test::readBytes(pki("content.txt"));
    ASSERT_EQ(len, static_cast<int>(expected.size()));
    EXPECT_EQ(std::memcmp(buf, expected.data(), expected.size()), 0);

    char* empty = nullptr;
    // An empty file is a success of length 0, not an error. The pointer is not checked, and free
    // accepts null as well.
    EXPECT_EQ(kx_ram_filecontent_fn(pki("empty.bin").c_str(), &empty, &len), 0);
    EXPECT_EQ(len, 0);
    std::free(empty);

    EXPECT_EQ(kx_ram_filecontent_fn(pki("no-such-file").c_str(), &buf, &len), -2);
    EXPECT_EQ(kx_ram_filecontent_fn(nullptr, &buf, &len), -2);
    EXPECT_EQ(kx_ram_filecontent_fn(pki("content.txt").c_str(), nullptr, &len), -1);
    // A null stream gives -1, while a null path above gives -2 like a file that does not exist.
    EXPECT_EQ(kx_ram_filecontent(nullptr, &buf, &len, 1), -1);
}

TEST(RamFileContent, ShortReadFromAStreamAlreadyAdvanced) {
    FILE* stream = std::fopen(pki("content.txt").c_str(), "rb");
    ASSERT_TRUE(stream);
    std::fgetc(stream);  // one byte fewer left than the file status says
    char* buf = nullptr;
    int len = 0;
    // The reader expects the full file size but gets one byte less, which is -5, and no partial
    // buffer is handed out.
    EXPECT_EQ(kx_ram_filecontent(stream, &buf, &len, 1), -5);
    EXPECT_EQ(buf, nullptr);
    std::fclose(stream);
}

}  // namespace
