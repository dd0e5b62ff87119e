// The command line: the sidecar must describe the picture it sits beside, and scan-sim
// must give the same bytes for the same seed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "picture.h"
#include "shapes.h"

namespace stampgen {
namespace {

namespace fs = std::filesystem;

// A stream from popen must be closed with pclose, which also waits for the child process.
// unique_ptr does not call the deleter for a null pointer, so a failed popen is harmless here.
struct PipeCloser {
    void operator()(FILE* f) const { pclose(f); }
};

// Collects standard output only. If the pipe cannot be opened the result is empty.
std::string output(const std::string& command) {
    std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    std::string text;
    // fgets stores at most 255 characters and a terminator, so a longer line arrives in pieces
    // that are joined again.
    std::array<char, 256> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe.get())) text += buf.data();
    return text;
}

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened reads
// as an empty string.
std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a directory of its own with a payload in it, and removes both afterwards.
class Tools : public testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs and different tests apart.
        dir_ = fs::temp_directory_path() /
               ("stampgen-tools-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // The payload: the tool's own help text.
        payload_ = dir_ / "payload.txt";
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // payload.
        ASSERT_EQ(std::system(("'" + std::string(STAMPGEN_BINARY) + "' --help > '" +
                               payload_.string() + "'")
                                  .c_str()),
                  0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Returns the status from std::system, not a plain exit code, so callers compare it only with
    // 0. Arguments pass through a shell, and paths in them need their own quotes.
    int stampgen(const std::string& args) {
        return std::system(("'" + std::string(STAMPGEN_BINARY) + "' --payload '" +
                            payload_.string() + "' " + args + " > /dev/null")
                               .c_str());
    }

    fs::path dir_;
    fs::path payload_;
};

// Header symbols carry 2 bits, so only the first four shapes are candidates; any other ink gives
// -1.
int headerSymbolAt(const Picture& p, int x, int y, int ppu) {
    for (int v = 0; v < 4; ++v) {
        bool same = true;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                const bool ink = p.at(x + c * ppu + ppu / 2, y + r * ppu + ppu / 2).g == 0;
                same = same && ink == kShapeQuadrants[v].ink[r][c];
            }
        if (same) return v;
    }
    return -1;
}

TEST_F(Tools, SidecarDescribesThePicture) {
    const fs::path out = dir_ / "stamp.png";
    ASSERT_EQ(stampgen("--header-type 6 --code-type 0 --customer 1234 --application 195 "
                       "--compression zlib --px-per-unit 3 --out '" +
                       out.string() + "'"),
              0);
    const auto j = nlohmann::json::parse(bytesOf(dir_ / "stamp.json"));

    // sha256sum prints 64 hex digits and then the file name, which substr cuts off.
    const std::string digest = output("sha256sum '" + payload_.string() + "'").substr(0, 64);
    EXPECT_EQ(j["payload"]["source_sha256"], digest);
    EXPECT_EQ(j["payload"]["source_length"], fs::file_size(payload_));
    EXPECT_EQ(j["header"]["customer_code"], 1234);
    EXPECT_EQ(j["header"]["application_code"], 195);
    EXPECT_EQ(j["header"]["code_type"], 0);

    const Picture p = readPng(out);
    EXPECT_EQ(j["picture"]["width"], p.width());
    EXPECT_EQ(j["picture"]["height"], p.height());
    const int x = j["symbol"]["x"], y = j["symbol"]["y"];
    const int ppu = j["picture"]["pixels_per_unit"];
    EXPECT_EQ(ppu, 3);

    // The first 48 header symbols (12 bytes) of the top row are the header bytes.
    std::vector<int> bytes(12, 0);
    for (int k = 0; k < 48; ++k) {
        const int v = headerSymbolAt(p, x + (9 + 4 * k) * ppu, y + 9 * ppu, ppu);
        // Must come before the shift: a -1 would set every higher bit of the byte.
        ASSERT_GE(v, 0);
        // Puts four symbols back into one byte, lowest bits first: 2, 0, 1, 3 give 2 + 0 + 16 +
        // 192 = 210.
        bytes[k / 4] |= v << (2 * (k % 4));
    }
    EXPECT_EQ(j["header"]["bytes"].get<std::vector<int>>(), bytes);
    // The customer code sits in bytes 2 and 3.
    EXPECT_EQ(bytes[2] | (bytes[3] & 0xF) << 8, 1234);
}

