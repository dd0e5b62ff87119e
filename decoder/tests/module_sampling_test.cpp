/*
 * Tests the walk that reads a grid of modules from a rectified image and the search for a single
 * module beneath it. For the walk, a synthetic symbol draws random templates at places chosen by
 * each case and records the values and positions that the decoder should report. For the single
 * search, small images are drawn directly and the reported template and window are checked. Output
 * buffers are mostly filled with marker values first, so that the tests can tell what a call left
 * untouched. The cases cover drifting grids, image edges, threads, colour, ties and refused
 * arguments.
 */
#include "module_sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "image_test_support.h"
#include "library_state.h"
#include "vexeldec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vexel::test::randomBytes;

constexpr int kSide = 12;
constexpr int kBlock = 144;
constexpr int kTail = 48;  // rows 12 ... 15 of the last template when 16 rows are compared

// A template bank with the padding that 16-row reads need.
Bytes randomTemplates(int count, uint32_t seed) {
    Bytes bank = randomBytes(static_cast<size_t>(count) * kBlock, seed);
    // The zero tail gives the last template its rows 12 to 15 when 16 rows are compared.
    bank.resize(bank.size() + kTail, 0);
    return bank;
}

struct Image {
    int width = 0;
    int height = 0;
    Bytes grey;
    // With more than 12 rows the copy runs on into the next template, just as the search reads the
    // bank. Nothing is clipped, so the caller must keep the block inside the image.
    void draw(const Bytes& bank, int t, int x, int y, int rows = kSide) {
        for (int r = 0; r < rows; ++r)
            std::copy_n(bank.begin() + t * kBlock + r * kSide, kSide,
                        grey.begin() + (y + r) * width + x);
    }
};

// A rectified symbol at 4 pixels a unit (modules of 3 units = 12 pixels), 8 columns and 5
// lines; the markers and the place of each module are chosen by the case.
struct Symbol {
    static constexpr int kColumns = 8, kLines = 5;
    Image image{240, 240, Bytes(240 * 240, 255)};
    Bytes templates = randomTemplates(4, 11);
    Bytes centres = Bytes(4 * kBlock + kTail, 0);
    Bytes values;
    // Holds x, then y, for each module, line by line, in the layout that the decoder writes.
    std::vector<int> expectedPositions;
    // The undistorted cases put the first module at 56, which is 36 pixels or 9 units past the
    // marker at 20. The markers span 168 pixels across, or 42 units.
    int topLeftX = 20, topLeftY = 20, topRightX = 188, topRightY = 20;
    int bottomLeftX = 20, bottomLeftY = 188;
    int maxX = 220, maxY = 220;
    int anchorX = 0, anchorY = 0;
    // With this flag the cases expect the first line at y = 56 while the anchor stays at 0, 0. The
    // anchor test clears it.
    int flags = vexel::kFirstRowWithoutAnchor;

    // Draws the whole grid and rebuilds the expected output. The image itself is not wiped, so
    // modules placed closer than 12 pixels overwrite part of those drawn earlier.
    void draw(const std::function<std::pair<int, int>(int line, int column)>& place) {
        values.clear();
        expectedPositions.clear();
        for (int u = 0; u < kLines; ++u)
            for (int j = 0; j < kColumns; ++j) {
                const auto [x, y] = place(u, j);
                // Neighbouring modules in a line or column get different templates, so a module
                // read from the neighbour's place shows up as a wrong value.
                const int t = (u * 3 + j * 5 + j / 3) % 4;
                image.draw(templates, t, x, y);
                values.push_back(static_cast<uint8_t>(t));
                expectedPositions.push_back(x);
                expectedPositions.push_back(y);
            }
    }

