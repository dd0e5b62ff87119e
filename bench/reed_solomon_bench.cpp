// ECCDecode beside libfec's decode_rs_char on the same damaged codewords.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "fec_reference.h"
#include "vexeldec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Compares two Reed-Solomon decoders on batches of codewords with random errors. makeBatch encodes
// random data through FecCode, damages it and joins the codewords into one buffer; ECCDecode takes
// that buffer in a single call, while libfec is called once per codeword. The benchmark arguments
// go to the FecCode constructor, and both sides build their batch before the timed loop.
constexpr int kCodewords = 2000;

// kCodewords codewords, each with 1 .. nParity/2 random errors (always correctable).
struct DamagedBatch {
    // Codewords lie back to back without gaps: codeword c starts at byte c * n.
    Bytes received;
    int n;
    int nParity;
};

DamagedBatch makeBatch(const vexel::testing::FecCode& fec) {
    // The fixed seed gives both decoders the same batch for the same arguments.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255), nonZero(1, 255);
    // Correcting one error at an unknown position takes two parity bytes, so a code with 12 of
    // them gets 1 to 6 errors.
    std::uniform_int_distribution<int> errorCount(1, fec.nParity() / 2);
    DamagedBatch batch{{}, fec.n(), fec.nParity()};
    std::vector<int> offsets(fec.n());
    for (int c = 0; c < kCodewords; ++c) {
        Bytes data(fec.dataLength());
        for (auto& b : data) b = static_cast<uint8_t>(byte(rng));
        Bytes word = fec.encode(data);
        // Shuffling a full list of positions makes those used distinct, so an error count of 3
        // damages exactly three bytes, at offsets[3], offsets[2] and offsets[1]. The XOR value is
        // never zero, so each of them really changes.
        std::iota(offsets.begin(), offsets.end(), 0);
        std::shuffle(offsets.begin(), offsets.end(), rng);
        for (int e = errorCount(rng); e > 0; --e)
            word[offsets[e]] ^= static_cast<uint8_t>(nonZero(rng));
        batch.received.insert(batch.received.end(), word.begin(), word.end());
    }
    return batch;
}

void ECCDecodeBatch(benchmark::State& state) {
    const vexel::testing::FecCode fec(static_cast<int>(state.range(0)),
                                      static_cast<int>(state.range(1)));
    const DamagedBatch batch = makeBatch(fec);
    // Holds the data bytes alone, without parity, for the whole batch.
    Bytes out(kCodewords * fec.dataLength());
    for (auto _ : state) {
        int outLen = 0;
        const int result =
            ECCDecode(batch.received.data(), static_cast<int>(batch.received.size()), 0,
                      static_cast<uint8_t>(batch.n), static_cast<uint8_t>(batch.nParity), 0,
                      nullptr, out.data(), &outLen);
        if (result != 0) state.SkipWithError("ECCDecode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Received bytes are counted, parity included, here and for libfec, so the two rates compare
    // directly. Codewords of 255 bytes make 510,000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * batch.received.size());
}

// libfec corrects in place, so each round starts from a fresh copy (ECCDecode copies too).
void LibfecDecodeBatch(benchmark::State& state) {
    const vexel::testing::FecCode fec(static_cast<int>(state.range(0)),
                                      static_cast<int>(state.range(1)));
    const DamagedBatch batch = makeBatch(fec);
    Bytes work(batch.received.size());
    for (auto _ : state) {
        std::memcpy(work.data(), batch.received.data(), work.size());
        for (int c = 0; c < kCodewords; ++c) {
            // A negative result means that the codeword could not be corrected.
            if (fec.decode(work.data() + c * batch.n) < 0) state.SkipWithError("libfec failed");
        }
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed(state.iterations() * batch.received.size());
}

BENCHMARK(ECCDecodeBatch)->Args({24, 12})->Args({255, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(LibfecDecodeBatch)->Args({24, 12})->Args({255, 50})->Unit(benchmark::kMillisecond);

}  // namespace