TEST_F(Tools, PartsGetNumberedPicturesAndSidecars) {
    const fs::path out = dir_ / "doc.pgm";
    ASSERT_EQ(stampgen("--header-type 0 --parts 2 --compression none --out '" + out.string() + "'"),
              0);
    for (int i = 1; i <= 2; ++i) {
        // File names count from 1, while the index in the sidecar counts from 0.
        const auto j =
            nlohmann::json::parse(bytesOf(dir_ / ("doc-" + std::to_string(i) + ".json")));
        EXPECT_EQ(j["part"]["index"], i - 1);
        EXPECT_EQ(j["part"]["count"], 2);
        EXPECT_TRUE(j["header"]["multi_stamp"].get<bool>());
        // P5 is the signature of a binary PGM file, so the extension of --out must have selected
        // the format.
        EXPECT_EQ(bytesOf(dir_ / ("doc-" + std::to_string(i) + ".pgm")).substr(0, 2), "P5");
    }
}

// All the calls share one output path, so the last check shows that none of them left a picture
// behind.
TEST_F(Tools, RefusesWhatNoReaderTakes) {
    const std::string out = " --out '" + (dir_ / "x.png").string() + "'";
    EXPECT_NE(stampgen("--header-type 6 --code-type 5" + out), 0);
    EXPECT_NE(stampgen("--header-type 1 --compression none" + out), 0);
    EXPECT_NE(stampgen("--header-type 2 --block-length-index 0" + out), 0);
    EXPECT_NE(stampgen("--layout generated --code-type 7" + out), 0);
    EXPECT_NE(stampgen("--cols 100" + out), 0);
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

TEST_F(Tools, ScanSimIsDeterministicForASeed) {
    const fs::path clean = dir_ / "clean.png";
    ASSERT_EQ(stampgen("--out '" + clean.string() + "'"), 0);
    // Ends after the quoted input path, so that each call adds only its output file and options.
    const std::string sim = std::string("'") + SCAN_SIM_SCRIPT + "' '" + clean.string() + "' ";
    const std::string args =
        " --seed 11 --scale 120 --rotate 2.5 --perspective 5 --blur 0.7 "
        "--noise 6 --jpeg 75 --grey > /dev/null";
    ASSERT_EQ(std::system((sim + "'" + (dir_ / "a.png").string() + "'" + args).c_str()), 0);
    ASSERT_EQ(std::system((sim + "'" + (dir_ / "b.png").string() + "'" + args).c_str()), 0);
    // Differs from the first two runs in the seed alone. Without this run, a script that ignored
    // its seed would pass as deterministic.
    ASSERT_EQ(std::system((sim + "'" + (dir_ / "c.png").string() + "'" +
                           " --seed 12 --scale 120 --rotate 2.5 --perspective 5 --blur 0.7 "
                           "--noise 6 --jpeg 75 --grey > /dev/null")
                              .c_str()),
              0);
    EXPECT_EQ(bytesOf(dir_ / "a.png"), bytesOf(dir_ / "b.png"));
    EXPECT_NE(bytesOf(dir_ / "a.png"), bytesOf(dir_ / "c.png"));

    // A quarter turn must swap width and height exactly, with no added border.
    ASSERT_EQ(std::system((sim + "'" + (dir_ / "r.png").string() + "' --rotate 90").c_str()), 0);
    const Picture in = readPng(clean), turned = readPng(dir_ / "r.png");
    EXPECT_EQ(turned.width(), in.height());
    EXPECT_EQ(turned.height(), in.width());
}

}  // namespace
}  // namespace stampgen
