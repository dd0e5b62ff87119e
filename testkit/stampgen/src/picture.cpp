/*
 * Keeps a picture as rows of 8-bit pixels without gaps, one grey or three RGB bytes each, and
 * moves it to and from files. All drawing ends in set, which clips at the edges and converts to
 * grey where needed, so fill and paste do the same. Reading and writing report failures as
 * exceptions.
 */
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace stampgen {

namespace {

// Closes the file on every way out of the functions below, including a throw.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openFile(const std::filesystem::path& path, const char* mode) {
    File f(std::fopen(path.c_str(), mode));
    if (!f) throw std::runtime_error("cannot open " + path.string());
    return f;
}

// The weights add up to 1000, so equal components come back unchanged and grey pixels survive
// repeated copying. Cyan becomes 255 * 701 / 1000 = 178.
uint8_t greyOf(Rgb c) { return static_cast<uint8_t>((c.r * 299 + c.g * 587 + c.b * 114) / 1000); }

}  // namespace

Picture::Picture(int width, int height, int channels, Rgb fill)
    : width_(width), height_(height), channels_(channels) {
    if (width < 1 || height < 1 || (channels != 1 && channels != 3))
        throw std::invalid_argument("bad picture size");
    pixels_.resize(size_t(width) * height * channels);
    // The parameter named fill hides the method, hence the explicit this.
    this->fill(0, 0, width, height, fill);
}

// Points outside the picture are ignored, so shapes may overlap the edge.
void Picture::set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Widening y first keeps the product from being computed in int.
    uint8_t* p = &pixels_[(size_t(y) * width_ + x) * channels_];
    if (channels_ == 1) {
        p[0] = greyOf(c);
    } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
}

// x and y must lie inside the picture. A grey pixel returns three equal components.
Rgb Picture::at(int x, int y) const {
    const uint8_t* p = &pixels_.at((size_t(y) * width_ + x) * channels_);
    return channels_ == 1 ? Rgb{p[0], p[0], p[0]} : Rgb{p[0], p[1], p[2]};
}

// x1 and y1 are excluded. After clamping, a rectangle wholly outside leaves the loops empty.
void Picture::fill(int x0, int y0, int x1, int y1, Rgb c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) set(x, y, c);
}

void Picture::paste(const Picture& other, int x, int y) {
    for (int j = 0; j < other.height(); ++j)
        for (int i = 0; i < other.width(); ++i) set(x + i, y + j, other.at(i, j));
}

void writePng(const Picture& p, const std::filesystem::path& path) {
    File f = openFile(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) throw std::runtime_error("libpng initialisation failed");
    // libpng reports errors by jumping back to this point, so it has to be set before the first
    // call that can fail. The structures are freed by hand here; the file closes through its
    // owner.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path.string());
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, p.width(), p.height(), 8,
                 p.channels() == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const size_t stride = size_t(p.width()) * p.channels();
    for (int y = 0; y < p.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(p.pixels().data() + y * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void writePnm(const Picture& p, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw std::runtime_error("cannot open " + path.string());
    // P5 marks grey and P6 colour, with 255 as the highest value. The stored pixels already have
    // the order the format wants, so they follow in one write.
    out << (p.channels() == 1 ? "P5\n" : "P6\n") << p.width() << ' ' << p.height() << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.pixels().data()),
              static_cast<std::streamsize>(p.pixels().size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Picture readPng(const std::filesystem::path& path) {
    File f = openFile(path, "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) throw std::runtime_error("libpng initialisation failed");
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("cannot read " + path.string());
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    // These conversions have to be requested before png_read_update_info, so that the channel
    // count read below describes the converted rows, not those in the file.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_expand(png);
    png_set_palette_to_rgb(png);
    png_read_update_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const int channels = png_get_channels(png, info);
    // Picture holds only one or three channels. This throw does not pass through the jump handler,
    // so the structures are freed first.
    if (channels != 1 && channels != 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("unsupported PNG layout in " + path.string());
    }
    std::vector<uint8_t> rows(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        png_read_row(png, rows.data() + size_t(y) * width * channels, nullptr);
    // Frees the libpng structures before the Picture constructor runs, which can throw.
    png_destroy_read_struct(&png, &info, nullptr);
    Picture pic(width, height, channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = &rows[(size_t(y) * width + x) * channels];
            pic.set(x, y, channels == 1 ? Rgb{px[0], px[0], px[0]} : Rgb{px[0], px[1], px[2]});
        }
    return pic;
}

}  // namespace stampgen
