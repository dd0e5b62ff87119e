/*
 * Turns a generated stamp picture into its corrected payload, and also judges whether a picture is
 * such a rendering at all. The stages hand over through the shared decoder state:
 * AdjustGray_SynteticImg leaves the upright pixel grid in GrayMatrix with the corners beside it,
 * and the header and body readers index that grid from the corners, so it has to run before them.
 * The parsed header then gives the body its grid size, code type and error correction layout.
 * Header and body symbols go through one matching routine that differs in pattern table and window
 * size.
 */
#include "DecSynImg.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "CodeTypes.h"
#include "DecBody.h"
#include "DecECCTool.h"
#include "DecHeaderTool.h"
#include "HeaderGridBound.h"
#include "MainView.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexeldec.h"

namespace vexel::decoding {

namespace {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;
constexpr int kHeaderBufferBytes = kHeaderReadBytes;
constexpr int kHeaderHalfBytes = 12;
constexpr int64_t kMaxBodyColumns = 4097;
constexpr int kErrorCodeType = 33;
constexpr int kInfoNotSupported = 50;

using Pattern = std::array<const char*, 10>;

// '#' black, '.' white, rows from the top.
constexpr Pattern kFinderPattern = {"..........", "...####...", "..######..", ".###..###.",
                                    ".##....##.", ".##....##.", ".###..###.", "..######..",
                                    "...####...", ".........."};
// Seven rows fill an array of ten, so the last three pointers are null and WindowMatches must get
// size 7 for this pattern. The white outer ring is part of the match: ink touching the cross makes
// it fail.
constexpr Pattern kOrientationCross = {".......", "...#...", "...#...", ".#####.",
                                       "...#...", "...#...", "......."};

// Only the top-left 2 x 2 pixels of a symbol carry ink; the rows given here are rows 0 and 1.
constexpr std::array<std::array<const char*, 2>, 4> kSynHeaderPatterns = {
    {{"#...", ".#.."}, {".#..", "#..."}, {"....", "##.."}, {".#..", ".#.."}}};
// The position in the table is the value read, so the order is fixed. The first four entries ink
// two pixels and the last four ink three; with a Count of 4 the three-pixel symbols are out of
// reach.
constexpr std::array<std::array<const char*, 2>, 8> kSynBodyPatterns = {{{"#..", ".#."},
                                                                         {".#.", "#.."},
                                                                         {"...", "##."},
                                                                         {".#.", ".#."},
                                                                         {"##.", "#.."},
                                                                         {"##.", ".#."},
                                                                         {"#..", "##."},
                                                                         {".#.", "##."}}};

// A pixel of GrayMatrix; outside it, white.
uint8_t GreyAt(const matrix_byte& grey, int64_t row, int64_t column) {
    // Negative indices have to be turned away before the casts to size_t, which would make them
    // huge. The width is checked against the row itself, so rows of unequal length are fine.
    if (row < 0 || column < 0 || row >= static_cast<int64_t>(grey.size())) return kWhite;
    const auto& line = grey[static_cast<size_t>(row)];
    if (column >= static_cast<int64_t>(line.size())) return kWhite;
    return line[static_cast<size_t>(column)];
}

uint8_t PatternPixel(const char* row, int64_t column) {
    return row[column] == '#' ? kBlack : kWhite;
}

// Every pixel of the size x size window at (top, left) equal to the pattern, except skip.
bool WindowMatches(const matrix_byte& grey, int64_t top, int64_t left, const Pattern& pattern,
                   int size, int64_t skipRow = -1, int64_t skipColumn = -1) {
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            // The default skip position of -1 equals no loop index, so without those two arguments
            // the whole window is compared.
            if (r == skipRow && c == skipColumn) continue;
            if (GreyAt(grey, top + r, left + c) != PatternPixel(pattern[r], c)) return false;
        }
    }
    return true;
}

// Matching pixel count of a symbol window against a pattern whose rows 2 and up are white.
int MatchCount(const matrix_byte& grey, int64_t x, int64_t y, const std::array<const char*, 2>& ink,
               int size) {
    int count = 0;
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            // White pixels score as well as black ones, so a perfect match is 16 for a header
            // symbol and 9 for a body symbol. A blank body window scores 7 against the two-pixel
            // patterns and 6 against the three-pixel ones.
            const uint8_t expected = r < 2 ? PatternPixel(ink[r], c) : kWhite;
            if (GreyAt(grey, y + r, x + c) == expected) ++count;
        }
    }
    return count;
}

