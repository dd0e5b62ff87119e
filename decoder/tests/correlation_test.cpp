#include "correlation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "correlation_kernels.h"
#include "image_test_support.h"
#include "ring_templates.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The score image computed the plain way: every window, every template pixel, 32-bit sums.
Bytes referenceCorrelation(const Bytes& tmpl, const Bytes& image, int rows, int cols, int n) {
    const int w = 2 * (n / 2);
    int32_t sum = 0;
    for (uint8_t v : tmpl) sum += v;
    const int32_t meanT = sum / (n * n);
    std::vector<int32_t> t(tmpl.begin(), tmpl.end());
    int32_t st = 0;
    for (auto& v : t) {
        v -= meanT;
        st += v * v;
    }
    Bytes out(static_cast<size_t>(rows) * cols, 0);
    for (int r = 0; r < rows - w; ++r) {
        for (int c = 0; c < cols - w; ++c) {
            int32_t s = 0;
            for (int i = 0; i < w; ++i)
                for (int j = 0; j < w; ++j) s += image[(r + i) * cols + c + j];
            const int32_t meanW = s / (n * n);
            int32_t cross = 0, sw = 0;
            for (int i = 0; i < w; ++i) {
                for (int j = 0; j < w; ++j) {
                    const int32_t d = image[(r + i) * cols + c + j] - meanW;
                    cross += t[i * n + j] * d;
                    sw += d * d;
                }
            }
            double ncc = 0;
            if (cross != 0) ncc = cross / std::sqrt(static_cast<double>(sw) * st);
            double score = ncc * 127.37f + 146;
            score = std::min(255.0, std::max(0.0, score));
            out[r * cols + c] = static_cast<uint8_t>(score);
        }
    }
    return out;
}

Bytes randomBytes(std::mt19937& rng, size_t count, int levels) {
    std::uniform_int_distribution<int> pick(0, levels - 1);
    Bytes b(count);
    for (auto& v : b) v = static_cast<uint8_t>(levels == 2 ? pick(rng) * 255 : pick(rng));
    return b;
}

// A picture with flat patches, noise and hard edges, so that zero deviations, zero products and
// saturated scores all occur.
Bytes patchyImage(std::mt19937& rng, int rows, int cols) {
    Bytes img(static_cast<size_t>(rows) * cols);
    std::uniform_int_distribution<int> level(0, 255), kind(0, 3);
    const int block = 7;
    for (int by = 0; by < rows; by += block) {
        for (int bx = 0; bx < cols; bx += block) {
            const int k = kind(rng), base = level(rng);
            for (int y = by; y < std::min(rows, by + block); ++y)
                for (int x = bx; x < std::min(cols, bx + block); ++x)
                    img[y * cols + x] = static_cast<uint8_t>(k == 0   ? base
                                                             : k == 1 ? level(rng)
                                                             : k == 2 ? ((x + y) % 3 ? 0 : 255)
                                                                      : base / 2 + x % 5);
        }
    }
    return img;
}

Bytes fast(const Bytes& tmpl, const Bytes& image, int rows, int cols, int n) {
    Bytes out(static_cast<size_t>(rows) * cols, 77);
    EXPECT_EQ(vexel::crossCorrelate(tmpl.data(), image.data(), out.data(), rows, cols, n), 0);
    return out;
}

class CorrelationMatchesReference : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { vexel::kernels::useVectorLoops(GetParam()); }
    void TearDown() override { vexel::kernels::useVectorLoops(true); }
};

// The windows of a full score image at or above minLevel, in scan order: column, row, level.
std::vector<std::array<int, 3>> referencePeaks(const Bytes& full, int rows, int cols, int minLevel) {
    std::vector<std::array<int, 3>> peaks;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (full[r * cols + c] >= minLevel) peaks.push_back({c, r, full[r * cols + c]});
    return peaks;
}

// Peaks in the form of referencePeaks.
std::vector<std::array<int, 3>> peakTriples(const std::vector<vexel::ScorePeak>& peaks) {
    std::vector<std::array<int, 3>> triples;
    for (const auto& p : peaks) triples.push_back({p.x, p.y, p.level});
    return triples;
}

