// One A4 page at 300 dpi (2480 x 3508, grey) with lines of text-like blocks and one printed
// stamp (2 px per unit) carrying 1,500 payload bytes; the same page with a QR code of the same
// bytes (from qrencode) where the stamp was. DecodeVexel reads the stamp page (and the page of
// the clutter alone), zxing-cpp's ReadBarcodes the QR page; the stages of the decode are timed on
// their own beside them: the tag search, the marker search on the cut tag, the header stage, the
// body stage and the error correction of the coded stream, clean and with byte errors. DecodeVexel
// also runs on one thread and with the runtime's default thread count, on the machine as it is and
// while the benchmark keeps every processor busy with a process of its own, each count on its own
// and both in turns.
#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>
#include <omp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "DecBody.h"
#include "DecECCTool.h"
#include "DecHeaderTool.h"
#include "DecVexel.h"
#include "GlobalDefinitions.h"
#include "ImageProcessingVxl.h"
#include "LogUtil.h"
#include "render.h"
#include "stamp_encoder.h"
#include "tag_test_pages.h"
#include "vexel/bitmap/Bitmap.h"
#include "vexeldec.h"

namespace {

namespace fs = std::filesystem;
using vexel::decoding::MemoryStream;
using vexel::test::Page;

constexpr int kPayloadBytes = 1500;
constexpr int kQrPixelsPerModule = 4;
constexpr int kStampX = 300, kStampY = 700;

struct Pictures {
    std::vector<uint8_t> payload;
    stampgen::EncodedStamp stamp;
    Page stampPage;  // clutter and the stamp
    Page qrPage;     // the same clutter and the QR code where the stamp was
    Page emptyPage;  // the same clutter alone
};

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::vector<std::string> QrRows(const std::vector<uint8_t>& payload) {
    const fs::path dir =
        fs::temp_directory_path() / ("decode-page-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "payload.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(payload.data()),
               static_cast<std::streamsize>(payload.size()));
    Run(std::string(VEXEL_QRENCODE) + " -8 -l L -m 0 -t ASCII -r '" +
        (dir / "payload.txt").string() + "' -o '" + (dir / "qr.txt").string() + "'");
    std::ifstream text(dir / "qr.txt");
    std::vector<std::string> rows;
    for (std::string line; std::getline(text, line);) rows.push_back(line);
    fs::remove_all(dir);
    return rows;
}

Pictures MakePictures() {
    Pictures p;
    std::mt19937 rng(1500);
    for (int i = 0; i < kPayloadBytes; ++i)
        p.payload.push_back(static_cast<uint8_t>(33 + rng() % 94));

    stampgen::StampOptions options;
    options.compression = stampgen::Compression::None;
    options.customerCode = 7;
    options.applicationCode = 195;
    p.stamp = stampgen::encodeDocument(p.payload, options).at(0);
    stampgen::RenderOptions render;
    render.onPage = true;
    render.pageX = kStampX;
    render.pageY = kStampY;
    const stampgen::RenderedStamp rendered = stampgen::renderStamp(p.stamp, render);
    const stampgen::Picture& picture = rendered.picture;

    const std::vector<std::string> qr = QrRows(p.payload);
    const int qrSize = static_cast<int>(qr.size()) * kQrPixelsPerModule;
    const int left = rendered.placement.symbolX, top = rendered.placement.symbolY;
    const int right = std::max(left + rendered.placement.symbolWidthUnits * 2, left + qrSize);
    const int bottom = std::max(top + rendered.placement.symbolHeightUnits * 2, top + qrSize);

    Page page{picture.height(), picture.width(), {}};
    page.pixels.resize(static_cast<size_t>(page.rows) * page.cols);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) page.at(y, x) = picture.at(x, y).g;
    p.qrPage = vexel::test::blankPage(page.rows, page.cols);
    std::fill(p.qrPage.pixels.begin(), p.qrPage.pixels.end(), 255);
    vexel::test::addTextClutter(page, 77, left - 40, top - 40, right + 40, bottom + 40);
    vexel::test::addTextClutter(p.qrPage, 77, left - 40, top - 40, right + 40, bottom + 40);
    p.emptyPage = p.qrPage;
    for (int y = 0; y < qrSize; ++y)
        for (int x = 0; x < qrSize; ++x)
            if (qr[y / kQrPixelsPerModule][2 * (x / kQrPixelsPerModule)] == '#')
                p.qrPage.at(top + y, left + x) = 0;
    p.stampPage = std::move(page);
    return p;
}

