// The tag search on a 2480 x 3508 grey page (A4, 300 dpi) with lines of text-like blocks: once
// with a printed stamp (2 px per unit, from the test kit), once without; beside zxing-cpp
// finding and decoding a QR code of a 1,500-byte payload (from qrencode) on the same page, and
// searching the page without one.
#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "correlation.h"
#include "ring_templates.h"
#include "tag_test_pages.h"
#include "vexeldec.h"

namespace {

namespace fs = std::filesystem;
using vexel::test::Page;

// Measures finding a printed tag on a full page against zxing-cpp reading a QR code, and also
// times two correlation steps on their own. makePictures runs two external generators and derives
// three pages that carry the same clutter: one with a stamp, one with a QR code in its place, one
// with neither. The pages are built on first use and then shared read-only, so their cost stays
// out of the timed loops. The search benchmarks compare each result with the expected one, so a
// fast but wrong answer is reported as an error.
constexpr int kPayloadBytes = 1500;
// Each QR module is drawn as a square of 4 x 4 pixels.
constexpr int kQrPixelsPerModule = 4;

struct Pictures {
    Page stamp;  // clutter and a stamp
    Page empty;  // the same clutter alone
    Page qr;     // the same clutter and a QR code where the stamp was
    // Goes into both the stamp and the QR code, and is compared with the text zxing-cpp returns.
    std::string payload;
};

// A throw here leaves makePictures before its result is stored, so no benchmark works on half-made
// pages.
void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

Page readPgm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int cols = 0, rows = 0, maxValue = 0;
    in >> magic >> cols >> rows >> maxValue;
    // Skips the one whitespace byte between the header and the pixels; without it the picture
    // would be shifted by a byte.
    in.get();
    Page page{rows, cols, std::vector<uint8_t>(static_cast<size_t>(rows) * cols)};
    in.read(reinterpret_cast<char*>(page.pixels.data()), page.pixels.size());
    // A file shorter than its header promises puts the stream into a failed state, so this also
    // catches truncated pixels.
    if (magic != "P5" || !in) throw std::runtime_error("bad picture " + path.string());
    return page;
}

