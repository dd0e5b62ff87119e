// Windows bitmap writing: a 40-byte info header, rows bottom-up, each padded to 4 bytes.
// Grey8 gets a 256-entry grey palette; Rgb24 and Bgra32 are stored as 24 and 32 bits.
#include "vexel/bitmap/ImageFiles.h"

namespace vexel::platform {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Works out the sizes first, then appends the headers, palette and rows strictly in file order,
// since nothing is patched afterwards.
std::vector<uint8_t> EncodeBmp(const Bitmap& picture) {
    const int bpp = BytesPerPixel(picture.Format());
    // Five Rgb24 pixels are 15 bytes, and (15 + 3) / 4 * 4 = 16.
    const uint64_t stride = (uint64_t(picture.Width()) * bpp + 3) / 4 * 4;
    const uint64_t paletteBytes = picture.Format() == PixelFormat::Grey8 ? 256 * 4 : 0;
    const uint64_t pixelOffset = 14 + 40 + paletteBytes;
    const uint64_t fileSize = pixelOffset + stride * picture.Height();
    // The header stores sizes in 32 bits. The pixel byte count is smaller than the file size, so
    // this one test covers both casts.
    if (fileSize > UINT32_MAX) throw BitmapError("BMP: picture too large for the format");

    std::vector<uint8_t> out;
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(fileSize));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(pixelOffset));
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(picture.Width()));
    // A positive height declares the rows bottom-up, so it must agree with the loop that writes
    // them from the last row to the first.
    Put32(out, static_cast<uint32_t>(picture.Height()));
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(bpp * 8));
    Put32(out, 0);  // uncompressed
    Put32(out, static_cast<uint32_t>(stride * picture.Height()));
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, paletteBytes ? 256 : 0);
    Put32(out, 0);
    // Entry i is the grey i, so Grey8 bytes can be written unchanged as palette indices.
    for (uint64_t i = 0; i < paletteBytes / 4; ++i) {
        const auto g = static_cast<uint8_t>(i);
        out.insert(out.end(), {g, g, g, 0});
    }
    for (int y = picture.Height() - 1; y >= 0; --y) {
        const auto row = picture.ScanLine(y);
        // Rgb24 has to be turned into the file's B, G, R order; Bgra32 already has it.
        if (picture.Format() == PixelFormat::Rgb24) {
            for (size_t x = 0; x < row.size(); x += 3)
                out.insert(out.end(), {row[x + 2], row[x + 1], row[x]});
        } else {
            out.insert(out.end(), row.begin(), row.end());
        }
        // Adds the 0 to 3 zero bytes that complete the stride.
        out.resize(out.size() + (stride - row.size()), 0);
    }
    return out;
}

}  // namespace vexel::platform