template <size_t N>
uint8_t ReadSymbol(int64_t x, int64_t y, const std::array<std::array<const char*, 2>, N>& patterns,
                   size_t count, int size) {
    DecoderState& s = decoderState();
    s.HeaderAnchor = {CheckedInt32(x), CheckedInt32(y)};
    int best = 0;
    uint8_t value = 0;
    for (size_t t = 0; t < std::min(count, N); ++t) {
        const int matched = MatchCount(s.GrayMatrix, x, y, patterns[t], size);
        // The strict comparison gives a tie to the lower value: a blank header window scores 14
        // against all four patterns and reads as 0. A poor match is not reported here; damage is
        // left to the header repair and the error correction.
        if (matched > best) best = matched, value = static_cast<uint8_t>(t);
    }
    return value;
}

// The picture's pixels as black and white: 255 where the grey level is above 50.
matrix_byte Binarised(const platform::Bitmap& grey) {
    matrix_byte m(static_cast<size_t>(grey.Height()));
    for (int y = 0; y < grey.Height(); ++y) {
        const auto row = grey.ScanLine(y);
        m[y].resize(row.size());
        for (size_t x = 0; x < row.size(); ++x) m[y][x] = row[x] > 50 ? kWhite : kBlack;
    }
    return m;
}

// The rectangle rows top..bottom, columns left..right of m, moved to the origin; the part
// beyond m is white.
matrix_byte CutBox(const matrix_byte& m, int64_t top, int64_t bottom, int64_t left, int64_t right) {
    // Both ends are inclusive, hence the + 1: rows 19 to 120 make a box of 102 rows.
    matrix_byte box = MakeMatrix(bottom - top + 1, right - left + 1, kWhite);
    for (int64_t r = 0; r < static_cast<int64_t>(box.size()); ++r) {
        for (int64_t c = 0; c < static_cast<int64_t>(box[r].size()); ++c) {
            box[r][c] = GreyAt(m, top + r, left + c);
        }
    }
    return box;
}

struct ContentBox {
    int64_t top = 0, bottom = 0, left = 0, right = 0;
};

// The rows and columns that hold black; nothing when the content starts on the last row.
bool FindContent(const matrix_byte& m, int64_t width, int64_t height, ContentBox& box) {
    // Both tests index without a bounds check, so m must have exactly height rows of at least
    // width pixels.
    auto rowHasBlack = [&](int64_t r) {
        return std::find(m[r].begin(), m[r].end(), kBlack) != m[r].end();
    };
    auto columnHasBlack = [&](int64_t c) {
        return std::any_of(m.begin(), m.end(), [&](const auto& row) { return row[c] == kBlack; });
    };
    if (width == 0 || height == 0) return false;
    // The last row doubles as the mark for nothing found, so a blank picture and one whose ink
    // starts there are refused by the same test. Past that test some black exists, and the three
    // scans below stop on it with the box in order.
    box.top = height - 1;
    for (int64_t r = 0; r < height; ++r) {
        if (rowHasBlack(r)) {
            box.top = r;
            break;
        }
    }
    if (box.top == height - 1) return false;
    for (box.bottom = height - 1; box.bottom > 0 && !rowHasBlack(box.bottom);) --box.bottom;
    for (box.left = 0; box.left < width - 1 && !columnHasBlack(box.left);) ++box.left;
    for (box.right = width - 1; box.right > 0 && !columnHasBlack(box.right);) --box.right;
    return true;
}

struct Crosses {
    bool left = false, top = false, right = false, bottom = false;
};

