// The marker search on a cut-out printed stamp at 2 pixels per unit (the picture the decoder
// hands it after the tag crop; a decode calls it up to ten times), grey and in colour. The
// argument is the thread count of the parallel loops, 0 for the runtime's default.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "vexeldec.h"

#ifdef VEXEL_STAMPGEN

namespace {

// Times ZJ_ImageProcessFindMarkers on a stamp drawn by the external program named by
// VEXEL_STAMPGEN, without which nothing here is compiled. The stamp is rendered once in grey and
// once in colour, and both pictures are kept for all later runs. Each run picks one, sets the
// OpenMP thread count from the benchmark argument, repeats the search and puts the old count back.
// A picture without pixels stands for a failed rendering and skips the benchmark.
struct Picture {
    int rows = 0;
    int cols = 0;
    // Row by row, one byte per pixel in grey and three in colour.
    std::vector<uint8_t> pixels;
};

Picture renderStamp(bool colour) {
    namespace fs = std::filesystem;
    // The process id keeps benchmarks running at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("bench-markers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The fixed seed makes the payload the same in every run. The stream's block ends before
        // the generator starts, so the file is closed and complete by then.
        std::mt19937 rng(5);
        std::ofstream payload(dir / "payload.bin", std::ios::binary);
        for (int i = 0; i < 1200; ++i) payload.put(static_cast<char>(rng() & 0xFF));
    }
    const fs::path out = dir / (colour ? "stamp.ppm" : "stamp.pgm");
    const std::string command = std::string(VEXEL_STAMPGEN) + " --payload '" +
                                (dir / "payload.bin").string() + "' --out '" + out.string() +
                                "' --px-per-unit 2" + (colour ? " --code-type 7" : "") +
                                " > /dev/null";
    Picture picture;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(out, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> picture.cols >> picture.rows >> maxValue;
        // Reading maxValue stops before the single whitespace byte that ends the header. Without
        // this step all samples would be shifted by one byte.
        in.get();
        picture.pixels.resize(static_cast<size_t>(picture.rows) * picture.cols * (colour ? 3 : 1));
        in.read(reinterpret_cast<char*>(picture.pixels.data()), picture.pixels.size());
    }
    fs::remove_all(dir);
    return picture;
}

void run(benchmark::State& state, bool colour) {
    // Both pictures are rendered on the first call, whichever benchmark makes it, and outside the
    // timed loop.
    static const Picture grey = renderStamp(false), rgb = renderStamp(true);
    const Picture& picture = colour ? rgb : grey;
    if (picture.pixels.empty()) {
        state.SkipWithError("the stamp could not be rendered");
        return;
    }
    // The thread count outlives this function, so it is saved here; otherwise a run with argument
    // 0 could inherit the count of an earlier one.
    const int previousThreads = omp_get_max_threads();
    if (state.range(0) > 0) omp_set_num_threads(static_cast<int>(state.range(0)));
    // Room for twice the picture plus 48 in each direction: 100 x 100 pixels give 248 x 248 =
    // 61,504 bytes in grey and 184,512 in colour.
    const size_t outBytes =
        static_cast<size_t>(2 * picture.rows + 48) * (2 * picture.cols + 48) * (colour ? 3 : 1);
    std::vector<uint8_t> out(outBytes), outColour(outBytes);
    int rows, cols, m[8], scale;
    uint8_t ambiguity;
    for (auto _ : state) {
        const int result = ZJ_ImageProcessFindMarkers(
            picture.rows, picture.cols, colour ? 2 : 1, 2, 0, picture.pixels.data(), out.data(),
            outColour.data(), &rows, &cols, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7],
            &ambiguity, &scale);
        // Leaving by break and not by return still reaches the line that restores the thread
        // count.
        if (result != 0) {
            state.SkipWithError("markers not found");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    omp_set_num_threads(previousThreads);
}

void FindMarkersGrey(benchmark::State& state) { run(state, false); }
void FindMarkersColour(benchmark::State& state) { run(state, true); }

BENCHMARK(FindMarkersGrey)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindMarkersColour)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