const Pictures& TestPictures() {
    static const Pictures p = [] {
        // The pipeline logs every routine; its log goes to a folder of its own.
        const fs::path logs =
            fs::temp_directory_path() / ("decode-page-bench-log-" + std::to_string(getpid()));
        vexel::shell::SetLogPath(logs);
        vexel::shell::InitLog();
        vexel::decoding::SetTagFinder(ZJ_FindTag);
        vexel::decoding::SetMarkerFinder(ZJ_ImageProcessFindMarkers);
        vexel::decoding::SetBodySampler(ZJ_DecodeBodyToStream);
        return MakePictures();
    }();
    return p;
}

vexel::platform::Bitmap PageBitmap(const Page& page) {
    vexel::platform::Bitmap b(page.cols, page.rows, vexel::platform::PixelFormat::Grey8);
    for (int y = 0; y < page.rows; ++y)
        std::copy_n(page.pixels.begin() + static_cast<ptrdiff_t>(y) * page.cols, page.cols,
                    b.ScanLine(y).begin());
    return b;
}

void BM_DecodeVexel_A4Page(benchmark::State& state) {
    const vexel::platform::Bitmap picture = PageBitmap(TestPictures().stampPage);
    for (auto _ : state) {
        uint16_t customer = 0;
        uint8_t application = 0;
        MemoryStream stream;
        const int r = vexel::decoding::DecodeVexel(customer, application, stream, picture);
        if (r == 0 || stream.Bytes != TestPictures().payload)
            state.SkipWithError("DecodeVexel did not read the payload");
    }
}

// DecodeVexel on the page without a stamp, the common case of the automatic search: the tag
// search finds nothing and the decode ends with "NoErr".
void BM_DecodeVexel_A4PageWithoutStamp(benchmark::State& state) {
    const vexel::platform::Bitmap picture = PageBitmap(TestPictures().emptyPage);
    for (auto _ : state) {
        uint16_t customer = 0;
        uint8_t application = 0;
        MemoryStream stream;
        if (vexel::decoding::DecodeVexel(customer, application, stream, picture) != 0 ||
            vexel::decoding::decoderState().LastError != "NoErr")
            state.SkipWithError("DecodeVexel found a stamp on the empty page");
    }
}

// One busy process per processor for as long as it lives: the load of a desktop with a build
// or a browser running.
class BackgroundLoad {
  public:
    BackgroundLoad() {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < processors; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) children_.push_back(pid);
        }
        // Long enough for the scheduler to spread them and the load to show.
        usleep(300000);
    }
    ~BackgroundLoad() {
        for (const pid_t pid : children_) kill(pid, SIGKILL);
        for (const pid_t pid : children_) waitpid(pid, nullptr, 0);
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

  private:
    std::vector<pid_t> children_;
};

// The machine's load average over the last minute, as the report should state it: on a shared
// machine the default thread count takes only the processors other work leaves idle.
double MachineLoad() {
    double minute = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "re")) {
        if (std::fscanf(f, "%lf", &minute) != 1) minute = -1;
        std::fclose(f);
    }
    return minute;
}

// The runtime's thread count as the process started, before any benchmark changed it.
int DefaultThreads() {
    static const int threads = omp_get_max_threads();
    return threads;
}