Crosses FindCrosses(const matrix_byte& m, int64_t X, int64_t Y) {
    const int64_t cy = Y / 2, cx = X / 2;
    auto cross = [&](int64_t top, int64_t left) {
        return WindowMatches(m, top, left, kOrientationCross, 7);
    };
    Crosses f;
    // The cross has its centre in the fourth row of the window, so cy - 3 centres it on row cy and
    // cy - 2 one row lower. With Y = 101 there are 102 rows and the middle falls between rows 50
    // and 51; the two windows cover both.
    f.left = cross(cy - 3, 0) || cross(cy - 2, 0);
    // The second position is tried for a later edge depending on what the earlier ones gave, so
    // these four lines must keep their order. On the right and bottom edges the - 6 puts the last
    // pixel of the window on the last column or row.
    f.top = cross(0, cx - 3) || (!f.left && cross(0, cx - 2));
    f.right = cross(cy - 3, X - 6) || (!f.left && !f.top && cross(cy - 2, X - 6));
    f.bottom = cross(Y - 6, cx - 3) || (!f.left && !f.top && f.right && cross(Y - 6, cx - 2));
    return f;
}

// The turn that takes M[r][c] to N[row(r, c)][column(r, c)], N of rows x columns.
template <typename Map>
matrix_byte Turned(const matrix_byte& m, int64_t rows, int64_t columns, Map map) {
    matrix_byte n = MakeMatrix(rows, columns, kWhite);
    for (int64_t r = 0; r < static_cast<int64_t>(m.size()); ++r) {
        for (int64_t c = 0; c < static_cast<int64_t>(m[r].size()); ++c) {
            const auto [nr, nc] = map(r, c);
            // The checked access throws when the map and the new size disagree, instead of writing
            // outside the matrix.
            n.at(nr).at(nc) = m[r][c];
        }
    }
    return n;
}

// Values packed from the grid for FileSizeCoded bytes.
int64_t ValuesToPack(uint8_t codeType, int64_t fileSizeCoded) {
    return LastValueIndex(codeType, fileSizeCoded);
}

// Runs on every exit of a decode, also when an error is raised.
struct GreyMatrixRelease {
    ~GreyMatrixRelease() {
        // Just the grid and its size are dropped; the markers and corners keep their values after
        // the decode.
        DecoderState& s = decoderState();
        s.GrayMatrix.clear();
        s.GrayWidth = 0;
        s.GrayHeight = 0;
    }
};

}  // namespace

uint8_t ReadSynHeaderSymbol(int64_t x, int64_t y) {
    return ReadSymbol(x, y, kSynHeaderPatterns, kSynHeaderPatterns.size(), 4);
}

uint8_t ReadSynBodySymbol(int64_t x, int64_t y, uint8_t Count) {
    return ReadSymbol(x, y, kSynBodyPatterns, Count, 3);
}

