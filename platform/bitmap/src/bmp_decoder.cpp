// Windows bitmap files: core (12-byte) and info (40 to 124-byte) headers; 1, 4 and 8 bits with
// a palette, 16, 24 and 32 bits, uncompressed, with bit fields, or 8-bit run-length coded.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "byte_reader.h"
#include "decoders.h"
#include "size_check.h"

namespace vexel::platform::detail {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kBitFields = 3, kAlphaBitFields = 6;

// Sizes are kept in 64 bits so that negating the lowest 32-bit height, or adding to the pixel
// offset, cannot overflow.
struct BmpHeader {
    uint64_t pixelOffset = 0;
    uint32_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // positive: rows stored bottom-up
    unsigned bits = 0;
    uint32_t compression = kRgb;
    uint32_t coloursUsed = 0;
};

BmpHeader ReadHeader(const ByteReader& in) {
    if (in.U8(0) != 'B' || in.U8(1) != 'M') throw BitmapError("BMP: no signature");
    BmpHeader h;
    h.pixelOffset = in.U32(10);
    h.infoSize = in.U32(14);
    // The 12-byte header has unsigned 16-bit sides and no compression or colour count, so those
    // two fields keep their defaults and its rows are bottom-up.
    if (h.infoSize == 12) {
        h.width = in.U16(18);
        h.height = in.U16(20);
        h.bits = in.U16(24);
    } else if (h.infoSize >= 40 && h.infoSize <= 124) {
        h.width = in.I32(18);
        h.height = in.I32(22);
        h.bits = in.U16(28);
        h.compression = in.U32(30);
        h.coloursUsed = in.U32(46);
    } else {
        throw BitmapError("BMP: unknown header size " + std::to_string(h.infoSize));
    }
    // Besides refusing empty pictures, this guarantees at least one row, which DecodeBmp needs
    // when it subtracts one from the row count.
    if (h.width <= 0 || h.height == 0) throw BitmapError("BMP: empty picture");
    CheckPictureSize(h.width, h.height < 0 ? -h.height : h.height);
    return h;
}

// Called for 1, 4 or 8 bits only, so the capacity is 2, 16 or 256. A colour count of zero or above
// the capacity means a full palette; a smaller one is taken as it stands, and pixels beyond it are
// left to FromPaletteIndices. The entries follow the info header directly and are stored B, G, R,
// with a fourth byte unless the header is the 12-byte one.
std::vector<Rgb> ReadPalette(const ByteReader& in, const BmpHeader& h) {
    const uint64_t capacity = uint64_t{1} << h.bits;
    const uint64_t count =
        (h.coloursUsed == 0 || h.coloursUsed > capacity) ? capacity : h.coloursUsed;
    const uint64_t entrySize = h.infoSize == 12 ? 3 : 4;
    const auto bytes = in.Bytes(14 + uint64_t{h.infoSize}, count * entrySize);
    std::vector<Rgb> palette(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = &bytes[i * entrySize];
        palette[i] = {e[2], e[1], e[0]};
    }
    return palette;
}

// One channel of a bit-field pixel, scaled to 0-255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    // For the mask 0x03E0 the shift is 5 and max is 31. A zero mask returns early and leaves max
    // at 0, which Of takes as a missing channel.
    explicit Channel(uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    uint8_t Of(uint32_t pixel, uint8_t absent) const {
        if (max == 0) return absent;
        const uint64_t v = (pixel & mask) >> shift;
        // Rounds to nearest in 64 bits, as a wide mask times 255 would overflow 32. With max 31, a
        // value of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255. The masked value cannot
        // exceed max, so the result fits a byte.
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

Bitmap ReadIndexed(const ByteReader& in, const BmpHeader& h, uint64_t stride, bool topDown) {
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(topDown ? -h.height : h.height);
    const std::vector<Rgb> palette = ReadPalette(in, h);
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    const unsigned perByte = 8 / h.bits;
    const unsigned valueMask = (1u << h.bits) - 1;
    for (int row = 0; row < height; ++row) {
        const auto bytes =
            in.Bytes(h.pixelOffset + row * stride, (uint64_t(width) * h.bits + 7) / 8);
        // Bottom-up files store the last row first: with height 3, stored row 0 goes to picture
        // row 2.
        uint8_t* out = &indices[static_cast<size_t>(topDown ? row : height - 1 - row) * width];
        for (int x = 0; x < width; ++x) {
            const unsigned slot = x % perByte;
            // The leftmost pixel sits in the highest bits. At 4 bits, slot 0 shifts by 4 and slot
            // 1 by 0; at 8 bits the shift is 0 and the mask keeps the whole byte.
            out[x] = (bytes[x / perByte] >> (8 - h.bits * (slot + 1))) & valueMask;
        }
    }
    return FromPaletteIndices(width, height, indices, palette);
}

// Run-length coded 8-bit rows, always stored bottom-up; pixels not reached keep index 0.
Bitmap ReadRunLength(const ByteReader& in, const BmpHeader& h) {
    if (h.height < 0) throw BitmapError("BMP: run-length picture stored top-down");
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    const std::vector<Rgb> palette = ReadPalette(in, h);
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    int64_t x = 0, row = 0;
    // Pixels outside the picture are dropped, but x still advances. A run does not wrap into the
    // next row; only the codes below change the row.
    auto put = [&](uint8_t index) {
        if (x < width && row < height)
            indices[static_cast<size_t>(height - 1 - row) * width + x] = index;
        ++x;
    };
    uint64_t at = h.pixelOffset;
    // Each turn consumes at least two bytes and the reader throws at the end of the data, so the
    // loop ends on any input.
    while (true) {
        const uint8_t count = in.U8(at), value = in.U8(at + 1);
        at += 2;
        // A non-zero count repeats one index: the bytes 3, 7 put index 7 three times. A zero count
        // makes the second byte a code: 0 ends the row, 1 ends the picture, 2 moves on by the next
        // two bytes, and anything higher announces that many literal indices.
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) put(value);
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += in.U8(at);
            row += in.U8(at + 1);
            at += 2;
        } else {
            // value literal indices, padded to an even count of bytes.
            for (const uint8_t index : in.Bytes(at, value)) put(index);
            // Three literal indices take up 4 bytes and four also take 4, so the next pair starts
            // at an even distance.
            at += (value + 1u) / 2 * 2;
        }
        // Once all rows are passed the end code is not needed, so a file without it still loads.
        if (row >= height) break;
    }
    return FromPaletteIndices(width, height, indices, palette);
}

Bitmap ReadDirect(const ByteReader& in, const BmpHeader& h, uint64_t stride, bool topDown) {
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(topDown ? -h.height : h.height);
    const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    // The masks lie at byte 54, straight after a 40-byte info header, which is also where longer
    // headers hold them. The alpha mask is read only if the header is long enough to contain it or
    // the compression calls for it.
    if (fields) {
        red = in.U32(54);
        green = in.U32(58);
        blue = in.U32(62);
        if (h.infoSize >= 56 || h.compression == kAlphaBitFields) alpha = in.U32(66);
    } else if (h.bits == 16) {
        // Plain 16-bit pixels have 5 bits per channel, with the top bit unused.
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    }
    // Only 32-bit files keep alpha; in a 16-bit file an alpha mask has no effect.
    const bool withAlpha = h.bits == 32;
    Bitmap picture(width, height, withAlpha ? PixelFormat::Bgra32 : PixelFormat::Rgb24);
    const Channel r(red), g(green), b(blue), a(alpha);
    const unsigned bpp = h.bits / 8;
    for (int row = 0; row < height; ++row) {
        const auto bytes = in.Bytes(h.pixelOffset + row * stride, uint64_t(width) * bpp);
        auto out = picture.ScanLine(topDown ? row : height - 1 - row);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &bytes[static_cast<size_t>(x) * bpp];
            if (h.bits == 24 || (h.bits == 32 && !fields)) {
                // Stored B, G, R (and A): the picture's own order for 32 bits.
                if (withAlpha) {
                    std::copy_n(p, 4, &out[static_cast<size_t>(x) * 4]);
                } else {
                    out[x * 3] = p[2], out[x * 3 + 1] = p[1], out[x * 3 + 2] = p[0];
                }
                continue;
            }
            const uint32_t v = h.bits == 16 ? uint32_t{p[0]} | uint32_t{p[1]} << 8
                                            : uint32_t{p[0]} | uint32_t{p[1]} << 8 |
                                                  uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
            if (withAlpha) {
                uint8_t* q = &out[static_cast<size_t>(x) * 4];
                // A colour channel without a mask reads as 0, while a missing alpha mask makes the
                // pixel opaque.
                q[0] = b.Of(v, 0), q[1] = g.Of(v, 0), q[2] = r.Of(v, 0), q[3] = a.Of(v, 255);
            } else {
                out[x * 3] = r.Of(v, 0), out[x * 3 + 1] = g.Of(v, 0), out[x * 3 + 2] = b.Of(v, 0);
            }
        }
    }
    return picture;
}

}  // namespace

