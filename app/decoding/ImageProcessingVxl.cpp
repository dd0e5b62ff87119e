#include "ImageProcessingVxl.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "DebugUnit.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexeldec.h"

namespace vexel::decoding {

namespace {

TagFinder& installedTagFinder() {
    static TagFinder finder = &ZJ_FindTag;
    return finder;
}

MarkerFinder& installedMarkerFinder() {
    static MarkerFinder finder = &ZJ_ImageProcessFindMarkers;
    return finder;
}

constexpr int kGreyInput = 1;
constexpr int kColourInput = 2;
constexpr int kRingMarkers = 2;
// Markers of the colour search further than this from those of the grey one do not describe
// the same rectified image.
constexpr int kColourMarkerTolerance = 2;
// Room for the library's doubled image, also when it retries with a frame on every side.
constexpr int64_t kOutputMargin = 100;

platform::GreyChannelMode channelMode(uint8_t mode) {
    return static_cast<platform::GreyChannelMode>(mode);
}

void saveDebugPicture(const platform::Bitmap& picture, const std::string& name) {
    if (!decoderState().SaveDebugFiles) return;
    platform::SaveBmp(picture, std::filesystem::path(decoderState().DebugDir) / name);
}

void saveDebugGrey(const std::vector<uint8_t>& grey, int width, int height,
                   const std::string& name) {
    if (!decoderState().SaveDebugFiles) return;
    matrix_byte m = MakeMatrix(height, width);
    for (int y = 0; y < height; ++y)
        std::copy_n(grey.begin() + int64_t{y} * width, width, m.at(static_cast<size_t>(y)).begin());
    SaveMatrixBitmap(m, height, width, name);
}

IntPoint turned(IntPoint p, int lastX, int lastY) { return {lastX - p.x, lastY - p.y}; }

}  // namespace

void SetTagFinder(TagFinder finder) { installedTagFinder() = finder; }

void SetMarkerFinder(MarkerFinder finder) { installedMarkerFinder() = finder; }

namespace {

int FindTagAndCropWithDebugPictures(uint8_t Mode, platform::Bitmap& Picture, TagFinder finder,
                                    int& Sampling, float& Angle, int& Left, int& Top, int& Right,
                                    int& Bottom) {
    // A light frame reads as background in the tag search.
    saveDebugPicture(Picture, "FindTagAndCrop_ImgagePreElab.bmp");
    Picture = Picture.Padded(kTagSearchFrame, platform::kWhite);
    Picture.Convert(platform::PixelFormat::Bgra32);
    saveDebugPicture(Picture, "FindTagAndCrop_ImgagePreElab1.bmp");
    const int width = Picture.Width();
    const int height = Picture.Height();
    const std::vector<uint8_t> grey = platform::GreyImage(Picture, channelMode(Mode), 0);
    saveDebugGrey(grey, width, height, "FindTagAndCrop_ImgPrima.bmp");

    Sampling = 0;
    Angle = 0;
    const int code = finder(grey.data(), height, width, kGreyInput, 0, &Sampling, &Angle, &Left,
                            &Top, &Right, &Bottom);
    if (code == 0) {
        Picture = Picture.Crop(Left, Top, CheckedInt32(CheckedSub(Right, Left)),
                               CheckedInt32(CheckedSub(Bottom, Top)));
        saveDebugPicture(Picture, "FindTagAndCrop_ImgageRitagliata.bmp");
    }
    return code;
}

void PadForTagSearch(platform::Bitmap& Picture) {
    Picture = Picture.Padded(kTagSearchFrame, platform::kWhite);
    Picture.Convert(platform::PixelFormat::Bgra32);
}

// The rectangle (left, top) of the padded picture, cut from the unpadded one: the frame and
// whatever lies beyond the padded picture are white alike, so the bytes are the same.
platform::Bitmap CropOfPadded(const platform::Bitmap& picture, int left, int top, int width,
                              int height) {
    // Further left or up than a whole side, the rectangle misses the picture either way.
    const auto shifted = [](int position) {
        return static_cast<int>(
            std::max<int64_t>(int64_t{position} - kTagSearchFrame, -platform::kMaxBitmapSide - 1));
    };
    platform::Bitmap cut = picture.Crop(shifted(left), shifted(top), width, height);
    cut.Convert(platform::PixelFormat::Bgra32);
    return cut;
}

}  // namespace

namespace {

TagFinder tagFinderOrThrow() {
    const TagFinder finder = installedTagFinder();
    if (!finder) throw std::logic_error("FindTagAndCrop: no tag search installed");
    return finder;
}

// Grey pages up to this size (an A4 page at 600 dpi) stay with the thread between searches.
constexpr size_t kKeptTagSearchGrey = size_t{40} << 20;

// The framed grey image of the 32-bit picture, made straight from the picture into memory the
// thread keeps: a fresh page-sized buffer costs the faulting-in of every page of it, on each
// decode, about as long as the search of a page with a stamp takes.
class TagSearchGrey {
  public:
    TagSearchGrey(const platform::Bitmap& Image, uint8_t Mode) : grey_(buffer()) {
        platform::PaddedGreyImage(Image, kTagSearchFrame, channelMode(Mode), 0, grey_);
    }
    ~TagSearchGrey() {
        if (grey_.capacity() > kKeptTagSearchGrey) grey_ = {};
    }
    TagSearchGrey(const TagSearchGrey&) = delete;
    TagSearchGrey& operator=(const TagSearchGrey&) = delete;