// Once content is found GrayMatrix is filled, even if a later check returns false. A caller
// therefore has to empty it on failure too, as DecodeVexel_SynteticImg does through
// GreyMatrixRelease.
bool AdjustGray_SynteticImg(platform::Bitmap& Image) {
    LogEntry("AdjustGray_SynteticImg");
    DecoderState& s = decoderState();
    const int64_t w = Image.Width(), h = Image.Height();

    Image.Convert(platform::PixelFormat::Grey8);
    const std::filesystem::path copy = std::filesystem::path(s.DebugDir) / "TImageSyntetic.bmp";
    try {
        platform::SaveBmp(Image, copy);
    } catch (const platform::BitmapError& e) {
        LogDetail(std::string("TImageSyntetic.bmp non salvato: ") + e.what());
    }

    matrix_byte m = Binarised(Image);
    ContentBox box;
    if (!FindContent(m, w, h, box)) return false;
    // The finder patterns include a white ring, while the content box starts on ink, so the box
    // grows by one pixel: ink in columns 20 to 119 gives 19 to 120. The right and bottom ends may
    // land just outside the picture, where CutBox supplies white.
    if (box.top > 0) --box.top;
    if (box.bottom > 1) ++box.bottom;
    if (box.left > 0) --box.left;
    if (box.right > 1) ++box.right;
    m = CutBox(m, box.top, box.bottom, box.left, box.right);
    // X and Y are the last column and row of the box, not its size: 19 to 120 gives X = 101 and a
    // width of 102. A ten-pixel window at X - 9 thus ends on the last column.
    const int64_t X = box.right - box.left, Y = box.bottom - box.top;
    s.GrayMatrix = m;
    s.GrayWidth = CheckedInt32(X + 1);
    s.GrayHeight = CheckedInt32(Y + 1);

    // Every finder must match pixel for pixel, apart from the bottom-left pixel of the top-right
    // one, which may have either colour.
    if (!WindowMatches(m, 0, 0, kFinderPattern, 10) ||
        !WindowMatches(m, 0, X - 9, kFinderPattern, 10, 9, 0) ||
        !WindowMatches(m, Y - 9, 0, kFinderPattern, 10) ||
        !WindowMatches(m, Y - 9, X - 9, kFinderPattern, 10)) {
        return false;
    }

    const int32_t x1 = CheckedInt32(X + 1), y1 = CheckedInt32(Y + 1);
    // The right and bottom markers lie one past the last pixel. The column estimate and the row of
    // the lower header are measured from there, so moving them would shift both.
    s.MarkerTL = {0, 0};
    s.MarkerTR = {x1, 0};
    s.MarkerBL = {0, y1};
    s.MarkerBR = {x1, y1};

    const Crosses found = FindCrosses(m, X, Y);
    const int foundCount = found.left + found.top + found.right + found.bottom;
    // Two turns one after the other would only fit a square box.
    if (foundCount > 2) {
        LogDetail("Croci di orientamento trovate: " + std::to_string(foundCount));
        return false;
    }
    // Upright means crosses on the left and top edges. Top and right need a quarter turn
    // anticlockwise, which takes pixel (0, X) to (0, 0); right and bottom a half turn; left and
    // bottom a quarter turn clockwise. With other findings the grid stays as it is.
    if (found.top && found.right) {
        m = Turned(m, X + 1, Y + 1, [&](int64_t r, int64_t c) { return std::pair{X - c, r}; });
    } else if (found.right && found.bottom) {
        m = Turned(m, Y + 1, X + 1, [&](int64_t r, int64_t c) { return std::pair{Y - r, X - c}; });
    } else if (found.left && found.bottom) {
        m = Turned(m, X + 1, Y + 1, [&](int64_t r, int64_t c) { return std::pair{c, Y - r}; });
    }
    // A quarter turn swaps the sides, so a box 102 wide and 202 high becomes 202 wide and 102
    // high, and the markers have to follow. A half turn keeps the size.
    if ((found.top && found.right) || (found.left && found.bottom)) {
        s.MarkerTR = {y1, 0};
        s.MarkerBL = {0, x1};
        s.MarkerBR = {y1, x1};
        s.GrayWidth = y1;
        s.GrayHeight = x1;
    }
    s.GrayMatrix = std::move(m);
    s.CornerTL = s.MarkerTL;
    s.CornerTR = s.MarkerTR;
    s.CornerBL = s.MarkerBL;
    s.CornerBR = s.MarkerBR;
    return true;
}

