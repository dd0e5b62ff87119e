// Runs ImageMagick's `convert` on grey images written as binary PGM files, for the tests that
// use it as a peer. Only operations whose meaning matches ours exactly are asked of it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vexel::test {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

inline bool convertAvailable() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// Test cases run as processes of their own side by side: each names its files by its pid.
inline std::filesystem::path peerFile(const std::string& name) {
    return std::filesystem::path(testing::TempDir()) /
           ("vexel_peer_" + std::to_string(getpid()) + "_" + name);
}

inline void writePgm(const std::filesystem::path& path, const GreyImage& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()),
              static_cast<std::streamsize>(image.pixels.size()));
}

inline std::optional<GreyImage> readPgm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    GreyImage image;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    if (!in || magic != "P5" || maxValue != 255) return std::nullopt;
    in.get();
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()),
            static_cast<std::streamsize>(image.pixels.size()));
    if (!in) return std::nullopt;
    return image;
}

// `convert in.pgm <arguments> out.pgm`, the result read back.
inline std::optional<GreyImage> convertGrey(const GreyImage& image, const std::string& arguments) {
    const auto in = peerFile("in.pgm"), out = peerFile("out.pgm");
    writePgm(in, image);
    const std::string command =
        "convert '" + in.string() + "' " + arguments + " -depth 8 'pgm:" + out.string() + "'";
    const bool ran = std::system(command.c_str()) == 0;
    auto result = ran ? readPgm(out) : std::nullopt;
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return result;
}

// `convert in.pgm -format %c histogram:info:-`: "count: (v,v,v) #hex gray(v)" per value.
inline std::optional<std::vector<uint32_t>> convertHistogram(const GreyImage& image) {
    const auto in = peerFile("hist.pgm"), out = peerFile("hist.txt");
    writePgm(in, image);
    const std::string command =
        "convert '" + in.string() + "' -format %c histogram:info:- > '" + out.string() + "'";
    const bool ran = std::system(command.c_str()) == 0;
    std::filesystem::remove(in);
    if (!ran) return std::nullopt;
    std::vector<uint32_t> counts(256, 0);
    std::ifstream text(out);
    struct RemoveOnExit {
        std::filesystem::path path;
        ~RemoveOnExit() { std::filesystem::remove(path); }
    } removeText{out};
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        uint32_t count = 0;
        char colon = 0, paren = 0;
        int value = -1;
        if (!(fields >> count >> colon >> paren >> value) || value < 0 || value > 255) {
            return std::nullopt;
        }
        counts[value] = count;
    }
    return counts;
}

}  // namespace vexel::test
