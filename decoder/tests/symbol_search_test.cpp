/*
 * Tests the search for a small square template in a grey image through its correlation scores.
 * Pictures are random noise with copies of the template pasted in, some exact and some degraded
 * until their score falls in a chosen band, so that the acceptance thresholds and the limits on
 * equally good candidates can be hit on purpose. Failing calls are checked for which outputs they
 * change, and the exported wrapper also for its dump files.
 */
#include "symbol_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "correlation.h"
#include "library_state.h"
#include "vexeldec.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kN = 12;

Bytes noise(std::mt19937& rng, size_t count) {
    std::uniform_int_distribution<int> level(0, 255);
    Bytes b(count);
    for (auto& v : b) v = static_cast<uint8_t>(level(rng));
    return b;
}

struct Picture {
    int rows, cols;
    Bytes pixels;

    // There is no bounds check: x + kN and y + kN must stay within the picture.
    void paste(const Bytes& tmpl, int x, int y) {
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) pixels[(y + i) * cols + x + j] = tmpl[i * kN + j];
    }
    // Correlates the whole picture and reads one score. Scores are stored at the top-left corner
    // of their window, the same place paste takes.
    int scoreAt(const Bytes& tmpl, int x, int y) const {
        Bytes out(pixels.size());
        vexel::crossCorrelate(tmpl.data(), pixels.data(), out.data(), rows, cols, kN);
        return out[y * cols + x];
    }
};

// A noisy copy of the template whose score at its place lies in [lo, hi].
Bytes degradedCopy(std::mt19937& rng, const Bytes& tmpl, int lo, int hi) {
    // The noise grows by 3 per cent a step, so the score drifts down from near perfect towards the
    // band in small steps. Four tries at each strength make it less likely to jump over a narrow
    // band.
    for (double sigma = 5; sigma < 400; sigma *= 1.03) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            std::normal_distribution<double> n(0, sigma);
            Bytes copy(tmpl);
            for (auto& v : copy) v = static_cast<uint8_t>(std::clamp(v + n(rng), 0.0, 255.0));
            // One row and column more than the template, because an image of exactly kN rows has
            // no window row to score.
            Picture p{kN + 1, kN + 1, Bytes((kN + 1) * (kN + 1), 0)};
            p.paste(copy, 0, 0);
            const int s = p.scoreAt(tmpl, 0, 0);
            if (s >= lo && s <= hi) return copy;
        }
    }
    // Records the failure without stopping, so the caller still gets a template of the right size
    // to go on with.
    ADD_FAILURE() << "no copy scoring " << lo << " ... " << hi;
    return tmpl;
}

// The starting values -1 and 7 show which outputs the search has left unwritten.
struct Search {
    int result;
    int x = -1, y = -1;
    uint8_t peak = 7;
};

Search search(const Picture& p, const Bytes& tmpl, bool relaxed = false) {
    Search s{};
    s.x = s.y = -1;
    s.peak = 7;
    s.result = vexel::findSymbol(kN, p.pixels.data(), p.rows, p.cols, tmpl.data(), relaxed, true,
                                 &s.x, &s.y, &s.peak, 0);
    return s;
}

TEST(FindSymbol, HowCrowdedTheTopLevelMayBe) {
    std::mt19937 rng(42);
    const Bytes tmpl = noise(rng, kN * kN);
    const Bytes middling = degradedCopy(rng, tmpl, 228, 234);
    struct Case {
        int copies;
        bool exact;  // exact copies score 255, the degraded ones 228 ... 234
        int expected;
    };
    // The limit on equal candidates depends on the level: exact copies are accepted up to 20 and
    // refused at 21, while copies scoring 228 to 234 are accepted up to 5 and refused at 6.
    const Case cases[] = {
        {1, true, 0},  {5, true, 0},  {20, true, 0}, {21, true, 1},
        {5, false, 0}, {6, false, 1}, {0, true, 1},
    };
    for (const auto& c : cases) {
        Picture p{160, 200, noise(rng, 160 * 200)};
        int lastX = 0, lastY = 0;
        for (int k = 0; k < c.copies; ++k) {
            // Six copies a row at a spacing of 30 keep the 12-pixel templates apart. The last of
            // 21 copies lands at x = 65, y = 95, inside the 200 x 160 picture.
            lastX = 5 + (k % 6) * 30;
            lastY = 5 + (k / 6) * 30;
            // The degraded copies are all the same pixels, so they score alike and compete on one
            // level.
            p.paste(c.exact ? tmpl : middling, lastX, lastY);
        }
        const Search s = search(p, tmpl);
        EXPECT_EQ(s.result, c.expected) << c.copies << (c.exact ? " exact" : " degraded");
        if (c.expected == 0) {
            // The last of the top-level pixels in raster order.
            EXPECT_EQ(s.x, lastX);
            EXPECT_EQ(s.y, lastY);
            EXPECT_EQ(s.peak, c.exact ? 255 : p.scoreAt(tmpl, lastX, lastY));
        } else if (c.copies > 0) {
            // A search refused for crowding sets the coordinates to 0 but leaves the peak alone,
            // so the coordinates mean nothing without a result of 0.
            EXPECT_EQ(s.x, 0);
            EXPECT_EQ(s.y, 0);
            EXPECT_EQ(s.peak, 7);
        } else {
            EXPECT_EQ(s.x, -1);  // no candidate level: nothing written
        }
    }
}