    // The decoder takes the last column and line as indexes, not counts, so 8 columns are passed
    // as 7. The buffers are sized for lastLine + 1 lines, which may be more than were drawn, and
    // are prefilled with 0xEE and -1 to show which entries were never written.
    int decode(Bytes& out, std::vector<int>& positions, int& lastIndex, int lastLine = kLines - 1,
               int codeType = 0, const uint8_t* rgb = nullptr, int lastTemplate = 3) {
        out.assign(static_cast<size_t>(kColumns) * (lastLine + 1), 0xEE);
        positions.assign(out.size() * 2, -1);
        return ZJ_DecodeBodyToStream(
            image.grey.data(), rgb, image.width, image.height, kColumns - 1, lastLine,
            templates.data(), centres.data(), 3, 4, flags, kSide, lastTemplate, 1, 9, 9, topLeftX,
            topLeftY, topRightX, topRightY, bottomLeftX, bottomLeftY, maxX, maxY, anchorX, anchorY,
            codeType, out.data(), &lastIndex, positions.data());
    }
};

TEST(DecodeBodyToStream, FollowsExactAndDriftingGrids) {
    struct Case {
        const char* name;
        // A value of 6 raises the right end by 14 pixels over a span of 168, which is one pixel
        // for every 12-pixel module.
        int topRightY;  // the markers' top edge; the left edge stays upright
        std::function<std::pair<int, int>(int, int)> place;
    };
    // With the markers' top edge 14 pixels higher on the right the first line is predicted one
    // pixel lower for each column (the prediction tilts against the edge).
    const Case cases[] = {
        {"exact", 20,
         [](int u, int j) {
             return std::pair{56 + 12 * j, 56 + 12 * u};
         }},
        {"one pixel further right for each column", 20,
         [](int u, int j) {
             // By the eighth column the drift is 7 pixels, far outside a search of one pixel
             // around a fixed grid. The walk has to carry on from the places it found.
             return std::pair{56 + 13 * j, 56 + 12 * u};
         }},
        {"one pixel further right for each line", 20,
         [](int u, int j) {
             return std::pair{56 + 12 * j + u, 56 + 12 * u};
         }},
        {"one pixel lower for each column, edge tilted to match", 6,
         [](int u, int j) {
             return std::pair{56 + 12 * j, 56 + 12 * u + j};
         }},
        {"flat rows under a tilted edge", 6,
         [](int u, int j) {
             // Here the markers promise a slope that the modules lack, so the found positions must
             // correct the prediction from column to column.
             return std::pair{56 + 12 * j, 56 + 12 * u};
         }},
    };
    for (const Case& c : cases) {
        Symbol s;
        s.topRightY = c.topRightY;
        s.draw(c.place);
        Bytes out;
        std::vector<int> positions;
        int lastIndex = -7;
        ASSERT_EQ(s.decode(out, positions, lastIndex), 0) << c.name;
        EXPECT_EQ(out, s.values) << c.name;
        EXPECT_EQ(positions, s.expectedPositions) << c.name;
        // The last index counts modules from 0 in line order: 8 * 5 - 1 = 39.
        EXPECT_EQ(lastIndex, Symbol::kColumns * Symbol::kLines - 1) << c.name;
    }
}

// The centre points add their own error to the score. With the centres equal to the templates an
// exact match still scores 0, so neither flag 1 alone nor flags 1 and 2 together may change the
// outcome.
TEST(DecodeBodyToStream, CentreScoreKeepsExactMatches) {
    for (const int flags : {1, 3}) {
        Symbol s;
        s.centres = s.templates;
        s.flags = vexel::kFirstRowWithoutAnchor | flags;
        s.draw([](int u, int j) { return std::pair{56 + 12 * j, 56 + 12 * u}; });
        Bytes out;
        std::vector<int> positions;
        int lastIndex = 0;
        ASSERT_EQ(s.decode(out, positions, lastIndex), 0) << flags;
        EXPECT_EQ(out, s.values) << flags;
        EXPECT_EQ(positions, s.expectedPositions) << flags;
    }
}