int Decode_Header_Trailer_SynteticImg(int32_t EstCols, HeaderValues& Values) {
    LogEntry("Decode_Header_Trailer_SynteticImg");
    DecoderState& s = decoderState();
    HeaderReadBytes bytes{};

    // Columns are counted in steps of 3 pixels and header symbols are 4 wide, hence the 3/4: 64
    // columns hold 48 symbols. Whole groups of 48 are read, each 12 bytes at 2 bits a symbol;
    // below 48 none is read and the buffer stays zero.
    int64_t n = std::max<int64_t>(3 * int64_t{EstCols} / 4, 0);
    n -= n % 48;
    // Symbols beyond what the buffer holds are not read.
    n = std::min<int64_t>(n, 4 * kHeaderBufferBytes);
    // Counts the 12-byte pieces of both edges together: 48 symbols per edge give 2, 96 give 4, up
    // to what the buffer holds.
    const int32_t halves = static_cast<int32_t>(
        std::min<int64_t>(2 * (n / 48), kHeaderBufferBytes / kHeaderHalfBytes));

    size_t filled = 0;
    // The upper header takes rows 9 to 12, directly above the body. With a bottom corner at 102
    // the lower one starts at row 89. The upper bytes go into the buffer first.
    const int64_t y0 = s.CornerTL.y + 9, y1 = int64_t{s.CornerBL.y} - 13;
    for (const int64_t y : {y0, y1}) {
        uint8_t byte = 0;
        for (int64_t k = 0; k < n; ++k) {
            const uint8_t symbol = ReadSynHeaderSymbol(s.CornerTL.x + 9 + 4 * k, y);
            // The first symbol of four lands in the lowest bits: 1, 2, 0, 3 give 1 + 8 + 0 + 192 =
            // 201.
            byte = static_cast<uint8_t>(byte + (symbol << (2 * (k % 4))));
            if (k % 4 == 3) {
                // Each edge alone fits the buffer, but the two together may not; the surplus bytes
                // are dropped.
                if (filled < bytes.size()) bytes[filled++] = byte;
                byte = 0;
            }
        }
    }

    bool repaired = false;
    Decode_Header_CorreggiHeader(halves, bytes, repaired);
    // Without a repair the bytes are not parsed, so Values keeps what the caller put in.
    if (!repaired) {
        s.AbortDecoding = true;
        s.LastError = "No Header and Trailer Found";
        return 1;
    }
    const uint16_t r = Decode_Header_Decode_Header(bytes, 0, Values);
    if (r != kHeaderAccepted) {
        s.AbortDecoding = true;
        switch (r & 0xFF) {
            case kHeaderTypeRefused:
                s.LastError = "Tipo Header Non riconosciuto";
                break;
            case kCodeTypeRefused:
                s.LastError = "Tipo Codice Non riconosciuto";
                break;
            default:
                s.LastError = "Codice di errore non riconosciuto";
        }
        return 1;
    }
    return 0;
}

void Decode_Body_SynteticImg(MemoryStream& Stream, MemoryStream& Flags, uint8_t CodeType,
                             int32_t FileSizeCoded, int32_t NumLines, int32_t NumCols) {
    LogEntry("Decode_Body_SynteticImg");
    DecoderState& s = decoderState();
    const CodeTypeRules* rules = CodeTypeRulesOf(CodeType);
    if (!rules || !rules->generatedRoad) {
        if (s.View) {
            s.View->MessageBox(shell::BoxIcon::Error,
                               s.View->Text(shell::MessageTable::Errors, kErrorCodeType) + " " +
                                   std::to_string(CodeType) + " " +
                                   s.View->Text(shell::MessageTable::Info, kInfoNotSupported));
        }
        return;
    }
    const auto patterns = static_cast<uint8_t>(rules->templateCount);
    const int64_t pitch = rules->unitsPerModule;
    // NumCols and NumLines are last indices, so one is added to get the counts: a NumCols of 4096
    // is the largest accepted. Returning here leaves Stream empty, which the caller takes as
    // failure.
    if (NumCols < 0 || NumLines < 0 || int64_t{NumCols} + 1 > kMaxBodyColumns) return;

    const int64_t columns = int64_t{NumCols} + 1, rows = int64_t{NumLines} + 1;
    const int64_t count = CheckedMul(columns, rows);
    std::vector<uint8_t> values(static_cast<size_t>(count) + 8, 0);
    std::fill_n(values.begin(), count, kWhite);
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t k = 0; k < columns; ++k) {
            // Values are stored row by row, and the body starts at column 9, row 13. With a pitch
            // of 3, the symbol in row 2, column 5 has its window at x = 24, y = 19.
            values[r * columns + k] = ReadSynBodySymbol(s.CornerTL.x + 9 + k * pitch,
                                                        s.CornerTL.y + 13 + r * pitch, patterns);
            if (s.AbortDecoding) return;
        }
    }
    // A header that asks for more values than the grid and its 8 spare entries hold gets the
    // bytes of the values there are.
    const int64_t wanted = ValuesToPack(CodeType, FileSizeCoded);
    // For a 10 x 10 grid values has 108 entries: a request for 90 ends at index 89, one for 120 at
    // index 107.
    const int64_t last = std::min<int64_t>(wanted, static_cast<int64_t>(values.size())) - 1;
    PackSymbols(Stream, Flags, values, last, FileSizeCoded, CodeType);
}

