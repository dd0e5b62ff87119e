// Reading the header and trailer rows of the rectified symbol image and repairing the header
// from every word read.
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "DecHeaderTool.h"
#include "HeaderGridBound.h"
#include "HeaderWindowScores.h"
#include "vexeldec.h"

namespace vexel::decoding {

namespace {

constexpr int kWordBytes = 24;
constexpr int kHalfBytes = 12;
// Squared differences are subtracted from this, so a higher score is a closer match. The product
// is 4261478400, beyond 32 bits, which is why scores are 64-bit.
constexpr int64_t kPerfectScore = int64_t{256 * 255} * (256 * 255);

double distance(IntPoint a, IntPoint b) {
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The kind of an error raised while the rows are read, as the failure text names it.
std::string errorKindName(const std::exception& e) {
    if (dynamic_cast<const std::out_of_range*>(&e)) return "RangeError";
    if (dynamic_cast<const std::overflow_error*>(&e)) return "IntOverflow";
    if (dynamic_cast<const std::domain_error*>(&e)) return "InvalidOp";
    if (dynamic_cast<const std::length_error*>(&e)) return "RangeError";
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "OutOfMemory";
    return "Exception";
}

// value is the index of the best template, 0 to 3, and is used directly as the symbol's two bits.
// offsetIndex packs the shift as searchWidth * (dy + radius) + (dx + radius).
struct SymbolMatch {
    int value = 0;
    int offsetIndex = 0;
    int64_t score = 0;
};

// The grey image, with every window tested against its bounds before it is read.
class GreyWindows {
  public:
    // Keeps a reference only, so the image must outlive this object and every reader built on it.
    explicit GreyWindows(const matrix_byte& grey) : grey_(grey) {}

    // Throws std::out_of_range unless rows y0..y1 and columns x0..x1 all lie in the image.
    void requireInside(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
        // The row range is tested first because the loop below indexes grey_ by it; each row is
        // then tested by its own length.
        if (x0 < 0 || y0 < 0 || y1 >= static_cast<int64_t>(grey_.size()))
            throw std::out_of_range("header symbol window outside the grey image");
        for (int64_t y = y0; y <= y1; ++y)
            if (x1 >= static_cast<int64_t>(grey_[static_cast<size_t>(y)].size()))
                throw std::out_of_range("header symbol window outside the grey image");
    }

    // Does no checking itself; callers must have passed the whole area through requireInside.
    const uint8_t* row(int64_t y) const { return grey_[static_cast<size_t>(y)].data(); }

  private:
    const matrix_byte& grey_;
};

// Reads the symbols of one edge and appends their bytes.
class EdgeReader {
  public:
    EdgeReader(const GreyWindows& grey, const TemplateBank& templates, int threshold, int worst,
               int windowLast, int pitch, int radius, int searchWidth)
        : grey_(grey),
          templates_(templates),
          threshold_(threshold),
          worst_(worst),
          windowLast_(windowLast),
          pitch_(pitch),
          radius_(radius),
          searchWidth_(searchWidth) {
        // The fixed-size copy serves HeaderWindowScores, which is used only for windows of
        // kHeaderWindowSide pixels. For any other size it stays zero and ssd reads templates_
        // directly.
        if (windowLast_ != kHeaderWindowSide - 1) return;
        for (int t = 0; t < kHeaderTemplates; ++t)
            for (int r = 0; r < kHeaderWindowSide; ++r)
                for (int c = 0; c < kHeaderWindowSide; ++c)
                    templates16_[t][r][c] =
                        templates_[static_cast<size_t>(t)][static_cast<size_t>(r)]
                                  [static_cast<size_t>(c)];
    }

    // Walks the predicted positions in order, correcting each next position from the match just
    // found. bytePos is carried by the caller, so a second edge continues where the first stopped.
    void read(std::vector<int64_t>& xs, std::vector<int64_t>& ys, bool isTop,
              HeaderReadBytes& bytes, int& bytePos) {
        DecoderState& s = decoderState();
        const IntBox box = s.MarkerBox;
        const size_t n = xs.size();
        uint32_t partial = 0;
        int k = 0;
        for (size_t i = 0; i < n; ++i) {
            const SymbolMatch m = match(xs[i], ys[i], isTop && i == 0);
            // The first of four symbols takes the lowest bits: symbols 1, 2, 3, 0 give 1 + 8 + 48
            // = 57.
            partial |= uint32_t(m.value) << (2 * k);
            if (++k == 4) {
                // The at() call turns an overrun of the buffer into std::out_of_range, which
                // Decode_Header_Trailer reports as a failed read.
                bytes.at(static_cast<size_t>(bytePos++)) = static_cast<uint8_t>(partial);
                partial = 0;
                k = 0;
            }
            // A weak match must not steer the row, so the next symbol then keeps its own position.
            // The last symbol has no successor to correct.
            if (i + 1 >= n || m.score <= worst_) continue;
            // Unpacks the shift found by match: with width 7 and radius 3, index 26 gives 26 % 7 -
            // 3 = 2 columns right and 26 / 7 - 3 = 0 rows.
            xs[i] += m.offsetIndex % searchWidth_ - radius_;
            ys[i] += m.offsetIndex / searchWidth_ - radius_;
            // Chains the next symbol one pitch after the matched place, so drift in the print is
            // followed. It is moved only when the new place, widened by the radius, stays inside
            // the marker box.
            if (xs[i] + pitch_ != xs[i + 1] && xs[i] + pitch_ + radius_ < box.Right &&
                xs[i] + pitch_ - radius_ > box.Left)
                xs[i + 1] = xs[i] + pitch_;
            // Vertical differences up to the radius are left alone, since the next search can
            // still cover them. With radius 3, a difference of 4 pulls the next symbol to this
            // row.
            if (std::abs(ys[i + 1] - ys[i]) > radius_ && ys[i] + radius_ < box.Bottom &&
                ys[i] - radius_ > box.Top)
                ys[i + 1] = ys[i];
        }
    }

  private:
    // Tries every shift in the search square against the four templates and keeps the highest
    // score. With anchor set, for the first top symbol, the best place is also recorded in the
    // decoder state.
    SymbolMatch match(int64_t x, int64_t y, bool anchor) {
        // One test covers every shift, so the loops may use bare row pointers. For x = 50, radius
        // 3 and last index 15 it spans columns 47 to 68.
        grey_.requireInside(x - radius_, y - radius_, x + radius_ + windowLast_,
                            y + radius_ + windowLast_);
        // Starting at the threshold means a match must beat it. If none does, the result is symbol
        // 0 with a score equal to the threshold, and HeaderAnchor is not written.
        SymbolMatch best{0, 0, threshold_};
        const bool wholeWindow = windowLast_ == kHeaderWindowSide - 1;
        const uint8_t* rows[kHeaderWindowSide] = {};
        std::array<int32_t, kHeaderTemplates> sums{};
        for (int dy = -radius_; dy <= radius_; ++dy) {
            // Row pointers depend only on dy, so they are set once per line of shifts and then
            // moved by dx.
            if (wholeWindow)
                for (int r = 0; r < kHeaderWindowSide; ++r) rows[r] = grey_.row(y + dy + r) + x;
            for (int dx = -radius_; dx <= radius_; ++dx) {
                const int offsetIndex = searchWidth_ * (dy + radius_) + (dx + radius_);
                if (wholeWindow) {
                    const uint8_t* shifted[kHeaderWindowSide];
                    for (int r = 0; r < kHeaderWindowSide; ++r) shifted[r] = rows[r] + dx;
                    HeaderWindowScores(shifted, templates16_, sums);
                }
                for (int t = 3; t >= 0; --t) {
                    const int64_t sum =
                        wholeWindow ? sums[static_cast<size_t>(t)] : ssd(t, x + dx, y + dy);
                    const int64_t score = kPerfectScore - sum;
                    // Only a strictly better score replaces the best, so on a tie the earlier
                    // shift wins and, at the same shift, the higher template index.
                    if (score <= best.score) continue;
                    best = {t, offsetIndex, score};
                    if (anchor) {
                        decoderState().HeaderAnchor = {CheckedInt32(x + dx), CheckedInt32(y + dy)};
                    }
                }
            }
        }
        return best;
    }

    // Sum of squared differences for windows of another size. It relies on match having tested the
    // bounds and needs templates of at least windowLast_ + 1 rows and columns.
    int64_t ssd(int t, int64_t x, int64_t y) const {
        const auto& tpl = templates_[static_cast<size_t>(t)];
        int64_t sum = 0;
        for (int r = 0; r <= windowLast_; ++r) {
            const uint8_t* g = grey_.row(y + r) + x;
            const auto& tr = tpl[static_cast<size_t>(r)];
            for (int c = 0; c <= windowLast_; ++c) {
                const int d = int(tr[static_cast<size_t>(c)]) - int(g[c]);
                sum += d * d;
            }
        }
        return sum;
    }

    const GreyWindows& grey_;
    const TemplateBank& templates_;
    // Both limits arrive as int and are widened here to be compared with 64-bit scores.
    int64_t threshold_;
    int64_t worst_;
    int windowLast_;
    int pitch_;
    int radius_;
    int searchWidth_;
    HeaderTemplates16 templates16_{};
};

// Tangent of an edge from its two corners; 0/0 or a vertical edge gives no usable angle.
double edgeAngle(IntPoint left, IntPoint right) {
    const double slope = (double(left.y) - right.y) / (double(left.x) - right.x);
    if (!std::isfinite(slope)) throw std::domain_error("edge slope not finite");
    return std::atan(slope);
}

// Fills every element of xs and ys, so the vectors can be reused for the second edge. Each
// position is computed from the start point, not from its neighbour, so rounding errors do not add
// up.
void predictPositions(double x0, double y0, double theta, int pitch, std::vector<int64_t>& xs,
                      std::vector<int64_t>& ys) {
    if (!std::isfinite(x0) || !std::isfinite(y0))
        throw std::domain_error("edge start point not finite");
    for (size_t i = 0; i < xs.size(); ++i) {
        xs[i] = RoundHalfEven(x0 + double(pitch) * double(i) * std::cos(theta));
        ys[i] = RoundHalfEven(y0 + double(pitch) * double(i) * std::sin(theta));
    }
}

// A blank row reads as zero symbols, and twelve zero bytes with twelve zero parity bytes form a
// sound word; no usable header is all zero, so such a word must not hide the words after it.
bool decodeWord(const uint8_t* word, uint8_t* out) {
    // A nonzero result from ECCDecode means the word could not be repaired; out counts only when
    // this returns true.
    int outLen = 0;
    if (ECCDecode(word, kWordBytes, 0, kWordBytes, kHalfBytes, 0, nullptr, out, &outLen) != 0)
        return false;
    return std::any_of(out, out + kHalfBytes, [](uint8_t b) { return b != 0; });
}

// Byte 0 is tested for 2 but is not part of the sum. Bytes 1 to 10 adding up to 300 need 300 % 256
// = 44 in byte 11.
bool checksumHalf(const uint8_t* half) {
    const int type = half[1] >> 4;
    if (half[0] != 2 || (type != 1 && type != 2)) return false;
    int sum = 0;
    for (int i = 1; i <= 10; ++i) sum += half[i];
    return half[11] == sum % 256;
}

// The symbols of one edge of the narrowest symbol (128 columns).
constexpr int64_t kNarrowestRowSymbols = 96;

// Whether n symbols from the top edge's start point, searched within the radius, stay inside
// the grey image of the rectified symbol.
bool headerRowFits(const matrix_byte& grey, int64_t n, int pitch, int radius, int windowLast) {
    // Estimates the right end of a level row: 192 symbols at pitch 16 need 36 + 3056 + 3 + 15 =
    // 3110 pixels from the corner. Only the width is tested here; requireInside still guards each
    // window.
    const DecoderState& s = decoderState();
    if (grey.empty()) return false;
    const double run = 36 + double(pitch) * double(n - 1) + radius + windowLast;
    return s.CornerTL.x + run < static_cast<double>(grey.front().size());
}

}  // namespace

// The longer of two opposite edges decides. A top edge of 1608 pixels gives (1608 - 72) / 12 = 128
// columns, and a side of 1260 gives 1224 / 12 - 6 = 96 rows.
void EstimateGridSize(int32_t& Cols, int32_t& Rows) {
    const DecoderState& s = decoderState();
    const double top = distance(s.CornerTL, s.CornerTR);
    const double bottom = distance(s.CornerBL, s.CornerBR);
    const double left = distance(s.CornerTL, s.CornerBL);
    const double right = distance(s.CornerTR, s.CornerBR);
    Cols = CheckedInt32(RoundHalfEven(std::max((top - 72) / 12, (bottom - 72) / 12)));
    Rows = CheckedInt32(RoundHalfEven(std::max((left - 36) / 12 - 6, (right - 36) / 12 - 6)));
}

void Decode_Header_CorreggiHeader(int Halves, HeaderReadBytes& Bytes, bool& Ok) {
    LogEntry("Decode_Header_CorreggiHeader");
    Ok = false;
    // The product is formed in 64 bits so that a large count cannot overflow before the test; 170
    // halves is the most that fits.
    if (Halves < 0 || int64_t{Halves} * kHalfBytes > kHeaderReadBytes)
        throw std::out_of_range("Decode_Header_CorreggiHeader: halves beyond the bytes read");
    const int words = Halves / 2;
    std::array<uint8_t, kHalfBytes> corrected{};
    std::array<uint8_t, kWordBytes> word{};

    // The words repeat one header, so an intact parity half of one word can repair the data half
    // of another. All pairs are tried until one decodes.
    for (int d = 0; d < words && !Ok; ++d) {
        for (int e = 0; e < words && !Ok; ++e) {
            std::copy_n(Bytes.begin() + kWordBytes * d, kHalfBytes, word.begin());
            std::copy_n(Bytes.begin() + kWordBytes * e + kHalfBytes, kHalfBytes,
                        word.begin() + kHalfBytes);
            Ok = decodeWord(word.data(), corrected.data());
        }
    }
    // Each of the 24 byte positions is voted on separately, so the result may be a word that was
    // never read whole. Without words there would be nothing to count.
    if (!Ok && words > 0) {
        for (int p = 0; p < kWordBytes; ++p) {
            std::array<int, 256> counts{};
            for (int w = 0; w < words; ++w)
                ++counts[Bytes[static_cast<size_t>(kWordBytes * w + p)]];
            // max_element keeps the first of equal counts: the smallest value.
            word[static_cast<size_t>(p)] = static_cast<uint8_t>(
                std::max_element(counts.begin(), counts.end()) - counts.begin());
        }
        Ok = decodeWord(word.data(), corrected.data());
    }
    if (Ok) {
        std::copy(corrected.begin(), corrected.end(), Bytes.begin());
        return;
    }
    // The last resort corrects nothing. It looks at parity halves too, and at an odd last half
    // that belongs to no word.
    for (int j = 0; j < Halves; ++j) {
        const uint8_t* half = Bytes.data() + kHalfBytes * j;
        if (!checksumHalf(half)) continue;
        // Goes through corrected because for the first half source and destination are the same
        // bytes.
        std::copy_n(half, kHalfBytes, corrected.begin());
        std::copy(corrected.begin(), corrected.end(), Bytes.begin());
        Ok = true;
        return;
    }
}

int Decode_Header_Trailer(const matrix_byte& Grey, const TemplateBank& Templates, int Threshold,
                          int Worst, int32_t EstRows, int32_t EstCols, int WindowLast, int Pitch,
                          int Radius, int SearchWidth, HeaderValues& Values) {
    LogEntry("Decode_Header_Trailer");
    DecoderState& s = decoderState();
    // Cleared first so that a failed read does not leave the type of an earlier header behind.
    s.HeaderType = 0;
    bool ok = false;
    HeaderReadBytes bytes{};

    // Three quarters of the columns, cut to whole groups of 48 symbols, each 12 bytes. For 200
    // columns: 150 becomes 144 symbols, 36 bytes per edge and 6 halves over both edges.
    int64_t n = TruncToInt(0.75 * EstCols) / 48 * 48;
    int halves = static_cast<int>(2 * (n / 48));
    if (halves < 4) {
        n = 192;
        halves = 4;
        // An estimate below 128 columns comes from a symbol printed a little small (the tag
        // search takes none narrower than 128 columns): 192 symbols would run past its edge
        // and out of the image, so the 96 symbols that the narrowest symbol holds are read.
        // The four halves come from both edges then, not from the top edge alone.
        if (!headerRowFits(Grey, n, Pitch, Radius, WindowLast)) n = kNarrowestRowSymbols;
    }

    try {
        // The limit keeps both edges within the buffer: the largest multiple of 48 is 4080
        // symbols, or 1020 bytes per edge.
        if (n > kMaxHeaderSymbols)
            throw std::out_of_range("more header symbols than the row holds");
        const GreyWindows grey(Grey);
        EdgeReader reader(grey, Templates, Threshold, Worst, WindowLast, Pitch, Radius,
                          SearchWidth);
        std::vector<int64_t> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
        int bytePos = 0;

        const double top = edgeAngle(s.CornerTL, s.CornerTR);
        // On a level edge the first window starts 36 pixels right of the corner and 36 below it.
        predictPositions(s.CornerTL.x + 36 * std::cos(top) + 36 * std::sin(top),
                         s.CornerTL.y - 36 * std::sin(top) + 36 * std::cos(top), top, Pitch, xs,
                         ys);
        reader.read(xs, ys, true, bytes, bytePos);

        const double bottom = edgeAngle(s.CornerBL, s.CornerBR);
        // On a level edge the start lies 52 pixels above the corner, so a 16-pixel window ends 36
        // pixels short of it, mirroring the top row.
        predictPositions(s.CornerBL.x + 36 * std::cos(bottom) + 52 * std::sin(bottom),
                         s.CornerBL.y - (36 * std::sin(bottom) + 52 * std::cos(bottom)), bottom,
                         Pitch, xs, ys);
        reader.read(xs, ys, false, bytes, bytePos);
    } catch (const std::exception& e) {
        s.LastError = "Loop Error: " + errorKindName(e) + " " + e.what();
        LogDetail(s.LastError);
        return 1;
    }

    Decode_Header_CorreggiHeader(halves, bytes, ok);
    if (ok) {
        s.LastError.clear();
        // A refusal is taken from AbortDecoding, not from the returned code. Values has already
        // been passed to the parser when the size test runs, so callers must go by the result of
        // this function.
        Decode_Header_Decode_Header(bytes, 0, Values);
        if (s.AbortDecoding) ok = false;
        if (ok && !HeaderGridWithinBound(Values, ScannedGridBound(EstCols, EstRows))) ok = false;
    } else {
        s.LastError = "No Header and Trailer Found";
    }
    return ok ? 0 : 1;
}

}  // namespace vexel::decoding