TEST(DecodeBodyToStream, FirstRowFromTheHeaderAnchor) {
    // Without the anchor flag the first row lies 13 units (52 pixels) below the top-left marker,
    // unless the anchor, 16 pixels above it, is more than 2 pixels away.
    struct Case {
        int anchorX, anchorY;
        int firstX, firstY;
    };
    // An anchor at 58, 58 is just 2 pixels off and the marker's prediction 56, 72 stands. At 59,
    // 59 it is 3 off, so the first module is expected at x = 59 and y = 59 + 16 = 75.
    const Case cases[] = {
        {56, 56, 56, 72}, {58, 58, 56, 72}, {54, 54, 56, 72}, {59, 59, 59, 75}, {53, 60, 53, 76}};
    for (const Case& c : cases) {
        Symbol s;
        s.flags = 0;
        s.anchorX = c.anchorX;
        s.anchorY = c.anchorY;
        s.draw([&](int u, int j) { return std::pair{c.firstX + 12 * j, c.firstY + 12 * u}; });
        Bytes out;
        std::vector<int> positions;
        int lastIndex = 0;
        ASSERT_EQ(s.decode(out, positions, lastIndex), 0) << c.anchorX << "," << c.anchorY;
        EXPECT_EQ(positions, s.expectedPositions) << c.anchorX << "," << c.anchorY;
    }
}

TEST(DecodeBodyToStream, FoundXNearTheBoundKeepsTheEarlierPrediction) {
    Symbol s;
    s.maxX = 81;  // the second module, found at x = 69, is not below 81 - 12
    s.draw([](int u, int j) { return std::pair{56 + 13 * j, 56 + 12 * u}; });
    Bytes out;
    std::vector<int> positions;
    int lastIndex = 0;
    // The result is not checked: once the third module is searched away from where it was drawn,
    // the matches that follow are not meaningful.
    s.decode(out, positions, lastIndex);
    EXPECT_EQ(positions[0], 56);
    // Positions come in pairs, so entry 2 is the x of the second module and entry 4 that of the
    // third.
    EXPECT_EQ(positions[2], 69);
    // The third module (drawn at 82) keeps its first prediction, 56 + 24, and is searched within
    // one pixel of it.
    EXPECT_GE(positions[4], 79);
    EXPECT_LE(positions[4], 81);
}

TEST(DecodeBodyToStream, WalkStopsAtAModuleWithoutAWindow) {
    Symbol s;
    s.bottomLeftY = 200;  // the markers of a symbol of six lines
    s.draw([](int u, int j) { return std::pair{56 + 12 * j, 56 + 12 * u}; });
    // The sixth line would be searched from y = 115 to 117: cut the image at 120 rows.
    s.image.height = 120;
    // Rows are stored from the top down, so shortening the buffer drops exactly the bottom rows.
    s.image.grey.resize(static_cast<size_t>(s.image.width) * s.image.height);
    Bytes out;
    std::vector<int> positions;
    int lastIndex = 0;
    // Passing kLines as the last index asks for six lines. The fifth still fits, as its lowest
    // window ends at 105 + 12 = 117, but the sixth would need at least row 115 + 12 = 127 of 120.
    // The walk then returns 100.
    EXPECT_EQ(s.decode(out, positions, lastIndex, Symbol::kLines), 100);
    // The last index names the last module that was read, not the one that failed.
    EXPECT_EQ(lastIndex, Symbol::kColumns * Symbol::kLines - 1);
    EXPECT_TRUE(std::equal(s.values.begin(), s.values.end(), out.begin()));
    // The first entry of the sixth line keeps its prefill, so nothing was written for the module
    // that failed.
    EXPECT_EQ(out[s.values.size()], 0xEE);
}

