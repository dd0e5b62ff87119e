// The decode of a stamp whose header (with valid parity) declares 4095 x 4095 modules beside
// the decode of the honest stamp of the same payload and kind, on the scanned road (printed,
// 2 px per unit) and on the generated road: header type 6, code type 1, 700 payload bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "DecSynImg.h"
#include "DecVexel.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "render.h"
#include "stamp_encoder.h"
#include "vexel/bitmap/Bitmap.h"

namespace {

using vexel::decoding::MemoryStream;
using vexel::platform::Bitmap;

constexpr int kLargestGrid = 4095;

// Creates the folder and starts the log there on the first call; later calls return the same path.
// Both benchmarks call it before their timed loop, so this set-up is not measured.
const std::filesystem::path& WorkFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "declared-grid-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so afterwards pattern holds the name of the real
        // folder.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        vexel::shell::SetLogPath(pattern);
        vexel::shell::InitLog();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Builds the stamp for one layout. The crafted and the honest one differ only in the declared
// grid, so a difference in time comes from that declaration.
Bitmap Picture(stampgen::Layout layout, bool crafted) {
    std::vector<uint8_t> document;
    while (document.size() < 700) {
        // Each line carries the offset at which it starts: the first is 15 bytes long, so the
        // second says 15. The last line overshoots and the resize below cuts the payload to
        // exactly 700 bytes.
        const std::string line = "<line>" + std::to_string(document.size()) + "</line>\n";
        document.insert(document.end(), line.begin(), line.end());
    }
    document.resize(700);
    stampgen::StampOptions o;
    o.headerType = 6;
    o.codeType = 1;
    o.compression = stampgen::Compression::Zlib;
    if (crafted) o.declaredLines = o.declaredCols = kLargestGrid;
    const stampgen::EncodedStamp stamp = stampgen::encodeDocument(document, o).at(0);
    stampgen::RenderOptions r;
    r.layout = layout;
    r.pixelsPerUnit = 2;
    const stampgen::Picture p = stampgen::renderStamp(stamp, r).picture;
    Bitmap b(p.width(), p.height(), vexel::platform::PixelFormat::Rgb24);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) b.SetPixel(x, y, {p.at(x, y).r, p.at(x, y).g, p.at(x, y).b});
    return b;
}

void ScannedRoad(benchmark::State& state) {
    const Bitmap picture = Picture(stampgen::Layout::Printed, state.range(0) != 0);
    // The reset happens once, before the loop, so the decoder state carries over from one
    // iteration to the next.
    vexel::decoding::ResetDecoderState();
    vexel::decoding::decoderState().DebugDir = WorkFolder().string();
    for (auto _ : state) {
        uint16_t customer = 0;
        uint8_t application = 0;
        MemoryStream stream;
        benchmark::DoNotOptimize(vexel::decoding::DecodeVexel(customer, application, stream, picture));
    }
    // The result of the decode is not checked here; the label shows the last error text beside the
    // time, which tells how the run ended.
    state.SetLabel(vexel::decoding::decoderState().LastError);
}

void GeneratedRoad(benchmark::State& state) {
    const Bitmap picture = Picture(stampgen::Layout::Generated, state.range(0) != 0);
    vexel::decoding::ResetDecoderState();
    vexel::decoding::decoderState().DebugDir = WorkFolder().string();
    for (auto _ : state) {
        // Each iteration decodes a new copy, so nothing done to it reaches the next round. The
        // copying is part of the measured time, unlike in ScannedRoad, which passes the one
        // picture directly.
        Bitmap copy = picture;
        uint16_t customer = 0;
        uint8_t application = 0;
        MemoryStream stream;
        benchmark::DoNotOptimize(
            vexel::decoding::DecodeVexel_SynteticImg(customer, application, stream, copy));
    }
    state.SetLabel(vexel::decoding::decoderState().LastError);
}

}  // namespace

// Argument 0: the honest stamp; 1: the same stamp declaring the largest grid.
BENCHMARK(ScannedRoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GeneratedRoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
