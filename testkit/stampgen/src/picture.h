#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace stampgen {

struct Rgb {
    uint8_t r, g, b;
};

inline constexpr Rgb kInk{0, 0, 0};
inline constexpr Rgb kPaper{255, 255, 255};

// An 8-bit picture, grey (1 channel) or RGB (3 channels), rows stored back to back.
class Picture {
  public:
    Picture() = default;
    Picture(int width, int height, int channels, Rgb fill = kPaper);

    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    void set(int x, int y, Rgb c);
    Rgb at(int x, int y) const;
    // Fills [x0, x1) x [y0, y1), clipped to the picture.
    void fill(int x0, int y0, int x1, int y1, Rgb c);
    // Copies `other` with its top-left corner at (x, y), clipped.
    void paste(const Picture& other, int x, int y);

  private:
    int width_ = 0;
    int height_ = 0;
    int channels_ = 1;
    std::vector<uint8_t> pixels_;
};

void writePng(const Picture& p, const std::filesystem::path& path);
// Binary PGM for grey pictures, PPM for RGB ones.
void writePnm(const Picture& p, const std::filesystem::path& path);
Picture readPng(const std::filesystem::path& path);

}  // namespace stampgen