// The walk split over threads in waves of lines gives the values, positions, last index and
// result of the walk on one thread: on drifting grids, and where the walk stops at the first
// line without a window or part way along the first line (the lines below, read ahead by other
// threads, must leave nothing in the output).
TEST(DecodeBodyToStream, WavesOfLinesGiveTheWalkOfOneThread) {
    struct Case {
        const char* name;
        int lastLine, height, width;
        std::function<std::pair<int, int>(int, int)> place;
    };
    const Case cases[] = {
        {"exact", Symbol::kLines - 1, 240, 240,
         [](int u, int j) {
             return std::pair{56 + 12 * j, 56 + 12 * u};
         }},
        {"drifting", Symbol::kLines - 1, 240, 240,
         [](int u, int j) {
             // Going down a column, the pitch alternates between 13 and 11 pixels, and at 11 the
             // next line overdraws the last row of the one above. The runs are therefore compared
             // with each other and not with the drawn values.
             return std::pair{56 + 13 * j + u, 56 + 12 * u + (j + u) % 2};
         }},
        {"no window below the fifth line", Symbol::kLines, 120, 240,
         [](int u, int j) {
             return std::pair{56 + 12 * j, 56 + 12 * u};
         }},
        {"no window for the last column", Symbol::kLines - 1, 240, 138,
         [](int u, int j) {
             return std::pair{56 + 12 * j, 56 + 12 * u};
         }},
    };
    for (const Case& c : cases) {
        Symbol s;
        s.bottomLeftY = 200;
        s.draw(c.place);
        // A smaller width changes where each row starts in the buffer, so the picture is copied
        // row by row into a new one instead of being truncated.
        Image cut{c.width, c.height, Bytes(static_cast<size_t>(c.width) * c.height)};
        for (int y = 0; y < c.height; ++y)
            std::copy_n(s.image.grey.begin() + y * s.image.width, c.width,
                        cut.grey.begin() + y * c.width);
        s.image = cut;
        Bytes out[2];
        std::vector<int> positions[2];
        int lastIndex[2] = {-7, -7};
        int result[2] = {};
        for (const int threads : {1, 7}) {
            // The thread count holds for the scope of this object, so it must stay alive during
            // the decode below.
            const vexel::test::ThreadCount count(threads);
            const int k = threads == 1 ? 0 : 1;
            result[k] = s.decode(out[k], positions[k], lastIndex[k], c.lastLine);
        }
        // The run on one thread is the reference. Since both buffers were prefilled alike,
        // equality also covers the entries behind the stopping point.
        EXPECT_EQ(result[1], result[0]) << c.name;
        EXPECT_EQ(lastIndex[1], lastIndex[0]) << c.name;
        EXPECT_EQ(out[1], out[0]) << c.name;
        EXPECT_EQ(positions[1], positions[0]) << c.name;
        // At a width of 138 the module at x = 116 ends at 128 and fits. For the one at 128 even
        // the window one pixel to the left ends at 139, so the first line breaks off there.
        if (c.width < 240) {
            EXPECT_EQ(result[0], 100) << c.name;
            // The first line stops before its last module.
            EXPECT_GT(lastIndex[0], 0) << c.name;
            EXPECT_LT(lastIndex[0], Symbol::kColumns - 1) << c.name;
        }
    }
}