// The peaks at or above minLevel, in scan order with their levels, are those of the full
// reference score image, and there are enough of them to mean something.
void expectPeaksAsReference(const Bytes& ring, const Bytes& image, int rows, int cols, int n,
                            const Bytes& full, int minLevel, const std::string& what) {
    std::vector<vexel::ScorePeak> peaks;
    ASSERT_EQ(vexel::correlationPeaks(ring.data(), image.data(), rows, cols, n, minLevel, &peaks),
              0);
    const auto expected = referencePeaks(full, rows, cols, minLevel);
    const auto got = peakTriples(peaks);
    EXPECT_EQ(got, expected) << what << " level " << minLevel;
    EXPECT_GT(expected.size(), 20u) << what << " level " << minLevel;
}

TEST_P(CorrelationMatchesReference, OnRandomImagesAndTemplates) {
    std::mt19937 rng(1234);
    struct Case {
        int n, rows, cols, templateLevels;
    };
    const Case cases[] = {
        {10, 37, 53, 2},   {10, 40, 41, 256}, {12, 31, 70, 2}, {14, 45, 29, 256}, {16, 50, 50, 2},
        {40, 61, 83, 256}, {40, 45, 97, 2},   {3, 9, 17, 256}, {5, 20, 13, 2},    {7, 33, 26, 256},
        {20, 44, 39, 3},   {2, 5, 6, 256},    {11, 12, 12, 2}, {9, 24, 70, 4},
    };
    for (const auto& c : cases) {
        for (int variant = 0; variant < 3; ++variant) {
            const Bytes tmpl = randomBytes(rng, c.n * c.n, c.templateLevels);
            const Bytes image = variant == 0   ? randomBytes(rng, c.rows * c.cols, 256)
                                : variant == 1 ? randomBytes(rng, c.rows * c.cols, 2)
                                               : patchyImage(rng, c.rows, c.cols);
            EXPECT_EQ(fast(tmpl, image, c.rows, c.cols, c.n),
                      referenceCorrelation(tmpl, image, c.rows, c.cols, c.n))
                << "n=" << c.n << " " << c.rows << "x" << c.cols << " variant " << variant;
        }
    }
}

TEST_P(CorrelationMatchesReference, OnTemplatesCutFromTheImage) {
    // A template cut out of the image scores 255 where it was cut and high nearby.
    std::mt19937 rng(99);
    for (int n : {10, 12, 16, 13}) {
        const int rows = 57, cols = 64;
        const Bytes image = patchyImage(rng, rows, cols);
        Bytes tmpl(n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) tmpl[i * n + j] = image[(20 + i) * cols + 11 + j];
        const Bytes out = fast(tmpl, image, rows, cols, n);
        EXPECT_EQ(out, referenceCorrelation(tmpl, image, rows, cols, n)) << n;
        if (n % 2 == 0) {
            EXPECT_EQ(out[20 * cols + 11], 255) << n;
        }
    }
}

TEST_P(CorrelationMatchesReference, PeaksAreTheHighScoresOfTheFullImage) {
    std::mt19937 rng(77);
    for (int n : {10, 12, 20, 7}) {
        const int rows = 110, cols = 600;
        Bytes image = patchyImage(rng, rows, cols);
        // Copies of a cut-out, some of them noisy, so that many levels occur above 200.
        Bytes tmpl(n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) tmpl[i * n + j] = image[(30 + i) * cols + 40 + j];
        std::normal_distribution<double> noise(0, 25);
        for (int copy = 0; copy < 40; ++copy) {
            const int y = 5 + (copy % 4) * 24, x = 60 + (copy / 4) * 52;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    image[(y + i) * cols + x + j] = static_cast<uint8_t>(
                        std::clamp(tmpl[i * n + j] + (copy % 3) * noise(rng), 0.0, 255.0));
        }
        const Bytes full = referenceCorrelation(tmpl, image, rows, cols, n);
        for (int minLevel : {147, 200, 236, 255}) {
            std::vector<vexel::ScorePeak> peaks;
            ASSERT_EQ(
                vexel::correlationPeaks(tmpl.data(), image.data(), rows, cols, n, minLevel, &peaks),
                0);
            const auto expected = referencePeaks(full, rows, cols, minLevel);
            const auto got = peakTriples(peaks);
            EXPECT_EQ(got, expected) << "n=" << n << " level " << minLevel;
            // An odd template scores its own copy below 255 (its mean has the larger divisor).
            if (n % 2 == 0 || minLevel < 255) {
                EXPECT_FALSE(expected.empty()) << "n=" << n << " level " << minLevel;
            }
        }
    }
}