    const std::vector<uint8_t>& bytes() const { return grey_; }

  private:
    static std::vector<uint8_t>& buffer() {
        thread_local std::vector<uint8_t> kept;
        return kept;
    }
    std::vector<uint8_t>& grey_;
};

int SearchTag(const std::vector<uint8_t>& grey, const platform::Bitmap& Image, TagFinder finder,
              int& Sampling, float& Angle, int& Left, int& Top, int& Right, int& Bottom) {
    const int width = Image.Width() + 2 * kTagSearchFrame;
    const int height = Image.Height() + 2 * kTagSearchFrame;
    Sampling = 0;
    Angle = 0;
    return finder(grey.data(), height, width, kGreyInput, 0, &Sampling, &Angle, &Left, &Top, &Right,
                  &Bottom);
}

platform::Bitmap CutTag(const platform::Bitmap& Image, int Left, int Top, int Right, int Bottom) {
    return CropOfPadded(Image, Left, Top, CheckedInt32(CheckedSub(Right, Left)),
                        CheckedInt32(CheckedSub(Bottom, Top)));
}

}  // namespace

int FindTagAndCrop(uint8_t Mode, platform::Bitmap& Picture, int& Sampling, float& Angle, int& Left,
                   int& Top, int& Right, int& Bottom) {
    LogEntry("FindTagAndCrop");
    const TagFinder finder = tagFinderOrThrow();
    if (decoderState().SaveDebugFiles)
        return FindTagAndCropWithDebugPictures(Mode, Picture, finder, Sampling, Angle, Left, Top,
                                               Right, Bottom);

    // The framed copy is built only when the search fails and the caller keeps it.
    const TagSearchGrey grey(Picture, Mode);
    const int width = Picture.Width() + 2 * kTagSearchFrame;
    const int height = Picture.Height() + 2 * kTagSearchFrame;
    try {
        const int code =
            SearchTag(grey.bytes(), Picture, finder, Sampling, Angle, Left, Top, Right, Bottom);
        if (code != 0) {
            PadForTagSearch(Picture);
            return code;
        }
        Picture = CutTag(Picture, Left, Top, Right, Bottom);
        return code;
    } catch (...) {
        // Whatever fails after the search leaves the framed picture, as a failed search does.
        if (Picture.Width() != width || Picture.Height() != height) PadForTagSearch(Picture);
        throw;
    }
}

int FindTagAndCut(uint8_t Mode, const platform::Bitmap& Image, platform::Bitmap& Cut, int& Sampling,
                  float& Angle, int& Left, int& Top, int& Right, int& Bottom) {
    if (decoderState().SaveDebugFiles) {
        platform::Bitmap picture = Image;
        const int code = FindTagAndCrop(Mode, picture, Sampling, Angle, Left, Top, Right, Bottom);
        if (code == 0) Cut = std::move(picture);
        return code;
    }
    LogEntry("FindTagAndCrop");
    const TagFinder finder = tagFinderOrThrow();
    const int code = SearchTag(TagSearchGrey(Image, Mode).bytes(), Image, finder, Sampling, Angle,
                               Left, Top, Right, Bottom);
    if (code == 0) Cut = CutTag(Image, Left, Top, Right, Bottom);
    return code;
}

std::string LibraryErrorText(const std::exception* error) {
    // Integer and floating-point errors are named by their general kinds.
    if (dynamic_cast<const std::out_of_range*>(error) ||
        dynamic_cast<const std::overflow_error*>(error) ||
        dynamic_cast<const std::length_error*>(error))
        return "Dll IntError";
    if (dynamic_cast<const std::range_error*>(error) ||
        dynamic_cast<const std::underflow_error*>(error) ||
        dynamic_cast<const std::domain_error*>(error))
        return "Dll MathError";
    if (dynamic_cast<const std::bad_cast*>(error)) return "Dll InvalidCast";
    if (dynamic_cast<const std::invalid_argument*>(error)) return "Dll ConvertError";
    return "Dll Exception";
}

namespace {

bool near(IntPoint a, int x, int y) {
    return std::abs(a.x - x) <= kColourMarkerTolerance &&
           std::abs(a.y - y) <= kColourMarkerTolerance;
}

// The colour copy of the rectified symbol for the colour code types: the marker search of the
// RGB picture calibrates the colour classes from the symbol's patches and gives the saturated
// colour image, pixel for pixel beside the grey one when both searches found the same markers.
// Empty when the colour search fails or its image does not match the grey one.
std::vector<uint8_t> ColourCopyOfSymbol(const platform::Bitmap& Picture, MarkerFinder finder,
                                        int rows, int columns) {
    const DecoderState& s = decoderState();
    platform::Bitmap rgb = Picture;
    rgb.Convert(platform::PixelFormat::Rgb24);
    const int width = rgb.Width();
    const int height = rgb.Height();
    std::vector<uint8_t> input(static_cast<size_t>(CheckedMul(CheckedMul(3, width), height)));
    for (int y = 0; y < height; ++y) {
        const auto line = rgb.ScanLine(y);
        std::copy_n(line.begin(), 3 * int64_t{width}, input.begin() + 3 * int64_t{y} * width);
    }
    const int64_t outBytes =
        CheckedMul(3, CheckedMul(CheckedAdd(CheckedMul(2, width), kOutputMargin),
                                 CheckedAdd(CheckedMul(2, height), kOutputMargin)));
    std::vector<uint8_t> image(static_cast<size_t>(outBytes)),
        colour(static_cast<size_t>(outBytes));
    int outRows = 0, outColumns = 0;
    std::array<int, 8> m{};
    uint8_t ambiguity = 0;
    int scale = 0;
    const int code = finder(height, width, kColourInput, kRingMarkers, 0, input.data(),
                            image.data(), colour.data(), &outRows, &outColumns, &m[0], &m[1], &m[2],
                            &m[3], &m[4], &m[5], &m[6], &m[7], &ambiguity, &scale);
    if (code != 0 || outRows != rows || outColumns != columns) return {};
    if (!near(s.MarkerTL, m[0], m[1]) || !near(s.MarkerTR, m[2], m[3]) ||
        !near(s.MarkerBR, m[4], m[5]) || !near(s.MarkerBL, m[6], m[7]))
        return {};
    colour.resize(static_cast<size_t>(CheckedMul(CheckedMul(3, rows), columns)));
    return colour;
}

}  // namespace

namespace {

// Runs the marker search on the grey image of Picture; on success *Image holds the rectified
// symbol (rows x columns at its start) and the markers, ambiguity and scale are in the decoder
// state. 0 with LastError on failure.
int SearchMarkers(uint8_t Mode, platform::Bitmap& Picture, MarkerFinder finder,
                  std::vector<uint8_t>* Image, int* Rows, int* Columns) {
    DecoderState& s = decoderState();
    const int width = Picture.Width();
    const int height = Picture.Height();
    Picture.Convert(platform::PixelFormat::Bgra32);
    const std::vector<uint8_t> grey = platform::GreyImage(Picture, channelMode(Mode), 255);
    saveDebugGrey(grey, width, height, "ImgPreElab.bmp");
    std::vector<uint8_t>& out = *Image;
    out.assign(static_cast<size_t>(CheckedMul(CheckedAdd(CheckedMul(2, width), kOutputMargin),
                                              CheckedAdd(CheckedMul(2, height), kOutputMargin))),
               0);

    s.LastError.clear();
    s.MarkerAmbiguity = 0;
    int rows = 0;
    int columns = 0;
    int code = 0;
    try {
        code = finder(height, width, kGreyInput, kRingMarkers, 0, grey.data(), out.data(), nullptr,
                      &rows, &columns, &s.MarkerTL.x, &s.MarkerTL.y, &s.MarkerTR.x, &s.MarkerTR.y,
                      &s.MarkerBR.x, &s.MarkerBR.y, &s.MarkerBL.x, &s.MarkerBL.y,
                      &s.MarkerAmbiguity, &s.MarkerScale);
    } catch (const std::exception& e) {
        s.LastError = LibraryErrorText(&e);
        return 0;
    } catch (...) {
        s.LastError = LibraryErrorText(nullptr);
        return 0;
    }
    if (code != 0) {
        s.LastError = "Dll RetCode: " + std::to_string(code);
        return 0;
    }
    if (rows < 0 || columns < 0 || CheckedMul(rows, columns) > static_cast<int64_t>(out.size()))
        throw std::out_of_range("AdjustGray: symbol image larger than its buffer");
    *Rows = rows;
    *Columns = columns;
    return 1;
}

// The marker search's answer as the search itself leaves it in the decoder state.
void TakeMemo(const MarkerSearchMemo& memo, platform::Bitmap& Picture) {
    DecoderState& s = decoderState();
    Picture.Convert(platform::PixelFormat::Bgra32);
    s.LastError.clear();
    s.MarkerAmbiguity = memo.ambiguity;
    s.MarkerScale = memo.scale;
    s.MarkerTL = memo.tl;
    s.MarkerTR = memo.tr;
    s.MarkerBR = memo.br;
    s.MarkerBL = memo.bl;
}

void KeepMemo(MarkerSearchMemo& memo, uint8_t Mode, std::vector<uint8_t>&& image, int rows,
              int columns) {
    const DecoderState& s = decoderState();
    memo.mode = Mode;
    memo.image = std::move(image);
    memo.rows = rows;
    memo.columns = columns;
    memo.tl = s.MarkerTL;
    memo.tr = s.MarkerTR;
    memo.br = s.MarkerBR;
    memo.bl = s.MarkerBL;
    memo.ambiguity = s.MarkerAmbiguity;
    memo.scale = s.MarkerScale;
    memo.valid = true;
}

}  // namespace

int AdjustGray(uint8_t Mode, platform::Bitmap& Picture, matrix_byte& Grey) {
    return AdjustGray(Mode, Picture, Grey, nullptr);
}

int AdjustGray(uint8_t Mode, platform::Bitmap& Picture, matrix_byte& Grey, MarkerSearchMemo* Memo) {
    LogEntry("AdjustGray");
    const MarkerFinder finder = installedMarkerFinder();
    if (!finder) throw std::logic_error("AdjustGray: no marker search installed");
    DecoderState& s = decoderState();
    if (s.SaveDebugFiles) Memo = nullptr;

    std::vector<uint8_t> searched;
    const std::vector<uint8_t>* symbol = &searched;
    int rows = 0;
    int columns = 0;
    if (Memo && Memo->valid && Memo->mode == Mode) {
        TakeMemo(*Memo, Picture);
        symbol = &Memo->image;
        rows = Memo->rows;
        columns = Memo->columns;
    } else {
        if (Memo) Memo->valid = false;
        if (SearchMarkers(Mode, Picture, finder, &searched, &rows, &columns) < 1) return 0;
    }

    s.ColourImage.clear();
    if (s.CodeType == 7 || s.CodeType == 8) {
        try {
            s.ColourImage = ColourCopyOfSymbol(Picture, finder, rows, columns);
        } catch (const std::exception& e) {
            LogDetail(std::string("AdjustGray: no colour copy of the symbol: ") + e.what());
        }
    }

    s.GrayWidth = columns;
    s.GrayHeight = rows;
    Grey = MakeMatrix(rows, columns);
    for (int r = 0; r < rows; ++r)
        std::copy_n(symbol->begin() + int64_t{r} * columns, columns,
                    Grey[static_cast<size_t>(r)].begin());
    if (s.SaveDebugFiles)
        SaveMatrixBitmap(Grey, rows, columns, "05_ImgElab_CP_" + std::to_string(Mode) + ".bmp");
    if (Memo && !Memo->valid) KeepMemo(*Memo, Mode, std::move(searched), rows, columns);

    s.CornerTL = s.MarkerTL;
    s.CornerTR = s.MarkerTR;
    s.CornerBL = s.MarkerBL;
    s.CornerBR = s.MarkerBR;
    const IntPoint corners[] = {s.CornerTL, s.CornerTR, s.CornerBL, s.CornerBR};
    s.MarkerBox = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const IntPoint& p : corners) {
        s.MarkerBox.Left = std::min(s.MarkerBox.Left, p.x);
        s.MarkerBox.Top = std::min(s.MarkerBox.Top, p.y);
        s.MarkerBox.Right = std::max(s.MarkerBox.Right, p.x);
        s.MarkerBox.Bottom = std::max(s.MarkerBox.Bottom, p.y);
    }
    return 1;
}