TEST(DecodeBodyToStream, ColourCellsAddTheirIndex) {
    // The colour references belong to the library's shared state, so the old values are kept and
    // written back at the end for the tests that follow.
    auto& reference = vexel::libraryState().colourReference;
    const auto saved = reference;
    // Read as hue, saturation and lightness, entries 3 to 6 match the four inks below in their
    // order, cyan, magenta, yellow and black, and entry 8 matches white paper.
    reference[3] = {180, 1, 0.5};
    reference[4] = {300, 1, 0.5};
    reference[5] = {60, 1, 0.5};
    reference[6] = {0, 0, 0};
    reference[8] = {0, 0, 1};

    Symbol s;
    s.templates = randomTemplates(8, 12);
    s.centres.assign(8 * kBlock + kTail, 0);
    Bytes rgb(static_cast<size_t>(s.image.width) * s.image.height * 3, 255);
    const uint8_t inks[4][3] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {0, 0, 0}};
    Bytes expected;
    for (int u = 0; u < Symbol::kLines; ++u)
        for (int j = 0; j < Symbol::kColumns; ++j) {
            const int x = 56 + 12 * j, y = 56 + 12 * u;
            // Eight templates and four colours give values up to 7 * 4 + 3 = 31, so the mask in
            // the expected value cuts nothing off.
            const int t = (u + 3 * j) % 8, colour = (u + 2 * j) % 4;
            s.image.draw(s.templates, t, x, y);
            // The colour image gets a solid block of ink at the module's place, while the pattern
            // itself is only in the grey image.
            for (int r = 0; r < 12; ++r)
                for (int c = 0; c < 12; ++c)
                    std::copy_n(inks[colour], 3,
                                rgb.begin() + ((y + r) * s.image.width + x + c) * 3);
            expected.push_back(static_cast<uint8_t>(((t << 2) + colour) & 31));
        }
    Bytes out;
    std::vector<int> positions;
    int lastIndex = 0;
    // This code type needs the colour image, and leaving it out is refused with -1.
    EXPECT_EQ(s.decode(out, positions, lastIndex, Symbol::kLines - 1, 7, nullptr, 7), -1);
    ASSERT_EQ(s.decode(out, positions, lastIndex, Symbol::kLines - 1, 7, rgb.data(), 7), 0);
    EXPECT_EQ(out, expected);
    // Template 5 in yellow (index 2) is 5 * 4 + 2.
    EXPECT_NE(std::find(out.begin(), out.end(), 22), out.end());

    // Paper where the colour should be: no colour index.
    std::fill(rgb.begin(), rgb.end(), 255);
    // The grey image is unchanged, so the templates still match; it is the missing ink that gives
    // 102.
    EXPECT_EQ(s.decode(out, positions, lastIndex, Symbol::kLines - 1, 7, rgb.data(), 7), 102);
    reference = saved;
}

