// TIFF files through libtiff's RGBA reader, first page only: one-sample grey files load as
// Grey8, files with an extra alpha sample as Bgra32, the rest as Rgb24.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoders.h"
#include "size_check.h"

namespace vexel::platform::detail {

namespace {

// Limits each single allocation libtiff makes, so a damaged tag cannot request an enormous block.
// The raster in DecodeTiff is allocated outside libtiff and is bounded by CheckPictureSize
// instead.
constexpr tmsize_t kMaxSingleAllocation = 512 * 1024 * 1024;

// The file in memory, read through libtiff's client callbacks.
struct MemoryFile {
    // A view only: the caller's bytes must outlive the open TIFF.
    std::span<const uint8_t> data;
    // May lie beyond the end after a seek; Read then returns 0.
    uint64_t position = 0;
    // Doubles as the failure flag: DecodeTiff refuses the file as soon as this is not empty, even
    // if the library call succeeded.
    std::string firstError;
};

tsize_t Read(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto& file = *static_cast<MemoryFile*>(handle);
    // Testing the position first keeps the subtraction below from wrapping. With 100 bytes,
    // position 90 and a request for 20, the read delivers 10.
    if (size <= 0 || file.position >= file.data.size()) return 0;
    const uint64_t count =
        std::min<uint64_t>(static_cast<uint64_t>(size), file.data.size() - file.position);
    std::memcpy(buffer, file.data.data() + file.position, count);
    file.position += count;
    return static_cast<tsize_t>(count);
}

tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }

// SEEK_SET leaves the base at 0. A sum that would overflow returns -1 and leaves the position
// unchanged.
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    auto& file = *static_cast<MemoryFile*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = file.position;
    if (whence == SEEK_END) base = file.data.size();
    // Offsets are unsigned; a position past the end is allowed and reads nothing.
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    file.position = base + offset;
    return file.position;
}

// The bytes belong to the caller, so there is nothing to release.
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
// Returning 0 says that no mapping is available, so libtiff has to use Read.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto& file = *static_cast<MemoryFile*>(user);
    // Only the first message is kept, since later ones are often consequences of it.
    if (file.firstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        file.firstError = std::string(module ? module : "") + ": " + text;
    }
    // A nonzero result tells libtiff that the message is handled, so its global handler is not
    // called as well.
    return 1;
}

// Warnings are silent, except those that drop or rebuild what tells where the pixels are, or
// drop a tag whose data lies past the end of the file: libtiff would go on with a guess (a
// missing colour map reads as grey, missing strips as blank rows).
int OnWarning(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto& file = *static_cast<MemoryFile*>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    const std::string message = text;
    // The match is on libtiff's message wording, so a library update that rewords these warnings
    // would change which files are refused.
    for (const char* sign :
         {"IO error", "StripOffsets", "StripByteCounts", "TileOffsets", "TileByteCounts"}) {
        if (file.firstError.empty() && message.find(sign) != std::string::npos) {
            // Stored as an error, the warning makes DecodeTiff throw although libtiff itself
            // carries on.
            file.firstError = message;
        }
    }
    return 1;
}

struct TiffHandle {
    TIFF* tiff = nullptr;
    ~TiffHandle() {
        if (tiff) TIFFClose(tiff);
    }
};

struct OpenOptions {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    ~OpenOptions() { TIFFOpenOptionsFree(options); }
};

}  // namespace

Bitmap DecodeTiff(std::span<const uint8_t> data) {
    // The declaration order matters: destruction runs backwards, so the TIFF is closed while the
    // options and this object, which its callbacks use, still exist.
    MemoryFile file{data, 0, {}};
    OpenOptions options;
    if (!options.options) throw BitmapError("TIFF: no memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.options, kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.options, OnError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.options, OnWarning, &file);
    TiffHandle handle;
    // "m": never map the file; the data is already in memory.
    handle.tiff = TIFFClientOpenExt("memory", "rm", &file, Read, Write, Seek, Close, Size, Map,
                                    Unmap, options.options);
    if (!handle.tiff || !file.firstError.empty()) throw BitmapError("TIFF: " + file.firstError);

    // Width and height stay 0 if their tags are missing, and the file is then refused as empty.
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, photometric = PHOTOMETRIC_MINISBLACK, extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetField(handle.tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(handle.tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(handle.tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(handle.tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    // The type array belongs to libtiff and must not be freed; only the count is used below.
    TIFFGetFieldDefaulted(handle.tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // Must come before the raster is allocated, because the size is taken from the file and each
    // pixel costs four bytes.
    CheckPictureSize(width, height);
    if (width == 0 || height == 0) throw BitmapError("TIFF: empty picture");

    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    char message[1024] = {};
    // Asks first whether the RGBA reader supports this kind of file, which gives a specific reason
    // for the refusal.
    if (!TIFFRGBAImageOK(handle.tiff, message)) throw BitmapError(std::string("TIFF: ") + message);
    // The top-left orientation puts the top row first, as the copy loop expects; libtiff's plain
    // RGBA call starts at the bottom. The final 1 stops at the first read error.
    if (!TIFFReadRGBAImageOriented(handle.tiff, width, height, raster.data(), ORIENTATION_TOPLEFT,
                                   1) ||
        !file.firstError.empty()) {
        throw BitmapError("TIFF: " + (file.firstError.empty() ? std::string("unreadable picture")
                                                              : file.firstError));
    }

    // A paletted file also has one sample, so the photometric value is needed to keep it out of
    // Grey8.
    const bool grey = samples == 1 && (photometric == PHOTOMETRIC_MINISBLACK ||
                                       photometric == PHOTOMETRIC_MINISWHITE);
    // Any extra sample selects Bgra32, whatever type the file declares for it.
    const bool alpha = extraCount > 0;
    const PixelFormat format =
        grey ? PixelFormat::Grey8 : (alpha ? PixelFormat::Bgra32 : PixelFormat::Rgb24);
    Bitmap picture(static_cast<int>(width), static_cast<int>(height), format);
    for (int y = 0; y < picture.Height(); ++y) {
        auto row = picture.ScanLine(y);
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t p = in[x];
            const uint8_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
            switch (format) {
                case PixelFormat::Grey8:
                    // The reader has expanded grey to equal red, green and blue, with min-is-white
                    // files already inverted, so one channel is enough.
                    row[x] = g;
                    break;
                case PixelFormat::Rgb24:
                    row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
                    break;
                case PixelFormat::Bgra32:
                    row[x * 4] = b, row[x * 4 + 1] = g, row[x * 4 + 2] = r, row[x * 4 + 3] = a;
                    break;
            }
        }
    }
    return picture;
}

}  // namespace vexel::platform::detail