// DecodeVexel with state.range(0) threads (0: the runtime's default) and, when state.range(1)
// is 1, the background load.
void BM_DecodeVexel_A4Page_Threads(benchmark::State& state) {
    const vexel::platform::Bitmap picture = PageBitmap(TestPictures().stampPage);
    const int defaultThreads = DefaultThreads();
    omp_set_num_threads(state.range(0) == 0 ? defaultThreads : static_cast<int>(state.range(0)));
    {
        std::optional<BackgroundLoad> load;
        if (state.range(1) == 1) load.emplace();
        for (auto _ : state) {
            uint16_t customer = 0;
            uint8_t application = 0;
            MemoryStream stream;
            const int r = vexel::decoding::DecodeVexel(customer, application, stream, picture);
            if (r == 0 || stream.Bytes != TestPictures().payload)
                state.SkipWithError("DecodeVexel did not read the payload");
        }
    }
    omp_set_num_threads(defaultThreads);
    state.counters["threads"] = state.range(0) == 0 ? defaultThreads : state.range(0);
    state.counters["processors"] = static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
    state.counters["load1"] = MachineLoad();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The default thread count and one thread taken in turns, decode after decode, so that both see
// the same moments of a shared machine's load (and, when state.range(0) is 1, of the background
// load), each first every other time: the counters give each one's median in milliseconds and
// their ratio.
void BM_DecodeVexel_A4Page_ThreadsInTurn(benchmark::State& state) {
    const vexel::platform::Bitmap picture = PageBitmap(TestPictures().stampPage);
    const int defaultThreads = DefaultThreads();
    std::vector<double> byDefault, byOne;
    {
        std::optional<BackgroundLoad> load;
        if (state.range(0) == 1) load.emplace();
        bool defaultFirst = true;
        for (auto _ : state) {
            // Each goes first every other time, so neither gains from the order.
            for (const bool byDefaultCount : {defaultFirst, !defaultFirst}) {
                omp_set_num_threads(byDefaultCount ? defaultThreads : 1);
                uint16_t customer = 0;
                uint8_t application = 0;
                MemoryStream stream;
                const auto start = std::chrono::steady_clock::now();
                const int r = vexel::decoding::DecodeVexel(customer, application, stream, picture);
                const std::chrono::duration<double, std::milli> took =
                    std::chrono::steady_clock::now() - start;
                (byDefaultCount ? byDefault : byOne).push_back(took.count());
                if (r == 0 || stream.Bytes != TestPictures().payload)
                    state.SkipWithError("DecodeVexel did not read the payload");
            }
            defaultFirst = !defaultFirst;
        }
    }
    omp_set_num_threads(defaultThreads);
    state.counters["default_ms"] = Median(byDefault);
    state.counters["one_thread_ms"] = Median(byOne);
    state.counters["one_over_default"] = Median(byOne) / std::max(1e-9, Median(byDefault));
    state.counters["threads"] = defaultThreads;
    state.counters["load1"] = MachineLoad();
}

void BM_ZXing_ReadBarcodes_A4Page(benchmark::State& state) {
    const Page& page = TestPictures().qrPage;
    const std::string expected(TestPictures().payload.begin(), TestPictures().payload.end());
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    for (auto _ : state) {
        const auto results = ZXing::ReadBarcodes(
            ZXing::ImageView(page.pixels.data(), page.cols, page.rows, ZXing::ImageFormat::Lum),
            hints);
        if (results.size() != 1 || results[0].text() != expected)
            state.SkipWithError("zxing-cpp did not read the payload");
    }
}

// The decode's first steps as DecodeVexel takes them: a fresh decode, then the picture cut to
// its tag.
vexel::platform::Bitmap CutToTag(bool& found) {
    auto& d = vexel::decoding::decoderState();
    d.AbortDecoding = false;
    vexel::decoding::ResetDecoderParameters();
    vexel::decoding::ResetHeaderGlobals();
    d.LastError = "NoErr";
    d.AttemptIndex = 0;
    vexel::platform::Bitmap picture = PageBitmap(TestPictures().stampPage);
    int sampling = 0, left = 0, top = 0, right = 0, bottom = 0;
    float angle = 0;
    found =
        vexel::decoding::FindTagAndCrop(0, picture, sampling, angle, left, top, right, bottom) == 0;
    return picture;
}

// The tag stage as DecodeVexel takes it (FindTagAndCut): the framed grey page, the library's tag
// search and the cut, on a page made once.
void BM_Stage_TagSearch(benchmark::State& state) {
    const vexel::platform::Bitmap page = PageBitmap(TestPictures().stampPage);
    for (auto _ : state) {
        vexel::platform::Bitmap cut;
        int sampling = 0, left = 0, top = 0, right = 0, bottom = 0;
        float angle = 0;
        if (vexel::decoding::FindTagAndCut(0, page, cut, sampling, angle, left, top, right,
                                           bottom) != 0)
            state.SkipWithError("no tag found");
        benchmark::DoNotOptimize(cut);
    }
}

// The library's tag search alone on the grey page, without the picture's padding, conversion
// and cut around it.
void BM_Stage_TagSearchLibraryOnly(benchmark::State& state) {
    const Page& page = TestPictures().stampPage;
    for (auto _ : state) {
        int sampling = 0, left = 0, top = 0, right = 0, bottom = 0;
        float angle = 0;
        if (ZJ_FindTag(page.pixels.data(), page.rows, page.cols, 0, 0, &sampling, &angle, &left,
                       &top, &right, &bottom) != 0)
            state.SkipWithError("no tag found");
    }
}

// The picture steps FindTagAndCrop takes before the library's search: the grey image of grey
// mode 0 of the framed picture, made straight from the picture.
void BM_Stage_TagSearchPictureSteps(benchmark::State& state) {
    const vexel::platform::Bitmap page = PageBitmap(TestPictures().stampPage);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vexel::platform::PaddedGreyImage(
            page, vexel::decoding::kTagSearchFrame, vexel::platform::GreyChannelMode::Green, 0));
    }
}