void ImgP_RibaltaImmagineMB(matrix_byte& Grey, int Height, int Width) {
    LogEntry("ImgP_RibaltaImmagineMB");
    if (Height < 0 || Width < 0 || static_cast<size_t>(Height) > Grey.size())
        throw std::out_of_range("ImgP_RibaltaImmagineMB: size beyond the grey image");
    for (int y = 0; y < Height; ++y)
        if (Grey[static_cast<size_t>(y)].size() < static_cast<size_t>(Width))
            throw std::out_of_range("ImgP_RibaltaImmagineMB: row shorter than the width");
    const int lastX = Width - 1;
    const int lastY = Height - 1;
    // Row y, reversed, swaps with row lastY - y; a middle row is reversed in itself.
    for (int y = 0, mirror = lastY; y <= mirror; ++y, --mirror) {
        const auto top = Grey[static_cast<size_t>(y)].begin();
        if (y == mirror) {
            std::reverse(top, top + Width);
            break;
        }
        std::swap_ranges(
            top, top + Width,
            std::make_reverse_iterator(Grey[static_cast<size_t>(mirror)].begin() + Width));
    }

    DecoderState& s = decoderState();
    const IntPoint tl = s.CornerTL, tr = s.CornerTR, bl = s.CornerBL, br = s.CornerBR;
    s.CornerTL = turned(br, lastX, lastY);
    s.CornerTR = turned(bl, lastX, lastY);
    s.CornerBL = turned(tr, lastX, lastY);
    s.CornerBR = turned(tl, lastX, lastY);
    const IntPoint mtl = s.MarkerTL, mtr = s.MarkerTR, mbl = s.MarkerBL, mbr = s.MarkerBR;
    s.MarkerTL = turned(mbr, lastX, lastY);
    s.MarkerTR = turned(mbl, lastX, lastY);
    s.MarkerBL = turned(mtr, lastX, lastY);
    s.MarkerBR = turned(mtl, lastX, lastY);
    const IntBox box = s.MarkerBox;
    s.MarkerBox = {lastX - box.Right, lastY - box.Bottom, lastX - box.Left, lastY - box.Top};
}

void ImgP_RibaltaImmagine(platform::Bitmap& Picture) {
    LogEntry("ImgP_RibaltaImmagine");
    Picture.Convert(platform::PixelFormat::Bgra32);
    Picture.Turn180();
}

}  // namespace vexel::decoding