TEST_P(CorrelationMatchesReference, PeaksOfTheGreyRingAmongNoisyRings) {
    // The grey ring has many levels; its high scores are found through a stand-in of three levels
    // and then scored in full. Noisy and shifted copies put many windows near every level.
    std::mt19937 rng(31);
    const Bytes ring = vexel::tagRingTemplate(4);
    const int n = vexel::templateSize(4), rows = 120, cols = 560;
    for (int variant = 0; variant < 2; ++variant) {
        Bytes image = variant == 0 ? Bytes(rows * cols, 250) : patchyImage(rng, rows, cols);
        std::normal_distribution<double> noise(0, 1);
        for (int copy = 0; copy < 48; ++copy) {
            const int y = 3 + (copy % 4) * 28, x = 5 + (copy / 4) * 45;
            const double sigma = 4.0 * (copy % 12);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    image[(y + i) * cols + x + j] = static_cast<uint8_t>(
                        std::clamp(ring[i * n + j] + sigma * noise(rng), 0.0, 255.0));
        }
        const Bytes full = referenceCorrelation(ring, image, rows, cols, n);
        for (int minLevel : {236, 245, 180}) {
            expectPeaksAsReference(ring, image, rows, cols, n, full, minLevel,
                                   "variant " + std::to_string(variant));
        }
    }
}

TEST_P(CorrelationMatchesReference, PeaksOfTheTagRingsOverSeveralTiles) {
    // Noisy, shifted and faded copies of every ring on a patchy picture taller and wider than
    // one tile of windows; the rings differ in how many of their rows carry ink.
    std::mt19937 rng(12);
    const int rows = 300, cols = 700;
    for (int type : {2, 3, 4, 5, 6}) {
        const Bytes ring = vexel::tagRingTemplate(type);
        const int n = vexel::templateSize(type);
        Bytes image = patchyImage(rng, rows, cols);
        std::normal_distribution<double> noise(0, 1);
        for (int copy = 0; copy < 60; ++copy) {
            const int y = 2 + (copy % 10) * 29, x = 3 + (copy / 10) * 113;
            const double sigma = 6.0 * (copy % 7), fade = 0.4 + 0.1 * (copy % 6);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    image[(y + i) * cols + x + j] = static_cast<uint8_t>(std::clamp(
                        255 - fade * (255 - ring[i * n + j]) + sigma * noise(rng), 0.0, 255.0));
        }
        const Bytes full = referenceCorrelation(ring, image, rows, cols, n);
        for (int minLevel : {236, 160}) {
            expectPeaksAsReference(ring, image, rows, cols, n, full, minLevel,
                                   "type " + std::to_string(type));
        }
        EXPECT_EQ(fast(ring, image, rows, cols, n), full) << "type " << type;
    }
}

// Templates of a few levels in blocks and bands: n x n, level of (row, column).
template <typename Level>
Bytes drawnTemplate(int n, Level level) {
    Bytes t(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) t[i * n + j] = static_cast<uint8_t>(level(i, j));
    return t;
}