// The older way to the same grey bytes: a framed copy, converted to 32 bits per pixel.
void BM_Stage_TagSearchPictureStepsFramedCopy(benchmark::State& state) {
    const vexel::platform::Bitmap page = PageBitmap(TestPictures().stampPage);
    for (auto _ : state) {
        vexel::platform::Bitmap picture = page.Padded(vexel::decoding::kTagSearchFrame);
        picture.Convert(vexel::platform::PixelFormat::Bgra32);
        benchmark::DoNotOptimize(
            vexel::platform::GreyImage(picture, vexel::platform::GreyChannelMode::Green, 0));
    }
}

// AdjustGray with grey mode 0 on the cut picture: the grey conversion and the marker search.
void BM_Stage_MarkerSearch(benchmark::State& state) {
    bool found = false;
    const vexel::platform::Bitmap cut = CutToTag(found);
    for (auto _ : state) {
        vexel::platform::Bitmap picture = cut;
        if (vexel::decoding::AdjustGray(0, picture, vexel::decoding::decoderState().GrayMatrix) < 1)
            state.SkipWithError("marker search failed");
    }
}

// DecodificaHeader from grey mode 0: its own AdjustGray (timed above) and the header reading.
void BM_Stage_HeaderWithMarkerSearch(benchmark::State& state) {
    bool found = false;
    const vexel::platform::Bitmap cut = CutToTag(found);
    auto& d = vexel::decoding::decoderState();
    for (auto _ : state) {
        vexel::platform::Bitmap picture = cut;
        d.AttemptIndex = 0;
        bool mirrored = false;
        if (!vexel::decoding::DecodificaHeader(picture, d.GrayMatrix, mirrored) || mirrored)
            state.SkipWithError("the header was not read upright");
    }
}

// DecodeBody on the grey image the header stage left: module sampling, packing and the error
// correction (timed on its own below).
void BM_Stage_BodyWithErrorCorrection(benchmark::State& state) {
    bool found = false;
    vexel::platform::Bitmap picture = CutToTag(found);
    auto& d = vexel::decoding::decoderState();
    bool mirrored = false;
    if (!found || !vexel::decoding::DecodificaHeader(picture, d.GrayMatrix, mirrored) || mirrored) {
        state.SkipWithError("the header was not read upright");
        return;
    }
    for (auto _ : state) {
        vexel::decoding::EccInit(d.NumBlocks, d.ECCBlkLen, d.Npar, d.NparEccV);
        MemoryStream stream;
        if (vexel::decoding::DecodeBody(stream, d.GrayMatrix) < 1 ||
            stream.Bytes != TestPictures().payload)
            state.SkipWithError("the body did not give the payload");
    }
}

