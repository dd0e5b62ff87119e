// Stamps rendered by the test kit and passed through its scanner simulation, for the marker
// search tests: cut-out pictures (the symbol with its quiet zone), grey or RGB.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace vexel::test {

// The samples are stored row by row without padding, so pixels holds rows * cols * channels bytes;
// with 3 channels the three bytes of a pixel lie side by side.
struct Picture {
    int rows = 0;
    int cols = 0;
    int channels = 1;
    std::vector<uint8_t> pixels;
};

struct RenderedStamp {
    Picture picture;
    std::array<std::array<int, 2>, 4> corners{};  // outer symbol corners, TL TR BR BL
    int widthUnits = 0;
    int heightUnits = 0;
};

#ifdef VEXEL_STAMPGEN

// Each kit owns one temporary directory through which pictures and options pass to the two
// command-line tools. It must be created inside a running test, because gtest has no current test
// info outside one. Copying is ruled out since the destructor of either copy would delete the
// directory of the other.
class StampKit {
  public:
    StampKit() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's names keep tests that run side by side out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() /
               ("markers-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                info->name());
        std::filesystem::create_directories(dir_);
        // A fixed seed makes the payload the same 1200 bytes on every run.
        std::mt19937 rng(77);
        // The stream is local, so it is flushed and closed when the constructor ends, before
        // render hands the file to the generator.
        std::ofstream payload(dir_ / "payload.bin", std::ios::binary);
        for (int i = 0; i < 1200; ++i) payload.put(static_cast<char>(rng() & 0xFF));
    }
    ~StampKit() { std::filesystem::remove_all(dir_); }
    StampKit(const StampKit&) = delete;
    StampKit& operator=(const StampKit&) = delete;

    // extra: further stampgen options (code type, scale crosses).
    RenderedStamp render(int pixelsPerUnit, const std::string& extra = "", bool colour = false) {
        // The flag only picks the output's file name. The channel count comes later from the
        // header that read finds.
        const auto out = dir_ / (colour ? "stamp.ppm" : "stamp.pgm");
        const std::string command = std::string(VEXEL_STAMPGEN) + " --payload '" +
                                    (dir_ / "payload.bin").string() + "' --out '" + out.string() +
                                    "' --px-per-unit " + std::to_string(pixelsPerUnit) + " " +
                                    extra + " > /dev/null";
        // An ASSERT macro cannot be used in a function that returns a value, so a failed command
        // is recorded and the function goes on.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        RenderedStamp stamp;
        // The description has the same name for grey and colour renders, so it must be read before
        // the next render.
        const nlohmann::json sidecar = nlohmann::json::parse(std::ifstream(dir_ / "stamp.json"));
        const auto& symbol = sidecar["symbol"];
        for (int k = 0; k < 4; ++k)
            stamp.corners[k] = {symbol["corners"][k][0], symbol["corners"][k][1]};
        stamp.widthUnits = symbol["width_units"];
        stamp.heightUnits = symbol["height_units"];
        stamp.picture = read(out);
        return stamp;
    }

    // Runs scan-sim with the options on the picture.
    Picture scan(const Picture& picture, const std::string& options) {
        const bool colour = picture.channels == 3;
        const auto in = dir_ / (colour ? "in.ppm" : "in.pgm");
        const auto out = dir_ / (colour ? "scanned.ppm" : "scanned.pgm");
        write(picture, in);
        // The paths are quoted but the options are not, so one string can carry several switches.
        const std::string command = std::string(VEXEL_SCAN_SIM) + " '" + in.string() + "' '" +
                                    out.string() + "' " + options + (colour ? "" : " --grey");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read(out);
    }

  private:
    static Picture read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        Picture picture;
        int maxValue = 0;
        in >> magic >> picture.cols >> picture.rows >> maxValue;
        // Exactly one whitespace byte separates the header from the samples. Left unread, it would
        // shift every pixel by one byte.
        in.get();
        picture.channels = magic == "P6" ? 3 : 1;
        picture.pixels.resize(static_cast<size_t>(picture.rows) * picture.cols * picture.channels);
        in.read(reinterpret_cast<char*>(picture.pixels.data()), picture.pixels.size());
        // Reading exactly the expected count leaves the stream good, while a short or absent file
        // does not.
        EXPECT_TRUE(in.good()) << path;
        return picture;
    }

    static void write(const Picture& picture, const std::filesystem::path& path) {
        std::ofstream out(path, std::ios::binary);
        // The maximum value 255 means one byte per sample, which is what read expects back.
        out << (picture.channels == 3 ? "P6\n" : "P5\n") << picture.cols << " " << picture.rows
            << "\n255\n";
        out.write(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size());
    }

    std::filesystem::path dir_;
};

#endif

}  // namespace vexel::test