TEST_P(CorrelationMatchesReference, PeaksOfTemplatesOfOneLevelAroundTheCentre) {
    // Windows are left out by how much of their deviation lies in the frame the template holds
    // at one level. Copies of such templates with a balanced pattern on the frame put that share
    // where it alone decides the score, in small steps across every level tried.
    const Bytes cross = drawnTemplate(20, [](int i, int j) {
        const bool centre = i >= 5 && i < 15 && j >= 5 && j < 15;
        return centre && (i == 9 || i == 10 || j == 9 || j == 10) ? 0 : 255;
    });
    const int rows = 150, cols = 700;
    for (const auto& [name, tmpl] :
         {std::pair<std::string, Bytes>{"grey ring", vexel::tagRingTemplate(4)},
          {"cross", cross}}) {
        Bytes image(rows * cols, 250);
        for (int copy = 0; copy < 60; ++copy) {
            const int y = 4 + (copy % 5) * 29, x = 6 + (copy / 5) * 57;
            const int swing = 2 * copy;
            for (int i = 0; i < 20; ++i) {
                for (int j = 0; j < 20; ++j) {
                    const bool frame = i < 5 || i >= 15 || j < 5 || j >= 15;
                    const int sign = frame ? ((i + j) % 2 == 0 ? 1 : -1) : 0;
                    image[(y + i) * cols + x + j] = static_cast<uint8_t>(
                        std::clamp(40 + tmpl[i * 20 + j] * 150 / 255 + sign * swing, 0, 255));
                }
            }
        }
        const Bytes full = referenceCorrelation(tmpl, image, rows, cols, 20);
        const Bytes ring = vexel::tagRingTemplate(2);
        for (int minLevel : {236, 245, 200, 160}) {
            expectPeaksAsReference(tmpl, image, rows, cols, 20, full, minLevel, name);
            // Beside a template of the centre square's size, whose window sums serve the frames.
            std::vector<vexel::ScorePeak> peaks, ringPeaks;
            const vexel::PeakRequest requests[] = {{tmpl.data(), 20, &peaks},
                                                   {ring.data(), 10, &ringPeaks}};
            ASSERT_EQ(vexel::correlationPeaksMany(requests, 2, image.data(), rows, cols, minLevel),
                      0);
            const auto expected = referencePeaks(full, rows, cols, minLevel);
            const auto got = peakTriples(peaks);
            EXPECT_EQ(got, expected) << name << " with a ring, level " << minLevel;
        }
    }
}

TEST_P(CorrelationMatchesReference, TemplatesTogetherAsEachAlone) {
    // The ring types of the tag search in one pass, with templates of four and six levels and
    // one whose second level covers half its window: window sizes 10, 12 and 20 side by side,
    // on pictures where the larger windows do not fit, fit once, or end inside a vector block,
    // and pictures of several tiles each way. Every template's peaks are those of its own score
    // image.
    struct Template {
        std::string name;
        Bytes bytes;
        int n;
    };
    std::vector<Template> templates;
    for (int type : {2, 3, 4, 6, 5})
        templates.push_back({"type " + std::to_string(type), vexel::tagRingTemplate(type),
                             vexel::templateSize(type)});
    templates.push_back(
        {"quadrants",
         drawnTemplate(
             10, [](int i, int j) { return i < 5 ? (j < 5 ? 40 : 120) : (j < 3 ? 200 : 255); }),
         10});
    templates.push_back(
        {"bands", drawnTemplate(12, [](int, int j) { return 30 + 40 * (j / 2); }), 12});
    templates.push_back(
        {"halves", drawnTemplate(20, [](int i, int j) { return i + j < 20 ? 0 : 255; }), 20});
    // Odd sides: the mean's divisor n * n is larger than the window's w * w pixels.
    templates.push_back({"odd ring", drawnTemplate(11,
                                                   [](int i, int j) {
                                                       const int d = (i - 5) * (i - 5) +
                                                                     (j - 5) * (j - 5);
                                                       return d >= 6 && d <= 16 ? 0 : 255;
                                                   }),
                         11});
    templates.push_back(
        {"odd bars", drawnTemplate(9, [](int, int j) { return j % 4 < 2 ? 20 : 230; }), 9});

    std::mt19937 rng(5);
    struct Size {
        int rows, cols;
    };
    size_t peaksSeen = 0;
    for (const Size size : {Size{9, 40}, Size{11, 50}, Size{15, 31}, Size{21, 21}, Size{22, 77},
                            Size{45, 1060}, Size{280, 47}, Size{61, 130}}) {
        Bytes image = patchyImage(rng, size.rows, size.cols);
        std::normal_distribution<double> noise(0, 1);
        for (int copy = 0; copy < 40; ++copy) {
            const Template& t = templates[copy % templates.size()];
            const int n = t.n;
            if (size.rows <= n || size.cols <= n) continue;
            std::uniform_int_distribution<int> y(0, size.rows - n), x(0, size.cols - n);
            const int top = y(rng), left = x(rng);
            const double sigma = 5.0 * (copy % 5), fade = 0.5 + 0.1 * (copy % 5);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    image[(top + i) * size.cols + left + j] = static_cast<uint8_t>(std::clamp(
                        255 - fade * (255 - t.bytes[i * n + j]) + sigma * noise(rng), 0.0, 255.0));
        }
        std::vector<std::vector<vexel::ScorePeak>> peaks(templates.size());
        std::vector<vexel::PeakRequest> requests;
        for (size_t t = 0; t < templates.size(); ++t)
            requests.push_back({templates[t].bytes.data(), templates[t].n, &peaks[t]});
        for (int minLevel : {236, 160}) {
            ASSERT_EQ(
                vexel::correlationPeaksMany(requests.data(), static_cast<int>(requests.size()),
                                            image.data(), size.rows, size.cols, minLevel),
                0);
            for (size_t t = 0; t < templates.size(); ++t) {
                const Bytes full = referenceCorrelation(templates[t].bytes, image, size.rows,
                                                        size.cols, templates[t].n);
                const auto expected = referencePeaks(full, size.rows, size.cols, minLevel);
                const auto got = peakTriples(peaks[t]);
                peaksSeen += expected.size();
                EXPECT_EQ(got, expected) << templates[t].name << " on " << size.rows << "x"
                                         << size.cols << " level " << minLevel;
            }
        }
    }
    EXPECT_GT(peaksSeen, 500u);
}