// Where each byte of the de-interleaved stream (its blocks one after the other) comes from in
// the coded stream, told by de-interleaving the positions themselves.
std::vector<size_t> DeInterleavedOrigin(size_t total, int blockLength) {
    std::vector<uint8_t> low(total), high(total), lowOut(total), highOut(total);
    for (size_t i = 0; i < total; ++i) {
        low[i] = static_cast<uint8_t>(i & 0xFF);
        high[i] = static_cast<uint8_t>(i >> 8);
    }
    const int n = static_cast<int>(total);
    if (ECCDeInterleave(low.data(), n, blockLength, lowOut.data()) != 0 ||
        ECCDeInterleave(high.data(), n, blockLength, highOut.data()) != 0)
        throw std::runtime_error("de-interleaving failed");
    std::vector<size_t> origin(total);
    for (size_t j = 0; j < total; ++j) origin[j] = lowOut[j] | static_cast<size_t>(highOut[j]) << 8;
    return origin;
}

// De-interleaving and the two-dimensional correction of the stamp's coded stream with
// state.range(0) byte errors in every block.
void BM_Stage_ErrorCorrection(benchmark::State& state) {
    const stampgen::EncodedStamp& stamp = TestPictures().stamp;
    vexel::decoding::HeaderValues v;
    if (vexel::decoding::Decode_Header_Decode_Header(stamp.header, 0, v) != 0) {
        state.SkipWithError("header refused");
        return;
    }
    std::vector<uint8_t> coded = stamp.stream;
    const std::vector<size_t> origin = DeInterleavedOrigin(coded.size(), v.ECCBlkLen);
    const int errorsPerBlock = static_cast<int>(state.range(0));
    std::mt19937 rng(42);
    for (int b = 0; b < v.NumBlocks; ++b) {
        std::set<int> hit;
        while (static_cast<int>(hit.size()) < errorsPerBlock)
            hit.insert(static_cast<int>(rng() % v.ECCBlkLen));
        for (int i : hit)
            coded[origin[static_cast<size_t>(b) * v.ECCBlkLen + i]] ^=
                static_cast<uint8_t>(1 + rng() % 255);
    }
    for (auto _ : state) {
        MemoryStream stream{coded, 0}, flags;
        int32_t erasures = 0;
        bool progress = false;
        vexel::decoding::EccInit(v.NumBlocks, v.ECCBlkLen, v.Npar, v.NparEccV);
        vexel::decoding::DeInterleaveStreams(stream, flags, erasures, v.ECCBlkLen, v.CodeType);
        const int r = vexel::decoding::Global_ECCDecodeVP(
            0, stream, v.NparEccV, v.Npar, v.Padding, v.ECCBlkLen, v.NumBlocks, flags, progress);
        if (r != 0 || stream.Bytes != TestPictures().payload)
            state.SkipWithError("the error correction did not give the payload");
    }
    state.counters["blocks"] = stamp.numBlocks;
    state.counters["parity_per_block"] = v.Npar;
}

BENCHMARK(BM_DecodeVexel_A4Page)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeVexel_A4PageWithoutStamp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeVexel_A4Page_Threads)
    ->ArgNames({"threads", "busy"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DecodeVexel_A4Page_ThreadsInTurn)
    ->ArgNames({"busy"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ZXing_ReadBarcodes_A4Page)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stage_TagSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stage_TagSearchLibraryOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stage_TagSearchPictureSteps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stage_TagSearchPictureStepsFramedCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stage_MarkerSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stage_HeaderWithMarkerSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stage_BodyWithErrorCorrection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stage_ErrorCorrection)
    ->Arg(0)
    ->Arg(5)
    ->Arg(10)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
