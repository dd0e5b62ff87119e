// Test pictures made at test time: a scratch folder, known source pictures written as PNM and
// turned into every file format by ImageMagick's convert.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform::testing {

class FixtureFolder {
  public:
    FixtureFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vexel-bitmap-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~FixtureFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes picture (Grey8 as P5, otherwise P6) as name and returns its path.
    std::filesystem::path WritePnm(const std::string& name, const Bitmap& picture) const {
        const auto file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        const bool grey = picture.Format() == PixelFormat::Grey8;
        out << (grey ? "P5\n" : "P6\n") << picture.Width() << ' ' << picture.Height() << "\n255\n";
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const Rgb c = picture.PixelAt(x, y);
                if (grey) {
                    out.put(static_cast<char>(c.r));
                } else {
                    out.put(static_cast<char>(c.r))
                        .put(static_cast<char>(c.g))
                        .put(static_cast<char>(c.b));
                }
            }
        }
        if (!out) throw std::runtime_error("cannot write " + file.string());
        return file;
    }

    // convert <source> <options> <output>, where output may carry a coder prefix ("BMP3:x.bmp");
    // returns the path of the file made.
    std::filesystem::path Convert(const std::filesystem::path& source, const std::string& options,
                                  const std::string& output) const {
        const auto colon = output.find(':');
        const std::string name = colon == std::string::npos ? output : output.substr(colon + 1);
        const std::string prefix = colon == std::string::npos ? "" : output.substr(0, colon + 1);
        const auto target = path_ / name;
        const std::string command =
            "convert '" + source.string() + "' " + options + " '" + prefix + target.string() + "'";
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(target)) {
            throw std::runtime_error("convert failed: " + command);
        }
        return target;
    }

  private:
    std::filesystem::path path_;
};

// Reads a whole file.
inline std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A 7 x 5 picture (odd width, so BMP rows carry padding) of 35 different colours.
inline Bitmap DistinctColours() {
    Bitmap picture(7, 5, PixelFormat::Rgb24);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            picture.SetPixel(x, y,
                             {static_cast<uint8_t>(x * 40 + 5), static_cast<uint8_t>(y * 60 + 3),
                              static_cast<uint8_t>((x * 7 + y * 31) * 5 % 256)});
        }
    }
    return picture;
}

// The same layout in 35 different greys.
inline Bitmap DistinctGreys() {
    Bitmap picture(7, 5, PixelFormat::Grey8);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const auto g = static_cast<uint8_t>((y * 7 + x) * 7 + 3);
            picture.SetPixel(x, y, {g, g, g});
        }
    }
    return picture;
}

// A smooth colour picture that lossy coding keeps close.
inline Bitmap SmoothColours(int width = 48, int height = 32) {
    Bitmap picture(width, height, PixelFormat::Rgb24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.SetPixel(x, y,
                             {static_cast<uint8_t>(40 + x * 3), static_cast<uint8_t>(200 - y * 4),
                              static_cast<uint8_t>(90 + (x + y))});
        }
    }
    return picture;
}

// Largest channel difference between two pictures of the same size (any formats).
inline int MaxDifference(const Bitmap& a, const Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 1000;
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const Rgb p = a.PixelAt(x, y), q = b.PixelAt(x, y);
            worst =
                std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    }
    return worst;
}

}  // namespace vexel::platform::testing