// Null pointers give -1, level marker x values give 2 and values out of range give 1. The order
// matters when several arguments are bad at once, since callers see only the first refusal.
TEST(DecodeBodyToStream, RefusesBadArgumentsInOrder) {
    Symbol s;
    s.draw([](int u, int j) { return std::pair{56 + 12 * j, 56 + 12 * u}; });
    const Bytes& g = s.image.grey;
    const uint8_t* t = s.templates.data();
    const uint8_t* c = s.centres.data();
    // The room covers the largest grid accepted below, 4095 columns by 2 lines = 8190 bytes.
    Bytes out(4096 * 3, 0);
    int lastIndex = 0;
    struct Case {
        const char* name;
        const uint8_t *grey, *templates, *centres;
        uint8_t* out;
        int* lastIndex;
        int lastColumn, lastLine, topRightX, maxX, lastTemplate, codeType;
        int expected;
    };
    // In the row with equal marker x values, the column, the line and maxX would also be refused
    // with 1, so the 2 shows that the markers are checked first. The row with maxX = 12 shows that
    // a bound equal to the compared rows is still too small.
    const Case cases[] = {
        {"grey null", nullptr, t, c, out.data(), &lastIndex, 7, 4, 188, 220, 3, 0, -1},
        {"templates null", g.data(), nullptr, c, out.data(), &lastIndex, 7, 4, 188, 220, 3, 0, -1},
        {"centres null", g.data(), t, nullptr, out.data(), &lastIndex, 7, 4, 188, 220, 3, 0, -1},
        {"out null", g.data(), t, c, nullptr, &lastIndex, 7, 4, 188, 220, 3, 0, -1},
        {"last index null", g.data(), t, c, out.data(), nullptr, 7, 4, 188, 220, 3, 0, -1},
        {"colour without rgb", g.data(), t, c, out.data(), &lastIndex, 7, 4, 188, 220, 7, 8, -1},
        {"TL.x = TR.x before the sizes", g.data(), t, c, out.data(), &lastIndex, 0, 0, 20, 0, 3, 0,
         2},
        {"one column", g.data(), t, c, out.data(), &lastIndex, 0, 4, 188, 220, 3, 0, 1},
        {"one line", g.data(), t, c, out.data(), &lastIndex, 7, 0, 188, 220, 3, 0, 1},
        {"4096 columns", g.data(), t, c, out.data(), &lastIndex, 4095, 1, 188, 220, 3, 0, 1},
        {"code type 9", g.data(), t, c, out.data(), &lastIndex, 7, 4, 188, 220, 3, 9, 1},
        {"code type -1", g.data(), t, c, out.data(), &lastIndex, 7, 4, 188, 220, 3, -1, 1},
        {"maxX not above the rows", g.data(), t, c, out.data(), &lastIndex, 7, 4, 188, 12, 3, 0, 1},
        {"no template", g.data(), t, c, out.data(), &lastIndex, 7, 4, 188, 220, -1, 0, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(
            ZJ_DecodeBodyToStream(k.grey, nullptr, s.image.width, s.image.height, k.lastColumn,
                                  k.lastLine, k.templates, k.centres, 3, 4, s.flags, kSide,
                                  k.lastTemplate, 1, 9, 9, 20, 20, k.topRightX, 20, 20, 188, k.maxX,
                                  220, 0, 0, k.codeType, k.out, k.lastIndex, nullptr),
            k.expected)
            << k.name;
    }
    // 4094 columns is the largest grid.
    EXPECT_EQ(ZJ_DecodeBodyToStream(g.data(), nullptr, s.image.width, s.image.height, 4094, 1, t, c,
                                    3, 4, s.flags, kSide, 3, 1, 9, 9, 20, 20, 188, 20, 20, 188, 220,
                                    220, 0, 0, 0, out.data(), &lastIndex, nullptr),
              0);
    // Last column 4094 means 4095 columns, and two lines of them end at index 8189. The call also
    // shows that the positions may be left out with a null pointer.
    EXPECT_EQ(lastIndex, 2 * 4095 - 1);
}

struct Match {
    int result, t, x, y;
};

// Wraps the C call, which takes y before x, in the usual x, y order. The outputs start at -9, a
// value that no successful search here returns, so a call that leaves them alone can be
// recognised.
Match valuta(const Image& im, const Bytes& templates, const Bytes& centres, int flags, int rows,
             int lastTemplate, int radius, int x, int y) {
    Match m{0, -9, -9, -9};
    m.result = ZJ_ValutaSimbolo(&m.t, &m.x, &m.y, flags, rows, lastTemplate, radius, y, x, im.width,
                                im.height, im.grey.data(), templates.data(), centres.data());
    return m;
}

TEST(ValutaSimbolo, FirstCandidateInScanOrderWinsTies) {
    // A flat image: every window scores alike, so the first one (dy = dx = -radius) and
    // template 0 win.
    Image flat{40, 40, Bytes(1600, 90)};
    Bytes same(3 * kBlock + kTail, 200);
    Match m = valuta(flat, same, same, 0, kSide, 2, 2, 10, 10);
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.t, 0);
    // The centre 10 less the radius 2 gives the first window, at 8.
    EXPECT_EQ(m.x, 8);
    EXPECT_EQ(m.y, 8);

    // Two equal templates drawn exactly: the lower index wins.
    Bytes bank = randomTemplates(3, 5);
    // Template 2 becomes a copy of template 1, so drawing 2 makes both score 0 at 15, 14 and index
    // 1 has to win.
    std::copy_n(bank.begin() + kBlock, kBlock, bank.begin() + 2 * kBlock);
    Image im{40, 40, Bytes(1600, 255)};
    im.draw(bank, 2, 15, 14);
    m = valuta(im, bank, bank, 0, kSide, 2, 1, 14, 14);
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.t, 1);
    EXPECT_EQ(m.x, 15);
    EXPECT_EQ(m.y, 14);
}