int DecodeVexel_SynteticImg(uint16_t& CustomerCode, uint8_t& ApplicationCode, MemoryStream& Stream,
                            platform::Bitmap& Image) {
    LogEntry("DecodeVexel_SynteticImg");
    DecoderState& s = decoderState();
    s.AbortDecoding = false;
    s.LastError = "NoErr";
    // Has to stand before the first return, since AdjustGray_SynteticImg can fail with the grid
    // already filled.
    GreyMatrixRelease release;
    MemoryStream flags;
    Stream.Position = 0;

    if (!AdjustGray_SynteticImg(Image)) return 1;
    // The 18 pixels are the 9 on each side that the symbols leave free: a width of 210 gives 64
    // columns.
    const int32_t estCols = static_cast<int32_t>((int64_t{s.CornerTR.x} - s.CornerTL.x - 18) / 3);

    HeaderValues v;
    v.SwCom = s.SwCom;
    v.MultiKarvo = s.MultiKarvo;
    v.CustomerCode = CustomerCode;
    v.ApplicationCode = ApplicationCode;
    const int header = Decode_Header_Trailer_SynteticImg(estCols, v);
    // Copied back before the result is tested, so the state and the caller's codes take over what
    // was parsed even from a refused header.
    s.SwCom = v.SwCom;
    s.MultiKarvo = v.MultiKarvo;
    CustomerCode = v.CustomerCode;
    ApplicationCode = v.ApplicationCode;
    if (header != 0) return 1;
    // Comes before the error correction setup and the body, so a header claiming a grid too large
    // for the picture costs neither.
    if (!HeaderGridWithinBound(v, GeneratedGridBound(s.CornerTL, s.CornerTR, s.CornerBL,
                                                     v.CodeType)))
        return 1;

    EccInit(v.NumBlocks, v.ECCBlkLen, v.Npar, v.NparEccV);
    Stream.Clear();
    flags.Clear();
    Decode_Body_SynteticImg(Stream, flags, v.CodeType, v.FileSizeCoded, v.NumLines, v.NumCols);
    if (Stream.Size() == 0) return 1;

    int32_t erasures = 0;
    DeInterleaveStreams(Stream, flags, erasures, v.ECCBlkLen, v.CodeType);
    bool progress = false;
    // There is one pattern table and no other set to fall back on, so a failed correction ends the
    // decode.
    const int r = Global_ECCDecodeVP(0, Stream, v.NparEccV, v.Npar, v.Padding, v.ECCBlkLen,
                                     v.NumBlocks, flags, progress);
    if (r != 0) {
        LogEntry("ECC Error ReturnCode = " + std::to_string(r));
        LogEntry("Decodifica Fallita");
        s.LastError = "ECCDecode Ret Code = " + std::to_string(r);
        return 1;
    }
    LogDetail("Decodifica Effettuata");
    return 0;
}

bool FewMiddleGreys(const platform::Bitmap& Picture) {
    const platform::Bitmap grey = Picture.Converted(platform::PixelFormat::Grey8);
    const int64_t limit = RoundHalfEven(static_cast<double>(grey.Width()) * grey.Height() *
                                        decoderState().SyntheticGreyRatio);
    int64_t count = 0;
    for (int y = 0; y < grey.Height(); ++y) {
        for (const uint8_t g : grey.ScanLine(y)) {
            // The count rises just for middle greys and the scan stops at the first one over the
            // limit. With a limit of 100, the hundredth such pixel still passes and the next one
            // returns false.
            if (g >= 21 && g <= 209 && ++count > limit) return false;
        }
    }
    return true;
}

bool CheckSynteticImg(const platform::Bitmap& Image, const TagSearch& FindTag) {
    LogEntry("CheckSynteticImg");
    platform::Bitmap copy = Image;
    int sampling = 0;
    float angle = 0;
    const int code = FindTag(copy, sampling, angle);
    if (code != 0) {
        LogDetail(" TAG NOT FOUND ReturnCode = " + std::to_string(code) + "        iSampling = " +
                  std::to_string(sampling) + "     AngoloRotazione = " + std::to_string(angle));
    }
    // A tag found at sampling 1 or below does not rule the picture out. The grey test then runs on
    // the copy, which the search may have cut, so the limit follows the size of what is left.
    if (code == 0 && sampling > 1) return false;
    return FewMiddleGreys(copy);
}

}  // namespace vexel::decoding
