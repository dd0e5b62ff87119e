// GIF files through giflib, first frame only, drawn on a white canvas of the file's screen
// size; transparent pixels stay white. Grey palettes load as Grey8, others as Rgb24.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "decoders.h"
#include "size_check.h"

namespace vexel::platform::detail {

namespace {

struct MemoryInput {
    std::span<const uint8_t> data;
    size_t position = 0;
};

// Read callback for giflib. It hands over what is left when fewer bytes remain than were asked
// for, and 0 at the end, so the library sees the end of the data as a short read.
int Read(GifFileType* gif, GifByteType* buffer, int size) {
    auto& in = *static_cast<MemoryInput*>(gif->UserData);
    if (size <= 0 || in.position >= in.data.size()) return 0;
    const size_t count = std::min(static_cast<size_t>(size), in.data.size() - in.position);
    std::memcpy(buffer, in.data.data() + in.position, count);
    in.position += count;
    return static_cast<int>(count);
}

// Closes the giflib handle on every way out of DecodeGif, including the exceptions thrown by Fail.
struct GifHandle {
    GifFileType* gif = nullptr;
    ~GifHandle() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void Fail(int error) {
    // giflib returns null for a code it does not know, hence the fallback text.
    const char* text = GifErrorString(error);
    throw BitmapError(std::string("GIF: ") + (text ? text : "unreadable file"));
}

// The transparent index of a graphic control extension, when it sets one.
std::optional<int> TransparentIndex(GifFileType* gif, GifByteType* block) {
    std::optional<int> index;
    // Byte 0 is the block's length, bit 0 of byte 1 tells whether a transparent index is set, and
    // byte 4 is that index. It is copied before the loop below replaces block.
    if (block && block[0] >= 4 && (block[1] & 1)) index = block[4];
    // The remaining sub-blocks must be read to the end, or the next record would not be found at
    // the right place.
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(gif->Error);
    }
    return index;
}

}  // namespace

Bitmap DecodeGif(std::span<const uint8_t> data) {
    // Declared before the handle, which keeps a pointer to it, so it is still alive when the
    // handle closes.
    MemoryInput input{data, 0};
    GifHandle handle;
    int error = 0;
    handle.gif = DGifOpen(&input, Read, &error);
    if (!handle.gif) Fail(error);
    GifFileType* gif = handle.gif;
    std::optional<int> transparent;
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) Fail(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) throw BitmapError("GIF: no picture in the file");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(gif->Error);
            const std::optional<int> index = TransparentIndex(gif, block);
            // The result counts only for a graphic control extension. A later one replaces an
            // earlier one, even if it sets no transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE) transparent = index;
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(gif->Error);
    const GifImageDesc& frame = gif->Image;
    CheckPictureSize(frame.Width, frame.Height);
    // The frame's own palette takes precedence over the one shared by the whole file.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0) throw BitmapError("GIF: no palette");
    std::vector<Rgb> palette(static_cast<size_t>(map->ColorCount));
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
    }

    int64_t width = gif->SWidth, height = gif->SHeight;
    // A file without a usable screen size gets a canvas as large as its first frame.
    if (width == 0 || height == 0) width = frame.Width, height = frame.Height;
    CheckPictureSize(width, height);
    Bitmap picture(static_cast<int>(width), static_cast<int>(height),
                   IsGreyPalette(palette) ? PixelFormat::Grey8 : PixelFormat::Rgb24);

    std::vector<GifPixelType> line(static_cast<size_t>(std::max(frame.Width, 1)));
    auto draw = [&](int64_t frameRow) {
        // Lines are decoded in sequence, so even one that falls below the canvas has to be read
        // before it is skipped.
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) Fail(gif->Error);
        const int64_t y = frame.Top + frameRow;
        if (y >= height) return;
        // Columns to the right of the canvas are cut off.
        for (int64_t x = 0; x < frame.Width && frame.Left + x < width; ++x) {
            const int index = line[x];
            if (transparent == index) continue;
            // On a Grey8 canvas SetPixel keeps the palette's greys exact. An index past the
            // palette is drawn black.
            picture.SetPixel(static_cast<int>(frame.Left + x), static_cast<int>(y),
                             index < static_cast<int>(palette.size()) ? palette[index] : Rgb{});
        }
    };
    if (frame.Width > 0 && frame.Height > 0) {
        if (frame.Interlace) {
            // Interlaced rows arrive in four passes. With 10 rows the order is 0, 8, then 4, then
            // 2, 6, then 1, 3, 5, 7, 9, so each row is drawn once.
            constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int64_t row = kStart[pass]; row < frame.Height; row += kStep[pass]) draw(row);
            }
        } else {
            for (int64_t row = 0; row < frame.Height; ++row) draw(row);
        }
    }
    return picture;
}

}  // namespace vexel::platform::detail