Bitmap DecodeBmp(std::span<const uint8_t> data) {
    const ByteReader in(data);
    const BmpHeader h = ReadHeader(in);
    const bool topDown = h.height < 0;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, so (120 + 31) / 32 * 4 = 16
    // bytes, of which 15 carry pixels.
    const uint64_t stride = (uint64_t(h.width) * h.bits + 31) / 32 * 4;
    // Run-length data has no fixed length for a given size, so this test cannot apply to it;
    // ReadRunLength meets the end of the data as it reads.
    if (h.compression != kRle8) {
        // The rows must all be in the file before anything is allocated for them; the padding
        // of the last row may be missing.
        const uint64_t rows = static_cast<uint64_t>(topDown ? -h.height : h.height);
        in.Bytes(h.pixelOffset, stride * (rows - 1) + (uint64_t(h.width) * h.bits + 7) / 8);
    }
    // The depth is tested against the compression here, so the readers see only depths they
    // handle, and ReadIndexed can divide by the bit count. A pair that does not fit falls out of
    // the switch to the error at the end.
    switch (h.compression) {
        case kRgb:
            if (h.bits == 1 || h.bits == 4 || h.bits == 8)
                return ReadIndexed(in, h, stride, topDown);
            if (h.bits == 16 || h.bits == 24 || h.bits == 32)
                return ReadDirect(in, h, stride, topDown);
            break;
        case kRle8:
            if (h.bits == 8) return ReadRunLength(in, h);
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (h.bits == 16 || h.bits == 32) return ReadDirect(in, h, stride, topDown);
            break;
        default:
            throw BitmapError("BMP: compression " + std::to_string(h.compression) + " not read");
    }
    throw BitmapError("BMP: " + std::to_string(h.bits) + " bits with compression " +
                      std::to_string(h.compression) + " not read");
}

}  // namespace vexel::platform::detail