Pictures makePictures() {
    const fs::path dir = fs::temp_directory_path() / ("tag-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Pictures p;
    std::mt19937 rng(1500);
    // The values run from 33 to 126, printable ASCII without spaces or line breaks, so the decoded
    // text can be compared with the payload byte for byte.
    for (int i = 0; i < kPayloadBytes; ++i) p.payload.push_back(static_cast<char>(33 + rng() % 94));
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the generators read it.
    std::ofstream(dir / "payload.txt", std::ios::binary) << p.payload;

    // With a margin of 0 the text has one line per module row and nothing around the symbol, which
    // lets the number of lines serve as its size: 129 lines would give 129 * 4 = 516 pixels.
    run(std::string(VEXEL_QRENCODE) + " -8 -l L -m 0 -t ASCII -r '" +
        (dir / "payload.txt").string() + "' -o '" + (dir / "qr.txt").string() + "'");
    std::ifstream qrText(dir / "qr.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(qrText, line);) lines.push_back(line);
    const int qrSize = static_cast<int>(lines.size()) * kQrPixelsPerModule;

    run(std::string(VEXEL_STAMPGEN) + " --payload '" + (dir / "payload.txt").string() +
        "' --out '" + (dir / "stamp.pgm").string() + "' --px-per-unit 2 --page 300,700");
    p.stamp = readPgm(dir / "stamp.pgm");
    // The stamp's extent (its dark pixels), enlarged to hold the QR code, is kept clear of text.
    int left = p.stamp.cols, top = p.stamp.rows, right = 0, bottom = 0;
    // The limits start inverted, left at the page width and right at 0, so the first dark pixel
    // sets all four. The scan has to come before the clutter is added, or the text would be
    // measured as part of the stamp.
    for (int r = 0; r < p.stamp.rows; ++r)
        for (int c = 0; c < p.stamp.cols; ++c)
            if (p.stamp.at(r, c) < 128) {
                left = std::min(left, c), right = std::max(right, c);
                top = std::min(top, r), bottom = std::max(bottom, r);
            }
    // The QR code is drawn from the same top left corner. With left at 300 and a size of 516,
    // right becomes at least 816.
    right = std::max(right, left + qrSize);
    bottom = std::max(bottom, top + qrSize);
    vexel::test::addTextClutter(p.stamp, 77, left - 40, top - 40, right + 40, bottom + 40);
    p.empty = vexel::test::blankPage(p.stamp.rows, p.stamp.cols);
    std::fill(p.empty.pixels.begin(), p.empty.pixels.end(), 255);
    // The same 77 and the same clear rectangle, with its border of 40 pixels, as on the stamp page
    // keep the two backgrounds alike, so a difference in time comes from the symbol.
    vexel::test::addTextClutter(p.empty, 77, left - 40, top - 40, right + 40, bottom + 40);

    p.qr = p.empty;
    // The ASCII output uses two characters per module, hence the factor 2: pixel x = 9 lies in
    // module 2, which is read from character 4. Light modules need no drawing because the area is
    // already white.
    for (int y = 0; y < qrSize; ++y)
        for (int x = 0; x < qrSize; ++x)
            if (lines[y / kQrPixelsPerModule][2 * (x / kQrPixelsPerModule)] == '#')
                p.qr.at(top + y, left + x) = 0;
    fs::remove_all(dir);
    return p;
}

const Pictures& pictures() {
    static const Pictures p = makePictures();
    return p;
}

// The expected value is the return code of ZJ_FindTag: 0 on the page with the stamp and 20 on the
// page without one. Rows come before columns in this call, the reverse of the order in
// ZXing::ImageView.
void findTagOn(benchmark::State& state, const Page& page, int expected) {
    for (auto _ : state) {
        int sampling, left, top, right, bottom;
        float angle;
        const int result = ZJ_FindTag(page.pixels.data(), page.rows, page.cols, 1, 0, &sampling,
                                      &angle, &left, &top, &right, &bottom);
        if (result != expected) state.SkipWithError("unexpected result of ZJ_FindTag");
        benchmark::DoNotOptimize(left);
    }
}

void BM_FindTag_PageWithStamp(benchmark::State& state) { findTagOn(state, pictures().stamp, 0); }
void BM_FindTag_PageWithoutStamp(benchmark::State& state) {
    findTagOn(state, pictures().empty, 20);
}

void BM_ZXing_ReadQrCode(benchmark::State& state) {
    const Page& page = pictures().qr;
    ZXing::DecodeHints hints;
    // Limiting the search to QR codes keeps the readers for other formats out of the measured
    // time.
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    for (auto _ : state) {
        const auto results = ZXing::ReadBarcodes(
            ZXing::ImageView(page.pixels.data(), page.cols, page.rows, ZXing::ImageFormat::Lum),
            hints);
        if (results.size() != 1 || results[0].text() != pictures().payload)
            state.SkipWithError("zxing-cpp did not read the payload");
    }
}

// zxing-cpp on the page without a stamp or QR code: the search that finds nothing.
void BM_ZXing_PageWithoutCode(benchmark::State& state) {
    const Page& page = pictures().empty;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    for (auto _ : state) {
        const auto results = ZXing::ReadBarcodes(
            ZXing::ImageView(page.pixels.data(), page.cols, page.rows, ZXing::ImageFormat::Lum),
            hints);
        if (!results.empty()) state.SkipWithError("zxing-cpp found a code on the empty page");
    }
}

// One correlation of a ring template over the half-resolution page.
void BM_RingCorrelationHalfPage(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const Page& page = pictures().stamp;
    const int rows = page.rows / 2, cols = page.cols / 2;
    std::vector<uint8_t> half(static_cast<size_t>(rows) * cols), out(half.size());
    // Takes every second pixel of every second row without averaging: pixel (1, 2) of the half
    // page is pixel (2, 4) of the full one. An odd last row or column is dropped by the integer
    // division above.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) half[r * cols + c] = page.pixels[2 * r * page.cols + 2 * c];
    // The template and the size passed to crossCorrelate must come from the same type, since the
    // size tells it how to read the template.
    const std::vector<uint8_t> tmpl = vexel::tagRingTemplate(type);
    for (auto _ : state) {
        vexel::crossCorrelate(tmpl.data(), half.data(), out.data(), rows, cols,
                              vexel::templateSize(type));
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one pixel of the half page, so the rate reads as pixels per second and can be
    // set beside that of the full-page benchmark.
    state.SetItemsProcessed(state.iterations() * rows * cols);
}

// The windows scoring 236 or more for one ring template over the full page without a stamp.
void BM_RingPeaksEmptyPage(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const Page& page = pictures().empty;
    const std::vector<uint8_t> tmpl = vexel::tagRingTemplate(type);
    std::vector<vexel::ScorePeak> peaks;
    for (auto _ : state) {
        vexel::correlationPeaks(tmpl.data(), page.pixels.data(), page.rows, page.cols,
                                vexel::templateSize(type), 236, &peaks);
        benchmark::DoNotOptimize(peaks.data());
    }
    state.SetItemsProcessed(state.iterations() * page.rows * page.cols);
}

BENCHMARK(BM_FindTag_PageWithStamp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZXing_ReadQrCode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindTag_PageWithoutStamp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZXing_PageWithoutCode)->Unit(benchmark::kMillisecond)->UseRealTime();
// The arguments are ring template types, the same four for both correlation benchmarks.
BENCHMARK(BM_RingCorrelationHalfPage)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RingPeaksEmptyPage)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