TEST(ValutaSimbolo, SixteenRowsReadIntoTheNextTemplate) {
    Bytes bank = randomTemplates(4, 21);
    Image im{60, 60, Bytes(3600, 255)};
    im.draw(bank, 1, 20, 20, 16);  // rows 12 ... 15 are the first rows of template 2
    // The search starts one pixel right of and one above the drawn block, within the radius of 2,
    // so it has to move both ways to find it.
    Match m = valuta(im, bank, bank, 0, 16, 3, 2, 21, 19);
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.t, 1);
    EXPECT_EQ(m.x, 20);
    EXPECT_EQ(m.y, 20);
    // The last template's extra rows are the padding after the bank.
    im.draw(bank, 3, 20, 20, 16);
    m = valuta(im, bank, bank, 0, 16, 3, 2, 20, 20);
    EXPECT_EQ(m.t, 3);
}

TEST(ValutaSimbolo, WindowsStayInsideTheImage) {
    Bytes bank = randomTemplates(2, 9);
    Image im{30, 30, Bytes(900, 255)};
    im.draw(bank, 1, 18, 18);  // touching the right and bottom edges
    // Candidates at x or y = 19 would leave the image and are skipped.
    Match m = valuta(im, bank, bank, 0, kSide, 1, 1, 18, 18);
    // The window at 18 ends exactly at 18 + 12 = 30, the image's edge, which still counts as
    // inside.
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.t, 1);
    EXPECT_EQ(m.x, 18);
    EXPECT_EQ(m.y, 18);
    // The centre points reach row 7 even when fewer rows are compared.
    m = valuta(im, bank, bank, 1, 4, 1, 1, 18, 23);
    EXPECT_EQ(m.result, 0);
    // With flag 1 eight rows are needed, so of the candidates 22, 23 and 24 only 22 fits: 22 + 8 =
    // 30. Four rows alone would have allowed all three.
    EXPECT_LE(m.y, 22);

    struct Case {
        const char* name;
        int rows, lastTemplate, radius, x, y;
        int expected;
    };
    // Result 2 means that there was no usable window, including for a centre below 0, and 1 means
    // a bad radius or template index. At x = 20 even the leftmost window ends at 19 + 12 = 31,
    // past the width of 30.
    const Case cases[] = {
        {"no window fits across", kSide, 1, 1, 20, 5, 2},
        {"no window fits down", kSide, 1, 1, 5, 20, 2},
        {"x below 0", kSide, 1, 1, -1, 5, 2},
        {"y below 0", kSide, 1, 1, 5, -1, 2},
        {"negative radius", kSide, 1, -1, 5, 5, 1},
        {"no template", kSide, -1, 1, 5, 5, 1},
    };
    for (const Case& c : cases) {
        m = valuta(im, bank, bank, 0, c.rows, c.lastTemplate, c.radius, c.x, c.y);
        EXPECT_EQ(m.result, c.expected) << c.name;
        // A refused or empty search must leave the outputs as the caller set them.
        EXPECT_EQ(m.t, -9) << c.name;
    }
    int t = 0, x = 0, y = 0;
    EXPECT_EQ(ZJ_ValutaSimbolo(&t, &x, &y, 0, kSide, 1, 1, 5, 5, 30, 30, nullptr, bank.data(),
                               bank.data()),
              -1);
    // The centres are required even with flags 0, where no centre points are scored.
    EXPECT_EQ(ZJ_ValutaSimbolo(&t, &x, &y, 0, kSide, 1, 1, 5, 5, 30, 30, im.grey.data(),
                               bank.data(), nullptr),
              -1);
    EXPECT_EQ(ZJ_ValutaSimbolo(nullptr, &x, &y, 0, kSide, 1, 1, 5, 5, 30, 30, im.grey.data(),
                               bank.data(), bank.data()),
              -1);
}

}  // namespace
