// The tag search on stamps rendered by the test kit (and passed through its scanner
// simulation), placed on an A4 page at 300 dpi among lines of text-like blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "tag_test_pages.h"
#include "vexeldec.h"

#ifdef VEXEL_STAMPGEN

namespace {

namespace fs = std::filesystem;
using vexel::test::Page;

// The kit programs run as separate processes and exchange pictures as files, so every test works
// in a folder of its own: SetUp makes it with the payload, render and scan add their pictures, and
// TearDown deletes it with everything inside.
class KitPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time from overwriting
        // each other's stamp.pgm.
        dir_ = fs::temp_directory_path() /
               ("taglocate-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // mt19937 gives the same sequence for the same seed on every platform, so the stamp
        // carries the same 1200 bytes in each run.
        std::mt19937 rng(2024);
        std::ofstream payload(dir_ / "payload.bin", std::ios::binary);
        for (int i = 0; i < 1200; ++i) payload.put(static_cast<char>(rng() & 0xFF));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Renders the stamp on an A4 page; returns the page and the symbol's outer corners.
    Page render(int pixelsPerUnit, int x, int y, std::array<int, 4>* symbol) {
        const fs::path out = dir_ / "stamp.pgm";
        const std::string command = std::string(VEXEL_STAMPGEN) + " --payload '" +
                                    (dir_ / "payload.bin").string() + "' --out '" + out.string() +
                                    "' --px-per-unit " + std::to_string(pixelsPerUnit) +
                                    " --page " + std::to_string(x) + "," + std::to_string(y);
        // ASSERT needs a function returning void, so a failed command is only recorded here and
        // the steps after it still run.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        // The sidecar tells where the symbol landed on the page. Two opposite corners, the first
        // and the third, are enough for left, top, right and bottom of an upright symbol.
        const nlohmann::json sidecar = nlohmann::json::parse(std::ifstream(dir_ / "stamp.json"));
        const auto& corners = sidecar["symbol"]["corners"];
        *symbol = {corners[0][0], corners[0][1], corners[2][0], corners[2][1]};
        return readPgm(out);
    }

    Page scan(const Page& page, const std::string& options) {
        const fs::path in = dir_ / "page.pgm", out = dir_ / "scanned.pgm";
        writePgm(page, in);
        const std::string command = std::string(VEXEL_SCAN_SIM) + " '" + in.string() + "' '" +
                                    out.string() + "' --grey " + options;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return readPgm(out);
    }

    static Page readPgm(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int cols = 0, rows = 0, maxValue = 0;
        in >> magic >> cols >> rows >> maxValue;
        // One whitespace byte ends the header. Taking just that byte matters because the first
        // pixels may themselves have whitespace values.
        in.get();
        Page page{rows, cols, std::vector<uint8_t>(static_cast<size_t>(rows) * cols)};
        in.read(reinterpret_cast<char*>(page.pixels.data()), page.pixels.size());
        EXPECT_EQ(magic, "P5");
        // A file with fewer pixels than its header announces makes read set the fail bit, which
        // this check reports.
        EXPECT_TRUE(in.good()) << path;
        return page;
    }

    static void writePgm(const Page& page, const fs::path& path) {
        std::ofstream out(path, std::ios::binary);
        out << "P5\n" << page.cols << " " << page.rows << "\n255\n";
        out.write(reinterpret_cast<const char*>(page.pixels.data()), page.pixels.size());
    }

    fs::path dir_;
};

struct Found {
    int result, sampling;
    float angle;
    int left, top, right, bottom;
};

Found findTag(const Page& page) {
    Found f{};
    // Mode 1 means one grey byte per pixel, and the 0 after it leaves the debug dumps off. Rows
    // come before columns.
    f.result = ZJ_FindTag(page.pixels.data(), page.rows, page.cols, 1, 0, &f.sampling, &f.angle,
                          &f.left, &f.top, &f.right, &f.bottom);
    return f;
}

TEST_F(KitPictures, PrintedStampsAtTwoThreeAndFourPixelsPerUnit) {
    struct Case {
        int pixelsPerUnit, x, y;
    };
    for (const Case& c :
         {Case{2, 300, 500}, Case{2, 1101, 2401}, Case{3, 301, 1200}, Case{4, 100, 500}}) {
        std::array<int, 4> symbol;
        Page page = render(c.pixelsPerUnit, c.x, c.y, &symbol);
        ASSERT_EQ(page.rows, 3508);
        ASSERT_EQ(page.cols, 2480);
        // The stamp is already on the page and clutter overwrites pixels, so the symbol and 40
        // pixels around it are left out.
        vexel::test::addTextClutter(page, 5, symbol[0] - 40, symbol[1] - 40, symbol[2] + 40,
                                    symbol[3] + 40);
        const Found f = findTag(page);
        ASSERT_EQ(f.result, 0) << c.pixelsPerUnit << " at " << c.x << "," << c.y;
        EXPECT_EQ(f.sampling, c.pixelsPerUnit);
        EXPECT_EQ(f.angle, 0.0f);
        // The box holds the symbol with a margin of about ten reduced pixels.
        const int slack = 16 * c.pixelsPerUnit;
        // Each edge is held from both sides: at 2 pixels per unit the left edge may lie 0 to 32
        // pixels outside the symbol, where about 20 are expected.
        EXPECT_LE(f.left, symbol[0]);
        EXPECT_GE(f.left, symbol[0] - slack);
        EXPECT_LE(f.top, symbol[1]);
        EXPECT_GE(f.top, symbol[1] - slack);
        EXPECT_GE(f.right, symbol[2]);
        EXPECT_LE(f.right, symbol[2] + slack);
        EXPECT_GE(f.bottom, symbol[3]);
        EXPECT_LE(f.bottom, symbol[3] + slack);
    }
}

TEST_F(KitPictures, ScannedPageTurnedByASmallAngle) {
    std::array<int, 4> symbol;
    Page page = render(2, 500, 900, &symbol);
    // The clutter goes on before the scan, so text and stamp turn together and the gap between
    // them stays.
    vexel::test::addTextClutter(page, 9, symbol[0] - 60, symbol[1] - 60, symbol[2] + 60,
                                symbol[3] + 60);
    for (double degrees : {-2.0}) {
        const Page scanned =
            scan(page, "--rotate " + std::to_string(degrees) + " --blur 0.6 --noise 3 --seed 4");
        const Found f = findTag(scanned);
        ASSERT_EQ(f.result, 0) << degrees;
        EXPECT_EQ(f.sampling, 2);
        const double radians = degrees * M_PI / 180;
        EXPECT_NEAR(f.angle, radians, 0.01);
        // The box is that of the turned symbol.
        const double w = symbol[2] - symbol[0], h = symbol[3] - symbol[1];
        // Bounding box of a turned rectangle: 800 by 240 pixels at 2 degrees becomes about 799.5 +
        // 8.4 = 808 wide and 239.9 + 27.9 = 268 high. The sine needs abs because the angle is
        // negative.
        const double turnedWidth = w * std::cos(radians) + h * std::abs(std::sin(radians));
        const double turnedHeight = h * std::cos(radians) + w * std::abs(std::sin(radians));
        // Turning the page moves the symbol, so the size of the box is compared and not its place.
        // The 40 is the margin of ten reduced pixels, 20 page pixels at sampling 2, on both sides.
        EXPECT_NEAR(f.right - f.left, turnedWidth + 40, 24) << degrees;
        EXPECT_NEAR(f.bottom - f.top, turnedHeight + 40, 24) << degrees;
    }
}

}  // namespace

#endif