TEST_P(CorrelationMatchesReference, TagRingsOnOneThreadAndOnMany) {
    // One thread takes tiles of the picture's full height, several threads tiles of a few
    // hundred rows; both give every ring's own peaks, on a picture several tiles tall.
    std::mt19937 rng(21);
    const int rows = 700, cols = 260;
    Bytes image = patchyImage(rng, rows, cols);
    std::normal_distribution<double> noise(0, 1);
    const std::array<int, 4> types = {2, 3, 4, 6};
    for (int copy = 0; copy < 80; ++copy) {
        const int type = types[copy % types.size()];
        const Bytes ring = vexel::tagRingTemplate(type);
        const int n = vexel::templateSize(type);
        const int y = 3 + (copy / 4) * 34, x = 5 + (copy % 4) * 62;
        const double sigma = 5.0 * (copy % 6), fade = 0.5 + 0.1 * (copy % 5);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                image[(y + i) * cols + x + j] = static_cast<uint8_t>(std::clamp(
                    255 - fade * (255 - ring[i * n + j]) + sigma * noise(rng), 0.0, 255.0));
    }
    std::vector<std::vector<std::array<int, 3>>> expected;
    for (int type : types) {
        const Bytes full = referenceCorrelation(vexel::tagRingTemplate(type), image, rows, cols,
                                                vexel::templateSize(type));
        expected.push_back(referencePeaks(full, rows, cols, 236));
        EXPECT_GT(expected.back().size(), 5u) << "type " << type;
    }
    for (int threads : {1, 7}) {
        const vexel::test::ThreadCount count(threads);
        std::vector<Bytes> rings;
        std::vector<std::vector<vexel::ScorePeak>> peaks(types.size());
        std::vector<vexel::PeakRequest> requests;
        for (int type : types) rings.push_back(vexel::tagRingTemplate(type));
        for (size_t t = 0; t < types.size(); ++t)
            requests.push_back({rings[t].data(), vexel::templateSize(types[t]), &peaks[t]});
        ASSERT_EQ(vexel::correlationPeaksMany(requests.data(), static_cast<int>(requests.size()),
                                              image.data(), rows, cols, 236),
                  0);
        for (size_t t = 0; t < types.size(); ++t) {
            EXPECT_EQ(peakTriples(peaks[t]), expected[t]) << "type " << types[t] << " on " << threads << " threads";
        }
    }
}