TEST(FindSymbol, RelaxedThresholds) {
    std::mt19937 rng(7);
    const Bytes tmpl = noise(rng, kN * kN);
    // This band lies wholly below the 228 to 234 that the strict search accepts, so the same
    // picture separates the two modes.
    const Bytes weak = degradedCopy(rng, tmpl, 218, 224);
    Picture p{100, 100, noise(rng, 100 * 100)};
    p.paste(weak, 40, 50);
    EXPECT_EQ(search(p, tmpl).result, 1);
    const Search relaxed = search(p, tmpl, true);
    EXPECT_EQ(relaxed.result, 0);
    EXPECT_EQ(relaxed.x, 40);
    EXPECT_EQ(relaxed.y, 50);
}

TEST(FindSymbol, ChecksAndDegenerateImages) {
    std::mt19937 rng(3);
    const Bytes tmpl = noise(rng, kN * kN);
    const Bytes image = noise(rng, 40 * 40);
    int x = -1, y = -1;
    uint8_t peak = 9;
    struct Case {
        const uint8_t* image;
        const uint8_t* tmpl;
        int rows, cols, expected;
    };
    const Case cases[] = {
        {nullptr, tmpl.data(), 40, 40, -1},
        {image.data(), nullptr, 40, 40, -1},
        {image.data(), tmpl.data(), kN - 1, 40, -2},
        {image.data(), tmpl.data(), 40, kN - 1, -2},
        {image.data(), tmpl.data(), kN, kN, -2},
        // Exactly n rows and n + 1 columns: no window row, all scores 0.
        {image.data(), tmpl.data(), kN, kN + 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            vexel::findSymbol(kN, c.image, c.rows, c.cols, c.tmpl, false, true, &x, &y, &peak, 0),
            c.expected)
            << c.rows << "x" << c.cols;
    }
    // The peak keeps its starting value through failed checks and empty searches alike.
    EXPECT_EQ(peak, 9);
    // Uniform image, flat template: 146 everywhere, nothing above the floor.
    const Bytes uniform(40 * 40, 128);
    EXPECT_EQ(
        vexel::findSymbol(kN, uniform.data(), 40, 40, tmpl.data(), false, true, &x, &y, &peak, 0),
        1);
    const Bytes flat(kN * kN, 60);
    EXPECT_EQ(
        vexel::findSymbol(kN, image.data(), 40, 40, flat.data(), false, true, &x, &y, &peak, 0), 1);
    EXPECT_EQ(peak, 9);
}

TEST(FindSymbolExport, ClearsThePeakAndDumpsWhenAsked) {
    std::mt19937 rng(11);
    const Bytes tmpl = noise(rng, kN * kN);
    Picture p{50, 60, noise(rng, 50 * 60)};
    p.paste(tmpl, 21, 17);
    int x = -1, y = -1;
    uint8_t peak = 99;
    EXPECT_EQ(ZJ_findSymbol(p.pixels.data(), p.rows, p.cols, tmpl.data(), kN, &x, &y, &peak, 0), 0);
    EXPECT_EQ(x, 21);
    EXPECT_EQ(y, 17);
    EXPECT_EQ(peak, 255);

    peak = 99;
    EXPECT_EQ(ZJ_findSymbol(p.pixels.data(), 5, 5, tmpl.data(), kN, &x, &y, &peak, 0), -2);
    // Unlike findSymbol, the export clears the peak even when the picture is refused for its size.
    EXPECT_EQ(peak, 0);

    // Read before the dumping call, since the file names carry the value the counter has at that
    // moment.
    const int counter = vexel::libraryState().debugFileCounter;
    const std::string names[] = {
        "findsymbol-image_" + std::to_string(counter) + "-W60xH50.raw",
        "findsymbol-symbol_" + std::to_string(counter) + "-W12xH12.raw",
        "CrossCorrd_findsymbol-image_" + std::to_string(counter) + "-W60xH50.raw",
    };
    // Leftovers of an earlier run would make the existence checks below pass for the wrong reason.
    for (const auto& name : names) std::filesystem::remove(name);
    EXPECT_EQ(ZJ_findSymbol(p.pixels.data(), p.rows, p.cols, tmpl.data(), kN, &x, &y, &peak, 1), 0);
    // One dumping call uses one number for its three files.
    EXPECT_EQ(vexel::libraryState().debugFileCounter, counter + 1);
    const uintmax_t sizes[] = {50 * 60, kN * kN, 50 * 60};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::filesystem::exists(names[i])) << names[i];
        EXPECT_EQ(std::filesystem::file_size(names[i]), sizes[i]);
        std::filesystem::remove(names[i]);
    }
}

}  // namespace
