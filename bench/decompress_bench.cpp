// autoUncompress of 4 MiB documents beside liblzma and zlib called directly on the same streams.
#include <benchmark/benchmark.h>

#include "payload_fixtures.h"
#include "vexeldec.h"

namespace {

using vexel::testing::Bytes;

constexpr size_t kDocumentSize = 4 << 20;
// The output buffer the program hands to autoUncompress.
constexpr int kOutputCapacity = 100000000;

// Made on first use and then shared, so both compressed payloads hold the same text and their
// results can be compared.
const Bytes& document() {
    static const Bytes text = vexel::testing::sampleDocument(kDocumentSize);
    return text;
}

const Bytes& lzmaPayload() {
    static const Bytes payload = vexel::testing::lzmaPayload(document());
    return payload;
}

const Bytes& zlibPayload() {
    static const Bytes payload = vexel::testing::zlibPayload(document());
    return payload;
}

// One buffer for all the benchmarks. Each fetches it before its loop, which keeps the large
// allocation out of the timing.
Bytes& outputBuffer() {
    static Bytes out(kOutputCapacity);
    return out;
}

// Throughput counts the uncompressed size, not the payload's, so the LZMA and zlib rates share one
// scale.
void finish(benchmark::State& state, const Bytes& payload) {
    state.SetBytesProcessed(state.iterations() * kDocumentSize);
    state.counters["compressed_bytes"] = static_cast<double>(payload.size());
}

// The same call serves both formats, as no argument names the compression. The exact output length
// is checked as well as the result, so a short decode cannot pass as a fast one.
void AutoUncompress(benchmark::State& state, const Bytes& payload) {
    Bytes& out = outputBuffer();
    for (auto _ : state) {
        int outLength = 0;
        const int result = autoUncompress(payload.data(), static_cast<int>(payload.size()),
                                          out.data(), kOutputCapacity, &outLength);
        if (result != 0 || outLength != static_cast<int>(kDocumentSize)) {
            state.SkipWithError("autoUncompress failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, payload);
}

void AutoUncompressLzma(benchmark::State& state) { AutoUncompress(state, lzmaPayload()); }
void AutoUncompressZlib(benchmark::State& state) { AutoUncompress(state, zlibPayload()); }

// The same raw LZMA stream through liblzma's raw decoder.
void LiblzmaRawDecoder(benchmark::State& state) {
    const Bytes& payload = lzmaPayload();
    // The LZMA_VLI_UNKNOWN entry ends the filter chain; liblzma reads entries until it meets it.
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The first 5 bytes are the LZMA properties. Decoding them allocates the filter's options,
    // which stay in use through all iterations and are freed after the loop.
    if (lzma_properties_decode(&filters[0], nullptr, payload.data(), 5) != LZMA_OK) {
        state.SkipWithError("lzma_properties_decode");
        return;
    }
    Bytes& out = outputBuffer();
    for (auto _ : state) {
        lzma_stream stream = LZMA_STREAM_INIT;
        // A raw decoder is set up and ended in every iteration, so its initialisation counts
        // towards the time.
        if (lzma_raw_decoder(&stream, filters) != LZMA_OK) state.SkipWithError("lzma_raw_decoder");
        // The compressed data starts at byte 9, after the 5 property bytes and 4 more that the raw
        // decoder must not see.
        stream.next_in = payload.data() + 9;
        stream.avail_in = payload.size() - 9;
        stream.next_out = out.data();
        stream.avail_out = kOutputCapacity;
        const lzma_ret status = lzma_code(&stream, LZMA_FINISH);
        if (status != LZMA_STREAM_END || stream.total_out != kDocumentSize) {
            state.SkipWithError("liblzma failed");
        }
        lzma_end(&stream);
        benchmark::DoNotOptimize(out.data());
    }
    free(filters[0].options);
    finish(state, payload);
}

void ZlibUncompress(benchmark::State& state) {
    const Bytes& payload = zlibPayload();
    Bytes& out = outputBuffer();
    for (auto _ : state) {
        // uncompress reads the capacity from outLength and overwrites it with the size written, so
        // it has to be set again for each round.
        uLongf outLength = kOutputCapacity;
        if (uncompress(out.data(), &outLength, payload.data(), payload.size()) != Z_OK ||
            outLength != kDocumentSize) {
            state.SkipWithError("zlib failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, payload);
}

BENCHMARK(AutoUncompressLzma)->Unit(benchmark::kMillisecond);
BENCHMARK(LiblzmaRawDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(AutoUncompressZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