TEST_P(CorrelationMatchesReference, WindowDotProducts) {
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> level(-255, 255);
    for (int w : {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 40}) {
        const int stride = w + 3;
        const Bytes image = randomBytes(rng, static_cast<size_t>(w) * stride, 256);
        std::vector<int16_t> t(static_cast<size_t>(w) * w);
        for (auto& v : t) v = static_cast<int16_t>(level(rng));
        for (int mean : {0, 77, 255}) {
            int32_t expected = 0;
            for (int i = 0; i < w; ++i)
                for (int j = 0; j < w; ++j)
                    expected += t[i * w + j] * (image[i * stride + j] - mean);
            EXPECT_EQ(vexel::kernels::windowDot(t.data(), w, image.data(), stride, mean), expected)
                << "w=" << w << " mean " << mean;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VectorAndPlainLoops, CorrelationMatchesReference, ::testing::Bool());

TEST(Correlation, BordersAndDegenerateInputs) {
    std::mt19937 rng(5);
    const Bytes tmpl = randomBytes(rng, 100, 256);
    {
        // Exactly n rows: no window row at all, the whole output is zero.
        const Bytes image = randomBytes(rng, 10 * 11, 256);
        EXPECT_EQ(fast(tmpl, image, 10, 11, 10), Bytes(110, 0));
    }
    {
        // A uniform image: ncc 0, score 146 on every computed byte, 0 in the last 10 rows and
        // columns.
        const int rows = 25, cols = 30;
        const Bytes out = fast(tmpl, Bytes(rows * cols, 90), rows, cols, 10);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                EXPECT_EQ(out[r * cols + c], (r < rows - 10 && c < cols - 10) ? 146 : 0)
                    << r << "," << c;
    }
    {
        // A flat template has no deviation: 146 wherever a window is computed.
        const Bytes image = randomBytes(rng, 30 * 30, 256);
        const Bytes out = fast(Bytes(144, 200), image, 30, 30, 12);
        EXPECT_EQ(out[0], 146);
        EXPECT_EQ(out[17 * 30 + 17], 146);
        EXPECT_EQ(out[18 * 30 + 0], 0);
    }
}

TEST(Correlation, SixteenBitMeansAreExactWhereOffered) {
    // Where the 16-bit division is offered, it gives every window sum's mean, and the sums and
    // 2 * sum - windowArea * mean stay within 16 bits; the tag rings' sizes have it.
    for (int n = 2; n <= 40; ++n) {
        const int w = 2 * (n / 2);
        const auto area = static_cast<uint32_t>(n * n), windowArea = static_cast<uint32_t>(w * w);
        const vexel::kernels::WindowConstants k =
            vexel::kernels::windowConstants(area, windowArea, 0, 0, 1);
        if (n == 10 || n == 11 || n == 12) {
            EXPECT_NE(k.shortMagic, 0u) << "n=" << n;
        }
        if (k.shortMagic == 0) continue;
        EXPECT_LT(k.shortMagic, 65536u) << "n=" << n;
        for (uint32_t s = 0; s <= 255 * windowArea; ++s) {
            const uint32_t m = ((s * k.shortMagic) >> 16) >> k.shortShift;
            ASSERT_EQ(m, s / area) << "n=" << n << " sum " << s;
            ASSERT_LT(2 * s - windowArea * m, 65536u) << "n=" << n << " sum " << s;
        }
    }
}

TEST(Correlation, ScoreByteMapping) {
    // ncc 1 saturates, ncc 0 gives 146, ncc -1 gives 18 (146 - 127.37 truncated).
    EXPECT_EQ(vexel::correlationScore(100, 100, 100), 255);
    EXPECT_EQ(vexel::correlationScore(0, 0, 0), 146);
    EXPECT_EQ(vexel::correlationScore(-100, 100, 100), 18);
    // ncc 0.5: 63.685 + 146 = 209.685 -> 209.
    EXPECT_EQ(vexel::correlationScore(50, 100, 100), 209);
}

}  // namespace
